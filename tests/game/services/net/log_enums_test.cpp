/*
 * Checks that five LevelDifficulty values keep one spelling across NameOf, JSON reading and JSON
 * writing, by passing a table of name and value pairs through all three.
 */
#include "game/services/net/log_enums.h"

#include <gtest/gtest.h>

#include "game/services/net/level_difficulty.h"

namespace {

// Stage templates and the analytics messages share one difficulty type.
TEST(LogEnums, OneLevelDifficultyForTemplatesAndTheWire) {
  const std::pair<const char*, LevelDifficulty> names[] = {{"Easy", LevelDifficulty::Easy},
      {"Normal", LevelDifficulty::Normal}, {"Hard", LevelDifficulty::Hard}, {"Hell", LevelDifficulty::Hell},
      {"God", LevelDifficulty::God}};
  for (auto [name, value] : names) {
    EXPECT_EQ(nlohmann::json(name).get<LevelDifficulty>(), value);
    EXPECT_STREQ(NameOf(value), name);
    EXPECT_EQ(nlohmann::json(value), name);
  }
}

}  // namespace
