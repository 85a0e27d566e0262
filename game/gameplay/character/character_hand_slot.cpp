/*
 * Shows an item sprite in the hero's hand by copying a bone's pose onto a separate renderer.
 * ChangeHandItem sets the sprite and places it at once, and LateUpdate then repeats the placement
 * through FollowHand. Without a renderer, the calls do nothing.
 */
#include "game/gameplay/character/character_hand_slot.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "game/publish.h"

namespace Spanfolk::Gameplay::Character {

void CharacterHandSlot::Awake() {
  Publish(*this, Instance);
  if (!skeleton) skeleton = gameObject().GetComponentInChildren<engine::SkeletonAnimation>(true);
  if (!renderer_frontHand) engine::LogError("CharacterHandSlot on \"" + gameObject().name() + "\": no front-hand renderer");
}

void CharacterHandSlot::ChangeHandItem(const engine::Sprite& item) {
  if (!renderer_frontHand) return;
  renderer_frontHand->sprite = item;
  // An empty sprite hides the renderer, which is how ClearHandItem works.
  renderer_frontHand->SetEnabled(!item.empty());
  // Placed right away, so a new item does not appear where the last one was left.
  FollowHand();
}

void CharacterHandSlot::ClearHandItem() { ChangeHandItem({}); }

const engine::Sprite& CharacterHandSlot::handItem() const {
  // Gives the returned reference something lasting to point to when there is no renderer.
  static const engine::Sprite kNone;
  return renderer_frontHand ? renderer_frontHand->sprite : kNone;
}

void CharacterHandSlot::LateUpdate() { FollowHand(); }

void CharacterHandSlot::FollowHand() {
  if (!renderer_frontHand || !skeleton || renderer_frontHand->sprite.empty()) return;
  const engine::SkeletonData* data = skeleton->skeletonData();
  if (!data) return;
  const int bone = data->FindBone(handBone);
  if (bone < 0) return;
  const std::vector<glm::mat3> poses = skeleton->BoneWorldPoses();
  const glm::mat3& m = poses[static_cast<size_t>(bone)];
  // The pose is relative to the skeleton's object; the renderer's object hangs under the same parent.
  const glm::vec3 at = m * glm::vec3(handOffset, 1);
  // The first column is the bone's x axis; if it points to (0, 1), the angle is 90 degrees.
  const float degrees = glm::degrees(std::atan2(m[0][1], m[0][0]));
  engine::Transform& hand = renderer_frontHand->transform();
  const engine::Transform& skel = skeleton->transform();
  // With the hand at (1, 2), scale 0.5 and the skeleton at (3, 0), the item goes to (3.5, 1).
  hand.SetLocalPosition(skel.localPosition() + glm::vec3(at.x * skel.localScale().x, at.y * skel.localScale().y, 0));
  hand.SetLocalEulerAngles({0, 0, skel.localEulerAngles().z + degrees});
}

SPANFOLK_REGISTER_COMPONENT(CharacterHandSlot);

}  // namespace Spanfolk::Gameplay::Character
