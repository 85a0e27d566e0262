// The home screen's more-games button: fades in after a second, shows a sibling app's icon from the
// more-games list and opens that app's store page; without a list it opens the studio's store page.
#include <gtest/gtest.h>

#include "engine/assets/scene_manager.h"
#include "engine/core/world.h"
#include "engine/platform/link_opener.h"
#include "engine/platform/settings.h"
#include "engine/render/downloaded_sprites.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "game/home/data_manager.h"
#include "game/services/cc_push_more_games.h"
#include "game/services/net/remote_config.h"
#include "support/loopback_server.h"
#include "test_support.h"

namespace {

using Spanfolk::Home::GameManager::DataManager;
using test_support::LoopbackServer;
using test_support::StepUntil;

constexpr const char* kFarm = "https://play.google.com/store/apps/details?id=com.spanfolk.farmstead";

class MoreGamesButton : public ::testing::Test {
 protected:
  // Members are constructed before this body runs, so server.Url already works here. No scene is
  // loaded yet: that waits for Open, so each test can set the server's replies before the button
  // exists.
  MoreGamesButton() {
    engine::Settings::Reload();
    engine::Settings::Set("packageIdentifier", "com.spanfolk.bridges");
    engine::Settings::Set("moreGamesHost", server.Url(""));
    engine::Settings::Set("fetchMoreGames", true);
    engine::Settings::Set("storeHost", "https://play.google.com");
    engine::Settings::Set("developerId", "Spanfolk Games");
    engine::LinkOpener::SetRecording(true);
    engine::LinkOpener::ClearRecorded();
    RemoteConfigManager::Forget();
    DataManager::SetFirstTimePlaying(0);
    DataManager::SetCurrentLevel(3);
  }
  // The world goes first because members are destroyed only after this body; without the reset,
  // its objects would still be alive while the recorded links, remote config and settings are put
  // back.
  ~MoreGamesButton() override {
    world.reset();
    engine::LinkOpener::ClearRecorded();
    RemoteConfigManager::Forget();
    engine::Settings::Reload();
  }
  // Call this only after the replies are set. It must return void, since ASSERT_TRUE cannot be
  // used in a function that returns a value.
  void Open() {
    world = std::make_unique<engine::World>();
    ASSERT_TRUE(world->scenes().LoadSceneNow("HomeScene"));
    button = world->Find("Canvas/BtnMoreGames");
    ASSERT_TRUE(button);
    world->Step(1.0f / 60);
  }
  // Runs whole frames and drops any fraction of one: 1.5 s gives 90 steps.
  void Seconds(float s) {
    for (int i = 0; i < static_cast<int>(s * 60); ++i) world->Step(1.0f / 60);
  }
  // Looked up afresh at each call. Needs Open to have found the button, as nothing here is checked
  // for null.
  engine::Image& Icon() { return *button->transform().Find("Icon")->gameObject().GetComponent<engine::Image>(); }

  // Declared first and so destroyed last, after the server and the world.
  test_support::TempDataFolder data;
  LoopbackServer server{std::chrono::milliseconds(2000)};
  std::unique_ptr<engine::World> world;
  engine::SceneObject* button = nullptr;
};

TEST_F(MoreGamesButton, FadesInShowsASiblingsIconAndOpensItsPage) {
  server.SetReply(CC_PushMoreGames::kMoreGamesPath, LoopbackServer::Reply::Ok,
                  "<moregames><app><link>" + std::string(kFarm) + "</link><icon>" + server.Url("/farm.svg") +
                      "</icon><name>Farmstead</name></app></moregames>");
  server.SetReply("/farm.svg", LoopbackServer::Reply::Ok,
                  R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 64 64"><circle cx="32" cy="32" r="30" fill="#6b4"/></svg>)");
  Open();
  auto* group = button->GetComponent<engine::CanvasGroup>();
  // Open has already run one frame, so this also shows that the fade does not begin at once.
  EXPECT_FLOAT_EQ(group->alpha, 0);
  Seconds(2.1f);
  EXPECT_FLOAT_EQ(group->alpha, 1);
  // The list comes over a real connection, so the test waits for the link to be filled in and does
  // not count on a fixed number of frames.
  ASSERT_TRUE(StepUntil(*world, [&] { return !CC_PushMoreGames::current->linkApp.empty(); }));
  // The next draw (every 5 s) takes the loaded list.
  Seconds(5);
  // The icon is a download of its own that starts after the list is known, hence a second wait.
  ASSERT_TRUE(StepUntil(*world, [&] { return engine::DownloadedSprites::IsDownloadedName(Icon().sprite); }));
  button->GetComponent<engine::Button>()->Press();
  EXPECT_EQ(engine::LinkOpener::Recorded(), std::vector<std::string>{kFarm});
}

TEST_F(MoreGamesButton, WithoutAListItOpensTheStudiosStorePage) {
  server.SetReply(CC_PushMoreGames::kMoreGamesPath, LoopbackServer::Reply::ServerError, "");
  Open();
  Seconds(1.5f);
  // Both halves are needed: nothing is in flight before the request is sent either, so the
  // server's count proves that the failed request really took place.
  ASSERT_TRUE(StepUntil(*world, [&] { return world->GetSystem<engine::WebRequests>().inFlight() == 0 &&
                                             server.RequestCount() > 0; }));
  EXPECT_EQ(Icon().sprite, "Sprites/UI/PromoIcon");
  button->GetComponent<engine::Button>()->Press();
  // The space in developerId has to arrive percent-encoded, as %20.
  EXPECT_EQ(engine::LinkOpener::Recorded(),
            std::vector<std::string>{"https://play.google.com/store/apps/dev?id=Spanfolk%20Games"});
}

}  // namespace
