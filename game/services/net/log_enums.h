#pragma once
// The analytics enumerations. Their names are what goes on the wire (some in lower case, see
// LogManager), so each has a name function.
#include <nlohmann/json.hpp>
#include <string>

#include "game/services/net/level_difficulty.h"

enum class PassLevelStatus { Fail = 0, Pass = 1, FailAfterPassed = 2, Repass = 3 };
enum class AdsType { RewardedVideo = 0, Interstitial = 1 };
enum class FlowType { source = 0, sink = 1 };

const char* NameOf(LevelDifficulty value);
const char* NameOf(PassLevelStatus value);
const char* NameOf(AdsType value);
const char* NameOf(FlowType value);

namespace VoloNetWork {

enum class Evironment { RELEASED = 0, DEV = 1 };
const char* NameOf(Evironment value);
// "RELEASED" or "DEV"; false for anything else.
bool ParseEvironment(const std::string& name, Evironment& out);

// Scene and template files name the environment ("eviroment": "DEV").
NLOHMANN_JSON_SERIALIZE_ENUM(Evironment, {{Evironment::RELEASED, "RELEASED"}, {Evironment::DEV, "DEV"}})

}  // namespace VoloNetWork
