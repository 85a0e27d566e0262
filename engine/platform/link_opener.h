#pragma once
// Opens links in the system's browser or store app. Only http, https and the store's own scheme
// ("market") are opened; anything else (file:, javascript:, intent:, a bare path) is refused with one
// log line, so a link from a server answer cannot start a local program.
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class LinkOpener {
 public:
  // True when the link was handed to the system (or recorded, see below).
  static bool Open(const std::string& url);
  static bool IsAllowed(std::string_view url);

  // The store's page of an app: <storeHost>/store/apps/details?id=<package>, the id percent-encoded.
  static std::string StorePage(std::string_view packageIdentifier);
  // The studio's page of apps in the store: <storeHost>/store/apps/dev?id=<setting developerId>, the
  // id (the studio's name as the store shows it) percent-encoded.
  static std::string DeveloperPage();

  // Tests and the headless player: links are kept in a list instead of being opened.
  static void SetRecording(bool recording);
  static bool recording();
  static const std::vector<std::string>& Recorded();
  static void ClearRecorded();
};

}  // namespace engine
