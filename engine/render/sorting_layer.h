#pragma once
// Sorting layers, back to front, in one fixed order. A renderer names its layer; an unknown name draws
// on "Default" (one log line per name).
#include <span>
#include <string>
#include <string_view>

namespace engine {

struct SortingLayer {
  // "Background", "Default", "Grid", "Bant", "BuildObject", "Character", "HighLine", "UI".
  static std::span<const std::string_view> Names();
  // Position in the order (0 is drawn first); "Default"'s index for an unknown name.
  static int IndexOf(std::string_view name);
};

}  // namespace engine
