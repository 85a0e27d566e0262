#pragma once
// The ad wrapper: drives the advertising mediation layer (interstitial, rewarded video, banner) and
// turns its events into what the game needs: the game paused under an interstitial, the reward action
// of a rewarded video run once it was watched to its reward.
#include <functional>
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/platform/ad_mediation.h"
#include "engine/reflect/type_info.h"

class CC_Ads : public engine::Behaviour {
 public:
  static inline engine::Ref<CC_Ads> Current;
  static inline std::string sdkUniqueUserId = "VoloGame";
  // The layer's application key (setting "sdkAppKey"), the same on both platforms; read at creation.
  static inline std::string sdkAppKeyAndroid;
  static inline std::string sdkAppKeyIOS;

  bool isWatchedVideo = false;
  std::function<void()> RewardedCompleteCallback;
  bool isLoadedBanner = false;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  void OnApplicationPause(bool paused) override;

  void LoadInterstitialAd();
  void ShowInterstitialAd();
  void ShowRewardedVideoAd(std::function<void()> callback);
  // 1 top, 2 bottom; anything else does nothing.
  void LoadBanner(int position);
  void ShowBanner();
  void DestroyBanner();

  // ---- event handlers ----
  void InterstitialAdReadyEvent();
  void InterstitialAdLoadFailedEvent(const engine::AdError& error);
  void InterstitialAdShowSucceededEvent();
  void InterstitialAdShowFailedEvent(const engine::AdError& error);
  void InterstitialAdClickedEvent();
  void InterstitialAdOpenedEvent();
  void InterstitialAdClosedEvent();
  void RewardedVideoAdOpenedEvent();
  void RewardedVideoAdClosedEvent();
  void RewardedVideoAvailabilityChangedEvent(bool available);
  void RewardedVideoAdStartedEvent();
  void RewardedVideoAdEndedEvent();
  void RewardedVideoAdRewardedEvent(const std::string& rewardName);
  void RewardedVideoAdShowFailedEvent(const engine::AdError& error);
  void RewardedVideoAdClickedEvent(const std::string& rewardName);
  void BannerAdLoadedEvent();
  void BannerAdLoadFailedEvent(const engine::AdError& error);
  void BannerAdClickedEvent();
  void BannerAdScreenPresentedEvent();
  void BannerAdScreenDismissedEvent();
  void BannerAdLeftApplicationEvent();

  static void Reflect(engine::Fields<CC_Ads>& f) {}

 private:
  engine::AdMediation& Sdk();
  void Subscribe(engine::AdMediation& sdk);
  engine::AdMediation* subscribed_ = nullptr;
};
