#pragma once
// The scripted tutorials of particular bridges: a hand on the gameplay canvas slides again and again
// from a start point to a fixed target until the player has done what it shows, then removes itself.
//   TutorialBridge1   where the first horizontal road goes (a piece at local (1, 0, 0))
//   TutorialBridge4   that a placed piece can be dragged (ends at the first drag)
//   TutorialBridge16  the balloon (any piece at (2, 1) or (4, 1))
//   TutorialBridge19  the weight (a weight at (2, 1))
// Each sits on an object of a level template and starts with it; it is independent of the stage's
// data-driven tutorial.
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/reflect/type_info.h"
#include "engine/render/sprite_renderer.h"
#include "engine/time/sequence.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "game/data/piece_kind.h"

namespace Spanfolk::Gameplay {
class BridgeController;
}
namespace Spanfolk::Gameplay::BuildObjects {
class BuildObject;
}

namespace Spanfolk::Gameplay::TutorialHandler {

class TutorialBridge : public engine::Behaviour {
 public:
  static constexpr float kFirstWait = 1, kCycle = 2;
  static constexpr float kBelow = 50;
  // The hand picture: its size in canvas units and where its fingertip is (fractions from bottom-left).
  static constexpr glm::vec2 kHandSize{100, 120};
  static constexpr glm::vec2 kFingertip{0.42f, 0.97f};

  engine::Sprite spr_hand;
  engine::Ref<engine::SceneObject> startPoint;
  engine::Ref<engine::SceneObject> handObj;
  engine::Ref<engine::RectTransform> handRect;
  engine::Ref<engine::Image> img_hand;
  engine::Ref<engine::RectTransform> canvasRectT;
  glm::vec2 target{0};

  void Start() override;
  void FixedUpdate() override;
  void OnDestroy() override;

  // The current stage's built pieces, read live.
  std::vector<BuildObjects::BuildObject*> allObject() const;
  // Where the hand's fingertip is drawn now, in screen pixels.
  glm::vec2 FingertipScreen() const;

 protected:
  // The strip slot whose transform starts each gesture; empty: the template sets startPoint.
  virtual std::string SlotName() const = 0;
  virtual bool HandActiveAtCreation() const { return true; }
  virtual float SlideSeconds() const { return 1; }
  virtual bool HiddenWhileDragging() const { return true; }
  virtual void PlaceAtStart();
  // The world point the taught piece ends at; the slide ends 50 canvas units below it.
  virtual glm::vec3 TargetWorld() const = 0;
  glm::vec2 GestureEnd() const;
  virtual bool Done() const = 0;
  virtual bool LogsFound() const { return true; }

  glm::vec2 ToCanvas(const glm::vec3& world) const;
  glm::vec2 ScreenToCanvas(glm::vec2 screen) const;
  // A dragged piece shows kFingerLift above the finger: the picture is drawn so that a finger released
  // at its fingertip, when the slide ends, drops the piece on TargetWorld().
  void AimFingertip();
  void MakeHand();
  void Finish();

  template <class T>
  static void ReflectCommon(engine::Fields<T>& f) {
    f.Field("spr_hand", &TutorialBridge::spr_hand).Field("startPoint", &TutorialBridge::startPoint);
  }

 private:
  engine::Sequence FindTarget();
  engine::Sequence Guide();
  engine::Ref<BridgeController> stage_;
  bool ready_ = false;
};

class TutorialBridge1 : public TutorialBridge {
 public:
  static void Reflect(engine::Fields<TutorialBridge1>& f) { ReflectCommon(f); }

 protected:
  std::string SlotName() const override { return Data::PieceTemplateOf(Data::ObjectType::ROAD_HORIZONTAL); }
  bool HandActiveAtCreation() const override { return false; }
  float SlideSeconds() const override { return 2; }
  glm::vec3 TargetWorld() const override { return {1, 0, 0}; }
  bool Done() const override;
};

class TutorialBridge4 : public TutorialBridge {
 public:
  static void Reflect(engine::Fields<TutorialBridge4>& f) { ReflectCommon(f); }

 protected:
  std::string SlotName() const override { return {}; }
  bool HiddenWhileDragging() const override { return false; }
  void PlaceAtStart() override;
  glm::vec3 TargetWorld() const override;
  bool Done() const override;
  bool LogsFound() const override { return false; }
};

class TutorialBridge16 : public TutorialBridge {
 public:
  static void Reflect(engine::Fields<TutorialBridge16>& f) { ReflectCommon(f); }

 protected:
  std::string SlotName() const override { return Data::PieceTemplateOf(Data::ObjectType::BALLOON); }
  glm::vec3 TargetWorld() const override { return glm::vec3(target, 0); }
  bool Done() const override;
};

class TutorialBridge19 : public TutorialBridge16 {
 public:
  static void Reflect(engine::Fields<TutorialBridge19>& f) { ReflectCommon(f); }

 protected:
  std::string SlotName() const override { return Data::PieceTemplateOf(Data::ObjectType::WEIGHT); }
  bool Done() const override;
};

}  // namespace Spanfolk::Gameplay::TutorialHandler
