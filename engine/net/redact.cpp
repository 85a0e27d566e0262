#include "engine/net/redact.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <mutex>
#include <set>
#include <vector>

namespace engine {

namespace {
struct SecretState {
  std::mutex mutex;
  std::set<std::string> values;
};
SecretState& Secrets() {
  static SecretState s;
  return s;
}

constexpr std::array<std::string_view, 6> kKeyParams = {"key", "apikey", "api_key", "access-key", "access_key",
                                                         "token"};
constexpr std::array<std::string_view, 4> kKeyHeaders = {"authorization", "proxy-authorization", "cookie",
                                                          "x-api-key"};

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

bool IsKeyParam(std::string_view name) {
  return std::any_of(kKeyParams.begin(), kKeyParams.end(), [&](std::string_view k) { return SameIgnoringCase(k, name); });
}

bool IsParamNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
}

// "...?apikey=abc&x=1" → "...?apikey=***&x=1", wherever a '?' or '&' starts a key parameter.
std::string RedactQueryKeys(std::string text) {
  size_t pos = 0;
  while ((pos = text.find_first_of("?&", pos)) != std::string::npos) {
    size_t nameStart = pos + 1;
    size_t nameEnd = nameStart;
    while (nameEnd < text.size() && IsParamNameChar(text[nameEnd])) ++nameEnd;
    if (nameEnd < text.size() && text[nameEnd] == '=' && IsKeyParam(std::string_view(text).substr(nameStart, nameEnd - nameStart))) {
      size_t valueStart = nameEnd + 1;
      size_t valueEnd = valueStart;
      while (valueEnd < text.size() && text[valueEnd] != '&' && text[valueEnd] != '#' &&
             !std::isspace(static_cast<unsigned char>(text[valueEnd])) && text[valueEnd] != '"')
        ++valueEnd;
      if (valueEnd > valueStart) text.replace(valueStart, valueEnd - valueStart, kRedacted);
      pos = valueStart;
    } else {
      pos = nameStart;
    }
  }
  return text;
}

// The registered secrets in lower case, longest first so a secret that contains another is
// replaced whole.
std::vector<std::string> LoweredSecrets() {
  std::lock_guard lock(Secrets().mutex);
  std::vector<std::string> values;
  for (auto& v : Secrets().values) {
    std::string lowered(v);
    for (char& c : lowered) c = Lower(c);
    values.push_back(std::move(lowered));
  }
  std::sort(values.begin(), values.end(), [](auto& a, auto& b) { return a.size() > b.size(); });
  values.erase(std::unique(values.begin(), values.end()), values.end());
  return values;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = Lower(c);
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// The byte a "%XX" at `p` stands for, or -1.
int PercentByte(std::string_view text, size_t p) {
  if (p + 2 >= text.size() || text[p] != '%') return -1;
  const int hi = HexDigit(text[p + 1]), lo = HexDigit(text[p + 2]);
  return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
}

// Where a secret (lower case) written at `pos` ends, or npos. Each of its characters may be
// %-encoded, and line breaks (raw or %-encoded) may stand between them: an answer that echoes a
// key folded over lines or encoded must not show it either.
size_t MatchSecret(std::string_view text, size_t pos, std::string_view secret) {
  size_t p = pos;
  for (size_t i = 0; i < secret.size(); ++i) {
    if (i > 0) {
      while (p < text.size()) {
        if (text[p] == '\n' || text[p] == '\r') ++p;
        else if (int b = PercentByte(text, p); b == '\n' || b == '\r') p += 3;
        else break;
      }
    }
    if (p >= text.size()) return std::string_view::npos;
    if (Lower(text[p]) == secret[i]) {
      ++p;
    } else if (int b = PercentByte(text, p); b >= 0 && Lower(static_cast<char>(b)) == secret[i]) {
      p += 3;
    } else {
      return std::string_view::npos;
    }
  }
  return p;
}

std::string RedactWith(std::string_view input, const std::vector<std::string>& secrets) {
  std::string text(input);
  for (auto& v : secrets) {
    const char first = v.front();
    std::string out;
    size_t copied = 0;
    for (size_t pos = 0; pos < text.size();) {
      // Most positions are turned down by their first byte.
      if (Lower(text[pos]) != first && text[pos] != '%') {
        ++pos;
        continue;
      }
      const size_t end = MatchSecret(text, pos, v);
      if (end == std::string_view::npos) {
        ++pos;
        continue;
      }
      out.append(text, copied, pos - copied);
      out += kRedacted;
      copied = pos = end;
    }
    if (copied > 0) {
      out.append(text, copied, std::string::npos);
      text = std::move(out);
    }
  }
  return RedactQueryKeys(std::move(text));
}

// Length of the UTF-8 sequence that starts with `lead`; 1 for a stray byte.
size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xf0 && lead < 0xf8) return 4;
  if (lead >= 0xe0) return lead < 0xf0 ? 3 : 1;
  if (lead >= 0xc0) return 2;
  return 1;
}

// The escape for the character at `s` (`n` bytes), or "" when it is logged as it is.
std::string EscapeOf(std::string_view s, size_t n) {
  auto c = static_cast<unsigned char>(s[0]);
  char buf[8];
  if (n == 1) {
    switch (c) {
      case '\n': return "\\n";
      case '\r': return "\\r";
      case '\t': return "\\t";
      default: break;
    }
    if (c < 0x20 || c == 0x7f) {
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      return buf;
    }
    return {};
  }
  auto c1 = static_cast<unsigned char>(s[1]);
  if (n == 2 && c == 0xc2 && c1 >= 0x80 && c1 <= 0x9f) {  // C1 controls, NEL among them
    std::snprintf(buf, sizeof buf, "\\u%04X", c1);
    return buf;
  }
  if (n == 3 && c == 0xe2 && c1 == 0x80 && (static_cast<unsigned char>(s[2]) == 0xa8 || static_cast<unsigned char>(s[2]) == 0xa9))
    return static_cast<unsigned char>(s[2]) == 0xa8 ? "\\u2028" : "\\u2029";
  return {};
}
}  // namespace

void RegisterSecret(std::string_view value) {
  if (value.empty()) return;
  std::lock_guard lock(Secrets().mutex);
  Secrets().values.emplace(value);
}

void ClearSecrets() {
  std::lock_guard lock(Secrets().mutex);
  Secrets().values.clear();
}

std::string Redact(std::string_view input) { return RedactWith(input, LoweredSecrets()); }

bool ContainsSecret(std::string_view text) { return Redact(text) != text; }

bool IsKeyName(std::string_view name) {
  return IsKeyParam(name) ||
         std::any_of(kKeyHeaders.begin(), kKeyHeaders.end(), [&](std::string_view k) { return SameIgnoringCase(k, name); });
}

std::string LoggableText(std::string_view text, size_t maxChars) {
  const auto secrets = LoweredSecrets();
  // Redact before cutting, so no secret is cut in two. A long text is redacted in a growing prefix
  // rather than whole: once the redacted prefix is longer than the cut plus the longest secret,
  // nothing beyond it can reach the part that is kept.
  const size_t longest = secrets.empty() ? 0 : secrets.front().size();
  std::string red;
  bool whole = true;
  if (maxChars == std::string_view::npos || text.size() <= maxChars) {
    red = RedactWith(text, secrets);
  } else {
    size_t window = maxChars + longest + 4096;
    while (true) {
      whole = window >= text.size();
      red = RedactWith(text.substr(0, window), secrets);
      if (whole || red.size() >= maxChars + longest + 1) break;
      window *= 2;
    }
  }

  std::string out;
  out.reserve(std::min(red.size(), maxChars) + 16);
  bool cut = false;
  for (size_t i = 0; i < red.size();) {
    size_t n = std::min(SequenceLength(static_cast<unsigned char>(red[i])), red.size() - i);
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(red[i + k]) & 0xc0) != 0x80) n = 1;  // not a sequence: one stray byte
    std::string escape = EscapeOf(std::string_view(red).substr(i, n), n);
    size_t width = escape.empty() ? n : escape.size();
    if (maxChars != std::string_view::npos && out.size() + width > maxChars) {
      cut = true;
      break;
    }
    if (escape.empty()) out.append(red, i, n);
    else out += escape;
    i += n;
  }
  if (cut || !whole) out += "... (" + std::to_string(text.size()) + " bytes)";
  return out;
}

}  // namespace engine
