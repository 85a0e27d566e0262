#pragma once
// The interstitial time gate: with the remote Ads_TimeAutoShow above 0, interstitials are allowed
// once that many seconds of game time have passed since the last one, instead of by the won-level
// counter. Taken again from every fresh remote configuration.
#include "engine/reflect/type_info.h"
#include "game/services/singleton.h"

class AdsConfig : public VoloSDK::Singleton::Kiva_PersistentSingleton<AdsConfig> {
 public:
  int timeAutoShowAds = 0;
  float timer = 0;
  bool isShowing = false;
  bool isChangeByReward = false;

  bool IsAutoShowAds() const { return isAutoShowAds; }

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // true suspends time-gating while it is on; false brings back what such a call suspended.
  void OnHandlerWhenRewardAds(bool isReward);
  // Reads Ads_TimeAutoShow and starts the timer from 0.
  void TakeConfig();

  static void Reflect(engine::Fields<AdsConfig>& f) {}

 private:
  bool isAutoShowAds = false;
  bool subscribed_ = false;
};
