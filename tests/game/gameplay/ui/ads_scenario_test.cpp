// The ads and the rating prompt in the real gameplay screen: level 1 won with the default remote
// configuration opens an interstitial with the game paused under it until it is closed; the end
// card's bonus and the skip-bridge button pay only for a video watched to its end; level 3 won asks
// for stars with the game frozen until the player answers.
#include <gtest/gtest.h>

#include "engine/assets/asset_store.h"
#include "engine/platform/desktop_ads.h"
#include "engine/render/renderer.h"
#include "engine/ui/button.h"
#include "game/gameplay/character/character_controller.h"
#include "game/gameplay/ui/endcard_manager.h"
#include "game/home/data_manager.h"
#include "game/services/cc_ads.h"
#include "game/services/rate_manager.h"
#include "gameplay_ui_fixture.h"

namespace gameplay_ui {
namespace {

using engine::DesktopAds;
using Spanfolk::Gameplay::Character::CharacterController;
using Spanfolk::Gameplay::Development::LoadSolutionFile;
using Spanfolk::Gameplay::UI::EndcardManager;
using Spanfolk::Home::GameManager::DataManager;

class AdsScenario : public GameplayUiTest {
 protected:
  AdsScenario() {
    ads.fillRate = 1;
    ads.loadSeconds = 1;
  }
  ~AdsScenario() override { engine::Time::SetTimeScale(1); }

  void Win(int level) {
    std::string why;
    auto solution =
        LoadSolutionFile((engine::AssetStore::Root() / "Solutions" / ("Level" + std::to_string(level) + ".json")).string(), &why);
    ASSERT_TRUE(solution) << why;
    ASSERT_TRUE(player.Play(level, *solution).won);
  }
  engine::SceneObject& Find(const char* path) {
    engine::SceneObject* obj = world.Find(path);
    EXPECT_NE(obj, nullptr) << path;
    return obj ? *obj : *world.CreateObject("missing");
  }
  void Save(const char* name) {
    engine::SoftwareCanvas picture(720, 1280);
    ASSERT_TRUE(picture.ok());
    engine::Renderer renderer(picture.renderer());
    renderer.textures().rasterBudget = 1 << 20;
    renderer.Draw(world);
    std::string why;
    EXPECT_TRUE(picture.SavePng(test_support::OutputFile(name).string(), &why)) << why;
  }
  // Taps the end card's bonus (or the skip) button and lets the video run `seconds` before closing it.
  void WatchFor(engine::SceneObject& button, float seconds) {
    TapWidget(button);
    Frames(1);
    ASSERT_EQ(ads.showing(), DesktopAds::Showing::Rewarded);
    Frames(FramesFor(seconds));
    if (ads.showing() == DesktopAds::Showing::Rewarded) TapWidget(Find("AdOverlay/AdClose"));
    Frames(2);
    ASSERT_EQ(ads.showing(), DesktopAds::Showing::None);
    Frames(FramesFor(1.1f));  // the next video loads
  }

  DesktopAds& ads = DesktopAds::Of(world);
};

TEST_F(AdsScenario, LevelOneWonPausesTheGameUnderAnInterstitialUntilItIsClosed) {
  Win(1);
  // The open event comes at the start of a frame: from then on game time stands.
  ASSERT_TRUE(player.WaitFrames(
      [&] { return ads.showing() == DesktopAds::Showing::Interstitial && engine::Time::timeScale() == 0; }, FramesFor(1.5f)));
  EXPECT_EQ(engine::Time::timeScale(), 0);
  const double gameTime = world.time().time;
  const glm::vec3 hero = CharacterController::Instance->transform().position();
  Frames(FramesFor(1.5f));
  EXPECT_EQ(world.time().time, gameTime);
  EXPECT_EQ(CharacterController::Instance->transform().position(), hero);
  EXPECT_FALSE(EndcardManager::Instance->endcardIsShow);  // its delay counts game time
  EXPECT_EQ(world.Find("AdOverlay/AdClose"), nullptr);    // not closable yet
  Frames(FramesFor(0.6f));
  Save("ads_interstitial_level1.png");
  TapWidget(Find("AdOverlay/AdClose"));
  Frames(1);
  EXPECT_EQ(ads.showing(), DesktopAds::Showing::None);
  EXPECT_EQ(engine::Time::timeScale(), 1);
  EXPECT_TRUE(player.WaitFrames([] { return EndcardManager::Instance->endcardIsShow; }, FramesFor(1.1f)));
}

TEST_F(AdsScenario, TheBonusButtonPaysFortyFiveCoinsOnlyForAVideoWatchedToItsEnd) {
  ads.fillRate = 0;  // no interstitial in the way; videos come once the fill is back
  Win(1);
  EndcardManager& card = *EndcardManager::Instance;
  ASSERT_TRUE(player.WaitFrames([&] { return card.endcardIsShow; }, FramesFor(3)));
  ads.fillRate = 1;
  Frames(FramesFor(2.5f));
  ASSERT_EQ(DataManager::Coin(), 45);
  engine::SceneObject& bonus = card.btn_showCoinAds->gameObject();

  WatchFor(bonus, 3);  // closed with 2 seconds to go
  EXPECT_EQ(DataManager::Coin(), 45);
  EXPECT_TRUE(card.btn_showCoinAds->IsInteractable());

  TapWidget(bonus);
  Frames(1);
  Frames(FramesFor(2));
  Save("ads_rewarded_countdown.png");
  EXPECT_EQ(Find("AdOverlay/AdCountdown").GetComponent<engine::Text>()->GetText(), "Reward in 3 s");
  Frames(FramesFor(3.1f));
  EXPECT_EQ(ads.showing(), DesktopAds::Showing::None);
  EXPECT_EQ(DataManager::Coin(), 90);
  EXPECT_EQ(card.text_coinReward->GetText(), "+90");
  EXPECT_FALSE(card.btn_showCoinAds->IsInteractable());
  Frames(FramesFor(1));
  EXPECT_EQ(card.text_totalCoin->GetText(), "90");
}

TEST_F(AdsScenario, SkippingABridgeFliesTheHeroOverOnlyAfterAWatchedVideo) {
  Load(2);
  Frames(FramesFor(1.1f));  // the first video has loaded
  UIManager& ui = *UIManager::Instance;
  engine::SceneObject& skip = ui.btnGroupGameplay->transform().Find("BtnSkip")->gameObject();
  WatchFor(skip, 4);
  EXPECT_TRUE(ui.inventory->activeSelf());
  EXPECT_FALSE(CharacterController::Instance->isBusy);

  TapWidget(skip);
  Frames(FramesFor(5.1f));
  EXPECT_EQ(ads.showing(), DesktopAds::Showing::None);
  EXPECT_FALSE(ui.inventory->activeSelf());
  EXPECT_FALSE(ui.btnGroupGameplay->activeSelf());
}

TEST_F(AdsScenario, LevelThreeWonAsksForStarsWithTheGameFrozenUntilAnswered) {
  ads.fillRate = 0;
  DataManager::SetCurrentLevel(3);
  Win(3);
  RateManager& prompt = *RateManager::Instance;
  ASSERT_TRUE(player.WaitFrames([&] { return prompt.ratePanel->activeSelf(); }, FramesFor(2)));
  EXPECT_TRUE(GameplayController::Instance->isShowRate);
  EXPECT_EQ(engine::Time::timeScale(), 0);
  EXPECT_EQ(prompt.text_skipButton->color().a, 0);
  Frames(FramesFor(4.1f));
  EXPECT_FLOAT_EQ(prompt.text_skipButton->color().a, 1);
  EXPECT_FALSE(EndcardManager::Instance->endcardIsShow);
  Save("rating_prompt_level3.png");
  TapWidget(Find("Rate/RatePanel/Card/BtnSkip"));
  EXPECT_FALSE(prompt.ratePanel->activeSelf());
  EXPECT_EQ(engine::Time::timeScale(), 1);
  EXPECT_EQ(DataManager::ShowRateIndex(), 0);
  EXPECT_TRUE(player.WaitFrames([] { return EndcardManager::Instance->endcardIsShow; }, FramesFor(1)));
}

}  // namespace
}  // namespace gameplay_ui
