/*
 * Bobs a pickup between its start position and a point above it, and on the player's first touch
 * passes its sprite to the hand slot and destroys the object. Enabling starts the bob through
 * DoFloating, which first stops a running one, so two sequences never move the object at once.
 * Disabling and pickup end it through StopFloating.
 */
#include "game/gameplay/itemstory/item_base.h"

#include <cstdio>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/collider_2d.h"
#include "engine/tween/tween.h"
#include "game/game_layers.h"
#include "game/gameplay/character/character_hand_slot.h"

namespace Spanfolk::Gameplay::ItemStory {

void ItemBase::Start() {
  startPos = transform().position();
  started_ = true;
}

void ItemBase::OnEnable() { DoFloating(); }

void ItemBase::OnDisable() { StopFloating(); }

void ItemBase::DoFloating() {
  StopFloating();
  floating_ = StartSequence(_DoFloating());
}

void ItemBase::StopFloating() {
  if (floating_) StopSequence(floating_);
  floating_.reset();
  // A tween outlives its sequence and its object's deactivation; the float's must stop with it.
  engine::tweens::Manager().Kill(&transform());
}

engine::Sequence ItemBase::_DoFloating() {
  // Start (which stores startPos) has run by the next frame.
  co_await engine::NextFrame();
  // Uses the present position only if Start has not stored one. Otherwise the stored position
  // stays the base, so re-enabling halfway through a bob does not shift the pickup upwards.
  if (!started_) startPos = transform().position();
  char line[96];
  std::snprintf(line, sizeof line, "Pickup \"%s\" floats from (%.2f, %.2f)", gameObject().name().c_str(), startPos.x,
                startPos.y);
  engine::TweenManager& tweens = engine::tweens::Manager();
  while (true) {
    engine::Log(line);
    tweens.Kill(&transform());
    engine::tweens::Move(transform(), startPos + glm::vec3(0, kFloatHeight, 0), kFloatSeconds);
    co_await engine::Wait(kFloatSeconds);
    tweens.Kill(&transform());
    engine::tweens::Move(transform(), startPos, kFloatSeconds);
    co_await engine::Wait(kFloatSeconds);
  }
}

void ItemBase::OnTriggerEnter2D(engine::Collider2D& other) {
  if (taken_ || !other.gameObject().CompareTag(GameTags::kPlayer)) return;
  // Set before the rest, so that another contact arriving before the object is gone cannot take
  // the item twice.
  taken_ = true;
  if (auto* slot = Character::CharacterHandSlot::Instance.get()) slot->ChangeHandItem(spr_item);
  else engine::LogWarning("Pickup \"" + gameObject().name() + "\": the hero has no hand slot; nothing to hold");
  if (fx_confetti) engine::Instantiate(*fx_confetti, transform().position(), glm::vec3(0));
  StopFloating();
  engine::Destroy(&gameObject());
}

SPANFOLK_REGISTER_COMPONENT(ItemBase);

}  // namespace Spanfolk::Gameplay::ItemStory
