/*
 * Reads a saved player from JSON text without throwing on malformed input. FromJson passes each
 * known member to a typed reader that either fills the field or leaves its default, and collects
 * the failures before deciding whether to return the record.
 */
#include "game/data/character_data.h"

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>

namespace Spanfolk::Data {

namespace {

using nlohmann::json;

// False means present but unusable; an absent member counts as success. out is written only once
// the value is known to fit.
bool ReadInt(const json& obj, const char* name, int& out) {
  auto it = obj.find(name);
  if (it == obj.end()) return true;
  // The parser stores non-negative whole numbers as unsigned, so they are compared in that type
  // first: 3000000000 is above 2147483647 and is refused, not wrapped.
  if (it->is_number_unsigned()) {
    auto v = it->get<std::uint64_t>();
    if (v > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return false;
    out = static_cast<int>(v);
    return true;
  }
  // Fractional notation is refused even for whole values, so 5.0 fails.
  if (!it->is_number_integer()) return false;
  auto v = it->get<std::int64_t>();
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
  out = static_cast<int>(v);
  return true;
}

bool ReadString(const json& obj, const char* name, std::string& out) {
  auto it = obj.find(name);
  if (it == obj.end()) return true;
  if (!it->is_string()) return false;
  out = it->get<std::string>();
  return true;
}

bool ReadStrings(const json& obj, const char* name, std::vector<std::string>& out) {
  auto it = obj.find(name);
  if (it == obj.end()) return true;
  if (!it->is_array()) return false;
  // Collected aside so that one bad element leaves out untouched, not half filled.
  std::vector<std::string> values;
  for (auto& e : *it) {
    if (!e.is_string()) return false;
    values.push_back(e.get<std::string>());
  }
  out = std::move(values);
  return true;
}

}  // namespace

std::optional<CharacterData> CharacterData::FromJson(std::string_view text, std::vector<std::string>* refused) {
  json doc = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
  CharacterData data;
  bool sound = true;
  // Records a failure and lets the reading go on, so one pass names every bad member.
  auto check = [&](bool ok, const char* name) {
    if (ok) return;
    sound = false;
    if (refused) refused->push_back(name);
  };
  check(ReadInt(doc, "gold", data.gold), "gold");
  check(ReadStrings(doc, "skinOwned", data.skinOwned), "skinOwned");
  check(ReadInt(doc, "currentLevel", data.currentLevel), "currentLevel");
  check(ReadString(doc, "currentSkin", data.currentSkin), "currentSkin");
  if (!sound && !refused) return std::nullopt;
  return data;
}

}  // namespace Spanfolk::Data
