/*
 * Turns a colour written as text into four floats from 0 to 1. Text without a leading '#' is
 * looked up in a fixed name table regardless of case; the rest is read as hex digits, and the
 * result is assigned only once the whole text has been accepted.
 */
#include "engine/render/html_color.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace engine {

bool ParseHtmlColor(const std::string& text, glm::vec4& out) {
  static const std::pair<const char*, glm::vec4> kNames[] = {
      {"red", {1, 0, 0, 1}},       {"cyan", {0, 1, 1, 1}},    {"blue", {0, 0, 1, 1}},
      {"darkblue", {0, 0, 0.545f, 1}}, {"lightblue", {0.678f, 0.847f, 0.902f, 1}}, {"purple", {0.502f, 0, 0.502f, 1}},
      {"yellow", {1, 1, 0, 1}},    {"lime", {0, 1, 0, 1}},    {"fuchsia", {1, 0, 1, 1}},
      {"white", {1, 1, 1, 1}},     {"silver", {0.753f, 0.753f, 0.753f, 1}}, {"grey", {0.502f, 0.502f, 0.502f, 1}},
      {"black", {0, 0, 0, 1}},     {"orange", {1, 0.647f, 0, 1}}, {"brown", {0.647f, 0.165f, 0.165f, 1}},
      {"maroon", {0.502f, 0, 0, 1}}, {"green", {0, 0.502f, 0, 1}}, {"olive", {0.502f, 0.502f, 0, 1}},
      {"navy", {0, 0, 0.502f, 1}}, {"teal", {0, 0.502f, 0.502f, 1}}, {"aqua", {0, 1, 1, 1}},
      {"magenta", {1, 0, 1, 1}}};
  if (text.empty()) return false;
  if (text[0] != '#') {
    std::string lower = text;
    // Taking unsigned char matters: std::tolower is undefined for negative values, which bytes
    // outside ASCII can be.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const auto& [name, c] : kNames)
      if (lower == name) {
        out = c;
        return true;
      }
    return false;
  }
  const std::string hex = text.substr(1);
  // A lone "#" passes this test, since all_of holds for an empty range, and is turned down by the
  // length checks below.
  if (!std::all_of(hex.begin(), hex.end(), [](unsigned char c) { return std::isxdigit(c); })) return false;
  auto nibble = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10; };
  // Alpha starts at 1, so the three-channel forms come out opaque.
  glm::vec4 c{0, 0, 0, 1};
  if (hex.size() == 3 || hex.size() == 4) {
    // Times 17 doubles the digit: 8 becomes 136 (hex 88) and f becomes 255.
    for (size_t i = 0; i < hex.size(); ++i) c[static_cast<int>(i)] = static_cast<float>(nibble(hex[i]) * 17) / 255.0f;
  } else if (hex.size() == 6 || hex.size() == 8) {
    for (size_t i = 0; i < hex.size() / 2; ++i)
      c[static_cast<int>(i)] = static_cast<float>(nibble(hex[2 * i]) * 16 + nibble(hex[2 * i + 1])) / 255.0f;
  } else {
    return false;
  }
  out = c;
  return true;
}

}  // namespace engine
