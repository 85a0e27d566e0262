/*
 * Loads and dumps a stage's piece counts as a JSON object keyed by kind name. A wrong overall
 * shape throws, while a single bad entry is logged and skipped or corrected so the others still
 * load.
 */
#include "game/data/dictionary.h"

#include <limits>

namespace engine {

void FieldTraits<Spanfolk::Data::Dictionary::InventoryData>::Load(Map& m, const json& j, LoadContext& ctx) {
  // Cleared before the shape check, so the map is empty if that throws.
  m.clear();
  if (!j.is_object()) throw json::type_error::create(302, "an inventory must be an object of kind names to counts", &j);
  for (auto& [name, count] : j.items()) {
    auto type = Spanfolk::Data::ObjectTypeFromName(name);
    if (!type) {
      LogError(ctx.source + ": unknown piece kind '" + name + "' in an inventory");
      continue;
    }
    if (!count.is_number_integer()) {
      LogError(ctx.source + ": inventory count of " + name + " is not a whole number");
      continue;
    }
    // Compared as written: a count beyond int must not wrap into a small one.
    const bool negative = !count.is_number_unsigned() && count.get<int64_t>() < 0;
    if (!negative && count.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int>::max())) {
      LogError(ctx.source + ": inventory count of " + name + " is out of range: " + count.dump());
      continue;
    }
    // Negatives become -1 without being converted, since a huge one could wrap into a plausible
    // count: -4294967291 cut to 32 bits is 5.
    int n = negative ? -1 : count.get<int>();
    if (n < 0) {
      LogWarning(ctx.source + ": negative inventory count of " + name + " read as 0");
      n = 0;
    }
    m[*type] = n;
  }
}

json FieldTraits<Spanfolk::Data::Dictionary::InventoryData>::Dump(const Map& m, DumpContext&) {
  json out = json::object();
  for (auto& [type, n] : m) out[Spanfolk::Data::ObjectTypeName(type)] = n;
  return out;
}

}  // namespace engine
