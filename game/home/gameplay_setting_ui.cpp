/*
 * Turns presses on three buttons into flips of the stored sound, music and vibration values. Start
 * hooks each button to its handler and shows the stored states; a handler then writes the flipped
 * value, reads it back for the icon and raises SoundChange. OnDestroy takes the handlers off
 * again.
 */
#include "game/home/gameplay_setting_ui.h"

#include "game/home/data_manager.h"
#include "engine/ui/button.h"
#include "engine/ui/ui_action.h"

namespace Spanfolk::Home::HomeUI {

using GameManager::DataManager;

void GameplaySettingUI::Start() {
  auto attach = [this](engine::SceneObject* button, void (GameplaySettingUI::*handler)()) {
    // An unset button, or one whose object has no Button component, is passed over, so the panel
    // works with fewer than three.
    if (auto* b = button ? button->GetComponent<engine::Button>() : nullptr)
      b->onClick.Subscribe(this, [this, handler] { (this->*handler)(); });
  };
  attach(btn_sound.get(), &GameplaySettingUI::OnSoundBtnClick);
  attach(btn_music.get(), &GameplaySettingUI::OnMusicBtnClick);
  attach(btn_vibration.get(), &GameplaySettingUI::OnVibrateBtnClick);
  Refresh(btn_music.get(), DataManager::MusicStatus());
  Refresh(btn_sound.get(), DataManager::SoundStatus());
  Refresh(btn_vibration.get(), DataManager::VibrationStatus());
}

void GameplaySettingUI::OnDestroy() {
  // The handlers capture this, so they must come off before the component goes.
  for (engine::SceneObject* button : {btn_sound.get(), btn_music.get(), btn_vibration.get()})
    if (auto* b = button ? button->GetComponent<engine::Button>() : nullptr) b->onClick.Unsubscribe(this);
}

void GameplaySettingUI::TurnOnSettingPanel() {
  if (settingPanel) settingPanel->SetActive(true);
}

void GameplaySettingUI::TurnOffSettingPanel() {
  if (settingPanel) settingPanel->SetActive(false);
}

void GameplaySettingUI::OnSoundBtnClick() {
  // The value is stored first and the event raised last, so a listener that reads the record finds
  // the new state.
  DataManager::SetSoundStatus(Flipped(DataManager::SoundStatus()));
  Refresh(btn_sound.get(), DataManager::SoundStatus());
  SoundChange.Raise();
}

void GameplaySettingUI::OnMusicBtnClick() {
  DataManager::SetMusicStatus(Flipped(DataManager::MusicStatus()));
  Refresh(btn_music.get(), DataManager::MusicStatus());
  SoundChange.Raise();
}

void GameplaySettingUI::OnVibrateBtnClick() {
  DataManager::SetVibrationStatus(Flipped(DataManager::VibrationStatus()));
  Refresh(btn_vibration.get(), DataManager::VibrationStatus());
  // The home music's ApplyMusicSwitch finds its volume unchanged here and returns without
  // restarting the clip.
  SoundChange.Raise();
}

void GameplaySettingUI::Refresh(engine::SceneObject* button, int status) {
  if (!button) return;
  // Only 1 counts as on, as in Flipped: a stored 2 shows Img_off, and the next press stores 1.
  const bool on = status == 1;
  if (engine::Transform* img = button->transform().Find("Img_on")) img->gameObject().SetActive(on);
  if (engine::Transform* img = button->transform().Find("Img_off")) img->gameObject().SetActive(!on);
}

SPANFOLK_REGISTER_COMPONENT(GameplaySettingUI);
SPANFOLK_UI_ACTION(GameplaySettingUI, TurnOnSettingPanel);
SPANFOLK_UI_ACTION(GameplaySettingUI, TurnOffSettingPanel);

}  // namespace Spanfolk::Home::HomeUI
