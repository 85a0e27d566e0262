#include "engine/render/sorting_layer.h"

#include <array>
#include <set>

#include "engine/core/log.h"

namespace engine {

namespace {
// Balloons and weights ("Bant") hang behind the pieces they are tied to; markers ("HighLine") and the
// dragged hint stay above everything in the world.
constexpr std::array<std::string_view, 8> kNames = {"Background", "Default",   "Grid",     "Bant",
                                                    "BuildObject", "Character", "HighLine", "UI"};
constexpr int kDefault = 1;
}  // namespace

std::span<const std::string_view> SortingLayer::Names() { return kNames; }

int SortingLayer::IndexOf(std::string_view name) {
  for (size_t i = 0; i < kNames.size(); ++i)
    if (kNames[i] == name) return static_cast<int>(i);
  static std::set<std::string, std::less<>> reported;
  if (reported.insert(std::string(name)).second)
    LogWarning("Sorting layer \"" + std::string(name) + "\" is unknown; drawn on \"Default\"");
  return kDefault;
}

}  // namespace engine
