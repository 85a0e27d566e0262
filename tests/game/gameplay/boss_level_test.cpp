// Boss levels and story triggers on the real "GameplayScene": where girl and boss stand, the winning
// scene after the last stage, the floating pickup, the acting walk, a story seen or unseen, the end
// card before a story, and the level data that is refused (and played plainly) instead.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/assets/asset_store.h"
#include "engine/assets/scene_manager.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/prefs/prefs.h"
#include "engine/render/camera.h"
#include "engine/time/time.h"
#include "engine/tween/tween.h"
#include "game/gameplay/bridge_controller.h"
#include "game/gameplay/camera_controller.h"
#include "game/gameplay/character/boss_character.h"
#include "game/gameplay/character/character_controller.h"
#include "game/gameplay/character/character_hand_slot.h"
#include "game/gameplay/character/girl_character.h"
#include "game/gameplay/character/player_acting_controller.h"
#include "game/gameplay/development/headless_player.h"
#include "game/gameplay/gameplay_controller.h"
#include "game/gameplay/itemstory/item_base.h"
#include "game/gameplay/level_loader.h"
#include "game/gameplay/special_level_handler.h"
#include "game/gameplay/story_handler.h"
#include "game/gameplay/ui/endcard_manager.h"
#include "game/gameplay/ui/ui_manager.h"
#include "game/home/data_manager.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using Spanfolk::Gameplay::GameplayController;
using Spanfolk::Gameplay::LevelLoader;
using Spanfolk::Gameplay::SpecialLevelHandler;
using Spanfolk::Gameplay::StoryHandler;
using Spanfolk::Gameplay::Character::CharacterController;
using Spanfolk::Gameplay::Character::CharacterHandSlot;
using Spanfolk::Gameplay::Character::PlayerActingController;
using Spanfolk::Gameplay::Development::HeadlessPlayer;
using Spanfolk::Gameplay::Development::LoadSolutionFile;
using Spanfolk::Gameplay::Development::PlayResult;
using Spanfolk::Gameplay::Development::Solution;
using Spanfolk::Gameplay::Development::ToJsonLine;
using Spanfolk::Gameplay::ItemStory::ItemBase;
using Spanfolk::Home::GameManager::DataManager;

constexpr int kBossLevel = 11;
constexpr const char* kBat = "Sprites/Item/Bat";

Solution ShippedSolution(int level) {
  std::string why;
  auto s = LoadSolutionFile((engine::AssetStore::Root() / "Solutions" / ("Level" + std::to_string(level) + ".json")).string(), &why);
  EXPECT_TRUE(s) << why;
  return s.value_or(Solution{});
}

nlohmann::json ReadJson(const fs::path& file) {
  std::ifstream in(file);
  return nlohmann::json::parse(in);
}

void RunSeconds(HeadlessPlayer& player, float seconds) {
  for (int i = 0; i < static_cast<int>(seconds / HeadlessPlayer::kFrame + 0.5f); ++i) player.Frame();
}

glm::vec3 RoadEndOfThirdStage() {
  auto* stage = GameplayController::Instance->BridgeStages[2].get();
  return stage->roadComponents.back().finishPoint->transform().position();
}

int Errors(const engine::LogCapture& log) {
  int n = 0;
  for (auto& e : log.entries()) n += e.type == engine::LogType::Error;
  return n;
}

// ---------------------------------------------------------------- the boss level

class BossLevelTest : public test_support::DataFolderTest {
 protected:
  engine::World world{std::make_unique<engine::ManualClock>()};
  HeadlessPlayer player{world};
  ~BossLevelTest() override { world.Quit(); }
};

TEST_F(BossLevelTest, GirlStandsRightOfTheBossBeyondTheThirdStagesRoad) {
  std::string error;
  ASSERT_TRUE(player.Begin(kBossLevel, error)) << error;
  SpecialLevelHandler& boss = *SpecialLevelHandler::Instance;
  ASSERT_TRUE(boss.currentGirl && boss.currentBoss);
  const glm::vec3 end = RoadEndOfThirdStage();
  const glm::vec3 girl = boss.currentGirl->transform().position();
  const glm::vec3 villain = boss.currentBoss->transform().position();
  EXPECT_NEAR(girl.x - villain.x, 1.5f, 1e-4);
  EXPECT_NEAR(villain.x - end.x, 3.0f, 1e-4);
  EXPECT_NEAR(girl.y - end.y, 0.25f, 1e-4);
  EXPECT_NEAR(villain.y - end.y, 0.25f, 1e-4);
  EXPECT_EQ(boss.girlChar->currentAnim, "sad");
  EXPECT_EQ(boss.bossChar->currentAnim, "idle");
  const glm::vec3 zoom = boss.IntroduceZoomPos();
  EXPECT_NEAR(zoom.x, (girl.x + villain.x) / 2, 1e-4);
  EXPECT_NEAR(zoom.y, villain.y, 1e-4);
  EXPECT_TRUE(GameplayController::Instance->isBossLevel);
}

TEST_F(BossLevelTest, IntroductionShowsTheBossWithTheButtonsHiddenThenHandsBackTheStage) {
  std::string error;
  ASSERT_TRUE(player.Begin(kBossLevel, error)) << error;
  auto& cam = *Spanfolk::Gameplay::CameraController::Instance;
  const glm::vec3 target = SpecialLevelHandler::Instance->IntroduceZoomPos();
  EXPECT_TRUE(cam.isOnCinematic);
  RunSeconds(player, 2.5f);  // the glide there takes 2 s, the rest 1.5 s
  EXPECT_NEAR(cam.transform().position().x, target.x, 1e-3);
  EXPECT_FALSE(Spanfolk::Gameplay::Development::StageTakesPieces(0));
  RunSeconds(player, 2.5f);
  EXPECT_FALSE(cam.isOnCinematic);
  EXPECT_LT(cam.transform().position().x, 6);
  EXPECT_TRUE(Spanfolk::Gameplay::Development::StageTakesPieces(0));
}

TEST_F(BossLevelTest, WonByItsSolutionThenTheBossFallsAndTheGirlCheers) {
  bool held = false;
  player.afterFrame = [&] {
    if (auto* slot = CharacterHandSlot::Instance.get()) held |= slot->handItem() == kBat;
  };
  const PlayResult r = player.Play(kBossLevel, ShippedSolution(kBossLevel));
  ASSERT_TRUE(r.won) << ToJsonLine(r);
  EXPECT_TRUE(held) << "the pickup between the first two stages was never in the hero's hand";
  SpecialLevelHandler& boss = *SpecialLevelHandler::Instance;
  // The hand is emptied as the scene begins.
  EXPECT_EQ(CharacterHandSlot::Instance->handItem(), "");
  EXPECT_EQ(boss.bossChar->currentAnim, "idle");
  RunSeconds(player, SpecialLevelHandler::kSceneSeconds + 0.1f);
  EXPECT_TRUE(boss.winningSceneDone());
  EXPECT_EQ(boss.bossChar->currentAnim, "die");
  EXPECT_EQ(boss.girlChar->currentAnim, "idle");
  CharacterController& hero = *CharacterController::Instance;
  EXPECT_NEAR(boss.currentGirl->transform().position().x - hero.transform().position().x, 1.5f, 0.05f);
  EXPECT_TRUE(hero.currentAnimation == "happy1" || hero.currentAnimation == "happy2") << hero.currentAnimation;
  // The close-up: the view closes in to half-height 5.
  EXPECT_NEAR(engine::Camera::main()->orthographicSize(), 5, 1e-3);
  // The end card comes 4.2 s after the crossing, not the plain level's 2 s.
  auto& card = *Spanfolk::Gameplay::UI::EndcardManager::Instance;
  EXPECT_FALSE(card.endcardIsShow);
  RunSeconds(player, 2.2f);
  EXPECT_TRUE(card.endcardIsShow);
  EXPECT_EQ(r.currentLevel, kBossLevel + 1);
}

// A fresh record from the splash: the home screen sends a new player into level 1, whose trigger
// opens the first story; its end marks it seen and plays level 1, and a second visit plays it at once.
TEST_F(BossLevelTest, AFreshPlayerSeesTheFirstStoryThenLevelOne) {
  player.playStories = true;  // the way a player meets it, not the level checker's way
  ASSERT_TRUE(world.scenes().LoadSceneNow("Splash"));
  std::vector<std::string> visited{"Splash"};
  for (int i = 0; i < 4000 && !(visited.size() >= 5 && visited.back() == "GameplayScene"); ++i) {
    player.Frame();
    const std::string& now = world.scenes().activeScene().name;
    if (now != visited.back()) visited.push_back(now);
  }
  const std::vector<std::string> expected{"Splash", "HomeScene", "GameplayScene", "Story1", "GameplayScene"};
  ASSERT_EQ(visited, expected);
  EXPECT_EQ(engine::Prefs::GetInt("Story1", 0), 1);
  player.Frame();
  ASSERT_TRUE(LevelLoader::Instance && LevelLoader::Instance->levelCopy());
  EXPECT_EQ(LevelLoader::Instance->currentLevel, 1);
  EXPECT_FALSE(GameplayController::Instance->hasStory);
  world.scenes().LoadScene("GameplayScene");
  for (int i = 0; i < 5; ++i) player.Frame();
  EXPECT_EQ(world.scenes().activeScene().name, "GameplayScene");
}

// Each level that opens a story, as a player meets it: the story's scene at once, its end back to the
// same level with the story stored as seen, and a second visit straight into the level.
TEST_F(BossLevelTest, EachStoryLevelOpensItsStoryOnceThenPlays) {
  struct Case {
    int level;
    const char* story;
    bool boss;
  } cases[] = {{1, "Story1", false}, {kBossLevel, "Story2", true}, {21, "Story3", false}, {31, "Story4", false}};
  player.playStories = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.story);
    DataManager::SetCurrentLevel(c.level);
    ASSERT_TRUE(world.scenes().LoadSceneNow("GameplayScene"));
    player.Frame();
    EXPECT_EQ(world.scenes().activeScene().name, c.story);
    for (int i = 0; i < 3000 && world.scenes().activeScene().name != "GameplayScene"; ++i) player.Frame();
    ASSERT_EQ(world.scenes().activeScene().name, "GameplayScene");
    player.Frame();
    EXPECT_EQ(engine::Prefs::GetInt(c.story, 0), 1);
    ASSERT_TRUE(LevelLoader::Instance && LevelLoader::Instance->levelCopy());
    EXPECT_EQ(LevelLoader::Instance->currentLevel, c.level);
    EXPECT_FALSE(GameplayController::Instance->hasStory);
    EXPECT_EQ(GameplayController::Instance->isBossLevel, c.boss);
    EXPECT_EQ(static_cast<bool>(SpecialLevelHandler::Instance->currentBoss), c.boss);
    // The second visit.
    world.scenes().LoadScene("GameplayScene");
    for (int i = 0; i < 5; ++i) player.Frame();
    EXPECT_EQ(world.scenes().activeScene().name, "GameplayScene");
    EXPECT_EQ(LevelLoader::Instance->currentLevel, c.level);
  }
}

// ---------------------------------------------------------------- pieces of the scene

class ActingTest : public test_support::DataFolderTest {
 protected:
  engine::World w;
};

TEST_F(ActingTest, WalkMovesOnlyXThenStandsIdleAndRunsTheFollowingActionOnce) {
  auto* obj = w.CreateObject("Hero");
  obj->transform().SetPosition({1, 2, 0});
  auto* acting = obj->AddComponent<PlayerActingController>();
  int followed = 0;
  acting->WalkToPosition({5, 9, 3}, 0.5f, [&] { ++followed; });
  EXPECT_EQ(acting->currentAnimation, "walkNormal");
  for (int i = 0; i < 40; ++i) w.Step(0.02f);
  EXPECT_EQ(obj->transform().position(), glm::vec3(5, 2, 0));
  EXPECT_EQ(acting->currentAnimation, "idle");
  EXPECT_EQ(followed, 1);
}

TEST_F(ActingTest, APickupDisabledAndEnabledAgainFloatsFromItsOneFrameWaitAgain) {
  auto* obj = w.CreateObject("Pickup");
  obj->transform().SetPosition({2, 3, 0});
  auto* item = obj->AddComponent<ItemBase>();
  w.Step(0.02f);  // start: the rest position is stored
  for (int i = 0; i < 20; ++i) w.Step(0.02f);
  EXPECT_GT(obj->transform().position().y, 3.05f);  // on its way up
  obj->SetActive(false);
  EXPECT_FALSE(item->floating());
  obj->transform().SetPosition({2, 3, 0});
  for (int i = 0; i < 10; ++i) w.Step(0.02f);
  EXPECT_EQ(obj->transform().position(), glm::vec3(2, 3, 0));  // nothing floats it while disabled
  engine::LogCapture log;
  obj->SetActive(true);
  EXPECT_TRUE(item->floating());
  // One frame's wait, then a second up to the top of the float and a second back down.
  for (int i = 0; i < 50; ++i) w.Step(0.02f);
  EXPECT_NEAR(obj->transform().position().y, 3.5f, 0.01f);
  for (int i = 0; i < 50; ++i) w.Step(0.02f);
  EXPECT_NEAR(obj->transform().position().y, 3.0f, 0.01f);
  // Its rest position is logged at the start of each rise: the first, and the second just begun.
  for (int i = 0; i < 3; ++i) w.Step(0.02f);
  int logged = 0;
  for (auto& e : log.entries()) logged += e.message.find("floats from (2.00, 3.00)") != std::string::npos;
  EXPECT_EQ(logged, 2) << log.Joined();
  EXPECT_EQ(item->startPos, glm::vec3(2, 3, 0));
}

// ---------------------------------------------------------------- stories and bad level data

// The shipped assets, with a story scene of our own in the build list and level templates to vary.
class StoryTriggerTest : public test_support::DataFolderTest {
 protected:
  void SetUp() override {
    fs::copy(shipped, assets.root(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    assets.Write("Scenes/StoryTest.json", R"({"name": "StoryTest", "objects": []})");
    nlohmann::json build = ReadJson(assets.root() / "Scenes/build.json");
    build["scenes"].push_back("StoryTest");
    assets.Write("Scenes/build.json", build.dump());
  }
  // Level 1 with a story trigger naming `story` on its root (none for null), and `hasStoryNext` as given.
  void WriteLevel1(const char* story, bool hasStoryNext = false) {
    nlohmann::json level = ReadJson(shipped / "Resources/Level/Level1.json");
    auto& components = level["components"];
    components.erase(std::remove_if(components.begin(), components.end(),
                                    [](auto& c) { return c["type"] == "Spanfolk.Gameplay.StoryHandler"; }),
                     components.end());
    if (story) components.push_back({{"type", "Spanfolk.Gameplay.StoryHandler"}, {"storyToPlay", story}});
    components[0]["hasStoryNext"] = hasStoryNext;
    assets.Write("Resources/Level/Level1.json", level.dump());
  }
  // The level as a player opens it (the headless player would play it as if its story were seen).
  void Open(int level) {
    DataManager::SetCurrentLevel(level);
    ASSERT_TRUE(world.scenes().LoadSceneNow("GameplayScene"));
    world.Step(HeadlessPlayer::kFrame);
  }
  const fs::path shipped = engine::AssetStore::Root();
  test_support::TempAssets assets;
  engine::World world{std::make_unique<engine::ManualClock>()};
  HeadlessPlayer player{world};
  ~StoryTriggerTest() override { world.Quit(); }
};

TEST_F(StoryTriggerTest, AnUnseenStoryOpensItsSceneAtOnceAndItsEndPlaysTheLevel) {
  WriteLevel1("StoryTest");
  Open(1);
  EXPECT_EQ(world.scenes().activeScene().name, "StoryTest");
  EXPECT_TRUE(engine::Prefs::HasKey("StoryTest"));
  EXPECT_EQ(engine::Prefs::GetInt("StoryTest", -1), 0);
  // What the story does at its end: seen, back to the level, which now plays.
  engine::Prefs::SetInt("StoryTest", 1);
  world.scenes().LoadScene("GameplayScene");
  player.Frame();
  player.Frame();
  ASSERT_TRUE(LevelLoader::Instance && LevelLoader::Instance->levelCopy());
  EXPECT_FALSE(GameplayController::Instance->hasStory);
  EXPECT_EQ(world.scenes().activeScene().name, "GameplayScene");
}

TEST_F(StoryTriggerTest, ASeenStoryLetsTheLevelStartNormally) {
  WriteLevel1("StoryTest");
  engine::Prefs::SetInt("StoryTest", 1);
  Open(1);
  player.Frame();
  EXPECT_EQ(world.scenes().activeScene().name, "GameplayScene");
  ASSERT_TRUE(GameplayController::Instance);
  EXPECT_FALSE(GameplayController::Instance->hasStory);
}

TEST_F(StoryTriggerTest, TheHeadlessPlayerPlaysTheLevelAsIfTheStoryWereSeen) {
  WriteLevel1("StoryTest");
  const PlayResult r = player.Play(1, ShippedSolution(1));
  EXPECT_TRUE(r.won) << ToJsonLine(r);
  EXPECT_TRUE(StoryHandler::playStories);  // only for its own play
}

struct BadTrigger {
  const char* name;
  const char* story;
  const char* reason;
};
void PrintTo(const BadTrigger& c, std::ostream* os) { *os << c.name; }

class BadStoryTrigger : public StoryTriggerTest, public ::testing::WithParamInterface<BadTrigger> {};

TEST_P(BadStoryTrigger, OneErrorLineAndTheLevelPlaysWithoutTheStory) {
  WriteLevel1(GetParam().story);
  engine::LogCapture log;
  Open(1);
  RunSeconds(player, 1.5f);
  EXPECT_EQ(world.scenes().activeScene().name, "GameplayScene");
  ASSERT_TRUE(LevelLoader::Instance && LevelLoader::Instance->levelCopy());
  EXPECT_FALSE(GameplayController::Instance->hasStory);
  EXPECT_EQ(Errors(log), 1) << log.Joined();
  EXPECT_NE(log.Joined().find(GetParam().reason), std::string::npos) << log.Joined();
  // The transition has faded: the level is playable.
  EXPECT_FALSE(GameplayController::Instance->img_transition->gameObject().activeSelf());
}

INSTANTIATE_TEST_SUITE_P(Cases, BadStoryTrigger,
                         ::testing::Values(BadTrigger{"NotInTheBuild", "Story99", "not a scene of this build"},
                                           BadTrigger{"TheGameplaySceneItself", "GameplayScene", "not a story scene"},
                                           BadTrigger{"NoName", "", "no story named"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoryTriggerTest, AStoryFollowingHidesTheEndCardsHomeButton) {
  for (bool storyNext : {false, true}) {
    SCOPED_TRACE(storyNext ? "a story follows" : "no story follows");
    WriteLevel1(nullptr, storyNext);
    engine::World w(std::make_unique<engine::ManualClock>());
    HeadlessPlayer p(w);
    const PlayResult r = p.Play(1, ShippedSolution(1));
    ASSERT_TRUE(r.won) << ToJsonLine(r);
    for (int i = 0; i < 150; ++i) p.Frame();
    auto& card = *Spanfolk::Gameplay::UI::EndcardManager::Instance;
    ASSERT_TRUE(card.endcardIsShow);
    EXPECT_EQ(card.hasStoryNext, storyNext);
    ASSERT_TRUE(card.obj_returnHomeBtn);
    EXPECT_EQ(card.obj_returnHomeBtn->activeSelf(), !storyNext);
    w.Quit();
  }
}

// A boss level with no place for the characters is played as a plain level.
TEST_F(StoryTriggerTest, ABossLevelOfTwoStagesPlaysWithoutTheBoss) {
  nlohmann::json level = ReadJson(shipped / "Resources/Level/Level2.json");
  level["components"][0]["isBossLevel"] = true;
  assets.Write("Resources/Level/Level2.json", level.dump());
  engine::LogCapture log;
  const PlayResult r = player.Play(2, ShippedSolution(2));
  EXPECT_TRUE(r.won) << ToJsonLine(r);
  EXPECT_EQ(Errors(log), 1) << log.Joined();
  EXPECT_NE(log.Joined().find("2 stage(s), a boss level needs three"), std::string::npos) << log.Joined();
  EXPECT_FALSE(GameplayController::Instance->isBossLevel);
  EXPECT_FALSE(SpecialLevelHandler::Instance->currentBoss);
  RunSeconds(player, 2.2f);
  EXPECT_TRUE(Spanfolk::Gameplay::UI::EndcardManager::Instance->endcardIsShow);
}

// A boss level whose third stage has no road has nowhere for the hero to go: the loader refuses it
// with one line and the player is sent home, never left in a half-built level.
TEST_F(StoryTriggerTest, ABossLevelWhoseThirdStageHasNoRoadIsRefusedWithOneLine) {
  nlohmann::json level = ReadJson(shipped / "Resources/Level/Level11.json");
  for (auto& child : level["children"])
    if (child.value("id", "") == "s2") child["set"]["Spanfolk.Gameplay.BridgeController"]["roadComponents"] = nlohmann::json::array();
  assets.Write("Resources/Level/Level11.json", level.dump());
  engine::Prefs::SetInt("Story2", 1);
  engine::LogCapture log;
  std::string error;
  EXPECT_FALSE(player.Begin(kBossLevel, error));
  EXPECT_NE(error.find("stage 2 has no road components"), std::string::npos) << error;
  RunSeconds(player, 0.5f);
  EXPECT_EQ(Errors(log), 1) << log.Joined();
  EXPECT_EQ(world.scenes().activeScene().name, "HomeScene");
}

// The end card hides its home button exactly where the next level opens a story.
TEST(ShippedStoryLevels, ALevelSaysAStoryFollowsExactlyWhenTheNextOneOpensOne) {
  const fs::path dir = engine::AssetStore::Root() / "Resources" / "Level";
  auto read = [&](int n) -> nlohmann::json {
    std::ifstream in(dir / ("Level" + std::to_string(n) + ".json"));
    return in ? nlohmann::json::parse(in, nullptr, false) : nlohmann::json();
  };
  auto root = [](const nlohmann::json& level, const char* type) -> const nlohmann::json* {
    if (!level.is_object() || !level.contains("components")) return nullptr;
    for (const auto& c : level["components"])
      if (c.value("type", "") == type) return &c;
    return nullptr;
  };
  int stories = 0;
  for (int n = 1; fs::exists(dir / ("Level" + std::to_string(n) + ".json")); ++n) {
    SCOPED_TRACE("level " + std::to_string(n));
    const nlohmann::json level = read(n);
    const nlohmann::json* map = root(level, "Spanfolk.Gameplay.LevelMap");
    ASSERT_TRUE(map);
    const bool next = root(read(n + 1), "Spanfolk.Gameplay.StoryHandler") != nullptr;
    EXPECT_EQ(map->value("hasStoryNext", false), next);
    if (root(level, "Spanfolk.Gameplay.StoryHandler")) ++stories;
  }
  EXPECT_EQ(stories, 4);
}

}  // namespace
