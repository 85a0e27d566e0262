/*
 * Carries the hero from an in-gate to an out-gate and dresses both gates with pictures. Start puts
 * triggers on the gates, so contacts reach the portal directly or through a PortalInRelay.
 * Entering the in-gate stops the ground from holding the hero, and passing its middle starts
 * Transport, which hides him, waits, and shows him at the out-gate. Ground contact is one setting
 * shared through GameLayers: PortalOut turns it back on when he leaves the out-gate, and a restart
 * does so too.
 */
#include "game/gameplay/buildobjects/portal.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/capsule_collider_2d.h"
#include "engine/physics/physics_world_2d.h"
#include "game/gameplay/audio_manager.h"
#include "game/gameplay/character/character_controller.h"
#include "game/game_layers.h"

namespace Spanfolk::Gameplay::BuildObjects {

namespace {
constexpr float kGateTurn = -69;  // about the vertical axis: the flat picture is seen edge-on
constexpr float kGateScale = 2.5f;
constexpr float kGateLift = 2;
constexpr float kHintLift = 4.7f;  // the bubble's tail just above the gate's top (4 above its anchor)
constexpr float kOutRight = 0.1f;
constexpr float kOutLift = 0.05f;

bool IsHero(const engine::Collider2D& c) { return c.gameObject().tag() == GameTags::kPlayer; }

void Play(SoundID id) {
  if (auto* audio = AudioManager::Instance.get()) audio->PlaySound(id, 1);
}

void MakeTrigger(engine::CapsuleCollider2D& c) {
  c.SetOffset(Portal::kTriggerOffset);
  c.SetSize(Portal::kTriggerSize);
  c.SetIsTrigger(true);
}
}  // namespace

// Runs before Start, which compares portalIn with the portal's own object to decide whether a
// relay is needed.
void Portal::Awake() {
  if (!portalIn) portalIn = &gameObject();
}

void Portal::OnEnable() {
  // A hero lost in transit (a break, a replay) must find the ground again when he is put back.
  Character::CharacterController::Restart.Subscribe(this, [] { GameLayers::SetGroundStopsHero(true); });
}

void Portal::OnDisable() { Character::CharacterController::Restart.Unsubscribe(this); }

void Portal::Start() {
  // Comes before the gate check, so a portal without an out-gate still shows its in-gate locked.
  InitSprite();
  if (portalIn) {
    auto* in = portalIn->GetComponent<engine::CapsuleCollider2D>();
    if (!in) in = portalIn->AddComponent<engine::CapsuleCollider2D>();
    // A capsule already on the in-gate is reshaped too, whereas one found on the out-gate keeps
    // its own settings.
    if (in) MakeTrigger(*in);
    // Trigger contacts reach the gate's own object; a portal set above its gate hears them through a relay.
    if (portalIn.get() != &gameObject() && !portalIn->GetComponent<PortalInRelay>())
      portalIn->AddComponent<PortalInRelay>()->portal = this;
  }
  if (!HasGates()) {
    engine::LogError("Portal " + name() + ": no out-gate; the portal stays shut");
    return;
  }
  if (!portalOut->GetComponent<engine::CapsuleCollider2D>())
    if (auto* out = portalOut->AddComponent<engine::CapsuleCollider2D>()) MakeTrigger(*out);
  if (!portalOut->GetComponent<PortalOut>()) portalOut->AddComponent<PortalOut>();
}

// Reuses the renderer in `slot` or creates a child object for it, then stores it there so that
// later calls find it. A renderer on a separate object is placed again on each call, whoever made
// it.
engine::SpriteRenderer* Portal::GatePicture(engine::SceneObject& gate, engine::Ref<engine::SpriteRenderer>& slot) {
  if (!slot) {
    engine::SceneObject* picture = world().CreateObject("Gate");
    picture->transform().SetParent(&gate.transform(), false);
    auto* r = picture->AddComponent<engine::SpriteRenderer>();
    r->sortingLayerName = "BuildObject";
    r->sortingOrder = 30;
    slot = r;
  }
  // Moving this one would move the gate itself, and with it the trigger and the point the hero is
  // sent to.
  if (&slot->gameObject() == &gate) return slot.get();  // a picture on the gate itself stays where it is
  engine::Transform& t = slot->transform();
  t.SetLocalPosition({0, kGateLift, 0});
  t.SetLocalEulerAngles({0, kGateTurn, 0});
  t.SetLocalScale({kGateScale, kGateScale, 0});
  return slot.get();
}

// Unlike GatePicture, this sets the position only on a bubble it creates; one already in the slot
// keeps its place and just gets the sprite.
engine::SpriteRenderer* Portal::LockHint(engine::SceneObject& gate, engine::Ref<engine::SpriteRenderer>& slot) {
  if (!slot) {
    engine::SceneObject* hint = world().CreateObject("LockHint");
    hint->transform().SetParent(&gate.transform(), false);
    hint->transform().SetLocalPosition({0, kHintLift, 0});
    auto* r = hint->AddComponent<engine::SpriteRenderer>();
    r->sortingLayerName = "BuildObject";
    r->sortingOrder = 31;
    slot = r;
  }
  slot->sprite = spr_lockHint;
  return slot.get();
}

void Portal::InitSprite() {
  spr_gateLock = "Portal/Portal_lock";
  spr_gateOpenIn = "Portal/Portal_in";
  spr_gateOpenOut = "Portal/Portal_out";
  spr_lockHint = "Portal/Portal_hint";
  if (portalIn) {
    GatePicture(*portalIn, sprRenderGateIn);
    LockHint(*portalIn, lockHintIn);
  }
  if (portalOut) {
    GatePicture(*portalOut, sprRenderGateOut);
    LockHint(*portalOut, lockHintOut);
  }
  // Must follow the sprite loading and the slot filling above, since it copies the sprites into
  // whatever renderers the slots hold.
  ChangeGateColor(true);
}

// Both gates share the lock picture but have different open ones. Empty slots are skipped, so a
// missing gate does no harm here.
void Portal::ChangeGateColor(bool isLock) {
  if (sprRenderGateIn) sprRenderGateIn->sprite = isLock ? spr_gateLock : spr_gateOpenIn;
  if (sprRenderGateOut) sprRenderGateOut->sprite = isLock ? spr_gateLock : spr_gateOpenOut;
  for (auto* hint : {lockHintIn.get(), lockHintOut.get()})
    if (hint && hint->gameObject().activeSelf() != isLock) hint->gameObject().SetActive(isLock);
}

void Portal::OnTriggerEnter2D(engine::Collider2D& other) {
  // Without the gate check, a hero touching an incomplete portal would lose the ground with no
  // out-gate to give it back.
  if (!IsHero(other) || !HasGates() || isTransporting) return;
  GameLayers::SetGroundStopsHero(false);
}

void Portal::OnTriggerStay2D(engine::Collider2D& other) {
  if (!IsHero(other) || !HasGates() || isTransporting) return;
  // The hero must get past the gate's middle, coming from the left, so he is not taken at the
  // trigger's edge. This is tested on each stay contact because he is normally still left of it on
  // entry.
  if (other.transform().position().x <= portalIn->transform().position().x) return;
  // Set before the sequence starts, so the next stay contact cannot start a second one.
  isTransporting = true;
  StartSequence(Transport(&other));
}

engine::Sequence Portal::Transport(engine::Ref<engine::Collider2D> heroCollider) {
  engine::SceneObject& hero = heroCollider->gameObject();
  engine::Ref<engine::SceneObject> heroRef = &hero;
  // The collider's centre goes 0.1 right of the out-gate and (0.05 + half its height) above it, so the
  // hero's feet come out just above the gate whatever his own origin (ours is at his feet).
  const engine::Bounds2D bounds = heroCollider->bounds();
  // The bounds are read while the hero is still active. With the out-gate at y 3, a collider 1.8
  // high and its centre 0.9 above his origin, target.y is 3 + 0.05 + 0.9 - 0.9 = 3.05; with the
  // origin at the centre it is 3.95, and the feet are at 3.05 either way.
  const float centreAboveOrigin = bounds.center().y - hero.transform().position().y;
  glm::vec3 target = portalOut->transform().position();
  target.x += kOutRight;
  target.y += kOutLift + bounds.size().y / 2 - centreAboveOrigin;
  hero.SetActive(false);
  Play(SoundID::PORTAL_IN);
  co_await engine::Wait(kVanishSeconds);
  // The hero may be destroyed during the wait, so from here on he is reached through the checked
  // reference, not `hero`.
  if (!heroRef) co_return;
  Play(SoundID::PORTAL_OUT);
  // Moved while still inactive, so he does not reappear at the in-gate first.
  heroRef->transform().SetPosition(target);
  heroRef->SetActive(true);
}

void PortalInRelay::OnTriggerEnter2D(engine::Collider2D& other) {
  if (portal) portal->OnTriggerEnter2D(other);
}

void PortalInRelay::OnTriggerStay2D(engine::Collider2D& other) {
  if (portal) portal->OnTriggerStay2D(other);
}

SPANFOLK_REGISTER_COMPONENT(Portal);

}  // namespace Spanfolk::Gameplay::BuildObjects

void PortalOut::OnTriggerExit2D(engine::Collider2D& other) {
  if (other.gameObject().tag() != Spanfolk::GameTags::kPlayer) return;
  Spanfolk::GameLayers::SetGroundStopsHero(true);
}

SPANFOLK_REGISTER_COMPONENT(PortalOut);
