#pragma once
// The game's analytics entry points: each builds one message and posts it, fire-and-forget, to
// this app's logging endpoint.
#include <string>

#include "game/services/net/log_enums.h"

class LogManager {
 public:
  // `difficulty` and `status` go on the wire as their names in lower case.
  static void LogLevel(int level, LevelDifficulty difficulty, int duration, PassLevelStatus status, const std::string& where);
  // `itemType` goes on the wire in lower case; `itemId` is empty.
  static void LogResource(FlowType flowType, const std::string& itemType, const std::string& currency, int amount, int level);
  // The session, ad, source and name identifiers are empty.
  static void LogAds(AdsType type, const std::string& adWhere, int level);
};
