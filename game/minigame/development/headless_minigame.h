#pragma once
// Plays a mini-game without a window: loads the real "MinigameScene" on a record that leads to
// mini-game N, drives the one pointer from a script of timed taps and drags at fixed 0.02 s frames, and
// reports the outcome as one JSON line.
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

#include "game/minigame/development/minigame_script.h"

namespace engine {
class World;
}

namespace Spanfolk::MiniGame::Development {

// The bridge level after which mini-game `n` is offered: 3 for 1, 8 for 2, then 9q + 4 for 2q + 1 and
// 9q + 7 for 2q + 2.
int LevelBeforeMinigame(int n);

struct MinigameResult {
  int minigame = 0;
  bool won = false;
  float seconds = 0;  // game seconds from the scene's start to the win, or all that was played
  bool hasCart = false;
  int cartCoins = 0, countedCoins = 0, threshold = 0;
  bool hasBoss = false, bossHit = false;
  int blasts = 0, stamps = 0;
  int currentLevel = 0;
  std::string nextLevelToLoad;
  std::string error;         // bad input
  bool errorLogged = false;  // the loader already wrote the error line
};

// One JSON line, the same for the same result.
std::string ToJsonLine(const MinigameResult& result);

class MinigamePlayer {
 public:
  static constexpr float kFrame = 0.02f;

  // Uses `world` (fresh, current) and the data folder already chosen; plays as if online.
  explicit MinigamePlayer(engine::World& world);
  ~MinigamePlayer();
  MinigamePlayer(const MinigamePlayer&) = delete;
  MinigamePlayer& operator=(const MinigamePlayer&) = delete;

  // Sets the record to lead to mini-game `n` and loads "MinigameScene"; false with `error` when the
  // scene or the template is missing.
  bool Begin(int n, std::string& error);
  // Takes over the "MinigameScene" already running (reached through the home screen, say).
  bool Join(std::string& error);
  // Plays the script from now until the win or the script's seconds.
  void Run(const MinigameScript& script, MinigameResult& result);
  MinigameResult Play(int n, const MinigameScript& script);
  void Frame();
  // The counts of the running scene into `result`.
  void Read(MinigameResult& result) const;
  bool Won() const;

  std::function<void()> afterFrame;  // after every frame (a screenshot hook, say)
  uint64_t frames() const { return frames_; }

 private:
  engine::World& world_;
  uint64_t frames_ = 0;
  int blastsBefore_ = 0;
  bool loaderLogged_ = false;  // the explosion count runs over the whole process
};

// The `--headless --minigame N` entry: plays `n` with `scriptFile` (no input without one) in a fresh
// world, in a fresh temporary data folder unless `useDataFolder`, writes the JSON line to `out`. Exit
// status: 0 won, 1 not won within the script's time, 2 bad input (one error line in the log).
// While `afterFrame` returns true, frames go on after the play has ended.
int RunMinigameHeadless(int n, const std::optional<std::string>& scriptFile, bool useDataFolder, std::ostream& out,
                        const std::function<bool(engine::World&)>& afterFrame = {});

}  // namespace Spanfolk::MiniGame::Development
