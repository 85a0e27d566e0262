/*
 * Start puts an audio source on a separate new object and subscribes OnClick to the button;
 * OnDestroy unsubscribes with the same `this` key.
 */
#include "game/ultils/btn_click_effect.h"

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "game/home/data_manager.h"

namespace Spanfolk::Ultils {

void BtnClickEffect::Start() {
  btn = GetComponent<engine::Button>();
  engine::SceneObject* holder = world().CreateObject("ButtonAudio");
  auto* source = holder->AddComponent<engine::AudioSource>();
  source->playOnAwake = false;
  source->clip = clickSound;
  audio = source;
  if (btn) btn->onClick.Subscribe(this, [this] { OnClick(); });
}

void BtnClickEffect::OnDestroy() {
  if (btn) btn->onClick.Unsubscribe(this);
}

void BtnClickEffect::OnClick() {
  engine::AudioSource* source = audio.get();
  if (!source) return;
  source->Stop();
  // Read at every click, so a changed sound setting applies from the next click without touching
  // the source elsewhere.
  source->volume = static_cast<float>(Spanfolk::Home::GameManager::DataManager::SoundStatus());
  source->Play();
}

SPANFOLK_REGISTER_COMPONENT(BtnClickEffect);

}  // namespace Spanfolk::Ultils
