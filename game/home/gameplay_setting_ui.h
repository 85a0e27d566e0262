#pragma once
// The settings panel: three on/off buttons for the sound, music and vibration switches of the player
// record, each showing its state with the child "Img_on" or "Img_off". Any flip raises SoundChange so
// a music player already running applies the music switch at once.
#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/reflect/type_info.h"

namespace Spanfolk::Home::HomeUI {

class GameplaySettingUI : public engine::Behaviour {
 public:
  static inline engine::Event<> SoundChange{"SoundChange"};

  engine::Ref<engine::SceneObject> settingPanel;
  engine::Ref<engine::SceneObject> btn_sound, btn_music, btn_vibration;

  void Start() override;
  void OnDestroy() override;

  void TurnOnSettingPanel();
  void TurnOffSettingPanel();
  void OnSoundBtnClick();
  void OnMusicBtnClick();
  void OnVibrateBtnClick();

  // A stored 1 turns off; anything else turns on.
  static int Flipped(int value) { return value == 1 ? 0 : 1; }

  static void Reflect(engine::Fields<GameplaySettingUI>& f) {
    f.Field("settingPanel", &GameplaySettingUI::settingPanel)
        .Field("btn_sound", &GameplaySettingUI::btn_sound)
        .Field("btn_music", &GameplaySettingUI::btn_music)
        .Field("btn_vibration", &GameplaySettingUI::btn_vibration);
  }

 private:
  static void Refresh(engine::SceneObject* button, int status);
};

}  // namespace Spanfolk::Home::HomeUI
