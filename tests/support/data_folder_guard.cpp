// Keeps the test binary away from the player's own data folder. Before any test runs, the data folder
// is a scratch folder ($SPANFOLK_DATA_DIR, so the game's processes started by tests inherit it), a
// fresh one for every test. $XDG_DATA_HOME points at a trap of this run's own, so whatever would
// reach the player's folder (the game's default when nothing overrides it) reaches the trap instead,
// and a run in which any test touched it fails, naming the test; other processes on the machine
// cannot make it fail. A test that leaves a new file at the top of the build tree fails the run too
// (pictures go to build/test-output/), and so does a parameterised case shown as a byte dump.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/prefs/data_folder.h"
#include "engine/prefs/prefs.h"

namespace {

namespace fs = std::filesystem;

// Where the game keeps the record when nothing overrides it.
fs::path PlayerFolder() {
  fs::path base;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') base = xdg;
  else if (const char* home = std::getenv("HOME"); home && *home) base = fs::path(home) / ".local/share";
  else return {};
  return base / "spanfolk-bridges";
}

// The player's real folder, from $HOME alone.
fs::path RealPlayerFolder() {
  const char* home = std::getenv("HOME");
  return home && *home ? fs::path(home) / ".local/share/spanfolk-bridges" : fs::path();
}

// What a folder holds, by file: size and change time. Empty and `exists` false when it is absent.
struct Listing {
  bool exists = false;
  std::map<fs::path, std::pair<std::uintmax_t, fs::file_time_type>> files;
  bool operator==(const Listing&) const = default;
};

Listing Take(const fs::path& dir) {
  Listing out;
  std::error_code ec;
  out.exists = !dir.empty() && fs::exists(dir, ec);
  if (!out.exists) return out;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    std::error_code e;
    out.files[it->path()] = {it->is_regular_file(e) ? it->file_size(e) : 0, it->last_write_time(e)};
  }
  return out;
}

// Shared by the listener (per test) and the environment (the end of the run); both lists own what
// is put in them, so they are two objects.
struct GuardState {
  fs::path player, root;
  Listing before;
  std::set<fs::path> buildFiles;
  int count = 0;
  std::vector<std::string> touched;
};

GuardState& State() {
  static GuardState state;
  return state;
}

// What the build itself keeps at the top of the tree (a test may run the build, as the header check does).
bool IsBuildFile(const std::string& name) {
  auto ends = [&](std::string_view tail) { return name.size() >= tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0; };
  return name.empty() || name[0] == '.' || name.rfind("CMake", 0) == 0 || ends(".ninja") || ends(".cmake") ||
         name == "compile_commands.json";
}

std::set<fs::path> BuildTreeFiles() {
  std::set<fs::path> out;
  std::error_code ec;
  for (auto it = fs::directory_iterator(SPANFOLK_TEST_BINARY_DIR, ec); !ec && it != fs::directory_iterator();
       it.increment(ec))
    if (it->is_regular_file(ec) && !IsBuildFile(it->path().filename().string())) out.insert(it->path());
  return out;
}

class GuardListener : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override {
    GuardState& s = State();
    s.buildFiles = BuildTreeFiles();
    engine::PrefsStore::ResetDefault();
    if (!s.root.empty()) ::setenv("SPANFOLK_DATA_DIR", (s.root / std::to_string(++s.count)).c_str(), 1);
  }

  void OnTestEnd(const ::testing::TestInfo& info) override {
    GuardState& s = State();
    engine::PrefsStore::ResetDefault();
    std::error_code ec;
    if (!s.root.empty()) fs::remove_all(s.root / std::to_string(s.count), ec);
    const std::string name = std::string(info.test_suite_name()) + "." + info.name();
    // A case shown as a byte dump does not say which level broke.
    if (info.value_param() && std::string_view(info.value_param()).find("-byte object") != std::string_view::npos)
      s.touched.push_back(name + " is named by a byte dump (" + info.value_param() + "); give its parameter a name");
    for (const auto& file : BuildTreeFiles())
      if (!s.buildFiles.count(file)) s.touched.push_back(name + " wrote " + file.string() + " into the build tree");
    Listing now = Take(s.player);
    if (now == s.before) return;
    s.touched.push_back(name + " reached the player's data folder (the game's default, here " + s.player.string() + ")");
    s.before = std::move(now);
  }
};

// Failures cannot be added from a listener; the environment's tear-down fails the run instead.
class GuardEnvironment : public ::testing::Environment {
 public:
  void TearDown() override {
    GuardState& s = State();
    for (const auto& what : s.touched) ADD_FAILURE() << what;
    if (s.root.empty()) ADD_FAILURE() << "no scratch data folder could be made";
    std::error_code ec;
    if (!s.root.empty()) fs::remove_all(s.root, ec);
  }
};

// Runs before main, so not even a static initialiser reaches the player's folder.
const bool g_guarded = [] {
  GuardState& s = State();
  std::string pattern = (fs::temp_directory_path() / "spanfolk-tests-XXXXXX").string();
  if (::mkdtemp(pattern.data())) s.root = pattern;
  if (!s.root.empty()) {
    ::setenv("SPANFOLK_DATA_DIR", (s.root / "shared").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (s.root / "player").c_str(), 1);
  }
  s.player = PlayerFolder();
  s.before = Take(s.player);
  ::testing::UnitTest::GetInstance()->listeners().Append(new GuardListener);
  ::testing::AddGlobalTestEnvironment(new GuardEnvironment);
  return true;
}();

TEST(PlayerDataFolder, TestsUseAScratchFolder) {
  ASSERT_FALSE(PlayerFolder().empty());
  const fs::path used = engine::DataFolder::Path();
  EXPECT_NE(fs::weakly_canonical(used), fs::weakly_canonical(PlayerFolder()));
  EXPECT_NE(fs::weakly_canonical(used), fs::weakly_canonical(RealPlayerFolder()));
  EXPECT_EQ(used.parent_path().parent_path(), fs::temp_directory_path()) << used;
  engine::Prefs::SetInt("CURRENT_LEVEL", 3);
  EXPECT_TRUE(fs::exists(used / "prefs.db"));
}

}  // namespace
