#pragma once
// A stage's guided tutorial: a hand on the gameplay canvas carries a translucent picture of a piece from
// its strip slot to the grid position where that piece must go, over and over, until a piece of that
// kind lies exactly there; then the next step, and after the last one the handler removes itself. The
// steps are data on the stage; the pictures come from the store "Data/HighlightObjectStore".
#include <glm/glm.hpp>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/reflect/type_info.h"
#include "engine/render/sprite_renderer.h"
#include "engine/time/sequence.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/enum_field.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"

namespace Spanfolk::Gameplay {
class BridgeController;
}
namespace Spanfolk::Gameplay::UI {
class ItemSlot;
}

namespace Spanfolk::Gameplay::TutorialHandler {

// One step: where the placed piece's object must end up, and the piece's template name.
struct InventoryPair {
  glm::vec3 target{0};
  std::string id;
  static void Reflect(engine::Fields<InventoryPair>& f) {
    f.Field("target", &InventoryPair::target).Field("id", &InventoryPair::id);
  }
};

// Authored for point-to-point guidance, which no behaviour offers.
struct PointPair {
  engine::Ref<engine::SceneObject> targetPos;
  std::string targetID;
  static void Reflect(engine::Fields<PointPair>& f) {
    f.Field("targetPos", &PointPair::targetPos).Field("targetID", &PointPair::targetID);
  }
};

// The pictures the hand carries, by piece template name.
struct HighlightObject {
  static constexpr const char* kPath = "Data/HighlightObjectStore";
  std::map<std::string, engine::Sprite> _HLObjectDic;

  // {"_HLObjectDic": {"RoadHorizontal": "Sprites/HintRoadHorizontal", ...}}. An entry naming no piece
  // kind, or not a sprite path, is refused with one error line; the rest is kept.
  static HighlightObject FromJson(const std::string& text, const std::string& source);
  static HighlightObject Load();
  // Whether `name` is a piece template name.
  static bool IsPieceName(const std::string& name);
};

class TutorialHandler : public engine::Behaviour {
 public:
  enum class Type { FROM_INVENTORY = 0, POINT_TO_POINT = 1, TAPPING = 2 };

  static constexpr float kFirstWait = 0.5f, kFade = 0.5f, kSlide = 1.0f;
  static constexpr float kBelowTarget = 50;
  static constexpr float kPictureAlpha = 0.65f, kHandScale = 0.75f;

  Type type = Type::FROM_INVENTORY;
  engine::Sprite spr_hand;
  std::vector<InventoryPair> inventoryPair;
  std::vector<PointPair> pointPair;
  int inventoryCount = 0;
  int inventoryCurrent = 0;
  engine::Ref<UI::ItemSlot> targetSlot;
  engine::Ref<engine::SceneObject> targetRect;
  glm::vec2 inventoryLastPos{0};
  engine::Ref<engine::RectTransform> canvasRectT;
  engine::Ref<engine::SceneObject> handObj;
  engine::Ref<engine::RectTransform> handRect;
  engine::Ref<engine::CanvasGroup> _CVGroupHandImg;
  engine::Ref<engine::Image> img_hand;
  engine::Ref<engine::Image> img_hightlight;
  HighlightObject highlightObject;
  engine::Ref<BridgeController> bridgeController;

  void Start() override;
  void FixedUpdate() override;
  void OnDestroy() override;

  // The stage begins (level start, replay, the hero's arrival).
  virtual void OnStart();

  // The position a misplaced piece of the current kind offers as the gesture's start (z 0).
  glm::vec3 MisplacedPiecePosition();
  // A piece of the current step's kind lies exactly on its target.
  bool CurrentStepDone() const;
  // Canvas-local point of a world position, through the main camera.
  glm::vec2 ToCanvas(const glm::vec3& world) const;
  // The carried picture at the size and turn the current step's piece has on screen.
  void FitPicture();

  static void Reflect(engine::Fields<TutorialHandler>& f);

 private:
  void SetUp();
  void SetUpPicture(UI::ItemSlot& slot);
  glm::vec2 ScreenToCanvas(glm::vec2 screen) const;
  engine::Sequence FindSlot();
  engine::Sequence Guide();
  bool setUp_ = false;
  // The guide waits for this before its first cycle, so a stage started before the set-up guides right.
  bool slotSearched_ = false;
};

}  // namespace Spanfolk::Gameplay::TutorialHandler

namespace engine {
SPANFOLK_ENUM_FIELD(Spanfolk::Gameplay::TutorialHandler::TutorialHandler::Type, "FROM_INVENTORY", "POINT_TO_POINT",
                    "TAPPING");
}
