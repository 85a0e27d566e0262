#include "game/gameplay/back_ground.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/net/redact.h"
#include "engine/render/camera.h"
#include "game/home/data_manager.h"

namespace Spanfolk::Gameplay {

bool ParseHtmlColor(const std::string& text, glm::vec4& out) {
  static const std::pair<const char*, glm::vec4> kNames[] = {
      {"red", {1, 0, 0, 1}},       {"cyan", {0, 1, 1, 1}},    {"blue", {0, 0, 1, 1}},
      {"darkblue", {0, 0, 0.545f, 1}}, {"lightblue", {0.678f, 0.847f, 0.902f, 1}}, {"purple", {0.502f, 0, 0.502f, 1}},
      {"yellow", {1, 1, 0, 1}},    {"lime", {0, 1, 0, 1}},    {"fuchsia", {1, 0, 1, 1}},
      {"white", {1, 1, 1, 1}},     {"silver", {0.753f, 0.753f, 0.753f, 1}}, {"grey", {0.502f, 0.502f, 0.502f, 1}},
      {"black", {0, 0, 0, 1}},     {"orange", {1, 0.647f, 0, 1}}, {"brown", {0.647f, 0.165f, 0.165f, 1}},
      {"maroon", {0.502f, 0, 0, 1}}, {"green", {0, 0.502f, 0, 1}}, {"olive", {0.502f, 0.502f, 0, 1}},
      {"navy", {0, 0, 0.502f, 1}}, {"teal", {0, 0.502f, 0.502f, 1}}, {"aqua", {0, 1, 1, 1}},
      {"magenta", {1, 0, 1, 1}}};
  if (text.empty()) return false;
  if (text[0] != '#') {
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const auto& [name, c] : kNames)
      if (lower == name) {
        out = c;
        return true;
      }
    return false;
  }
  const std::string hex = text.substr(1);
  if (!std::all_of(hex.begin(), hex.end(), [](unsigned char c) { return std::isxdigit(c); })) return false;
  auto nibble = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10; };
  glm::vec4 c{0, 0, 0, 1};
  if (hex.size() == 3 || hex.size() == 4) {
    for (size_t i = 0; i < hex.size(); ++i) c[static_cast<int>(i)] = static_cast<float>(nibble(hex[i]) * 17) / 255.0f;
  } else if (hex.size() == 6 || hex.size() == 8) {
    for (size_t i = 0; i < hex.size() / 2; ++i)
      c[static_cast<int>(i)] = static_cast<float>(nibble(hex[2 * i]) * 16 + nibble(hex[2 * i + 1])) / 255.0f;
  } else {
    return false;
  }
  out = c;
  return true;
}

void BackGround::Awake() {
  if (!spriteRenderer) spriteRenderer = GetComponent<engine::SpriteRenderer>();
}

void BackGround::IniColor() {
  if (!spriteRenderer || bgColor.empty()) return;
  const int level = Home::GameManager::DataManager::CurrentLevel();
  const int n = static_cast<int>(bgColor.size());
  const int index = (((level + 3) % n) + n) % n;
  glm::vec4 tint{0, 0, 0, 0};
  if (!ParseHtmlColor(bgColor[static_cast<size_t>(index)], tint)) tint = glm::vec4(0);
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
