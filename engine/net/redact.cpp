#include "engine/net/redact.h"

#include <algorithm>
#include <array>
#include <cctype>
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

bool IsKeyParam(std::string_view name) {
  for (auto k : kKeyParams) {
    if (k.size() != name.size()) continue;
    bool same = true;
    for (size_t i = 0; i < k.size() && same; ++i)
      same = std::tolower(static_cast<unsigned char>(name[i])) == k[i];
    if (same) return true;
  }
  return false;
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

std::string Redact(std::string_view input) {
  std::string text(input);
  {
    std::lock_guard lock(Secrets().mutex);
    // Longest first, so a secret that contains another is replaced whole.
    std::vector<std::string> values(Secrets().values.begin(), Secrets().values.end());
    std::sort(values.begin(), values.end(), [](auto& a, auto& b) { return a.size() > b.size(); });
    for (auto& v : values) {
      size_t pos = 0;
      while ((pos = text.find(v, pos)) != std::string::npos) {
        text.replace(pos, v.size(), kRedacted);
        pos += kRedacted.size();
      }
    }
  }
  return RedactQueryKeys(std::move(text));
}

}  // namespace engine
