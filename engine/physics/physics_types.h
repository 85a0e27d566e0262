#pragma once
// Value types shared by the 2D physics components: body kinds, constraints, contacts, hits, layer masks.
#include <cstdint>
#include <glm/glm.hpp>
#include <limits>
#include <string>
#include <vector>

#include "engine/reflect/type_info.h"

namespace engine {

class Collider2D;
class Rigidbody2D;
class SceneObject;
class Transform;

enum class RigidbodyType2D { Dynamic = 0, Kinematic = 1, Static = 2 };

// Bit flags, combinable: FreezePositionX | FreezeRotation.
enum RigidbodyConstraints2D : int {
  kConstraintsNone = 0,
  kFreezePositionX = 1,
  kFreezePositionY = 2,
  kFreezePosition = 3,
  kFreezeRotation = 4,
  kFreezeAll = 7,
};

enum class ForceMode2D { Force = 0, Impulse = 1 };

constexpr float kInfinity = std::numeric_limits<float>::infinity();

// A physics layer mask: bit n set = layer n included.
struct LayerMask {
  int value = -1;
  LayerMask() = default;
  LayerMask(int v) : value(v) {}
  operator int() const { return value; }

  // Layer names for templates and code ("Explode"); 0 "Default", 1 "TransparentFX", 2 "Ignore Raycast",
  // 4 "Water" and 5 "UI" are predefined.
  static void SetLayerName(int layer, const std::string& name);
  static std::string LayerToName(int layer);
  static int NameToLayer(const std::string& name);  // -1 when unknown
  static int GetMask(const std::vector<std::string>& names);
};

// Everything but layer 2 ("Ignore Raycast"), as queries use by default.
constexpr int kDefaultRaycastLayers = ~(1 << 2);
constexpr int kAllLayers = -1;

struct ContactPoint2D {
  glm::vec2 point{0};
  // Points away from the other collider, into the one receiving the notification.
  glm::vec2 normal{0};
  float separation = 0;
};

// What a collision notification tells a behaviour. `collider()` is the other object's collider,
// `otherCollider()` the receiving object's own.
class Collision2D {
 public:
  Collider2D* collider() const { return collider_; }
  Collider2D* otherCollider() const { return otherCollider_; }
  Rigidbody2D* rigidbody() const { return rigidbody_; }  // the other's body, may be null
  Rigidbody2D* otherRigidbody() const { return otherRigidbody_; }
  // The other's body's object when it has a body, else its collider's object.
  SceneObject& gameObject() const;
  Transform& transform() const;
  glm::vec2 relativeVelocity() const { return relativeVelocity_; }  // other's velocity minus own
  const std::vector<ContactPoint2D>& contacts() const { return contacts_; }
  int contactCount() const { return static_cast<int>(contacts_.size()); }
  ContactPoint2D GetContact(int index) const;

 private:
  friend class PhysicsWorld2D;
  Collider2D* collider_ = nullptr;
  Collider2D* otherCollider_ = nullptr;
  Rigidbody2D* rigidbody_ = nullptr;
  Rigidbody2D* otherRigidbody_ = nullptr;
  glm::vec2 relativeVelocity_{0};
  std::vector<ContactPoint2D> contacts_;
};

struct RaycastHit2D {
  Collider2D* collider = nullptr;
  glm::vec2 point{0};
  glm::vec2 normal{0};
  // For a circle cast: where the circle's centre is when it touches.
  glm::vec2 centroid{0};
  float distance = 0;
  float fraction = 0;

  Rigidbody2D* rigidbody() const;
  Transform* transform() const;
  explicit operator bool() const { return collider != nullptr; }
};

struct Bounds2D {
  glm::vec2 min{0};
  glm::vec2 max{0};
  glm::vec2 center() const { return (min + max) * 0.5f; }
  glm::vec2 size() const { return max - min; }
  bool Contains(glm::vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
};

// Template forms: "Dynamic" / "Kinematic" / "Static" or 0..2.
template <>
struct FieldTraits<RigidbodyType2D> {
  static void Load(RigidbodyType2D& m, const json& j, LoadContext& ctx);
  static json Dump(const RigidbodyType2D& m, DumpContext&);
  static void Copy(RigidbodyType2D& dst, const RigidbodyType2D& src, const RemapContext&) { dst = src; }
};

// Template forms: a number, a flag name ("FreezeRotation") or a list of flag names.
template <>
struct FieldTraits<RigidbodyConstraints2D> {
  static void Load(RigidbodyConstraints2D& m, const json& j, LoadContext& ctx);
  static json Dump(const RigidbodyConstraints2D& m, DumpContext&) { return static_cast<int>(m); }
  static void Copy(RigidbodyConstraints2D& dst, const RigidbodyConstraints2D& src, const RemapContext&) { dst = src; }
};

// Template forms: a number (the bits), or a list of layer numbers and layer names.
template <>
struct FieldTraits<LayerMask> {
  static void Load(LayerMask& m, const json& j, LoadContext& ctx);
  static json Dump(const LayerMask& m, DumpContext&) { return m.value; }
  static void Copy(LayerMask& dst, const LayerMask& src, const RemapContext&) { dst = src; }
};

}  // namespace engine
