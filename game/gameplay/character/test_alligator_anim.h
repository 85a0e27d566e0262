#pragma once
// Test-scene harness for the alligator's bite: from a player object's height above it, logs the fall
// time and the bite threshold, then bites when the player (falling under physics) reaches it.
#include <string>

#include "engine/anim/skeleton_animation.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/reflect/type_info.h"

class TestAlligatorAnim : public engine::Behaviour {
 public:
  engine::Ref<engine::SkeletonAnimation> anim;
  std::string eat, eat_idle;
  engine::Ref<engine::SceneObject> player;
  float distance = 0;
  float totalTime = 0;
  float timeToStartAnim = 0;
  float distanceYWhenStartAnim = 0;
  bool hasStartedEating = false;
  bool startActing = false;

  void Start() override;
  void Update() override;

  static void Reflect(engine::Fields<TestAlligatorAnim>& f) {
    f.Field("anim", &TestAlligatorAnim::anim)
        .Field("eat", &TestAlligatorAnim::eat)
        .Field("eat_idle", &TestAlligatorAnim::eat_idle)
        .Field("player", &TestAlligatorAnim::player);
  }
};
