#pragma once
// Keeps secrets out of log lines. Every text that may carry a URL, a header or a server's answer is
// passed through Redact before it is logged.
#include <string>
#include <string_view>

namespace engine {

inline constexpr std::string_view kRedacted = "***";

// Values that must never appear in a log line (access keys, API keys). Empty values are ignored.
void RegisterSecret(std::string_view value);
void ClearSecrets();

// Replaces every registered secret, and the value of every query parameter that names a key
// ("key", "apikey", "api_key", "access-key", "access_key", "token"), with "***".
std::string Redact(std::string_view text);

}  // namespace engine
