#pragma once
// The alligator in a stage's water. Hidden until the hero drops into the gap; then it moves under him,
// fades in, and starts its bite so that the jaws close (0.825 s after the start) just as a body falling
// freely from the hero's height reaches its mouth, 4.25 above its origin.
#include <string>

#include "engine/anim/skeleton_animation.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/reflect/type_info.h"
#include "engine/time/sequence.h"

namespace Spanfolk::Gameplay {
class BridgeController;
}

namespace Spanfolk::Gameplay::Character {

// When the bite of a fall must start.
struct BiteTiming {
  static constexpr float kMouthHeight = 4.25f;
  static constexpr float kBiteSeconds = 0.825f;
  static constexpr float kGravity = 9.8f;

  float distance = 0;                // hero to mouth when the fall starts
  float totalTime = 0;               // free fall over `distance`
  float timeToStartAnim = 0;         // totalTime - the bite's length; negative for a short fall
  float distanceYWhenStartAnim = 0;  // the hero's y at which the bite starts

  static BiteTiming Of(float heroY, float alligatorY);
};

class Alligator : public engine::Behaviour {
 public:
  static constexpr float kRightOfHero = 0.95f;
  static constexpr float kFadeSeconds = 0.8f;
  static constexpr float kRoarDelay = 0.8f;
  static constexpr float kChewDelay = 1.5f;
  static constexpr float kSplashGap = 0.3f;

  engine::Ref<engine::SkeletonAnimation> anim;
  std::string eat, eat_idle;
  engine::Ref<BridgeController> currentBridge;
  // What draws the skeleton; off until the alligator acts.
  engine::Ref<engine::SkeletonAnimation> renderer;
  engine::Ref<engine::SceneObject> player;
  float distance = 0;
  float totalTime = 0;
  float yPosGetPlayer = 0;
  float timeToStartAnim = 0;
  float distanceYWhenStartAnim = 0;
  bool hasStartedEating = false;
  bool startActing = false;

  void Awake() override;
  void Start() override;
  void Update() override;

  // The hero drops towards the water: `target` is his position holder.
  virtual void OnStart(engine::Transform& target);

  static void Reflect(engine::Fields<Alligator>& f) {
    f.Field("anim", &Alligator::anim)
        .Field("eat", &Alligator::eat)
        .Field("eat_idle", &Alligator::eat_idle)
        .Field("renderer", &Alligator::renderer);
  }

 private:
  void StartEating();
  void Splash();
  void After(float seconds, std::function<void()> action);
  engine::Sequence FadeIn(float duration);
};

}  // namespace Spanfolk::Gameplay::Character
