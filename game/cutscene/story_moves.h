#pragma once
// Small helpers the story scripts share.
#include <glm/glm.hpp>
#include <string>

#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/render/sprite_renderer.h"
#include "engine/tween/tween.h"

namespace Spanfolk::Cutscene {

// The sprite's alpha to `alpha` over `duration`, default easing.
engine::Tween FadeSprite(engine::SpriteRenderer& sprite, float alpha, float duration);

// One error line: the scene lacks what a script step needs; the step is skipped.
void MissingField(const std::string& story, const char* field);

}  // namespace Spanfolk::Cutscene
