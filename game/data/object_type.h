#pragma once
// The nine placeable piece kinds and their template names.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace Spanfolk::Data {

enum class ObjectType : int32_t {
  ROAD_HORIZONTAL = 0,
  ROAD_DIAGONAL_DOWN = 1,
  ROAD_DIAGONAL_UP = 2,
  CONNECTION_VERTICAL = 3,
  CONNECTION_HORIZONTAL = 4,
  CONNECTION_DIAGONAL_DOWN = 5,
  CONNECTION_DIAGONAL_UP = 6,
  BALLOON = 7,
  WEIGHT = 8,
};

inline constexpr int kObjectTypeCount = 9;

const char* ObjectTypeName(ObjectType type);  // "ROAD_HORIZONTAL"; "" for a value out of range
std::optional<ObjectType> ObjectTypeFromName(std::string_view name);
bool IsValidObjectType(int value);

// Templates write a kind by name ("ROAD_HORIZONTAL") or by number (0).
void to_json(nlohmann::json& j, ObjectType type);
void from_json(const nlohmann::json& j, ObjectType& type);

class Constant {
 public:
  virtual ~Constant() = 0;

  // Template names of the seven bar-shaped kinds; balloons and weights have none.
  struct ObjectName {
    static inline const std::string ROAD_HORIZONTAL = "RoadHorizontal";
    static inline const std::string ROAD_DIAGONAL_DOWN = "RoadDiagonalDown";
    static inline const std::string ROAD_DIAGONAL_UP = "RoadDiagonalUp";
    static inline const std::string CONNECTION_HORIZONTAL = "ConnectionHorizontal";
    static inline const std::string CONNECTION_VERTICAL = "ConnectionVertical";
    static inline const std::string CONNECTION_DIAGONAL_DOWN = "ConnectionDiagonalDown";
    static inline const std::string CONNECTION_DIAGONAL_UP = "ConnectionDiagonalUp";

    // The template name of a kind, or nullptr for balloons and weights.
    static const std::string* Of(ObjectType type);
  };
};

}  // namespace Spanfolk::Data
