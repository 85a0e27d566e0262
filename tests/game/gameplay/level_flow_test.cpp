// Whole bridge levels on the real "GameplayScene" and the shipped level templates, played headless the
// way a finger plays them: what wins, what loses, what a crossed, won or broken stage leads to, and
// what bad level or solution data is refused with.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/assets/scene_manager.h"
#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/platform/haptics.h"
#include "engine/render/camera.h"
#include "engine/time/time.h"
#include "game/gameplay/bridge_controller.h"
#include "game/gameplay/buildobjects/build_object.h"
#include "game/gameplay/character/character_controller.h"
#include "game/gameplay/development/headless_player.h"
#include "game/gameplay/dragging_manager.h"
#include "game/gameplay/gameplay_controller.h"
#include "game/gameplay/level_loader.h"
#include "game/gameplay/ui/endcard_manager.h"
#include "game/home/data_manager.h"
#include "game/home/level_mode.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using Spanfolk::Gameplay::BridgeController;
using Spanfolk::Gameplay::DraggingManager;
using Spanfolk::Gameplay::GameplayController;
using Spanfolk::Gameplay::Character::CharacterController;
using Spanfolk::Gameplay::Development::HeadlessPlayer;
using Spanfolk::Gameplay::Development::LoadSolutionFile;
using Spanfolk::Gameplay::Development::PlayResult;
using Spanfolk::Gameplay::Development::Solution;
using Spanfolk::Gameplay::Development::StageResult;
using Spanfolk::Gameplay::Development::StageSolution;
using Spanfolk::Home::GameManager::DataManager;
using Spanfolk::Home::GameManager::LevelMode;
using Spanfolk::Data::ObjectType;

constexpr float kFrame = HeadlessPlayer::kFrame;

// Adding a half rounds to the nearest frame. Without it a quotient of 67.99, which float division
// can give for 68 frames, would be cut to 67 and shift the checks that sit close to a delay.
int FramesFor(float seconds) { return static_cast<int>(seconds / kFrame + 0.5f); }

// A file that cannot be loaded is recorded as a failure with its reason, but the caller still gets
// an empty solution, since EXPECT does not end the test.
Solution ShippedSolution(int level) {
  std::string why;
  auto s = LoadSolutionFile((engine::AssetStore::Root() / "Solutions" / ("Level" + std::to_string(level) + ".json")).string(), &why);
  EXPECT_TRUE(s) << why;
  return s.value_or(Solution{});
}

// These three kinds are what the hero walks on. The tests treat the remaining kinds as bracing
// that can be taken away to weaken a stage.
bool IsRoad(ObjectType kind) {
  return kind == ObjectType::ROAD_HORIZONTAL || kind == ObjectType::ROAD_DIAGONAL_DOWN ||
         kind == ObjectType::ROAD_DIAGONAL_UP;
}

// Keeps the road pieces in their original order. It only ever removes, so comparing the piece
// counts before and after is enough to tell whether a stage has bracing.
StageSolution RoadsOnly(const StageSolution& stage) {
  StageSolution out;
  for (auto& p : stage.pieces)
    if (IsRoad(p.kind)) out.pieces.push_back(p);
  return out;
}

// One play in a fresh world and a fresh data folder, as the command line does it.
PlayResult PlayFresh(int level, const Solution& solution) {
  // Declared first so that it is destroyed last: the world and the player are gone before their
  // data folder is removed. The result is returned by value and does not depend on either.
  test_support::TempDataFolder data;
  engine::World world(std::make_unique<engine::ManualClock>());
  HeadlessPlayer player(world);
  PlayResult r = player.Play(level, solution);
  world.Quit();
  return r;
}

// Every level template shipped, by number.
std::vector<int> ShippedLevels() {
  std::vector<int> levels;
  // Counting stops at the first missing number. If Level1 to Level10 and Level12 existed, Level12
  // would not be tested.
  for (int n = 1; fs::exists(engine::AssetStore::Root() / "Resources" / "Level" / ("Level" + std::to_string(n) + ".json")); ++n)
    levels.push_back(n);
  return levels;
}

// ---------------------------------------------------------------- every shipped level

// One case per level: forty levels in one test outlast a test's time limit under the sanitizers.
class ShippedLevel : public ::testing::TestWithParam<int> {};

// The parameterised suite below takes its cases from the same list, so a short or empty list would
// quietly run fewer cases. The lower limit here makes that a failure.
TEST(ShippedLevels, AtLeastTenAndThreeStagesWithMoreThanRoadPlanks) {
  const std::vector<int> levels = ShippedLevels();
  ASSERT_GE(levels.size(), 10u);
  // A stage counts as braced when its shipped solution loses pieces under RoadsOnly. Without such
  // stages the weakened runs of the next test would have nothing to do.
  int bracedStages = 0;
  for (int level : levels)
    for (const StageSolution& stage : ShippedSolution(level).stages)
      if (RoadsOnly(stage).pieces.size() != stage.pieces.size()) ++bracedStages;
  EXPECT_GE(bracedStages, 3);
}

// Plays each level with the full solution, with no pieces and with the bracing of one stage
// removed at a time. Each PlayFresh call has its own world and data folder, so a win in one run
// cannot change the level another run starts from.
TEST_P(ShippedLevel, SolutionWinsNoPiecesLoseAndRoadsAloneBreakWhereMoreIsNeeded) {
  {
    const int level = GetParam();
    const Solution solution = ShippedSolution(level);

    const PlayResult won = PlayFresh(level, solution);
    EXPECT_TRUE(won.error.empty()) << won.error;
    EXPECT_TRUE(won.won) << ToJsonLine(won);
    ASSERT_EQ(won.stages.size(), solution.stages.size());
    for (const StageResult& st : won.stages) {
      EXPECT_EQ(st.outcome, "crossed");
      // The result carries its own stage number, which is used to find the matching entry of the
      // solution; the number placed must be the number asked for.
      EXPECT_EQ(st.placed, static_cast<int>(solution.stages[static_cast<size_t>(st.stage)].pieces.size()));
    }
    // The same pieces give the same line, to the last printed digit.
    EXPECT_EQ(ToJsonLine(PlayFresh(level, solution)), ToJsonLine(won));

    const PlayResult bare = PlayFresh(level, Solution{});
    EXPECT_TRUE(bare.error.empty()) << bare.error;
    EXPECT_FALSE(bare.won);
    // Play ends at the first lost stage, so there is one result however many stages the level has.
    // The current level must not move on after a loss.
    ASSERT_EQ(bare.stages.size(), 1u);
    EXPECT_NE(bare.stages[0].outcome, "crossed");
    EXPECT_EQ(bare.currentLevel, level);

    for (size_t i = 0; i < solution.stages.size(); ++i) {
      const StageSolution roads = RoadsOnly(solution.stages[i]);
      // A stage solved with roads alone would be unchanged by RoadsOnly and would be crossed, so
      // there is no loss to expect.
      if (roads.pieces.size() == solution.stages[i].pieces.size()) continue;
      SCOPED_TRACE("stage " + std::to_string(i) + " with its road planks only");
      // Only stage i is weakened. With i = 1, stage 0 is crossed with its full pieces and stage 1
      // breaks, which gives i + 1 = 2 results with the break in the last one.
      Solution weak = solution;
      weak.stages[i] = roads;
      const PlayResult lost = PlayFresh(level, weak);
      EXPECT_FALSE(lost.won);
      ASSERT_EQ(lost.stages.size(), i + 1) << ToJsonLine(lost);
      EXPECT_EQ(lost.stages[i].outcome, "broken") << ToJsonLine(lost);
      // firstBreak is optional, so it is asserted before the lines that read through it.
      ASSERT_TRUE(lost.stages[i].firstBreak);
      EXPECT_GT(lost.stages[i].firstBreak->force, lost.stages[i].firstBreak->breakForce);
      // A break force of zero would satisfy the comparison above with almost any load, so the
      // limit itself must be positive.
      EXPECT_GT(lost.stages[i].firstBreak->breakForce, 0);
      EXPECT_EQ(ToJsonLine(PlayFresh(level, weak)), ToJsonLine(lost));
      EXPECT_EQ(lost.currentLevel, level);
    }
  }
}
// The list is read from the asset folder before any test runs, so the asset root must already be
// resolved by then. The generated names let one level be picked with a filter.
INSTANTIATE_TEST_SUITE_P(Levels, ShippedLevel, ::testing::ValuesIn(ShippedLevels()),
                         [](const ::testing::TestParamInfo<int>& info) { return "Level" + std::to_string(info.param); });

// A vertical strut on the grid's left edge line is placed wherever a finger can place it, whatever
// the camera's framing of the stage.
TEST(HeadlessPlacement, AVerticalStrutOnTheLeftEdgeLandsOnEveryLevel) {
  struct Case {
    int level;
    float top;  // the first stage's top row
  } cases[] = {{3, 1}, {5, 1}, {7, 1}, {10, 2}};
  // One strut cannot carry the hero, and the outcome of the stage is not checked. What counts is
  // that the piece was placed and that the run reported no error.
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    Solution solution;
    solution.stages.push_back({{{ObjectType::CONNECTION_VERTICAL, glm::vec2(0, c.top)}}});
    const PlayResult r = PlayFresh(c.level, solution);
    EXPECT_EQ(r.error, "");
    // An empty stage list would make the index on the next line invalid, so it ends the test here.
    ASSERT_FALSE(r.stages.empty()) << ToJsonLine(r);
    EXPECT_EQ(r.stages[0].placed, 1) << ToJsonLine(r);
  }
}

// ---------------------------------------------------------------- bad input

struct BadInput {
  // Becomes the last part of the test's name, so it must be unique within the suite and made of
  // letters, digits or underscores.
  const char* name;
  int level;
  // File text, or null for none; "@fifo" a pipe with no writer, "@big" 2 MiB of spaces, "@/path" that path.
  const char* solution;
  const char* reason;    // in the error line and the printed line
};

// Without this the test library would print the struct as raw bytes, pointers included, which says
// nothing and differs between runs.
void PrintTo(const BadInput& c, std::ostream* os) { *os << c.name; }

class HeadlessBadInput : public test_support::DataFolderTest, public ::testing::WithParamInterface<BadInput> {
 protected:
  // The shipped assets plus a level whose root has no LevelMap and one whose stage has no banks.
  void SetUp() override {
    // The shipped tree is copied first and the broken levels are written over it afterwards, so
    // levels 6 to 9 are the faulty ones while the remaining levels stay usable.
    fs::copy(shipped, assets.root(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    assets.Write("Resources/Level/Level6.json", R"({"name": "Level6", "children": [{"name": "Stage1"}]})");
    std::ifstream in(assets.root() / "Resources/Level/Level1.json");
    nlohmann::json level = nlohmann::json::parse(in);
    // Only the road components are removed from the stage's overrides. The rest of level 1 stays
    // intact, so the missing banks are the one reason to refuse it.
    for (auto& child : level["children"])
      if (child.value("template", "") == "Stage/Stage") child["set"]["Spanfolk.Gameplay.BridgeController"].erase("roadComponents");
    assets.Write("Resources/Level/Level7.json", level.dump());
    // Level 1 with its one stage listed a thousand times, and with its stage scaled to nothing.
    std::ifstream again(assets.root() / "Resources/Level/Level1.json");
    nlohmann::json repeated = nlohmann::json::parse(again);
    // The second entry already repeats the first, so the refusal names stage 1. The thousand
    // entries show that the check comes before any of them is played.
    repeated["components"][0]["bridgeStages"] = std::vector<std::string>(1000, "#s0");
    assets.Write("Resources/Level/Level8.json", repeated.dump());
    // Copied from the repeated level, so the list has to be cut back to one entry. Otherwise the
    // repetition would be reported and the zero scale would not be reached.
    nlohmann::json flat = repeated;
    flat["components"][0]["bridgeStages"] = {"#s0"};
    for (auto& child : flat["children"])
      if (child.value("id", "") == "s0") child["scale"] = {0, 0};
    assets.Write("Resources/Level/Level9.json", flat.dump());
  }
  // Members are initialised in the order they are declared. The shipped root is read here, before
  // the temporary assets exist, and SetUp needs both: one to copy from and one to copy to.
  const fs::path shipped = engine::AssetStore::Root();
  test_support::TempAssets assets;
};

TEST_P(HeadlessBadInput, OneErrorLineAndANonZeroExit) {
  const BadInput& c = GetParam();
  // Left empty when the case has no solution, which is different from naming a file that is empty
  // or bad.
  std::optional<std::string> file;
  const std::string text = c.solution ? c.solution : "";
  const fs::path made = assets.root() / "solution.json";
  if (text == "@fifo") {
    // Opening a pipe that has no writer for plain reading would block, so the refusal must come
    // from the kind of file and not from its content.
    ASSERT_EQ(::mkfifo(made.c_str(), 0600), 0);
    file = made.string();
  } else if (text == "@big") {
    // 2 << 20 is 2097152 bytes, or 2048 KiB, twice the limit of 1024 KiB named in the expected
    // error.
    assets.Write("solution.json", std::string(2 << 20, ' '));
    file = made.string();
  } else if (text.rfind("@/", 0) == 0) {
    // Only the "@" is dropped and the slash stays, so "@/dev/zero" becomes the absolute path
    // "/dev/zero".
    file = text.substr(1);
  } else if (c.solution) {
    assets.Write("solution.json", text);
    file = made.string();
  }
  // Capturing starts after the files are made, so only messages from the run itself are counted.
  engine::LogCapture log;
  std::ostringstream out;
  const int status = Spanfolk::Gameplay::Development::RunHeadless(c.level, file, /*useDataFolder=*/true, out);
  EXPECT_EQ(status, 2);
  // The parser takes one JSON value and throws on anything after it, so this also proves that a
  // single result was printed.
  const nlohmann::json line = nlohmann::json::parse(out.str());
  EXPECT_FALSE(line["won"].get<bool>());
  EXPECT_NE(line["error"].get<std::string>().find(c.reason), std::string::npos) << line.dump();
  std::vector<std::string> errors;
  // Warnings and plain messages may appear; exactly one entry may be an error, and it must carry
  // the same reason as the printed line.
  for (auto& e : log.entries())
    if (e.type == engine::LogType::Error) errors.push_back(e.message);
  ASSERT_EQ(errors.size(), 1u) << log.Joined();
  EXPECT_NE(errors[0].find(c.reason), std::string::npos) << errors[0];
  // Outside text is echoed only in part.
  EXPECT_LT(out.str().size(), 400u);
  EXPECT_LT(errors[0].size(), 300u);
}

// Levels 6 to 9 are the ones SetUp makes. In LevelPastInt the number is 2^32 + 2, which cut to 32
// bits would be 2, the level being played; a careless cast would accept it. The later-stage cases
// have an empty stage 0 that would be lost, so their errors can appear only if all stages are
// checked before play begins.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeadlessBadInput,
    ::testing::Values(
        BadInput{"NoTemplate", 99, nullptr, "no level template Level/Level99"},
        BadInput{"NoLevelMap", 6, nullptr, "no LevelMap"},
        BadInput{"StageWithoutBanks", 7, nullptr, "stage 0 has no road components"},
        BadInput{"OneStageListedOverAndOver", 8, nullptr, "stage 1 of its LevelMap is stage 0 again"},
        BadInput{"StageScaledToNothing", 9, nullptr, "stage 0 is scaled to nothing"},
        BadInput{"Malformed", 1, R"({"stages": [{"pieces": [)", "not JSON"},
        BadInput{"UnknownKind", 1, R"({"stages": [{"pieces": [{"kind": "ROPE", "start": [0, 1]}]}]})",
                 "unknown kind \"ROPE\""},
        BadInput{"OffGrid", 1, R"({"stages": [{"pieces": [{"kind": "ROAD_HORIZONTAL", "start": [40, 1]}]}]})",
                 "off the grid"},
        BadInput{"MoreThanTheInventory", 1,
                 R"({"stages": [{"pieces": [{"kind": "ROAD_HORIZONTAL", "start": [0, 1]},
                                            {"kind": "ROAD_HORIZONTAL", "start": [0, 0]},
                                            {"kind": "ROAD_HORIZONTAL", "start": [2, 1]}]}]})",
                 "the inventory holds 2"},
        BadInput{"OtherLevelsSolution", 1, R"({"level": 2, "stages": []})", "the solution is for level 2"},
        BadInput{"LevelPastInt", 2, R"({"level": 4294967298, "stages": []})", "\"level\" is not a level number"},
        BadInput{"LevelZero", 2, R"({"level": 0, "stages": []})", "\"level\" is not a level number"},
        BadInput{"LongKind", 1,
                 R"({"stages": [{"pieces": [{"kind": ")" "ROPEROPEROPEROPEROPEROPEROPEROPEROPEROPEROPEROPEROPEROPEROPE"
                 "ROPEROPEROPEROPEROPEROPEROPEROPEROPEROPEROPEROPEROPEROPEROPEROPEROPEROPEROPEROPEROPEROPEROPEROPEROPE"
                 "ROPEROPEROPEROPEROPEROPEROPEROPEROPEROPEROPEROPEROPEROPEROPEROPEROPEROPEROPEROPEROPEROPEROPEROPEROPE"
                 "ROPEROPEROPEROPEROPEROPEROPEROPEROPEROPEROPEROPEROPEROPEROPEROPEROPEROPEROPEROPEROPEROPEROPEROPEROPE"
                 R"(", "start": [0, 1]}]}]})",
                 "unknown kind \"ROPEROPE"},
        BadInput{"EndlessDevice", 1, "@/dev/zero", "not a regular file"},
        BadInput{"PipeWithNoWriter", 1, "@fifo", "not a regular file"},
        BadInput{"FarTooLarge", 1, "@big", "larger than 1024 KiB"},
        // Stage 0 is lost with no pieces; the faults of stage 1 are still the answer.
        BadInput{"LaterStageOffGrid", 2,
                 R"({"stages": [{"pieces": []}, {"pieces": [{"kind": "ROAD_HORIZONTAL", "start": [40, 1]}]}]})",
                 "stage 1: ROAD_HORIZONTAL at [40, 1]: off the grid"},
        BadInput{"LaterStageMoreThanTheInventory", 2,
                 R"({"stages": [{"pieces": []}, {"pieces": [{"kind": "CONNECTION_VERTICAL", "start": [2, 1]},
                                                            {"kind": "CONNECTION_VERTICAL", "start": [4, 1]}]}]})",
                 "stage 1: 2 pieces of CONNECTION_VERTICAL, the inventory holds 1"},
        BadInput{"LaterStageKindNotHeld", 2,
                 R"({"stages": [{"pieces": []}, {"pieces": [{"kind": "BALLOON", "start": [2, 1]}]}]})",
                 "stage 1: 1 pieces of BALLOON, the inventory holds 0"}),
    [](const ::testing::TestParamInfo<BadInput>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- the level flow, step by step

class LevelFlow : public test_support::DataFolderTest {
 protected:
  // The pointers are fetched anew after each Begin, because a new scene has a new controller and
  // hero. A failed ASSERT in this helper leaves the helper but not the test that called it.
  void Begin(int level) {
    std::string error;
    ASSERT_TRUE(player.Begin(level, error)) << error;
    gc = GameplayController::Instance.get();
    hero = CharacterController::Instance.get();
  }
  // Places the pieces without starting the hero. The per-stage result is dropped, as these tests
  // look at the controller's state directly.
  void Build(int index, const StageSolution& pieces) {
    StageResult r;
    std::string error;
    ASSERT_TRUE(player.PlaceStage(index, pieces, r, error)) << error;
  }
  // Presses start and runs until `done`; false when it never came.
  template <class Pred>
  bool RunUntil(Pred done, float seconds = 30) {
    // The condition is tested before each frame and once more after the last, so an event on the
    // final frame still counts and a condition that already holds costs no frame. Start must have
    // been pressed beforehand through PressStart.
    for (int i = 0; i < FramesFor(seconds); ++i) {
      if (done()) return true;
      player.Frame();
    }
    return done();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) player.Frame();
  }

  // The world is declared before the player because the player is built on a reference to it and
  // must be destroyed first.
  engine::World world{std::make_unique<engine::ManualClock>()};
  HeadlessPlayer player{world};
  // Plain pointers, valid until the scene is loaded again. A test that reloads the scene has to go
  // back to the instances.
  GameplayController* gc = nullptr;
  CharacterController* hero = nullptr;
};

TEST_F(LevelFlow, LoadHandsTheStagesOverAndKeepsAnInactivePristineCopyOfEach) {
  Begin(5);
  auto* loader = Spanfolk::Gameplay::LevelLoader::Instance.get();
  ASSERT_NE(loader->levelCopy(), nullptr);
  EXPECT_EQ(loader->levelCopy()->transform().parent(), &loader->transform());
  ASSERT_EQ(gc->BridgeStages.size(), 3u);
  ASSERT_EQ(gc->bridgeCaches.size(), 3u);
  // Each stage has a twin that is inactive, stands at the scene root and shares its position. The
  // stage in play can be destroyed without taking the twin with it, and a copy of the twin appears
  // in the right place.
  for (size_t i = 0; i < 3; ++i) {
    BridgeController& stage = *gc->BridgeStages[i];
    engine::SceneObject& cache = *gc->bridgeCaches[i];
    EXPECT_TRUE(stage.gameObject().activeInHierarchy());
    EXPECT_FALSE(cache.activeSelf());
    EXPECT_EQ(cache.transform().parent(), nullptr);  // at the scene root
    EXPECT_EQ(cache.transform().position(), stage.transform().position());
    ASSERT_NE(cache.GetComponent<BridgeController>(), nullptr);
  }
  BridgeController& first = *gc->BridgeStages[0];
  EXPECT_EQ(gc->currentBridgeController(), &first);
  EXPECT_EQ(gc->bridgeCount, 0);
  EXPECT_FALSE(gc->isBossLevel);
  // The hero starts 0.7 left of the grid's first column and 0.8 above the start point of the first
  // road component, so both the grid and the banks must be known before he is placed.
  const glm::vec2 spawn(first.grid->startPos.x - 0.7f,
                        first.roadComponents.front().startPoint->transform().position().y + 0.8f);
  EXPECT_EQ(gc->spawnPos, spawn);
  EXPECT_EQ(gc->characterLastPos, glm::vec3(spawn, 0));
  EXPECT_NEAR(hero->transform().position().x, spawn.x, 1e-4f);
  // One kind the stage holds and one it does not: an absent kind must count as zero.
  EXPECT_EQ(gc->currentInventory.CountOf(ObjectType::CONNECTION_VERTICAL), 1);
  EXPECT_EQ(gc->currentInventory.CountOf(ObjectType::BALLOON), 0);
  EXPECT_FLOAT_EQ(hero->startWeight, first.characterMass);
}

TEST(LevelLoadTest, LoadsTheFixedTestTemplateWithoutItsBossFlag) {
  test_support::TempDataFolder data;
  const fs::path shipped = engine::AssetStore::Root();
  test_support::TempAssets assets;
  fs::copy(shipped, assets.root(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  nlohmann::json level = nlohmann::json::parse(std::ifstream(assets.root() / "Resources/LevelTest/QorinLevelTest.json"));
  // The flag is set in the data on purpose. The expectation at the end that it is false then shows
  // that this loader does not pass it on.
  level["components"][0]["isBossLevel"] = true;
  assets.Write("Resources/LevelTest/QorinLevelTest.json", level.dump());
  nlohmann::json scene = nlohmann::json::parse(std::ifstream(assets.root() / "Scenes/GameplayScene.json"));
  // Only the component type is swapped in a copy of the gameplay scene, so the rest of the scene
  // behaves as in the game.
  for (auto& obj : scene["objects"])
    if (obj.value("name", "") == "LevelLoader") obj["components"][0]["type"] = "Spanfolk.Gameplay.LevelLoadTest";
  assets.Write("Scenes/LevelTestScene.json", scene.dump());
  // The new scene is entered in the build list before the world is created and asked to load it.
  assets.Write("Scenes/build.json", R"({"scenes": ["GameplayScene", "LevelTestScene"]})");

  engine::World world(std::make_unique<engine::ManualClock>());
  ASSERT_TRUE(world.scenes().LoadSceneNow("LevelTestScene"));
  world.Step(kFrame);
  auto* loader = Spanfolk::Gameplay::LevelLoadTest::Instance.get();
  ASSERT_NE(loader, nullptr);
  ASSERT_NE(loader->levelCopy(), nullptr);
  // The suffix shows that the loader keeps an instance of the template and not the template
  // itself.
  EXPECT_EQ(loader->levelCopy()->name(), "QorinLevelTest(Clone)");
  GameplayController* gc = GameplayController::Instance.get();
  ASSERT_EQ(gc->BridgeStages.size(), 1u);
  ASSERT_EQ(gc->bridgeCaches.size(), 1u);
  EXPECT_FALSE(gc->bridgeCaches[0]->activeSelf());
  EXPECT_FALSE(gc->isBossLevel);
  EXPECT_EQ(gc->characterLastPos, glm::vec3(gc->spawnPos, 0));
  world.Quit();
}

// Follows the hand-over from stage 0 to stage 1: the controllers switch at once, the hero and
// camera wait, and control returns when he has reached the new start.
TEST_F(LevelFlow, CrossedStageWaitsOnePointFourSecondsThenWalksToTheNext) {
  const Solution solution = ShippedSolution(2);
  Begin(2);
  Build(0, solution.stages[0]);
  ASSERT_TRUE(player.PressStart());
  // The count goes up in the moment a stage is crossed, so the checks below see the first instant
  // of the hand-over.
  ASSERT_TRUE(RunUntil([&] { return gc->bridgeCount == 1; }));

  BridgeController* next = gc->BridgeStages[1].get();
  EXPECT_TRUE(gc->gameHold());
  EXPECT_FALSE(hero->isWalking);
  EXPECT_EQ(gc->currentBridgeController(), next);
  // The dragging manager keeps its own reference to the stage. If it lagged behind, new pieces
  // would go to the bridge already crossed.
  EXPECT_EQ(DraggingManager::Instance->currentBridgeController.get(), next);
  EXPECT_FLOAT_EQ(gc->startPosX, next->grid->startPos.x - 0.6f);
  EXPECT_FLOAT_EQ(gc->finishPosX, next->grid->worldWidth + 0.5f);
  EXPECT_NE(std::find(hero->happy.begin(), hero->happy.end(), hero->currentAnimation), hero->happy.end());

  engine::Camera* cam = engine::Camera::main();
  const glm::vec3 camAt = cam->transform().position();
  const float heroAt = hero->transform().position().x;
  // 1.36 s is just short of the 1.4 s delay, so the camera must not have moved at all. The 0.1 s
  // that follow cross the delay, and both camera and hero must then be on their way.
  Frames(FramesFor(1.36f));
  EXPECT_EQ(cam->transform().position(), camAt);
  EXPECT_NEAR(hero->transform().position().x, heroAt, 0.5f);  // only coasting, not walking on
  Frames(FramesFor(0.1f));
  EXPECT_NE(cam->transform().position(), camAt);
  EXPECT_GT(hero->transform().position().x, heroAt + 0.5f);

  // The hold ends when the hero arrives, and his position then becomes the one a later replay
  // returns him to.
  ASSERT_TRUE(RunUntil([&] { return !gc->gameHold(); }, 10));
  EXPECT_FLOAT_EQ(hero->transform().position().x, gc->startPosX);
  EXPECT_EQ(gc->characterLastPos, hero->transform().position());
  EXPECT_TRUE(DraggingManager::Instance->canDrag);
  EXPECT_EQ(gc->bridgeCount, 1);
  // The camera may still be gliding when the hold ends, so it gets two more seconds before its
  // final place is compared.
  Frames(FramesFor(2));
  EXPECT_FLOAT_EQ(cam->transform().position().x, GameplayController::StageCentre(*next).x);
}

TEST_F(LevelFlow, BossLevelFramesTheThirdStageOneRightAndWinsOnTheLongerDelays) {
  // The boss level that closes the first arc: the girl and boss stand beyond its third stage.
  constexpr int kBossLevel = 11;
  const Solution solution = ShippedSolution(kBossLevel);
  Begin(kBossLevel);
  ASSERT_TRUE(gc->isBossLevel);
  ASSERT_EQ(gc->BridgeStages.size(), 3u);
  engine::Camera* cam = engine::Camera::main();
  for (int i = 0; i < 3; ++i) {
    Build(i, solution.stages[static_cast<size_t>(i)]);
    // Only the third stage is framed one unit to the right of its centre. The check stands after
    // Build, when the camera has come to rest, and before the hero starts.
    if (i == 2) {
      EXPECT_FLOAT_EQ(cam->transform().position().x, GameplayController::StageCentre(*gc->BridgeStages[2]).x + 1);
    }
    ASSERT_TRUE(player.PressStart());
    // The first two crossings are awaited here. The third is left to the code after the loop, so
    // that the log capture is in place when the level is won.
    if (i < 2) ASSERT_TRUE(RunUntil([&] { return gc->bridgeCount == i + 1; }));
  }
  engine::LogCapture log;
  ASSERT_TRUE(RunUntil([&] { return gc->bridgeCount == 3; }));
  EXPECT_EQ(std::find(hero->happy.begin(), hero->happy.end(), hero->currentAnimation), hero->happy.end())
      << "the boss scene, not the hero, celebrates a boss level";
  // The interstitial must come between 3.2 and 3.4 s after the win and the end card between 4.1
  // and 4.3 s. On an ordinary level these delays are 1 and 2 s, so a boss level that took the
  // ordinary path would fail the first check.
  Frames(FramesFor(3.2f));
  EXPECT_FALSE(log.Contains("Show inter jump ads: On winning level"));
  Frames(FramesFor(0.2f));
  EXPECT_TRUE(log.Contains("Show inter jump ads: On winning level"));
  auto* card = Spanfolk::Gameplay::UI::EndcardManager::Instance.get();
  ASSERT_NE(card, nullptr);
  Frames(FramesFor(0.7f));
  EXPECT_FALSE(card->endcardIsShow);
  Frames(FramesFor(0.2f));
  EXPECT_TRUE(card->endcardIsShow);
}

// Here the replay is asked for during building, with nothing broken, so no delay applies and one
// frame is enough.
TEST_F(LevelFlow, ReplayButtonWhileBuildingClearsTheStageAndKeepsTheHeroAtItsStart) {
  Begin(2);
  EXPECT_FALSE(gc->startButtonInteractable());  // no road joins the banks yet
  Build(0, ShippedSolution(2).stages[0]);
  EXPECT_TRUE(gc->startButtonInteractable());
  // A Ref turns false once its object is destroyed, which is how the test sees that the old stage
  // is gone. A plain pointer could not show it.
  engine::Ref<BridgeController> built = gc->currentBridgeController();
  ASSERT_EQ(built->allBuiltObject.size(), 1u);
  engine::LogCapture log;
  gc->OnReplay();  // the replay button
  Frames(1);
  EXPECT_FALSE(built);
  BridgeController* fresh = gc->currentBridgeController();
  ASSERT_NE(fresh, nullptr);
  EXPECT_TRUE(fresh->allBuiltObject.empty());
  EXPECT_EQ(gc->BridgeStages[0].get(), fresh);
  // Both the controller's list and the dragging manager must point to the fresh stage, or the next
  // pieces would go to a destroyed one.
  EXPECT_EQ(DraggingManager::Instance->currentBridgeController.get(), fresh);
  EXPECT_TRUE(log.Contains("Show inter jump ads: inter ads replay in gameplay"));
  // The road that joined the banks went with the old stage, so the start button is locked again.
  EXPECT_FALSE(gc->startButtonInteractable());
  EXPECT_NEAR(hero->transform().position().x, gc->characterLastPos.x, 1e-3f);
  // The fresh stage builds and plays like the first.
  Build(0, ShippedSolution(2).stages[0]);
  ASSERT_TRUE(player.PressStart());
  EXPECT_TRUE(RunUntil([&] { return gc->bridgeCount == 1; }));
}

TEST_F(LevelFlow, DeveloperKeysFixThePiecesToggleThePauseAndReloadTheScene) {
  Begin(1);
  Build(0, ShippedSolution(1).stages[0]);
  auto& input = world.GetSystem<engine::InputSystem>();
  BridgeController* stage = gc->currentBridgeController();
  ASSERT_EQ(stage->allBuiltObject.size(), 1u);
  EXPECT_FALSE(stage->allBuiltObject[0]->isFixed());
  // A key tap is queued and read in a later frame, so each tap is followed by frames before its
  // effect is checked.
  input.TapKey(engine::KeyCode::F);
  Frames(2);
  EXPECT_TRUE(stage->allBuiltObject[0]->isFixed());

  input.TapKey(engine::KeyCode::P);
  Frames(2);
  EXPECT_EQ(engine::Time::timeScale(), 0);
  // The second tap must work while the time scale is 0, so input has to be handled in frames where
  // game time stands still.
  input.TapKey(engine::KeyCode::P);
  Frames(2);
  EXPECT_EQ(engine::Time::timeScale(), 1);

  // Held as a Ref to see the old controller vanish with the scene. The fixture's gc and hero are
  // stale from here on, so the last checks go through the instance.
  engine::Ref<GameplayController> before = gc;
  input.TapKey(engine::KeyCode::H);
  Frames(3);
  EXPECT_FALSE(before);
  ASSERT_TRUE(GameplayController::Instance);
  EXPECT_TRUE(GameplayController::Instance->currentBridgeController()->allBuiltObject.empty());
}

// One row of the next-level rule: the level and the total that go in, and the saved level, the
// mode and the scene that must come out.
struct WonLevel {
  int level;       // CurrentLevel when the last stage is crossed
  int totalLevel;
  int nextLevel;   // CurrentLevel after the win
  std::string mode;
  std::string scene;  // where the end card's next button leads
};

TEST_F(LevelFlow, LastStageWonRaisesTheCountersAndAppliesTheNextLevelRule) {
  const Solution solution = ShippedSolution(1);
  // When a minigame comes next the saved level does not move, as with 3, 13 and 16; otherwise it
  // goes up by one. For 998 the counter still goes to 999, but with no template for that level the
  // way leads home.
  const WonLevel cases[] = {
      {3, 5, 3, LevelMode::MINIGAME, "MinigameScene"},
      {4, 5, 5, LevelMode::BRIDGE_BUILDING, "HomeScene"},  // the last level there is
      {10, 20, 11, LevelMode::BRIDGE_BUILDING, "GameplayScene"},
      {998, 1000, 999, LevelMode::BRIDGE_BUILDING, "HomeScene"},  // no template for level 999
      {12, 20, 13, LevelMode::BRIDGE_BUILDING, "GameplayScene"},
      {13, 20, 13, LevelMode::MINIGAME, "MinigameScene"},
      {16, 20, 16, LevelMode::MINIGAME, "MinigameScene"},
      {1, 20, 2, LevelMode::BRIDGE_BUILDING, "GameplayScene"},
  };
  for (const WonLevel& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    // Every row plays the single stage of level 1, whatever level it stands for. The saved level
    // is overwritten only after building and before the start, so the win is booked for the row's
    // level and the bridge stays the same.
    Begin(1);
    DataManager::Instance->totalLevel = c.totalLevel;
    // Three different starting values, so a counter raised in place of another would show: 4, 2
    // and 6 must become 5, 3 and 7.
    DataManager::SetPushGameIndex(4);
    DataManager::SetShowAdsInterIndex(2);
    DataManager::SetShowRateIndex(6);
    Build(0, solution.stages[0]);
    DataManager::SetCurrentLevel(c.level);
    engine::LogCapture log;
    ASSERT_TRUE(player.PressStart());
    ASSERT_TRUE(RunUntil([&] { return gc->bridgeCount == 1; }));

    EXPECT_TRUE(gc->gameHold());
    EXPECT_EQ(DataManager::PushGameIndex(), 5);
    EXPECT_EQ(DataManager::ShowAdsInterIndex(), 3);
    EXPECT_EQ(DataManager::ShowRateIndex(), 7);
    EXPECT_EQ(DataManager::CurrentLevel(), c.nextLevel);
    EXPECT_EQ(DataManager::NextLevelToLoad(), c.mode);
    // The report must name the level that was won, although the saved level has already moved on
    // by the time it is checked.
    EXPECT_TRUE(log.Contains("\"level\":" + std::to_string(c.level) + ",\"difficulty\":\"easy\""));
    EXPECT_TRUE(log.Contains("\"status\":\"pass\",\"where\":\"\""));
    EXPECT_NE(std::find(hero->happy.begin(), hero->happy.end(), hero->currentAnimation), hero->happy.end());
    EXPECT_EQ(GameplayController::NextSceneName(), c.scene);

    // The interstitial asked for after 1 s and the end card after 2 s.
    auto* card = Spanfolk::Gameplay::UI::EndcardManager::Instance.get();
    ASSERT_NE(card, nullptr);
    // The checks fall at 0.9, 1.1, 1.9 and 2.2 s after the win, on both sides of each delay, so an
    // event that comes too early fails as surely as one that comes too late.
    Frames(FramesFor(0.9f));
    EXPECT_FALSE(log.Contains("Show inter jump ads: On winning level"));
    EXPECT_FALSE(card->endcardIsShow);
    Frames(FramesFor(0.2f));
    EXPECT_TRUE(log.Contains("Show inter jump ads: On winning level"));
    Frames(FramesFor(0.8f));
    EXPECT_FALSE(card->endcardIsShow);
    Frames(FramesFor(0.3f));
    EXPECT_TRUE(card->endcardIsShow);
    // A won level is never replayed.
    gc->OnReplay();
    EXPECT_EQ(gc->currentBridgeController(), gc->BridgeStages[0].get());
  }
}

TEST(RatingRule, OpensOnTheStartLevelOrOnEveryNthWinFromIt) {
  struct Case {
    float levelStart, index;
    int startLevel, showRateIndex, rateStatus;
    bool opens;
  } cases[] = {
      {5, 3, 7, 6, 0, true}, {5, 3, 7, 7, 0, false}, {5, 3, 7, 6, 1, false}, {7, 0, 7, 6, 0, true},
      {7, 3, 7, 7, 1, false}, {8, 3, 7, 6, 0, false}, {5, 0, 7, 6, 0, false}, {5, 2.5f, 7, 5, 0, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GameplayController::RatingPromptOpens(c.levelStart, c.index, c.startLevel, c.showRateIndex, c.rateStatus),
              c.opens)
        << c.levelStart << " " << c.index << " " << c.startLevel << " " << c.showRateIndex << " " << c.rateStatus;
}

TEST_F(LevelFlow, BreakOnTheSecondStageIsReportedAndReplayedFromThePristineCopy) {
  const Solution solution = ShippedSolution(2);
  Begin(2);
  // The stage may come with pieces of its own. Their number is taken before building, to be
  // compared with the fresh stage after the replay.
  const size_t pristinePieces = gc->BridgeStages[1]->allBuiltObject.size();
  Build(0, solution.stages[0]);
  ASSERT_TRUE(player.PressStart());
  // Both conditions are needed: the count rises as soon as stage 0 is crossed, but the hero is at
  // the new start only when the hold ends.
  ASSERT_TRUE(RunUntil([&] { return gc->bridgeCount == 1 && !gc->gameHold(); }));
  const glm::vec3 stageStart = gc->characterLastPos;
  EXPECT_FLOAT_EQ(stageStart.x, gc->startPosX);

  Build(1, RoadsOnly(solution.stages[1]));
  engine::Ref<BridgeController> broken = gc->currentBridgeController();
  ASSERT_GT(broken->allBuiltObject.size(), pristinePieces);
  size_t roads = 0;
  // The null check comes first because the entries are references that may have lost their object.
  for (auto& p : broken->allBuiltObject) roads += p && p->type == Spanfolk::Gameplay::BuildObjects::BuildObject::ROAD;
  engine::LogCapture log;
  ASSERT_TRUE(player.PressStart());
  auto& sounds = *world.GetSystem<engine::AudioSystem>().recording();
  // The recorders are cleared after the start is pressed, so only sounds and haptics from the run
  // and its break are left to count.
  sounds.Clear();
  auto* haptics = engine::Haptics::recording();
  ASSERT_NE(haptics, nullptr);
  haptics->Clear();
  ASSERT_TRUE(RunUntil([&] { return gc->bridgeBreak(); }));
  EXPECT_TRUE(log.Contains("\"status\":\"fail\",\"where\":\"Bridge11\""));
  size_t breaks = 0;  // the scene picks one of its wood-break clips per plank
  // rfind with position 0 can match only at the beginning, so this is a prefix test that accepts
  // whichever of the numbered clips was picked.
  for (const auto& r : sounds.Of(engine::SoundRecord::Kind::OneShot)) breaks += r.clip.rfind("Sounds/WoodBreak", 0) == 0;
  EXPECT_EQ(breaks, roads);
  // However many planks break, the phone gives one failure pulse, and no other pattern may be
  // mixed in.
  EXPECT_EQ(haptics->played(), std::vector<engine::HapticPattern>{engine::HapticPattern::Failure});
  EXPECT_TRUE(hero->isLose);
  EXPECT_FALSE(hero->isWalking);
  // The planks gave way under their own weight while he was still on the bank.
  EXPECT_EQ(hero->currentAnimation, hero->sad);
  EXPECT_FALSE(hero->isFalling);

  // The replay comes 3 s after the break. At 2.9 s the broken bridge must still stand there, and
  // at 3.1 s it must be gone.
  Frames(FramesFor(2.9f));
  EXPECT_TRUE(broken);
  EXPECT_EQ(gc->currentBridgeController(), broken.get());
  EXPECT_TRUE(gc->bridgeBreak());
  Frames(FramesFor(0.2f));
  EXPECT_FALSE(broken);
  BridgeController* fresh = gc->currentBridgeController();
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(gc->BridgeStages[1].get(), fresh);
  EXPECT_TRUE(fresh->gameObject().activeInHierarchy());
  // The fresh stage has its original pieces and none of those placed before the break.
  EXPECT_EQ(fresh->allBuiltObject.size(), pristinePieces);
  // The copy is still there and still inactive, so it was duplicated and not used up, and a
  // further break could be replayed from it as well.
  EXPECT_FALSE(gc->bridgeCaches[1]->activeSelf());
  EXPECT_FALSE(gc->bridgeBreak());
  EXPECT_FALSE(gc->gameHold());
  EXPECT_FALSE(hero->isLose);
  EXPECT_TRUE(hero->gameObject().activeSelf());
  EXPECT_NEAR(hero->transform().position().x, stageStart.x, 0.05f);
  // The height has a wider tolerance than x.
  EXPECT_NEAR(hero->transform().position().y, stageStart.y, 0.3f);

  // The replayed stage is whole again: the full pieces carry the hero over it.
  Build(1, solution.stages[1]);
  ASSERT_TRUE(player.PressStart());
  EXPECT_TRUE(RunUntil([&] { return gc->bridgeCount == 2; }));
}

}  // namespace
