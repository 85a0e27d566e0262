#pragma once
// The hero of the bridge levels: stands idle while the player builds, walks right when the bridge goes
// live, shows fear on bridge pieces, and when the bridge breaks either turns sad (ground under him) or
// freezes in fright and drops into the gap when the fright animation's fall event fires, landing as a
// ragdoll or in the alligator's jaws. He celebrates a crossed stage, walks on to the next stage's start
// and, after a rewarded skip, is carried over the gap by a balloon. He makes no level decisions: the
// gameplay controller calls CharacterWin, CharacterDie and OnRestart.
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "engine/anim/skeleton_animation.h"
#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/physics/physics_types.h"
#include "engine/reflect/type_info.h"
#include "engine/time/sequence.h"

namespace engine {
class Rigidbody2D;
class Collider2D;
}  // namespace engine

class PlayFootStep;

namespace Spanfolk::Gameplay {
class BridgeController;
}

namespace Spanfolk::Gameplay::Character {

class CharacterController : public engine::Behaviour {
 public:
  static constexpr float kDeathMass = 450;
  static constexpr float kFearSoundInterval = 2.1f;

  static inline engine::Ref<CharacterController> Instance;
  // Raised at the start of every OnRestart.
  static inline engine::Event<> Restart;

  engine::Ref<engine::Rigidbody2D> rb;
  engine::Ref<engine::SkeletonAnimation> anim;
  std::string idle, walk, fear1, fear2, sad, grabBalloon, flyBalloon;
  std::vector<std::string> frighten, fall, walkFearHorizontal, happy;
  std::string fallEvent;
  std::string event_startGrabBalloon;
  engine::Ref<engine::SceneObject> ragdoll;
  engine::Ref<engine::SceneObject> currentRagdoll;
  // Walking velocity = speed x the frame time of a physics step (the fixed step).
  float speed = 100;
  engine::LayerMask groundMask;
  engine::Ref<engine::SceneObject> btn_replay;
  engine::Ref<PlayFootStep> footStep;
  std::string currentAnimation;
  bool isFalling = false;
  bool isWalking = false;
  bool onBridge = false;
  bool isLose = false;
  bool isBusy = false;
  bool isFear = false;
  float lastFearTime = 0;
  bool useRagdoll = false;
  float startWeight = 40;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void OnDestroy() override;
  void FixedUpdate() override;
  void OnCollisionEnter2D(const engine::Collision2D& collision) override;
  void OnCollisionStay2D(const engine::Collision2D& collision) override;

  // Starts `animation` on track 0 unless it is already the current one (a running animation is
  // never restarted and keeps its time scale).
  void SetAnimation(const std::string& animation, bool loop, float timeScale);
  // The bridge went live: walk right.
  void OnStart();
  void CharacterDie();
  // The stage has been rebuilt and the hero put back at its start.
  void OnRestart();
  void CharacterWin();
  void ToDestination(float destinationX);
  // Skip-bridge reward: a balloon carries the hero over the gap.
  void FlyOver();
  // The alligator's jaws closed.
  void GetEaten();
  void HandleEvent(engine::TrackEntry& trackEntry, const engine::EventData& e);
  void CharacterStartFallEvent();

  engine::Collider2D* collider() const { return col_.get(); }
  // The interstitial placement a restart asks for.
  const char* RestartPlacement() const { return isLose ? "character die inter ads" : "inter ads replay in gameplay"; }

  static void Reflect(engine::Fields<CharacterController>& f);

 private:
  engine::Sequence OnGoToDestination(float destinationX);
  engine::Sequence OnFlyOver(BridgeController* stage);
  void RagdollSwap();
  // A uniformly chosen name, or empty for an empty list.
  std::string PickRandom(const std::vector<std::string>& names) const;
  static BridgeController* CurrentStage();

  engine::Ref<engine::Collider2D> col_;
  engine::Ref<engine::SkeletonAnimation> subscribedAnim_;
  bool adsMissingLogged_ = false;
};

}  // namespace Spanfolk::Gameplay::Character
