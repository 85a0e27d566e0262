/*
 * Runs the panel shown after a win: it stores the reward, fades the panel in, pops the stars one
 * by one, may show a promotion and counts the coin total up. ShowEndcard starts that sequence, and
 * ShowRewardCoin leads through a rewarded video to OnSuccesWatchAds, which adds the bonus. The
 * balance is changed before each count-up, so the moving number is display alone and cutting it
 * short costs no coins. prevCoin carries the total after the win over to the bonus count.
 */
#include "game/gameplay/ui/endcard_manager.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui_action.h"
#include "engine/ui/ui_tweens.h"
#include "game/gameplay/audio_manager.h"
#include "game/gameplay/gameplay_controller.h"
#include "game/home/data_manager.h"
#include "game/scene_names.h"
#include "game/services/cc_interface.h"
#include "game/services/net/log_manager.h"
#include "game/services/singleton.h"
#include "game/services/push_game_manager.h"
#include "game/ultils/cheat_setting.h"

namespace Spanfolk::Gameplay::UI {

using Home::GameManager::DataManager;

namespace {
// Divides the difference by kCountSteps, rounding up, so a count takes at most kCountSteps ticks.
// If that were 20, a gain of 45 would give (45 + 19) / 20 = 3 per tick, or 15 ticks. The result is
// at least 1.
int StepFor(int from, int to) {
  const int d = to - from;
  return d <= 0 ? 1 : (d + EndcardManager::kCountSteps - 1) / EndcardManager::kCountSteps;
}

void Play(SoundID id) {
  if (AudioManager* audio = AudioManager::Instance.get()) audio->PlaySound(id, 1);
}
}  // namespace

void EndcardManager::Awake() {
  Publish(*this, Instance);
}

void EndcardManager::Start() {
  startLevel = DataManager::CurrentLevel();
  if (btn_showCoinAds) btn_showCoinAds->onClick.Subscribe(this, [this] { ShowRewardCoin(); });
}

std::string EndcardManager::SmartInfo(int level) {
  // Computed from the level alone: level 45 gives 75.00, level 0 is raised to 1.00, and levels
  // from 60 up stay at 100.00.
  const double s = std::clamp(static_cast<double>(level) / 60.0 * 100.0, 1.0, 100.0);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", s);
  return std::string("YOU ARE SMARTER THAN ") + buf + "% OF ALL PLAYERS";
}

void EndcardManager::ShowEndcard() {
  // A second call must not start the sequence again, since each run adds the reward to the
  // balance.
  if (endcardIsShow) return;
  endcardIsShow = true;
  if (hasStoryNext && obj_returnHomeBtn) obj_returnHomeBtn->SetActive(false);
  StartSequence(OnShowEncard());
}

void EndcardManager::SetTotal(int value) {
  if (text_totalCoin) text_totalCoin->SetText(std::to_string(value));
}

engine::Sequence EndcardManager::OnShowEncard() {
  if (text_smartInfo) text_smartInfo->SetText(SmartInfo(startLevel));
  const int from = DataManager::Coin();
  SetTotal(from);
  if (text_coinReward) text_coinReward->SetText("+" + std::to_string(coinReward));
  if (text_coinBonusAds) text_coinBonusAds->SetText("+" + std::to_string(coinReward + coinBonusAds));
  // The reward is stored before anything moves.
  DataManager::SetCoin(from + 45);
  LogManager::LogResource(FlowType::source, "win game reward", "coin", 45, startLevel);
  const int to = DataManager::Coin();
  // OnSuccesWatchAds starts its count from this total.
  prevCoin = to;
  const int step = StepFor(from, to);
  Play(SoundID::WINNING_ENDCARD);

  if (panel_parent) {
    auto* group = panel_parent->GetComponent<engine::CanvasGroup>();
    // Made transparent before it is activated, so the panel does not flash at full opacity ahead
    // of the fade.
    if (group) group->SetAlpha(0);
    panel_parent->gameObject().SetActive(true);
    if (group) engine::tweens::FadeGroup(*group, 1, 0.3f);
  }
  co_await engine::Wait(0.3f);
  for (auto& ref : stars) {
    if (!ref) continue;
    // The sequence keeps its own reference because the star may be destroyed during the wait,
    // which is why it is tested again afterwards.
    engine::Ref<engine::RectTransform> star = ref;
    star->gameObject().SetActive(true);
    engine::tweens::Scale(star->transform(), 1.2f, 0.3f);
    co_await engine::Wait(0.3f);
    if (!star) continue;
    engine::tweens::Kill(&star->transform());
    // Nothing waits for this shrink, so it overlaps the next star's growth: three stars take 0.9
    // s, not 1.5 s.
    engine::tweens::Scale(star->transform(), 1.0f, 0.2f);
  }
  // The promotion is judged by the level the gameplay controller started; a mini-game has none.
  if (PushGameManager* promo = PushGameManager::Instance.get(); promo && GameplayController::Instance) {
    const int level = GameplayController::Instance->startLevel;
    if (promo->CanShowPushGame(level)) promo->ShowPushGame(level);
  }
  for (int shown = from; shown < to;) {
    // The cap makes the last tick land on the exact total: 100 to 145 in steps of 10 shows 110,
    // 120, 130, 140, 145.
    shown = std::min(shown + step, to);
    SetTotal(shown);
    co_await engine::Wait(kCountStepSeconds);
  }
  co_await engine::Wait(0.5f);
}

void EndcardManager::ShowRewardCoin() {
  if (Ultils::CheatSetting::cheatOn && !Ultils::CheatSetting::rewardAdsOn) {
    OnSuccesWatchAds();
    return;
  }
  CC_Interface* services = CC_Interface::current.get();
  if (!services) {
    engine::Log("No service facade: rewarded video \"endcard bonus coin\" not shown");
    return;
  }
  // The callback may arrive after this object is gone, so it holds a checked reference instead of
  // a bare pointer.
  services->ShowRewardAds([self = engine::Ref<EndcardManager>(this)] { if (self) self->OnSuccesWatchAds(); },
                          "endcard bonus coin", DataManager::CurrentLevel());
}

void EndcardManager::OnSuccesWatchAds() {
  if (btn_showCoinAds) {
    // Disabled at once, so the button cannot start another video for the same bonus.
    btn_showCoinAds->SetInteractable(false);
    if (auto* group = btn_showCoinAds->GetComponent<engine::CanvasGroup>()) {
      group->SetAlpha(0.5f);
      group->interactable = false;
    }
  }
  Play(SoundID::GET_REWARD);
  DataManager::SetCoin(DataManager::Coin() + coinBonusAds);
  if (text_coinReward) text_coinReward->SetText("+90");
  LogManager::LogResource(FlowType::source, "watch ads free coin in gameplay", "coin", 45, startLevel);
  LogManager::LogAds(AdsType::RewardedVideo, "watch ads free coin in gameplay", DataManager::CurrentLevel());
  StartSequence(StartUpdateGold(prevCoin, DataManager::Coin()));
}

// Changes the text and not the balance, so callers store the coins first. When from is not below
// to, it ends without touching the text.
engine::Sequence EndcardManager::StartUpdateGold(int from, int to) {
  const int step = StepFor(from, to);
  for (int shown = from; shown < to;) {
    shown = std::min(shown + step, to);
    SetTotal(shown);
    co_await engine::Wait(kCountStepSeconds);
  }
}

// Stores the gain, then waits for the count: 30 added to 200 saves 230 at once and runs the text
// from 200 to 230.
engine::Sequence EndcardManager::OnStartUpdateGold(int plusGold) {
  const int from = DataManager::Coin();
  DataManager::SetCoin(from + plusGold);
  co_await StartUpdateGold(from, DataManager::Coin());
}

void EndcardManager::LoadHomeScene() { GameplayController::LoadSceneIfPresent(SceneNames::kHome); }

// Opens the bare panel, with no reward, texts or animation, and leaves endcardIsShow as it was.
void EndcardManager::TestShow() {
  if (panel_parent) panel_parent->gameObject().SetActive(true);
}

SPANFOLK_REGISTER_COMPONENT(EndcardManager);
// Registers the method by name as a UI action.
SPANFOLK_UI_ACTION(EndcardManager, LoadHomeScene);

}  // namespace Spanfolk::Gameplay::UI
