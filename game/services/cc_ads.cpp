/*
 * Wraps the ad mediation SDK for interstitials, rewarded videos and a banner. Start initialises
 * the SDK, subscribes the handlers and asks for the first interstitial and banner; from then on
 * the SDK's events drive the state. Closing an interstitial loads the next one, the reward event
 * marks a video as watched so that its closing runs the stored action, and a loaded banner lets
 * ShowBanner display it. OnDestroy undoes the subscriptions made in Subscribe, so the two lists
 * must stay in step.
 */
#include "game/services/cc_ads.h"

#include "engine/core/log.h"
#include "engine/platform/settings.h"
#include "engine/time/time.h"

namespace {
std::string Describe(const engine::AdError& e) { return "code " + std::to_string(e.code) + ", " + e.description; }
}  // namespace

// Once subscribed, calls go to the same agent whose events are handled here; before that, and
// after OnDestroy, to the current global one.
engine::AdMediation& CC_Ads::Sdk() { return subscribed_ ? *subscribed_ : engine::AdMediation::Agent(); }

void CC_Ads::Awake() {
  // Unconditional, so the wrapper that woke last is the current one.
  Current = this;
  // A key set on the component wins over the settings entry. The iOS key is filled second because
  // it falls back to the Android key, which must be resolved by then.
  if (sdkAppKeyAndroid.empty()) sdkAppKeyAndroid = engine::Settings::GetString("sdkAppKey");
  if (sdkAppKeyIOS.empty()) sdkAppKeyIOS = sdkAppKeyAndroid;
}

void CC_Ads::Start() {
  engine::AdMediation& sdk = engine::AdMediation::Agent();
  sdk.AdvertiserId();
  sdk.ValidateIntegration();
  sdk.SetClientSideCallbacks(true);
  // The callback mode and user id are handed over before Init, so initialisation begins with both
  // in place.
  sdk.SetUserId(sdkUniqueUserId);
  sdk.Init(sdkAppKeyAndroid);
  // Must come before the two loads below, or their ready and failed events could fire with no
  // handler attached.
  Subscribe(sdk);
  LoadInterstitialAd();
  LoadBanner(2);
}

// Ties each SDK event to a member function, with `this` as the subscriber key that OnDestroy later
// uses to unsubscribe. An event added here needs its matching line there.
void CC_Ads::Subscribe(engine::AdMediation& sdk) {
  subscribed_ = &sdk;
  engine::AdEvents& e = sdk.events();
  // Handlers hold a weak handle: an event for a wrapper that is gone reaches nobody.
  engine::Ref<CC_Ads> self(this);
  // The three adapters turn a member function pointer into a callback, one for each handler
  // signature: no argument, an error, or a name.
  auto on = [self](void (CC_Ads::*m)()) {
    return [self, m] {
      if (self) (self.get()->*m)();
    };
  };
  auto onError = [self](void (CC_Ads::*m)(const engine::AdError&)) {
    return [self, m](engine::AdError err) {
      if (self) (self.get()->*m)(err);
    };
  };
  auto onName = [self](void (CC_Ads::*m)(const std::string&)) {
    return [self, m](std::string name) {
      if (self) (self.get()->*m)(name);
    };
  };
  e.interstitialReady.Subscribe(this, on(&CC_Ads::InterstitialAdReadyEvent));
  e.interstitialLoadFailed.Subscribe(this, onError(&CC_Ads::InterstitialAdLoadFailedEvent));
  e.interstitialShowSucceeded.Subscribe(this, on(&CC_Ads::InterstitialAdShowSucceededEvent));
  e.interstitialShowFailed.Subscribe(this, onError(&CC_Ads::InterstitialAdShowFailedEvent));
  e.interstitialClicked.Subscribe(this, on(&CC_Ads::InterstitialAdClickedEvent));
  e.interstitialOpened.Subscribe(this, on(&CC_Ads::InterstitialAdOpenedEvent));
  e.interstitialClosed.Subscribe(this, on(&CC_Ads::InterstitialAdClosedEvent));
  e.rewardedOpened.Subscribe(this, on(&CC_Ads::RewardedVideoAdOpenedEvent));
  e.rewardedClosed.Subscribe(this, on(&CC_Ads::RewardedVideoAdClosedEvent));
  // The one event that carries a bool, so it gets its own lambda instead of an adapter.
  e.rewardedAvailabilityChanged.Subscribe(this, [self](bool available) {
    if (self) self->RewardedVideoAvailabilityChangedEvent(available);
  });
  e.rewardedStarted.Subscribe(this, on(&CC_Ads::RewardedVideoAdStartedEvent));
  e.rewardedEnded.Subscribe(this, on(&CC_Ads::RewardedVideoAdEndedEvent));
  e.rewarded.Subscribe(this, onName(&CC_Ads::RewardedVideoAdRewardedEvent));
  e.rewardedShowFailed.Subscribe(this, onError(&CC_Ads::RewardedVideoAdShowFailedEvent));
  e.rewardedClicked.Subscribe(this, onName(&CC_Ads::RewardedVideoAdClickedEvent));
  e.bannerLoaded.Subscribe(this, on(&CC_Ads::BannerAdLoadedEvent));
  e.bannerLoadFailed.Subscribe(this, onError(&CC_Ads::BannerAdLoadFailedEvent));
  e.bannerClicked.Subscribe(this, on(&CC_Ads::BannerAdClickedEvent));
  e.bannerScreenPresented.Subscribe(this, on(&CC_Ads::BannerAdScreenPresentedEvent));
  e.bannerScreenDismissed.Subscribe(this, on(&CC_Ads::BannerAdScreenDismissedEvent));
  e.bannerLeftApplication.Subscribe(this, on(&CC_Ads::BannerAdLeftApplicationEvent));
}

void CC_Ads::OnDestroy() {
  // Null when Start never ran, in which case there is nothing to unsubscribe.
  if (subscribed_) {
    engine::AdEvents& e = subscribed_->events();
    e.interstitialReady.Unsubscribe(this);
    e.interstitialLoadFailed.Unsubscribe(this);
    e.interstitialShowSucceeded.Unsubscribe(this);
    e.interstitialShowFailed.Unsubscribe(this);
    e.interstitialClicked.Unsubscribe(this);
    e.interstitialOpened.Unsubscribe(this);
    e.interstitialClosed.Unsubscribe(this);
    e.rewardedOpened.Unsubscribe(this);
    e.rewardedClosed.Unsubscribe(this);
    e.rewardedAvailabilityChanged.Unsubscribe(this);
    e.rewardedStarted.Unsubscribe(this);
    e.rewardedEnded.Unsubscribe(this);
    e.rewarded.Unsubscribe(this);
    e.rewardedShowFailed.Unsubscribe(this);
    e.rewardedClicked.Unsubscribe(this);
    e.bannerLoaded.Unsubscribe(this);
    e.bannerLoadFailed.Unsubscribe(this);
    e.bannerClicked.Unsubscribe(this);
    e.bannerScreenPresented.Unsubscribe(this);
    e.bannerScreenDismissed.Unsubscribe(this);
    e.bannerLeftApplication.Unsubscribe(this);
    // Cleared so that Sdk() no longer returns the old agent and a second call would skip this
    // block.
    subscribed_ = nullptr;
  }
  // A newer wrapper may have taken Current in its Awake; it must not be reset by the older one
  // going away.
  if (Current.get() == this) Current.reset();
}

void CC_Ads::OnApplicationPause(bool paused) { Sdk().OnApplicationPause(paused); }

// ---------------------------------------------------------------- interstitial

void CC_Ads::LoadInterstitialAd() {
  // Called from Start and again after each closed interstitial, so the next one is requested ahead
  // of its use.
  engine::Log("Ads: loading an interstitial");
  Sdk().LoadInterstitial();
}

// Returns nothing, so a caller cannot tell a shown ad from one that was not ready; the latter only
// leaves a log line.
void CC_Ads::ShowInterstitialAd() {
  if (Sdk().IsInterstitialReady()) {
    Sdk().ShowInterstitial();
  } else {
    engine::Log("Ads: interstitial not ready");
  }
}

void CC_Ads::InterstitialAdReadyEvent() { engine::Log("Ads: interstitial ready"); }
void CC_Ads::InterstitialAdLoadFailedEvent(const engine::AdError& e) {
  engine::Log("Ads: interstitial load failed (" + Describe(e) + ")");
}
void CC_Ads::InterstitialAdShowSucceededEvent() { engine::Log("Ads: interstitial shown"); }
void CC_Ads::InterstitialAdShowFailedEvent(const engine::AdError& e) {
  engine::Log("Ads: interstitial show failed (" + Describe(e) + ")");
}
void CC_Ads::InterstitialAdClickedEvent() { engine::Log("Ads: interstitial clicked"); }

void CC_Ads::InterstitialAdOpenedEvent() {
  engine::Time::SetTimeScale(0);  // the game waits under the ad
}

void CC_Ads::InterstitialAdClosedEvent() {
  // Sets the scale to 1 outright instead of restoring the value from before the ad, so a slower or
  // paused game resumes at normal speed.
  engine::Time::SetTimeScale(1);
  LoadInterstitialAd();
  engine::Log("Ads: interstitial closed");
}

// ---------------------------------------------------------------- rewarded video

void CC_Ads::ShowRewardedVideoAd(std::function<void()> callback) {
  engine::Log("Ads: rewarded video asked for");
  if (!Sdk().IsRewardedVideoAvailable()) {
    engine::Log("Ads: no rewarded video available");
    // The callback is dropped without being run, and the one stored by an earlier request stays in
    // place.
    return;
  }
  Sdk().ShowRewardedVideo();
  RewardedCompleteCallback = std::move(callback);
  isWatchedVideo = false;
}

void CC_Ads::RewardedVideoAdOpenedEvent() { engine::Log("Ads: rewarded video opened"); }

// Grants on closing, not on the reward event, so the action runs when the player is back in the
// game. It needs RewardedVideoAdRewardedEvent to have come first: opened, rewarded, closed runs
// the action, while opened, closed logs "before its reward" and returns.
void CC_Ads::RewardedVideoAdClosedEvent() {
  engine::Log(std::string("Ads: rewarded video closed") + (isWatchedVideo ? "" : " before its reward"));
  if (!isWatchedVideo) return;
  if (!RewardedCompleteCallback) {
    engine::Log("Ads: rewarded video watched, but no reward action is stored; nothing granted");
    return;
  }
  // Kept after the call: the same action runs again only after another watched video.
  RewardedCompleteCallback();
}

void CC_Ads::RewardedVideoAvailabilityChangedEvent(bool) {}
void CC_Ads::RewardedVideoAdStartedEvent() { engine::Log("Ads: rewarded video started"); }
void CC_Ads::RewardedVideoAdEndedEvent() { engine::Log("Ads: rewarded video ended"); }
void CC_Ads::RewardedVideoAdRewardedEvent(const std::string& rewardName) {
  // Stays true after the video closes; the next ShowRewardedVideoAd that finds a video sets it
  // back to false.
  isWatchedVideo = true;
  engine::Log("Ads: rewarded video rewarded (" + rewardName + ")");
}
void CC_Ads::RewardedVideoAdShowFailedEvent(const engine::AdError& e) {
  engine::Log("Ads: rewarded video show failed (" + Describe(e) + ")");
}
void CC_Ads::RewardedVideoAdClickedEvent(const std::string& rewardName) {
  engine::Log("Ads: rewarded video clicked (" + rewardName + ")");
}

// ---------------------------------------------------------------- banner

void CC_Ads::LoadBanner(int position) {
  // 1 is the top and 2 the bottom; other values are ignored without a log line.
  if (position != 1 && position != 2) return;
  Sdk().LoadBanner(position == 1 ? engine::BannerPosition::Top : engine::BannerPosition::Bottom);
}

void CC_Ads::ShowBanner() {
  // Without a loaded banner this only requests one at the bottom, the same position Start asks
  // for.
  if (isLoadedBanner) Sdk().DisplayBanner();
  else LoadBanner(2);
}

// Hides the banner and leaves isLoadedBanner set, so a later ShowBanner displays it again without
// a new load.
void CC_Ads::DestroyBanner() { Sdk().HideBanner(); }

void CC_Ads::BannerAdLoadedEvent() {
  // Switches ShowBanner from loading to displaying; the failure handler below leaves the flag as
  // it was.
  isLoadedBanner = true;
  engine::Log("Ads: banner loaded");
}
void CC_Ads::BannerAdLoadFailedEvent(const engine::AdError& e) {
  engine::Log("Ads: banner load failed (" + Describe(e) + ")");
}
void CC_Ads::BannerAdClickedEvent() { engine::Log("Ads: banner clicked"); }
void CC_Ads::BannerAdScreenPresentedEvent() { engine::Log("Ads: banner screen presented"); }
void CC_Ads::BannerAdScreenDismissedEvent() { engine::Log("Ads: banner screen dismissed"); }
void CC_Ads::BannerAdLeftApplicationEvent() { engine::Log("Ads: banner left the application"); }

SPANFOLK_REGISTER_COMPONENT(CC_Ads);
