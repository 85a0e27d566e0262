#include "game/gameplay/buildobjects/rope_bridge.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/time/time.h"

namespace {
constexpr float kMinSeparation = 1e-5f;
constexpr float kSettled = 1e-6f;
constexpr int kConstraintRounds = 50;
// Rounds relaxed together as a wavefront (see RelaxRounds).
constexpr int kWave = 6;
}  // namespace

void RopeBridge::Start() {
  lineRenderer = GetComponent<engine::LineRenderer>();
  if (!StartPoint) {
    engine::LogWarning("RopeBridge on " + name() + ": no start point, the rope is not drawn");
    return;
  }
  if (segmentLength < 2 || segmentLength > kMaxRopeSegments) {
    engine::LogError("RopeBridge on " + name() + ": segmentLength " + std::to_string(segmentLength) +
                     " is outside 2-" + std::to_string(kMaxRopeSegments) + "; using 10");
    segmentLength = 10;
  }
  if (!(ropeSegLen > 0) || ropeSegLen > kMaxRopeSegmentLength) {
    engine::LogError("RopeBridge on " + name() + ": ropeSegLen is not in (0, " +
                     std::to_string(static_cast<int>(kMaxRopeSegmentLength)) + "]; using 0.25");
    ropeSegLen = 0.25f;
  }
  glm::vec2 p(StartPoint->transform().position());
  ropeSegments.clear();
  ropeSegments.reserve(static_cast<size_t>(segmentLength));
  for (int i = 0; i < segmentLength; ++i) ropeSegments.emplace_back(glm::vec2(p.x, p.y - static_cast<float>(i) * ropeSegLen));
}

void RopeBridge::Update() {
  if (!lineRenderer) return;
  lineRenderer->startWidth = lineWidth;
  lineRenderer->endWidth = lineWidth;
  int n = static_cast<int>(ropeSegments.size());
  lineRenderer->SetPositionCount(n);
  for (int i = 0; i < n; ++i) lineRenderer->SetPosition(i, glm::vec3(ropeSegments[static_cast<size_t>(i)].posNow, 0));
}

void RopeBridge::FixedUpdate() { Simulate(engine::Time::deltaTime()); }

void RopeBridge::Simulate(float dt) {
  const size_t n = ropeSegments.size();
  if (n < 2) return;
  for (size_t i = 1; i < n; ++i) {
    RopeSegment& s = ropeSegments[i];
    glm::vec2 v = s.posNow - s.posOld;
    s.posOld = s.posNow;
    s.posNow += v + glm::vec2(0, -1) * dt;
  }
  // The ends do not move during the rounds: read their world positions once.
  glm::vec2 start(0), end(0);
  if (StartPoint) start = glm::vec2(StartPoint->transform().position());
  if (EndPoint) end = glm::vec2(EndPoint->transform().position());
  // A rope that has settled (every segment at its length to within a millionth of a unit) stays put
  // through the remaining rounds up to float noise: they are skipped, from the end of the group of
  // rounds in which one found it so.
  for (int done = 0; done < kConstraintRounds;) {
    const int rounds = std::min(kWave, kConstraintRounds - done);
    done += rounds;
    if (RelaxRounds(rounds, StartPoint ? &start : nullptr, EndPoint ? &end : nullptr) < kSettled) break;
  }
}

void RopeBridge::RelaxSegment(size_t i, float& worst) {
  glm::vec2& a = ropeSegments[i].posNow;
  glm::vec2& b = ropeSegments[i + 1].posNow;
  const float len = ropeSegLen;
  const glm::vec2 ab = a - b;
  const float d = std::sqrt(ab.x * ab.x + ab.y * ab.y);
  // Points on top of each other give no direction to push them apart along.
  if (!(d > kMinSeparation)) {
    worst = std::max(worst, len);
    return;
  }
  worst = std::max(worst, std::abs(d - len));
  // Too long or too short alike: along the segment by its error, (d - len) / d of it, in one sqrt.
  const glm::vec2 c = ab * ((d - len) / d);
  if (i > 0) {
    a -= c * 0.5f;
    b += c * 0.5f;
  } else {
    b += c;
  }
}

// Round r relaxes segment i once round r - 1 is done with segment i + 1 and nothing else it touches
// is still to be written: so round r runs two segments behind round r - 1, and the segments in flight
// at one time never share a point. Every point sees the same operations in the same order as one
// round after another, to the bit, while the chains of square roots and divisions of several rounds
// overlap instead of each waiting for the one before.
float RopeBridge::RelaxRounds(int rounds, const glm::vec2* start, const glm::vec2* end) {
  const int segments = static_cast<int>(ropeSegments.size()) - 1;
  float worst[kWave] = {};
  const int steps = 2 * (rounds - 1) + segments;
  for (int t = 0; t < steps; ++t) {
    const int first = std::max(0, (t - segments + 2) / 2), last = std::min(rounds - 1, t / 2);
    for (int r = first; r <= last; ++r) {
      const int i = t - 2 * r;
      // A round pins its ends as it begins; the far end is read only by its last segment.
      if (i == 0 && start) ropeSegments.front().posNow = *start;
      if (i == segments - 1 && end) ropeSegments.back().posNow = *end;
      RelaxSegment(static_cast<size_t>(i), worst[r]);
    }
  }
  return *std::min_element(worst, worst + rounds);
}

SPANFOLK_REGISTER_COMPONENT(RopeBridge);
