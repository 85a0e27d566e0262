/*
 * Counts clicks on a button until the developer switches unlock, then shows them either as a scene
 * panel or as an ImGui window. The unlock and the flags are static, so they are shared by all
 * instances and outlast a scene, while the click count belongs to one instance. Start, OnClick and
 * OnEnable all open the switches through ShowPanel, and the window stays registered until
 * OnDisable.
 */
#include "game/ultils/cheat_setting.h"

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include <imgui.h>

#include "engine/ui/imgui_layer.h"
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
    ShowPanel();
  } else if (Console* console = DebugConsole()) {
    console->gameObject().SetActive(false);
  }
}

void CheatSetting::OnDestroy() {
  if (btn) btn->onClick.Unsubscribe(this);
}

void CheatSetting::OnClick() {
  ++totalClick;
  // Clicks 1 and 2 only count; the third gives 3 >= 3 and unlocks. Later clicks are stopped by
  // cheatOn.
  if (totalClick >= kClicksToOpen && !cheatOn) {
    cheatOn = true;
    ShowPanel();
  }
}

void CheatSetting::ShowPanel() {
  if (levelPanel) {
    levelPanel->SetActive(true);
  } else if (!guiShown_) {
    // Keeps a second ShowPanel call from registering the window twice.
    guiShown_ = true;
    world().GetSystem<engine::ImGuiLayer>().Add(this, [this] { OnGUI(); });
  }
}

void CheatSetting::OnGUI() {
  ImGui::SetNextWindowPos(ImVec2(10, 160), ImGuiCond_FirstUseEver);
  ImGui::Begin("Developer", nullptr, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings);
  // ImGui writes into these copies, so a change reaches the flags only through the Toggle methods;
  // the debug one must also switch the console.
  bool inter = interAdsOn, reward = rewardAdsOn, debug = debugOn;
  if (ImGui::Checkbox("Interstitial ads", &inter)) ToggleInterAds(inter);
  if (ImGui::Checkbox("Rewarded ads", &reward)) ToggleRewardAds(reward);
  if (ImGui::Checkbox("Debug log", &debug)) ToggleDebug(debug);
  ImGui::End();
}

void CheatSetting::OnEnable() {
  // Before Start has run, opening is left to Start; this handles a later re-enable.
  if (hasStarted() && cheatOn) ShowPanel();
}

void CheatSetting::OnDisable() {
  if (!guiShown_) return;
  guiShown_ = false;
  if (auto* gui = world().FindSystem<engine::ImGuiLayer>()) gui->Remove(this);
}

void CheatSetting::ToggleInterAds(bool value) { interAdsOn = value; }
void CheatSetting::ToggleRewardAds(bool value) { rewardAdsOn = value; }

void CheatSetting::ToggleDebug(bool value) {
  debugOn = value;
  // The lookup includes inactive objects, otherwise a hidden console could not be found to show it
  // again.
  if (Console* console = DebugConsole()) console->gameObject().SetActive(value);
}

SPANFOLK_REGISTER_COMPONENT(CheatSetting);
SPANFOLK_UI_ACTION(CheatSetting, ToggleInterAds);
SPANFOLK_UI_ACTION(CheatSetting, ToggleRewardAds);
SPANFOLK_UI_ACTION(CheatSetting, ToggleDebug);

}  // namespace Spanfolk::Ultils
