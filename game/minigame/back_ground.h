#pragma once
// The mini-game background: one sprite under the camera stretched once at start to the camera's view.
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/reflect/type_info.h"
#include "engine/render/sprite_renderer.h"

namespace Spanfolk::MiniGame {

class BackGround : public engine::Behaviour {
 public:
  // In front of the camera that carries it, on the plane of the game.
  static constexpr float kDepth = 10;

  engine::Ref<engine::SpriteRenderer> spriteRenderer;

  void Start() override;
  void BackgroundUpdate();

  static void Reflect(engine::Fields<BackGround>&) {}
};

}  // namespace Spanfolk::MiniGame
