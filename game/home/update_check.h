#pragma once
// The forced-update check's decision, apart from its panel: versions are read as plain decimal
// numbers, so "1.10" reads as 1.1 and is older than "1.9".
#include <optional>
#include <string>
#include <string_view>

namespace Spanfolk::Home::HomeUI {

struct UpdateCheck {
  enum class Outcome { NoRemoteVersion, Unparsable, UpToDate, NeedUpdate };

  // A decimal number with a point as separator, surrounding blanks allowed; nothing else.
  static std::optional<float> ParseVersion(std::string_view text);
  // Compares the app's version with the remote one and writes the check's log lines.
  static Outcome Decide(const std::string& appVersion, const std::string& remoteVersion);
};

}  // namespace Spanfolk::Home::HomeUI
