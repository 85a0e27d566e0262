/*
 * Drives the guided hand of a stage: it filters the authored steps, builds the hand under the
 * gameplay canvas and replays a slide for the current step until a matching piece lies on its
 * target. OnStart creates the objects and starts two sequences: FindSlot picks the first step's
 * strip slot, and Guide waits for it through slotSearched_ before looping. FixedUpdate polls the
 * built pieces, moves inventoryCurrent forward and restarts Guide for the new step. Positions pass
 * from world or screen space into canvas-local space before the hand uses them.
 */
#include "game/gameplay/tutorial/tutorial_handler.h"

#include <nlohmann/json.hpp>

#include "engine/assets/asset_store.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/tween/tween.h"
#include "engine/ui/rect_transform_utility.h"
#include "engine/ui/ui_tweens.h"
#include "game/data/object_type.h"
#include "game/data/piece_kind.h"
#include "game/gameplay/bridge_controller.h"
#include "game/gameplay/buildobjects/build_object.h"
#include "game/gameplay/camera_controller.h"
#include "game/gameplay/dragging_manager.h"
#include "game/gameplay/ui/item_slot.h"
#include "game/gameplay/ui/item_view.h"
#include "game/gameplay/ui/ui_manager.h"

namespace Spanfolk::Gameplay::TutorialHandler {

namespace {
// Compares squared distance with 1e-10, so points must be closer than 0.00001 units on all three
// axes together. A piece 0.001 off gives 1e-6 and does not count as placed.
bool Same(const glm::vec3& a, const glm::vec3& b) {
  const glm::vec3 d = a - b;
  return glm::dot(d, d) < 1e-10f;
}
// Built pieces are matched by object name, which is the template name plus this suffix: step id
// "RoadHorizontal" matches a piece named "RoadHorizontal(Clone)".
std::string Clone(const std::string& id) { return id + "(Clone)"; }
std::string Text(const glm::vec3& p) { return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")"; }
}  // namespace

// ---------------------------------------------------------------- the picture store

bool HighlightObject::IsPieceName(const std::string& name) {
  for (const Data::PieceKind& kind : Data::kPieceKinds)
    if (name == kind.pieceTemplate) return true;
  return false;
}

HighlightObject HighlightObject::FromJson(const std::string& text, const std::string& source) {
  HighlightObject out;
  // With exceptions turned off, malformed text yields a discarded value, which the next check
  // turns into an empty store.
  const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object() || !doc.contains("_HLObjectDic") || !doc["_HLObjectDic"].is_object()) {
    engine::LogError(source + ": not an object with a \"_HLObjectDic\" object; the tutorial shows no pictures");
    return out;
  }
  for (const auto& [key, value] : doc["_HLObjectDic"].items()) {
    if (!IsPieceName(key)) {
      engine::LogError(source + ": \"" + key + "\" is not a piece kind; its entry is ignored");
      continue;
    }
    if (!value.is_string()) {
      engine::LogError(source + ": the picture of \"" + key + "\" is not a sprite path; its entry is ignored");
      continue;
    }
    out._HLObjectDic[key] = value.get<std::string>();
  }
  return out;
}

// A missing store is not fatal: the lookups find no entry, the carried picture gets an empty
// sprite and the hand still slides.
HighlightObject HighlightObject::Load() {
  auto text = engine::Resources::LoadText(kPath);
  if (!text) {
    engine::LogError(std::string(kPath) + ": missing; the tutorial shows no pictures");
    return {};
  }
  return FromJson(*text, kPath);
}

// ---------------------------------------------------------------- the handler

void TutorialHandler::Reflect(engine::Fields<TutorialHandler>& f) {
  // "type" names the component in a template, so the field goes by another key there.
  f.Field("tutorialType", &TutorialHandler::type)
      .Field("spr_hand", &TutorialHandler::spr_hand)
      .Field("inventoryPair", &TutorialHandler::inventoryPair)
      .Field("pointPair", &TutorialHandler::pointPair);
}

void TutorialHandler::Start() { SetUp(); }

// Runs its body once, whichever of Start and FindSlot calls it first, so the step list is filtered
// and counted a single time.
void TutorialHandler::SetUp() {
  if (setUp_) return;
  setUp_ = true;
  highlightObject = HighlightObject::Load();
  bridgeController = GetComponent<BridgeController>();
  // A step the player can never complete would hold the tutorial for good: refuse it here.
  if (bridgeController) {
    const RectGrid& g = bridgeController->gridCord;
    std::vector<InventoryPair> kept;
    for (size_t i = 0; i < inventoryPair.size(); ++i) {
      const glm::vec3 t = inventoryPair[i].target;
      // The vertical range is half a unit wider at both ends, while x has no slack. With leftBot.y
      // at -3, a target at y -3.5 is kept and one at -3.6 is dropped.
      const bool inside = t.x >= g.leftBot.x && t.x <= g.topRight.x && t.y >= g.leftBot.y - 0.5f &&
                          t.y <= g.topRight.y + 0.5f;
      if (inside) {
        kept.push_back(inventoryPair[i]);
      } else {
        engine::LogError("TutorialHandler on " + name() + ": step " + std::to_string(i) + " targets " + Text(t) +
                         ", off the stage's grid; the step is dropped");
      }
    }
    inventoryPair = std::move(kept);
  }
  for (const InventoryPair& step : inventoryPair)
    if (!highlightObject._HLObjectDic.count(step.id))
      engine::LogWarning("TutorialHandler on " + name() + ": no picture of \"" + step.id + "\" in the store");
  // Counted after the filter, because FixedUpdate compares against this number to recognise the
  // last step.
  inventoryCount = static_cast<int>(inventoryPair.size());
}

// Builds the hand as a child of the canvas, with the tilted hand image and, for FROM_INVENTORY,
// the piece picture below it, so that moving or fading the one parent carries both. It stays
// inactive until Guide's first cycle; for the other types the method ends before any sequence
// starts.
void TutorialHandler::OnStart() {
  UI::UIManager* ui = UI::UIManager::Instance.get();
  if (!ui) {
    engine::LogError("TutorialHandler on " + name() + ": no gameplay canvas; no guidance");
    return;
  }
  canvasRectT = ui->GetComponent<engine::RectTransform>();

  engine::SceneObject* hand = world().CreateObject("Hand", &ui->transform());
  handObj = hand;
  handRect = hand->AddComponent<engine::RectTransform>();
  hand->transform().SetLocalScale(glm::vec3(1));
  _CVGroupHandImg = hand->AddComponent<engine::CanvasGroup>();
  hand->SetActive(false);

  engine::SceneObject* picture = world().CreateObject("HandImage", &hand->transform());
  auto* pictureRect = picture->AddComponent<engine::RectTransform>();
  picture->transform().SetLocalScale(glm::vec3(1));
  pictureRect->SetAnchoredPosition({25, 10});
  picture->transform().SetLocalEulerAngles({0, 0, 30});
  img_hand = picture->AddComponent<engine::Image>();
  img_hand->sprite = spr_hand;
  img_hand->SetNativeSize();
  // SetNativeSize must come first, since this scales the size it has just set.
  pictureRect->SetSizeDelta(pictureRect->sizeDelta() * kHandScale);
  // The hand passes over the slot and the grid, so it must not catch the touches meant for them.
  img_hand->raycastTarget = false;

  if (type != Type::FROM_INVENTORY) return;

  engine::SceneObject* item = world().CreateObject("HighlightItem", &hand->transform());
  auto* itemRect = item->AddComponent<engine::RectTransform>();
  // Where the piece goes when the slide ends: the hand stops kBelowTarget under the target.
  itemRect->SetAnchoredPosition({0, kBelowTarget});
  img_hightlight = item->AddComponent<engine::Image>();
  item->transform().SetLocalScale(glm::vec3(1));
  glm::vec4 c = img_hightlight->color();
  c.a = kPictureAlpha;
  img_hightlight->SetColor(c);
  img_hightlight->raycastTarget = false;
  StartSequence(FindSlot());
  StartSequence(Guide());
}

// Waits until the item strip has slots, then takes the first one whose nameID equals the first
// step's id. The flag at the end is set even when nothing matches, otherwise Guide would wait for
// good.
engine::Sequence TutorialHandler::FindSlot() {
  co_await engine::WaitUntil([] { return UI::ItemView::Instance && !UI::ItemView::Instance->itemSlots.empty(); });
  SetUp();
  targetSlot.reset();  // the placeholder: no slot, nothing in stock
  if (!inventoryPair.empty())
    for (auto& slot : UI::ItemView::Instance->itemSlots)
      if (slot && slot->nameID == inventoryPair.front().id) {
        targetSlot = slot;
        targetRect = &slot->gameObject();
        SetUpPicture(*slot);
        break;
      }
  slotSearched_ = true;
}

void TutorialHandler::SetUpPicture(UI::ItemSlot& slot) {
  if (!img_hightlight) return;
  auto it = highlightObject._HLObjectDic.find(slot.nameID);
  img_hightlight->sprite = it == highlightObject._HLObjectDic.end() ? engine::Sprite() : it->second;
  // Our sprites are drawn about their centre, which is where their authored pivot is.
  if (auto* r = img_hightlight->GetComponent<engine::RectTransform>()) r->SetPivot({0.5f, 0.5f});
  FitPicture();
}

// Sizes the picture from the canvas length of one world unit at the step's target, times the
// piece's own scale. A picture two units wide, at 90 canvas units per world unit and scale 1,
// becomes 180 wide.
void TutorialHandler::FitPicture() {
  if (!img_hightlight || img_hightlight->sprite.empty()) return;
  auto* rect = img_hightlight->GetComponent<engine::RectTransform>();
  if (!rect) return;
  // The store's sprites are drawn at 128 px per world unit; on the canvas a world unit is what the
  // camera makes of it.
  const glm::vec3 at = inventoryCurrent < static_cast<int>(inventoryPair.size())
                           ? inventoryPair[static_cast<size_t>(inventoryCurrent)].target
                           : glm::vec3(0);
  const float perUnit = glm::distance(ToCanvas(at), ToCanvas(at + glm::vec3(1, 0, 0)));
  glm::vec2 scale(1);
  float turn = 0;
  if (targetSlot && targetSlot->itemToSpawn) {
    const engine::Transform& piece = targetSlot->itemToSpawn->transform();
    // A mirrored piece has a negative scale, which would make the picture's size negative; hence
    // the absolute value.
    scale = glm::abs(glm::vec2(piece.localScale()));
    turn = piece.localEulerAngles().z;
  }
  // Without a camera or canvas rect both converted points are zero, so the distance is 0 and the
  // picture keeps its former size.
  if (perUnit <= 0) return;
  // Bringing the anchors together makes the size delta the full size, independent of the parent's.
  rect->SetAnchorMax(rect->anchorMin());
  rect->SetSizeDelta(img_hightlight->NativeSize() / engine::Image::kUnitsPerWorldUnit * perUnit * scale);
  img_hightlight->transform().SetLocalEulerAngles({0, 0, turn});
}

glm::vec2 TutorialHandler::ScreenToCanvas(glm::vec2 screen) const {
  glm::vec2 local(0);
  if (!canvasRectT) return local;
  engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(*canvasRectT, screen, engine::Camera::main(),
                                                                   local);
  return local;
}

glm::vec2 TutorialHandler::ToCanvas(const glm::vec3& world) const {
  engine::Camera* cam = engine::Camera::main();
  if (!cam || !canvasRectT) return glm::vec2(0);
  const glm::vec2 screen = glm::vec2(cam->WorldToScreenPoint(world));
  glm::vec2 local(0);
  engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(*canvasRectT, screen, cam, local);
  return local;
}

// One cycle lasts 1.5 s: the 1 s slide, with the fade-in running alongside it, then the 0.5 s
// fade-out. The target is converted anew each time, so a camera that has moved is followed from
// the next cycle on.
engine::Sequence TutorialHandler::Guide() {
  co_await engine::Wait(kFirstWait);
  co_await engine::WaitUntil([this] { return slotSearched_; });
  while (handObj && inventoryCurrent < static_cast<int>(inventoryPair.size())) {
    handObj->SetActive(true);
    if (_CVGroupHandImg) engine::tweens::FadeGroup(*_CVGroupHandImg, 1, kFade);
    const glm::vec2 to = ToCanvas(inventoryPair[static_cast<size_t>(inventoryCurrent)].target);
    FitPicture();
    // With stock left the gesture starts at the slot. Without a slot or stock the needed piece may
    // already be on the grid, so the gesture starts from a misplaced one instead.
    if (targetSlot && targetSlot->currentStack() != 0 && targetRect && handRect) {
      // The layout owns a UI object's position: start from the slot's middle through the anchored
      // position (the slot's pivot sits on its left edge).
      glm::vec2 screen(targetRect->transform().position());
      if (auto* slotRect = targetRect->GetComponent<engine::RectTransform>()) {
        const auto c = slotRect->GetWorldCorners();
        // Corners 0 and 2 are opposite, so their mean is the middle: (100, 40) and (180, 120) give
        // (140, 80).
        screen = glm::vec2(c[0] + c[2]) * 0.5f;
      }
      handRect->SetAnchoredPosition(ScreenToCanvas(screen));
    } else if (handRect) {
      handRect->SetAnchoredPosition(ToCanvas(MisplacedPiecePosition()) - glm::vec2(0, kBelowTarget));
    }
    if (handRect) {
      // FixedUpdate can restart this sequence in mid-slide, and two slides must not drive the same
      // position.
      engine::tweens::Kill(handRect.get());
      // For a target at canvas point (120, 80) the hand stops at (120, 30), and the picture, 50
      // above it, lands on the target.
      engine::tweens::AnchorPos(*handRect, to - glm::vec2(0, kBelowTarget), kSlide)->SetEase(engine::Ease::InOutSine);
    }
    co_await engine::Wait(kSlide);
    if (_CVGroupHandImg) engine::tweens::FadeGroup(*_CVGroupHandImg, 0, kFade);
    co_await engine::Wait(kFade);
  }
}

// Looks for the first movable piece of the current kind that is not on a target and remembers
// where it was. During a drag, or when none is found, it returns the remembered point, which
// begins as (0, 0). The caller must ensure that inventoryCurrent is a valid index whenever the
// list is not empty.
glm::vec3 TutorialHandler::MisplacedPiecePosition() {
  DraggingManager* dm = DraggingManager::Instance.get();
  if ((dm && dm->isDrag) || !bridgeController || inventoryPair.empty()) return glm::vec3(inventoryLastPos, 0);
  const std::string want = Clone(inventoryPair[static_cast<size_t>(inventoryCurrent)].id);
  for (auto& ref : bridgeController->allBuiltObject) {
    BuildObjects::BuildObject* piece = ref.get();
    if (!piece || piece->isFixed() || piece->name() != want) continue;
    const glm::vec3 p = piece->transform().position();
    bool onATarget = false;
    // Targets of all steps count, not just the current one, so a piece already placed for another
    // step of the same kind is not offered for moving.
    for (const InventoryPair& step : inventoryPair)
      if (Clone(step.id) == piece->name() && Same(p, step.target)) onATarget = true;
    if (onATarget) continue;
    inventoryLastPos = glm::vec2(p);
    return p;
  }
  return glm::vec3(inventoryLastPos, 0);
}

bool TutorialHandler::CurrentStepDone() const {
  if (!bridgeController || inventoryCurrent >= static_cast<int>(inventoryPair.size())) return false;
  const InventoryPair& step = inventoryPair[static_cast<size_t>(inventoryCurrent)];
  const std::string want = Clone(step.id);
  for (auto& ref : bridgeController->allBuiltObject)
    if (ref && ref->name() == want && Same(ref->transform().position(), step.target)) return true;
  return false;
}

void TutorialHandler::FixedUpdate() {
  if (type == Type::FROM_INVENTORY && setUp_ && handObj && CurrentStepDone()) {
    // With three steps, indices 0 and 1 advance and finishing index 2 removes the hand and this
    // component.
    if (inventoryCurrent >= inventoryCount - 1) {
      engine::Destroy(handObj.get());
      engine::Destroy(this);
      return;
    }
    // Must precede SetUpPicture, because FitPicture reads the target at inventoryCurrent.
    ++inventoryCurrent;
    if (UI::ItemView* view = UI::ItemView::Instance.get())
      for (auto& slot : view->itemSlots)
        if (slot && slot->nameID == inventoryPair[static_cast<size_t>(inventoryCurrent)].id) {
          targetSlot = slot;
          targetRect = &slot->gameObject();
          SetUpPicture(*slot);
          break;
        }
    // Stops the old Guide and also a FindSlot still waiting, which would later put the first
    // step's slot back. As FindSlot may never reach its end, the flag is set here by hand; without
    // it the new Guide could hang.
    StopAllSequences();
    slotSearched_ = true;
    StartSequence(Guide());
  }
  const bool cinematic = CameraController::Instance && CameraController::Instance->isOnCinematic;
  // Switches the images off rather than the hand object, so the gesture's timing runs on through a
  // cinematic and the pictures reappear at its current point.
  if (img_hand) img_hand->SetEnabled(!cinematic);
  if (img_hightlight) img_hightlight->SetEnabled(!cinematic);
}

// The hand hangs under the canvas, not under this object, so it would outlive the handler if it
// were not destroyed here.
void TutorialHandler::OnDestroy() {
  if (handObj) engine::Destroy(handObj.get());
}

SPANFOLK_REGISTER_COMPONENT(TutorialHandler);

}  // namespace Spanfolk::Gameplay::TutorialHandler
