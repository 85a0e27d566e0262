/*
 * Times the gap between interstitials from a remotely configured number of seconds. Update raises
 * isShowing when the time is up and then stands still until that flag is cleared.
 */
#include "game/services/ads_config.h"

#include "engine/time/time.h"
#include "game/services/net/net_manager.h"
#include "game/services/net/remote_config.h"

void AdsConfig::Awake() {
  Kiva_PersistentSingleton::Awake();
  // Only the instance that holds the singleton place listens for configuration.
  if (_instance.get() != this) return;
  VoloNetWork::NetManager::OnCallback.Subscribe(this, [this] { TakeConfig(); });
  subscribed_ = true;
}

void AdsConfig::OnDestroy() {
  if (subscribed_) VoloNetWork::NetManager::OnCallback.Unsubscribe(this);
  subscribed_ = false;
}

void AdsConfig::Start() {
  isShowing = false;
  TakeConfig();
}

void AdsConfig::TakeConfig() {
  timeAutoShowAds = RemoteConfigManager::Config().data.Ads_TimeAutoShow;
  timer = 0;
  // Zero or a negative value turns the gate off; 30 lets Update raise isShowing after 30 s.
  isAutoShowAds = timeAutoShowAds > 0;
}

void AdsConfig::Update() {
  if (!isAutoShowAds || isShowing) return;
  timer += engine::Time::deltaTime();
  if (timer >= static_cast<float>(timeAutoShowAds)) {
    timer = 0;
    isShowing = true;
  }
}

// The timer keeps its value while suspended: stopped at 12 of 30 s, it goes on from 12. A gate
// that was already off is not marked, so false does not turn it on.
void AdsConfig::OnHandlerWhenRewardAds(bool isReward) {
  if (isReward) {
    if (isAutoShowAds) {
      isAutoShowAds = false;
      isChangeByReward = true;
    }
  } else if (isChangeByReward) {
    isAutoShowAds = true;
    isChangeByReward = false;
  }
}

SPANFOLK_REGISTER_COMPONENT(AdsConfig);
