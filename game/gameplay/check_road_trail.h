#pragma once
// A small trail that runs along a road the road check found, from bank to bank, then goes away.
#include <glm/glm.hpp>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/scene_object.h"
#include "engine/core/ref.h"
#include "engine/reflect/type_info.h"
#include "engine/render/trail_renderer.h"

namespace Spanfolk::Gameplay {

class CheckRoadTrail : public engine::Behaviour {
 public:
  static constexpr float kSpeed = 8;            // world units per second
  static constexpr float kArriveSqr = 0.05f;    // squared distance that counts as on the target
  static constexpr float kLinger = 0.5f;        // seconds before the finished trail is destroyed

  std::vector<glm::vec2> destinations;
  engine::Ref<engine::TrailRenderer> trailRenderer;
  bool canStart = false;
  bool trailIsOver = true;
  int index = 1;
  bool enableTrail = false;

  void Start() override;
  void Update() override;

  // Starts running along `path`; ignored while a run is under way.
  void StartAction(const std::vector<glm::vec2>& path);

  static void Reflect(engine::Fields<CheckRoadTrail>& f) {
    f.Field("destinations", &CheckRoadTrail::destinations)
        .Field("trailRenderer", &CheckRoadTrail::trailRenderer)
        .Field("canStart", &CheckRoadTrail::canStart)
        .Field("trailIsOver", &CheckRoadTrail::trailIsOver)
        .Field("index", &CheckRoadTrail::index)
        .Field("enableTrail", &CheckRoadTrail::enableTrail);
  }

 private:
  engine::Sequence FinishAfterLinger();
};

}  // namespace Spanfolk::Gameplay
