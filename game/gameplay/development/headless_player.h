#pragma once
// Plays a bridge level without a window: loads the real "GameplayScene" for a level, places each
// stage's pieces the way a finger does (the strip slot's drag entry, pointer moves, the release over
// the grid), presses start as the start button does, and runs at fixed 0.02 s frames as fast as the
// machine allows until every stage is crossed or one is lost.
//
// Solution file (see the README): {"level": N, "stages": [{"pieces": [{"kind": "ROAD_HORIZONTAL",
// "start": [x, y]}, ...]}, ...]} with `start` the piece's start end relative to the stage's grid origin.
#include <glm/glm.hpp>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/data/object_type.h"

namespace engine {
class World;
class SceneObject;
class RectTransform;
}

namespace Spanfolk::Gameplay {
enum class StageFailure;
class BridgeController;
}

namespace Spanfolk::Gameplay::UI {
class ItemSlot;
}

namespace Spanfolk::Gameplay::Development {

struct PiecePlacement {
  Data::ObjectType kind = Data::ObjectType::ROAD_HORIZONTAL;
  glm::vec2 start{0};  // relative to the stage's grid origin
};

struct StageSolution {
  std::vector<PiecePlacement> pieces;
};

struct Solution {
  int level = 0;  // 0: not stated
  std::vector<StageSolution> stages;
};

// A malformed text, an unknown kind or a position that is not whole-numbered: nullopt and `why`.
std::optional<Solution> ParseSolution(const std::string& text, std::string* why);
// A solution is small: a file larger than this, or one that is not a regular file (a device, a
// pipe), is refused without waiting on it.
constexpr size_t kMaxSolutionBytes = 1024 * 1024;
std::optional<Solution> LoadSolutionFile(const std::string& path, std::string* why);

// Outside text as it may be echoed in a line: at most `max` characters, anything but printable
// ASCII as '?', and the full length said when it was cut.
std::string Excerpt(std::string_view text, size_t max = 40);

struct BreakRecord {
  std::string piece;     // the piece's object name
  std::string kind;      // its ObjectType
  std::string end;       // "start" or "end"
  glm::vec2 at{0};       // that end, relative to the stage's grid origin
  float force = 0;       // the reaction force that broke it
  float breakForce = 0;  // the limit it exceeded
  float seconds = 0;     // game seconds after start was pressed
};

// The highest load any hinge of the stage reached while it was live: reaction force over break force.
struct PeakLoad {
  std::string piece;  // the piece's object name
  float ratio = 0;
  glm::vec2 at{0};    // the hinge's end, relative to the stage's grid origin
};

struct StageResult {
  int stage = 0;
  // "crossed", "broken" (a road hinge broke), "fell" (the hero fell through the bridge), "stalled" (the
  // hero stopped getting anywhere), "no_road" (start refused: no road joins the banks) or "timeout".
  std::string outcome;
  int placed = 0;  // pieces that landed from the strip
  float seconds = 0;
  std::optional<BreakRecord> firstBreak;
  std::optional<PeakLoad> peakLoad;  // none when the stage never went live
};

struct PlayResult {
  int level = 0;
  std::vector<StageResult> stages;
  bool won = false;
  int currentLevel = 0;
  std::string nextLevelToLoad;
  std::string error;  // bad input: the level or the solution could not be played
  bool errorLogged = false;  // the error line is already in the log (the level loader wrote it)
};

// Where a finger releases `piece` so that it lands with its start end on `start` (relative to the
// stage's grid `origin`): a world point, or false with `error` when no grid position puts it there.
// The stage is `on`, or the placement's current one.
bool DropPoint(const PiecePlacement& piece, glm::vec2 origin, glm::vec2& target, std::string& error,
               BridgeController* on = nullptr);
// The outcome a lost stage reports for why it was lost.
const char* OutcomeOf(StageFailure failure);
// The current stage is stage `index`, takes pieces, and nothing is being dragged.
bool StageTakesPieces(int index);
// Where the inventory strip is on screen, in screen pixels.
glm::vec2 StripPoint();
// How a finger reaches the strip's slot of a kind: its screen centre when it is in view, else the slide
// button that brings it closer; no slot when the strip shows none of that kind.
struct StripReach {
  UI::ItemSlot* slot = nullptr;
  bool inView = false;
  glm::vec2 at{0};
  engine::SceneObject* slide = nullptr;
};
StripReach ReachSlot(Data::ObjectType kind);
// The centre of a UI rectangle in screen pixels.
glm::vec2 ScreenCentre(const engine::RectTransform& rect);

// One JSON line, the same for the same result.
std::string ToJsonLine(const PlayResult& result);

class HeadlessPlayer {
 public:
  static constexpr float kFrame = 0.02f;
  static constexpr float kStageTimeLimit = 60.0f;
  static constexpr int kPauseBeforeStartFrames = 25;

  // Uses `world` (fresh, current) and the data folder already chosen by the caller. Plays as if the
  // device were online, so a machine without a network plays the same; a caller may force the answer
  // otherwise after construction. The forced answer is cleared again at destruction.
  explicit HeadlessPlayer(engine::World& world);
  // Begin subscribes to the placement's snaps; a player used step by step must not leave that behind.
  ~HeadlessPlayer();
  HeadlessPlayer(const HeadlessPlayer&) = delete;
  HeadlessPlayer& operator=(const HeadlessPlayer&) = delete;

  PlayResult Play(int level, const Solution& solution);
  // Whether Begin (and so Play) opens a story the level's template triggers (off: the level plays at once).
  bool playStories = false;

  // ---- the steps of Play, for benchmarks ----
  // Sets the record to `level` and loads "GameplayScene"; false with `error` when it cannot be played.
  bool Begin(int level, std::string& error);
  // Takes over the "GameplayScene" already running (reached through the home screen, say).
  bool Join(std::string& error);
  // Checks every stage's pieces against its inventory and grid before any is played.
  bool CheckSolution(const Solution& solution, std::string& error);
  // Waits until stage `index` takes pieces, then places them; false with `error` when one is refused.
  bool PlaceStage(int index, const StageSolution& pieces, StageResult& result, std::string& error);
  // What the start button does; false when the start was refused (no road). A bridge that breaks in
  // its first live step counts as started.
  bool PressStart();
  void Frame();
  // Called after every frame the player runs (a screenshot hook, for instance).
  std::function<void()> afterFrame;
  // Runs the live stage `index` to its outcome.
  void RunStage(int index, StageResult& result);
  // A finger's press and release at a screen point, and on a widget's centre (false when hidden).
  bool Tap(glm::vec2 screen);
  bool TapButton(engine::SceneObject* button);
  // Frames until `until` holds, at most `limit`; whether it held.
  bool WaitFrames(const std::function<bool()>& until, int limit);
  // The strip's slot of `kind`, scrolled into view with the slide buttons.
  UI::ItemSlot* SlotInView(Data::ObjectType kind, std::string& error);

  uint64_t frames() const { return frames_; }
  double gameSeconds() const { return frames_ * static_cast<double>(kFrame); }

 private:
  bool WaitUntilReady(int index, std::string& error);
  bool PlacePiece(const PiecePlacement& piece, glm::vec2 origin, std::string& error);

  engine::World& world_;
  uint64_t frames_ = 0;
  int snaps_ = 0;
  bool loaderLogged_ = false;
};

// The `--headless` entry: plays `level` with the pieces of `solutionFile` (none without one) in a fresh
// world, in a fresh temporary data folder unless `useDataFolder` (then the one already chosen), writes
// the JSON line to `out` and one error line to the log for bad input. Returns the exit status: 0 won,
// 1 lost, 2 bad input.
// `afterFrame` runs after every frame (a screenshot hook, say); while it returns true the stage keeps
// running after the play has ended, so a moment past the outcome can still be reached.
// `onPlayed` runs once when the play has ended, before any frame run for `afterFrame` alone.
int RunHeadless(int level, const std::optional<std::string>& solutionFile, bool useDataFolder, std::ostream& out,
                const std::function<bool(engine::World&)>& afterFrame = {},
                const std::function<void(engine::World&)>& onPlayed = {});

// A fresh folder under the system temp folder, made the data folder until it is removed at the end.
class ScratchDataFolder {
 public:
  ScratchDataFolder();
  ~ScratchDataFolder();
  ScratchDataFolder(const ScratchDataFolder&) = delete;
  ScratchDataFolder& operator=(const ScratchDataFolder&) = delete;
  // Empty when no folder could be made (the data folder is then left as it was).
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace Spanfolk::Gameplay::Development
