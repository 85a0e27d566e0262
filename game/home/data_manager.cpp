#include "game/home/data_manager.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/net/redact.h"
#include "engine/platform/settings.h"
#include "engine/prefs/data_folder.h"
#include "engine/prefs/prefs.h"
#include "game/data/character_data.h"
#include "game/publish.h"

namespace Spanfolk::Home::GameManager {

namespace {

using engine::Prefs;

// A save file of the earlier version is a few hundred bytes; anything far larger is not one, and is
// refused before it is read.
constexpr std::uintmax_t kMaxSaveFileBytes = 64 * 1024;

// Renames a refused file to <file>.corrupt-<time>, so it is kept but never read again; "" when it
// cannot be moved.
std::string MoveAside(const std::string& file) {
  std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  localtime_r(&now, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
  std::string aside = file + ".corrupt-" + stamp;
  std::error_code ec;
  for (int n = 1; std::filesystem::exists(aside, ec) && n < 1000; ++n)
    aside = file + ".corrupt-" + stamp + "-" + std::to_string(n);
  std::filesystem::rename(file, aside, ec);
  return ec ? "" : aside;
}

int ReadInt(const char* key, int defaultValue) {
  if (!Prefs::HasKey(key)) Prefs::SetInt(key, defaultValue);
  return Prefs::GetInt(key, defaultValue);
}

std::string ReadString(const char* key, const std::string& defaultValue) {
  if (!Prefs::HasKey(key)) Prefs::SetString(key, defaultValue);
  return Prefs::GetString(key, defaultValue);
}

}  // namespace

int DataManager::LevelCount() {
  constexpr int kDefault = 5;
  const auto value = engine::Settings::Get("totalLevel");
  if (value.is_null()) return kDefault;
  if (!value.is_number_integer() || value.get<std::int64_t>() < 1 || value.get<std::int64_t>() > 10000) {
    static bool warned = false;
    if (!warned) engine::LogWarning("Setting totalLevel is not a level count (" + engine::LoggableText(value.dump(), 40) +
                                    "); the game offers " + std::to_string(kDefault) + " levels");
    warned = true;
    return kDefault;
  }
  return static_cast<int>(value.get<std::int64_t>());
}

int DataManager::CurrentLevel() { return ReadInt("CURRENT_LEVEL", 1); }
void DataManager::SetCurrentLevel(int value) { Prefs::SetInt("CURRENT_LEVEL", value); }
std::string DataManager::NextLevelToLoad() { return ReadString("LEVEL_TO_LOAD", LevelMode::BRIDGE_BUILDING); }
void DataManager::SetNextLevelToLoad(const std::string& value) { Prefs::SetString("LEVEL_TO_LOAD", value); }
int DataManager::Coin() { return ReadInt("Coin", 0); }
void DataManager::SetCoin(int value) { Prefs::SetInt("Coin", value); }
int DataManager::FirstTimePlaying() { return ReadInt("FIRST_TIME_PLAYING", 1); }
void DataManager::SetFirstTimePlaying(int value) { Prefs::SetInt("FIRST_TIME_PLAYING", value); }
int DataManager::MusicStatus() { return ReadInt("MUSIC_STATUS", 1); }
void DataManager::SetMusicStatus(int value) { Prefs::SetInt("MUSIC_STATUS", value); }
int DataManager::SoundStatus() { return ReadInt("SOUND_STATUS", 1); }
void DataManager::SetSoundStatus(int value) { Prefs::SetInt("SOUND_STATUS", value); }
int DataManager::VibrationStatus() { return ReadInt("VIBRATION_STATUS", 1); }
void DataManager::SetVibrationStatus(int value) { Prefs::SetInt("VIBRATION_STATUS", value); }
int DataManager::RateStatus() { return ReadInt("RATE_STATUS", 0); }
void DataManager::SetRateStatus(int value) { Prefs::SetInt("RATE_STATUS", value); }
int DataManager::ShowRateIndex() { return ReadInt("SHOW_RATE_INDEX", 0); }
void DataManager::SetShowRateIndex(int value) { Prefs::SetInt("SHOW_RATE_INDEX", value); }
int DataManager::ShowAdsInterIndex() { return ReadInt("SHOW_ADS_INTER_INDEX", 0); }
void DataManager::SetShowAdsInterIndex(int value) { Prefs::SetInt("SHOW_ADS_INTER_INDEX", value); }
int DataManager::PushGameIndex() { return ReadInt("PUSH_GAME_INDEX", 0); }
void DataManager::SetPushGameIndex(int value) { Prefs::SetInt("PUSH_GAME_INDEX", value); }

void DataManager::Awake() {
  PublishOrLeave(*this, Instance);
  // A duplicate runs the rest too; its migration finds the file already gone.
  engine::DontDestroyOnLoad(&gameObject());
  saveFilePath = engine::DataFolder::Path().string() + "/save.json";
  CheckOldData();
}

void DataManager::CheckOldData() {
  if (!engine::DataFolder::Exists(saveFilePath)) return;
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(saveFilePath, ec);
  if (ec) return;
  std::optional<std::string> text;
  if (size <= kMaxSaveFileBytes) {
    text = engine::DataFolder::ReadAllText(saveFilePath);
    if (!text) return;
  }
  // Every member that reads is carried over; one of the wrong type is named and left behind.
  std::vector<std::string> refused;
  auto data = text ? Spanfolk::Data::CharacterData::FromJson(*text, &refused) : std::nullopt;
  if (!data) {
    // Refused once: kept aside, so later starts neither parse it again nor lose it.
    const std::string why = text ? "is not a JSON object" : "is " + std::to_string(size) + " bytes, far more than a save file";
    const std::string aside = MoveAside(saveFilePath);
    engine::LogWarning("Legacy save file " + saveFilePath + " " + why + "; nothing carried over, " +
                       (aside.empty() ? "and it cannot be moved aside" : "kept as " + aside));
    return;
  }
  for (const auto& member : refused)
    engine::LogWarning("Legacy save file " + saveFilePath + ": member '" + member + "' has the wrong type; not carried over");
  // Past the last level is where a finished game stands; anything else outside is not a level.
  if (std::find(refused.begin(), refused.end(), "currentLevel") == refused.end() &&
      (data->currentLevel < 1 || data->currentLevel > totalLevel + 1)) {
    engine::LogWarning("Legacy save file " + saveFilePath + ": member 'currentLevel' is " +
                       std::to_string(data->currentLevel) + ", not a level from 1 to " + std::to_string(totalLevel) +
                       "; not carried over");
    data->currentLevel = 1;
  }
  if (CurrentLevel() < data->currentLevel) SetCurrentLevel(data->currentLevel);
  // Claim the deletion only when it happened; a failure is logged by the data folder.
  if (engine::DataFolder::Delete(saveFilePath)) engine::Log("has delete an old deprecate save file");
}

SPANFOLK_REGISTER_COMPONENT(DataManager);

}  // namespace Spanfolk::Home::GameManager
