#pragma once
// Keeps secrets out of log lines, and outside text from forging them. Every text that may carry a
// URL, a header or a server's answer is passed through Redact (or LoggableText) before it is logged.
#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

inline constexpr std::string_view kRedacted = "***";

// Values that must never appear in a log line (access keys, API keys). Empty values are ignored.
void RegisterSecret(std::string_view value);
void ClearSecrets();

// Replaces every registered secret (in any letter case, any of its characters %-encoded, and with
// line breaks, raw or %-encoded, between its characters), and the value of every query parameter
// that names a key ("key", "apikey", "api_key", "access-key", "access_key", "token"), with "***".
std::string Redact(std::string_view text);
// Whether Redact would change the text.
bool ContainsSecret(std::string_view text);
// Header or parameter names that carry keys: the names above and "authorization",
// "proxy-authorization", "cookie", "x-api-key" (any letter case).
bool IsKeyName(std::string_view name);

// Outside text as it may go into a log line: redacted first, then control characters (line breaks,
// tabs, escape, DEL, C1 controls, Unicode line and paragraph separators) written as escapes ("\n",
// "\x1B", "\u2028"), so no answer can start a line of its own; then cut after `maxChars` characters
// of the result (never inside an escape or a UTF-8 sequence), marked "... (<size> bytes)".
std::string LoggableText(std::string_view text, size_t maxChars = std::string_view::npos);

}  // namespace engine
