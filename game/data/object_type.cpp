/*
 * Converts piece kinds to and from names and JSON. The names come from the kPieceKinds table,
 * which serves both directions, while template names come from a separate switch.
 */
#include "game/data/object_type.h"

#include "game/data/piece_kind.h"

namespace Spanfolk::Data {

// A pure virtual destructor still needs a body, because a derived class's destructor calls it.
Constant::~Constant() = default;

bool IsValidObjectType(int value) { return value >= 0 && value < kObjectTypeCount; }

const char* ObjectTypeName(ObjectType type) {
  const PieceKind* kind = PieceKindOf(type);
  // Handed out as a C string, so each name in the table must end in a null character.
  return kind ? kind->name.data() : "";
}

std::optional<ObjectType> ObjectTypeFromName(std::string_view name) {
  // Exact, case-sensitive match; the first hit wins.
  for (const PieceKind& kind : kPieceKinds)
    if (name == kind.name) return kind.type;
  return std::nullopt;
}

void to_json(nlohmann::json& j, ObjectType type) { j = ObjectTypeName(type); }

void from_json(const nlohmann::json& j, ObjectType& type) {
  if (j.is_number_integer()) {
    const auto v = j.get<int64_t>();  // compared as written, not wrapped to int
    if (v < 0 || v >= kObjectTypeCount) throw nlohmann::json::type_error::create(302, "object type out of range", &j);
    type = static_cast<ObjectType>(v);
    return;
  }
  // An unknown name falls through to the same throw as a value of the wrong type, such as 3.0.
  // type is unchanged whenever this throws.
  if (j.is_string()) {
    if (auto t = ObjectTypeFromName(j.get_ref<const std::string&>())) {
      type = *t;
      return;
    }
  }
  throw nlohmann::json::type_error::create(302, "unknown object type " + j.dump(), &j);
}

// The pointers lead to static strings, so callers neither free nor copy them.
const std::string* Constant::ObjectName::Of(ObjectType type) {
  switch (type) {
    case ObjectType::ROAD_HORIZONTAL: return &ROAD_HORIZONTAL;
    case ObjectType::ROAD_DIAGONAL_DOWN: return &ROAD_DIAGONAL_DOWN;
    case ObjectType::ROAD_DIAGONAL_UP: return &ROAD_DIAGONAL_UP;
    case ObjectType::CONNECTION_VERTICAL: return &CONNECTION_VERTICAL;
    case ObjectType::CONNECTION_HORIZONTAL: return &CONNECTION_HORIZONTAL;
    case ObjectType::CONNECTION_DIAGONAL_DOWN: return &CONNECTION_DIAGONAL_DOWN;
    case ObjectType::CONNECTION_DIAGONAL_UP: return &CONNECTION_DIAGONAL_UP;
    default: return nullptr;
  }
}

}  // namespace Spanfolk::Data
