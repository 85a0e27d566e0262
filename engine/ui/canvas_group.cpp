/*
 * Combines the enabled groups on an object and its ancestors into one value, walking upward.
 */
#include "engine/ui/canvas_group.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene_object.h"

namespace engine {

namespace {
// Visits the enabled groups from `obj` upward until one that ignores its parents.
template <class Fn>
void ForGroups(const SceneObject& obj, Fn&& fn) {
  for (const Transform* t = &obj.transform(); t; t = t->parent()) {
    bool stop = false;
    for (auto* g : t->gameObject().GetComponents<CanvasGroup>()) {
      if (!g->enabled()) continue;
      // False from the visitor ends the walk at once: for the two switches, one false group
      // settles the answer.
      if (!fn(*g)) return;
      // Only the parents are cut off; other groups on this same object still count.
      stop = stop || g->ignoreParentGroups;
    }
    if (stop) return;
  }
}
}  // namespace

float CanvasGroup::AlphaAt(const SceneObject& obj) {
  float a = 1;
  ForGroups(obj, [&](const CanvasGroup& g) {
    // Two groups at 0.5 give 0.25; a non-finite alpha counts as 1, as clamp would let NaN through.
    a *= std::isfinite(g.alpha) ? std::clamp(g.alpha, 0.0f, 1.0f) : 1.0f;
    return true;
  });
  return a;
}

bool CanvasGroup::InteractableAt(const SceneObject& obj) {
  bool on = true;
  ForGroups(obj, [&](const CanvasGroup& g) { return on = g.interactable; });
  return on;
}

bool CanvasGroup::BlocksRaycastsAt(const SceneObject& obj) {
  bool on = true;
  ForGroups(obj, [&](const CanvasGroup& g) { return on = g.blocksRaycasts; });
  return on;
}

SPANFOLK_REGISTER_COMPONENT(CanvasGroup);

}  // namespace engine
