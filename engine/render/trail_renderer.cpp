#include "engine/render/trail_renderer.h"

#include <algorithm>

#include "engine/core/scene_object.h"
#include "engine/time/time.h"

namespace engine {

namespace {
constexpr size_t kMaxPoints = 512;  // a fast object with a long trail must not grow without bound
}

void TrailRenderer::LateUpdate() {
  const double now = Time::time();
  const glm::vec3 here = transform().position();
  const float life = time > 0 ? time : 0;
  auto old = std::find_if(points_.begin(), points_.end(), [&](const TrailPoint& p) { return now - p.born <= life; });
  points_.erase(points_.begin(), old);
  // The newest point follows the object until it is far enough from the point left before it (or,
  // alone, from where it was) to leave a new one behind.
  const size_t n = points_.size();
  if (n > 0 && glm::distance(points_[n >= 2 ? n - 2 : 0].position, here) < minVertexDistance) {
    points_.back() = {here, now};
  } else {
    points_.push_back({here, now});
  }
  if (points_.size() > kMaxPoints) points_.erase(points_.begin(), points_.begin() + (points_.size() - kMaxPoints));
}

SPANFOLK_REGISTER_COMPONENT(TrailRenderer);

}  // namespace engine
