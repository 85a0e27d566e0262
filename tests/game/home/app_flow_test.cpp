// The app from its first scene: the splash bar, the service objects every start creates, and where a
// fresh install and a returning player land without a press.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/assets/scene_manager.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/net/reachability.h"
#include "engine/platform/application.h"
#include "engine/ui/image.h"
#include "game/gameplay/gameplay_controller.h"
#include "game/gameplay/level_loader.h"
#include "game/home/connectivity_manager.h"
#include "game/home/data_manager.h"
#include "game/home/game_manager.h"
#include "game/home/home_audio_manager.h"
#include "game/home/level_frame_display.h"
#include "game/home/splash_scene_manager.h"
#include "game/home/update_manager.h"
#include "game/services/net/net_monobehavior.h"
#include "game/services/net/remote_config.h"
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
  EXPECT_FALSE(log.Contains(engine::LogType::Error, ""));
}

TEST_F(AppFlowTest, AFreshInstallReachesLevelOneWithoutAPress) {
  Launch();
  Run(2.0f);
  ASSERT_EQ(Scene(), "GameplayScene");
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

}  // namespace
