#pragma once
// Says why a stage was lost, in the seconds before the replay clears it: a short line on the gameplay
// canvas and a pulsing ring in the world where it went wrong (the hinge that broke, the gap the hero
// fell through, the spot where he got stuck). The gameplay controller shows it; a replay hides it.
#include <glm/glm.hpp>
#include <optional>
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/reflect/type_info.h"
#include "engine/ui/text.h"

namespace Spanfolk::Gameplay::UI {

class FailureNotice : public engine::Behaviour {
 public:
  static inline engine::Ref<FailureNotice> Instance;

  static constexpr float kPopSeconds = 0.25f;
  static constexpr float kPulseSeconds = 0.45f;
  static constexpr float kPulseScale = 1.3f;

  engine::Ref<engine::SceneObject> obj_panel;  // holds the line; hidden while nothing failed
  engine::Ref<engine::Text> text_reason;
  engine::Ref<engine::SceneObject> obj_marker;  // a world object, hidden while nothing failed

  void Awake() override;
  void OnDestroy() override;

  // `where` is a world position; without one only the line shows.
  void Show(const std::string& line, std::optional<glm::vec2> where);
  void Hide();
  bool isShown() const { return obj_panel && obj_panel->activeSelf(); }

  static void Reflect(engine::Fields<FailureNotice>& f) {
    f.Field("obj_panel", &FailureNotice::obj_panel)
        .Field("text_reason", &FailureNotice::text_reason)
        .Field("obj_marker", &FailureNotice::obj_marker);
  }

 private:
  glm::vec3 markerScale_{1, 1, 1};
  bool scaleTaken_ = false;
};

}  // namespace Spanfolk::Gameplay::UI
