#pragma once
// The inventory strip's scroll view: its scrolling limits and slide buttons, the upward pull that turns
// a press on a slot into a new piece for the placement manager, the frame fade and the content width.
//
// Units are the canvas's. The content's anchored x is the scroll position: minLeftScroll shows the first
// slot at the left edge, maxRightScroll the last one at the right edge.
#include <glm/glm.hpp>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/reflect/type_info.h"
#include "engine/time/sequence.h"
#include "engine/ui/button.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/scrollbar.h"

namespace Spanfolk::Gameplay::UI {

class ItemSlot;

class UIScrollingInventory : public engine::Behaviour, public engine::IPointerDownHandler, public engine::IPointerUpHandler {
 public:
  static inline engine::Ref<UIScrollingInventory> Instance;

  static constexpr float kPullDistance = 0.5f;  // world units upwards
  static constexpr float kDecelerationRate = 0.8f;
  static constexpr int kVisibleSlots = 3, kMaxWidthSlots = 10;

  engine::Ref<engine::ScrollRect> scrollRect;
  engine::Ref<engine::RectTransform> contentRect;
  engine::Ref<engine::Button> btnLeftSlide, btnRightSlide;
  engine::Ref<engine::Image> scrollFrame;
  bool isEmpty = false;
  bool hasTarget = false;
  bool isDragging = false;
  engine::Ref<ItemSlot> targetSlot;
  float startAnchorX = 0;
  glm::vec2 pointerStartPos{0};
  float minLeftScroll = 0;
  float maxRightScroll = 0;
  float itemWidth = 214;
  float scrollWidth = 642;
  float padLeft = 31;
  float spacing = 0;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void Update() override;
  void LateUpdate() override;

  void OnTargetPointerDown(ItemSlot* target, glm::vec2 pos);
  void UnDragging();
  void BuildSuccess();
  void TurnOnHorizontal();
  engine::Sequence OnUpdateInventory(bool immidiately);
  void UpdateInventoryUI(bool immidiately);
  void SlideLeft();
  void SlideRight();

  void OnPointerDown(engine::PointerEventData& e) override { isDragging = true; }
  void OnPointerUp(engine::PointerEventData& e) override { isDragging = false; }

  // ---- the layout rules ----
  float ContentWidth(int shownSlots) const;
  float MaxRightScrollFor(int shownSlots) const;
  float step() const { return itemWidth + spacing; }
  float anchorX() const;

  static void Reflect(engine::Fields<UIScrollingInventory>& f) {
    f.Field("scrollRect", &UIScrollingInventory::scrollRect)
        .Field("contentRect", &UIScrollingInventory::contentRect)
        .Field("btnLeftSlide", &UIScrollingInventory::btnLeftSlide)
        .Field("btnRightSlide", &UIScrollingInventory::btnRightSlide)
        .Field("scrollFrame", &UIScrollingInventory::scrollFrame)
        .Field("itemWidth", &UIScrollingInventory::itemWidth)
        .Field("scrollWidth", &UIScrollingInventory::scrollWidth)
        .Field("padLeft", &UIScrollingInventory::padLeft)
        .Field("spacing", &UIScrollingInventory::spacing);
  }

 private:
  void Slide(float limit, float direction);
  // Stops the content's tweens; a resize cut short jumps to its end, or the scroll view's own limits
  // would keep the last slots out of reach.
  void StopContentTweens();
  float targetWidth_ = -1;
  void SetHorizontal(bool on);
  void SetInertia(bool on);
};

}  // namespace Spanfolk::Gameplay::UI
