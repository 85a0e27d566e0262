/*
 * Each entry point copies its arguments into a message of its own type and posts it at once,
 * keeping no state between calls. Enumeration values pass through NameOf, so an out-of-range one
 * is still sent, under a fallback name.
 */
#include "game/services/net/log_manager.h"

#include <algorithm>
#include <cctype>

#include "game/services/net/cs_message.h"

namespace {
// The parameter is unsigned char because std::tolower is undefined for negative values, which
// bytes above 0x7F would be where char is signed.
std::string Lower(std::string text) {
  // ASCII only: bytes of other UTF-8 characters are left as they are.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return c < 0x80 ? static_cast<char>(std::tolower(c)) : static_cast<char>(c); });
  return text;
}
}  // namespace

// Both names are lowered here, so FailAfterPassed is sent as "failafterpassed".
void LogManager::LogLevel(int level, LevelDifficulty difficulty, int duration, PassLevelStatus status,
                          const std::string& where) {
  VoloNetWork::CSLevelLog message;
  message.level = level;
  message.difficulty = Lower(NameOf(difficulty));
  message.duration = duration;
  message.status = Lower(NameOf(status));
  message.where = where;
  message.Send(false);
}

// Only `itemType` is lowered; `currency` goes out exactly as the caller wrote it.
void LogManager::LogResource(FlowType flowType, const std::string& itemType, const std::string& currency, int amount,
                             int level) {
  VoloNetWork::CSResourceLog message;
  message.flowType = NameOf(flowType);
  message.itemType = Lower(itemType);
  message.itemId = "";
  message.currency = currency;
  message.amount = amount;
  message.level = level;
  message.Send(false);
}

// The type keeps its mixed case, "RewardedVideo" or "Interstitial", unlike the names in LogLevel.
void LogManager::LogAds(AdsType type, const std::string& adWhere, int level) {
  VoloNetWork::CSAdLog message;
  message.type = NameOf(type);
  message.sessionId = "";
  message.adId = "";
  message.adSource = "";
  message.adName = "";
  message.adWhere = adWhere;
  message.level = level;
  message.Send(false);
}
