/*
 * Plays out ad loads, showings and clicks on the desktop with UI objects made in a World. Requests
 * go through Start, time passes in Advance, and Finish settles whether a load is filled. Outcomes
 * reach the game as closures in queue_, which Advance raises after it has moved the loads, the
 * banner and the open ad. The overlay and the banner strip are built when first needed, then
 * switched on and off. No load runs until Init has accepted a key, and a layer without a World
 * delivers nothing.
 */
#include "engine/platform/desktop_ads.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/core/log.h"
#include "engine/net/redact.h"
#include "engine/platform/link_opener.h"
#include "engine/platform/settings.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace engine {

namespace {

// Shared by all Worlds. The installed agent is a bare pointer that nothing here deletes, so it has
// to outlive its use or be taken out with SetAgent(nullptr).
struct AgentState {
  AdMediation* installed = nullptr;
  PromoSource promo;
};
// The function-local static is made on the first call, so code running during static
// initialisation can already install an agent or a source.
AgentState& A() {
  static AgentState s;
  return s;
}

// A number setting within [lo, hi]; the fallback (with one warning) when it is anything else.
float NumberSetting(const char* key, float fallback, float lo, float hi) {
  const Settings::json v = Settings::Get(key);
  if (v.is_null()) return fallback;
  // Written as a negated range test so that NaN, for which both comparisons are false, falls back
  // too.
  if (!v.is_number() || !(v.get<double>() >= lo && v.get<double>() <= hi)) {
    LogWarning(std::string("Settings: '") + key + "' must be a number from " + std::to_string(lo) + " to " +
               std::to_string(hi) + "; using " + std::to_string(fallback));
    return fallback;
  }
  return v.get<float>();
}

// A card from outside is shown in its first characters only.
std::string Cut(const std::string& s, size_t max) {
  if (s.size() <= max) return s;
  // Lengths are bytes, and three are kept for the dots: with max 60 a longer text keeps at most
  // 57. If the byte at 57 continues a character, the cut steps back to that character's first byte
  // and drops it whole. The subtraction is unsigned, so max must be at least 3.
  size_t cut = max - 3;
  while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;  // whole UTF-8 characters
  return s.substr(0, cut) + "...";
}

// Where both anchors are equal, size is the rectangle's own size; where they span the parent, it
// is added to the parent's, so {0, 0} fills it.
RectTransform* Rect(World& w, const std::string& name, Transform* parent, glm::vec2 anchorMin, glm::vec2 anchorMax,
                    glm::vec2 pivot, glm::vec2 pos, glm::vec2 size) {
  SceneObject* obj = w.CreateObject(name, parent);
  auto* rt = obj->AddComponent<RectTransform>();
  rt->SetAnchors(anchorMin, anchorMax);
  rt->SetPivot(pivot);
  rt->SetAnchoredPosition(pos);
  rt->SetSizeDelta(size);
  return rt;
}

// Touch is off unless asked for, so pictures laid over a button or the dim leave the press to what
// is behind them.
Image* AddImage(RectTransform* rt, glm::vec4 color, const std::string& sprite = {}, bool touch = false) {
  auto* img = rt->gameObject().AddComponent<Image>();
  img->sprite = sprite;
  img->SetColor(color);
  img->raycastTarget = touch;
  return img;
}

Text* AddText(RectTransform* rt, const std::string& s, int size, glm::vec4 color, TextAnchor align = TextAnchor::MiddleCenter) {
  auto* t = rt->gameObject().AddComponent<Text>();
  t->text = s;
  t->fontSize = size;
  t->alignment = align;
  t->SetColor(color);
  return t;
}

SceneObject* OverlayCanvas(World& w, const std::string& name, int order) {
  SceneObject* root = w.CreateObject(name);
  root->AddComponent<RectTransform>();
  auto* canvas = root->AddComponent<Canvas>();
  canvas->sortingOrder = order;
  auto* scaler = root->AddComponent<CanvasScaler>();
  scaler->uiScaleMode = ScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {720, 1280};
  scaler->matchWidthOrHeight = 1;  // canvas units are a share of the height: the banner's share is fixed
  w.DontDestroyOnLoad(root);
  return root;
}

constexpr glm::vec4 kInk{0.13f, 0.16f, 0.22f, 1};
constexpr glm::vec4 kWhite{1, 1, 1, 1};
constexpr glm::vec4 kAccent{0.98f, 0.66f, 0.15f, 1};

}  // namespace

// ---------------------------------------------------------------- the agent

AdMediation& AdMediation::Agent() {
  // An installed agent wins over the current World's layer. With neither, callers still get an
  // object: its null World makes Start, Queue and Advance return at once.
  if (A().installed) return *A().installed;
  if (World* w = World::Current()) return DesktopAds::Of(*w);
  static DesktopAds silent(nullptr);
  return silent;
}

void AdMediation::SetAgent(AdMediation* agent) { A().installed = agent; }

void AdMediation::SetPromoSource(PromoSource source) { A().promo = std::move(source); }

// A missing source and one that throws a std::exception both come back as nullopt, so callers have
// a single case in which to fall back.
std::optional<PromoCard> AdMediation::Promo() {
  if (!A().promo) return std::nullopt;
  try {
    return A().promo();
  } catch (const std::exception& e) {
    LogError(std::string("Ad layer: the promotion source failed (") + e.what() + "); the built-in card is shown");
  }
  return std::nullopt;
}

// ---------------------------------------------------------------- desktop layer

DesktopAdsSystem::DesktopAdsSystem(World& world) : WorldSystem(world), ads_(&world) {}

void DesktopAdsSystem::BeginFrame() { ads_.Advance(world_.time().unscaledDeltaTime); }

DesktopAds& DesktopAds::Of(World& world) { return world.GetSystem<DesktopAdsSystem>().ads(); }

DesktopAds::DesktopAds(World* world) : world_(world) {
  if (!world_) return;
  // Read once per layer: a setting changed later does not reach a layer that already exists,
  // though the public fields can still be set directly.
  fillRate = NumberSetting("adFillRate", 1, 0, 1);
  loadSeconds = NumberSetting("adLoadSeconds", 1, 0, 600);
}

DesktopAds::~DesktopAds() = default;

PromoCard DesktopAds::BuiltInCard() {
  PromoCard card;
  card.title = "More games from our studio";
  card.link = LinkOpener::DeveloperPage();
  card.iconSprite = "Sprites/UI/HomeHero";
  return card;
}

std::string DesktopAds::AdvertiserId() { return "00000000-0000-0000-0000-000000000000"; }

void DesktopAds::ValidateIntegration() {
  Log("Ad layer: desktop ads of our own promotion (fill " + std::to_string(fillRate) + ", loads take " +
      std::to_string(loadSeconds) + " s)");
}

void DesktopAds::SetClientSideCallbacks(bool on) { clientCallbacks_ = on; }

void DesktopAds::SetUserId(const std::string& userId) { userId_ = userId; }

void DesktopAds::Init(const std::string& appKey) {
  // Set before the Start calls below, which would otherwise put the loads back to waiting.
  initialised_ = true;
  keyOk_ = appKey.size() == 9 && std::all_of(appKey.begin(), appKey.end(), [](unsigned char c) {
             return std::isdigit(c) || (c >= 'a' && c <= 'f');
           });
  if (!keyOk_) LogError("Ad layer: the app key must be 9 lowercase hexadecimal characters; no ad will load");
  // Only these two can be waiting: rewarded videos are started by the layer itself, for the first
  // time at the end of this method.
  for (Loader* l : {&interstitial_, &banner_})
    if (l->waiting) {
      l->waiting = false;
      Start(*l, l->fail);
    }
  if (keyOk_) Start(rewarded_, [](AdError) {});
}

void DesktopAds::Queue(std::function<void()> raise) {
  // Dropped without a World, because Advance then never drains the queue and it would only grow.
  if (world_) queue_.push_back(std::move(raise));
}

// Moves an idle loader to Loading, or parks the request until Init. After a refused key the loader
// stays Idle and just the failure event is queued. A request made while a load runs or an ad is
// ready is ignored without an event.
void DesktopAds::Start(Loader& loader, const std::function<void(AdError)>& fail) {
  if (!world_) return;
  if (!initialised_) {
    loader.waiting = true;
    loader.fail = fail;
    return;
  }
  if (!keyOk_) {
    Queue([fail] { fail({kBadAppKey, "invalid app key"}); });
    return;
  }
  if (loader.state != Load::Idle) return;  // one load at a time; a ready ad stays ready
  loader.state = Load::Loading;
  loader.left = loadSeconds;
  // Passing 0 lets this loader answer without moving the clocks of the others.
  if (loader.left <= 0) TickLoads(0);  // an instant load is ready before the call returns
}

bool DesktopAds::Fill(Loader& loader) {
  // Each answer adds the share, and a whole unit buys a fill. At 0.4 the credit runs 0.4, 0.8,
  // 1.2: the third load fills and 0.2 carries over to the next.
  loader.credit += std::clamp(fillRate, 0.0f, 1.0f);
  // The tolerance keeps rounding in such sums from delaying a fill by one load; the max below then
  // stops the leftover from going negative.
  if (loader.credit + 1e-4f < 1) return false;
  loader.credit = std::max(0.0f, loader.credit - 1);
  return true;
}

// The state changes now but the event waits in the queue, so an ad can already test as ready
// shortly before its ready event is raised.
void DesktopAds::Finish(Loader& loader, const std::function<void()>& ready, const std::function<void(AdError)>& fail) {
  if (Fill(loader)) {
    loader.state = Load::Ready;
    Queue(ready);
  } else {
    loader.state = Load::Idle;
    Queue([fail] { fail({kNoFill, "no fill"}); });
  }
}

void DesktopAds::LoadInterstitial() {
  Start(interstitial_, [this](AdError e) { events().interstitialLoadFailed.Raise(e); });
}

// A loaded ad does not count as ready while another is open, so two never overlap.
bool DesktopAds::IsInterstitialReady() { return interstitial_.state == Load::Ready && showing_ == Showing::None; }

void DesktopAds::ShowInterstitial() {
  if (!IsInterstitialReady()) {
    Queue([this] { events().interstitialShowFailed.Raise({kNotReady, "no interstitial is ready"}); });
    return;
  }
  // The ad is spent on opening. Nothing here loads the next interstitial, so the game has to ask
  // again, unlike rewarded videos, which reload after closing.
  interstitial_.state = Load::Idle;
  Open(Showing::Interstitial);
  Queue([this] {
    events().interstitialOpened.Raise();
    events().interstitialShowSucceeded.Raise();
  });
}

bool DesktopAds::IsRewardedVideoAvailable() { return rewarded_.state == Load::Ready && showing_ == Showing::None; }

void DesktopAds::ShowRewardedVideo() {
  if (!IsRewardedVideoAvailable()) {
    Queue([this] { events().rewardedShowFailed.Raise({kNotReady, "no rewarded video is available"}); });
    return;
  }
  rewarded_.state = Load::Idle;
  Open(Showing::Rewarded);
  Queue([this] {
    // Availability goes false first, so handlers of the opened event already know that this video
    // is spent.
    events().rewardedAvailabilityChanged.Raise(false);
    events().rewardedOpened.Raise();
    events().rewardedStarted.Raise();
  });
}

void DesktopAds::LoadBanner(BannerPosition position) {
  if (position != BannerPosition::Top && position != BannerPosition::Bottom) return;
  // Kept apart from bannerPosition_, which changes only when the load arrives: until then the old
  // strip stays at its edge.
  bannerLoading_ = position;
  // A banner already up moves to the asked edge once the new one arrives.
  if (banner_.state == Load::Ready) banner_.state = Load::Idle;
  Start(banner_, [this](AdError e) { events().bannerLoadFailed.Raise(e); });
  // Asking for a banner undoes an earlier HideBanner. A HideBanner after this call holds, as the
  // arriving banner only reads the flag.
  bannerVisible_ = true;
}

void DesktopAds::DisplayBanner() {
  // Before the first banner has arrived this just records the wish, since bannerShown also needs
  // bannerLoaded_.
  bannerVisible_ = true;
  UpdateBanner();
}

void DesktopAds::HideBanner() {
  bannerVisible_ = false;
  UpdateBanner();
}

void DesktopAds::OnApplicationPause(bool paused) {
  if (paused_ == paused) return;
  paused_ = paused;
  Log(std::string("Ad layer: app ") + (paused ? "paused; the open ad waits" : "resumed"));
}

float DesktopAds::BannerShareTop() const {
  // A share of the screen height: 110 / 1280 is about 0.086, which on a canvas 1920 units high
  // comes to 165.
  return bannerShown() && bannerPosition_ == BannerPosition::Top ? kBannerHeight / 1280.0f : 0;
}

float DesktopAds::BannerShareBottom() const {
  return bannerShown() && bannerPosition_ == BannerPosition::Bottom ? kBannerHeight / 1280.0f : 0;
}

void DesktopAds::TickLoads(float dt) {
  auto tick = [dt](Loader& l) {
    // Only a running load counts down, so an idle or ready one cannot answer again. The tolerance
    // below lets a load answer in the frame where rounding leaves a trace of its time, not one
    // frame later.
    if (l.state != Load::Loading) return false;
    l.left -= dt;
    return l.left <= 1e-5f;
  };
  if (tick(interstitial_))
    Finish(interstitial_, [this] { events().interstitialReady.Raise(); },
           [this](AdError e) { events().interstitialLoadFailed.Raise(e); });
  if (tick(rewarded_)) {
    Finish(rewarded_, [this] { events().rewardedAvailabilityChanged.Raise(true); }, [](AdError) {});
    // Without a fill a video is asked for again a little later, as mediation keeps trying.
    if (rewarded_.state == Load::Idle) {
      rewarded_.state = Load::Loading;
      // With loadSeconds 0 this still waits a full second, so an unfilled video is not tried again
      // every frame.
      rewarded_.left = std::max(loadSeconds, kRetrySeconds);
    }
  }
  if (tick(banner_)) {
    // Copied now, because a LoadBanner for the other edge may change bannerLoading_ before the
    // queued closure runs.
    const BannerPosition at = bannerLoading_;
    Finish(banner_,
           [this, at] {
             bannerLoaded_ = true;
             bannerPosition_ = at;
             const auto promo = Promo();
             bannerCard_ = promo.value_or(BuiltInCard());
             bannerBuiltIn_ = !promo;
             bannerAge_ = bannerAsked_ = 0;
             // Comes before the event, so a handler that reads the banner's share already gets the
             // new one.
             UpdateBanner();
             events().bannerLoaded.Raise();
           },
           [this](AdError e) { events().bannerLoadFailed.Raise(e); });
  }
}

void DesktopAds::Advance(float realSeconds) {
  if (!world_) return;
  // Also catches NaN, which would otherwise stay in openFor_ and the load clocks.
  if (!(realSeconds >= 0)) realSeconds = 0;
  // A pause stops the clocks only; queued events are still raised below.
  const float dt = paused_ ? 0 : realSeconds;
  TickLoads(dt);
  RefreshBanner(dt);
  if (showing_ != Showing::None) {
    openFor_ += dt;
    if (showing_ == Showing::Rewarded && !rewardGiven_ && openFor_ + 1e-5f >= rewardSeconds) {
      rewardGiven_ = true;
      const std::string name = "desktop reward";
      // Sets showing_ back to None, so the UpdateOverlay call below has nothing left to draw.
      CloseOverlay();
      Queue([this, name] {
        events().rewardedEnded.Raise();
        events().rewarded.Raise(name);
        events().rewardedClosed.Raise();
      });
      // Has to follow the Queue call: with loadSeconds 0 it queues the availability event at once,
      // which then still comes after the closed event.
      Start(rewarded_, [](AdError) {});
    }
    UpdateOverlay();
  }

  // Handlers may call the layer again: what they queue waits for the next frame.
  std::deque<std::function<void()>> now;
  // The swap also keeps the loop's iterators valid when a handler adds to queue_.
  now.swap(queue_);
  for (auto& raise : now) raise();
}

void DesktopAds::RefreshBanner(float dt) {
  if (!bannerShown()) return;
  // Both clocks run only while the banner is shown, so hiding it freezes the 30 seconds.
  bannerAge_ += dt;
  bannerAsked_ += dt;
  // A built-in card asks once a second for the promotion (the list may have arrived meanwhile).
  const bool due = bannerAge_ >= kBannerRefreshSeconds || (bannerBuiltIn_ && bannerAsked_ >= kRetrySeconds);
  if (!due) return;
  bannerAsked_ = 0;
  if (auto promo = Promo()) {
    bannerCard_ = *promo;
    bannerBuiltIn_ = false;
    bannerAge_ = 0;
  } else if (bannerAge_ >= kBannerRefreshSeconds) {
    // There is no promotion to change to, so the present card stays and the period starts over.
    bannerAge_ = 0;
  }
  UpdateBanner();
}

bool DesktopAds::canClose() const {
  // A rewarded video can be closed from its first moment, at the cost of the reward; an
  // interstitial has to reach closableAfter.
  if (showing_ == Showing::Rewarded) return true;
  return showing_ == Showing::Interstitial && openFor_ + 1e-5f >= closableAfter;
}

int DesktopAds::rewardSecondsLeft() const {
  if (showing_ != Showing::Rewarded) return 0;
  // Rounds up: 5 seconds start at 5, and after 1.2 s the 3.8 left show as 4. The small subtraction
  // keeps a rounding trace such as 3.00001 from showing as 4.
  return std::max(0, static_cast<int>(std::ceil(rewardSeconds - openFor_ - 1e-4f)));
}

bool DesktopAds::Close() {
  if (!canClose()) return false;
  const Showing was = showing_;
  CloseOverlay();
  if (was == Showing::Interstitial) {
    Queue([this] { events().interstitialClosed.Raise(); });
  } else {
    // Raises no reward: a video that has run its full time is closed in Advance, and the reward
    // event is queued there.
    Queue([this] { events().rewardedClosed.Raise(); });
    Start(rewarded_, [](AdError) {});
  }
  return true;
}

bool DesktopAds::TapAd() {
  if (showing_ == Showing::None) return false;
  const Showing was = showing_;
  Queue([this, was] {
    if (was == Showing::Interstitial) events().interstitialClicked.Raise();
    else events().rewardedClicked.Raise("desktop reward");
  });
  // The link opens at once, while the click event waits for Advance. The ad stays open and its
  // clock runs on.
  OpenLink(card_.link);
  return true;
}

bool DesktopAds::TapBanner() {
  if (!bannerShown()) return false;
  // Queued whether or not a link opens, since OpenLink reports nothing back.
  Queue([this] {
    events().bannerClicked.Raise();
    events().bannerScreenPresented.Raise();
    events().bannerLeftApplication.Raise();
    events().bannerScreenDismissed.Raise();
  });
  OpenLink(bannerCard_.link);
  return true;
}

void DesktopAds::OpenLink(const std::string& link) {
  if (link.empty()) return;
  LinkOpener::Open(link);  // refuses anything but web and store links, with its own line
}

void DesktopAds::Open(Showing what) {
  showing_ = what;
  openFor_ = 0;
  rewardGiven_ = false;
  // Picked once per showing, so the card's text and link cannot change while the ad is open.
  const auto promo = Promo();
  card_ = promo.value_or(BuiltInCard());
  cardBuiltIn_ = !promo;
  BuildOverlay();
  if (overlay_) overlay_->SetActive(true);
  UpdateOverlay();
}

void DesktopAds::CloseOverlay() {
  showing_ = Showing::None;
  if (overlay_) overlay_->SetActive(false);
}

// ---------------------------------------------------------------- the overlay

void DesktopAds::BuildOverlay() {
  if (overlay_ || !world_) return;
  World& w = *world_;
  SceneObject* root = OverlayCanvas(w, "AdOverlay", kSortingOrder);
  overlay_ = root;
  Transform* t = &root->transform();
  // The dim catches every touch: nothing under the ad is pressed.
  AddImage(Rect(w, "AdDim", t, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}), {0.04f, 0.05f, 0.09f, 0.94f}, {}, true);

  // On the 1280-high canvas the card is centred at 640 + 90 = 730 and reaches from 320 to 1140.
  // The countdown below ends at 236 + 70 = 306 and the close button above starts at 1280 - 24 -
  // 104 = 1152, so neither overlaps it.
  RectTransform* card = Rect(w, "AdCard", t, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 90}, {600, 820});
  card_obj_ = &card->gameObject();
  AddImage(card, kWhite, "Sprites/UI/Panel");
  Transform* c = &card->transform();
  tag_ = AddText(Rect(w, "AdTag", c, {0, 1}, {0, 1}, {0, 1}, {28, -24}, {520, 44}), "AD", 30, {0.5f, 0.52f, 0.58f, 1},
                 TextAnchor::MiddleLeft);
  icon_ = AddImage(Rect(w, "AdIcon", c, {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -110}, {320, 320}), kWhite);
  icon_->preserveAspect = true;
  title_ = AddText(Rect(w, "AdTitle", c, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -120}, {520, 130}), "", 44, kInk);
  RectTransform* cta = Rect(w, "AdPlay", c, {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 60}, {380, 120});
  AddImage(cta, kAccent, "Sprites/UI/ButtonPill", true);
  cta_ = cta->gameObject().AddComponent<Button>();
  cta_->onClick.Subscribe(this, [this] { TapAd(); });
  ctaLabel_ = AddText(Rect(w, "Label", &cta->transform(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}), "", 44, kWhite);

  RectTransform* bar = Rect(w, "AdProgress", t, {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 190}, {600, 24});
  AddImage(bar, {1, 1, 1, 0.25f});
  // A child of the bar, so UpdateOverlay hides both by switching off the parent.
  progress_ = AddImage(Rect(w, "Fill", &bar->transform(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}), kAccent);
  progress_->type = ImageType::Filled;
  progress_->fillMethod = FillMethod::Horizontal;
  countdown_ = AddText(Rect(w, "AdCountdown", t, {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 236}, {640, 70}), "", 40, kWhite);
  hint_ = AddText(Rect(w, "AdHint", t, {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 130}, {640, 44}),
                  "Closing early gives no reward", 28, {0.8f, 0.83f, 0.9f, 1});

  RectTransform* close = Rect(w, "AdClose", t, {1, 1}, {1, 1}, {1, 1}, {-24, -24}, {104, 104});
  AddImage(close, {0.9f, 0.92f, 0.95f, 1}, "Sprites/UI/ButtonRound", true);
  AddImage(Rect(w, "Icon", &close->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {60, 60}), kInk,
           "Sprites/UI/IconClose");
  close_ = close->gameObject().AddComponent<Button>();
  close_->onClick.Subscribe(this, [this] { Close(); });
  root->SetActive(false);
}

void DesktopAds::UpdateOverlay() {
  // Runs on opening and again in each Advance with an ad open, since the close button, bar and
  // countdown depend on openFor_.
  if (!overlay_ || showing_ == Showing::None) return;
  const bool rewardedAd = showing_ == Showing::Rewarded;
  title_->SetText(Cut(card_.title.empty() ? BuiltInCard().title : card_.title, 60));
  icon_->sprite = card_.iconSprite;
  icon_->gameObject().SetActive(!card_.iconSprite.empty());
  tag_->SetText(rewardedAd ? "AD  -  REWARDED VIDEO" : "AD");
  // The button says where it goes: an app's store page, or the studio's page of apps.
  ctaLabel_->SetText(cardBuiltIn_ ? "SEE GAMES" : "INSTALL");
  // Close applies the same test, so the button is shown just when a press would be accepted.
  close_->gameObject().SetActive(canClose());
  progress_->transform().parent()->gameObject().SetActive(rewardedAd);
  hint_->gameObject().SetActive(rewardedAd);
  if (rewardedAd) {
    // The floor on the divisor avoids a division by zero when rewardSeconds is 0.
    progress_->SetFillAmount(std::clamp(openFor_ / std::max(rewardSeconds, 1e-3f), 0.0f, 1.0f));
    countdown_->SetText("Reward in " + std::to_string(rewardSecondsLeft()) + " s");
  } else if (!canClose()) {
    // At least 1, because the close button is still hidden here and rounding could otherwise
    // announce 0 seconds.
    const int left = std::max(1, static_cast<int>(std::ceil(closableAfter - openFor_ - 1e-4f)));
    countdown_->SetText("You can close this in " + std::to_string(left) + " s");
  } else {
    countdown_->SetText("");
  }
}

void DesktopAds::BuildBanner() {
  if (banner_obj_ || !world_) return;
  World& w = *world_;
  // One below the ad overlay, so an open ad covers the banner.
  SceneObject* root = OverlayCanvas(w, "AdBanner", kSortingOrder - 1);
  banner_obj_ = root;
  RectTransform* strip = Rect(w, "AdBannerStrip", &root->transform(), {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, kBannerHeight});
  bannerStrip_ = &strip->gameObject();
  AddImage(strip, {0.12f, 0.15f, 0.22f, 1}, {}, true);
  auto* button = strip->gameObject().AddComponent<Button>();
  button->onClick.Subscribe(this, [this] { TapBanner(); });
  Transform* s = &strip->transform();
  bannerIcon_ = AddImage(Rect(w, "Icon", s, {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {20, 0}, {84, 84}), kWhite);
  bannerIcon_->preserveAspect = true;
  // With pivot x 0 the title starts at 124, 20 past the icon's end at 20 + 84. Being 300 narrower
  // than the strip, it ends 176 from the right edge, 6 short of the tag, which takes up 20 + 150 =
  // 170.
  bannerTitle_ = AddText(Rect(w, "Title", s, {0, 0}, {1, 1}, {0, 0.5f}, {124, 0}, {-300, 0}), "", 30, kWhite,
                         TextAnchor::MiddleLeft);
  RectTransform* tag = Rect(w, "Tag", s, {1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {-20, 0}, {150, 64});
  AddImage(tag, kAccent, "Sprites/UI/ButtonPill");
  AddText(Rect(w, "Label", &tag->transform(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}), "AD", 32, kWhite);
}

void DesktopAds::UpdateBanner() {
  if (!world_) return;
  if (!bannerShown()) {
    if (banner_obj_) banner_obj_->SetActive(false);
    return;
  }
  // Has to come before bannerStrip_ is used; once the strip exists the call does nothing.
  BuildBanner();
  auto* rt = bannerStrip_->GetComponent<RectTransform>();
  const bool top = bannerPosition_ == BannerPosition::Top;
  rt->SetAnchors({0, top ? 1.0f : 0.0f}, {1, top ? 1.0f : 0.0f});
  // The pivot must follow the anchors: with y 1 the strip hangs down from the top edge, while with
  // 0 it would stand above it, off the screen.
  rt->SetPivot({0.5f, top ? 1.0f : 0.0f});
  bannerTitle_->SetText(Cut(bannerCard_.title.empty() ? BuiltInCard().title : bannerCard_.title, 40));
  bannerIcon_->sprite = bannerCard_.iconSprite;
  bannerIcon_->gameObject().SetActive(!bannerCard_.iconSprite.empty());
  banner_obj_->SetActive(true);
}

}  // namespace engine
