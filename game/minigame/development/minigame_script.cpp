/*
 * Turns JSON text into a MinigameScript whose times all count from the start of play, or refuses
 * the whole text with one reason. Load checks that the file opens and is not too large, then hands
 * its text to Parse. Parse reads the script's own fields before its steps, because a step falls
 * back on the script's choice of points and must end within its seconds. The helpers throw Refusal
 * at the first fault, and Parse turns that into nullopt, so a half-read script is not returned.
 */
#include "game/minigame/development/minigame_script.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace Spanfolk::MiniGame::Development {

namespace {

using json = nlohmann::json;

constexpr double kMaxCoordinate = 100000;  // screen pixels or world units; beyond is a typo
constexpr size_t kMaxSteps = 10000, kMaxDragPoints = 10000;

// Carries the reason out of the nested helpers to the catch at the end of Parse, and goes no
// further.
struct Refusal {
  std::string why;
};

double Number(const json& v, const std::string& what) {
  if (!v.is_number()) throw Refusal{what + " is not a number"};
  const double d = v.get<double>();
  if (!std::isfinite(d)) throw Refusal{what + " is not finite"};
  return d;
}

// `size` is 3 for a drag point, whose third entry the caller reads itself. The limits are tested
// while the values are still doubles, before they are narrowed to float.
glm::vec2 Point(const json& v, const std::string& what, size_t size = 2) {
  if (!v.is_array() || v.size() != size) throw Refusal{what + " is not [x, y" + (size == 3 ? ", t]" : "]")};
  const double x = Number(v[0], what + " x"), y = Number(v[1], what + " y");
  if (std::fabs(x) > kMaxCoordinate || std::fabs(y) > kMaxCoordinate) throw Refusal{what + " is out of reach"};
  return {static_cast<float>(x), static_cast<float>(y)};
}

bool ScreenSpace(const json& v, const std::string& what) {
  if (v == "screen") return true;
  if (v == "world") return false;
  throw Refusal{what + " is neither \"world\" nor \"screen\""};
}

ScriptStep Step(const json& s, const std::string& where, bool screen) {
  if (!s.is_object()) throw Refusal{where + " is not an object"};
  for (auto it = s.begin(); it != s.end(); ++it)
    if (it.key() != "at" && it.key() != "tap" && it.key() != "drag" && it.key() != "points")
      throw Refusal{where + ": unknown field \"" + it.key() + "\""};
  if (!s.contains("at")) throw Refusal{where + " has no \"at\""};
  const double at = Number(s["at"], where + " \"at\"");
  if (at < 0 || at > MinigameScript::kMaxSeconds) throw Refusal{where + " \"at\" is out of range"};
  // Comparing the two answers refuses a step with both fields as well as a step with neither.
  if (s.contains("tap") == s.contains("drag")) throw Refusal{where + " needs one of \"tap\" or \"drag\""};
  ScriptStep step;
  step.screen = s.contains("points") ? ScreenSpace(s["points"], where + " \"points\"") : screen;
  if (s.contains("tap")) {
    step.tap = true;
    step.points.push_back({Point(s["tap"], where + " tap"), static_cast<float>(at)});
    return step;
  }
  const json& drag = s["drag"];
  if (!drag.is_array() || drag.empty()) throw Refusal{where + " drag is not a list of [x, y, t]"};
  if (drag.size() > kMaxDragPoints) throw Refusal{where + " drag has too many points"};
  // Starting from 0 leaves the first point free to have a t above 0, which makes the step start
  // later than its `at`. Equal times pass. With `at` 1.0, points at t 0, 0.4 and 0.9 are stored as
  // 1.0, 1.4 and 1.9.
  double last = 0;
  for (size_t i = 0; i < drag.size(); ++i) {
    const std::string what = where + " drag point " + std::to_string(i);
    const glm::vec2 p = Point(drag[i], what, 3);
    const double t = Number(drag[i][2], what + " t");
    if (t < 0) throw Refusal{what + ": t is negative"};
    if (t < last) throw Refusal{what + ": t is earlier than the point before (times out of order)"};
    last = t;
    if (at + t > MinigameScript::kMaxSeconds) throw Refusal{what + " is out of range"};
    step.points.push_back({p, static_cast<float>(at + t)});
  }
  return step;
}

}  // namespace

std::optional<MinigameScript> MinigameScript::Parse(const std::string& text, std::string* why) {
  try {
    json parsed;
    try {
      parsed = json::parse(text);
    } catch (const json::exception& e) {
      // The parser's own words name the place, and numbers too large for a double (never finite).
      throw Refusal{std::string("not JSON: ") + e.what()};
    }
    // Through a const reference, [] cannot add a missing key, but looking one up is undefined, so
    // each lookup by name follows a contains test.
    const json& doc = parsed;
    if (!doc.is_object()) throw Refusal{"not a JSON object"};
    for (auto it = doc.begin(); it != doc.end(); ++it)
      if (it.key() != "minigame" && it.key() != "seconds" && it.key() != "points" && it.key() != "steps")
        throw Refusal{"unknown field \"" + it.key() + "\""};
    MinigameScript out;
    if (doc.contains("minigame")) {
      // The type is tested first: get on a string would throw a json exception, which the Refusal
      // handler below does not catch. 2.0 counts as a float and is refused.
      if (!doc["minigame"].is_number_integer() || doc["minigame"].get<long long>() < 1 ||
          doc["minigame"].get<long long>() > 100000)
        throw Refusal{"\"minigame\" is not a mini-game number"};
      out.minigame = doc["minigame"].get<int>();
    }
    if (doc.contains("seconds")) {
      const double s = Number(doc["seconds"], "\"seconds\"");
      if (s <= 0 || s > kMaxSeconds) throw Refusal{"\"seconds\" must be above 0 and at most 600"};
      out.seconds = static_cast<float>(s);
    }
    const bool screen = doc.contains("points") && ScreenSpace(doc["points"], "\"points\"");
    if (doc.contains("steps")) {
      const json& steps = doc["steps"];
      if (!steps.is_array()) throw Refusal{"\"steps\" is not a list"};
      if (steps.size() > kMaxSteps) throw Refusal{"too many steps"};
      for (size_t i = 0; i < steps.size(); ++i) {
        const std::string where = "step " + std::to_string(i);
        ScriptStep step = Step(steps[i], where, screen);
        // One finger: a step begins after the one before has lifted.
        if (!out.steps.empty() && step.start() <= out.steps.back().end())
          throw Refusal{where + " begins before step " + std::to_string(i - 1) + " has ended (times out of order)"};
        // Without a "seconds" field the limit is the default 30, so a step that ends at 31 needs
        // the field.
        if (step.end() > out.seconds)
          throw Refusal{where + " ends after the script's \"seconds\""};
        out.steps.push_back(std::move(step));
      }
    }
    return out;
  } catch (const Refusal& r) {
    if (why) *why = r.why;
    return std::nullopt;
  }
}

std::optional<MinigameScript> MinigameScript::Load(const std::string& path, std::string* why) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (why) *why = "cannot read " + path;
    return std::nullopt;
  }
  std::error_code ec;
  // When the size cannot be had, file_size returns the largest uintmax_t; testing `ec` afterwards
  // keeps that from being refused as too large.
  if (std::filesystem::file_size(path, ec) > kMaxFileBytes && !ec) {
    if (why) *why = path + ": larger than " + std::to_string(kMaxFileBytes >> 20) + " MB";
    return std::nullopt;
  }
  std::stringstream buf;
  buf << in.rdbuf();
  auto s = Parse(buf.str(), why);
  if (!s && why) *why = path + ": " + *why;
  return s;
}

}  // namespace Spanfolk::MiniGame::Development
