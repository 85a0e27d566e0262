#include "game/gameplay/check_road_trail.h"

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/time/time.h"

namespace Spanfolk::Gameplay {

void CheckRoadTrail::Start() {
  if (auto* own = GetComponent<engine::TrailRenderer>()) trailRenderer = own;
  // A run begun before this first start stays a run; a second StartAction is still ignored.
  if (!canStart) trailIsOver = true;
}

void CheckRoadTrail::StartAction(const std::vector<glm::vec2>& path) {
  if (!trailIsOver) return;
  if (path.empty()) {
    // Nothing to run along: the trail goes as a finished one would.
    engine::Destroy(&gameObject());
    return;
  }
  if (!trailRenderer) trailRenderer = GetComponent<engine::TrailRenderer>();  // a fresh copy has not started yet
  if (trailRenderer) trailRenderer->SetEnabled(false);
  transform().SetPosition(glm::vec3(path.front(), 0));
  gameObject().SetActive(true);
  destinations = path;
  canStart = true;
  trailIsOver = false;
  index = 1;
}

void CheckRoadTrail::Update() {
  if (!canStart) return;
  if (index >= static_cast<int>(destinations.size())) {
    canStart = false;
    StartSequence(FinishAfterLinger());
    return;
  }
  const glm::vec3 here = transform().position();
  const glm::vec3 target(destinations[static_cast<size_t>(index)], here.z);
  const glm::vec3 delta = target - here;
  const float dist = glm::length(delta);
  const float step = kSpeed * engine::Time::deltaTime();
  transform().SetPosition(dist <= step || dist == 0 ? target : here + delta * (step / dist));
  if (trailRenderer && !trailRenderer->enabled()) trailRenderer->SetEnabled(true);
  const glm::vec3 left = target - transform().position();
  if (glm::dot(left, left) < kArriveSqr) {
    transform().SetPosition(target);
    ++index;
  }
}

engine::Sequence CheckRoadTrail::FinishAfterLinger() {
  co_await engine::Wait(kLinger);
  trailIsOver = true;
  engine::Destroy(&gameObject());
}

SPANFOLK_REGISTER_COMPONENT(CheckRoadTrail);

}  // namespace Spanfolk::Gameplay
