/*
 * Shows the player a drag by sliding a hand image from a start point to a target, over and over
 * until the step is done. Start launches two sequences: FindTarget settles the start point, makes
 * the hand and sets ready_, while Guide waits for that flag and repeats the slide. FixedUpdate
 * polls Done, which each of the four scripts answers in its own way, and Finish then removes the
 * hand and the component. World and screen positions are converted to the canvas's local space
 * before the hand is placed.
 */
#include "game/gameplay/tutorial/tutorial_bridge.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/tween/tween.h"
#include "engine/ui/rect_transform_utility.h"
#include "engine/ui/ui_tweens.h"
#include "game/gameplay/bridge_controller.h"
#include "game/gameplay/buildobjects/build_object.h"
#include "game/gameplay/dragging_manager.h"
#include "game/gameplay/gameplay_controller.h"
#include "game/gameplay/ui/item_slot.h"
#include "game/gameplay/ui/item_view.h"
#include "game/gameplay/ui/ui_manager.h"

namespace Spanfolk::Gameplay::TutorialHandler {

namespace {
bool Same(const glm::vec3& a, const glm::vec3& b) {
  const glm::vec3 d = a - b;
  // Compares the squared distance, so points less than 0.00001 apart count as equal and float
  // noise in a placed piece does no harm.
  return glm::dot(d, d) < 1e-10f;
}
bool Dragging() {
  DraggingManager* dm = DraggingManager::Instance.get();
  return dm && dm->currentDragObject;
}
}  // namespace

std::vector<BuildObjects::BuildObject*> TutorialBridge::allObject() const {
  std::vector<BuildObjects::BuildObject*> out;
  if (stage_)
    for (auto& p : stage_->allBuiltObject)
      if (p) out.push_back(p.get());
  return out;
}

void TutorialBridge::Start() {
  target = {2, 1};
  if (UI::UIManager* ui = UI::UIManager::Instance.get()) canvasRectT = ui->GetComponent<engine::RectTransform>();
  // Taken once, so Done looks at the pieces of this stage even if the current stage changes later.
  if (GameplayController* gc = GameplayController::Instance.get()) stage_ = gc->currentBridgeController();
  StartSequence(FindTarget());
  StartSequence(Guide());
}

void TutorialBridge::MakeHand() {
  UI::UIManager* ui = UI::UIManager::Instance.get();
  if (!ui) {
    // handObj stays empty here, so Guide's loop ends at once, while FixedUpdate still polls Done.
    engine::LogError(name() + ": no gameplay canvas for the tutorial hand");
    return;
  }
  engine::SceneObject* hand = world().CreateObject("Hand", &ui->transform());
  handObj = hand;
  handRect = hand->AddComponent<engine::RectTransform>();
  handRect->SetSizeDelta(kHandSize);
  img_hand = hand->AddComponent<engine::Image>();
  img_hand->sprite = spr_hand;
  // The hand lies over the things to be dragged and must not catch the pointer meant for them.
  img_hand->raycastTarget = false;
  hand->SetActive(HandActiveAtCreation());
}

engine::Sequence TutorialBridge::FindTarget() {
  const std::string slotName = SlotName();
  if (slotName.empty()) {
    co_await engine::NextFrame();
  } else {
    // The slots may be filled later than this Start, so the search waits for them. If none
    // matches, startPoint keeps the value it had.
    co_await engine::WaitUntil([] { return UI::ItemView::Instance && !UI::ItemView::Instance->itemSlots.empty(); });
    for (auto& slot : UI::ItemView::Instance->itemSlots)
      if (slot && slot->nameID == slotName) {
        startPoint = &slot->gameObject();
        break;
      }
  }
  MakeHand();
  // Set last: Guide and FixedUpdate hold back until the hand and the start point are settled.
  ready_ = true;
}

glm::vec2 TutorialBridge::ToCanvas(const glm::vec3& world) const {
  engine::Camera* cam = engine::Camera::main();
  // Without a camera or canvas the result is the canvas origin, not an error.
  if (!cam || !canvasRectT) return glm::vec2(0);
  glm::vec2 local(0);
  engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(
      *canvasRectT, glm::vec2(cam->WorldToScreenPoint(world)), nullptr, local);
  return local;
}

glm::vec2 TutorialBridge::ScreenToCanvas(glm::vec2 screen) const {
  glm::vec2 local(0);
  if (canvasRectT)
    engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(*canvasRectT, screen, nullptr, local);
  return local;
}

glm::vec2 TutorialBridge::GestureEnd() const { return ToCanvas(TargetWorld()) - glm::vec2(0, kBelow); }

void TutorialBridge::PlaceAtStart() {
  // The layout owns a UI object's position: start the slide through the anchored position, from the
  // slot's middle (its pivot sits on its left edge).
  if (!handRect) return;
  glm::vec2 screen(startPoint->transform().position());
  if (auto* rect = startPoint->GetComponent<engine::RectTransform>()) {
    const auto c = rect->GetWorldCorners();
    // Corners 0 and 2 are opposite, so half their sum is the middle: (100, 40) and (180, 120) give
    // (140, 80).
    screen = glm::vec2(c[0] + c[2]) * 0.5f;
  }
  handRect->SetAnchoredPosition(ScreenToCanvas(screen));
}

// Moves the pivot, not the hand. The slide brings the pivot to GestureEnd, so the pivot is chosen
// to make the fingertip land on finger at that moment. For a hand 100 units wide and an offset of
// 20 in x, the pivot shifts by -0.2, which puts the fingertip 20 units further right.
void TutorialBridge::AimFingertip() {
  if (!handRect) return;
  const glm::vec3 at = TargetWorld();
  const glm::vec2 finger = ToCanvas(at - glm::vec3(0, DraggingManager::kFingerLift, 0));
  const glm::vec2 offset = finger - GestureEnd();  // fingertip relative to the slide's end point
  handRect->SetPivot(kFingertip - offset / kHandSize);
}

glm::vec2 TutorialBridge::FingertipScreen() const {
  if (!handRect) return glm::vec2(0);
  const auto c = handRect->GetWorldCorners();
  // Measures along the hand's own edges from corner 0, so the result also holds when the hand is
  // scaled or rotated.
  const glm::vec2 lo(c[0]), right = glm::vec2(c[3]) - lo, up = glm::vec2(c[1]) - lo;
  return lo + right * kFingertip.x + up * kFingertip.y;
}

engine::Sequence TutorialBridge::Guide() {
  co_await engine::Wait(kFirstWait);
  co_await engine::WaitUntil([this] { return ready_; });
  while (handObj) {
    if (!startPoint) {
      // No start point: nothing to show (and the dragging lesson has nothing to point at).
      handObj->SetActive(false);
      // With a slot name the loop lives on with the hand hidden and looks again after each kCycle.
      if (SlotName().empty()) {
        Finish();
        co_return;
      }
    } else {
      handObj->SetActive(true);
      // Worked out anew on every pass, so the slide follows a camera that has moved since the last
      // one.
      AimFingertip();
      PlaceAtStart();
      if (handRect) {
        // An unfinished slide would otherwise fight the new one over the same position.
        engine::tweens::Kill(handRect.get());
        engine::tweens::AnchorPos(*handRect, GestureEnd(), SlideSeconds())->SetEase(engine::Ease::InOutSine);
      }
    }
    co_await engine::Wait(kCycle);
  }
}

void TutorialBridge::FixedUpdate() {
  if (!ready_) return;
  if (Done()) {
    if (LogsFound()) engine::Log("Found");
    Finish();
    return;
  }
  // Switches the image off, not the object, because Guide sets the object active again on every
  // pass.
  if (HiddenWhileDragging() && img_hand) img_hand->SetEnabled(!Dragging());
}

void TutorialBridge::Finish() {
  if (handObj) engine::Destroy(handObj.get());
  engine::Destroy(this);
}

void TutorialBridge::OnDestroy() {
  // Covers removal by another route than Finish, since the hand is a child of the UI and would
  // outlive this component.
  if (handObj) engine::Destroy(handObj.get());
}

// ---------------------------------------------------------------- the four scripts

bool TutorialBridge1::Done() const {
  // Compares the local position, whereas scripts 16 and 19 compare the world position.
  for (auto* p : allObject())
    if (Same(p->transform().localPosition(), {1, 0, 0})) return true;
  return false;
}

void TutorialBridge4::PlaceAtStart() {
  // The start point is treated as a world position here, not as a UI rectangle. Both ends of the
  // slide get the same kBelow offset, and the target lies one world unit below the start.
  if (handRect) handRect->SetAnchoredPosition(ToCanvas(startPoint->transform().position()) - glm::vec2(0, kBelow));
}

glm::vec3 TutorialBridge4::TargetWorld() const {
  return startPoint ? startPoint->transform().position() - glm::vec3(0, 1, 0) : glm::vec3(0);
}

// Picking up anything at all completes this step; where it is dropped does not matter.
bool TutorialBridge4::Done() const { return Dragging(); }

bool TutorialBridge16::Done() const {
  for (auto* p : allObject()) {
    const glm::vec3 at = p->transform().position();
    // A piece at either spot is enough.
    if (Same(at, {2, 1, 0}) || Same(at, {4, 1, 0})) return true;
  }
  return false;
}

bool TutorialBridge19::Done() const {
  for (auto* p : allObject())
    if (p->objectType == Data::ObjectType::WEIGHT && Same(p->transform().position(), {2, 1, 0})) return true;
  return false;
}

SPANFOLK_REGISTER_COMPONENT(TutorialBridge1);
SPANFOLK_REGISTER_COMPONENT(TutorialBridge4);
SPANFOLK_REGISTER_COMPONENT(TutorialBridge16);
SPANFOLK_REGISTER_COMPONENT(TutorialBridge19);

}  // namespace Spanfolk::Gameplay::TutorialHandler
