/*
 * Runs the hero as a set of flags shared by physics callbacks, animation events and sequences.
 * OnStart sets isWalking, which FixedUpdate turns into velocity, while the collision callbacks
 * keep onBridge and isFear up to date and choose the walking animation. Death and the balloon
 * flight each run in two halves: CharacterDie or FlyOver freezes the body and starts an animation,
 * and an event inside that animation brings HandleEvent to the second half. OnRestart undoes what
 * a death or fall changed on the body, the collider and the flags.
 */
#include "game/gameplay/character/character_controller.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/time/time.h"
#include "engine/tween/tween.h"
#include "game/gameplay/audio_manager.h"
#include "game/gameplay/bridge_controller.h"
#include "game/gameplay/buildobjects/build_object.h"
#include "game/gameplay/camera_controller.h"
#include "game/gameplay/character/alligator.h"
#include "game/gameplay/character/play_foot_step.h"
#include "game/gameplay/dragging_manager.h"
#include "game/gameplay/gameplay_controller.h"
#include "game/gameplay/ui/ui_manager.h"
#include "game/gameplay/vibration_manager.h"
#include "game/services/cc_interface.h"
#include "game/ultils/action_helper.h"
#include "game/game_layers.h"
#include "game/services/singleton.h"

namespace Spanfolk::Gameplay::Character {

namespace {
// Applies only to the walk begun by OnStart. SetAnimation ignores a repeated name, so the ground
// callbacks asking for walk at 1 leave this rate alone until another animation has played.
constexpr float kWalkTimeScale = 1.4f;
constexpr float kGroundRayLength = 100;
// The body's origin is at the feet; the ray starts a little above them so that a foot resting on
// (or sunk a hair into) a plank still sees that plank below.
constexpr float kGroundRayLift = 0.1f;
constexpr float kCelebrateSoundDelay = 0.7f;
// Share of the remaining distance covered per frame, so the hero slows as he nears the target: 10
// units away he moves 0.3, then 0.291.
constexpr float kDestinationLerp = 0.03f;
// Compared with a squared distance, so arrival means within about 0.316 units.
constexpr float kArrivedSqr = 0.1f;
constexpr float kFlyLift = 1.5f;
constexpr float kFlyLanding = 0.4f;
constexpr float kFlySeconds = 3;

void SetCinematic(bool on) {
  if (auto* cam = CameraController::Instance.get()) cam->isOnCinematic = on;
}

void SetCanDrag(bool on) {
  if (auto* dm = DraggingManager::Instance.get()) dm->canDrag = on;
}

void StopHeroChannel() {
  if (auto* audio = AudioManager::Instance.get())
    if (audio->playerAudio) audio->playerAudio->Stop();
}
}  // namespace

void CharacterController::Reflect(engine::Fields<CharacterController>& f) {
  f.Field("rb", &CharacterController::rb)
      .Field("anim", &CharacterController::anim)
      .Field("idle", &CharacterController::idle)
      .Field("walk", &CharacterController::walk)
      .Field("fear1", &CharacterController::fear1)
      .Field("fear2", &CharacterController::fear2)
      .Field("sad", &CharacterController::sad)
      .Field("grabBalloon", &CharacterController::grabBalloon)
      .Field("flyBalloon", &CharacterController::flyBalloon)
      .Field("frighten", &CharacterController::frighten)
      .Field("fall", &CharacterController::fall)
      .Field("walkFearHorizontal", &CharacterController::walkFearHorizontal)
      .Field("happy", &CharacterController::happy)
      .Field("fallEvent", &CharacterController::fallEvent)
      .Field("event_startGrabBalloon", &CharacterController::event_startGrabBalloon)
      .Field("ragdoll", &CharacterController::ragdoll)
      .Field("speed", &CharacterController::speed)
      .Field("groundMask", &CharacterController::groundMask)
      .Field("btn_replay", &CharacterController::btn_replay)
      .Field("footStep", &CharacterController::footStep)
      .Field("startWeight", &CharacterController::startWeight);
}

// A hero that PublishOrLeave turns down returns before any reference is looked up. References
// already set by the level data are kept.
void CharacterController::Awake() {
  if (!PublishOrLeave(*this, Instance)) return;
  if (!rb) rb = GetComponent<engine::Rigidbody2D>();
  if (!anim) anim = gameObject().GetComponentInChildren<engine::SkeletonAnimation>(true);
  col_ = GetComponent<engine::Collider2D>();
  if (!footStep) footStep = GetComponent<PlayFootStep>();
}

// The start signal is heard only between OnEnable and OnDisable.
void CharacterController::OnEnable() {
  UI::UIManager::OnStart.Subscribe(this, [this] { OnStart(); });
}

void CharacterController::OnDisable() { UI::UIManager::OnStart.Unsubscribe(this); }

void CharacterController::Start() {
  if (anim) {
    // Remembers which skeleton was subscribed to, so OnDestroy unsubscribes from that one even if
    // anim has been pointed elsewhere since.
    subscribedAnim_ = anim;
    anim->state().onEvent.Subscribe(
        this, [this](engine::TrackEntry& entry, const engine::EventData& e) { HandleEvent(entry, e); });
  }
  SetAnimation(idle, true, 1);
}

void CharacterController::OnDestroy() {
  if (auto* a = subscribedAnim_.get()) a->state().onEvent.Unsubscribe(this);
  // Another hero may hold Instance by now, so it is cleared only if it still refers to this one.
  if (Instance.get() == this) Instance.reset();
}

BridgeController* CharacterController::CurrentStage() {
  auto* gc = GameplayController::Instance.get();
  return gc ? gc->currentBridgeController() : nullptr;
}

std::string CharacterController::PickRandom(const std::vector<std::string>& names) const {
  if (names.empty()) return {};
  return names[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(names.size())))];
}

void CharacterController::SetAnimation(const std::string& animation, bool loop, float timeScale) {
  if (animation == currentAnimation) return;
  if (anim)
    if (auto entry = anim->state().SetAnimation(0, animation, loop)) entry->SetTimeScale(timeScale);
  currentAnimation = animation;
}

void CharacterController::OnStart() {
  if (footStep) footStep->StartPlayFootStep();
  if (rb) rb->SetBodyType(engine::RigidbodyType2D::Dynamic);
  isWalking = true;
  // Picked once per walk. OnCollisionStay2D asks for fear2 again and again, and a fresh pick each
  // time would keep switching the animation. With an empty list the configured fear2 stays.
  if (!walkFearHorizontal.empty()) fear2 = PickRandom(walkFearHorizontal);
  SetAnimation(walk, true, kWalkTimeScale);
  SetCinematic(true);
}

// Only the horizontal speed is driven; the vertical part is passed through so that gravity keeps
// working. With speed 100 and a fixed step of 0.02 s he walks at 2 units per second.
void CharacterController::FixedUpdate() {
  if (!isWalking || !rb) return;
  // Inside a physics step the engine reports the fixed step as the frame time.
  rb->SetVelocity({speed * engine::Time::deltaTime(), rb->velocity().y});
}

void CharacterController::OnCollisionEnter2D(const engine::Collision2D& collision) {
  const int layer = collision.gameObject().layer();
  if (layer == GameLayers::kBuildObject) {
    // Only the flags change here; the fear animation and sound come from OnCollisionStay2D.
    onBridge = true;
    isFear = true;
  }
  if (layer == GameLayers::kGround) {
    // Runs when he comes down from a piece, whether he walked off it or fell. It must read
    // onBridge before the flag is cleared below.
    if (onBridge) {
      StopHeroChannel();
      if (footStep) footStep->StopPlayFootStep();
    }
    onBridge = false;
    // Only a fall that CharacterStartFallEvent marked for the ragdoll swaps here. Otherwise the
    // walk animation returns only if he is still walking.
    if (isFalling && useRagdoll) {
      RagdollSwap();
    } else {
      isFear = false;
      if (isWalking) SetAnimation(walk, true, 1);
    }
  }
}

// Repeats while contact lasts, so it relies on SetAnimation ignoring the current name; otherwise
// the animation would restart on each call.
void CharacterController::OnCollisionStay2D(const engine::Collision2D& collision) {
  engine::SceneObject& other = collision.gameObject();
  const int layer = other.layer();
  // A falling hero may still brush against pieces, and these must not put him back into the
  // frightened walk.
  if (layer == GameLayers::kBuildObject && !isFalling) {
    onBridge = true;
    auto* piece = other.GetComponent<BuildObjects::BuildObject>();
    isFear = true;
    if (isWalking) {
      const float now = engine::Time::timeSinceLevelLoad();
      // Spaces the sound out: after one at 10.0 s, the next waits until the clock is past 12.1 s.
      // As lastFearTime starts at 0, none plays in the first 2.1 s of the level.
      if (now - lastFearTime > kFearSoundInterval) {
        if (auto* audio = AudioManager::Instance.get()) audio->PlayCharacterSound(SoundID::BRIDGE_WALKING);
        lastFearTime = now;
      }
      // A piece without a BuildObject component counts as not horizontal and gets fear1.
      const bool horizontal = piece && piece->objectType == Data::ObjectType::ROAD_HORIZONTAL;
      SetAnimation(horizontal ? fear2 : fear1, true, 1);
    }
  }
  if (layer == GameLayers::kGround) {
    onBridge = false;
    isFear = false;
    if (isWalking) SetAnimation(walk, true, 1);
  }
}

// Decides between falling and standing sad by looking straight down, since onBridge only reflects
// the last contact. That flag is the fallback when there is no physics system or the ray hits
// nothing usable. The death mass stays until OnRestart puts startWeight back.
void CharacterController::CharacterDie() {
  if (footStep) footStep->StopPlayFootStep();
  isLose = true;
  isWalking = false;
  if (rb) rb->SetMass(kDeathMass);

  const glm::vec2 origin = glm::vec2(transform().position()) + glm::vec2(0, kGroundRayLift);
  bool falls = onBridge;
  if (auto* physics = world().FindSystem<engine::PhysicsWorld2D>()) {
    // The nearest hit that is not the hero's own body.
    for (const engine::RaycastHit2D& hit : physics->RaycastAll(origin, {0, -1}, kGroundRayLength, groundMask)) {
      // The first test matters when rb is missing: a collider without a body would otherwise equal
      // the null rb and be skipped as the hero's own.
      if (hit.collider->attachedRigidbody() && hit.collider->attachedRigidbody() == rb.get()) continue;
      // Whatever is not ground counts as a fall, so a plank lying above the ground gives true, and
      // bare ground gives false.
      falls = hit.collider->gameObject().layer() != GameLayers::kGround;
      break;
    }
  }
  // Keeps the flag in line with the ray, because OnCollisionEnter2D uses it at landing to decide
  // whether to silence the hero's audio channel.
  onBridge = falls;

  if (falls) {
    isFalling = true;
    // A kinematic body ignores gravity but keeps its velocity, so both are set to hold him in the
    // air through the fright animation. The fall event later makes him dynamic again.
    if (rb) {
      rb->SetVelocity({0, 0});
      rb->SetBodyType(engine::RigidbodyType2D::Kinematic);
    }
    SetAnimation(PickRandom(frighten), false, 1);
    if (rb) rb->SetVelocity({0, 0});
  } else {
    SetAnimation(sad, true, 1);
    if (auto* audio = AudioManager::Instance.get()) audio->PlayCharacterSound(SoundID::CHARACTER_SAD);
    if (rb) rb->SetVelocity({0, 0});
  }
}

// The empty checks keep an unconfigured name from matching an event that has no name.
void CharacterController::HandleEvent(engine::TrackEntry& trackEntry, const engine::EventData& e) {
  if (!fallEvent.empty() && e.name == fallEvent) {
    CharacterStartFallEvent();
  } else if (!event_startGrabBalloon.empty() && e.name == event_startGrabBalloon) {
    SetAnimation(flyBalloon, true, 1);
    StartSequence(OnFlyOver(CurrentStage()));
  }
}

// Second half of a fall, choosing how it ends. With an alligator the collider goes off, so no
// ground contact stops him and the alligator is handed his transform to follow. Without one the
// collider stays on and rotation is freed, so he can tumble until ground contact calls
// RagdollSwap.
void CharacterController::CharacterStartFallEvent() {
  if (auto* audio = AudioManager::Instance.get()) audio->PlaySound(SoundID::CHARACTER_FALL_SCREAM, 1);
  SetAnimation(PickRandom(fall), true, 1);
  BridgeController* stage = CurrentStage();
  Alligator* alligator = stage ? stage->GetAlligator() : nullptr;
  if (alligator) {
    useRagdoll = false;
    if (rb) rb->SetBodyType(engine::RigidbodyType2D::Dynamic);
    if (col_) col_->SetEnabled(false);
    alligator->OnStart(transform());
  } else {
    useRagdoll = true;
    if (rb) {
      rb->SetBodyType(engine::RigidbodyType2D::Dynamic);
      rb->SetConstraints(engine::kConstraintsNone);
    }
  }
}

// The hero is only deactivated, not destroyed, so OnRestart can switch him back on and destroy the
// copy kept in currentRagdoll.
void CharacterController::RagdollSwap() {
  isFalling = false;
  if (!ragdoll) return;  // nothing to swap in: the hero lies where he landed
  engine::SceneObject* copy = engine::Instantiate(*ragdoll, transform().position(), {0, 0, 0});
  currentRagdoll = copy;
  if (copy) copy->SetActive(true);
  gameObject().SetActive(false);
}

void CharacterController::GetEaten() { gameObject().SetActive(false); }

void CharacterController::OnRestart() {
  // Must come before isLose is cleared below, because RestartPlacement reads it to tell a restart
  // after a death from a plain replay.
  if (CC_Interface* services = CC_Interface::current.get()) {
    const GameplayController* flow = GameplayController::Instance.get();
    services->ShowInterAds(RestartPlacement(), flow ? flow->startLevel : 0, true);
  } else if (!adsMissingLogged_) {
    engine::Log(std::string("No service facade: interstitial \"") + RestartPlacement() + "\" skipped");
    adsMissingLogged_ = true;
  }
  // Listeners run before the reset below and still see the hero's old flags and body.
  Restart.Raise();
  gameObject().SetActive(true);
  if (currentRagdoll) engine::Destroy(currentRagdoll.get());
  currentRagdoll.reset();
  if (col_) col_->SetEnabled(true);
  // Reverses the death mass, the freed rotation and the kinematic hold. The angle is zeroed as
  // well, since freezing rotation alone would keep him tilted as he landed.
  if (rb) {
    rb->SetMass(startWeight);
    rb->SetConstraints(engine::kFreezeRotation);
    rb->SetRotation(0);
    rb->SetBodyType(engine::RigidbodyType2D::Dynamic);
  }
  onBridge = false;
  isLose = false;
  isFalling = false;
  isWalking = false;
  SetCinematic(false);
  SetAnimation(idle, true, 1);
  SetCanDrag(true);
  if (BridgeController* stage = CurrentStage()) stage->CheckRoad(true, false);
  if (footStep) footStep->StopPlayFootStep();
}

// The animation and vibration start at once; the celebration sound follows 0.7 s later.
void CharacterController::CharacterWin() {
  SetAnimation(PickRandom(happy), true, 1);
  StartSequence(Ultils::ActionHelper::StartAction(
      [] {
        if (auto* audio = AudioManager::Instance.get()) audio->PlaySound(SoundID::PASS_BRIDGE_CELEBRATE, 1);
      },
      kCelebrateSoundDelay));
  VibrationManager::PlaySuccessPassBridge();
}

void CharacterController::ToDestination(float destinationX) { StartSequence(OnGoToDestination(destinationX)); }

// Moves the transform directly, one step per frame, without using isWalking. From 10 units away it
// takes about 114 frames to come within the arrival distance, then x is snapped to the exact
// destination.
engine::Sequence CharacterController::OnGoToDestination(float destinationX) {
  const glm::vec3 start = transform().position();
  const glm::vec3 target{destinationX, start.y, start.z};
  while (true) {
    glm::vec3 p = transform().position();
    p += (target - p) * kDestinationLerp;
    transform().SetPosition(p);
    SetAnimation(walk, true, 1);
    const glm::vec3 d = target - p;
    if (glm::dot(d, d) < kArrivedSqr) {
      SetCinematic(false);
      glm::vec3 now = transform().position();
      transform().SetPosition({destinationX, now.y, now.z});
      if (auto* gc = GameplayController::Instance.get()) {
        gc->SetGameHold(false);
        // Taken after the snap, so the stored position has the exact destination x.
        gc->characterLastPos = transform().position();
      }
      // The stage is looked up on arrival, not when the walk began, so it is whichever one is
      // current by then.
      if (BridgeController* stage = CurrentStage()) {
        stage->OnStart();
        stage->CheckRoad(true, false);
      }
      SetCanDrag(true);
      SetAnimation(idle, true, 1);
      co_return;
    }
    co_await engine::EndOfFrame();
  }
}

// First half of the flight: with the body kinematic and the collider off, neither gravity nor
// contacts disturb him. The flight itself waits for the event_startGrabBalloon event, which
// HandleEvent answers with OnFlyOver.
void CharacterController::FlyOver() {
  if (auto* ui = UI::UIManager::Instance.get()) ui->TurnOffGameplayUI();
  if (rb) rb->SetBodyType(engine::RigidbodyType2D::Kinematic);
  if (col_) col_->SetEnabled(false);
  SetAnimation(grabBalloon, false, 1);
  if (btn_replay) btn_replay->SetActive(false);
  SetCanDrag(false);
}

engine::Sequence CharacterController::OnFlyOver(BridgeController* stage) {
  isBusy = true;
  // The route spans the whole road, from the start of its first component to the finish of its
  // last.
  engine::SceneObject* first = stage && !stage->roadComponents.empty() ? stage->roadComponents.front().startPoint.get() : nullptr;
  engine::SceneObject* last = stage && !stage->roadComponents.empty() ? stage->roadComponents.back().finishPoint.get() : nullptr;
  if (first && last) {
    const glm::vec2 s = first->transform().position();
    const glm::vec2 e = last->transform().position();
    glm::vec2 c;
    // The corner sits over the lower end at the height of the higher one, so he rises before
    // crossing or crosses before sinking. From (0, 0) to (10, 2) it is (0, 2), and with the lift
    // and landing offset he flies through (0, 3.5) to (10.4, 3.5).
    if (s.y < e.y) c = {s.x, e.y};
    else if (s.y > e.y) c = {e.x, s.y};
    else c = {(s.x + e.x) / 2, s.y};
    const float x = transform().position().x;
    engine::tweens::Path(transform(),
                         {{x, s.y + kFlyLift, 0}, {c.x, c.y + kFlyLift, 0}, {e.x + kFlyLanding, e.y + kFlyLift, 0}},
                         kFlySeconds)
        ->SetEase(engine::Ease::InSine);
    // Waits exactly as long as the tween runs, so physics does not take over while the path is
    // still moving him.
    co_await engine::Wait(kFlySeconds);
  } else {
    // Level data give every stage a road to fly along; without one the hero lands where he is.
    engine::LogError("FlyOver: the current stage has no road component to fly along");
  }
  SetAnimation(walk, true, 1);
  // The collider returns before the body turns dynamic, so he can land on the ground after being
  // let go 1.5 above the finish point.
  if (col_) col_->SetEnabled(true);
  if (rb) rb->SetBodyType(engine::RigidbodyType2D::Dynamic);
  isBusy = false;
  isWalking = true;
  if (btn_replay) btn_replay->SetActive(true);
}

SPANFOLK_REGISTER_COMPONENT(CharacterController);

}  // namespace Spanfolk::Gameplay::Character
