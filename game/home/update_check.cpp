/*
 * Turns two version texts into numbers and picks one of four outcomes, logging on the way. Decide
 * settles an empty remote text first, then needs both texts to parse before it compares them.
 */
#include "game/home/update_check.h"

#include <charconv>
#include <cmath>
#include <sstream>

#include "engine/core/log.h"

namespace Spanfolk::Home::HomeUI {

std::optional<float> UpdateCheck::ParseVersion(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  // from_chars reads neither a leading '+' nor hexadecimal in fixed form; both are refused here too.
  float value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  // The number must use up the whole text: "1.2.3" stops at the second point and gives no value
  // instead of 1.2.
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

namespace {
std::string Number(float v) {
  std::ostringstream out;
  out << v;
  return out.str();
}
}  // namespace

UpdateCheck::Outcome UpdateCheck::Decide(const std::string& appVersion, const std::string& remoteVersion) {
  if (remoteVersion.empty()) return Outcome::NoRemoteVersion;
  const auto remote = ParseVersion(remoteVersion);
  const auto app = ParseVersion(appVersion);
  if (!remote || !app) {
    engine::Log("faile to parse version");
    return Outcome::Unparsable;
  }
  engine::Log("Current ver: " + Number(*app) + " target ver: " + Number(*remote));
  // Equal versions count as up to date, and so does an app newer than the remote version.
  if (!(*remote > *app)) return Outcome::UpToDate;
  engine::Log("Need update");
  return Outcome::NeedUpdate;
}

}  // namespace Spanfolk::Home::HomeUI
