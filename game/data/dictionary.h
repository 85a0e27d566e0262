#pragma once
// The maps a stage carries: points and fixed anchors by whole-number position, inventory counts by kind.
// In a template a position map is a list of {"key": [x, y], "value": "#ref"} entries and the inventory
// an object of kind names to counts ({"ROAD_HORIZONTAL": 3}).
#include <glm/glm.hpp>
#include <string>
#include <unordered_map>

#include "engine/core/log.h"
#include "engine/core/ref.h"
#include "engine/reflect/type_info.h"
#include "game/data/grid_geometry.h"
#include "game/data/object_type.h"

namespace engine {
class SceneObject;
}
namespace Spanfolk::Gameplay {
class Point;
}

namespace Spanfolk::Data::Dictionary {

// Keys compare exactly; callers key by RoundToKey.
template <class V>
class PositionMap : public std::unordered_map<glm::vec2, V, PositionKeyHash> {
 public:
  bool Has(const glm::vec2& key) const { return this->find(key) != this->end(); }
  // The value under key, or an empty value.
  V Get(const glm::vec2& key) const {
    auto it = this->find(key);
    return it == this->end() ? V{} : it->second;
  }
};

using PointDictionary = PositionMap<engine::Ref<Gameplay::Point>>;
using FixedHinge = PositionMap<engine::Ref<engine::SceneObject>>;

class InventoryData : public std::unordered_map<ObjectType, int> {
 public:
  // A kind that is absent counts as 0.
  int CountOf(ObjectType type) const {
    auto it = find(type);
    return it == end() ? 0 : it->second;
  }
};

}  // namespace Spanfolk::Data::Dictionary

namespace engine {

template <class V>
struct FieldTraits<Spanfolk::Data::Dictionary::PositionMap<V>> {
  using Map = Spanfolk::Data::Dictionary::PositionMap<V>;
  static void Load(Map& m, const json& j, LoadContext& ctx) {
    m.clear();
    if (!j.is_array()) throw json::type_error::create(302, "a position map must be a list of {key, value}", &j);
    for (auto& e : j) {
      if (!e.is_object() || !e.contains("key") || !e.contains("value")) {
        LogError(ctx.source + ": position map entry without key and value: " + e.dump());
        continue;
      }
      glm::vec2 key = e["key"].get<glm::vec2>() + glm::vec2(0.0f);
      V value{};
      FieldTraits<V>::Load(value, e["value"], ctx);
      if (m.count(key)) LogWarning(ctx.source + ": duplicate position map key " + e["key"].dump() + "; the last one wins");
      m[key] = value;
    }
  }
  static json Dump(const Map& m, DumpContext& ctx) {
    json out = json::array();
    for (auto& [k, v] : m) out.push_back({{"key", json(k)}, {"value", FieldTraits<V>::Dump(v, ctx)}});
    return out;
  }
  static void Copy(Map& dst, const Map& src, const RemapContext& ctx) {
    dst.clear();
    for (auto& [k, v] : src) FieldTraits<V>::Copy(dst[k], v, ctx);
  }
};

template <>
struct FieldTraits<Spanfolk::Data::Dictionary::InventoryData> {
  using Map = Spanfolk::Data::Dictionary::InventoryData;
  static void Load(Map& m, const json& j, LoadContext& ctx);
  static json Dump(const Map& m, DumpContext& ctx);
  static void Copy(Map& dst, const Map& src, const RemapContext&) { dst = src; }
};

}  // namespace engine
