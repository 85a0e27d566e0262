#include "game/ultils/cheat_setting.h"

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/ui/ui_action.h"
#include "game/ultils/console.h"

namespace Spanfolk::Ultils {

namespace {
constexpr int kClicksToOpen = 3;

// The debug log console, shown or hidden with the debug switch.
Console* DebugConsole() { return engine::FindObjectOfType<Console>(/*includeInactive=*/true); }
}  // namespace

void CheatSetting::Start() {
  btn = GetComponent<engine::Button>();
  if (btn) btn->onClick.Subscribe(this, [this] { OnClick(); });
  if (cheatOn) {
    if (levelPanel) levelPanel->SetActive(true);
  } else if (Console* console = DebugConsole()) {
    console->gameObject().SetActive(false);
  }
}

void CheatSetting::OnDestroy() {
  if (btn) btn->onClick.Unsubscribe(this);
}

void CheatSetting::OnClick() {
  ++totalClick;
  if (totalClick >= kClicksToOpen && !cheatOn) {
    cheatOn = true;
    if (levelPanel) levelPanel->SetActive(true);
  }
}

void CheatSetting::ToggleInterAds(bool value) { interAdsOn = value; }
void CheatSetting::ToggleRewardAds(bool value) { rewardAdsOn = value; }

void CheatSetting::ToggleDebug(bool value) {
  debugOn = value;
  if (Console* console = DebugConsole()) console->gameObject().SetActive(value);
}

SPANFOLK_REGISTER_COMPONENT(CheatSetting);
SPANFOLK_UI_ACTION(CheatSetting, ToggleInterAds);
SPANFOLK_UI_ACTION(CheatSetting, ToggleRewardAds);
SPANFOLK_UI_ACTION(CheatSetting, ToggleDebug);

}  // namespace Spanfolk::Ultils
