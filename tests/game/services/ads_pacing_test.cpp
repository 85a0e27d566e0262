// The service facade over the desktop ad layer: which interstitial requests show an ad (the counter
// and first level, the return home, the time gate and a new configuration resetting it, the developer
// switches), the game paused under an interstitial, rewarded videos granting only when watched, the
// banner at start-up, the links, and old or missing data that must not break any of it.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/platform/desktop_ads.h"
#include "engine/platform/device_info.h"
#include "engine/platform/link_opener.h"
#include "engine/prefs/prefs.h"
#include "engine/time/time.h"
#include "game/home/data_manager.h"
#include "game/services/ads_config.h"
#include "game/services/cc_ads.h"
#include "game/services/cc_interface.h"
#include "game/services/cc_keep_objects.h"
#include "game/services/net/net_manager.h"
#include "game/services/net/remote_config.h"
#include "game/ultils/cheat_setting.h"
#include "test_support.h"

namespace {

using engine::DesktopAds;
using Spanfolk::Home::GameManager::DataManager;
using Spanfolk::Ultils::CheatSetting;

// Each test sends requests through CC_Interface in a world stepped by hand, and reads the outcome
// from the desktop ad layer, the log and the time scale. StartServices puts the facade,
// CC_KeepObjects, CC_Ads and AdsConfig on one object and runs a frame so that they start. A time
// gate set with Configure before that call is taken at start; a later change is announced by
// raising NetManager::OnCallback. The remote configuration, the cheat switches and the link
// recorder are static, so the fixture puts them back between tests.
class AdPacing : public ::testing::Test {
 protected:
  // With these values an ad is there as soon as it is asked for and can be closed at once. A test
  // that needs a slow or empty ad layer changes them before StartServices, because the first ads
  // are loaded as the services start.
  AdPacing() {
    RemoteConfigManager::Forget();
    ads.fillRate = 1;
    ads.loadSeconds = 0;
    ads.closableAfter = 0;
    engine::LinkOpener::SetRecording(true);
    engine::LinkOpener::ClearRecorded();
  }
  // The world quits in the body, while the ad layer and the temporary data folder still exist.
  // Forget() comes after it, so whatever quitting does to the configuration is dropped too.
  ~AdPacing() override {
    CheatSetting::cheatOn = false;
    CheatSetting::interAdsOn = true;
    engine::LinkOpener::ClearRecorded();
    engine::LinkOpener::SetRecording(false);
    world.Quit();
    RemoteConfigManager::Forget();
  }
  void StartServices() {
    services = world.CreateObject("Services");
    facade = services->AddComponent<CC_Interface>();
    services->AddComponent<CC_KeepObjects>();
    services->AddComponent<CC_Ads>();
    gate = services->AddComponent<AdsConfig>();
    Frame();
  }
  // Starts from a fresh record, so the other fields have their defaults. A timeAutoShow of 0
  // leaves the time gate off and the counter rule in charge.
  void Configure(int first, int index, int timeAutoShow = 0) {
    RemoteConfigData record;
    record.data.levelFirstShowAds = first;
    record.data.indexShowAds = index;
    record.data.Ads_TimeAutoShow = timeAutoShow;
    RemoteConfigManager::SetConfig(record);
  }
  void Frame() { world.Step(0.02f); }
  void GameSeconds(float s) {
    // The added 0.5 rounds to the nearest frame: 1.1 s is 55 frames, even if the float division
    // lands just under 55.
    for (int i = 0; i < static_cast<int>(s / 0.02f + 0.5f); ++i) Frame();
  }
  // Whether the request opened an interstitial; one that did is closed again.
  bool Shows(const std::string& where, int level, bool remote) {
    facade->ShowInterAds(where, level, remote);
    Frame();
    const bool open = ads.showing() == DesktopAds::Showing::Interstitial;
    if (open) {
      // The frames after the close deliver its event, which restarts the game's time and loads the
      // next ad. Without them the following request could find the game still paused or no ad
      // ready.
      ads.Close();
      Frame();
      Frame();
    }
    return open;
  }

  test_support::TempDataFolder data;
  engine::World world{std::make_unique<engine::ManualClock>()};
  // A reference into the world, so it must stay declared after it.
  DesktopAds& ads = DesktopAds::Of(world);
  engine::SceneObject* services = nullptr;
  CC_Interface* facade = nullptr;
  AdsConfig* gate = nullptr;
};

TEST(AdCounterGate, ShowsAtTheFirstLevelAndAtMultiplesOfTheStepFromThereOn) {
  struct Case {
    int counter, step, first, level;
    bool shows;
  };
  // The level is checked before the counter. With step 2 and first level 3, counter 2 is refused
  // at level 2 although it is even, counter 1 passes at level 3 although it is odd, and at level 5
  // only the remainder counts: 4 % 2 is 0, 3 % 2 is 1. In the last row counter 0 is a multiple of
  // 1, but level 0 lies below first level 1.
  const Case cases[] = {
      {1, 1, 1, 1, true}, {2, 1, 1, 1, true}, {7, 1, 1, 9, true},     // defaults: every won level
      {1, 2, 3, 2, false}, {2, 2, 3, 2, false},                       // before the first level: never
      {1, 2, 3, 3, true}, {2, 2, 3, 3, true},                         // the first level: always
      {2, 2, 3, 5, true}, {3, 2, 3, 5, false}, {4, 2, 3, 5, true},    // later: even counters only
      {0, 1, 1, 0, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CC_Interface::CounterAllows(c.counter, c.step, c.first, c.level), c.shows)
        << "counter " << c.counter << ", step " << c.step << ", first " << c.first << ", level " << c.level;
}

TEST_F(AdPacing, WonLevelRequestsFollowTheRemoteCounterRules) {
  StartServices();
  struct Case {
    int first, index, counter, level;
    bool shows;
  };
  const Case cases[] = {{1, 1, 1, 1, true}, {1, 1, 2, 4, true}, {3, 2, 1, 2, false}, {3, 2, 1, 3, true},
                        {3, 2, 2, 5, true}, {3, 2, 3, 5, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("first " + std::to_string(c.first) + ", index " + std::to_string(c.index) + ", counter " +
                 std::to_string(c.counter) + ", level " + std::to_string(c.level));
    Configure(c.first, c.index);
    DataManager::SetShowAdsInterIndex(c.counter);
    engine::LogCapture log;
    EXPECT_EQ(Shows("On winning level", c.level, true), c.shows);
    // The log line tells that an ad was asked for. It matches the result here because the layer
    // has an ad ready each time.
    EXPECT_EQ(log.Contains("Show inter jump ads: On winning level " + std::to_string(c.level)), c.shows);
    EXPECT_EQ(DataManager::ShowAdsInterIndex(), c.counter);  // never changed here
  }
}

TEST_F(AdPacing, AReturnHomeAsksForAnInterstitialWhateverTheCounter) {
  StartServices();
  Configure(3, 2);
  DataManager::SetShowAdsInterIndex(1);
  engine::LogCapture log;
  // Level 1 is below the first ad level 3, so this request is refused. The next one has the same
  // level and counter but passes false for remote, which skips the counter rule.
  EXPECT_FALSE(Shows("On winning level", 1, true));
  EXPECT_TRUE(Shows("On return home", 1, false));
  EXPECT_TRUE(log.Contains("Show inter ads"));
}

TEST_F(AdPacing, ATimeGateOfSixtySecondsAllowsOneInterstitialPerMinuteOfGameTime) {
  // Configured before the services start, since the gate takes its interval then.
  Configure(1, 1, 60);
  StartServices();
  ASSERT_TRUE(gate->IsAutoShowAds());
  engine::LogCapture log;
  GameSeconds(30);
  EXPECT_FALSE(Shows("On winning level", 1, true));
  EXPECT_TRUE(log.Contains("not enough time to show auto ads"));
  EXPECT_FALSE(Shows("On return home", 1, false));  // the gate rules the way home too
  GameSeconds(30);
  // isShowing means here that the minute is up and an ad may open, not that one is on screen. The
  // ad that opens clears it and the count begins again.
  EXPECT_TRUE(gate->isShowing);
  EXPECT_TRUE(Shows("character die inter ads", 2, true));
  EXPECT_TRUE(log.Contains("Show inter auto ads: character die inter ads 2"));
  EXPECT_FALSE(gate->isShowing);
  EXPECT_FALSE(Shows("On winning level", 2, true));
  GameSeconds(59);
  EXPECT_FALSE(Shows("On winning level", 2, true));
  // The 59 s and these 1.1 s add up to just over the 60 s counted since the last ad.
  GameSeconds(1.1f);
  EXPECT_TRUE(Shows("On winning level", 2, true));
}

TEST_F(AdPacing, ANewConfigurationTakesTheGateAgainFromZero) {
  Configure(1, 1, 60);
  StartServices();
  GameSeconds(40);
  EXPECT_GT(gate->timer, 39);
  Configure(1, 1, 0);
  // SetConfig alone only stores the record; this event makes the gate read it and set its timer to
  // zero.
  VoloNetWork::NetManager::OnCallback.Raise();
  EXPECT_FALSE(gate->IsAutoShowAds());
  EXPECT_EQ(gate->timer, 0);
  EXPECT_TRUE(Shows("On winning level", 1, true));  // counter-gated again

  Configure(1, 1, 60);
  VoloNetWork::NetManager::OnCallback.Raise();
  GameSeconds(40);  // counted from the new configuration, not from the start
  // Had the 40 s from before the change been kept, the gate would stand at 80 s and let this ad
  // through.
  EXPECT_FALSE(Shows("On winning level", 1, true));
  GameSeconds(20.1f);
  EXPECT_TRUE(Shows("On winning level", 1, true));
}

TEST_F(AdPacing, TheDeveloperSwitchesCanSilenceEveryInterstitial) {
  StartServices();
  CheatSetting::cheatOn = true;
  CheatSetting::interAdsOn = false;
  EXPECT_FALSE(Shows("On winning level", 1, true));
  EXPECT_FALSE(Shows("On return home", 1, false));
  EXPECT_FALSE(Shows("inter ads replay in gameplay", 1, true));
  CheatSetting::interAdsOn = true;
  EXPECT_TRUE(Shows("On winning level", 1, true));
  CheatSetting::cheatOn = false;
  CheatSetting::interAdsOn = false;  // the switch counts only with the cheats on
  EXPECT_TRUE(Shows("On winning level", 1, true));
}

TEST_F(AdPacing, TheGameWaitsUnderAnInterstitialAndTheNextOneLoadsAfterTheClose) {
  StartServices();
  // Calls the facade directly, since Shows() would close the ad before the pause could be looked
  // at.
  facade->ShowInterAds("On winning level", 1, true);
  EXPECT_EQ(engine::Time::timeScale(), 1);  // the open event comes with the next frame
  Frame();
  EXPECT_EQ(engine::Time::timeScale(), 0);
  const double before = world.time().time;
  // The world is still stepped while the time scale is 0: its game time stands still, but ad
  // events arrive, and the close below relies on that.
  Frame();
  EXPECT_EQ(world.time().time, before);
  EXPECT_FALSE(ads.IsInterstitialReady());
  ads.Close();
  Frame();
  EXPECT_EQ(engine::Time::timeScale(), 1);
  EXPECT_TRUE(ads.IsInterstitialReady());
}

TEST_F(AdPacing, NoReadyInterstitialIsALogLineAndTheGameGoesOn) {
  ads.fillRate = 0;
  StartServices();
  engine::LogCapture log;
  EXPECT_FALSE(Shows("On winning level", 1, true));
  EXPECT_TRUE(log.Contains("Ads: interstitial not ready"));
  EXPECT_TRUE(log.Contains("Show inter jump ads"));  // asked for, whether or not an ad was there
  EXPECT_EQ(engine::Time::timeScale(), 1);
}

TEST_F(AdPacing, ARewardedVideoGrantsOnlyWhenWatchedAndTheLastStartedOneDecides) {
  ads.rewardSeconds = 5;
  StartServices();
  int first = 0, second = 0;
  facade->ShowRewardAds([&] { ++first; }, "endcard bonus coin", 1);
  GameSeconds(2);
  ASSERT_TRUE(ads.Close());
  GameSeconds(0.1f);
  EXPECT_EQ(first, 0);  // closed early

  facade->ShowRewardAds([&] { ++second; }, "on skipping bridge", 0);
  // Just over the 5 s a full view takes. The video ends by itself, with no Close() call, and runs
  // only the callback of the request that started it.
  GameSeconds(5.1f);
  EXPECT_EQ(ads.showing(), DesktopAds::Showing::None);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  EXPECT_TRUE(CC_Ads::Current->isWatchedVideo);
}

TEST_F(AdPacing, WithoutAVideoTheRewardIsDroppedForGood) {
  ads.fillRate = 0;
  StartServices();
  int granted = 0;
  engine::LogCapture log;
  facade->ShowRewardAds([&] { ++granted; }, "endcard bonus coin", 1);
  EXPECT_TRUE(log.Contains("Ads: no rewarded video available"));
  ads.fillRate = 1;
  GameSeconds(2);  // a video arrives later and plays for someone else
  // The empty callback makes this a probe: if the dropped request's callback were still stored,
  // watching this video would run it.
  facade->ShowRewardAds({}, "on skipping bridge", 0);
  GameSeconds(5.1f);
  EXPECT_EQ(granted, 0);
}

TEST_F(AdPacing, ARewardEventWithNoStoredCallbackGrantsNothingAndBreaksNothing) {
  StartServices();
  engine::LogCapture log;
  // Raised straight on the ad layer, with no request made before.
  ads.events().rewarded.Raise("stray");
  ads.events().rewardedClosed.Raise();
  EXPECT_TRUE(log.Contains("no reward action is stored"));
  EXPECT_EQ(engine::Time::timeScale(), 1);
}

TEST_F(AdPacing, AnOldStoredConfigurationWithIndexShowAdsZeroFallsBackToTheDefaults) {
  // Written before the services start, so they meet it as a record left by an earlier run.
  engine::Prefs::SetString(RemoteConfigManager::REMOTE_CONFIG_KEY,
                           R"({"code":"","msg":"","data":{"levelFirstShowAds":2,"indexShowAds":0}})");
  StartServices();
  engine::LogCapture log;
  DataManager::SetShowAdsInterIndex(3);
  // This also shows that the whole stored record is replaced, not just the zero: its
  // levelFirstShowAds of 2 would have refused level 1.
  EXPECT_TRUE(Shows("On winning level", 1, true));
  EXPECT_EQ(RemoteConfigManager::Config().data.indexShowAds, 1);

  // Held in memory by a caller that skipped the checks: a step of 0 counts as 1, never a division by 0.
  RemoteConfigData record;
  record.data.indexShowAds = 0;
  record.data.levelFirstShowAds = 1;
  RemoteConfigManager::SetConfig(record);
  log.Clear();
  // Level 2 is past the first ad level, so the step is really used; at level 1 the first-level
  // rule would allow the ad without it. With the step taken as 1, the counter 3 passes.
  EXPECT_TRUE(Shows("On winning level", 2, true));
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, "indexShowAds 0 is below 1"));
}

TEST_F(AdPacing, TheBannerIsAskedForAtStartAndFollowsShowAndDestroy) {
  ads.loadSeconds = 1;
  StartServices();
  EXPECT_FALSE(ads.bannerShown());
  GameSeconds(1.1f);
  EXPECT_TRUE(ads.bannerShown());
  EXPECT_EQ(ads.bannerPosition(), engine::BannerPosition::Bottom);
  EXPECT_TRUE(CC_Ads::Current->isLoadedBanner);
  facade->DestroyBanner();
  EXPECT_FALSE(ads.bannerShown());
  // The banner comes back at once, without another loading second.
  facade->ShowBanner();
  EXPECT_TRUE(ads.bannerShown());
  facade->LoadBanner(1);
  GameSeconds(1.1f);
  EXPECT_EQ(ads.bannerPosition(), engine::BannerPosition::Top);
}

TEST_F(AdPacing, ASecondFacadeRemovesItselfAndThePauseReachesTheAdLayer) {
  StartServices();
  engine::SceneObject* copy = world.CreateObject("Services2");
  copy->SetActive(false);  // woken as a scene wakes it: all components at once
  copy->AddComponent<CC_Interface>();
  copy->AddComponent<CC_Ads>();
  copy->SetActive(true);
  // A Ref turns false once its object is destroyed; the plain pointer must not be used after the
  // next frame.
  const engine::Ref<engine::SceneObject> copyRef(copy);
  EXPECT_EQ(CC_Interface::current.get(), facade);
  Frame();
  EXPECT_FALSE(copyRef);
  EXPECT_EQ(CC_Ads::Current->gameObject().name(), "Services");
  world.SetApplicationPaused(true);
  EXPECT_TRUE(ads.paused());
  world.SetApplicationPaused(false);
  EXPECT_FALSE(ads.paused());
}

TEST_F(AdPacing, TheFacadesLinksGoToTheStoreAndRefuseUnsafeSchemes) {
  StartServices();
  const std::string store = engine::LinkOpener::StorePage(engine::DeviceInfo::PackageIdentifier());
  facade->OpenUpdate();
  facade->RateInApp();
  facade->OpenMoreGame();
  facade->OnOpenGamePush();  // empty: nothing
  facade->linkPush = "javascript:alert(1)";
  facade->OnOpenGamePush();
  facade->linkPush = "file:///etc/passwd";
  facade->OnOpenGamePush();
  facade->linkPush = "https://play.google.com/store/apps/details?id=com.spanfolk.rivercraft";
  facade->OnOpenGamePush();
  facade->JoinGroup();  // no group app link is set: its web page
  // The order is that of the calls. The empty link and the two refused ones leave no entry, and
  // linkPush still holds the last link, which was opened.
  EXPECT_EQ(engine::LinkOpener::Recorded(), (std::vector<std::string>{store, store, CC_Interface::DeveloperPage(),
                                                                      facade->linkPush, CC_Interface::GroupWebPage()}));
  EXPECT_EQ(CC_Interface::GroupWebPage(), "https://community.spanfolk.invalid/groups/100000000000001");
  EXPECT_NE(CC_Interface::DeveloperPage().find("/store/apps/dev?id="), std::string::npos);
}

}  // namespace
