#pragma once
// The player as an earlier version of the game saved it in a JSON file; read once for migration.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Spanfolk::Data {

class CharacterData {
 public:
  int gold = 0;
  std::vector<std::string> skinOwned;
  int currentLevel = 1;
  std::string currentSkin;

  // Members are matched by name in any order; unknown members are ignored and missing ones keep
  // their defaults. Empty when the text is not one JSON object. A known member of the wrong type (a
  // number that is not a 32-bit integer, a skin that is not a string) empties the result too, unless
  // `refused` is given: then that member keeps its default and its name is added there.
  static std::optional<CharacterData> FromJson(std::string_view text, std::vector<std::string>* refused = nullptr);
};

}  // namespace Spanfolk::Data
