/*
 * Sizes a sliced sprite to the main camera's view and sets it at a fixed local depth.
 */
#include "game/minigame/back_ground.h"

#include "engine/core/scene_object.h"
#include "engine/render/camera.h"

namespace Spanfolk::MiniGame {

void BackGround::Start() {
  spriteRenderer = GetComponent<engine::SpriteRenderer>();
  BackgroundUpdate();
}

void BackGround::BackgroundUpdate() {
  engine::Camera* cam = engine::Camera::main();
  if (!spriteRenderer || !cam) return;
  // The orthographic size is half the view's height: 5 with an aspect of 0.5 gives a sprite 5 by
  // 10.
  const float h = 2 * cam->orthographicSize();
  spriteRenderer->drawMode = engine::SpriteDrawMode::Sliced;
  spriteRenderer->size = {h * cam->aspect(), h};
  transform().SetLocalPosition({0, 0, kDepth});
}

SPANFOLK_REGISTER_COMPONENT(BackGround);

}  // namespace Spanfolk::MiniGame
