#pragma once
// Facts about the device the game reports: a device-unique identifier, the region, the time zone,
// the app's version and package identifier, and the local wall clock.
#include <cstdint>
#include <optional>
#include <string>

namespace engine {

struct DeviceInfo {
  // A random UUID (lower-case, 8-4-4-4-12) created on first use and kept in <DataFolder>/device_id,
  // so it stays the same across runs. Not derived from any hardware serial. When it cannot be stored
  // (full disk, read-only folder) it holds for the run, one warning says so, and later calls retry.
  static std::string UniqueIdentifier();
  // Two-letter region code from the locale (LC_ALL, LC_MESSAGES, LANG: "de_AT.UTF-8" → "AT");
  // "US" when the locale names no region.
  static std::string RegionCode();
  // The standard (IANA) name of the current time zone, e.g. "Europe/Berlin"; "UTC" when unknown.
  static std::string TimeZoneName();
  // The build's version (the project version in CMake).
  static std::string AppVersion();
  // The "packageIdentifier" setting.
  static std::string PackageIdentifier();

  // Milliseconds from 1970-01-01 00:00 to now, both read as local wall-clock time (UTC plus the
  // zone's current offset), truncated toward zero.
  static int64_t LocalEpochMilliseconds();

  // For tests and the headless player: fixed answers instead of the environment's.
  static void SetRegionOverride(std::optional<std::string> region);
  static void SetTimeZoneOverride(std::optional<std::string> zone);
  static void SetAppVersionOverride(std::optional<std::string> version);

  // True for a lower-case 8-4-4-4-12 hexadecimal UUID.
  static bool IsUuid(const std::string& text);
  static std::string NewUuid();
};

}  // namespace engine
