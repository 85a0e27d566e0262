#pragma once
// How hard a stage is, as the analytics messages report it.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

enum class LevelDifficulty : int32_t { Easy = 0, Normal = 1, Hard = 2, Hell = 3, God = 4 };

inline const char* LevelDifficultyName(LevelDifficulty d) {
  static const char* const names[] = {"Easy", "Normal", "Hard", "Hell", "God"};
  int v = static_cast<int>(d);
  return v >= 0 && v < 5 ? names[v] : "";
}

// Templates write a difficulty by name ("Hard") or by number (2); anything else is refused.
inline void to_json(nlohmann::json& j, LevelDifficulty d) { j = LevelDifficultyName(d); }
inline void from_json(const nlohmann::json& j, LevelDifficulty& d) {
  for (int v = 0; v < 5; ++v) {
    auto candidate = static_cast<LevelDifficulty>(v);
    if ((j.is_number_integer() && j.get<int64_t>() == v) || (j.is_string() && j.get<std::string>() == LevelDifficultyName(candidate))) {
      d = candidate;
      return;
    }
  }
  throw nlohmann::json::type_error::create(302, "unknown level difficulty " + j.dump(), &j);
}
