#pragma once
// The desktop ad layer: what AdMediation::Agent() answers without a platform SDK. It shows the maker's
// own promotion (the promo source's card, else a built-in card for the maker's store page) in a
// full-screen overlay above every canvas of the game:
//   interstitial  a card whose close button appears after `closableAfter` real seconds
//   rewarded      a card with a countdown of `rewardSeconds` real seconds; running out rewards and
//                 closes it, closing earlier rewards nothing
//   banner        a strip at the top or bottom edge, `kBannerHeight` of a 1280-high screen; like a
//                 mediation banner it takes a fresh card every `kBannerRefreshSeconds` it is shown,
//                 and the promotion's first card as soon as there is one
// Loads take `loadSeconds` of real time and are filled at `fillRate` (0..1): a deterministic share,
// not a draw, so 0.5 fills every second load. Both are settings ("adFillRate", "adLoadSeconds").
// Rewarded videos load by themselves after Init and after each close, as mediation SDKs do; loads
// asked for before Init start with it.
//
// One per World (DesktopAdsSystem): its frame start advances the loads and the countdown by the
// frame's real time, then raises the events queued since the last frame.
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "engine/core/ref.h"
#include "engine/core/world.h"
#include "engine/platform/ad_mediation.h"

namespace engine {

class Button;
class Image;
class Text;

class DesktopAds : public AdMediation {
 public:
  enum class Showing { None, Interstitial, Rewarded };

  static constexpr float kBannerHeight = 110;   // canvas units of a 1280-high screen
  static constexpr int kSortingOrder = 30000;   // above every canvas of the game
  static constexpr int kNoFill = 509;
  static constexpr int kNotReady = 520;
  static constexpr int kBadAppKey = 501;
  static constexpr float kRetrySeconds = 1;  // a rewarded video that found no fill is asked for again
  static constexpr float kBannerRefreshSeconds = 30;

  float fillRate = 1;
  float loadSeconds = 1;
  float closableAfter = 2;
  float rewardSeconds = 5;

  // `world` is where the overlay lives; null makes a layer that never delivers anything.
  explicit DesktopAds(World* world);
  ~DesktopAds() override;
  DesktopAds(const DesktopAds&) = delete;
  DesktopAds& operator=(const DesktopAds&) = delete;

  // The layer of a World (made on first use, with the settings' fill rate and load time).
  static DesktopAds& Of(World& world);

  // ---- AdMediation ----
  std::string AdvertiserId() override;
  void ValidateIntegration() override;
  void SetClientSideCallbacks(bool on) override;
  void SetUserId(const std::string& userId) override;
  void Init(const std::string& appKey) override;
  void LoadInterstitial() override;
  bool IsInterstitialReady() override;
  void ShowInterstitial() override;
  bool IsRewardedVideoAvailable() override;
  void ShowRewardedVideo() override;
  void LoadBanner(BannerPosition position) override;
  void DisplayBanner() override;
  void HideBanner() override;
  void OnApplicationPause(bool paused) override;
  float BannerShareTop() const override;
  float BannerShareBottom() const override;

  // ---- the frame ----
  // Advances loads and the open ad by `realSeconds`, then raises the queued events in order.
  void Advance(float realSeconds);

  // ---- what a player sees and does (tests and the headless player use these too) ----
  Showing showing() const { return showing_; }
  bool canClose() const;
  float secondsOpen() const { return openFor_; }
  // The countdown's whole seconds left, as the overlay shows them.
  int rewardSecondsLeft() const;
  // The close button; refused (false) while it is not shown yet.
  bool Close();
  // A tap on the ad (or the banner): the click event, and the promoted link opened.
  bool TapAd();
  bool TapBanner();
  bool bannerShown() const { return bannerVisible_ && bannerLoaded_; }
  BannerPosition bannerPosition() const { return bannerPosition_; }
  bool initialised() const { return initialised_; }
  bool paused() const { return paused_; }
  // The card an ad opened with, and the banner's.
  const PromoCard& card() const { return card_; }
  const PromoCard& bannerCard() const { return bannerCard_; }
  // The built-in card: the maker's store page.
  static PromoCard BuiltInCard();

 private:
  enum class Load { Idle, Loading, Ready };
  struct Loader {
    Load state = Load::Idle;
    float left = 0;      // real seconds until the load answers
    float credit = 0;    // fill share carried between loads
    bool waiting = false;  // asked for before Init: starts then
    std::function<void(AdError)> fail;
  };
  // Starts a load; false (with a failure event queued by `fail`) when it cannot start.
  void Start(Loader& loader, const std::function<void(AdError)>& fail);
  // Whether this answer is a fill, spending the share.
  bool Fill(Loader& loader);
  void Finish(Loader& loader, const std::function<void()>& ready, const std::function<void(AdError)>& fail);
  void Queue(std::function<void()> raise);
  // Loads that answer after `dt` more real seconds queue their events.
  void TickLoads(float dt);
  void Open(Showing what);
  void CloseOverlay();
  void BuildOverlay();
  void UpdateOverlay();
  void BuildBanner();
  void UpdateBanner();
  // The shown banner's card ages by `dt`; a built-in card is replaced by the first promotion card.
  void RefreshBanner(float dt);
  void OpenLink(const std::string& link);

  World* world_;
  std::deque<std::function<void()>> queue_;
  bool initialised_ = false;
  bool keyOk_ = false;
  bool clientCallbacks_ = false;
  bool paused_ = false;
  std::string userId_;
  Loader interstitial_, rewarded_, banner_;
  Showing showing_ = Showing::None;
  float openFor_ = 0;
  bool rewardGiven_ = false;
  PromoCard card_;
  bool cardBuiltIn_ = true;
  bool bannerLoaded_ = false;
  bool bannerVisible_ = false;
  BannerPosition bannerPosition_ = BannerPosition::Bottom;
  BannerPosition bannerLoading_ = BannerPosition::Bottom;
  PromoCard bannerCard_;
  bool bannerBuiltIn_ = true;
  float bannerAge_ = 0;
  float bannerAsked_ = 0;

  Ref<SceneObject> overlay_;
  Ref<SceneObject> card_obj_;
  Ref<Text> title_, countdown_, tag_, hint_, ctaLabel_;
  Ref<Image> icon_, progress_;
  Ref<Button> close_, cta_;
  Ref<SceneObject> banner_obj_;
  Ref<SceneObject> bannerStrip_;
  Ref<Text> bannerTitle_;
  Ref<Image> bannerIcon_;
};

// Gives each World its desktop ad layer and advances it at the start of every frame.
class DesktopAdsSystem : public WorldSystem {
 public:
  explicit DesktopAdsSystem(World& world);
  void BeginFrame() override;
  DesktopAds& ads() { return ads_; }

 private:
  DesktopAds ads_;
};

}  // namespace engine
