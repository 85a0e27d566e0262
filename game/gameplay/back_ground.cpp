/*
 * Chooses the sky's tint and sprite from the current level, and sizes the sky sprites to the main
 * camera's view. Start makes both choices once, while BackgroundUpdate changes only draw mode and
 * size and can be repeated. A missing renderer, list or camera makes the step that needs it do
 * nothing.
 */
#include "game/gameplay/back_ground.h"

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/net/redact.h"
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
  // Adding n before the second modulo keeps a negative level in range: with 4 colours, level -5
  // gives -2, then 2.
  const int index = (((level + 3) % n) + n) % n;
  glm::vec4 tint{0, 0, 0, 0};
  if (!engine::ParseHtmlColor(bgColor[static_cast<size_t>(index)], tint)) tint = glm::vec4(0);
  spriteRenderer->color = tint;
}

std::string BackGround::ArcSkyFor(const std::vector<ArcSky>& skies, int level) {
  const ArcSky* best = nullptr;
  for (const ArcSky& sky : skies) {
    if (sky.sprite.empty() || sky.fromLevel < 1) {
      engine::LogError("BackGround: an arc sky needs a sprite and a first level of 1 or more (" +
                       std::to_string(sky.fromLevel) + ", \"" + engine::LoggableText(sky.sprite, 40) + "\"); skipped");
      continue;
    }
    // Entries may stand in any order, and the first of two equal starts wins. With starts 1 and
    // 21, level 20 takes 1.
    if (sky.fromLevel <= level && (!best || sky.fromLevel > best->fromLevel)) best = &sky;
  }
  return best ? best->sprite : std::string();
}

void BackGround::IniArcSky() {
  if (!arcSkyRenderer || arcSkies.empty()) return;
  const std::string sprite = ArcSkyFor(arcSkies, Home::GameManager::DataManager::CurrentLevel());
  if (!sprite.empty()) arcSkyRenderer->sprite = sprite;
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
