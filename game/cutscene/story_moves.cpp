/*
 * Fades a sprite through its colour's alpha and gathers unset scene fields into one log line.
 */
#include "game/cutscene/story_moves.h"

#include "engine/core/log.h"

namespace Spanfolk::Cutscene {

engine::Tween FadeSprite(engine::SpriteRenderer& sprite, float alpha, float duration) {
  engine::SpriteRenderer* s = &sprite;
  // The two lambdas hold a bare pointer, so the sprite's life token is passed along with it.
  return engine::tweens::To<float>(s, s->lifeToken(), [s] { return s->color.a; }, [s](const float& a) { s->color.a = a; },
                                   alpha, duration, "'" + s->name() + "'");
}

void ReportMissing(const std::string& story, std::initializer_list<Needed> fields) {
  // Doubles as the flag: still empty after the loop means nothing is logged.
  std::string missing;
  for (const Needed& n : fields)
    if (!n.set) missing += (missing.empty() ? "" : ", ") + std::string(n.field);
  if (!missing.empty()) engine::LogError(story + ": not set in the scene: " + missing + "; the steps with them are skipped");
}

}  // namespace Spanfolk::Cutscene
