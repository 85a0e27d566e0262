/*
 * Filters links before they reach the system and builds the addresses of store pages. Open asks
 * IsAllowed first and only then either appends the link to a list or calls SDL_OpenURL, so a
 * recorded link has passed the same check as an opened one. The recording flag and the list sit in
 * one static State; turning recording off leaves the list in place until ClearRecorded.
 */
#include "engine/platform/link_opener.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cctype>

#include "engine/core/log.h"
#include "engine/net/redact.h"
#include "engine/platform/settings.h"

namespace engine {

namespace {

struct State {
  bool recording = false;
  std::vector<std::string> recorded;
};

State& S() {
  static State s;
  return s;
}

// Gives an empty string when there is no colon, nothing before it, or a character before it that a
// scheme may not hold: "a/b:c" fails on the slash. The result is as long as the original scheme,
// which IsAllowed relies on to skip it.
std::string LowerScheme(std::string_view url) {
  const size_t colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return {};
  std::string scheme(url.substr(0, colon));
  const bool wellFormed = std::isalpha(static_cast<unsigned char>(scheme[0])) &&
                          std::all_of(scheme.begin(), scheme.end(), [](unsigned char c) {
                            return std::isalnum(c) || c == '+' || c == '-' || c == '.';
                          });
  if (!wellFormed) return {};
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  return scheme;
}

bool HasControlCharacters(std::string_view url) {
  return std::any_of(url.begin(), url.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

}  // namespace

bool LinkOpener::IsAllowed(std::string_view url) {
  if (url.empty() || HasControlCharacters(url)) return false;
  const std::string scheme = LowerScheme(url);
  if (scheme == "http" || scheme == "https") return url.substr(scheme.size()).starts_with("://") && url.size() > scheme.size() + 3;
  return scheme == "market";
}

bool LinkOpener::Open(const std::string& url) {
  if (!IsAllowed(url)) {
    LogWarning("Link not opened (only http, https and store links are): " + Redact(url));
    return false;
  }
  if (S().recording) {
    S().recorded.push_back(url);
    Log("Link recorded: " + Redact(url));
    return true;
  }
  if (SDL_OpenURL(url.c_str()) != 0) {
    LogWarning("Link could not be opened: " + Redact(url) + " (" + SDL_GetError() + ")");
    return false;
  }
  Log("Link opened: " + Redact(url));
  return true;
}

namespace {
std::string StoreHost() {
  // Callers append a path that starts with a slash, so trailing ones go here to avoid a double
  // slash.
  std::string host = Settings::GetString("storeHost");
  while (!host.empty() && host.back() == '/') host.pop_back();
  return host;
}

// Query value: unreserved characters as they are, the rest percent-encoded.
std::string QueryValue(std::string_view text) {
  std::string out;
  static const char* kHex = "0123456789ABCDEF";
  // Unsigned, so that bytes from 0x80 up give c >> 4 within kHex; a space, 0x20, becomes %20.
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '.' || c == '_' || c == '-') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}
}  // namespace

std::string LinkOpener::StorePage(std::string_view packageIdentifier) {
  return StoreHost() + "/store/apps/details?id=" + QueryValue(packageIdentifier);
}

std::string LinkOpener::DeveloperPage() {
  return StoreHost() + "/store/apps/dev?id=" + QueryValue(Settings::GetString("developerId"));
}

void LinkOpener::SetRecording(bool recording) { S().recording = recording; }
bool LinkOpener::recording() { return S().recording; }
const std::vector<std::string>& LinkOpener::Recorded() { return S().recorded; }
void LinkOpener::ClearRecorded() { S().recorded.clear(); }

}  // namespace engine
