/*
 * Pulses a sprite's colour between two shades, taking the white or the red pair according to the
 * placement manager's obstacle flag. Update only watches that flag: when it flips, Restart stops
 * the running sequence and starts another, which picks its pair once and keeps it until the next
 * restart. Enabling and disabling use the same handle.
 */
#include "game/gameplay/highlight_effect.h"

#include "engine/tween/tween.h"
#include "game/gameplay/dragging_manager.h"

namespace Spanfolk::Gameplay {

namespace {
glm::vec4 Rgba(int r, int g, int b, int a) { return glm::vec4(r, g, b, a) / 255.0f; }

void TweenColor(engine::SpriteRenderer& r, const glm::vec4& to, float seconds) {
  engine::SpriteRenderer* target = &r;
  engine::tweens::To<glm::vec4>(
      target, target->lifeToken(), [target] { return target->color; },
      [target](const glm::vec4& c) { target->color = c; }, to, seconds);
}
}  // namespace

HighlightEffect::HighlightEffect()
    : colorWhiteFirst(Rgba(255, 255, 255, 255)),
      colorWhiteSecond(Rgba(85, 85, 85, 255)),
      colorRedFirst(Rgba(255, 0, 0, 255)),
      colorRedSecond(Rgba(100, 0, 0, 255)) {}

// With no placement manager the answer is false, which selects the white pair.
bool HighlightEffect::Obstacle() {
  DraggingManager* dm = DraggingManager::Instance.get();
  return dm && dm->isObstacle;
}

void HighlightEffect::Awake() {
  if (!renderHighlight) renderHighlight = GetComponent<engine::SpriteRenderer>();
}

void HighlightEffect::OnEnable() { Restart(); }

void HighlightEffect::OnDisable() { StopSequence(pulse_); }

// Takes the present flag as the baseline, so that Update restarts the pulse only on a later
// change.
void HighlightEffect::Start() { prevBool = Obstacle(); }

void HighlightEffect::Update() {
  const bool obstacle = Obstacle();
  if (obstacle == prevBool) return;
  prevBool = obstacle;
  Restart();
}

void HighlightEffect::Restart() {
  StopSequence(pulse_);
  pulse_ = StartSequence(SparklingEffect());
}

engine::Sequence HighlightEffect::SparklingEffect() {
  if (!renderHighlight) co_return;
  const bool red = Obstacle();
  colorFirst = red ? colorRedFirst : colorWhiteFirst;
  colorSecond = red ? colorRedSecond : colorWhiteSecond;
  renderHighlight->color = colorFirst;
  while (renderHighlight) {
    // Stopping the sequence does not stop a tween it has launched, so leftovers are cleared before
    // a new one writes the colour.
    engine::tweens::Kill(renderHighlight.get());
    TweenColor(*renderHighlight, colorSecond, kHalfPulse);
    co_await engine::Wait(kHalfPulse);
    // The renderer may have gone during the wait, so the reference is tested again before use.
    if (!renderHighlight) co_return;
    TweenColor(*renderHighlight, colorFirst, kHalfPulse);
    co_await engine::Wait(kHalfPulse);
  }
}

SPANFOLK_REGISTER_COMPONENT(HighlightEffect);

}  // namespace Spanfolk::Gameplay
