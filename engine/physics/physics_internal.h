#pragma once
// Helpers shared by the physics sources; not part of the public surface.
#include <box2d/b2_distance.h>
#include <box2d/box2d.h>

#include <cmath>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <memory>
#include <vector>

#include "engine/core/scene_object.h"

namespace engine {

class Collider2D;

inline b2Vec2 ToB2(glm::vec2 v) { return {v.x, v.y}; }
inline glm::vec2 ToGlm(const b2Vec2& v) { return {v.x, v.y}; }
inline bool Finite(glm::vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// Largest coordinate (world units) a body, a fixed collider or a shape point in its body's frame may
// have. Data beyond it (or not finite) is refused before it reaches Box2D, which asserts on it.
constexpr float kMaxCoordinate = 1e5f;
inline bool InRange(float v) { return std::isfinite(v) && std::abs(v) <= kMaxCoordinate; }
inline bool InRange(glm::vec2 v) { return InRange(v.x) && InRange(v.y); }
inline bool Finite(const glm::mat4& m) {
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 4; ++k)
      if (!std::isfinite(m[i][k])) return false;
  return true;
}

// Difference of two angles in degrees, wrapped into (-180, 180].
inline float WrapDelta(float degrees) {
  // fmod(d, 360) is exact, and for values within two turns the same as one subtraction.
  const float m = std::abs(degrees);
  float d = m < 360.0f ? degrees : m < 720.0f ? degrees - std::copysign(360.0f, degrees) : std::fmod(degrees, 360.0f);
  if (d <= -180) d += 360;
  if (d > 180) d -= 360;
  return d;
}

struct Pose2D {
  glm::vec2 position{0};
  float degrees = 0;  // z rotation, as the transform reports it ([0, 360))
};

inline Pose2D ReadPose(const Transform& t) {
  glm::vec3 p = t.position();
  return {{p.x, p.y}, t.eulerAngles().z};
}

// The frame of a body at `pose`: translation and z rotation, no scale.
inline glm::mat4 PoseMatrix(const Pose2D& pose) {
  glm::mat4 m = glm::translate(glm::mat4(1), glm::vec3(pose.position, 0));
  return glm::rotate(m, glm::radians(pose.degrees), glm::vec3(0, 0, 1));
}

inline Collider2D* ColliderOf(b2Fixture* f) {
  return f ? reinterpret_cast<Collider2D*>(f->GetUserData().pointer) : nullptr;
}

// Turns a collider's outline (in its object's local coordinates) into Box2D shapes in its body's
// coordinates. Degenerate input is reported and left out, since Box2D asserts on it.
class ShapeBuilder2D {
 public:
  ShapeBuilder2D(const glm::mat4& localToBody, const std::string& owner) : frame_(localToBody), owner_(owner) {}

  void AddCircle(glm::vec2 center, float radius);
  // Any simple polygon; split into convex pieces of at most 8 vertices.
  void AddPolygon(const std::vector<glm::vec2>& points, float radius = 0);
  void AddBox(glm::vec2 center, glm::vec2 size, float radius = 0);
  void AddEdge(glm::vec2 a, glm::vec2 b, float radius = 0);

  std::vector<std::unique_ptr<b2Shape>>& shapes() { return shapes_; }
  glm::vec2 Map(glm::vec2 p) const { return glm::vec2(frame_ * glm::vec4(p, 0, 1)); }
  float RadiusScale() const;
  // A value was not finite or out of range: the whole collider is refused (logged once).
  bool refused() const { return refused_; }

 private:
  bool AddConvex(std::vector<glm::vec2> bodyPoints, float radius);
  void Refuse(const std::string& what);
  glm::mat4 frame_;
  std::string owner_;
  std::vector<std::unique_ptr<b2Shape>> shapes_;
  bool refused_ = false;
};

}  // namespace engine
