/*
 * Keeps the table of layer names, finds the object or body behind a collision or ray hit, and
 * reads body types, constraints and layer masks from JSON. One name table serves both code and
 * loading, so a name must be set with SetLayerName before a mask that uses it is loaded; the mask
 * stores bits, not names. The loaders log bad input and go on: a value of the wrong form leaves
 * the field as it was, while a bad entry in a list is skipped.
 */
#include "engine/physics/physics_types.h"

#include <map>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/physics/collider_2d.h"
#include "engine/physics/rigidbody_2d.h"

namespace engine {

namespace {
std::map<int, std::string>& LayerNames() {
  static std::map<int, std::string> names = {
      {0, "Default"}, {1, "TransparentFX"}, {2, "Ignore Raycast"}, {4, "Water"}, {5, "UI"}};
  return names;
}

// Indexed by the enum's value in both Load and Dump, so the order must match RigidbodyType2D.
const char* kBodyTypeNames[] = {"Dynamic", "Kinematic", "Static"};
}  // namespace

void LayerMask::SetLayerName(int layer, const std::string& name) {
  if (layer < 0 || layer > 31) {
    LogWarning("LayerMask: layer " + std::to_string(layer) + " is outside 0-31");
    return;
  }
  LayerNames()[layer] = name;
}

std::string LayerMask::LayerToName(int layer) {
  auto it = LayerNames().find(layer);
  return it == LayerNames().end() ? std::string() : it->second;
}

int LayerMask::NameToLayer(const std::string& name) {
  // The map iterates in ascending key order, so when two layers share a name the lowest one is
  // returned.
  for (auto& [layer, n] : LayerNames())
    if (n == name) return layer;
  return -1;
}

int LayerMask::GetMask(const std::vector<std::string>& names) {
  // {"Water", "UI"} gives 1 << 4 | 1 << 5 = 48; an unknown name adds no bit, and an empty list
  // gives 0.
  int mask = 0;
  for (auto& n : names) {
    int layer = NameToLayer(n);
    if (layer < 0) LogWarning("LayerMask: no layer named '" + n + "'");
    else mask |= 1 << layer;
  }
  return mask;
}

SceneObject& Collision2D::gameObject() const {
  // Without a body the collider is dereferenced, so one of the two must be set.
  return rigidbody_ ? rigidbody_->gameObject() : collider_->gameObject();
}

Transform& Collision2D::transform() const { return gameObject().transform(); }

ContactPoint2D Collision2D::GetContact(int index) const {
  if (index < 0 || index >= contactCount()) {
    LogError("Collision2D.GetContact: index " + std::to_string(index) + " out of range");
    return {};
  }
  return contacts_[static_cast<size_t>(index)];
}

Rigidbody2D* RaycastHit2D::rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }

Transform* RaycastHit2D::transform() const {
  if (!collider) return nullptr;
  if (auto* rb = collider->attachedRigidbody()) return &rb->transform();
  return &collider->transform();
}

void FieldTraits<RigidbodyType2D>::Load(RigidbodyType2D& m, const json& j, LoadContext& ctx) {
  if (j.is_number_integer()) {
    const auto v = j.get<int64_t>();  // compared as written, not wrapped to int
    if (v >= 0 && v <= 2) {
      m = static_cast<RigidbodyType2D>(v);
      return;
    }
  } else if (j.is_string()) {
    for (int i = 0; i < 3; ++i)
      if (j.get<std::string>() == kBodyTypeNames[i]) {
        m = static_cast<RigidbodyType2D>(i);
        return;
      }
  }
  // Integers outside 0-2 end up here too, and m is left untouched.
  LogError(ctx.source + ": unknown body type " + j.dump() + "; keeping " + kBodyTypeNames[static_cast<int>(m)]);
}

json FieldTraits<RigidbodyType2D>::Dump(const RigidbodyType2D& m, DumpContext&) {
  return kBodyTypeNames[static_cast<int>(m)];
}

void FieldTraits<RigidbodyConstraints2D>::Load(RigidbodyConstraints2D& m, const json& j, LoadContext& ctx) {
  static const std::pair<const char*, int> names[] = {
      {"None", 0}, {"FreezePositionX", 1}, {"FreezePositionY", 2}, {"FreezePosition", 3},
      {"FreezeRotation", 4}, {"FreezeAll", 7}};
  auto one = [&](const json& e, int& out) {
    if (e.is_number_integer()) {
      // Keeps the three defined flag bits: 9 becomes 1, and -1 becomes 7 (FreezeAll).
      out = e.get<int>() & 7;
      return true;
    }
    if (e.is_string())
      for (auto& [n, v] : names)
        if (e.get<std::string>() == n) {
          out = v;
          return true;
        }
    LogError(ctx.source + ": unknown body constraint " + e.dump());
    return false;
  };
  int flags = 0;
  // ["FreezePositionX", "FreezeRotation"] gives 1 | 4 = 5; an empty list clears all constraints.
  if (j.is_array()) {
    for (auto& e : j) {
      int v = 0;
      if (one(e, v)) flags |= v;
    }
  } else if (!one(j, flags)) {
    return;
  }
  m = static_cast<RigidbodyConstraints2D>(flags);
}

void FieldTraits<LayerMask>::Load(LayerMask& m, const json& j, LoadContext& ctx) {
  if (j.is_number_integer()) {
    // Read as 64 bits and then narrowed, so a mask written unsigned works: 4294967295 becomes -1,
    // all layers.
    m.value = static_cast<int>(j.get<int64_t>());
    return;
  }
  if (!j.is_array()) {
    LogError(ctx.source + ": a layer mask is a number or a list of layers, got " + j.dump());
    return;
  }
  int mask = 0;
  for (auto& e : j) {
    int layer = -1;
    // The range is checked before narrowing; otherwise 4294967296 would wrap to layer 0.
    if (e.is_number_integer()) layer = e.get<int64_t>() >= 0 && e.get<int64_t>() <= 31 ? e.get<int>() : -1;
    else if (e.is_string()) layer = LayerMask::NameToLayer(e.get<std::string>());
    if (layer < 0 || layer > 31) {
      LogError(ctx.source + ": unknown layer " + e.dump() + " in a layer mask");
      continue;
    }
    mask |= 1 << layer;
  }
  m.value = mask;
}

}  // namespace engine
