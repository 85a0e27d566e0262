/*
 * Checks the identity, region, time zone and local clock that DeviceInfo reports. The identifier
 * tests point the process-wide data folder at temporary directories and compare the returned value
 * with the device_id file there. The region and clock tests, and most of the zone checks, set
 * environment variables for one scope at a time and compare the answers with fixed expectations.
 * Overrides and variables are shared by the whole process, so each test has to put them back
 * before the next one runs.
 */
#include "engine/platform/device_info.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <set>

#include "engine/core/log.h"
#include "engine/prefs/data_folder.h"
#include "support/file_limits.h"
#include "support/temp_dir.h"

using engine::DeviceInfo;
using test_support::ScopedEnv;
using test_support::TempDir;

namespace {

// Ties the folder override to a scope. Declare it after the TempDir it points at: locals are
// destroyed in reverse, so the override is cleared before the directory object goes.
struct DataFolderScope {
  explicit DataFolderScope(const std::filesystem::path& p) { engine::DataFolder::SetOverride(p); }
  ~DataFolderScope() { engine::DataFolder::ClearOverride(); }
};

TEST(DeviceInfo, IdentifierIsCreatedOnceAndKeptInTheDataFolder) {
  // Three folders in one process show that the answer follows the current folder: an identifier
  // already returned for one must not leak into the next.
  TempDir fresh("dev-fresh"), kept("dev-kept"), broken("dev-broken");
  std::string first;
  {
    DataFolderScope scope(fresh.path());
    first = DeviceInfo::UniqueIdentifier();
    EXPECT_TRUE(DeviceInfo::IsUuid(first)) << first;
    // Index 14 opens the third group: 8 digits, a dash, 4 digits and a dash fill indices 0 to 13.
    EXPECT_EQ(first[14], '4');  // random (version 4)
    EXPECT_EQ(DeviceInfo::UniqueIdentifier(), first);
    EXPECT_EQ(engine::DataFolder::ReadAllText(fresh.path() / "device_id").value_or(""), first + "\n");
  }
  {
    // An identifier kept from an earlier run is used as it is.
    kept.Write("device_id", "0b6f1c3e-2a4d-4e8f-9a1b-7c5d3e2f1a0b\n");
    DataFolderScope scope(kept.path());
    EXPECT_EQ(DeviceInfo::UniqueIdentifier(), "0b6f1c3e-2a4d-4e8f-9a1b-7c5d3e2f1a0b");
  }
  {
    // Content that is not a UUID is neither returned nor kept: a new identifier replaces it in the
    // file, with a warning.
    broken.Write("device_id", "SERIAL-1234; rm -rf /");
    DataFolderScope scope(broken.path());
    engine::LogCapture log;
    std::string id = DeviceInfo::UniqueIdentifier();
    EXPECT_TRUE(DeviceInfo::IsUuid(id));
    EXPECT_NE(id, first);
    EXPECT_TRUE(log.Contains(engine::LogType::Warning, "malformed"));
    EXPECT_EQ(engine::DataFolder::ReadAllText(broken.path() / "device_id").value_or(""), id + "\n");
  }
  // The set drops duplicates, so a size of 100 means that no two identifiers were equal.
  std::set<std::string> many;
  for (int i = 0; i < 100; ++i) many.insert(DeviceInfo::NewUuid());
  EXPECT_EQ(many.size(), 100u);
}

// Where the identifier cannot be stored (no space, a read-only folder) it holds for the run, leaves
// no temporary file behind, is warned about once, and is stored by a later call once writing works.
// One stored earlier is read from a read-only folder without a word.
TEST(DeviceInfo, AnIdentifierThatCannotBeStoredHoldsAndIsStoredLater) {
  for (bool readOnly : {false, true}) {
    SCOPED_TRACE(readOnly ? "read-only folder" : "full disk");
    TempDir dir(readOnly ? "dev-ro" : "dev-full");
    DataFolderScope scope(dir.path());
    std::string id;
    {
      // At most one of the two is filled per pass. Both end with this block, so writing works
      // again by the time of the call after it.
      std::optional<test_support::FullDisk> full;
      std::optional<test_support::ReadOnlyFolder> locked;
      if (readOnly) {
        locked.emplace(dir.path());
        // The skip leaves the whole test, including the stored-identifier part below; the
        // full-disk pass has already run by then.
        if (!locked->active()) GTEST_SKIP() << "cannot take write access away from this user";
      } else {
        full.emplace();
      }
      engine::LogCapture log;
      id = DeviceInfo::UniqueIdentifier();
      EXPECT_TRUE(DeviceInfo::IsUuid(id)) << id;
      EXPECT_EQ(DeviceInfo::UniqueIdentifier(), id);
      EXPECT_FALSE(std::filesystem::exists(dir.path() / "device_id.tmp"));
      EXPECT_FALSE(std::filesystem::exists(dir.path() / "device_id"));
      // The capture spans both calls above, so one entry means that the second call did not warn
      // again.
      EXPECT_EQ(log.entries().size(), 1u) << log.Joined();
    }
    // The same identifier must come back now that writing works, and this call is the one that
    // puts it on disk.
    EXPECT_EQ(DeviceInfo::UniqueIdentifier(), id);
    EXPECT_EQ(engine::DataFolder::ReadAllText(dir.path() / "device_id").value_or(""), id + "\n");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "device_id.tmp"));
  }
  TempDir stored("dev-ro-stored");
  stored.Write("device_id", "0b6f1c3e-2a4d-4e8f-9a1b-7c5d3e2f1a0b\n");
  DataFolderScope scope(stored.path());
  // Locked after the file is written, since the write itself needs access.
  test_support::ReadOnlyFolder locked(stored.path());
  engine::LogCapture log;
  EXPECT_EQ(DeviceInfo::UniqueIdentifier(), "0b6f1c3e-2a4d-4e8f-9a1b-7c5d3e2f1a0b");
  EXPECT_TRUE(log.entries().empty()) << log.Joined();
}

TEST(DeviceInfo, UuidShape) {
  EXPECT_TRUE(DeviceInfo::IsUuid("0b6f1c3e-2a4d-4e8f-9a1b-7c5d3e2f1a0b"));
  // In order: empty, upper case, no dashes, one digit short, an underscore for the last dash, and
  // a letter that is not hexadecimal.
  for (const char* bad : {"", "0B6F1C3E-2A4D-4E8F-9A1B-7C5D3E2F1A0B", "0b6f1c3e2a4d4e8f9a1b7c5d3e2f1a0b",
                          "0b6f1c3e-2a4d-4e8f-9a1b-7c5d3e2f1a0", "0b6f1c3e-2a4d-4e8f-9a1b_7c5d3e2f1a0b",
                          "zb6f1c3e-2a4d-4e8f-9a1b-7c5d3e2f1a0b"})
    EXPECT_FALSE(DeviceInfo::IsUuid(bad)) << bad;
}

TEST(DeviceInfo, RegionFromTheLocale) {
  // LC_ALL beats LC_MESSAGES, which beats LANG. A winning "C" ends the search: with LANG "de_DE"
  // the answer is still US, not DE. The region is upper-cased ("pt_br@euro" gives BR), and a part
  // that is not two letters long, as in "en_USA", falls back to US.
  struct Case {
    const char *lcAll, *lcMessages, *lang, *region;
  } cases[] = {
      {nullptr, nullptr, "de_AT.UTF-8", "AT"}, {nullptr, nullptr, "pt_br@euro", "BR"},
      {nullptr, nullptr, "C.UTF-8", "US"},     {nullptr, nullptr, nullptr, "US"},
      {"fr_CA.UTF-8", nullptr, "de_DE", "CA"}, {nullptr, "ja_JP", "de_DE", "JP"},
      {"C", nullptr, "de_DE", "US"},           {nullptr, nullptr, "en_USA", "US"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(std::string(c.lang ? c.lang : "-") + " / " + (c.lcAll ? c.lcAll : "-"));
    ScopedEnv a("LC_ALL", c.lcAll), m("LC_MESSAGES", c.lcMessages), l("LANG", c.lang);
    EXPECT_EQ(DeviceInfo::RegionCode(), c.region);
  }
  DeviceInfo::SetRegionOverride("NZ");
  EXPECT_EQ(DeviceInfo::RegionCode(), "NZ");
  // The override outranks the locale, so it must be removed or later region lookups would still
  // see NZ.
  DeviceInfo::SetRegionOverride(std::nullopt);
}

TEST(DeviceInfo, TimeZoneName) {
  // Holds the name found with TZ unset. The cases below keep pointers into this string, so it must
  // outlive them and stay unchanged.
  std::string system;
  {
    ScopedEnv tz("TZ", nullptr);
    system = DeviceInfo::TimeZoneName();
  }
  EXPECT_FALSE(system.empty());
  if (!std::filesystem::exists("/usr/share/zoneinfo/Europe/Berlin")) GTEST_SKIP() << "no time zone data";
  struct Case {
    const char *tz, *name;
  } cases[] = {
      {"Europe/Berlin", "Europe/Berlin"},
      {":America/Argentina/Buenos_Aires", "America/Argentina/Buenos_Aires"},
      {"/usr/share/zoneinfo/Asia/Tokyo", "Asia/Tokyo"},
      {"XYZ-3", system.c_str()},             // a POSIX rule, not a name: the system's zone
      {"../../../etc/passwd", system.c_str()},  // never a path outside the zone tree
  };
  for (auto& c : cases) {
    ScopedEnv tz("TZ", c.tz);
    EXPECT_EQ(DeviceInfo::TimeZoneName(), c.name) << c.tz;
  }
}

TEST(DeviceInfo, LocalClockIsAheadOfUtcByTheZoneOffset) {
  using namespace std::chrono;
  auto utcNow = [] { return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count(); };
  // The POSIX sign runs backwards: "XYZ-3" is three hours ahead of UTC, +10,800,000 ms, and
  // "ABC+5:30" is behind it, -19,800,000 ms. The LL suffixes give all the pairs one type, which
  // the braced list needs.
  for (auto [tz, offsetMs] : {std::pair{"XYZ-3", 3 * 3600 * 1000LL}, std::pair{"UTC0", 0LL},
                              std::pair{"ABC+5:30", -(5 * 3600 + 1800) * 1000LL}}) {
    ScopedEnv zone("TZ", tz);
    // Reading UTC on both sides of the call brackets the result, so no tolerance for slow machines
    // is needed.
    int64_t before = utcNow();
    int64_t local = DeviceInfo::LocalEpochMilliseconds();
    int64_t after = utcNow();
    EXPECT_GE(local, before + offsetMs) << tz;
    EXPECT_LE(local, after + offsetMs) << tz;
  }
  // Runs after the last ScopedEnv has ended, so the C library rereads TZ instead of keeping the
  // loop's last zone.
  tzset();
}

}  // namespace
