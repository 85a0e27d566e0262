// The app from its first scene: the splash bar, the service objects every start creates, and where a
// fresh install and a returning player land without a press, and the way through the first mini-game.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/assets/scene_manager.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/net/reachability.h"
#include "engine/platform/application.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/image.h"
#include "engine/ui/button.h"
#include "game/gameplay/development/headless_player.h"
#include "game/gameplay/gameplay_controller.h"
#include "game/gameplay/ui/endcard_manager.h"
#include "game/gameplay/level_loader.h"
#include "game/home/connectivity_manager.h"
#include "game/home/data_manager.h"
#include "game/home/game_manager.h"
#include "game/home/home_audio_manager.h"
#include "game/home/level_frame_display.h"
#include "game/home/splash_scene_manager.h"
#include "game/home/update_manager.h"
#include "game/home/level_mode.h"
#include "game/minigame/development/headless_minigame.h"
#include "game/minigame/level_loader.h"
#include "game/minigame/level_map.h"
#include "game/services/cc_push_more_games.h"
#include "game/services/net/net_monobehavior.h"
#include "game/services/net/remote_config.h"
#include "game/services/cc_ads.h"
#include "game/services/cc_interface.h"
#include "game/services/rate_manager.h"
#include "game/services/push_messaging_service.h"
#include "test_support.h"

namespace {

using Spanfolk::Gameplay::LevelLoader;
using Spanfolk::Home::GameManager::DataManager;

class AppFlowTest : public test_support::DataFolderTest {
 protected:
  void SetUp() override {
    Spanfolk::Home::HomeUI::AudioManager::bgCount = 0;
    Spanfolk::Home::HomeUI::UpdateManager::hasCheck = false;
    RemoteConfigManager::Forget();
    engine::Reachability::Force(true);
    engine::Application::SetTargetFrameRate(-1);
  }
  void TearDown() override {
    if (world) world->Quit();
    world.reset();
    engine::Reachability::Force(std::nullopt);
  }
  void Launch() {
    world = std::make_unique<engine::World>(std::make_unique<engine::ManualClock>());
    ASSERT_TRUE(world->scenes().LoadSceneNow(world->scenes().buildList().at(0)));
  }
  void Run(float seconds, float frame = 1.0f / 60) {
    for (float t = 0; t < seconds - 1e-4f; t += frame) world->Step(frame);
  }
  std::string Scene() const { return world->scenes().activeScene().name; }
  // Steps until `scene` is active; false when it has not come within `seconds`.
  bool RunUntilScene(const std::string& scene, float seconds) {
    for (float t = 0; t < seconds && Scene() != scene; t += 1.0f / 60) world->Step(1.0f / 60);
    return Scene() == scene;
  }
  void Press(const char* object) {
    engine::SceneObject* obj = world->Find(object);
    ASSERT_TRUE(obj && obj->GetComponent<engine::Button>()) << object;
    obj->GetComponent<engine::Button>()->Press();
  }
  // Plays the level now in "GameplayScene" with its shipped solution, then presses the end card's next.
  void WinAndPressNext() {
    using namespace Spanfolk::Gameplay::Development;
    ASSERT_TRUE(LevelLoader::Instance);
    const int level = LevelLoader::Instance->currentLevel;
    std::string why;
    auto solution = LoadSolutionFile(
        (engine::AssetStore::Root() / "Solutions" / ("Level" + std::to_string(level) + ".json")).string(), &why);
    ASSERT_TRUE(solution) << why;
    HeadlessPlayer player(*world);
    ASSERT_TRUE(player.Join(why)) << why;
    for (size_t i = 0; i < solution->stages.size(); ++i) {
      StageResult result;
      ASSERT_TRUE(player.PlaceStage(static_cast<int>(i), solution->stages[i], result, why)) << why;
      ASSERT_TRUE(player.PressStart());
      player.RunStage(static_cast<int>(i), result);
      ASSERT_EQ(result.outcome, "crossed") << "level " << level << " stage " << i;
    }
    auto* card = Spanfolk::Gameplay::UI::EndcardManager::Instance.get();
    ASSERT_TRUE(card);
    for (int i = 0; i < 600 && !card->endcardIsShow; ++i) {
      player.Frame();
      // The rating prompt asks after level 3 and holds the game until answered: later, then.
      if (RateManager* prompt = RateManager::Instance.get(); prompt && prompt->ratePanel && prompt->ratePanel->activeSelf())
        prompt->SkipRate();
    }
    ASSERT_TRUE(card->endcardIsShow);
    Run(3.0f);  // the count-up
    ASSERT_TRUE(card->btn_nextLevel);
    card->btn_nextLevel->Press();
  }

  std::unique_ptr<engine::World> world;
};

TEST_F(AppFlowTest, SplashBarFillsForAboutASecondBeforeHome) {
  DataManager::SetFirstTimePlaying(0);
  DataManager::SetCurrentLevel(2);
  Launch();
  EXPECT_EQ(Scene(), "Splash");
  auto* splash = world->FindObjectOfType<SplashSceneManager>();
  ASSERT_TRUE(splash && splash->img_loadFill);
  Run(0.5f, 0.01f);
  EXPECT_NEAR(splash->img_loadFill->fillAmount, 0.51f, 0.031f);
  Run(0.45f, 0.01f);
  EXPECT_EQ(Scene(), "Splash");
  EXPECT_GE(splash->img_loadFill->fillAmount, 0.95f);
  Run(0.1f, 0.01f);
  EXPECT_EQ(Scene(), "HomeScene");
}

TEST_F(AppFlowTest, EveryStartCreatesTheSurvivingServicesAndFailsQuietlyOffline) {
  DataManager::SetFirstTimePlaying(0);
  DataManager::SetCurrentLevel(2);
  PushMessagingService::reportedUnavailable.reset();  // as in a fresh process
  engine::LogCapture log;
  Launch();
  Run(1.5f);
  ASSERT_EQ(Scene(), "HomeScene");
  EXPECT_EQ(world->FindObjectsOfType<NetMonobehavior>().size(), 1u);
  EXPECT_TRUE(DataManager::Instance);
  EXPECT_TRUE(Spanfolk::Home::GameManager::GameManager::Instance);
  EXPECT_EQ(engine::Application::targetFrameRate(), 60);
  EXPECT_EQ(world->FindObjectsOfType<Spanfolk::Home::GameManager::ConnectivityManager>(true).size(), 1u);
  EXPECT_EQ(world->FindObjectsOfType<DataManager>().size(), 1u);  // the home scene's copy removed itself
  EXPECT_TRUE(log.Contains("CSNotifyUser"));
  EXPECT_TRUE(log.Contains("remote_config.jsp"));
  // The splash scene's service objects are the ones every later scene finds; their copies leave.
  CC_Interface* facade = CC_Interface::current.get();
  CC_PushMoreGames* promo = CC_PushMoreGames::current.get();
  PushMessagingService* push = PushMessagingService::current.get();
  ASSERT_TRUE(facade && promo && push);
  for (const char* scene : {"GameplayScene", "MinigameScene", "HomeScene"}) {
    SCOPED_TRACE(scene);
    ASSERT_TRUE(world->scenes().LoadSceneNow(scene));
    Run(1.5f);
    EXPECT_EQ(world->FindObjectsOfType<CC_Interface>().size(), 1u);
    EXPECT_EQ(world->FindObjectsOfType<CC_Ads>().size(), 1u);
    EXPECT_EQ(world->FindObjectsOfType<CC_PushMoreGames>().size(), 1u);
    EXPECT_EQ(world->FindObjectsOfType<PushMessagingService>().size(), 1u);
    EXPECT_EQ(CC_Interface::current.get(), facade);
    EXPECT_EQ(CC_PushMoreGames::current.get(), promo);
    EXPECT_EQ(PushMessagingService::current.get(), push);
  }
  // Offline by default in tests: the list is not asked for, and push messaging, which a desktop
  // lacks, is the one error of the process.
  EXPECT_TRUE(log.Contains("More games list not fetched"));
  EXPECT_FALSE(log.Contains("don't load!"));
  auto errors = [&] {
    std::vector<std::string> out;
    for (auto& e : log.entries())
      if (e.type == engine::LogType::Error) out.push_back(e.message);
    return out;
  };
  ASSERT_EQ(errors().size(), 1u) << log.Joined();
  EXPECT_NE(errors()[0].find("push messaging"), std::string::npos) << errors()[0];
  // A second World of the same process (a tool, the next test) says it no more.
  world->Quit();
  world.reset();
  Launch();
  Run(1.5f);
  EXPECT_EQ(errors().size(), 1u) << log.Joined();
}

TEST_F(AppFlowTest, AFreshInstallReachesLevelOneWithoutAPress) {
  Launch();
  Run(2.0f);
  // Level 1 opens the first story for a player who has not seen it; its end plays level 1.
  ASSERT_EQ(Scene(), "Story1");
  EXPECT_EQ(DataManager::CurrentLevel(), 1);
  ASSERT_TRUE(RunUntilScene("GameplayScene", 40));
  Run(2.0f / 60);
  EXPECT_EQ(engine::Prefs::GetInt("Story1", 0), 1);
  ASSERT_TRUE(LevelLoader::Instance);
  EXPECT_EQ(LevelLoader::Instance->currentLevel, 1);
  EXPECT_TRUE(LevelLoader::Instance->levelCopy());
  EXPECT_EQ(DataManager::FirstTimePlaying(), 0);
}

TEST_F(AppFlowTest, AStoredRecordStopsAtTheHomeScreenShowingIt) {
  DataManager::SetFirstTimePlaying(0);
  DataManager::SetCurrentLevel(2);
  DataManager::SetCoin(45);
  Launch();
  Run(4.0f);
  ASSERT_EQ(Scene(), "HomeScene");
  auto* road = world->FindObjectOfType<Spanfolk::Home::HomeUI::LevelFrameDisplay>();
  ASSERT_TRUE(road);
  EXPECT_EQ(road->text_level->text, "LEVEL 2");
  EXPECT_EQ(DataManager::CurrentLevel(), 2);
  EXPECT_EQ(DataManager::Coin(), 45);
}

TEST_F(AppFlowTest, HomeToALevelThroughTheEndCardToTheNextAndIntoTheMiniGameAfterLevelThree) {
  DataManager::SetFirstTimePlaying(0);
  DataManager::SetCurrentLevel(2);
  Launch();
  Run(1.5f);
  ASSERT_EQ(Scene(), "HomeScene");
  Press("BtnPlay");
  Run(1.6f);
  ASSERT_EQ(Scene(), "GameplayScene");
  ASSERT_NO_FATAL_FAILURE(WinAndPressNext());
  Run(2.0f);
  ASSERT_EQ(Scene(), "GameplayScene");
  EXPECT_EQ(LevelLoader::Instance->currentLevel, 3);
  ASSERT_NO_FATAL_FAILURE(WinAndPressNext());
  Run(2.0f);
  // A mini-game follows level 3; the level is raised only when it is won.
  ASSERT_EQ(Scene(), "MinigameScene");
  ASSERT_TRUE(Spanfolk::MiniGame::LevelLoader::Instance);
  ASSERT_TRUE(Spanfolk::MiniGame::LevelLoader::Instance->currentMap);
  EXPECT_EQ(Spanfolk::MiniGame::LevelLoader::Instance->currentMap->gameObject().name(), "Minigame1(Clone)");
  // Every scene carries the services; the splash's stayed and the later copies removed themselves.
  EXPECT_EQ(world->FindObjectsOfType<CC_Interface>().size(), 1u);
  EXPECT_EQ(world->FindObjectsOfType<CC_Ads>().size(), 1u);
  ASSERT_TRUE(CC_Ads::Current);
  EXPECT_EQ(&CC_Ads::Current->gameObject(), &CC_Interface::current->gameObject());
  EXPECT_EQ(DataManager::CurrentLevel(), 3);
  EXPECT_EQ(DataManager::NextLevelToLoad(), Spanfolk::Home::GameManager::LevelMode::MINIGAME);
}

TEST_F(AppFlowTest, HomeAfterAWonLevelThreeOpensMiniGameOneWhoseWinLeadsToLevelFour) {
  DataManager::SetFirstTimePlaying(0);
  DataManager::SetCurrentLevel(3);
  DataManager::SetNextLevelToLoad(Spanfolk::Home::GameManager::LevelMode::MINIGAME);  // as level 3's win left it
  Launch();
  Run(1.5f);
  ASSERT_EQ(Scene(), "HomeScene");
  auto* road = world->FindObjectOfType<Spanfolk::Home::HomeUI::LevelFrameDisplay>();
  ASSERT_TRUE(road);
  EXPECT_EQ(road->text_level->text, "Minigame 1");
  Press("BtnPlay");
  Run(1.6f);
  ASSERT_EQ(Scene(), "MinigameScene");

  // The shipped script, played through the pointer as a finger would.
  using namespace Spanfolk::MiniGame::Development;
  std::string why;
  auto script = MinigameScript::Load((engine::AssetStore::Root() / "Solutions" / "Minigame1.json").string(), &why);
  ASSERT_TRUE(script) << why;
  MinigamePlayer player(*world);
  ASSERT_TRUE(player.Join(why)) << why;
  MinigameResult result;
  player.Run(*script, result);
  ASSERT_TRUE(result.won);
  EXPECT_EQ(DataManager::CurrentLevel(), 4);
  EXPECT_EQ(DataManager::NextLevelToLoad(), Spanfolk::Home::GameManager::LevelMode::BRIDGE_BUILDING);

  // The countdown, then the end card; its next button goes on to level 4.
  auto* card = Spanfolk::Gameplay::UI::EndcardManager::Instance.get();
  ASSERT_TRUE(card);
  for (int i = 0; i < 600 && !card->endcardIsShow; ++i) player.Frame();
  ASSERT_TRUE(card->endcardIsShow);
  Run(3.0f);
  ASSERT_TRUE(card->btn_nextLevel);
  card->btn_nextLevel->Press();
  Run(2.0f);
  ASSERT_EQ(Scene(), "GameplayScene");
  ASSERT_TRUE(LevelLoader::Instance);
  EXPECT_EQ(LevelLoader::Instance->currentLevel, 4);
  EXPECT_TRUE(LevelLoader::Instance->levelCopy());
}

}  // namespace
