#include "game/gameplay/ui/ui_scrolling_inventory.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui_action.h"
#include "engine/ui/ui_tweens.h"
#include "game/gameplay/audio_manager.h"
#include "game/gameplay/dragging_manager.h"
#include "game/gameplay/ui/item_slot.h"
#include "game/services/singleton.h"

namespace Spanfolk::Gameplay::UI {

void UIScrollingInventory::Awake() {
  Publish(*this, Instance);
}

void UIScrollingInventory::OnEnable() {
  DraggingManager::OnSuccessSnap.Subscribe(this, [this] { BuildSuccess(); });
  DraggingManager::OnFinishDragging.Subscribe(this, [this] { TurnOnHorizontal(); });
}

void UIScrollingInventory::OnDisable() {
  DraggingManager::OnSuccessSnap.Unsubscribe(this);
  DraggingManager::OnFinishDragging.Unsubscribe(this);
}

void UIScrollingInventory::Start() {
  minLeftScroll = maxRightScroll = -scrollWidth / 2 - padLeft;
  if (scrollRect) scrollRect->decelerationRate = kDecelerationRate;
}

float UIScrollingInventory::anchorX() const { return contentRect ? contentRect->anchoredPosition().x : 0; }

float UIScrollingInventory::ContentWidth(int n) const {
  return std::clamp(padLeft + step() * static_cast<float>(n), padLeft + step() * kVisibleSlots,
                    padLeft + step() * kMaxWidthSlots);
}

float UIScrollingInventory::MaxRightScrollFor(int n) const {
  if (n > kVisibleSlots) return -scrollWidth / 2 - step() * static_cast<float>(n - kVisibleSlots) - padLeft;
  return minLeftScroll;
}

void UIScrollingInventory::OnTargetPointerDown(ItemSlot* target, glm::vec2 pos) {
  targetSlot = target;
  hasTarget = true;
  isDragging = true;
  pointerStartPos = pos;
  startAnchorX = anchorX();
}

void UIScrollingInventory::UnDragging() {
  isDragging = false;
  // A press hands out at most one piece, and only during that press.
  hasTarget = false;
}

void UIScrollingInventory::BuildSuccess() {
  if (targetSlot) targetSlot->ItemTakenOut();
}

void UIScrollingInventory::TurnOnHorizontal() { SetHorizontal(true); }

void UIScrollingInventory::UpdateInventoryUI(bool immidiately) { StartSequence(OnUpdateInventory(immidiately)); }

engine::Sequence UIScrollingInventory::OnUpdateInventory(bool immidiately) {
  if (immidiately) co_await engine::EndOfFrame();
  else co_await engine::Wait(0);
  if (!contentRect) co_return;
  int n = 0;
  for (auto* child : contentRect->transform().children())
    if (child->gameObject().activeSelf()) ++n;
  maxRightScroll = MaxRightScrollFor(n);
  if (n == 0) {
    isEmpty = true;
    if (scrollFrame) engine::tweens::Fade(*scrollFrame, 0, 0.3f);
  } else if (isEmpty) {
    isEmpty = false;
    if (scrollFrame) engine::tweens::Fade(*scrollFrame, 1, 0.3f);
  }
  // Only the previous resize: a slide cut short here would leave the content between two slots, up to
  // half a slot out of view with no slide button left to show the rest.
  engine::tweens::Kill(&targetWidth_);
  targetWidth_ = ContentWidth(n);
  engine::tweens::SizeDelta(*contentRect, {targetWidth_, contentRect->sizeDelta().y}, 0.2f)->SetId(&targetWidth_);
}

void UIScrollingInventory::StopContentTweens() {
  if (!contentRect) return;
  engine::tweens::Kill(contentRect.get());
  if (targetWidth_ >= 0 && contentRect->sizeDelta().x != targetWidth_)
    contentRect->SetSizeDelta({targetWidth_, contentRect->sizeDelta().y});
}

void UIScrollingInventory::Update() {
  if (!hasTarget) return;
  // The release may not have reached the placement (building was off then): the press is over anyway.
  if (!engine::Input::GetMouseButton(0) && !engine::Input::GetMouseButtonUp(0)) {
    hasTarget = false;
    return;
  }
  if (!isDragging) return;
  engine::Camera* cam = engine::Camera::main();
  if (!cam) return;
  const glm::vec2 p(cam->ScreenToWorldPoint(engine::Input::mousePosition()));
  if (p.y <= pointerStartPos.y) {
    pointerStartPos.y = p.y;
    return;
  }
  if (p.y - pointerStartPos.y <= kPullDistance) return;
  ItemSlot* slot = targetSlot.get();
  DraggingManager* dm = DraggingManager::Instance.get();
  hasTarget = false;
  if (!slot || !slot->itemToSpawn || !dm) {
    engine::LogError("UIScrollingInventory: the pressed slot has no piece to hand out");
    return;
  }
  // A slot that is used up (or shrinking away) hands out nothing: the strip's counts are the stage's pieces.
  if (slot->currentStack() <= 0 || !slot->gameObject().activeInHierarchy()) return;
  if (AudioManager* audio = AudioManager::Instance.get()) audio->PlaySound(SoundID::WOOD_TAKE_TO_FIELD, 1);
  engine::SceneObject& tpl = *slot->itemToSpawn;
  if (engine::SceneObject* piece = engine::Instantiate(tpl, glm::vec3(p, 0), tpl.transform().localEulerAngles()))
    dm->OnSelectedObject(*piece);
  SetHorizontal(false);
  if (contentRect) {
    StopContentTweens();
    engine::tweens::AnchorPosX(*contentRect, startAnchorX, 0.2f);
  }
}

void UIScrollingInventory::LateUpdate() {
  if (!contentRect) return;
  float x = anchorX();
  if (x - minLeftScroll > 1 && !isDragging) {
    x += (minLeftScroll - x) * 0.8f;
    glm::vec2 at = contentRect->anchoredPosition();
    contentRect->SetAnchoredPosition({x, at.y});
    SetInertia(false);
  } else {
    SetInertia(true);
  }
  const float half = step() / 2;
  auto show = [](engine::Ref<engine::Button>& btn, bool on) {
    if (btn && btn->gameObject().activeSelf() != on) btn->gameObject().SetActive(on);
  };
  show(btnLeftSlide, std::fabs(x - minLeftScroll) > half);
  show(btnRightSlide, std::fabs(x - maxRightScroll) > half);
}

void UIScrollingInventory::Slide(float limit, float direction) {
  if (!contentRect) return;
  StopContentTweens();
  const float x = anchorX();
  // One slot on from a slot boundary. A slide cut short by another press (or a drag) leaves x between
  // two boundaries; going on from x itself would never land on one again, and within half a slot of
  // the end the button goes, leaving the last slot partly out of view.
  const float s = step();
  float to = x + direction * s;
  if (s > 0) {
    const float slots = (minLeftScroll - x) / s;  // boundaries passed from the left end
    constexpr float kOnBoundary = 0.01f;
    const float k = direction < 0 ? std::floor(slots + kOnBoundary) + 1 : std::ceil(slots - kOnBoundary) - 1;
    to = minLeftScroll - k * s;
  }
  to = direction < 0 ? std::max(to, limit) : std::min(to, limit);
  engine::tweens::AnchorPosX(*contentRect, to, 0.3f);
}

void UIScrollingInventory::SlideLeft() { Slide(minLeftScroll, +1); }

void UIScrollingInventory::SlideRight() { Slide(maxRightScroll, -1); }

void UIScrollingInventory::SetHorizontal(bool on) {
  if (scrollRect) scrollRect->horizontal = on;
}

void UIScrollingInventory::SetInertia(bool on) {
  if (scrollRect) scrollRect->inertia = on;
}

SPANFOLK_REGISTER_COMPONENT(UIScrollingInventory);
SPANFOLK_UI_ACTION(UIScrollingInventory, SlideLeft);
SPANFOLK_UI_ACTION(UIScrollingInventory, SlideRight);

}  // namespace Spanfolk::Gameplay::UI
