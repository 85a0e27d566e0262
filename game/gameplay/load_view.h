#pragma once
// The load view: a switch on the gameplay screen that tints every placed piece of the current stage from
// green through yellow to red by how close its most loaded end hinge is to breaking (reaction force over
// break force), smoothed so a single step's spike does not flicker. A hinge that gives way gets a mark
// that flashes and stays until the stage is replayed (the mark lives under the stage). The stress markers
// at the piece ends are left as they are. The switch is remembered in the preferences store.
#include <glm/glm.hpp>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/reflect/type_info.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/toggle.h"

namespace Spanfolk::Gameplay {

class BridgeController;
namespace BuildObjects {
class BuildObject;
}

// The load of a piece's most loaded end hinge in the last physics step.
struct HingeLoad {
  float ratio = 0;       // reaction force over break force; 0 for a piece without a live hinge
  bool atStart = true;   // which end carries it
};
HingeLoad LoadOf(const BuildObjects::BuildObject& piece);
// Green at 0, yellow at 0.5, red from 1 on.
glm::vec3 LoadColor(float ratio);

class LoadView : public engine::Behaviour {
 public:
  static inline engine::Ref<LoadView> Instance;
  static constexpr const char* kPrefKey = "LOAD_VIEW";
  // The shown load follows the measured one with this time constant (game seconds).
  static constexpr float kSmoothSeconds = 0.12f;
  static constexpr float kFlashSeconds = 0.9f;

  engine::Ref<engine::Toggle> toggle;
  engine::Sprite breakSprite;  // the mark where a hinge gave way

  void Awake() override;
  void Start() override;
  void LateUpdate() override;
  void OnDestroy() override;

  bool isOn() const { return on_; }
  // Switches the view and remembers the choice.
  void SetOn(bool on);
  // The smoothed load shown on `piece`; 0 for a piece the view has not seen.
  float ShownLoad(const BuildObjects::BuildObject& piece) const;
  // The marks of hinges that gave way on the current stage.
  std::vector<engine::SceneObject*> BreakMarks() const;

  static void Reflect(engine::Fields<LoadView>& f) {
    f.Field("toggle", &LoadView::toggle).Field("breakSprite", &LoadView::breakSprite);
  }

 private:
  struct Tracked {
    engine::Ref<BuildObjects::BuildObject> piece;
    engine::Ref<engine::SpriteRenderer> body;
    glm::vec4 baseColor{1};
    float shown = 0;
    bool startMarked = false, endMarked = false;
  };
  Tracked& Track(BuildObjects::BuildObject& piece);
  void Restore();
  void Mark(BridgeController& stage, glm::vec2 where);
  void Apply(Tracked& t) const;

  bool on_ = false;
  engine::Ref<BridgeController> stage_;
  std::vector<Tracked> tracked_;
  struct BreakMark {
    engine::Ref<engine::SceneObject> obj;
    float age = 0;
  };
  std::vector<BreakMark> marks_;
};

}  // namespace Spanfolk::Gameplay
