// The desktop ad layer: loads filled at their share after their load time, events raised at the start
// of the next frame, the interstitial's close after two real seconds, the rewarded countdown, the
// banner's edge and the room it takes, the promotion it shows, and its overlay above every canvas.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/platform/banner_off.h"
#include "engine/platform/banner_space.h"
#include "engine/platform/desktop_ads.h"
#include "engine/platform/link_opener.h"
#include "engine/platform/settings.h"
#include "engine/render/renderer.h"
#include "engine/time/time.h"
#include "support/render_fixture.h"
#include "support/ui_fixture.h"

namespace {

using engine::AdError;
using engine::AdMediation;
using engine::BannerPosition;
using engine::DesktopAds;

// Subscribes to the ad layer's events and writes each as a short text into seen, so a test can
// compare both which events came and in what order. Time passes only when the test runs frames.
class DesktopAdsTest : public test_support::UiTest {
 protected:
  DesktopAdsTest() {
    // Every load succeeds after exactly one second unless a test changes these two.
    ads.fillRate = 1;
    ads.loadSeconds = 1;
    auto& e = ads.events();
    // Returns a handler that keeps the pointer to the text; the texts are string literals and so
    // live as long as the program.
    auto note = [this](const char* what) { return [this, what] { seen.push_back(what); }; };
    // Adds the error's code after the text, giving entries such as "load failed 509".
    auto noteError = [this](const char* what) {
      return [this, what](AdError err) { seen.push_back(std::string(what) + " " + std::to_string(err.code)); };
    };
    auto noteName = [this](const char* what) { return [this, what](std::string) { seen.push_back(what); }; };
    e.interstitialReady.Subscribe(this, note("ready"));
    e.interstitialLoadFailed.Subscribe(this, noteError("load failed"));
    e.interstitialOpened.Subscribe(this, note("opened"));
    e.interstitialShowSucceeded.Subscribe(this, note("shown"));
    e.interstitialShowFailed.Subscribe(this, noteError("show failed"));
    e.interstitialClosed.Subscribe(this, note("closed"));
    e.interstitialClicked.Subscribe(this, note("clicked"));
    e.rewardedAvailabilityChanged.Subscribe(this, [this](bool on) { seen.push_back(on ? "video on" : "video off"); });
    e.rewardedOpened.Subscribe(this, note("video opened"));
    e.rewardedEnded.Subscribe(this, note("video ended"));
    e.rewarded.Subscribe(this, noteName("rewarded"));
    e.rewardedClosed.Subscribe(this, note("video closed"));
    e.rewardedShowFailed.Subscribe(this, noteError("video failed"));
    e.bannerLoaded.Subscribe(this, note("banner"));
    e.bannerLoadFailed.Subscribe(this, noteError("banner failed"));
    // The opener's recording is static and shared by all tests, so it starts empty here and is
    // switched off in the destructor.
    engine::LinkOpener::SetRecording(true);
    engine::LinkOpener::ClearRecorded();
  }
  ~DesktopAdsTest() override {
    // The tests' promotion sources capture local variables by reference, so none may stay
    // installed for a later test.
    AdMediation::SetPromoSource({});
    engine::LinkOpener::ClearRecorded();
    engine::LinkOpener::SetRecording(false);
  }
  // Turns seconds into frames of 0.02 s. Adding 0.5 rounds to the nearest count, since a quotient
  // such as 1.1 / 0.02 may come out just under 55 and would otherwise lose a frame.
  void Seconds(float s) {
    for (int i = 0; i < static_cast<int>(s / 0.02f + 0.5f); ++i) Frame();
  }
  // Hands over the events so far and leaves the list empty, so the next comparison sees only what
  // came after.
  std::vector<std::string> Take() { return std::exchange(seen, {}); }

  // Set before the constructor's body runs, which already uses it; the world belongs to the base
  // class and exists by then.
  DesktopAds& ads = DesktopAds::Of(world);
  std::vector<std::string> seen;
};

TEST_F(DesktopAdsTest, TheAgentOfAWorldIsItsDesktopLayerUnlessAPlatformInstallsOne) {
  EXPECT_EQ(&AdMediation::Agent(), &ads);
  DesktopAds other(nullptr);
  AdMediation::SetAgent(&other);
  EXPECT_EQ(&AdMediation::Agent(), &other);
  // Null gives the role back to the world's own layer, and it has to happen before the local one
  // goes out of scope.
  AdMediation::SetAgent(nullptr);
  EXPECT_EQ(&AdMediation::Agent(), &ads);
}

TEST_F(DesktopAdsTest, LoadsAnswerAfterTheirTimeAndAreFilledAtTheirShare) {
  struct Case {
    float fill;
    std::vector<std::string> answers;  // of four loads in a row
  };
  // The share is spread evenly and not drawn at random: at 0.5 every second load is filled,
  // beginning with a miss. That keeps the expected lists exact. An unfilled load answers with code
  // 509.
  const Case cases[] = {{1, {"ready", "ready", "ready", "ready"}},
                        {0.5f, {"load failed 509", "ready", "load failed 509", "ready"}},
                        {0, {"load failed 509", "load failed 509", "load failed 509", "load failed 509"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE("fill " + std::to_string(c.fill));
    // A separate layer, moved on by hand with Advance, so no frame of the fixture adds to its
    // time.
    DesktopAds layer(&world);
    layer.fillRate = c.fill;
    layer.loadSeconds = 1;
    layer.Init("5f3c9a1e2");
    std::vector<std::string> answers;
    layer.events().interstitialReady.Subscribe(this, [&] { answers.push_back("ready"); });
    layer.events().interstitialLoadFailed.Subscribe(this, [&](AdError e) { answers.push_back("load failed " + std::to_string(e.code)); });
    for (int i = 0; i < 4; ++i) {
      layer.LoadInterstitial();
      // Still 0.1 s short of the load time, so only the answers of earlier rounds may be there.
      layer.Advance(0.9f);
      EXPECT_EQ(answers.size(), static_cast<size_t>(i));
      EXPECT_FALSE(layer.IsInterstitialReady());
      layer.Advance(0.1f);
      ASSERT_EQ(answers.size(), static_cast<size_t>(i + 1));
      EXPECT_EQ(layer.IsInterstitialReady(), answers.back() == "ready");
      if (layer.IsInterstitialReady()) {  // shown and closed, so the next load starts afresh
        layer.ShowInterstitial();
        // Exactly the wait before an interstitial may be closed; Close would return false any
        // earlier.
        layer.Advance(layer.closableAfter);
        ASSERT_TRUE(layer.Close());
        // Lets the layer advance without adding time, so the next load again needs the full 0.9 +
        // 0.1 seconds.
        layer.Advance(0);
      }
    }
    EXPECT_EQ(answers, c.answers);
  }
}

TEST_F(DesktopAdsTest, EventsAreRaisedAtTheStartOfTheNextFrameNotInsideTheCall) {
  // Even a load that takes no time must hold its event back, so callers aren't called from inside
  // their own request.
  ads.loadSeconds = 0;
  ads.Init("5f3c9a1e2");
  ads.LoadInterstitial();
  EXPECT_TRUE(ads.IsInterstitialReady());  // an instant load is ready at once
  EXPECT_TRUE(Take().empty());
  Frame();
  // Init starts loading a rewarded video by itself, before the interstitial is asked for, hence
  // "video on" comes first.
  EXPECT_EQ(Take(), (std::vector<std::string>{"video on", "ready"}));
  ads.ShowInterstitial();
  EXPECT_TRUE(Take().empty());
  Frame();
  EXPECT_EQ(Take(), (std::vector<std::string>{"opened", "shown"}));
  ads.ShowInterstitial();  // one at a time
  Frame();
  // Code 520 answers a show request made while an ad is already open; the open one carries on.
  EXPECT_EQ(Take(), (std::vector<std::string>{"show failed 520"}));
}

TEST_F(DesktopAdsTest, TheInterstitialClosesOnlyAfterTwoRealSecondsEvenWithTheGamePaused) {
  ads.Init("5f3c9a1e2");
  ads.LoadInterstitial();
  Seconds(1);
  ads.ShowInterstitial();
  // Stops game time, so the wait can only end if the layer counts real time.
  engine::Time::SetTimeScale(0);
  Frame();
  EXPECT_EQ(ads.showing(), DesktopAds::Showing::Interstitial);
  engine::SceneObject* overlay = world.Find("AdOverlay");
  ASSERT_NE(overlay, nullptr);
  engine::SceneObject* close = world.Find("AdOverlay/AdClose");
  EXPECT_EQ(close, nullptr);  // not shown yet
  // With the single frame above this makes 0.02 + 1.9 = 1.92 s, just short of the limit. The next
  // 0.1 s brings it to 2.02 s and the close button appears.
  Seconds(1.9f);
  EXPECT_FALSE(ads.Close());
  Seconds(0.1f);
  close = world.Find("AdOverlay/AdClose");
  ASSERT_NE(close, nullptr);
  // Drops the loading and opening events, leaving only the close to compare.
  Take();
  // Goes through the real button, which shows that it is wired to closing the ad. The ad is gone
  // at once, while the event waits for the next frame.
  close->GetComponent<engine::Button>()->Press();
  EXPECT_EQ(ads.showing(), DesktopAds::Showing::None);
  EXPECT_FALSE(overlay->activeSelf());
  Frame();
  EXPECT_EQ(Take(), (std::vector<std::string>{"closed"}));
  EXPECT_FALSE(ads.IsInterstitialReady());  // the next one needs a load
  // The time scale is static, so leaving it at 0 would freeze game time in later tests.
  engine::Time::SetTimeScale(1);
}

TEST_F(DesktopAdsTest, ARewardedVideoRewardsWhenItRunsOutAndNothingWhenClosedEarly) {
  ads.Init("5f3c9a1e2");
  Seconds(1);
  ASSERT_TRUE(ads.IsRewardedVideoAvailable());
  Take();

  ads.ShowRewardedVideo();
  Seconds(2);
  // The video runs five seconds, so 5 - 2 = 3 are left.
  EXPECT_EQ(ads.rewardSecondsLeft(), 3);
  EXPECT_TRUE(ads.Close());  // closable at once: closing early gives nothing
  Frame();
  // Showing a video uses it up, so availability goes off before the opening is reported. With an
  // early close neither "video ended" nor "rewarded" may appear.
  EXPECT_EQ(Take(), (std::vector<std::string>{"video off", "video opened", "video closed"}));
  EXPECT_FALSE(ads.IsRewardedVideoAvailable());
  Seconds(1);  // the next video loads by itself
  ASSERT_TRUE(ads.IsRewardedVideoAvailable());
  Take();

  ads.ShowRewardedVideo();
  Seconds(4.9f);
  EXPECT_EQ(ads.showing(), DesktopAds::Showing::Rewarded);
  // The count is rounded up: 0.1 s before the end it still says 1.
  EXPECT_EQ(ads.rewardSecondsLeft(), 1);
  // At 5.1 s the video has ended and closed itself without a call to Close.
  Seconds(0.2f);
  EXPECT_EQ(ads.showing(), DesktopAds::Showing::None);
  // The reward comes before the close, so a game acting on the close already knows whether it was
  // earned.
  EXPECT_EQ(Take(), (std::vector<std::string>{"video off", "video opened", "video ended", "rewarded", "video closed"}));
}

TEST_F(DesktopAdsTest, AnOpenAdWaitsWhileTheAppIsPaused) {
  ads.Init("5f3c9a1e2");
  Seconds(1);
  ads.ShowRewardedVideo();
  Seconds(1);
  ads.OnApplicationPause(true);
  // Ten seconds would be enough to finish the video twice, but none of it may count: one second
  // was played, so four remain. Another 4.1 s after resuming finishes it.
  Seconds(10);
  EXPECT_EQ(ads.rewardSecondsLeft(), 4);
  ads.OnApplicationPause(false);
  Seconds(4.1f);
  EXPECT_EQ(ads.showing(), DesktopAds::Showing::None);
}

TEST_F(DesktopAdsTest, LoadsAskedForBeforeInitStartWithItAndAMalformedKeyFailsThem) {
  ads.LoadInterstitial();
  ads.LoadBanner(BannerPosition::Bottom);
  // Before Init the requests only wait. They neither load nor fail, however much time passes.
  Seconds(2);
  EXPECT_TRUE(Take().empty());
  ads.Init("5f3c9a1e2");
  Seconds(1);
  // The interstitial was asked for first and so answers before the video that Init adds, the
  // reverse of the order when Init is called first.
  EXPECT_EQ(Take(), (std::vector<std::string>{"ready", "video on", "banner"}));
  // Compared with the key accepted above, the others are in upper case, one character short, one
  // too long, or have a g where the e was.
  for (const char* key : {"", "5F3C9A1E2", "5f3c9a1e", "5f3c9a1e2x", "5f3c9a1g2"}) {
    SCOPED_TRACE(key);
    DesktopAds layer(&world);
    std::vector<int> codes;
    layer.events().interstitialLoadFailed.Subscribe(this, [&](AdError e) { codes.push_back(e.code); });
    layer.LoadInterstitial();
    layer.Init(key);
    layer.LoadInterstitial();
    layer.Advance(5);
    // Two failures, one for the load asked for before Init and one for the load after it.
    EXPECT_EQ(codes, (std::vector<int>{DesktopAds::kBadAppKey, DesktopAds::kBadAppKey}));
    EXPECT_FALSE(layer.IsRewardedVideoAvailable());
  }
}

TEST_F(DesktopAdsTest, TheBannerSitsAtTheAskedEdgeUntilHiddenAndLayoutsLeaveItRoom) {
  engine::Canvas* canvas = MakeCanvas();
  // Each rectangle stands for one way of anchoring: strip at the bottom, label at the top, play
  // near the bottom at 0.12, centre in the middle, and group stretched over the whole canvas.
  engine::RectTransform* strip = MakeRect("Strip", canvas->gameObject(), {0, 0}, {0.5f, 0}, {0, 16}, {720, 190});
  strip->gameObject().AddComponent<engine::BannerSpace>();
  engine::RectTransform* label = MakeRect("Label", canvas->gameObject(), {0.5f, 1}, {0.5f, 1}, {0, -28}, {420, 72});
  label->gameObject().AddComponent<engine::BannerSpace>();
  engine::RectTransform* play = MakeRect("Play", canvas->gameObject(), {0.5f, 0.12f}, {0.5f, 0.5f}, {0, 0}, {380, 150});
  play->gameObject().AddComponent<engine::BannerSpace>();
  engine::RectTransform* centre = MakeRect("Centre", canvas->gameObject(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100});
  centre->gameObject().AddComponent<engine::BannerSpace>();
  engine::RectTransform* group = MakeRect("Group", canvas->gameObject(), {0, 0}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  group->SetAnchors({0, 0}, {1, 1});
  group->gameObject().AddComponent<engine::BannerSpace>();
  const float h = DesktopAds::kBannerHeight;

  ads.Init("5f3c9a1e2");
  ads.LoadBanner(BannerPosition::Bottom);
  // Half of the load time, so the banner can't be there yet.
  Seconds(0.5f);
  EXPECT_FALSE(ads.bannerShown());
  Seconds(0.6f);
  ASSERT_TRUE(ads.bannerShown());
  // One more frame lets the layouts react to the banner.
  Frame();
  EXPECT_FLOAT_EQ(ads.BannerShareBottom(), h / 1280);
  EXPECT_EQ(ads.BannerShareTop(), 0);
  // Only what is anchored near the banner's edge moves, by the banner's height: strip goes from 16
  // to 16 + h and play from 0 to h, while label and centre stay.
  EXPECT_FLOAT_EQ(strip->anchoredPosition().y, 16 + h);
  EXPECT_FLOAT_EQ(label->anchoredPosition().y, -28);
  EXPECT_FLOAT_EQ(play->anchoredPosition().y, h);
  EXPECT_FLOAT_EQ(centre->anchoredPosition().y, 0);
  // The stretched group gives up h at the bottom instead of moving, so its lower corners rise to h
  // and its top stays.
  EXPECT_FLOAT_EQ(group->rect().size.y, 1280 - h);
  EXPECT_FLOAT_EQ(group->GetWorldCorners()[0].y, h);

  ads.HideBanner();
  Frame();
  EXPECT_FALSE(ads.bannerShown());
  // The offsets must return to exactly their first values, so room given to a banner never adds up
  // over several showings.
  EXPECT_FLOAT_EQ(strip->anchoredPosition().y, 16);
  EXPECT_FLOAT_EQ(group->rect().size.y, 1280);

  ads.LoadBanner(BannerPosition::Top);  // shown again, at the top once it has loaded
  Seconds(1.1f);
  EXPECT_TRUE(ads.bannerShown());
  EXPECT_EQ(ads.bannerPosition(), BannerPosition::Top);
  Frame();
  EXPECT_FLOAT_EQ(strip->anchoredPosition().y, 16);
  // At the top the shift goes downwards, -28 - h, and the group now loses its height from above.
  EXPECT_FLOAT_EQ(label->anchoredPosition().y, -28 - h);
  EXPECT_FLOAT_EQ(group->GetWorldCorners()[2].y, 1280 - h);
  // Each banner load reports once; hiding it adds no entry to the list.
  EXPECT_EQ(Take(), (std::vector<std::string>{"video on", "banner", "banner"}));
}

TEST_F(DesktopAdsTest, AdsShowThePromotedAppElseTheBuiltInCardAndATapOpensItsLink) {
  ads.loadSeconds = 0;
  ads.Init("5f3c9a1e2");
  struct Case {
    std::optional<engine::PromoCard> promo;
    std::string title, link;
    bool opened;
    std::string cta;
  };
  const engine::PromoCard river{"River Craft", "com.spanfolk.rivercraft",
                                "https://play.google.com/store/apps/details?id=com.spanfolk.rivercraft", ""};
  const engine::PromoCard sneaky{"Sneaky", "x", "javascript:alert(1)", ""};
  // A long outside title shows in its first whole characters.
  const engine::PromoCard wordy{std::string(56, 'a') + "\xC3\xA4\xC3\xA4 and much more", "com.spanfolk.wordgrove",
                                "https://play.google.com/store/apps/details?id=com.spanfolk.wordgrove", ""};
  // The wordy title has two-byte UTF-8 characters right after its 56 letters, so a cut by bytes
  // alone could split one; the expected text stops before them. Without a promotion the built-in
  // card is used, with a different button label.
  const Case cases[] = {{river, "River Craft", river.link, true, "INSTALL"},
                        {wordy, std::string(56, 'a') + "...", wordy.link, true, "INSTALL"},
                        {std::nullopt, DesktopAds::BuiltInCard().title, DesktopAds::BuiltInCard().link, true, "SEE GAMES"},
                        {sneaky, "Sneaky", "javascript:alert(1)", false, "INSTALL"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    AdMediation::SetPromoSource([&c] { return c.promo; });
    engine::LinkOpener::ClearRecorded();
    ads.LoadInterstitial();
    // Works straight after the request because the load time is 0 here.
    ads.ShowInterstitial();
    Frame();
    engine::SceneObject* title = world.Find("AdOverlay/AdCard/AdTitle");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->GetComponent<engine::Text>()->GetText(), c.title);
    EXPECT_EQ(world.Find("AdOverlay/AdCard/AdPlay/Label")->GetComponent<engine::Text>()->GetText(), c.cta);
    world.Find("AdOverlay/AdCard/AdPlay")->GetComponent<engine::Button>()->Press();
    // A link with the javascript scheme must not be opened, so the recorded list stays empty for
    // it.
    EXPECT_EQ(engine::LinkOpener::Recorded(), c.opened ? std::vector<std::string>{c.link} : std::vector<std::string>{});
    Seconds(2);
    ASSERT_TRUE(ads.Close());
    Frame();
  }
  // All four taps count as clicks, including the one whose link was refused, because seen isn't
  // emptied between the cases.
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "clicked"), 4);
}

// A banner that came before the promotion list shows it within a second of its arrival, then takes
// a fresh card every half minute it is on screen; hidden, it takes none.
TEST_F(DesktopAdsTest, TheBannerTakesThePromotionOnceThereIsOneAndRefreshesWhileShown) {
  std::vector<engine::PromoCard> cards;
  // Goes up only when a card is handed out. Being asked while the list is empty leaves it at 0.
  size_t asked = 0;
  AdMediation::SetPromoSource([&]() -> std::optional<engine::PromoCard> {
    if (cards.empty()) return std::nullopt;
    // Cards are given in turn: the first request gets index 0, the second index 1, then it starts
    // over.
    return cards[asked++ % cards.size()];
  });
  auto title = [&] { return world.Find("AdBanner/AdBannerStrip/Title")->GetComponent<engine::Text>()->GetText(); };
  ads.Init("5f3c9a1e2");
  ads.LoadBanner(BannerPosition::Bottom);
  Seconds(1.1f);
  ASSERT_TRUE(ads.bannerShown());
  EXPECT_EQ(ads.bannerCard().link, DesktopAds::BuiltInCard().link);
  EXPECT_EQ(title(), DesktopAds::BuiltInCard().title);
  Seconds(5);
  EXPECT_EQ(asked, 0u);
  cards = {{"River Craft", "com.spanfolk.rivercraft", "https://play.google.com/store/apps/details?id=com.spanfolk.rivercraft", ""},
           {"Tile Pop", "com.spanfolk.tilepop", "https://play.google.com/store/apps/details?id=com.spanfolk.tilepop", ""}};
  // Just over a second, 51 frames, so one look for a promotion must fall within it.
  Seconds(1.02f);
  EXPECT_EQ(title(), "River Craft");
  // The card was taken at most 1.02 s before this wait, so it is still at least 0.48 s short of
  // its refresh. The 1.5 s that follow carry it past the refresh time.
  Seconds(DesktopAds::kBannerRefreshSeconds - 1.5f);
  EXPECT_EQ(title(), "River Craft");
  Seconds(1.5f);
  EXPECT_EQ(title(), "Tile Pop");
  ads.HideBanner();
  Seconds(DesktopAds::kBannerRefreshSeconds * 2);
  // Two whole refresh periods went by while hidden and no card was taken, so the count stays at
  // the two already shown.
  EXPECT_EQ(asked, 2u);
  ads.DisplayBanner();
  // The banner comes back without a new load and still carries the second card, whose link the tap
  // must open.
  ASSERT_TRUE(ads.TapBanner());
  EXPECT_EQ(engine::LinkOpener::Recorded(), std::vector<std::string>{cards[1].link});
}

TEST_F(DesktopAdsTest, TheOverlayCoversEveryCanvasOfTheGame) {
  engine::Canvas* canvas = MakeCanvas("Game", 1000);
  auto* cover = MakeRect("Cover", canvas->gameObject(), {0, 0}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  // Stretches the red image over the whole canvas, so any part the ad leaves uncovered shows up as
  // red in the picture.
  cover->SetAnchors({0, 0}, {1, 1});
  cover->gameObject().AddComponent<engine::Image>()->SetColor({1, 0, 0, 1});
  ads.Init("5f3c9a1e2");
  ads.LoadInterstitial();
  ads.LoadBanner(BannerPosition::Bottom);
  Seconds(1.1f);
  ads.ShowRewardedVideo();
  Seconds(2);

  // Draws into memory at 720 by 1280, so the result can be checked pixel by pixel without a
  // window.
  engine::SoftwareCanvas picture(720, 1280);
  ASSERT_TRUE(picture.ok());
  engine::Renderer renderer(picture.renderer());
  renderer.textures().rasterBudget = 1 << 20;
  renderer.Draw(world);
  std::string why;
  EXPECT_TRUE(picture.SavePng(test_support::OutputFile("desktop_ads_rewarded.png").string(), &why)) << why;
  const glm::u8vec4 red{255, 0, 0, 255};
  // Nearly no red may be left anywhere in the picture, with colours within 40 of pure red counting
  // as red.
  EXPECT_LT(test_support::Coverage(picture, {0, 0}, {720, 1280}, red, 40), 0.01f);
  // The countdown's bar is the accent colour, near the bottom.
  EXPECT_GT(test_support::Coverage(picture, {70, 1070}, {290, 1086}, {250, 168, 38, 255}, 30), 0.8f);
}

TEST_F(DesktopAdsTest, AScreenWithoutRoomForTheBannerHidesItUntilItIsLeft) {
  engine::SceneObject* screen = world.CreateObject("MiniGame");
  screen->AddComponent<engine::BannerOff>();
  ads.Init("5f3c9a1e2");
  ads.LoadBanner(BannerPosition::Bottom);  // asked for after the screen came
  // Long enough for the load to finish, so only the screen keeps the banner hidden.
  Seconds(1.1f);
  EXPECT_FALSE(ads.bannerShown());
  screen->SetActive(false);
  // No frame runs in between: the banner had already loaded and is back as soon as the screen is
  // inactive.
  EXPECT_TRUE(ads.bannerShown());
}

}  // namespace
