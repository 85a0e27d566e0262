#include "game/cutscene/story_moves.h"

#include "engine/core/log.h"

namespace Spanfolk::Cutscene {

engine::Tween FadeSprite(engine::SpriteRenderer& sprite, float alpha, float duration) {
  engine::SpriteRenderer* s = &sprite;
  return engine::tweens::To<float>(s, s->lifeToken(), [s] { return s->color.a; }, [s](const float& a) { s->color.a = a; },
                                   alpha, duration, "'" + s->name() + "'");
}

void MissingField(const std::string& story, const char* field) {
  engine::LogError(story + ": \"" + std::string(field) + "\" is not set in the scene; its steps are skipped");
}

}  // namespace Spanfolk::Cutscene
