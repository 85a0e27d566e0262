#pragma once
// A pickup floating above the road: it bobs half a unit up and down until the hero touches its
// trigger, then shows its picture in his front hand, bursts into confetti and is gone.
#include <glm/glm.hpp>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/reflect/type_info.h"
#include "engine/render/sprite_renderer.h"
#include "engine/time/sequence.h"

namespace engine {
class Collider2D;
}

namespace Spanfolk::Gameplay::ItemStory {

class ItemBase : public engine::Behaviour {
 public:
  static constexpr float kFloatHeight = 0.5f;
  static constexpr float kFloatSeconds = 1.0f;

  engine::Ref<engine::SceneObject> fx_confetti;
  engine::Sprite spr_item;
  glm::vec3 startPos{0};

  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnTriggerEnter2D(engine::Collider2D& other) override;

  // Starts the float (again) from its one-frame wait.
  void DoFloating();
  bool floating() const { return static_cast<bool>(floating_); }

  static void Reflect(engine::Fields<ItemBase>& f) {
    f.Field("fx_confetti", &ItemBase::fx_confetti).Field("spr_item", &ItemBase::spr_item);
  }

 private:
  engine::Sequence _DoFloating();
  void StopFloating();

  engine::SequenceHandle floating_;
  bool started_ = false;
  bool taken_ = false;
};

}  // namespace Spanfolk::Gameplay::ItemStory
