#pragma once
// The advertising mediation layer the game talks to: interstitials, rewarded videos and banners, with
// ready queries and events. A phone build installs its SDK's agent with SetAgent; everywhere else the
// desktop layer of the current World answers (engine/platform/desktop_ads.h), which shows the maker's
// own promotion in an overlay of its own.
//
// Events are raised on the main thread at the start of a frame, never from inside a call, so a handler
// may call the layer again.
#include <functional>
#include <optional>
#include <string>

#include "engine/core/event.h"

namespace engine {

// Where a banner sits. The numbers are the ones game code passes.
enum class BannerPosition { Top = 1, Bottom = 2 };

struct AdError {
  int code = 0;
  std::string description;
};

// One of the maker's own apps, as an ad shows it.
struct PromoCard {
  std::string title;       // the app's name
  std::string package;     // its package identifier
  std::string link;        // opened (through LinkOpener) when the ad is tapped
  std::string iconSprite;  // a sprite path the renderer draws (a resource path or a registered sprite); empty: none
};
// Asked each time an ad opens; nullopt (or no source) shows the built-in card.
using PromoSource = std::function<std::optional<PromoCard>()>;

struct AdEvents {
  // Interstitial.
  Event<> interstitialReady{"interstitial ready"};
  Event<AdError> interstitialLoadFailed{"interstitial load failed"};
  Event<> interstitialShowSucceeded{"interstitial show succeeded"};
  Event<AdError> interstitialShowFailed{"interstitial show failed"};
  Event<> interstitialClicked{"interstitial clicked"};
  Event<> interstitialOpened{"interstitial opened"};
  Event<> interstitialClosed{"interstitial closed"};
  // Rewarded video; the string is the placement's reward name.
  Event<> rewardedOpened{"rewarded video opened"};
  Event<> rewardedClosed{"rewarded video closed"};
  Event<bool> rewardedAvailabilityChanged{"rewarded video availability changed"};
  Event<> rewardedStarted{"rewarded video started"};
  Event<> rewardedEnded{"rewarded video ended"};
  Event<std::string> rewarded{"rewarded video rewarded"};
  Event<AdError> rewardedShowFailed{"rewarded video show failed"};
  Event<std::string> rewardedClicked{"rewarded video clicked"};
  // Banner.
  Event<> bannerLoaded{"banner loaded"};
  Event<AdError> bannerLoadFailed{"banner load failed"};
  Event<> bannerClicked{"banner clicked"};
  Event<> bannerScreenPresented{"banner screen presented"};
  Event<> bannerScreenDismissed{"banner screen dismissed"};
  Event<> bannerLeftApplication{"banner left application"};
};

class AdMediation {
 public:
  virtual ~AdMediation() = default;

  virtual std::string AdvertiserId() = 0;
  virtual void ValidateIntegration() = 0;
  virtual void SetClientSideCallbacks(bool on) = 0;
  virtual void SetUserId(const std::string& userId) = 0;
  virtual void Init(const std::string& appKey) = 0;

  virtual void LoadInterstitial() = 0;
  virtual bool IsInterstitialReady() = 0;
  virtual void ShowInterstitial() = 0;

  virtual bool IsRewardedVideoAvailable() = 0;
  virtual void ShowRewardedVideo() = 0;

  // A banner of the standard size; it appears once loaded, until hidden.
  virtual void LoadBanner(BannerPosition position) = 0;
  virtual void DisplayBanner() = 0;
  virtual void HideBanner() = 0;

  virtual void OnApplicationPause(bool paused) = 0;

  // The share of the screen's height a shown banner covers at each edge, so layouts can leave room.
  virtual float BannerShareTop() const { return 0; }
  virtual float BannerShareBottom() const { return 0; }

  AdEvents& events() { return events_; }

  // The agent game code uses: the installed one, else the desktop layer of the current World (a
  // silent one when there is no World).
  static AdMediation& Agent();
  // Not owned; null goes back to the desktop layer.
  static void SetAgent(AdMediation* agent);

  // What the desktop layer's ads promote; the cross-promotion service fills it.
  static void SetPromoSource(PromoSource source);
  static std::optional<PromoCard> Promo();

 private:
  AdEvents events_;
};

}  // namespace engine
