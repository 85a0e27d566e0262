/*
 * Keeps the look and the fixed state of balloons and weights in step with the number of units
 * stacked on them. SetTotalBody stores the new count and hands over to CheckFixedLeft, which
 * compares it with the size recorded when the piece was first fixed. If the stack still fits,
 * SetIsFixed(true) leads back into FixedChange, which swaps in the fixed sprites. Until a first
 * FixedChange has set hasBeenFixed, changing the count alters nothing else.
 */
#include "game/gameplay/buildobjects/balloon.h"

#include "engine/core/scene_object.h"

namespace Spanfolk::Gameplay::BuildObjects {

namespace {
// The renderer of a stacked unit's child (`name`) for every unit, in stacking order.
std::vector<engine::SpriteRenderer*> UnitRenderers(engine::Transform& stack, const char* name) {
  // Units lacking the named child or its renderer are skipped, so a position in the result matches
  // the unit number only if no earlier unit was skipped.
  std::vector<engine::SpriteRenderer*> out;
  for (auto* child : stack.children()) {
    engine::Transform* t = child->Find(name);
    if (auto* r = t ? t->gameObject().GetComponent<engine::SpriteRenderer>() : nullptr) out.push_back(r);
  }
  return out;
}
}  // namespace

// ---- Balloon ----

void Balloon::Reflect(engine::Fields<Balloon>& f) {
  ReflectBuildObject(f);
  f.Field("ropeBridge", &Balloon::ropeBridge)
      .Field("fixedTotalBody", &Balloon::fixedTotalBody)
      .Field("hasBeenFixed", &Balloon::hasBeenFixed)
      .Field("totalBody", &Balloon::_totalBody)
      .Field("originalBody", &Balloon::originalBody)
      .Field("orignalBallonHead", &Balloon::orignalBallonHead)
      .Field("fixedBody", &Balloon::fixedBody)
      .Field("fixedBalloonHead", &Balloon::fixedBalloonHead);
}

void Balloon::Start() {
  BuildObject::Start();
  endPointOffset = {0, 0};
  auto* own = GetComponent<engine::SpriteRenderer>();
  if (own) own->sortingLayerName = "Bant";
  // Units stacked beyond the authored fixed ones are drawn behind them.
  auto heads = UnitRenderers(transform(), "BalloonHead");
  // With fixedTotalBody 2, _totalBody 5 and four heads found, only indexes 2 and 3 change. The
  // size test covers a list shorter than the count, and the inner test a negative start.
  for (int i = fixedTotalBody; i < _totalBody && i < static_cast<int>(heads.size()); ++i)
    if (i >= 0) heads[static_cast<size_t>(i)]->sortingOrder = 3;
}

void Balloon::FixedChange() {
  for (auto* head : UnitRenderers(transform(), "BalloonHead")) head->sprite = fixedBalloonHead;
  if (auto* own = GetComponent<engine::SpriteRenderer>()) own->sprite = fixedBody;
  // Only the first call records the size. Fixed at 3 and cut to 2, the stack passes through here
  // again, yet the limit stays 3, so growing back to 3 still counts as fixed while 4 does not.
  if (!hasBeenFixed) {
    hasBeenFixed = true;
    fixedTotalBody = _totalBody;
  }
}

void Balloon::SetTotalBody(int n) {
  _totalBody = n;
  CheckFixedLeft();
}

void Balloon::CheckFixedLeft() {
  // Without this test a piece that was never fixed, whose recorded size is 0, would become fixed
  // as soon as its stack was emptied.
  if (!hasBeenFixed) return;
  if (fixedTotalBody >= _totalBody) {
    SetIsFixed(true);
  } else {
    SetIsFixed(false);
    if (auto* own = GetComponent<engine::SpriteRenderer>()) own->sprite = originalBody;
  }
}

// ---- Weight ----

void Weight::Reflect(engine::Fields<Weight>& f) {
  ReflectBuildObject(f);
  f.Field("fixedTotalBody", &Weight::fixedTotalBody)
      .Field("hasBeenFixed", &Weight::hasBeenFixed)
      .Field("totalBody", &Weight::_totalBody)
      .Field("originalBody", &Weight::originalBody)
      .Field("fixedBody", &Weight::fixedBody)
      .Field("fixedWeight", &Weight::fixedWeight);
}

void Weight::Start() {
  BuildObject::Start();
  // Start and end coincide because a weight hangs from a single point.
  endPointOffset = {0, 0};
  if (auto* own = GetComponent<engine::SpriteRenderer>()) own->sortingLayerName = "Bant";
}

void Weight::FixedChange() {
  if (auto* own = GetComponent<engine::SpriteRenderer>()) own->sprite = fixedBody;
  for (auto* w : UnitRenderers(transform(), "Weight")) w->sprite = fixedWeight;
  if (!hasBeenFixed) {
    hasBeenFixed = true;
    fixedTotalBody = _totalBody;
  }
}

void Weight::SetTotalBody(int n) {
  _totalBody = n;
  CheckFixedLeft();
}

void Weight::CheckFixedLeft() {
  if (!hasBeenFixed) return;
  SetIsFixed(fixedTotalBody >= _totalBody);
}

SPANFOLK_REGISTER_COMPONENT(Balloon);
SPANFOLK_REGISTER_COMPONENT(Weight);

}  // namespace Spanfolk::Gameplay::BuildObjects
