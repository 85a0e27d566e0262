// The end card's promotion panel in the real "GameplayScene": shown after the stars when the level and
// counter allow it, with the list's name and icon from the more-games host; skipped when the rating
// prompt had the level; taking it counts 1000 coins up on the card.
#include <gtest/gtest.h>

#include "engine/platform/link_opener.h"
#include "engine/platform/settings.h"
#include "engine/render/downloaded_sprites.h"
#include "game/gameplay/ui/endcard_manager.h"
#include "game/home/data_manager.h"
#include "game/services/cc_push_more_games.h"
#include "game/services/net/remote_config.h"
#include "game/services/push_game_manager.h"
#include "engine/net/web_request.h"
#include "gameplay_ui_fixture.h"
#include "support/loopback_server.h"

namespace gameplay_ui {
namespace {

using Spanfolk::Gameplay::UI::EndcardManager;
using Spanfolk::Home::GameManager::DataManager;
using test_support::LoopbackServer;

constexpr const char* kTilePop = "https://play.google.com/store/apps/details?id=com.spanfolk.tilepop";

class EndcardPromotion : public GameplayUiTest {
 protected:
  EndcardPromotion() {
    engine::Settings::Reload();
    engine::Settings::Set("packageIdentifier", "com.spanfolk.bridges");
    engine::Settings::Set("moreGamesHost", server.Url(""));
    engine::Settings::Set("fetchMoreGames", true);
    server.SetReply(CC_PushMoreGames::kMoreGamesPath, LoopbackServer::Reply::Ok,
                    "<moregames><app><link>" + std::string(kTilePop) + "</link><icon>" + server.Url("/icon.svg") +
                        "</icon><name>Tile Pop</name></app></moregames>");
    server.SetReply("/icon.svg", LoopbackServer::Reply::Ok,
                    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 128 128"><rect width="128" height="128" rx="24" fill="#e94"/></svg>)");
    engine::LinkOpener::SetRecording(true);
    engine::LinkOpener::ClearRecorded();
    RemoteConfigManager::Forget();
  }
  ~EndcardPromotion() override {
    engine::LinkOpener::ClearRecorded();
    RemoteConfigManager::Forget();
    engine::Settings::Reload();
  }

  // Level 2 (the first promotion level by default) with the promotion switched on and its list loaded.
  void Start() {
    RemoteConfigData c = RemoteConfigManager::Config();
    c.data.adr_isOpenShowPush = true;
    c.data.adr_linkPush = kTilePop;
    c.data.adr_namePush = "Remote Name";
    RemoteConfigManager::SetConfig(c);
    Load(2);
    promo = CC_PushMoreGames::current.get();  // the scene's services carry it
    ASSERT_TRUE(promo);
    ASSERT_TRUE(WaitNet([&] { return !promo->linkApp.empty(); }));
    card = EndcardManager::Instance.get();
    ASSERT_TRUE(card && PushGameManager::Instance);
  }

  // Frames until `done`, sleeping on the sockets in between, for at most 10 s of real time.
  bool WaitNet(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      player.Frame();
      world.GetSystem<engine::WebRequests>().WaitForActivity(2);
    }
    return true;
  }

  LoopbackServer server{std::chrono::milliseconds(2000)};
  CC_PushMoreGames* promo = nullptr;
  EndcardManager* card = nullptr;
};

TEST_F(EndcardPromotion, ShownAfterTheStarsWithTheListsNameAndIconAndPaysOnce) {
  Start();
  DataManager::SetCoin(100);
  DataManager::SetPushGameIndex(1);
  PushGameManager& panel = *PushGameManager::Instance;
  card->ShowEndcard();
  Frames(FramesFor(0.5f));
  EXPECT_FALSE(panel.mainPanel->activeSelf());  // the stars first
  ASSERT_TRUE(player.WaitFrames([&] { return panel.mainPanel->activeInHierarchy(); }, 200));
  EXPECT_EQ(panel.text_pushGameTitle->GetText(), "Tile Pop");
  EXPECT_EQ(DataManager::PushGameIndex(), 0);
  ASSERT_TRUE(WaitNet([&] { return engine::DownloadedSprites::IsDownloadedName(panel.img_pushGameIcon->sprite); }));
  Frames(FramesFor(2.5f));
  EXPECT_FLOAT_EQ(panel.text_noThanks->color().a, 1);

  engine::Transform* download = panel.mainPanel->transform().Find("Card/BtnDownload");
  ASSERT_NE(download, nullptr);
  TapWidget(download->gameObject());
  Frames(FramesFor(1.0f));
  EXPECT_FALSE(panel.mainPanel->activeSelf());
  EXPECT_EQ(DataManager::Coin(), 100 + 45 + 1000);
  EXPECT_EQ(card->text_totalCoin->GetText(), "1145");
  EXPECT_EQ(engine::LinkOpener::Recorded(), std::vector<std::string>{kTilePop});
  EXPECT_FALSE(panel.CanShowPushGame(2));
}

TEST_F(EndcardPromotion, SkippedWhenTheRatingPromptHadTheLevelAndNoThanksCloses) {
  Start();
  DataManager::SetPushGameIndex(4);
  GameplayController::Instance->isShowRate = true;
  card->ShowEndcard();
  Frames(FramesFor(2.0f));
  PushGameManager& panel = *PushGameManager::Instance;
  EXPECT_FALSE(panel.mainPanel->activeSelf());
  EXPECT_EQ(DataManager::PushGameIndex(), 3);  // tried again after the next won level

  GameplayController::Instance->isShowRate = false;
  ASSERT_TRUE(panel.CanShowPushGame(2));
  panel.ShowPushGame(2);
  engine::Transform* noThanks = panel.mainPanel->transform().Find("Card/BtnNoThanks");
  ASSERT_NE(noThanks, nullptr);
  Frames(1);
  TapWidget(noThanks->gameObject());
  Frames(1);
  EXPECT_FALSE(panel.mainPanel->activeSelf());
  EXPECT_TRUE(engine::LinkOpener::Recorded().empty());
}

}  // namespace
}  // namespace gameplay_ui
