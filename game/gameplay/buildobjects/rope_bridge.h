#pragma once
// The rope drawn under a balloon: a chain of points relaxed towards a fixed segment length.
#include <glm/glm.hpp>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/reflect/type_info.h"
#include "engine/render/sprite_renderer.h"

class RopeBridge : public engine::Behaviour {
 public:
  // Limits for data: each point costs 50 relaxation rounds per fixed step.
  static constexpr int kMaxRopeSegments = 200;
  static constexpr float kMaxRopeSegmentLength = 10.0f;

  struct RopeSegment {
    glm::vec2 posNow{0};
    glm::vec2 posOld{0};
    RopeSegment() = default;
    explicit RopeSegment(const glm::vec2& pos) : posNow(pos), posOld(pos) {}
  };

  engine::Ref<engine::SceneObject> StartPoint;
  engine::Ref<engine::SceneObject> EndPoint;
  glm::vec3 targetPos{0};
  engine::Ref<engine::LineRenderer> lineRenderer;
  std::vector<RopeSegment> ropeSegments;
  float ropeSegLen = 0.25f;
  int segmentLength = 10;
  float lineWidth = 0.05f;

  void Start() override;
  void Update() override;
  void FixedUpdate() override;

  static void Reflect(engine::Fields<RopeBridge>& f) {
    f.Field("StartPoint", &RopeBridge::StartPoint)
        .Field("EndPoint", &RopeBridge::EndPoint)
        .Field("targetPos", &RopeBridge::targetPos)
        .Field("ropeSegLen", &RopeBridge::ropeSegLen)
        .Field("segmentLength", &RopeBridge::segmentLength)
        .Field("lineWidth", &RopeBridge::lineWidth);
  }

 private:
  void Simulate(float dt);
  // `rounds` (at most six) relaxation rounds with the ends pinned to `start` / `end` (null: that end is
  // free); returns the smallest over the rounds of the largest error of a segment's length each met.
  float RelaxRounds(int rounds, const glm::vec2* start, const glm::vec2* end);
  // Segments i and i + 1 moved towards their length apart; `worst` takes the error met.
  void RelaxSegment(size_t i, float& worst);
};
