/*
 * Turns the analytics enumerations into the names sent on the wire, and reads an environment name
 * back from text. In the switch-based functions a known value returns from its case, and a value
 * outside the enumeration drops past the switch into Unknown, which logs it and supplies a
 * fallback name. The environment pair works without that log.
 */
#include "game/services/net/log_enums.h"

#include <string>

#include "engine/core/log.h"

namespace {
// A value outside the enumeration (a cast from bad data) is reported and sent as the first name.
const char* Unknown(const char* type, int value, const char* fallback) {
  engine::LogWarning(std::string("Unknown ") + type + " " + std::to_string(value) + "; sent as " + fallback);
  return fallback;
}
}  // namespace

// There is no default case, so a compiler that checks switches can point out an enumerator added
// without a name. A cast value such as 7 matches no case, logs "Unknown LevelDifficulty 7; sent as
// Easy" and returns "Easy".
const char* NameOf(LevelDifficulty value) {
  switch (value) {
    case LevelDifficulty::Easy: return "Easy";
    case LevelDifficulty::Normal: return "Normal";
    case LevelDifficulty::Hard: return "Hard";
    case LevelDifficulty::Hell: return "Hell";
    case LevelDifficulty::God: return "God";
  }
  return Unknown("LevelDifficulty", static_cast<int>(value), "Easy");
}

const char* NameOf(PassLevelStatus value) {
  switch (value) {
    case PassLevelStatus::Fail: return "Fail";
    case PassLevelStatus::Pass: return "Pass";
    case PassLevelStatus::FailAfterPassed: return "FailAfterPassed";
    case PassLevelStatus::Repass: return "Repass";
  }
  return Unknown("PassLevelStatus", static_cast<int>(value), "Fail");
}

const char* NameOf(AdsType value) {
  switch (value) {
    case AdsType::RewardedVideo: return "RewardedVideo";
    case AdsType::Interstitial: return "Interstitial";
  }
  return Unknown("AdsType", static_cast<int>(value), "RewardedVideo");
}

// The enumerators are already lower case, so LogResource sends these names as they are.
const char* NameOf(FlowType value) {
  switch (value) {
    case FlowType::source: return "source";
    case FlowType::sink: return "sink";
  }
  return Unknown("FlowType", static_cast<int>(value), "source");
}

namespace VoloNetWork {

// A value other than DEV gives "RELEASED", with no warning.
const char* NameOf(Evironment value) { return value == Evironment::DEV ? "DEV" : "RELEASED"; }

// The match is case-sensitive: "dev" returns false. On false `out` is not written, and
// LoadSettings relies on that to keep the environment it already has.
bool ParseEvironment(const std::string& name, Evironment& out) {
  if (name == "RELEASED") out = Evironment::RELEASED;
  else if (name == "DEV") out = Evironment::DEV;
  else return false;
  return true;
}

}  // namespace VoloNetWork
