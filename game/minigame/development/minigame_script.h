#pragma once
// A mini-game script: timed taps and drags for the headless mini-game player (format in the README).
//
// {"minigame": 2, "seconds": 20, "points": "world",
//  "steps": [{"at": 0.5, "tap": [1.5, 2]},
//            {"at": 1.0, "drag": [[0, 3, 0], [0, 1, 0.4], [2, 1, 0.9]]}]}
//
// A drag point is [x, y, t]: t seconds after the step's `at`, never earlier than the point before.
// Points are world units unless `points` (the script's, or a step's own) is "screen": pixels from the
// bottom-left corner, as the pointer takes them.
#include <glm/glm.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Spanfolk::MiniGame::Development {

struct ScriptPoint {
  glm::vec2 at{0};
  float time = 0;  // game seconds from the start of play
};

struct ScriptStep {
  bool screen = false;              // points are screen pixels, not world units
  std::vector<ScriptPoint> points;  // a tap has one; the finger is down from the first to the last
  bool tap = false;
  float start() const { return points.front().time; }
  float end() const { return points.back().time; }
};

struct MinigameScript {
  static constexpr float kDefaultSeconds = 30;
  static constexpr float kMaxSeconds = 600;
  static constexpr uintmax_t kMaxFileBytes = 16u << 20;  // far above any script; a wrong file is refused

  int minigame = 0;  // 0: not stated
  float seconds = kDefaultSeconds;
  std::vector<ScriptStep> steps;

  // Refuses (nullopt, the reason in `why`) text that is not JSON, unknown fields, points that are not
  // finite or out of reach, and times that are negative or out of order.
  static std::optional<MinigameScript> Parse(const std::string& text, std::string* why);
  static std::optional<MinigameScript> Load(const std::string& path, std::string* why);
};

}  // namespace Spanfolk::MiniGame::Development
