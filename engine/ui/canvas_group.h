#pragma once
// Alpha and touch switches for a whole subtree. Groups multiply down the hierarchy (alpha) and
// combine (interactable, blocksRaycasts) unless a group sets ignoreParentGroups.
//   alpha:          multiplies the colour alpha of every graphic below
//   interactable:   false → buttons, toggles, scroll views and scrollbars below ignore presses
//   blocksRaycasts: false → graphics below are not touch targets (touches pass through them)
// Tween the alpha with engine::tweens::FadeGroup (engine/ui/ui_tweens.h).
// Template fields: "alpha", "interactable", "blocksRaycasts", "ignoreParentGroups".
#include "engine/core/behaviour.h"
#include "engine/reflect/type_info.h"

namespace engine {

class CanvasGroup final : public Behaviour {
 public:
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;
  bool ignoreParentGroups = false;

  float GetAlpha() const { return alpha; }
  void SetAlpha(float a) { alpha = a; }

  // Combined values at an object, over the enabled groups on it and above it.
  static float AlphaAt(const SceneObject& obj);
  static bool InteractableAt(const SceneObject& obj);
  static bool BlocksRaycastsAt(const SceneObject& obj);

  static void Reflect(Fields<CanvasGroup>& f) {
    f.Field("alpha", &CanvasGroup::alpha)
        .Field("interactable", &CanvasGroup::interactable)
        .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts)
        .Field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
  }
};

}  // namespace engine
