/*
 * Answers questions about the device and the app: identifier, region, time zone, version, package
 * name and local clock. Region, zone and version first look at an override kept in a
 * function-local static. Without one, region and zone come from the environment or system files
 * and end at "US" and "UTC", and the version from a compile-time macro. The identifier lives in
 * the data folder and is cached per folder, so it stays the same for the run even if it cannot be
 * written.
 */
#include "engine/platform/device_info.h"

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>

#include "engine/core/log.h"
#include "engine/platform/settings.h"
#include "engine/prefs/data_folder.h"

#ifndef SPANFOLK_VERSION
#define SPANFOLK_VERSION "0.0.0"
#endif

namespace engine {

namespace {
// Being an optional, an override set to an empty string still counts as set.
std::optional<std::string>& RegionOverride() {
  static std::optional<std::string> v;
  return v;
}
std::optional<std::string>& ZoneOverride() {
  static std::optional<std::string> v;
  return v;
}

const char* Env(const char* name) {
  const char* v = std::getenv(name);
  // A variable that is set but empty is treated like an unset one.
  return v && *v ? v : nullptr;
}

const std::filesystem::path kZoneInfo = "/usr/share/zoneinfo";

// "Europe/Berlin", "UTC", "America/Argentina/Buenos_Aires": a name under the zoneinfo tree.
bool IsZoneName(const std::string& name) {
  // A leading slash would make the path join below drop kZoneInfo altogether, and ".." could climb
  // out of it.
  if (name.empty() || name.front() == '/' || name.find("..") != std::string::npos) return false;
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '_' || c == '-' || c == '+')) return false;
  std::error_code ec;
  // With an error code a missing file yields false instead of throwing. A directory such as
  // "Europe" is not a regular file and is turned down as well.
  return std::filesystem::is_regular_file(kZoneInfo / name, ec);
}

std::string ZoneFromPath(const std::string& path) {
  auto pos = path.find("zoneinfo/");
  if (pos == std::string::npos) return {};
  // 9 is the length of "zoneinfo/". "/usr/share/zoneinfo/posix/Europe/Berlin" ends up as
  // "Europe/Berlin".
  std::string name = path.substr(pos + 9);
  // posix/ and right/ are variant trees of the same names.
  for (const char* prefix : {"posix/", "right/"})
    if (name.rfind(prefix, 0) == 0) name = name.substr(std::char_traits<char>::length(prefix));
  return name;
}
}  // namespace

bool DeviceInfo::IsUuid(const std::string& t) {
  if (t.size() != 36) return false;
  for (size_t i = 0; i < t.size(); ++i) {
    bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    // Only lower-case hex passes, which is what NewUuid writes; a stored identifier in capitals
    // counts as malformed and is replaced.
    if (dash ? t[i] != '-' : !(std::isdigit(static_cast<unsigned char>(t[i])) || (t[i] >= 'a' && t[i] <= 'f')))
      return false;
  }
  return true;
}

std::string DeviceInfo::NewUuid() {
  std::random_device rd;
  uint8_t b[16];
  for (int i = 0; i < 16; i += 4) {
    uint32_t r = rd();
    for (int k = 0; k < 4; ++k) b[i + k] = static_cast<uint8_t>(r >> (8 * k));
  }
  b[6] = (b[6] & 0x0f) | 0x40;  // version 4 (random)
  b[8] = (b[8] & 0x3f) | 0x80;  // RFC 4122 variant
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < 16; ++i) {
    // Dashes before bytes 4, 6, 8 and 10 land at characters 8, 13, 18 and 23, where IsUuid expects
    // them.
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += hex[b[i] >> 4];
    out += hex[b[i] & 15];
  }
  return out;
}

std::string DeviceInfo::UniqueIdentifier() {
  // Cached per data folder, since tests and the headless player switch folders.
  struct Entry {
    std::string id;
    bool stored = false;
  };
  static std::map<std::filesystem::path, Entry> cache;
  const std::filesystem::path file = DataFolder::Path() / "device_id";
  auto it = cache.find(file);
  if (it == cache.end()) {
    Entry entry;
    if (auto text = DataFolder::ReadAllText(file)) {
      entry.id = *text;
      while (!entry.id.empty() && std::isspace(static_cast<unsigned char>(entry.id.back()))) entry.id.pop_back();
      if (IsUuid(entry.id)) entry.stored = true;
      else {
        LogWarning("Device identifier in " + file.string() + " is malformed; a new one is created");
        entry.id.clear();
      }
    }
    if (entry.id.empty()) entry.id = NewUuid();
    // Cached before the write is tried, so a failed write cannot lead to a different identifier on
    // the next call.
    it = cache.emplace(file, std::move(entry)).first;
    if (!it->second.stored) {
      std::string error;
      it->second.stored = DataFolder::WriteAllText(file, it->second.id + "\n", &error);
      // The identifier holds for this run either way; later calls try again without a word.
      if (!it->second.stored) LogWarning(error + "; the device identifier is kept for this run and stored later");
    }
  } else if (!it->second.stored) {
    std::string ignored;
    it->second.stored = DataFolder::WriteAllText(file, it->second.id + "\n", &ignored);
  }
  return it->second.id;
}

std::string DeviceInfo::RegionCode() {
  if (RegionOverride()) return *RegionOverride();
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = Env(var);
    if (!v) continue;
    std::string locale = v;  // language[_TERRITORY][.codeset][@modifier]
    auto cut = locale.find_first_of(".@");
    if (cut != std::string::npos) locale.resize(cut);
    auto us = locale.find_first_of("_-");
    // Takes a region of exactly two letters: "de_DE.UTF-8" is cut to "de_DE" and gives "DE", while
    // "es_419" and "C" fall through to "US".
    if (us != std::string::npos && locale.size() == us + 3 && std::isalpha(static_cast<unsigned char>(locale[us + 1])) &&
        std::isalpha(static_cast<unsigned char>(locale[us + 2]))) {
      std::string region = locale.substr(us + 1);
      for (char& c : region) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      return region;
    }
    // The first variable that is set decides, as it does for the C library.
    break;
  }
  return "US";
}

std::string DeviceInfo::TimeZoneName() {
  if (ZoneOverride()) return *ZoneOverride();
  if (const char* tz = Env("TZ")) {
    // A leading colon is allowed in TZ and is skipped. A rule such as "CET-1CEST" names no zone
    // file, so the search goes on with the system files.
    std::string name = tz[0] == ':' ? tz + 1 : tz;
    if (!name.empty() && name.front() == '/') name = ZoneFromPath(name);
    if (IsZoneName(name)) return name;
  }
  {
    std::ifstream in("/etc/timezone");
    std::string name;
    if (in && std::getline(in, name) && IsZoneName(name)) return name;
  }
  std::error_code ec;
  // Works when /etc/localtime is a link into the zoneinfo tree; for a plain copy read_symlink
  // reports an error and the answer is "UTC".
  auto target = std::filesystem::read_symlink("/etc/localtime", ec);
  if (!ec) {
    std::string name = ZoneFromPath(target.string());
    if (IsZoneName(name)) return name;
  }
  return "UTC";
}

static std::optional<std::string>& AppVersionOverride() {
  static std::optional<std::string> version;
  return version;
}

std::string DeviceInfo::AppVersion() { return AppVersionOverride() ? *AppVersionOverride() : SPANFOLK_VERSION; }
void DeviceInfo::SetAppVersionOverride(std::optional<std::string> version) { AppVersionOverride() = std::move(version); }

std::string DeviceInfo::PackageIdentifier() { return Settings::GetString("packageIdentifier"); }

int64_t DeviceInfo::LocalEpochMilliseconds() {
  using namespace std::chrono;
  auto now = system_clock::now();
  int64_t utcMs = duration_cast<milliseconds>(now.time_since_epoch()).count();
  std::time_t secs = system_clock::to_time_t(now);
  tzset();  // pick up a changed TZ
  std::tm local{};
  localtime_r(&secs, &local);
  // tm_gmtoff is in seconds east of UTC with daylight saving included: at UTC+2 it is 7200, which
  // adds 7,200,000 ms. The sum shows the local wall clock when read as if it were UTC, so it is no
  // true point in time.
  return utcMs + static_cast<int64_t>(local.tm_gmtoff) * 1000;
}

void DeviceInfo::SetRegionOverride(std::optional<std::string> region) { RegionOverride() = std::move(region); }
void DeviceInfo::SetTimeZoneOverride(std::optional<std::string> zone) { ZoneOverride() = std::move(zone); }

}  // namespace engine
