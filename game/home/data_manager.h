#pragma once
// The player record: named accessors over the preferences store. They are static and work whether
// or not the record's scene object exists; the object carries the level count and, at creation,
// carries the level of an earlier version's save file forward.
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/reflect/type_info.h"
#include "game/home/level_mode.h"

namespace Spanfolk::Home::GameManager {

class DataManager : public engine::Behaviour {
 public:
  static inline engine::Ref<DataManager> Instance;

  // Number of the last level the game offers: the setting "totalLevel" (assets/settings.json), the
  // one place a level is counted, so every scene's record agrees.
  int totalLevel = LevelCount();

  // The setting "totalLevel", or 5 when it is absent; a value that is not a whole number from 1 to
  // 10000 is refused with one warning.
  static int LevelCount();

  static void Reflect(engine::Fields<DataManager>& f) { f.Field("totalLevel", &DataManager::totalLevel); }

  // Each read of an absent key stores the key's default first; writes are stored unchanged at once.
  static int CurrentLevel();
  static void SetCurrentLevel(int value);
  static std::string NextLevelToLoad();  // a LevelMode value
  static void SetNextLevelToLoad(const std::string& value);
  static int Coin();
  static void SetCoin(int value);
  static int FirstTimePlaying();
  static void SetFirstTimePlaying(int value);
  static int MusicStatus();
  static void SetMusicStatus(int value);
  static int SoundStatus();
  static void SetSoundStatus(int value);
  static int VibrationStatus();
  static void SetVibrationStatus(int value);
  static int RateStatus();
  static void SetRateStatus(int value);
  static int ShowRateIndex();
  static void SetShowRateIndex(int value);
  static int ShowAdsInterIndex();
  static void SetShowAdsInterIndex(int value);
  static int PushGameIndex();
  static void SetPushGameIndex(int value);

  void Awake() override;

  // Carries a higher level from the legacy save file into the record, then deletes the file. A member
  // of the wrong type, or a level outside 1 to totalLevel + 1, is named in a warning and not carried
  // over; a file that is not a JSON object (or far too large to be one) is renamed to
  // save.json.corrupt-<time> with one warning.
  void CheckOldData();

 private:
  std::string saveFilePath;
};

}  // namespace Spanfolk::Home::GameManager
