/*
 * Passes the game's ad, link and rating requests on to the ad wrapper and the link opener,
 * deciding on the way whether an interstitial may be shown. A request goes through the cheat
 * switch, then the time gate, and where that gate is not in charge, the counter rule fed by the
 * remote configuration. The ad wrapper is looked up afresh on each call and may be absent, so game
 * code can call these methods in a run without ads. Awake settles which copy is the live one
 * before Start loads the banner.
 */
#include "game/services/cc_interface.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/platform/device_info.h"
#include "engine/platform/link_opener.h"
#include "engine/platform/settings.h"
#include "engine/time/time.h"
#include "engine/ui/ui_action.h"
#include "game/home/data_manager.h"
#include "game/services/ads_config.h"
#include "game/services/cc_ads.h"
#include "game/services/net/log_manager.h"
#include "game/services/net/remote_config.h"
#include "game/ultils/cheat_setting.h"

using Spanfolk::Home::GameManager::DataManager;
using Spanfolk::Ultils::CheatSetting;

namespace {

// Returns nothing, so the log lines its callers write afterwards record a request that passed the
// gates, not an ad that was seen.
void ShowInterstitial() {
  if (CC_Ads* ads = CC_Ads::Current.get()) ads->ShowInterstitialAd();
  else engine::Log("Ads: no ad wrapper in this run; interstitial not shown");
}
}  // namespace

void CC_Interface::Awake() {
  if (current && current.get() != this) {
    // At once: the ad wrapper and the time gate beside it must not wake and take over.
    if (engine::World* world = engine::World::Current()) world->DestroyImmediate(&gameObject());
    // Leaves before the assignment below, so `current` keeps pointing at the first copy.
    return;
  }
  current = this;
}

void CC_Interface::Start() {
  LoadBanner(2);
  ShowBanner();
}

// True at every k-th count from level f on, and at level f whatever the count. With k = 3 and f =
// 5: c = 6 at level 7 passes, c = 7 at level 7 does not, c = 7 at level 5 passes, c = 6 at level 4
// does not.
bool CC_Interface::CounterAllows(int c, int k, int f, int level) {
  if (k < 1) {
    // Only a configuration stored by an older build can hold this; every level then counts.
    engine::LogWarning("Ads: indexShowAds " + std::to_string(k) + " is below 1; counted as 1");
    // Must come before the remainder below, since c % 0 is undefined.
    k = 1;
  }
  return (c % k == 0 && level >= f) || level == f;
}

void CC_Interface::ShowInterAds(const std::string& where, int level, bool isConfigRemote) {
  // The interstitial switch counts only while cheats are on; otherwise its value is ignored.
  if (CheatSetting::cheatOn && !CheatSetting::interAdsOn) return;
  AdsConfig* gate = AdsConfig::Instance();
  // In automatic mode the time gate decides alone: `isConfigRemote` and the counter are not looked
  // at, and no LogAds entry is written.
  if (gate && gate->IsAutoShowAds()) {
    // The flag is read as permission: true means an ad is due now, not that one is on screen.
    if (!gate->isShowing) {
      engine::Log("not enough time to show auto ads");
      return;
    }
    ShowInterstitial();
    // Uses up the permission, so further calls stop at the check above for as long as the flag
    // stays false.
    gate->isShowing = false;
    engine::Log("Show inter auto ads: " + where + " " + std::to_string(level));
    return;
  }
  if (!isConfigRemote) {
    ShowInterstitial();
    engine::Log("Show inter ads");
    LogManager::LogAds(AdsType::Interstitial, where, level);
    return;
  }
  const DataRemote& remote = RemoteConfigManager::Config().data;
  // A refusal here is silent: neither a log line nor an analytics entry.
  if (!CounterAllows(DataManager::ShowAdsInterIndex(), remote.indexShowAds, remote.levelFirstShowAds, level)) return;
  ShowInterstitial();
  engine::Log("Show inter jump ads: " + where + " " + std::to_string(level));
  LogManager::LogAds(AdsType::Interstitial, where, level);
}

// The callback is handed over to the wrapper. Without a wrapper it is dropped unrun, so the caller
// must not wait for it.
void CC_Interface::ShowRewardAds(std::function<void()> callback, const std::string& where, int level) {
  engine::Log("Show reward ads");
  if (CC_Ads* ads = CC_Ads::Current.get()) ads->ShowRewardedVideoAd(std::move(callback));
  else engine::Log("Ads: no ad wrapper in this run; rewarded video not shown");
}

void CC_Interface::LoadBanner(int position) {
  // The wrapper ignores positions other than 1 and 2, so a 0 or a 7 is turned into 2 here and
  // still gives a banner.
  if (CC_Ads* ads = CC_Ads::Current.get()) ads->LoadBanner(position == 1 ? 1 : 2);
}

void CC_Interface::ShowBanner(const std::string&, int) {
  if (CC_Ads* ads = CC_Ads::Current.get()) ads->ShowBanner();
}

void CC_Interface::DestroyBanner() {
  if (CC_Ads* ads = CC_Ads::Current.get()) ads->DestroyBanner();
}

// ---------------------------------------------------------------- links

std::string CC_Interface::DeveloperPage() {
  return engine::LinkOpener::DeveloperPage();
}

std::string CC_Interface::GroupAppLink() {
  const std::string prefix = engine::Settings::GetString("groupAppLink");
  // A missing prefix gives an empty result rather than a bare group id, which is how JoinGroup
  // knows there is nothing to open.
  return prefix.empty() ? std::string() : prefix + engine::Settings::GetString("groupId");
}

std::string CC_Interface::GroupWebPage() {
  const std::string prefix = engine::Settings::GetString("groupWebPage");
  return prefix.empty() ? std::string() : prefix + engine::Settings::GetString("groupId");
}

void CC_Interface::OpenUpdate() { engine::LinkOpener::Open(engine::LinkOpener::StorePage(engine::DeviceInfo::PackageIdentifier())); }

void CC_Interface::OpenMoreGame() { engine::LinkOpener::Open(DeveloperPage()); }

void CC_Interface::OnOpenGamePush() {
  if (!linkPush.empty()) engine::LinkOpener::Open(linkPush);
}

// Tries the group's app link first and the web page second. With no app link configured, hardly
// any time passes between the two clock readings, so the web page is opened.
void CC_Interface::JoinGroup() {
  const float before = engine::Time::timeSinceLevelLoad();
  const std::string app = GroupAppLink();
  if (!app.empty()) engine::LinkOpener::Open(app);
  // The group's app took the screen when time went on meanwhile; otherwise the web page stands in.
  if (engine::Time::timeSinceLevelLoad() - before <= 1) {
    const std::string web = GroupWebPage();
    if (!web.empty()) engine::LinkOpener::Open(web);
  }
}

void CC_Interface::RateInApp() { StartSequence(OpenStorePage()); }

void CC_Interface::ShowReviewInApp() { StartSequence(OpenStorePage()); }

// Has no wait in it; the co_return makes it a sequence that StartSequence can take.
engine::Sequence CC_Interface::OpenStorePage() {
  const std::string package = engine::DeviceInfo::PackageIdentifier();
  engine::Log("RATE IN GOOGLE PLAY");
  engine::Log("package" + package);
  engine::LinkOpener::Open(engine::LinkOpener::StorePage(package));
  co_return;
}

SPANFOLK_REGISTER_COMPONENT(CC_Interface);
SPANFOLK_UI_ACTION(CC_Interface, OpenUpdate);
SPANFOLK_UI_ACTION(CC_Interface, OpenMoreGame);
SPANFOLK_UI_ACTION(CC_Interface, OnOpenGamePush);
SPANFOLK_UI_ACTION(CC_Interface, JoinGroup);
SPANFOLK_UI_ACTION(CC_Interface, RateInApp);
SPANFOLK_UI_ACTION(CC_Interface, ShowReviewInApp);
