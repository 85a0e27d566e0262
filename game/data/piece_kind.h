#pragma once
// The table of placeable piece kinds: one row a kind, read by the kind names, the placement manager
// (templates, landing hints, in-grid widening) and the strip's catalogue. Adding a kind is one row
// here, one enumerator, and its templates and pictures.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "game/data/object_type.h"

namespace Spanfolk::Data {

struct PieceKind {
  ObjectType type;
  std::string_view name;           // as templates write the kind
  std::string_view pieceTemplate;  // the piece's object template
  std::string_view hintTemplate;   // the landing-shape hint shown under a dragged piece
  int hintIndex;                   // its place in the placement manager's hint list
  std::string_view icon;           // the strip slot's picture
  float offSetY;                   // how far the grid's bottom and top widen for the in-grid test
  int category;                    // BuildObject::Type: ROAD 0, CONNECTION 1, BALLOON 2, WEIGHT 3
  float spanX, spanY;              // from the piece's start end to its end end, in grid units
  int stripOrder;                  // position in the inventory strip, from the left
};

// Indexed by the kind's value.
inline constexpr std::array<PieceKind, kObjectTypeCount> kPieceKinds = {{
    {ObjectType::ROAD_HORIZONTAL, "ROAD_HORIZONTAL", "RoadHorizontal", "Hint/RoadHorizontal", 6,
     "Sprites/UI/IconRoadHorizontal", 0.5f, 0, 2, 0, 8},
    {ObjectType::ROAD_DIAGONAL_DOWN, "ROAD_DIAGONAL_DOWN", "RoadDiagonalDown", "Hint/RoadDiagonalDown", 4,
     "Sprites/UI/IconRoadDiagonalDown", 0, 0, 2, -1, 6},
    {ObjectType::ROAD_DIAGONAL_UP, "ROAD_DIAGONAL_UP", "RoadDiagonalUp", "Hint/RoadDiagonalUp", 5,
     "Sprites/UI/IconRoadDiagonalUp", 0, 0, 2, 1, 7},
    {ObjectType::CONNECTION_VERTICAL, "CONNECTION_VERTICAL", "ConnectionVertical", "Hint/ConnectionVertical", 3,
     "Sprites/UI/IconConnectionVertical", 0, 1, 0, -1, 5},
    {ObjectType::CONNECTION_HORIZONTAL, "CONNECTION_HORIZONTAL", "ConnectionHorizontal", "Hint/ConnectionHorizontal",
     2, "Sprites/UI/IconConnectionHorizontal", 0.5f, 1, 2, 0, 4},
    {ObjectType::CONNECTION_DIAGONAL_DOWN, "CONNECTION_DIAGONAL_DOWN", "ConnectionDiagonalDown",
     "Hint/ConnectionDiagonalDown", 0, "Sprites/UI/IconConnectionDiagonalDown", 0, 1, 2, -1, 2},
    {ObjectType::CONNECTION_DIAGONAL_UP, "CONNECTION_DIAGONAL_UP", "ConnectionDiagonalUp", "Hint/ConnectionDiagonalUp",
     1, "Sprites/UI/IconConnectionDiagonalUp", 0, 1, 2, 1, 3},
    {ObjectType::BALLOON, "BALLOON", "Balloon", "Hint/Balloon", 7, "Sprites/UI/IconBalloon", 0.5f, 2, 0, 0, 1},
    {ObjectType::WEIGHT, "WEIGHT", "Weight", "Hint/Weight", 8, "Sprites/UI/IconWeight", 0.5f, 3, 0, 0, 0},
}};

// Every row in place and filled: a count raised without its row fails here, not at run time.
constexpr bool PieceKindRowsInOrder() {
  for (size_t i = 0; i < kPieceKinds.size(); ++i)
    if (static_cast<size_t>(kPieceKinds[i].type) != i || kPieceKinds[i].name.empty() ||
        kPieceKinds[i].pieceTemplate.empty() || kPieceKinds[i].hintIndex < 0 ||
        kPieceKinds[i].hintIndex >= kObjectTypeCount || kPieceKinds[i].stripOrder < 0 ||
        kPieceKinds[i].stripOrder >= kObjectTypeCount)
      return false;
  return true;
}
static_assert(PieceKindRowsInOrder(), "kPieceKinds: one filled row per ObjectType, in enumerator order");

// The row of a kind; null for a value out of range.
inline const PieceKind* PieceKindOf(ObjectType type) {
  const auto v = static_cast<size_t>(type);
  return v < kPieceKinds.size() ? &kPieceKinds[v] : nullptr;
}

// The kind's piece template ("RoadHorizontal"); empty for a value out of range.
inline std::string PieceTemplateOf(ObjectType type) {
  const PieceKind* kind = PieceKindOf(type);
  return kind ? std::string(kind->pieceTemplate) : std::string();
}

// The piece templates in table order, and the hint templates by hintIndex; a missing one stays null
// (the asset store names it).
std::vector<engine::Ref<engine::SceneObject>> LoadPieceTemplates();
std::vector<engine::Ref<engine::SceneObject>> LoadHintTemplates();

}  // namespace Spanfolk::Data
