/*
 * Checks the stored player record at two levels: the static accessors against the raw preference
 * keys, and the DataManager component against the JSON save file it takes over. Values set through
 * an accessor are read back by key after the store is reopened, so a wrong key or a value that
 * never reached the store shows up. The accessors work without a component, while Instance and
 * totalLevel need a World holding one. Creating that component folds a save file into the stored
 * level and clears it away.
 */
#include "game/home/data_manager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/asset_store.h"
#include "engine/assets/scene_manager.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/platform/settings.h"
#include "engine/prefs/data_folder.h"
#include "engine/prefs/prefs.h"
#include "game/data/character_data.h"
#include "test_support.h"

namespace {

using engine::LogCapture;
using engine::Prefs;
using Spanfolk::Data::CharacterData;
using Spanfolk::Home::GameManager::DataManager;
using Spanfolk::Home::GameManager::LevelMode;

class DataManagerTest : public test_support::DataFolderTest {
 protected:
  std::filesystem::path saveFile() const { return data.path() / "save.json"; }
  // The stream is a temporary, so the file is closed when the statement ends, before a component
  // looks for it. Binary mode keeps the bytes exact for the later comparison with a file set
  // aside.
  void WriteSave(const std::string& text) const { std::ofstream(saveFile(), std::ios::binary) << text; }
};

// The accessors are static, so plain function pointers can hold them. `freshValue` is what the
// getter gives while the key is absent.
struct IntProperty {
  const char* key;
  int (*get)();
  void (*set)(int);
  int freshValue;
};

// Both property tests walk this table, so a new int property is covered by adding its row.
const IntProperty kIntProperties[] = {
    {"CURRENT_LEVEL", DataManager::CurrentLevel, DataManager::SetCurrentLevel, 1},
    {"Coin", DataManager::Coin, DataManager::SetCoin, 0},
    {"FIRST_TIME_PLAYING", DataManager::FirstTimePlaying, DataManager::SetFirstTimePlaying, 1},
    {"MUSIC_STATUS", DataManager::MusicStatus, DataManager::SetMusicStatus, 1},
    {"SOUND_STATUS", DataManager::SoundStatus, DataManager::SetSoundStatus, 1},
    {"VIBRATION_STATUS", DataManager::VibrationStatus, DataManager::SetVibrationStatus, 1},
    {"RATE_STATUS", DataManager::RateStatus, DataManager::SetRateStatus, 0},
    {"SHOW_RATE_INDEX", DataManager::ShowRateIndex, DataManager::SetShowRateIndex, 0},
    {"SHOW_ADS_INTER_INDEX", DataManager::ShowAdsInterIndex, DataManager::SetShowAdsInterIndex, 0},
    {"PUSH_GAME_INDEX", DataManager::PushGameIndex, DataManager::SetPushGameIndex, 0},
};

// The order inside the loop matters: the read itself creates the key, so its absence has to be
// checked first.
TEST_F(DataManagerTest, FreshInstallReadsCreateEveryKey) {
  for (auto& p : kIntProperties) {
    SCOPED_TRACE(p.key);
    EXPECT_FALSE(Prefs::HasKey(p.key));
    EXPECT_EQ(p.get(), p.freshValue);
  }
  EXPECT_FALSE(Prefs::HasKey("LEVEL_TO_LOAD"));
  EXPECT_EQ(DataManager::NextLevelToLoad(), "mode_bridge_build");

  // The defaults were written under exactly these keys and survive a reopen of the store.
  engine::PrefsStore::ResetDefault();
  // The fallback -99 is no row's fresh value, so a key that was not stored cannot pass for a
  // default of 0 or 1.
  for (auto& p : kIntProperties) {
    SCOPED_TRACE(p.key);
    ASSERT_TRUE(Prefs::HasKey(p.key));
    EXPECT_EQ(Prefs::GetInt(p.key, -99), p.freshValue);
  }
  EXPECT_EQ(Prefs::GetString("LEVEL_TO_LOAD"), LevelMode::BRIDGE_BUILDING);
}

TEST_F(DataManagerTest, WritesStoreExactlyTheValueUnderTheKey) {
  // Distinct values per key catch two properties sharing or swapping a key.
  int value = 123456;
  for (auto& p : kIntProperties) p.set(value++);
  DataManager::SetNextLevelToLoad(LevelMode::MINIGAME);
  DataManager::SetCoin(-5);  // stored unchanged, no range check

  engine::PrefsStore::ResetDefault();
  value = 123456;
  for (auto& p : kIntProperties) {
    SCOPED_TRACE(p.key);
    // Coin was overwritten with -5 but still uses up its number, 123457, so the row after it
    // expects 123458.
    int expected = std::string(p.key) == "Coin" ? -5 : value;
    EXPECT_EQ(Prefs::GetInt(p.key, -99), expected);
    EXPECT_EQ(p.get(), expected);
    ++value;
  }
  EXPECT_EQ(Prefs::GetString("LEVEL_TO_LOAD"), "mode_minigame");
  EXPECT_EQ(DataManager::NextLevelToLoad(), LevelMode::MINIGAME);
}

TEST(CharacterData, MembersByNameWithDefaultsAndStrictTypes) {
  auto full = CharacterData::FromJson(
      R"({"currentSkin": "red", "extra": [1, {"x": 2}], "skinOwned": ["red", "blue"], "currentLevel": 12, "gold": 40})");
  ASSERT_TRUE(full);
  EXPECT_EQ(full->gold, 40);
  EXPECT_EQ(full->skinOwned, (std::vector<std::string>{"red", "blue"}));
  EXPECT_EQ(full->currentLevel, 12);
  EXPECT_EQ(full->currentSkin, "red");

  auto empty = CharacterData::FromJson("{}");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->gold, 0);
  EXPECT_TRUE(empty->skinOwned.empty());
  EXPECT_EQ(empty->currentLevel, 1);
  EXPECT_EQ(empty->currentSkin, "");

  // A wrong type refuses the whole text instead of being converted: 7.5 is not cut to 7, null does
  // not count as a missing member, and 4294967296, which is 2^32 and would wrap to 0 in 32 bits,
  // is out of range.
  for (const char* text : {"", "   ", "{\"currentLevel\": 7", "[{\"currentLevel\": 7}]", "7", "null", "save",
                           R"({"currentLevel": "7"})", R"({"currentLevel": 7.5})", R"({"currentLevel": 4294967296})",
                           R"({"currentLevel": null})", R"({"gold": true})", R"({"skinOwned": ["a", 3]})",
                           R"({"skinOwned": "a"})", R"({"currentSkin": 1})"}) {
    EXPECT_FALSE(CharacterData::FromJson(text)) << text;
  }
  // The lowest int still parses. Parsing checks only that the number fits; whether the game has
  // such a level is decided in the migration, which refuses -4.
  auto negative = CharacterData::FromJson(R"({"currentLevel": -2147483648})");
  ASSERT_TRUE(negative);
  EXPECT_EQ(negative->currentLevel, -2147483648);
}

// Files under the data folder that a refused save file was renamed to.
std::vector<std::filesystem::path> AsideSaves(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> out;
  // Searching backwards from position 0 can match only at the start, so this is a prefix test and
  // a plain save.json is not listed.
  for (auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().filename().string().rfind("save.json.corrupt-", 0) == 0) out.push_back(e.path());
  return out;
}

TEST_F(DataManagerTest, LegacySaveFileMigration) {
  // With five levels the highest level accepted from a file is 6, one past the last, meaning all
  // are won.
  engine::Settings::Set("totalLevel", 5);
  // Runs on every way out, including an ASSERT that returns early, so the changed level count does
  // not leak into later tests.
  struct ReloadSettings {
    ~ReloadSettings() { engine::Settings::Reload(); }
  } reload;
  const std::string huge = "[" + std::string(100000, ' ') + "]";
  // An unset `storedLevel` leaves the key absent, and an unset `file` means no file at all, unlike
  // an empty string, which writes an empty file that is set aside.
  struct Case {
    const char* what;
    std::optional<int> storedLevel;
    std::optional<std::string> file;
    int expectedLevel;
    bool keptAside = false;  // refused whole: renamed, one warning
    std::vector<const char*> refused = {};  // members named by one warning each
  } cases[] = {
      {"higher level in the file is carried over", 3, R"({"currentLevel": 5})", 5},
      {"lower level in the file is ignored", 9, R"({"currentLevel": 4, "gold": 100})", 9},
      {"equal level", 4, R"({"currentLevel": 4})", 4},
      {"past the last level: the game is finished", 2, R"({"currentLevel": 6})", 6},
      {"no currentLevel member", 4, R"({"gold": 5, "skinOwned": ["a"], "currentSkin": "a"})", 4},
      {"fresh store, file level", std::nullopt, R"({"currentLevel": 3})", 3},
      {"no file", 5, std::nullopt, 5},
      {"empty file", 3, "", 3, true},
      {"truncated", 3, R"({"currentLevel": 7)", 3, true},
      {"not an object", 3, R"([7])", 3, true},
      {"far too large to be a save file", 3, huge, 3, true},
      {"one wrong-typed member", 3, R"({"gold": 1.5, "currentLevel": 5})", 5, false, {"gold"}},
      {"the level of the wrong type", 3, R"({"currentLevel": "5", "gold": 2})", 3, false, {"currentLevel"}},
      {"a level the game does not have", 3, R"({"currentLevel": 2147483647})", 3, false, {"currentLevel"}},
      {"a level below the first", 3, R"({"currentLevel": -4, "gold": 2})", 3, false, {"currentLevel"}},
      {"several wrong members", 2,
       R"({"currentLevel": 4294967296, "skinOwned": ["a", 3], "currentSkin": 1, "gold": null})", 2, false,
       {"currentLevel", "skinOwned", "currentSkin", "gold"}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from an empty store and no leftover files, so the one file set aside that
    // is counted below belongs to this case.
    Prefs::DeleteAll();
    if (c.storedLevel) Prefs::SetInt("CURRENT_LEVEL", *c.storedLevel);
    for (auto& old : AsideSaves(data.path())) std::filesystem::remove(old);
    std::filesystem::remove(saveFile());
    if (c.file) WriteSave(*c.file);

    LogCapture log;
    {
      // No frame is stepped, so the migration may not depend on one. The stored level is read
      // after the World has gone.
      engine::World world;
      auto* record = world.CreateObject("DataManager")->AddComponent<DataManager>();
      EXPECT_EQ(DataManager::Instance.get(), record);
      EXPECT_EQ(record->totalLevel, 5);
    }
    EXPECT_EQ(DataManager::CurrentLevel(), c.expectedLevel);
    EXPECT_FALSE(std::filesystem::exists(saveFile())) << "never read again at the next start";
    // A file with some refused members still counts as migrated: with a gold of 1.5 and a level of
    // 5, the level is carried over and the file deleted.
    bool migrated = c.file && !c.keptAside;
    EXPECT_EQ(log.Count("has delete an old deprecate save file"), migrated ? 1u : 0u) << log.Joined();
    // The total is exact, so an extra line fails too: the case with four wrong members logs 1 + 4
    // = 5 entries, and the case without a file logs none.
    EXPECT_EQ(log.entries().size(), (migrated || c.keptAside ? 1u : 0u) + c.refused.size()) << log.Joined();
    for (const char* member : c.refused) {
      EXPECT_TRUE(log.Contains(engine::LogType::Warning, std::string("'") + member + "'")) << member << "\n" << log.Joined();
    }
    auto aside = AsideSaves(data.path());
    ASSERT_EQ(aside.size(), c.keptAside ? 1u : 0u);
    if (c.keptAside) {
      EXPECT_TRUE(log.Contains(engine::LogType::Warning, aside[0].string())) << log.Joined();
      // The fallback is not empty, so a failed read cannot pass for the empty file's contents.
      EXPECT_EQ(engine::DataFolder::ReadAllText(aside[0]).value_or("?"), *c.file) << "kept as it was";
    }
  }
}

// The level count lives in one setting: every scene's record reads it, so adding a level changes
// one number, and a value that is not a count is refused with one line.
TEST_F(DataManagerTest, EverySceneReadsTheLevelCountFromTheSetting) {
  struct ReloadSettings {
    ~ReloadSettings() { engine::Settings::Reload(); }
  } reload;
  // Counts up from Level1 and stops at the first gap. It is compared before the loop below
  // overrides the setting.
  int shipped = 0;
  while (std::filesystem::exists(engine::AssetStore::Root() / "Resources" / "Level" /
                                 ("Level" + std::to_string(shipped + 1) + ".json")))
    ++shipped;
  EXPECT_EQ(DataManager::LevelCount(), shipped) << "the setting counts the shipped level templates";
  // The list is copied because the temporary World ends with this statement.
  const std::vector<std::string> scenes = engine::World().scenes().buildList();
  ASSERT_GE(scenes.size(), 4u);
  for (const std::string& scene : scenes) {
    SCOPED_TRACE(scene);
    engine::Settings::Set("totalLevel", 12);
    engine::World world;
    ASSERT_TRUE(world.scenes().LoadSceneNow(scene));
    ASSERT_TRUE(DataManager::Instance);
    EXPECT_EQ(DataManager::Instance->totalLevel, 12);
  }
  // Text, zero and a fraction are not counts: each gives the fallback of 5, with "10" not parsed
  // and 2.5 not rounded.
  for (auto bad : {nlohmann::json("10"), nlohmann::json(0), nlohmann::json(2.5)}) {
    engine::Settings::Set("totalLevel", bad);
    EXPECT_EQ(DataManager::LevelCount(), 5) << bad.dump();
  }
}

TEST_F(DataManagerTest, SecondRecordObjectDoesNotReplaceThePublishedOne) {
  test_support::TempAssets assets;
  const char* record = R"({"name": "DataManager", "components": [
      {"type": "Spanfolk.Home.GameManager.DataManager", "totalLevel": %d}]})";
  auto scene = [&](int totalLevel) {
    // The filled-in record must fit in 256 bytes, or snprintf cuts it short and the scene is no
    // longer valid JSON.
    char buf[256];
    std::snprintf(buf, sizeof buf, record, totalLevel);
    return std::string(R"({"objects": [)") + buf + R"(, {"name": "Hero"}]})";
  };
  assets.Write("Scenes/HomeScene.json", scene(12));
  assets.Write("Scenes/GameplayScene.json", scene(3));

  engine::World world;
  ASSERT_TRUE(world.scenes().LoadSceneNow("HomeScene"));
  DataManager* first = DataManager::Instance.get();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->totalLevel, 12);
  world.Step(0.02f);

  DataManager::SetCurrentLevel(2);
  // Written after the first record has started, so only the later scene's duplicate can pick it
  // up. Its level 4 beats the stored 2, which makes that visible.
  WriteSave(R"({"currentLevel": 4})");
  ASSERT_TRUE(world.scenes().LoadSceneNow("GameplayScene"));
  EXPECT_EQ(DataManager::Instance.get(), first);
  world.Step(0.02f);

  // Counted after a frame, which gives the duplicate time to go, and with inactive objects
  // included, so one merely switched off would still be found.
  auto records = world.FindObjectsOfType<DataManager>(/*includeInactive=*/true);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0], first);
  EXPECT_EQ(DataManager::Instance->totalLevel, 12);
  ASSERT_NE(world.Find("Hero"), nullptr) << "the rest of the later scene loads normally";
  // The duplicate still ran the migration before it went.
  EXPECT_EQ(DataManager::CurrentLevel(), 4);
  EXPECT_FALSE(std::filesystem::exists(saveFile()));
}

}  // namespace
