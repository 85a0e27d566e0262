/*
 * Carries bridge pieces from the strip, or from their place on the bridge, to a grid spot, and
 * keeps what undo and rebuild need. A pull enters through BeginDragFromStrip and a touch on a
 * placed piece through Update; both reach OnSelectedObject, which sets up the piece in hand. Drag
 * then snaps it and leaves snappedPos and objIsInGrid for Drop, which lands, refunds or destroys
 * it. Landed and removed pieces go into a history that Undo walks backwards, while the start event
 * stores the whole bridge for RebuildLastAttempt. Dragging is allowed from Start until that event
 * turns canDrag off.
 */
#include "game/gameplay/dragging_manager.h"
#include "game/gameplay/road_effect.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/physics_world_2d.h"
#include "engine/render/camera.h"
#include "engine/render/sprite_renderer.h"
#include "engine/time/time.h"
#include "engine/ui/event_system.h"
#include "game/data/grid_geometry.h"
#include "game/data/piece_kind.h"
#include "game/gameplay/audio_manager.h"
#include "game/gameplay/bridge_controller.h"
#include "game/gameplay/buildobjects/build_object.h"
#include "game/gameplay/gameplay_controller.h"
#include "game/gameplay/point.h"
#include "game/gameplay/ui/item_view.h"
#include "game/gameplay/ui/ui_manager.h"
#include "game/gameplay/ui/ui_scrolling_inventory.h"
#include "game/gameplay/vibration_manager.h"
#include "game/services/singleton.h"

namespace Spanfolk::Gameplay {

using engine::Input;
using engine::KeyCode;
using engine::SceneObject;

namespace {

// Balloons and weights hang from a single point, so they need a road joint under them instead of a
// free span, and a touch picks them ahead of the pieces around them.
bool IsHanging(Data::ObjectType kind) {
  const BuildObjects::BuildObject::Type category = BuildObjects::BuildObject::CategoryOf(kind);
  return category == BuildObjects::BuildObject::BALLOON || category == BuildObjects::BuildObject::WEIGHT;
}
// Along an axis the piece spans, the snap takes the cell below or left of the pointer; along the others
// it rounds to a grid line.
bool FloorsX(Data::ObjectType kind) { return BuildObjects::BuildObject::SpanOf(kind).x != 0; }
bool FloorsY(Data::ObjectType kind) { return BuildObjects::BuildObject::SpanOf(kind).y != 0; }

// The picture a piece is drawn with: its own renderer, else its body's.
engine::SpriteRenderer* PictureOf(SceneObject& obj) {
  if (auto* own = obj.GetComponent<engine::SpriteRenderer>()) return own;
  if (auto* piece = obj.GetComponent<BuildObjects::BuildObject>())
    if (piece->bodySprite) return piece->bodySprite.get();
  return obj.GetComponentInChildren<engine::SpriteRenderer>(true);
}

// Nearest point of a piece to p: its axis from start end to end end (a balloon or weight is its point).
float DistanceToPiece(glm::vec2 p, const BuildObjects::BuildObject& piece) {
  const glm::vec2 a = piece.startPoint, ab = piece.endPoint - piece.startPoint;
  const float len2 = glm::dot(ab, ab);
  // The projection is clamped to the piece. For a piece from (0, 0) to (2, 0) and p at (3, 1), 6 /
  // 4 becomes 1, so the distance is taken to (2, 0), about 1.41. A piece of zero length takes t =
  // 0, which avoids a division by zero.
  const float t = len2 > 0 ? glm::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
  return glm::length(p - (a + t * ab));
}

void PlaySound(SoundID id) {
  if (AudioManager* audio = AudioManager::Instance.get()) audio->PlaySound(id, 1);
}

}  // namespace

void DraggingManager::Reflect(engine::Fields<DraggingManager>& f) {
  f.Field("editingMode", &DraggingManager::editingMode)
      .Field("editSpawned", &DraggingManager::editSpawned)
      .Field("buildObj", &DraggingManager::buildObj)
      .Field("hintObjects", &DraggingManager::hintObjects)
      .Field("snapHintObj", &DraggingManager::snapHintObj)
      .Field("isShowWeightHint", &DraggingManager::isShowWeightHint)
      .Field("offSetY", &DraggingManager::offSetY)
      .Field("snapSize", &DraggingManager::snapSize)
      .Field("isDrag", &DraggingManager::isDrag)
      .Field("objIsInGrid", &DraggingManager::objIsInGrid)
      .Field("canSpeedUp", &DraggingManager::canSpeedUp)
      .Field("isObstacle", &DraggingManager::isObstacle)
      .Field("buildObjectLayer", &DraggingManager::buildObjectLayer)
      .Field("currentGrid", &DraggingManager::currentGrid)
      .Field("currentBridgeController", &DraggingManager::currentBridgeController)
      .Field("fxBreakRoad", &DraggingManager::fxBreakRoad)
      .Field("roadEffectMG", &DraggingManager::roadEffectMG);
}

void DraggingManager::Awake() {
  // A manager that is not published as Instance stops here and leaves the hint object and the
  // templates alone.
  if (!PublishOrLeave(*this, Instance)) return;
  if (!roadEffectMG) roadEffectMG = GetComponent<RoadEffect>();
  // SnapToGrid divides by both sizes, so a zero or non-finite one would spoil the snapped
  // positions. NaN fails the > 0 test and so gets the fallback too.
  if (!(snapSize.x > 0 && snapSize.y > 0 && std::isfinite(snapSize.x) && std::isfinite(snapSize.y))) {
    engine::LogError("DraggingManager: snap size must be positive; using (2, 1)");
    snapSize = {2, 1};
  }
  if (snapHintObj) snapHintObj->SetActive(false);
  // Unless the data lists its own, the kinds' table gives the templates.
  if (buildObj.empty()) buildObj = Data::LoadPieceTemplates();
  if (hintObjects.empty()) hintObjects = Data::LoadHintTemplates();
}

void DraggingManager::Start() { canDrag = true; }

// The subscription is keyed by this and its lambda captures this, so OnDisable has to take it away
// again.
void DraggingManager::OnEnable() { UI::UIManager::OnStart.Subscribe(this, [this] { OnStart(); }); }

void DraggingManager::OnDisable() { UI::UIManager::OnStart.Unsubscribe(this); }

// The attempt is stored before anything else here, while the pieces stand as they were built. With
// canDrag off, Update then handles only the pause key.
void DraggingManager::OnStart() {
  RememberAttempt();
  canDrag = false;
  if (roadEffectMG) roadEffectMG->StopAllRoadEffect();
  canSpeedUp = true;
}

// ---- the rules ----

int DraggingManager::HintIndex(ObjectType kind) {
  const Data::PieceKind* row = Data::PieceKindOf(kind);
  // -1 means the kind has no hint; OnSelectedObject checks for it before indexing hintObjects.
  return row ? row->hintIndex : -1;
}

float DraggingManager::OffSetYOf(ObjectType kind) {
  const Data::PieceKind* row = Data::PieceKindOf(kind);
  return row ? row->offSetY : 0;
}

// Shifts x by the column offset m, snaps in whole cells, then shifts back, so the result stays in
// line with the stage's columns. With size (2, 1), m = 1 and p = (4.6, 2.3), a piece spanning only
// x floors 1.8 to 1 and rounds 2.3 to 2, giving (3, 2) before the offset. A piece not spanning x
// would round 1.8 to 2 and land at x = 5.
glm::vec2 DraggingManager::SnapToGrid(glm::vec2 p, ObjectType kind, float gridStartX, glm::vec2 size, glm::vec2 offset) {
  const float m = static_cast<float>(Data::CornerColumnOffset(gridStartX));
  const float cx = (p.x - m) / size.x, cy = p.y / size.y;
  const float x = FloorsX(kind) ? std::floor(cx) : Data::RoundHalfEven(cx);
  const float y = FloorsY(kind) ? std::floor(cy) : Data::RoundHalfEven(cy);
  return glm::vec2(x * size.x + m, y * size.y) + offset;
}

// Uses the kind and snap offset of the piece in hand, so OnSelectedObject or HandleEditingMode
// must have set currentObjType and snapOffset first.
glm::vec2 DraggingManager::SnapToGrid(glm::vec2 p) const {
  const float startX = currentBridgeController && currentBridgeController->grid ? currentBridgeController->grid->startPos.x : 0;
  // The in-grid test takes the far edges themselves, where flooring to a cell would pick the cell
  // beyond the grid: a pointer on the right or top edge counts as inside the last cell there.
  if (currentGrid.topRight.x > currentGrid.leftBot.x) {
    // With a right edge at 10, cells 2 wide and no column offset, 10 / 2 floors to 5, a cell that
    // starts on the edge itself; just inside the edge it floors to 4, the cell from 8 to 10.
    if (FloorsX(currentObjType)) p.x = std::min(p.x, currentGrid.topRight.x - kEdgeInset);
    if (FloorsY(currentObjType)) p.y = std::min(p.y, currentGrid.topRight.y - kEdgeInset);
  }
  return SnapToGrid(p, currentObjType, startX, snapSize, snapOffset);
}

// All four edges count as inside. offSetY widens the test only below and above: a grid from y = 0
// to 5 with 0.5 accepts -0.5 to 5.5.
bool DraggingManager::IsInGrid(glm::vec2 p, const RectGrid& grid, float offSetY) {
  return grid.leftBot.x <= p.x && p.x <= grid.topRight.x && grid.leftBot.y - offSetY <= p.y &&
         p.y <= grid.topRight.y + offSetY;
}

bool DraggingManager::IsInGrid(glm::vec2 p) const {
  // Without a current stage, or on a stage whose grid was refused, there is nothing to build on.
  return currentBridgeController && currentGrid.topRight.x > currentGrid.leftBot.x && IsInGrid(p, currentGrid, offSetY);
}

// Returns true when the piece must not go here. It judges by startPoint and endPoint, so
// SetPieceEnds has to run first. Besides the answer it shows or hides the hint and, for pieces
// that do not hang, updates isObstacle, which is why Drag calls it and drops the result.
bool DraggingManager::NotValidSnapPosition(BuildObject& piece) {
  BridgeController* stage = currentBridgeController.get();
  if (!stage) return true;
  if (IsHanging(piece.objectType)) {
    Point* point = stage->PointAt(piece.startPoint);
    const bool valid = point && point->hasRoad;
    if (newHint) newHint->SetActive(valid);
    return !valid;
  }
  if (newHint) newHint->SetActive(true);
  for (auto& ref : stage->allBuiltObject) {
    BuildObject* t = ref.get();
    if (!t || t == &piece) continue;
    // Neighbours share one end as a matter of course, so only a match at both ends refuses the
    // piece.
    if (Data::SamePosition(t->startPoint, piece.startPoint) && Data::SamePosition(t->endPoint, piece.endPoint)) {
      isObstacle = true;
      engine::Log("Trung vi tri");
      return true;
    }
  }
  isObstacle = false;
  return false;
}

// Without a main camera it returns false and leaves out as it was, so callers must check the
// result before using the point.
bool DraggingManager::PointerWorldPosition(glm::vec3& out) {
  engine::Camera* cam = engine::Camera::main();
  if (!cam) return false;
  out = cam->ScreenToWorldPoint(Input::mousePosition());
  return true;
}

// The first template of the kind wins if the list holds several; empty entries are skipped.
// Callers must handle null.
SceneObject* DraggingManager::TemplateOf(ObjectType kind) const {
  for (auto& ref : buildObj) {
    if (!ref) continue;
    if (auto* piece = ref->GetComponent<BuildObject>(); piece && piece->objectType == kind) return ref.get();
  }
  return nullptr;
}

// The end is measured from the start, not from the position: at (4, 2) with offsets (-1, 0) and
// (2, 0) the piece runs from (3, 2) to (5, 2).
void DraggingManager::SetPieceEnds(BuildObject& piece, glm::vec2 position) {
  piece.startPoint = position + piece.startPointOffset;
  piece.endPoint = piece.startPoint + piece.endPointOffset;
}

// Does nothing when the state already matches, so Drag can call it every frame.
void DraggingManager::SetSnapHintVisible(bool visible) {
  if (snapHintObj && snapHintObj->activeSelf() != visible) snapHintObj->SetActive(visible);
}

void DraggingManager::RunRoadCheck(bool startFoundAction, bool startNotFoundAction) {
  if (currentBridgeController) currentBridgeController->CheckRoad(startFoundAction, startNotFoundAction);
}

// ---- starting a drag ----

SceneObject* DraggingManager::BeginDragFromStrip(ObjectType kind) {
  // Each refusal returns null before anything is created, and a drag already under way carries on
  // untouched.
  if (!canDrag || isDrag) {
    engine::LogWarning(std::string("DraggingManager: no drag of ") + Data::ObjectTypeName(kind) +
                       (canDrag ? " while another drag is under way" : " while building is not allowed"));
    return nullptr;
  }
  SceneObject* tpl = TemplateOf(kind);
  if (!tpl) {
    engine::LogError(std::string("DraggingManager: no piece template of kind ") + Data::ObjectTypeName(kind));
    return nullptr;
  }
  glm::vec3 at(0);
  if (!PointerWorldPosition(at)) {
    engine::LogError("DraggingManager: no camera to place a piece with");
    return nullptr;
  }
  // The z from the camera is dropped, so the piece starts in the plane z = 0.
  SceneObject* copy = engine::Instantiate(*tpl, glm::vec3(glm::vec2(at), 0), tpl->transform().localEulerAngles());
  if (!copy) return nullptr;
  OnSelectedObject(*copy);
  // OnSelectedObject destroys a copy that holds no building piece, so success is read from
  // currentDragObject, not from copy.
  return currentDragObject.get() == copy ? copy : nullptr;
}

// Makes obj the piece in hand, for pulls and lifts alike: it replaces the hint and loads the
// kind's offsets, which IsInGrid and SnapToGrid read while the drag lasts. An object without a
// BuildObject is destroyed, so the caller must not use it afterwards unless currentDragObject
// still points to it.
void DraggingManager::OnSelectedObject(SceneObject& obj) {
  auto* piece = obj.GetComponent<BuildObject>();
  if (!piece) {
    engine::LogError("DraggingManager: " + obj.name() + " is not a building piece; it is not dragged");
    engine::Destroy(&obj);
    return;
  }
  if (currentDragObject && currentDragObject.get() != &obj) {
    // One piece in hand: a second pull replaces the first, which never entered the structure.
    engine::Destroy(currentDragObject.get());
  }
  if (snapHintObj) {
    snapHintObj->transform().SetLocalScale(obj.transform().localScale());
    // The hint object's own sprite serves the editing mode; during a drag a child made from
    // hintObjects stands in for it.
    if (auto* sr = snapHintObj->GetComponent<engine::SpriteRenderer>()) sr->SetEnabled(false);
    // Walks a copy of the child list, so the loop stays valid even if destroying a child changes
    // the list.
    for (auto* child : std::vector<engine::Transform*>(snapHintObj->transform().children()))
      engine::Destroy(&child->gameObject());
  }
  currentDragObject = &obj;
  // Cleared before the lookup, so a kind without a hint does not keep a link to the hint just
  // destroyed.
  newHint = nullptr;
  const int hint = HintIndex(piece->objectType);
  if (snapHintObj && hint >= 0 && hint < static_cast<int>(hintObjects.size()) && hintObjects[static_cast<size_t>(hint)]) {
    SceneObject* h = engine::Instantiate(*hintObjects[static_cast<size_t>(hint)], &snapHintObj->transform());
    if (h) {
      h->transform().SetLocalPosition(glm::vec3(0));
      newHint = h;
    }
  }
  offSetY = OffSetYOf(piece->objectType);
  startPosOffset = piece->startPointOffset;
  snapOffset = piece->snapOffset;
  isDrag = true;
  currentObjType = piece->objectType;
  currentCollider = obj.GetComponent<engine::Collider2D>();
  // Off while the piece is in hand, so it takes no part in physics; Land switches it on again.
  if (currentCollider) currentCollider->SetEnabled(false);
  if (IsHanging(piece->objectType)) ShowWeightHints(obj);
}

// Puts a translucent picture of the held piece on each point that has a road, the same condition
// NotValidSnapPosition sets for a hanging piece.
void DraggingManager::ShowWeightHints(SceneObject& obj) {
  BridgeController* stage = currentBridgeController.get();
  if (!stage) return;
  ClearWeightHints();
  // One entry per point, in the order of allPoints; entries for points without a road stay empty,
  // and ClearWeightHints skips them.
  weightObjectHint.assign(stage->allPoints.size(), {});
  engine::SpriteRenderer* picture = PictureOf(obj);
  size_t i = 0;
  for (auto& [key, point] : stage->allPoints) {
    if (point && point->hasRoad) {
      SceneObject* marker = world().CreateObject("hint");
      marker->transform().SetPosition(glm::vec3(key, 0));
      auto* sr = marker->AddComponent<engine::SpriteRenderer>();
      sr->sortingLayerName = "HighLine";
      sr->sortingOrder = 25;
      if (picture) sr->sprite = picture->sprite;
      sr->color = {1, 1, 1, 0.75f};
      weightObjectHint[i] = marker;
    }
    ++i;
  }
  isShowWeightHint = true;
}

void DraggingManager::ClearWeightHints() {
  for (auto& marker : weightObjectHint)
    if (marker) engine::Destroy(marker.get());
  weightObjectHint.clear();
}

// ---- each frame ----

void DraggingManager::Update() {
  // Stands before the canDrag check, so pausing also works while the bridge is live.
  if (Input::GetKeyDown(KeyCode::P)) engine::Time::SetTimeScale(engine::Time::timeScale() != 0 ? 0.0f : 1.0f);
  if (!canDrag) return;
  if (Input::GetKeyDown(KeyCode::E)) editingMode = true;
  if (Input::GetKeyDown(KeyCode::R)) {
    editingMode = false;
    if (currentDragObject) {
      engine::Destroy(currentDragObject.get());
      currentDragObject = nullptr;
      isDrag = false;
      SetSnapHintVisible(false);
    }
  }

  glm::vec3 pointer(0);
  if (!PointerWorldPosition(pointer)) {
    // Logged once, not every frame; the flag is cleared when a camera is found again, so a later
    // loss is reported too.
    if (!warnedNoCamera_) engine::LogError("DraggingManager: no camera; pointer input is not placed");
    warnedNoCamera_ = true;
    return;
  }
  warnedNoCamera_ = false;

  if (editingMode) {
    HandleEditingMode(pointer);
    return;
  }

  bool skipToDrop = false;
  // A press on the gameplay UI (a button, the strip) is not a touch on the bridge behind it. The UI is
  // hit-tested only for a press: it walks every canvas.
  const bool press = Input::GetMouseButtonDown(0) && !isDrag && !currentDragObject;
  const engine::EventSystem* events = press ? engine::EventSystem::current() : nullptr;
  const bool overUi = events && events->IsPointerOver(glm::vec2(Input::mousePosition()));
  if (press && overUi) {
    skipToDrop = true;
  } else if (press) {
    // isDrag stays false when the press hits no piece and when a double tap removes one. In both
    // cases nothing is left to move, so the frame goes on to the release test.
    TouchPlacedPiece(pointer);
    skipToDrop = !isDrag;
  }
  if (!skipToDrop) {
    // A touched piece stays on the bridge until the pointer has moved far enough; isDrag is
    // already true then, but currentDragObject is empty. Once lifted, the copy is dragged in the
    // same frame by the next line.
    if (objectTemp) LiftTouchedPiece(pointer);
    if (isDrag && currentDragObject) Drag(pointer);
  }
  // Runs after Drag, so snappedPos and objIsInGrid match the pointer of the frame in which it was
  // released.
  if (Input::GetMouseButtonUp(0)) Drop();
  // The gameplay UI's images must not take the touches of a drag.
  if (UI::UIManager* ui = UI::UIManager::Instance.get()) {
    if (isDrag) ui->DisableRaycastTarget();
    else ui->EnableRaycastTarget();
  }
}

// The first press only marks the piece and stores where the pointer was; LiftTouchedPiece decides
// later whether it becomes a drag. A second press within kDoubleTapSeconds takes the piece off the
// bridge and returns it to the strip's pool.
void DraggingManager::TouchPlacedPiece(glm::vec3 pointer) {
  const glm::vec2 p(pointer);
  // An orthographic camera's ray has no 2D direction: the cast is an overlap at the pointer.
  const auto hits = engine::Physics2D::CircleCastAll(p, kPickRadius, glm::vec2(0), 100, buildObjectLayer);
  BuildObject* picked = nullptr;
  float best = std::numeric_limits<float>::infinity();
  for (const engine::RaycastHit2D& hit : hits) {
    if (!hit.collider) continue;
    auto* piece = hit.collider->gameObject().GetComponentInParent<BuildObject>();
    // Fixed pieces belong to the stage and cannot be taken.
    if (!piece || piece->isFixed()) continue;
    if (currentBridgeController && piece->Stage() != currentBridgeController.get()) continue;
    // A hanging piece sits on a joint where road ends meet, so a road axis can be just as near to
    // the pointer. It therefore wins at once, without comparing distances.
    if (IsHanging(piece->objectType)) {
      picked = piece;
      break;
    }
    const float d = DistanceToPiece(p, *piece);
    if (d < best) best = d, picked = piece;
  }

  const float now = engine::Time::timeSinceLevelLoad();
  if (picked) {
    objectTemp = &picked->gameObject();
    // pressedBefore_ keeps the first press from being paired with the starting value of
    // lastClickTime.
    if (pressedBefore_ && now - lastClickTime <= kDoubleTapSeconds) {
      // Everything needed later, here and in the next lines, is read before RemoveFromStructure,
      // since the piece may be gone after it.
      const bool road = picked->type == BuildObject::ROAD;
      Record({PlacementRecord::Remove, picked->objectType, glm::vec2(picked->transform().position()), {}});
      picked->OnBreak();
      const std::string name = picked->gameObject().name();
      RemoveFromStructure(*picked);
      if (UI::ItemView* view = UI::ItemView::Instance.get()) view->ReturnToPool(name);
      objectTemp = nullptr;
      isDrag = false;
      if (road) RunRoadCheck(false, false);
    } else {
      lastTempPos = pointer;
      isDrag = true;
    }
  }
  lastClickTime = now;
  pressedBefore_ = true;
}

void DraggingManager::LiftTouchedPiece(glm::vec3 pointer) {
  const glm::vec3 moved = pointer - lastTempPos;
  // Compares squares to save a root: a move of (0.3, 0.4) counts as 0.25. Smaller moves leave the
  // piece in place, so a tap does not pull it off the bridge.
  if (glm::dot(moved, moved) < kLiftDistanceSqr) return;
  auto* touched = objectTemp->GetComponent<BuildObject>();
  SceneObject* tpl = touched ? TemplateOf(touched->objectType) : nullptr;
  if (!tpl) {
    engine::LogError("object array doesnt include object to spawn");
    ResetDrag();
    return;
  }
  SceneObject* copy = engine::Instantiate(*tpl, objectTemp->transform().position(), tpl->transform().localEulerAngles());
  if (!copy) return;
  // Marks a piece that has already been taken from the strip. Drop refunds it if it does not land,
  // and Land records a move without raising OnSuccessSnap.
  if (auto* piece = copy->GetComponent<BuildObject>()) piece->isBuild = true;
  // Kept for the history, so Undo can put the piece back where it came from.
  liftedFrom_ = glm::vec2(objectTemp->transform().position());
  OnSelectedObject(*copy);
  // Only now does the original leave the bridge; the returns above leave it standing.
  RemoveFromStructure(*touched);
  PlaySound(SoundID::WOOD_TAKE_OUT);
  objectTemp = nullptr;
}

void DraggingManager::Drag(glm::vec3 pointer) {
  // The piece rides above the pointer by kFingerLift, and the grid test and snap use that raised
  // point, not the finger's.
  const glm::vec2 target = glm::vec2(pointer) + glm::vec2(0, kFingerLift);
  SceneObject& held = *currentDragObject;
  held.transform().SetPosition(glm::vec3(target, held.transform().position().z));
  auto* piece = held.GetComponent<BuildObject>();
  if (piece && IsInGrid(target)) {
    const glm::vec2 snapped = SnapToGrid(target);
    // Vibrates once per new spot; without the comparison it would fire every frame the piece rests
    // on one.
    if (snapped != prevSnapPos) {
      VibrationManager::PlaySnapInGrid();
      prevSnapPos = snapped;
    }
    SetPieceEnds(*piece, snapped);
    // Called for the hint and isObstacle only; Drop asks again for the decision.
    NotValidSnapPosition(*piece);
    snappedPos = snapped;
    if (snapHintObj) snapHintObj->transform().SetPosition(glm::vec3(snapped, snapHintObj->transform().position().z));
    SetSnapHintVisible(true);
    objIsInGrid = true;
  } else {
    SetSnapHintVisible(false);
    // Forgets the last spot, so coming back to it from outside vibrates again, unless that spot is
    // (0, 0).
    prevSnapPos = {0, 0};
    objIsInGrid = false;
  }
}

// Ends the drag in one of three ways: landed on a free spot, refused by the stage, or released off
// the grid. The last two destroy the held object, and a lifted piece is refunded first because it
// had already left both the bridge and the strip.
void DraggingManager::Drop() {
  if (UI::UIScrollingInventory* strip = UI::UIScrollingInventory::Instance.get()) strip->UnDragging();
  // Nothing is in hand after a touch that never became a lift; the piece is still on the bridge
  // and only the marks need clearing.
  if (!currentDragObject) {
    ResetDrag();
    return;
  }
  SceneObject& held = *currentDragObject;
  auto* piece = held.GetComponent<BuildObject>();
  BridgeController* stage = currentBridgeController.get();
  if (piece && stage && objIsInGrid) {
    held.transform().SetPosition(glm::vec3(snappedPos, held.transform().position().z));
    SetPieceEnds(*piece, snappedPos);
    if (NotValidSnapPosition(*piece)) {
      if (piece->isBuild) {
        Refund(held);
        // For a lifted piece, ending off the bridge counts as a removal from where it stood. A
        // fresh pull was never part of the bridge, so it leaves no record.
        Record({PlacementRecord::Remove, piece->objectType, liftedFrom_, {}});
      }
      engine::Destroy(&held);
      RunRoadCheck(true, false);
    } else {
      Land(held, *piece, snappedPos, true);
    }
  } else {
    if (piece && piece->isBuild) {
      Refund(held);
      Record({PlacementRecord::Remove, piece->objectType, liftedFrom_, {}});
    }
    RunRoadCheck(true, false);
    engine::Destroy(&held);
  }
  if (isShowWeightHint) ClearWeightHints();
  // Raised before ResetDrag, so listeners still see isDrag and snappedPos as the drag left them.
  OnFinishDragging.Raise();
  ResetDrag();
}

// Enters a piece into the current stage for both Drop and RebuildLastAttempt. The caller must have
// made sure there is a stage, set the ends and had NotValidSnapPosition accept them. Rebuild turns
// feedback off so that many pieces do not each play the sound.
void DraggingManager::Land(SceneObject& held, BuildObject& piece, glm::vec2 position, bool feedback) {
  BridgeController* stage = currentBridgeController.get();
  if (feedback) {
    PlaySound(SoundID::WOOD_IN);
    VibrationManager::PlaySnapInGrid();
  }
  stage->UpdateBridge(piece);
  // The stage may destroy the piece during UpdateBridge, so only a living one is settled into the
  // grid and given its parent.
  if (piece.IsAlive()) {
    piece.OnBuildIntoGrid();
    if (stage->objHolder) held.transform().SetParent(&stage->objHolder->transform());
  }
  // In a rebuild the piece was never in hand, so currentCollider is not its own and is left alone.
  if (&held == currentDragObject.get() && currentCollider) currentCollider->SetEnabled(true);
  if (piece.isBuild) Record({PlacementRecord::Move, piece.objectType, position, liftedFrom_});
  else Record({PlacementRecord::Place, piece.objectType, position, {}});
  // Only a piece new to the bridge raises this; a moved one was counted when it first landed.
  if (!piece.isBuild) OnSuccessSnap.Raise();
  if (piece.type == BuildObject::ROAD) {
    RunRoadCheck(true, false);
    if (roadEffectMG) roadEffectMG->StartRoadEffect();
  }
}

// Stores kinds and positions instead of references, so the list outlives the stage object. Fixed
// pieces are left out.
void DraggingManager::RememberAttempt() {
  BridgeController* stage = currentBridgeController.get();
  auto* gc = GameplayController::Instance.get();
  if (!stage || !gc) return;
  attempt_.clear();
  for (auto& ref : stage->allBuiltObject)
    if (ref && !ref->isFixed()) attempt_.push_back({ref->objectType, glm::vec2(ref->transform().position())});
  // Roads before struts before balloons and weights: a balloon lands only on a road joint.
  std::stable_sort(attempt_.begin(), attempt_.end(), [](const AttemptPiece& a, const AttemptPiece& b) {
    // Depends on the order of the category values in the enum; the stable sort keeps building
    // order within a category.
    return BuildObject::CategoryOf(a.type) < BuildObject::CategoryOf(b.type);
  });
  // Lets RebuildOffered tell whether that stage object has gone; attemptIndex_ ties the attempt to
  // the same place in the sequence of stages.
  attemptStage_ = stage;
  attemptIndex_ = gc->bridgeCount;
}

bool DraggingManager::RebuildOffered() const {
  const auto* gc = GameplayController::Instance.get();
  // The stage object the attempt stood on is gone: the stage was replayed from its pristine copy.
  return !attempt_.empty() && !attemptStage_ && attemptIndex_ >= 0 && gc && gc->bridgeCount == attemptIndex_ &&
         currentBridgeController && !gc->gameHold() && !gc->bridgeBreak();
}

// Lands the remembered pieces again as far as the slots' stacks allow and returns how many stood.
// A piece that cannot be placed is skipped, not an error, and later ones are still tried.
int DraggingManager::RebuildLastAttempt() {
  if (!CanRebuild()) return 0;
  UI::ItemView* view = UI::ItemView::Instance.get();
  UI::UIScrollingInventory* strip = UI::UIScrollingInventory::Instance.get();
  if (!view) return 0;
  const ObjectType kindBefore = currentObjType;
  // No piece is in hand here, so NotValidSnapPosition must not switch an earlier drag's hint on or
  // off.
  newHint = nullptr;
  int landed = 0, left = 0;
  for (const AttemptPiece& p : attempt_) {
    UI::ItemSlot* slot = view->SlotOf(p.type);
    // PlacedAt also catches a balloon or weight already on its joint, which NotValidSnapPosition
    // would let through because it only asks for a road.
    if (!slot || slot->currentStack() <= 0 || !slot->itemToSpawn || PlacedAt(p.type, p.at)) {
      ++left;
      continue;
    }
    SceneObject& tpl = *slot->itemToSpawn;
    SceneObject* copy = engine::Instantiate(tpl, glm::vec3(p.at, 0), tpl.transform().localEulerAngles());
    auto* piece = copy ? copy->GetComponent<BuildObject>() : nullptr;
    if (!piece) {
      if (copy) engine::Destroy(copy);
      ++left;
      continue;
    }
    SetPieceEnds(*piece, p.at);
    if (NotValidSnapPosition(*piece)) {
      engine::Destroy(copy);
      ++left;
      continue;
    }
    // The strip takes the piece from the slot it came from, as after a pull from that slot.
    if (strip) strip->targetSlot = slot;
    Land(*copy, *piece, p.at, false);
    // Without an active strip the stack is lowered here directly, so the piece is still paid for.
    if (!strip || !strip->isActiveAndEnabled()) slot->ItemTakenOut();
    ++landed;
  }
  if (strip) strip->targetSlot = nullptr;
  currentObjType = kindBefore;
  if (landed > 0) {
    // One sound and one vibration for the whole rebuild, in place of one per piece.
    PlaySound(SoundID::WOOD_IN);
    VibrationManager::PlaySnapInGrid();
  }
  if (left > 0) engine::Log("Rebuild: " + std::to_string(left) + " of " + std::to_string(attempt_.size()) +
                            " pieces left out (used up or already placed)");
  // Used once: a new attempt is remembered when the bridge goes live again.
  attempt_.clear();
  return landed;
}

// Forgets the drag without destroying anything; whoever calls it has already landed or destroyed
// the piece, or left it on the bridge.
void DraggingManager::ResetDrag() {
  objIsInGrid = false;
  currentDragObject = nullptr;
  objectTemp = nullptr;
  SetSnapHintVisible(false);
  isDrag = false;
  snappedPos = {0, 0};
}

void DraggingManager::Refund(SceneObject& piece) {
  if (UI::ItemView* view = UI::ItemView::Instance.get()) view->ReturnToPool(piece);
}

// The history belongs to one stage: the first change on another stage empties it, so Undo never
// mixes positions from two bridges.
void DraggingManager::Record(PlacementRecord record) {
  if (historyStage_.get() != currentBridgeController.get()) history_.clear();
  historyStage_ = currentBridgeController;
  history_.push_back(record);
}

// Finds a piece by kind and position because the history holds no references; a piece undone and
// placed again is a new object at the same spot.
BuildObjects::BuildObject* DraggingManager::PlacedAt(ObjectType kind, glm::vec2 position) const {
  BridgeController* stage = currentBridgeController.get();
  if (!stage) return nullptr;
  for (auto& ref : stage->allBuiltObject)
    if (ref && ref->objectType == kind && !ref->isFixed() &&
        Data::SamePosition(glm::vec2(ref->transform().position()), position))
      return ref.get();
  return nullptr;
}

// Puts a piece back for Undo. Unlike Land it records nothing and does not raise OnSuccessSnap, so
// an undo adds no history of its own and the caller has to settle the stack.
BuildObjects::BuildObject* DraggingManager::PlaceNew(ObjectType kind, glm::vec2 position) {
  BridgeController* stage = currentBridgeController.get();
  SceneObject* tpl = TemplateOf(kind);
  if (!stage || !tpl) return nullptr;
  SceneObject* copy = engine::Instantiate(*tpl, glm::vec3(position, 0), tpl->transform().localEulerAngles());
  auto* piece = copy ? copy->GetComponent<BuildObject>() : nullptr;
  if (!piece) {
    if (copy) engine::Destroy(copy);
    return nullptr;
  }
  // The piece counts as already taken from the strip, so a later drag off the grid refunds it.
  piece->isBuild = true;
  SetPieceEnds(*piece, position);
  if (NotValidSnapPosition(*piece)) {
    engine::Destroy(copy);
    return nullptr;
  }
  stage->UpdateBridge(*piece);
  if (piece->IsAlive() && stage->objHolder) copy->transform().SetParent(&stage->objHolder->transform());
  return piece;
}

bool DraggingManager::Undo() {
  if (!canDrag || isDrag || !CanUndo()) return false;
  if (historyStage_.get() != currentBridgeController.get()) {
    history_.clear();
    return false;
  }
  // Copied, since pop_back would leave a reference dangling.
  const PlacementRecord last = history_.back();
  history_.pop_back();
  auto takeOut = [&](glm::vec2 at) {
    BuildObject* piece = PlacedAt(last.type, at);
    if (!piece) return false;
    RemoveFromStructure(*piece);
    return true;
  };
  bool done = false;
  switch (last.kind) {
    case PlacementRecord::Place:
      // The piece goes back to the strip. Its pool name is built from the template, as the object
      // itself has been taken out by then.
      if ((done = takeOut(last.at)))
        if (SceneObject* tpl = TemplateOf(last.type))
          if (UI::ItemView* view = UI::ItemView::Instance.get()) view->ReturnToPool(tpl->name() + "(Clone)");
      break;
    case PlacementRecord::Move:
      // A move from (2, 0) to (6, 0) is undone by taking the piece from (6, 0) and placing a new
      // one at (2, 0); the stack does not change.
      if ((done = takeOut(last.at))) PlaceNew(last.type, last.from);
      break;
    case PlacementRecord::Remove:
      // The removal gave the piece back to the strip, so putting it on the bridge again takes one
      // from the slot.
      if ((done = PlaceNew(last.type, last.at) != nullptr))
        if (UI::ItemView* view = UI::ItemView::Instance.get())
          if (UI::ItemSlot* slot = view->SlotOf(last.type)) slot->ItemTakenOut();
      break;
  }
  // Older records build on the one that failed, so they are dropped with it.
  if (!done) {
    engine::LogWarning("DraggingManager: the change to take back is no longer on the bridge; history cleared");
    history_.clear();
    return false;
  }
  PlaySound(last.kind == PlacementRecord::Place ? SoundID::WOOD_TAKE_OUT : SoundID::WOOD_IN);
  RunRoadCheck(true, false);
  return true;
}

// Takes a piece out of its stage and cleans up the points at its ends, so that no joint lists a
// piece that has gone. The piece's own stage comes first and the current one is the fallback; with
// neither, the object is simply destroyed.
void DraggingManager::RemoveFromStructure(BuildObject& piece) {
  BridgeController* stage = piece.Stage();
  if (!stage) stage = currentBridgeController.get();
  if (!stage) {
    engine::Destroy(&piece.gameObject());
    return;
  }
  stage->RemoveBuildObject(piece);
  // Other types, such as balloons and weights, leave the points' lists as they are.
  if (piece.type != BuildObject::ROAD && piece.type != BuildObject::CONNECTION) return;
  const bool diagonalRoad = piece.objectType == ObjectType::ROAD_DIAGONAL_DOWN || piece.objectType == ObjectType::ROAD_DIAGONAL_UP;
  const std::pair<engine::Ref<engine::HingeJoint2D>*, glm::vec2> ends[] = {{&piece.startJoint, piece.startPoint},
                                                                        {&piece.endJoint, piece.endPoint}};
  for (const auto& [joint, at] : ends) {
    // An end without a joint was never hinged to a point, so there is nothing to undo on that
    // side.
    if (!*joint) continue;
    Point* point = stage->PointAt(at);
    if (!point) continue;
    if (diagonalRoad) --point->diagonalCount;
    std::erase_if(point->connectedObject, [&](const engine::Ref<BuildObject>& c) { return c.get() == &piece; });
    point->RemoveHinge(piece);
    // A point that holds nothing any more is dropped from the stage, so it is no longer found as a
    // joint. The map entry goes first because its key is read from the point.
    if (point->connectedObject.empty()) {
      stage->allPoints.erase(point->key);
      engine::Destroy(&point->gameObject());
    }
  }
}

// Keypad 1 to 7 choose templates 0 to 6, and each click stamps a copy of the held piece while the
// original stays in hand. It bypasses the strip, the history and OnSuccessSnap, so Undo does not
// know these pieces.
void DraggingManager::HandleEditingMode(glm::vec3 pointer) {
  static constexpr KeyCode kKeys[] = {KeyCode::Keypad1, KeyCode::Keypad2, KeyCode::Keypad3, KeyCode::Keypad4,
                                      KeyCode::Keypad5, KeyCode::Keypad6, KeyCode::Keypad7};
  for (size_t i = 0; i < std::size(kKeys); ++i) {
    if (!Input::GetKeyDown(kKeys[i])) continue;
    if (i >= buildObj.size() || !buildObj[i]) {
      engine::LogWarning("DraggingManager: no piece template " + std::to_string(i) + " for the editing mode");
      continue;
    }
    if (currentDragObject) engine::Destroy(currentDragObject.get());
    currentDragObject = engine::Instantiate(*buildObj[i]);
  }
  if (!currentDragObject) return;
  SceneObject& held = *currentDragObject;
  auto* piece = held.GetComponent<BuildObject>();
  if (!piece) return;
  if (snapHintObj) {
    snapHintObj->transform().SetLocalScale(held.transform().localScale());
    if (auto* hintSprite = snapHintObj->GetComponent<engine::SpriteRenderer>()) {
      if (engine::SpriteRenderer* picture = PictureOf(held)) hintSprite->sprite = picture->sprite;
      hintSprite->SetEnabled(true);
    }
  }
  // The held piece did not pass through OnSelectedObject, so the values that SnapToGrid and
  // IsInGrid depend on are set here, each frame.
  snapOffset = piece->snapOffset;
  currentObjType = piece->objectType;
  offSetY = OffSetYOf(piece->objectType);

  held.transform().SetPosition(pointer);
  if (IsInGrid(glm::vec2(pointer))) {
    snappedPos = SnapToGrid(glm::vec2(pointer));
    if (snapHintObj) snapHintObj->transform().SetPosition(glm::vec3(snappedPos, snapHintObj->transform().position().z));
    SetSnapHintVisible(true);
    objIsInGrid = true;
  } else {
    SetSnapHintVisible(false);
    objIsInGrid = false;
  }

  if (!Input::GetMouseButtonDown(0)) return;
  SceneObject* copy = engine::Instantiate(held);
  if (!copy) return;
  // Gives the copy the held piece's exact name, whatever Instantiate called it.
  copy->SetName(held.name());
  auto* placed = copy->GetComponent<BuildObject>();
  BridgeController* stage = currentBridgeController.get();
  if (placed && stage && objIsInGrid) {
    copy->transform().SetPosition(glm::vec3(snappedPos, 0));
    // The ends must follow the snapped position before the check, which compares them with those
    // of the pieces already built.
    SetPieceEnds(*placed, snappedPos);
    if (!NotValidSnapPosition(*placed)) {
      stage->UpdateBridge(*placed);
      if (placed->IsAlive() && stage->objHolder) copy->transform().SetParent(&stage->objHolder->transform());
      return;
    }
  }
  // Off the grid, or refused: the copy never enters the structure.
  engine::Destroy(copy);
}

SPANFOLK_REGISTER_COMPONENT(DraggingManager);

}  // namespace Spanfolk::Gameplay
