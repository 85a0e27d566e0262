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
  // their defaults. Empty when the text is not one JSON object or a known member has the wrong
  // type (a number that is not a 32-bit integer, a skin that is not a string): such a file is
  // not trusted in part.
  static std::optional<CharacterData> FromJson(std::string_view text);
};

}  // namespace Spanfolk::Data
