#pragma once
// One slot of the inventory strip: a piece kind's icon and how many are left in the current stage.
// A press hands the slot to the strip, which turns an upward pull into a new piece.
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/reflect/type_info.h"
#include "engine/render/sprite_renderer.h"
#include "engine/time/sequence.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "game/data/object_type.h"

namespace Spanfolk::Gameplay::UI {

class ItemSlot : public engine::Behaviour, public engine::IPointerDownHandler {
 public:
  static constexpr glm::vec2 kShownSize{214, 157};
  static constexpr float kShrinkSeconds = 0.2f, kGrowSeconds = 0.25f;

  engine::Ref<engine::Image> icon;
  engine::Ref<engine::Text> stackNumber;
  engine::Ref<engine::RectTransform> thisRect;
  engine::Sprite image;
  std::string nameID;
  engine::Ref<engine::SceneObject> itemToSpawn;
  // The kind the slot hands out (the catalogue entry's type).
  Data::ObjectType objectType = Data::ObjectType::ROAD_HORIZONTAL;
  engine::SequenceHandle actionSwitch;

  int currentStack() const { return _currentStack; }
  // Also rewrites the count label. Never below 0.
  void SetCurrentStack(int value);

  // nameID from the template, the icon's sprite, the own rectangle.
  void SetUp();
  // One piece of this slot landed on the bridge.
  void ItemTakenOut();
  void DoTurnOff();
  void DoTurnOn();

  void OnPointerDown(engine::PointerEventData& e) override;

  static void Reflect(engine::Fields<ItemSlot>& f) {
    f.Field("icon", &ItemSlot::icon)
        .Field("stackNumber", &ItemSlot::stackNumber)
        .Field("thisRect", &ItemSlot::thisRect)
        .Field("image", &ItemSlot::image)
        .Field("nameID", &ItemSlot::nameID)
        .Field("itemToSpawn", &ItemSlot::itemToSpawn)
        .Field("objectType", &ItemSlot::objectType)
        .Field("currentStack", &ItemSlot::_currentStack);
  }

 private:
  engine::Sequence Shrink();
  engine::Sequence Grow();
  int _currentStack = 0;
};

}  // namespace Spanfolk::Gameplay::UI
