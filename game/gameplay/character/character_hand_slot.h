#pragma once
// The picture in the hero's front hand. Its renderer's object is kept on the hand bone of the hero's
// skeleton every frame, turned with the arm, so the item swings with the acting set.
#include <glm/glm.hpp>
#include <string>

#include "engine/anim/skeleton_animation.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/reflect/type_info.h"
#include "engine/render/sprite_renderer.h"

namespace Spanfolk::Gameplay::Character {

class CharacterHandSlot : public engine::Behaviour {
 public:
  static inline engine::Ref<CharacterHandSlot> Instance;

  engine::Ref<engine::SpriteRenderer> renderer_frontHand;
  // The skeleton whose bone carries the item, the bone, and where on it the hand is.
  engine::Ref<engine::SkeletonAnimation> skeleton;
  std::string handBone = "armR";
  glm::vec2 handOffset{0, 0.4f};

  void Awake() override;
  void LateUpdate() override;

  void ChangeHandItem(const engine::Sprite& item);
  void ClearHandItem();
  const engine::Sprite& handItem() const;

  static void Reflect(engine::Fields<CharacterHandSlot>& f) {
    f.Field("renderer_frontHand", &CharacterHandSlot::renderer_frontHand)
        .Field("skeleton", &CharacterHandSlot::skeleton)
        .Field("handBone", &CharacterHandSlot::handBone)
        .Field("handOffset", &CharacterHandSlot::handOffset);
  }

 private:
  void FollowHand();
};

}  // namespace Spanfolk::Gameplay::Character
