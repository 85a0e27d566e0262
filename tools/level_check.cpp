// Proves the shipped levels fair: plays each stage of each level headless, through the same finger
// path as a player, and prints one line per stage.
//
//   level_check [--random N] [--seed S] [LEVEL...]      (default: every shipped level, N = 300)
//
// Per stage:
// - the stored solution crosses it, every one of its pieces lands, and no hinge of it passes 0.9 of its
//   break force (a solution above that needs luck);
// - road planks alone (the solution's own planks, and layouts of every plank of the inventory placed at
//   random) lose on a stage whose template says it teaches something beyond planks ("teaches"), unless it
//   is a tutorial stage;
// - N random placements from the stage's inventory (seeded): the share that wins; and N more that lay a
//   plank road the grid allows and scatter the rest of the strip at random, since most random fingers
//   never join the banks at all; from level 6 on each share must stay at or below 5 % (judged from 20
//   trials on: of fewer, one lucky win says nothing);
// - a stage whose solution file names a build that should give way ("givesWay": [pieces]) breaks it,
//   and on hinges ten times as strong that build loads a hinge at least 5 % past its real limit;
// - the stages before the one under test are built from the stored solution, so each trial starts where
//   a player would.
// A hero who stops getting anywhere is a loss (the stage fails him as "stalled"), not a time-out win.
// Exit status 0 when every rule holds, 1 when one fails, 2 for bad arguments or an unplayable level.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/asset_store.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/hinge_joint_2d.h"
#include "engine/platform/settings.h"
#include "game/data/object_type.h"
#include "game/gameplay/bridge_controller.h"
#include "game/gameplay/buildobjects/build_object.h"
#include "game/gameplay/dragging_manager.h"
#include "game/gameplay/development/headless_player.h"
#include "game/gameplay/gameplay_controller.h"

using namespace Spanfolk::Gameplay;
using namespace Spanfolk::Gameplay::Development;
using Spanfolk::Data::ObjectType;
using nlohmann::json;

namespace {

// From this level on a stage must not be won by chance.
constexpr int kStrictFromLevel = 6;
constexpr double kMaxRandomWinShare = 0.05;
// Below this many trials one lucky win is already past the share: the shares are reported, not judged.
constexpr int kMinTrialsToJudge = 20;
constexpr double kMinLessonBreakMargin = 0.05;
constexpr float kMaxSolutionLoad = 0.9f;
bool g_verbose = false;  // every trial's pieces and outcome

struct Options {
  int random = 300;
  uint32_t seed = 1;
  std::vector<int> levels;
};

struct StageInfo {
  std::map<ObjectType, int> inventory;  // ordered, so trials are the same on every run
  int width = 0, height = 0;
  std::string teaches;
  bool tutorial = false;
};

bool IsPlank(ObjectType kind) {
  return BuildObjects::BuildObject::CategoryOf(kind) == BuildObjects::BuildObject::ROAD;
}

// Builds the stages before `stage` from the stored solution (each must be crossed), then offers the
// pieces `make` picks for `stage` one by one (a refused piece is skipped, as a finger would move on),
// starts and runs it. nullopt when the stages before could not be crossed.
using PieceMaker = std::function<std::vector<PiecePlacement>(BridgeController& stage)>;

// `hingeScale` multiplies the break force of every hinge of the stage under test once it goes live, so
// a build can be watched past the point where it would give way.
std::optional<StageResult> PlayStage(int level, const Solution& stored, int stage, const PieceMaker& make,
                                     std::string& error, float hingeScale = 1) {
  engine::World world(std::make_unique<engine::ManualClock>());
  std::optional<StageResult> out;
  {
    HeadlessPlayer player(world);
    if (!player.Begin(level, error)) return std::nullopt;
    auto run = [&](int index, const std::vector<PiecePlacement>& pieces, bool strict, float scale) -> std::optional<StageResult> {
      StageResult st;
      st.stage = index;
      for (const PiecePlacement& p : pieces) {
        StageResult one;
        std::string why;
        if (!player.PlaceStage(index, StageSolution{{p}}, one, why) && strict) {
          error = why;
          return std::nullopt;
        }
        st.placed += one.placed;
      }
      if (pieces.empty() && !player.WaitFrames([&] { return StageTakesPieces(index); }, 3000)) {
        error = "stage " + std::to_string(index) + " never became ready for building";
        return std::nullopt;
      }
      for (int f = 0; f < HeadlessPlayer::kPauseBeforeStartFrames; ++f) player.Frame();
      if (!player.PressStart()) {
        st.outcome = "no_road";
        return st;
      }
      if (scale != 1)
        if (BridgeController* live = GameplayController::Instance->currentBridgeController())
          for (auto& piece : live->allBuiltObject)
            if (piece)
              for (engine::HingeJoint2D* j : {piece->startJoint.get(), piece->endJoint.get()})
                if (j) j->SetBreakForce(j->breakForce() * scale);
      player.RunStage(index, st);
      return st;
    };
    for (int i = 0; i < stage; ++i) {
      auto st = run(i, i < static_cast<int>(stored.stages.size()) ? stored.stages[i].pieces : std::vector<PiecePlacement>{},
                    true, 1);
      if (!st) break;
      if (st->outcome != "crossed") {
        error = "stage " + std::to_string(i) + " is not crossed by the stored solution (" + st->outcome + ")";
        break;
      }
    }
    if (error.empty()) {
      GameplayController& gc = *GameplayController::Instance;
      BridgeController* target = stage < static_cast<int>(gc.BridgeStages.size()) ? gc.BridgeStages[stage].get() : nullptr;
      if (!target) error = "no stage " + std::to_string(stage);
      else {
        const std::vector<PiecePlacement> pieces = make(*target);
        out = run(stage, pieces, false, hingeScale);
        if (g_verbose && out) {
          std::string list;
          for (const PiecePlacement& p : pieces)
            list += std::string(" ") + Spanfolk::Data::ObjectTypeName(p.kind) + "@" + std::to_string(int(p.start.x)) + "," +
                    std::to_string(int(p.start.y));
          std::printf("    level %d stage %d:%s -> %s (%d placed)\n", level, stage + 1, list.c_str(), out->outcome.c_str(),
                      out->placed);
        }
      }
    }
    world.Quit();
  }
  return out;
}

// The stages of a level as the loaded level has them.
std::optional<std::vector<StageInfo>> Probe(int level, std::string& error) {
  engine::World world(std::make_unique<engine::ManualClock>());
  std::optional<std::vector<StageInfo>> out;
  {
    HeadlessPlayer player(world);
    if (player.Begin(level, error)) {
      out.emplace();
      for (auto& ref : GameplayController::Instance->BridgeStages) {
        StageInfo info;
        if (BridgeController* s = ref.get()) {
          for (auto& [kind, n] : s->inventoryData)
            if (n > 0) info.inventory[kind] = n;
          if (s->grid) {
            info.width = s->grid->width;
            info.height = s->grid->height;
          }
          info.teaches = s->teaches;
          info.tutorial = static_cast<bool>(s->tutorialHandler);
        }
        out->push_back(info);
      }
    }
    world.Quit();
  }
  return out;
}

// A whole-numbered start on the grid that the stage accepts for `kind`, tried a few times.
std::optional<PiecePlacement> RandomSpot(ObjectType kind, const StageInfo& info, BridgeController& stage, std::mt19937& rng) {
  std::uniform_int_distribution<int> x(0, std::max(0, info.width)), y(0, std::max(0, info.height));
  for (int tries = 0; tries < 40; ++tries) {
    PiecePlacement p{kind, glm::vec2(x(rng), y(rng))};
    glm::vec2 target;
    std::string why;
    if (stage.grid && DropPoint(p, stage.grid->startPos, target, why, &stage)) return p;
  }
  return std::nullopt;
}

// Every road of planks alone that the grid allows from the stage's first start point to its finish:
// planks chained end to end, each kind at most as often as the strip holds it, each drop one the stage
// accepts. At most `limit` roads, shortest first in the order found.
std::vector<std::vector<PiecePlacement>> PlankRoads(const StageInfo& info, BridgeController& stage, size_t limit) {
  std::vector<std::vector<PiecePlacement>> roads;
  DraggingManager* dm = DraggingManager::Instance.get();
  if (!dm || !stage.grid || stage.roadComponents.empty()) return roads;
  const RoadComponent& rc = stage.roadComponents.front();
  if (!rc.startPoint || !rc.finishPoint) return roads;
  const glm::vec2 origin = stage.grid->startPos;
  auto rel = [&](engine::SceneObject& o) { return glm::round(glm::vec2(o.transform().position()) - origin); };
  const glm::vec2 from = rel(*rc.startPoint), to = rel(*rc.finishPoint);
  std::map<ObjectType, glm::vec2> reach;  // start end to end end
  for (auto& t : dm->buildObj)
    if (auto* b = t ? t->GetComponent<BuildObjects::BuildObject>() : nullptr)
      if (IsPlank(b->objectType) && info.inventory.count(b->objectType)) reach[b->objectType] = b->endPointOffset;
  std::map<ObjectType, int> left = info.inventory;
  std::vector<PiecePlacement> path;
  std::function<void(glm::vec2)> walk = [&](glm::vec2 at) {
    if (roads.size() >= limit) return;
    if (at == to && !path.empty()) {
      roads.push_back(path);
      return;
    }
    for (auto& [kind, step] : reach) {
      if (left[kind] <= 0) continue;
      PiecePlacement p{kind, at};
      glm::vec2 target;
      std::string why;
      if (!DropPoint(p, origin, target, why, &stage)) continue;
      --left[kind];
      path.push_back(p);
      walk(at + step);
      path.pop_back();
      ++left[kind];
    }
  };
  walk(from);
  return roads;
}

struct StageReport {
  std::string solution;  // outcome of the stored solution
  int solutionPieces = 0, solutionPlaced = 0;
  int plankTrials = 0, plankWins = 0;
  int randomTrials = 0, randomWins = 0, randomNoRoad = 0;
  int onRoadTrials = 0, onRoadWins = 0;
  std::string givesWay;  // the lesson build's outcome and how far over its limit it broke
  float peak = 0;        // the stored solution's highest hinge load over its limit
  std::vector<std::string> failures;
};

std::string Percent(int wins, int trials) {
  if (trials == 0) return "-";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f%%", 100.0 * wins / trials);
  return buf;
}

int CheckLevel(int level, const Options& o, std::vector<std::string>& table) {
  const std::string file = (engine::AssetStore::Root() / "Solutions" / ("Level" + std::to_string(level) + ".json")).string();
  std::string why;
  auto stored = LoadSolutionFile(file, &why);
  if (!stored) {
    std::printf("level %d: its solution cannot be read: %s\n", level, why.c_str());
    return 2;
  }
  // A stage of the solution file may carry "givesWay": the pieces of a build the stage means to break.
  std::vector<std::optional<StageSolution>> lessons;
  {
    std::ifstream in(file);
    const json doc = json::parse(in, nullptr, /*allow_exceptions=*/false);
    if (doc.is_object() && doc.contains("stages") && doc["stages"].is_array())
      for (size_t s = 0; s < doc["stages"].size(); ++s) {
        const json& st = doc["stages"][s];
        lessons.emplace_back();
        if (!st.is_object() || !st.contains("givesWay")) continue;
        auto parsed = ParseSolution(json{{"stages", json::array({json{{"pieces", st["givesWay"]}}})}}.dump(), &why);
        if (!parsed) {
          std::printf("level %d stage %zu: its \"givesWay\" cannot be read: %s\n", level, s + 1, why.c_str());
          return 2;
        }
        lessons.back() = parsed->stages.front();
      }
  }
  auto stages = Probe(level, why);
  if (!stages) {
    std::printf("level %d: cannot be played: %s\n", level, why.c_str());
    return 2;
  }
  bool failed = false;
  for (int s = 0; s < static_cast<int>(stages->size()); ++s) {
    const StageInfo& info = (*stages)[s];
    StageReport rep;
    const std::vector<PiecePlacement> own =
        s < static_cast<int>(stored->stages.size()) ? stored->stages[s].pieces : std::vector<PiecePlacement>{};
    rep.solutionPieces = static_cast<int>(own.size());
    if (s < static_cast<int>(lessons.size()) && lessons[s]) {
      // A stage that shows a build giving way must show it plainly: broken well past the limit, not by
      // a hair that a change of solver or frame could turn into a crossing.
      std::string err;
      auto st = PlayStage(level, *stored, s, [&](BridgeController&) { return lessons[s]->pieces; }, err);
      if (!st) {
        rep.failures.push_back("the build meant to give way cannot be played: " + err);
      } else if (st->outcome != "broken" || !st->firstBreak || st->firstBreak->breakForce <= 0) {
        rep.givesWay = st->outcome;
        rep.failures.push_back("the build meant to give way is " + st->outcome + ", not broken");
      } else {
        // A hinge breaks the step its force first passes the limit, so the force at the break says little;
        // the same build on hinges ten times as strong shows how far past the limit it would go.
        constexpr float kStronger = 10;
        auto strong = PlayStage(level, *stored, s, [&](BridgeController&) { return lessons[s]->pieces; }, err, kStronger);
        const double over = strong && strong->peakLoad ? strong->peakLoad->ratio * kStronger - 1 : 0;
        char buf[96];
        std::snprintf(buf, sizeof buf, "broken, load %.2f", 1 + over);
        rep.givesWay = buf;
        if (over < kMinLessonBreakMargin)
          rep.failures.push_back(std::string("the build meant to give way breaks by a hair: ") + buf + ", at least " +
                                 std::to_string(1 + kMinLessonBreakMargin).substr(0, 4) + " wanted");      }
    }

    std::string err;
    auto sol = PlayStage(level, *stored, s, [&](BridgeController&) { return own; }, err);
    if (!sol) {
      std::printf("level %d stage %d: cannot be played: %s\n", level, s + 1, err.c_str());
      return 2;
    }
    rep.solution = sol->outcome;
    rep.solutionPlaced = sol->placed;
    if (sol->peakLoad) rep.peak = sol->peakLoad->ratio;
    if (sol->outcome == "crossed" && rep.peak > kMaxSolutionLoad) {
      char buf[128];
      std::snprintf(buf, sizeof buf, "the stored solution needs luck: a hinge of %s reaches %.2f of its limit (at most %.2f)",
                    sol->peakLoad->piece.c_str(), rep.peak, kMaxSolutionLoad);
      rep.failures.push_back(buf);
    }
    if (sol->outcome != "crossed") rep.failures.push_back("the stored solution does not cross it (" + sol->outcome + ")");
    if (sol->placed != rep.solutionPieces)
      rep.failures.push_back("only " + std::to_string(sol->placed) + " of the solution's " + std::to_string(rep.solutionPieces) +
                             " pieces land");

    // Planks alone: the solution's own, every road of planks the grid allows, and (where none is found,
    // a portal's road say) every plank of the inventory at random spots.
    std::vector<PiecePlacement> planks;
    for (const PiecePlacement& p : own)
      if (IsPlank(p.kind)) planks.push_back(p);
    const bool hasOthers = planks.size() != own.size();
    if (hasOthers) {
      auto st = PlayStage(level, *stored, s, [&](BridgeController&) { return planks; }, err);
      ++rep.plankTrials;
      if (st && st->outcome == "crossed") ++rep.plankWins;
      size_t roadCount = 0;
      for (size_t r = 0;; ++r) {
        bool more = false;
        auto road = PlayStage(level, *stored, s,
                              [&](BridgeController& stage) {
                                auto roads = PlankRoads(info, stage, 64);
                                roadCount = roads.size();
                                more = r < roads.size();
                                return more ? roads[r] : std::vector<PiecePlacement>{};
                              },
                              err);
        if (!more) break;
        ++rep.plankTrials;
        if (road && road->outcome == "crossed") ++rep.plankWins;
      }
      const int layouts = roadCount > 0 ? 0 : std::max(1, o.random / 4);
      for (int t = 0; t < layouts; ++t) {
        std::mt19937 rng(o.seed * 7919u + static_cast<uint32_t>(level * 1000 + s * 100) + static_cast<uint32_t>(t) * 104729u);
        auto made = PlayStage(level, *stored, s,
                              [&](BridgeController& stage) {
                                std::vector<PiecePlacement> pieces;
                                for (auto& [kind, n] : info.inventory)
                                  if (IsPlank(kind))
                                    for (int k = 0; k < n; ++k)
                                      if (auto p = RandomSpot(kind, info, stage, rng)) pieces.push_back(*p);
                                return pieces;
                              },
                              err);
        ++rep.plankTrials;
        if (made && made->outcome == "crossed") ++rep.plankWins;
      }
    }
    const bool lessonBeyondPlanks = !info.teaches.empty() && info.teaches != "planks" && !info.tutorial;
    if (lessonBeyondPlanks && rep.plankWins > 0)
      rep.failures.push_back("planks alone cross a stage that teaches " + info.teaches + " (" + std::to_string(rep.plankWins) +
                             " of " + std::to_string(rep.plankTrials) + ")");

    // Random placements: of each kind a random number up to what the strip holds, at random spots.
    for (int t = 0; t < o.random; ++t) {
      std::mt19937 rng(o.seed * 31337u + static_cast<uint32_t>(level * 1000 + s * 100) + static_cast<uint32_t>(t) * 2654435761u);
      auto st = PlayStage(level, *stored, s,
                          [&](BridgeController& stage) {
                            std::vector<PiecePlacement> pieces;
                            for (auto& [kind, n] : info.inventory) {
                              const int take = std::uniform_int_distribution<int>(0, n)(rng);
                              for (int k = 0; k < take; ++k)
                                if (auto p = RandomSpot(kind, info, stage, rng)) pieces.push_back(*p);
                            }
                            std::shuffle(pieces.begin(), pieces.end(), rng);
                            return pieces;
                          },
                          err);
      if (!st) continue;
      ++rep.randomTrials;
      if (st->outcome == "crossed") ++rep.randomWins;
      if (st->outcome == "no_road") ++rep.randomNoRoad;
    }
    // Random placements that at least join the banks: a road of planks the grid allows, the rest of
    // the strip's pieces (a random number of each) at random spots. Most random fingers never join the
    // banks at all, so this is the share that says whether a stage is won by luck.
    for (int t = 0; t < o.random; ++t) {
      std::mt19937 rng(o.seed * 4099u + static_cast<uint32_t>(level * 1000 + s * 100) + static_cast<uint32_t>(t) * 40503u);
      bool haveRoad = false;
      auto st = PlayStage(level, *stored, s,
                          [&](BridgeController& stage) {
                            auto roads = PlankRoads(info, stage, 64);
                            std::vector<PiecePlacement> pieces;
                            if (roads.empty()) return pieces;
                            haveRoad = true;
                            pieces = roads[std::uniform_int_distribution<size_t>(0, roads.size() - 1)(rng)];
                            for (auto& [kind, n] : info.inventory) {
                              if (IsPlank(kind)) continue;
                              const int take = std::uniform_int_distribution<int>(0, n)(rng);
                              for (int k = 0; k < take; ++k)
                                if (auto p = RandomSpot(kind, info, stage, rng)) pieces.push_back(*p);
                            }
                            return pieces;
                          },
                          err);
      if (!haveRoad) break;  // no plank road on this grid (a portal's stage): nothing to sample
      if (!st) continue;
      ++rep.onRoadTrials;
      if (st->outcome == "crossed") ++rep.onRoadWins;
    }
    if (level >= kStrictFromLevel && rep.randomTrials >= kMinTrialsToJudge &&
        static_cast<double>(rep.randomWins) / rep.randomTrials > kMaxRandomWinShare)
      rep.failures.push_back("random placement wins " + Percent(rep.randomWins, rep.randomTrials) + " (at most " +
                             Percent(static_cast<int>(kMaxRandomWinShare * 1000), 1000) + " from level " +
                             std::to_string(kStrictFromLevel) + ")");

    if (level >= kStrictFromLevel && rep.onRoadTrials >= kMinTrialsToJudge &&
        static_cast<double>(rep.onRoadWins) / rep.onRoadTrials > kMaxRandomWinShare)
      rep.failures.push_back("random pieces on a plank road win " + Percent(rep.onRoadWins, rep.onRoadTrials) + " (at most " +
                             Percent(static_cast<int>(kMaxRandomWinShare * 1000), 1000) + " from level " +
                             std::to_string(kStrictFromLevel) + ")");

    char line[512];
    std::snprintf(line, sizeof line, "| %2d | %d | %-8s %.2f | %d/%d | %-10s | %s (%d/%d) | %s (%d/%d, %d no road) | %s (%d/%d) | %s |", level, s + 1,
                  rep.solution.c_str(), rep.peak, rep.solutionPlaced, rep.solutionPieces,
                  info.teaches.empty() ? (info.tutorial ? "(tutorial)" : "-") : info.teaches.c_str(),
                  Percent(rep.plankWins, rep.plankTrials).c_str(), rep.plankWins, rep.plankTrials,
                  Percent(rep.randomWins, rep.randomTrials).c_str(), rep.randomWins, rep.randomTrials, rep.randomNoRoad,
                  Percent(rep.onRoadWins, rep.onRoadTrials).c_str(), rep.onRoadWins, rep.onRoadTrials,
                  rep.givesWay.empty() ? "-" : rep.givesWay.c_str());
    table.push_back(line);
    std::printf("level %d stage %d: solution %s (%d/%d pieces land); teaches %s; planks alone win %s; random wins %s of %d, "
                "on a road %s of %d%s\n",
                level, s + 1, rep.solution.c_str(), rep.solutionPlaced, rep.solutionPieces,
                info.teaches.empty() ? "-" : info.teaches.c_str(), Percent(rep.plankWins, rep.plankTrials).c_str(),
                Percent(rep.randomWins, rep.randomTrials).c_str(), rep.randomTrials, Percent(rep.onRoadWins, rep.onRoadTrials).c_str(),
                rep.onRoadTrials, rep.failures.empty() ? "" : "  FAIL");
    for (const std::string& f : rep.failures) std::printf("  level %d stage %d: %s\n", level, s + 1, f.c_str());
    std::fflush(stdout);
    failed = failed || !rep.failures.empty();
  }
  return failed ? 1 : 0;
}

bool ParseInt(const char* text, long lo, long hi, long& out) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (!end || end == text || *end || v < lo || v > hi) return false;
  out = v;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    long v = 0;
    const bool hasValue = i + 1 < argc;
    if (std::strcmp(argv[i], "--random") == 0 && hasValue) {
      if (!ParseInt(argv[++i], 0, 100000, v)) {
        std::fprintf(stderr, "level_check: --random takes 0 to 100000 placements, not %s\n", Excerpt(argv[i]).c_str());
        return 2;
      }
      o.random = static_cast<int>(v);
    } else if (std::strcmp(argv[i], "--seed") == 0 && hasValue) {
      if (!ParseInt(argv[++i], 0, 0x7fffffff, v)) {
        std::fprintf(stderr, "level_check: --seed takes a whole number, not %s\n", Excerpt(argv[i]).c_str());
        return 2;
      }
      o.seed = static_cast<uint32_t>(v);
    } else if (std::strcmp(argv[i], "--verbose") == 0) {
      g_verbose = true;
    } else if (ParseInt(argv[i], 1, 100000, v)) {
      o.levels.push_back(static_cast<int>(v));
    } else {
      std::fprintf(stderr, "usage: level_check [--random N] [--seed S] [LEVEL...] (not %s)\n", Excerpt(argv[i]).c_str());
      return 2;
    }
  }
  if (o.levels.empty()) {
    const auto total = engine::Settings::Get("totalLevel");
    const int n = total.is_number_integer() ? total.get<int>() : 0;
    if (n <= 0) {
      std::fprintf(stderr, "level_check: the setting totalLevel is missing or not a positive whole number\n");
      return 2;
    }
    for (int l = 1; l <= n; ++l) o.levels.push_back(l);
  }
  if (!std::getenv("LEVEL_CHECK_LOG")) engine::SetLogToStderr(false);  // the levels' own log lines would bury the table
  ScratchDataFolder scratch;
  if (scratch.path().empty()) {
    std::fprintf(stderr, "level_check: cannot make a temporary data folder\n");
    return 2;
  }
  int status = 0;
  std::vector<std::string> table;
  for (int level : o.levels) status = std::max(status, CheckLevel(level, o, table));
  std::printf("\n| level | stage | solution, its peak load | pieces | teaches | planks alone win | random wins | random on a road | gives way |\n|---|---|---|---|---|---|---|---|---|\n");
  for (const std::string& row : table) std::printf("%s\n", row.c_str());
  return status;
}
