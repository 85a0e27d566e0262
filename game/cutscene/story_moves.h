#pragma once
// Small helpers the story scripts share.
#include <glm/glm.hpp>
#include <initializer_list>
#include <string>

#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/render/sprite_renderer.h"
#include "engine/tween/tween.h"

namespace Spanfolk::Cutscene {

// The sprite's alpha to `alpha` over `duration`, default easing.
engine::Tween FadeSprite(engine::SpriteRenderer& sprite, float alpha, float duration);

// One error line naming every field the scene left unset (nothing when all are set); the steps that
// need them are skipped and the story still plays to its end.
struct Needed {
  const char* field;
  bool set;
};
void ReportMissing(const std::string& story, std::initializer_list<Needed> fields);

}  // namespace Spanfolk::Cutscene
