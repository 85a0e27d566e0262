#pragma once
// The home screen's way into play: on the very first run it jumps straight into level 1; otherwise the
// play button checks the network and the level count, fades the screen out over 1 s and lets the next
// scene, loaded meanwhile in the background, show only once the fade is done.
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/reflect/type_info.h"
#include "engine/time/sequence.h"
#include "engine/ui/image.h"

namespace Spanfolk::Home::HomeUI {

enum class GameType : int { OFFICIAL = 0, TEST = 1 };

class HomeManager : public engine::Behaviour {
 public:
  static constexpr float kFirstRunDelay = 0.5f;
  static constexpr float kFadeSeconds = 1.0f;
  static constexpr float kActivationPoll = 0.5f;

  GameType gameType = GameType::OFFICIAL;
  engine::Ref<engine::Image> transitionImage;
  engine::Ref<engine::Image> img_cover;
  bool transitionDone = false;

  void Start() override;
  // The play button.
  void OnTouchToPlay();

  // "MinigameScene" for a mini-game next, else "GameplayScene".
  static std::string NextPlayScene();

  static void Reflect(engine::Fields<HomeManager>& f);

 private:
  engine::Sequence LoadWhenFaded(std::string scene);
  bool playing_ = false;
};

}  // namespace Spanfolk::Home::HomeUI
