#include "game/gameplay/back_ground.h"

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/render/camera.h"
#include "engine/render/html_color.h"
#include "game/home/data_manager.h"

namespace Spanfolk::Gameplay {

void BackGround::Awake() {
  if (!spriteRenderer) spriteRenderer = GetComponent<engine::SpriteRenderer>();
}

void BackGround::IniColor() {
  if (!spriteRenderer || bgColor.empty()) return;
  const int level = Home::GameManager::DataManager::CurrentLevel();
  const int n = static_cast<int>(bgColor.size());
  const int index = (((level + 3) % n) + n) % n;
  glm::vec4 tint{0, 0, 0, 0};
  if (!engine::ParseHtmlColor(bgColor[static_cast<size_t>(index)], tint)) tint = glm::vec4(0);
  spriteRenderer->color = tint;
}

void BackGround::BackgroundUpdate() {
  engine::Camera* cam = engine::Camera::main();
  if (!spriteRenderer || !cam) return;
  spriteRenderer->drawMode = engine::SpriteDrawMode::Sliced;
  spriteRenderer->size = cam->viewSize();
  for (auto& layer : layers) {
    if (!layer) continue;
    layer->drawMode = engine::SpriteDrawMode::Sliced;
    layer->size = cam->viewSize();
  }
}

SPANFOLK_REGISTER_COMPONENT(BackGround);

}  // namespace Spanfolk::Gameplay
