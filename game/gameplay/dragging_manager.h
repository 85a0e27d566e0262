#pragma once
// Placement by touch: drags a piece pulled from the inventory strip across the grid of the current
// stage, snaps it to the grid, shows where and whether it may land, drops it into the structure, lifts
// placed pieces out again, removes a piece on a double tap, and hands refunds back to the strip.
//
// How a finger (or the headless player) places a piece:
//   1. the strip's slot creates a copy of the piece template at the pointer's world position and calls
//      OnSelectedObject with it (BeginDragFromStrip does both for a kind);
//   2. pointer moves (engine::InputSystem) drag it; it snaps when over the grid;
//   3. the release drops it: valid and over the grid, the stage takes it and OnSuccessSnap is raised.
// The pointer is read through engine::Input and converted with engine::Camera::main().
#include <glm/glm.hpp>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/physics/collider_2d.h"
#include "engine/physics/physics_types.h"
#include "engine/reflect/type_info.h"
#include "game/data/object_type.h"
#include "game/data/rect_grid.h"
#include "game/game_layers.h"

namespace Spanfolk::Gameplay::BuildObjects {
class BuildObject;
}

namespace Spanfolk::Gameplay {

class BridgeController;
class RoadEffect;

class DraggingManager : public engine::Behaviour {
 public:
  using BuildObject = BuildObjects::BuildObject;
  using ObjectType = Data::ObjectType;

  static inline engine::Ref<DraggingManager> Instance;

  // Raised after every drop of a dragged piece.
  static inline engine::Event<> OnFinishDragging;
  // Raised after a piece taken from the strip lands validly: the strip takes one from its slot.
  static inline engine::Event<> OnSuccessSnap;
  static inline engine::Event<> OnRemove;  // never raised

  static constexpr float kDoubleTapSeconds = 0.3f;
  static constexpr float kLiftDistanceSqr = 0.5f;
  static constexpr float kPickRadius = 0.5f;
  static constexpr float kFingerLift = 1.4f;  // the dragged piece shows this far above the finger
  static constexpr float kEdgeInset = 1e-3f;  // a pointer on the grid's far edge snaps this far inside

  bool editingMode = false;
  bool editSpawned = false;
  std::vector<engine::Ref<engine::SceneObject>> buildObj;     // piece templates, one per kind
  std::vector<engine::Ref<engine::SceneObject>> hintObjects;  // landing hints, indexed by HintIndex
  engine::Ref<engine::SceneObject> snapHintObj;
  std::vector<engine::Ref<engine::SceneObject>> weightObjectHint;
  engine::Ref<engine::SceneObject> newHint;
  bool isShowWeightHint = false;
  float offSetY = 0;
  glm::vec2 snapSize{2, 1};
  glm::vec2 snapOffset{0};
  glm::vec2 startPosOffset{0};
  glm::vec2 snappedPos{0};
  glm::vec2 prevSnapPos{0};
  bool isDrag = false;
  bool objIsInGrid = false;
  bool canDrag = false;
  bool canSpeedUp = false;
  bool isObstacle = false;
  engine::Ref<engine::Collider2D> currentCollider;
  engine::Ref<engine::SceneObject> currentDragObject;
  engine::Ref<engine::SceneObject> objectTemp;
  float lastClickTime = 0;
  glm::vec3 lastTempPos{0};
  ObjectType currentObjType = ObjectType::ROAD_HORIZONTAL;
  engine::LayerMask buildObjectLayer{GameLayers::Mask(GameLayers::kBuildObject)};
  RectGrid currentGrid;
  engine::Ref<BridgeController> currentBridgeController;
  engine::Ref<engine::SceneObject> fxBreakRoad;
  engine::Ref<RoadEffect> roadEffectMG;

  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  // The bridge goes live (the gameplay UI's OnStart): no more building.
  void OnStart();
  // Starts dragging `piece` (a fresh copy of a piece template, or a lifted piece's copy).
  void OnSelectedObject(engine::SceneObject& piece);
  // What a strip slot does on a pull: a copy of the kind's template in `buildObj` at the pointer's
  // world position (z 0, the template's rotation), handed to OnSelectedObject. Null, with one log line,
  // when building is not allowed, a drag is under way or no template of that kind exists.
  engine::SceneObject* BeginDragFromStrip(ObjectType kind);

  // ---- the rules, public for the strip, the tutorials and tests ----
  // The piece position for world position `p` and the current kind (adds `snapOffset`).
  glm::vec2 SnapToGrid(glm::vec2 p) const;
  static glm::vec2 SnapToGrid(glm::vec2 p, ObjectType kind, float gridStartX, glm::vec2 snapSize, glm::vec2 snapOffset);
  bool IsInGrid(glm::vec2 p) const;
  static bool IsInGrid(glm::vec2 p, const RectGrid& grid, float offSetY);
  // True when `piece` (its startPoint and endPoint set) may not land on the current stage.
  bool NotValidSnapPosition(BuildObject& piece);
  static int HintIndex(ObjectType kind);
  static float OffSetYOf(ObjectType kind);
  // The pointer in world units, from the main camera; false without a camera.
  static bool PointerWorldPosition(glm::vec3& out);

  // ---- undo while building ----
  // One change to the current stage's structure made by a finger.
  struct PlacementRecord {
    enum Kind { Place, Move, Remove };
    Kind kind = Place;
    ObjectType type = ObjectType::ROAD_HORIZONTAL;
    glm::vec2 at{0};    // where the piece is now (Place, Move) or was (Remove)
    glm::vec2 from{0};  // where a moved piece came from
  };
  bool CanUndo() const { return !history_.empty() && historyStage_.get() == currentBridgeController.get(); }
  const std::vector<PlacementRecord>& history() const { return history_; }
  // Takes back the last placement, move or removal, strip counts included. False when there is
  // nothing to take back or building is not allowed now.
  bool Undo();

  static void Reflect(engine::Fields<DraggingManager>& f);

 private:
  void HandleEditingMode(glm::vec3 pointer);
  void TouchPlacedPiece(glm::vec3 pointer);
  void LiftTouchedPiece(glm::vec3 pointer);
  void Drag(glm::vec3 pointer);
  void Drop();
  void ResetDrag();
  // Takes the touched piece out of the structure and detaches it from the points at its ends.
  void RemoveFromStructure(BuildObject& piece);
  void ShowWeightHints(engine::SceneObject& piece);
  void ClearWeightHints();
  void SetPieceEnds(BuildObject& piece, glm::vec2 position);
  void RunRoadCheck(bool startFoundAction, bool startNotFoundAction);
  engine::SceneObject* TemplateOf(ObjectType kind) const;
  void SetSnapHintVisible(bool visible);
  // Gives a piece that had been placed back to the strip.
  void Refund(engine::SceneObject& piece);
  // A copy of the kind's template put straight into the structure at `position` (an undo).
  BuildObject* PlaceNew(ObjectType kind, glm::vec2 position);
  BuildObject* PlacedAt(ObjectType kind, glm::vec2 position) const;
  void Record(PlacementRecord record);

  bool warnedNoCamera_ = false;
  std::vector<PlacementRecord> history_;
  engine::Ref<BridgeController> historyStage_;  // the history belongs to this stage
  glm::vec2 liftedFrom_{0};
  bool pressedBefore_ = false;  // a double tap needs an earlier press, not just a press near scene load
};

}  // namespace Spanfolk::Gameplay
