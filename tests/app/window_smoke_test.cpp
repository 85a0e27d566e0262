// The real game in a real window under a virtual X server: it starts, draws, takes a click through the
// window system, and quits with status 0 on a close request; on screens of other shapes its solution
// replay wins. Skipped when Xvfb or xdotool is missing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/assets/asset_store.h"
#include "support/child_process.h"
#include "support/temp_dir.h"
#include "support/x11_close.h"

namespace fs = std::filesystem;

namespace {

std::string Which(const std::string& tool) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    fs::path p = fs::path(dir) / tool;
    if (::access(p.c_str(), X_OK) == 0) return p.string();
  }
  return {};
}

bool WaitFor(const std::function<bool()>& ok, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (ok()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return ok();
}

// Share of pixels that are not black in a region of the virtual screen's XWD frame buffer file
// (32-bit pixels); a window that never drew stays black.
float LitShare(const fs::path& xwd, int x0, int y0, int x1, int y1) {
  const std::string d = test_support::Slurp(xwd);
  if (d.size() < 100) return 0;
  auto u32 = [&](size_t at) {
    const auto* b = reinterpret_cast<const unsigned char*>(d.data() + at);
    return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | uint32_t(b[3]);
  };
  const uint32_t header = u32(0), width = u32(16), height = u32(20), bpp = u32(44), bytesPerLine = u32(48),
                 colours = u32(76);
  if (bpp != 32) return 0;
  const size_t base = header + size_t(colours) * 12;
  size_t lit = 0, total = 0;
  for (int y = y0; y < y1 && y < static_cast<int>(height); y += 3)
    for (int x = x0; x < x1 && x < static_cast<int>(width); x += 3) {
      const size_t at = base + size_t(y) * bytesPerLine + size_t(x) * 4;
      if (at + 4 > d.size()) return 0;
      uint32_t px;
      std::memcpy(&px, d.data() + at, 4);
      ++total;
      if ((px & 0xffffff) != 0) ++lit;
    }
  return total ? static_cast<float>(lit) / static_cast<float>(total) : 0;
}

std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    ::pclose(p);
  }
  return out;
}

// A virtual X server of one screen size on a display number no other server holds; stopped at scope end.
class VirtualScreen {
 public:
  VirtualScreen(const std::string& xvfb, const std::string& size, int from) : dir_("xvfb") {
    int number = from;
    while (fs::exists("/tmp/.X11-unix/X" + std::to_string(number)) || fs::exists("/tmp/.X" + std::to_string(number) + "-lock"))
      ++number;
    display_ = ":";  // appended, not ":" + ...: GCC 12 warns falsely about that form
    display_ += std::to_string(number);
    server_.emplace(std::vector<std::string>{xvfb, display_, "-screen", "0", size + "x24", "-fbdir", dir_.path().string(),
                                             "-nolisten", "tcp"},
                    std::vector<std::string>{}, dir_.path() / "xvfb.log");
    ready_ = server_->started() && WaitFor([&] { return fs::exists("/tmp/.X11-unix/X" + std::to_string(number)); }, 10);
  }
  bool ready() const { return ready_; }
  const std::string& display() const { return display_; }
  const fs::path& dir() const { return dir_.path(); }
  std::string log() const { return test_support::Slurp(dir_.path() / "xvfb.log"); }

 private:
  test_support::TempDir dir_;
  std::string display_;
  std::optional<test_support::Child> server_;
  bool ready_ = false;
};

// The environment of a game under a virtual server: SDL's software renderer (no GPU there), no sound card.
// In the sanitizer build the game's exit-time leak check is off: what it reports there was allocated by
// the X11 and desktop-bus libraries SDL loads and unloads itself; every other sanitizer check stays on.
std::vector<std::string> GameEnv(const std::string& display) {
  return {"DISPLAY=" + display, "SDL_RENDER_DRIVER=software", "SDL_AUDIODRIVER=dummy",
          "ASAN_OPTIONS=halt_on_error=1:detect_leaks=0:detect_stack_use_after_return=1"};
}

std::string Trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

}  // namespace

TEST(WindowSmoke, StartsDrawsTakesAClickAndQuitsOnACloseRequest) {
  const std::string xvfb = Which("Xvfb"), xdotool = Which("xdotool");
  if (xvfb.empty() || xdotool.empty()) GTEST_SKIP() << "needs Xvfb and xdotool (Debian packages xvfb, xdotool)";
  const fs::path game = fs::path(SPANFOLK_TEST_BINARY_DIR) / "spanfolk-bridges";
  ASSERT_TRUE(fs::exists(game)) << game;

  VirtualScreen screen(xvfb, "800x1400", 90 + static_cast<int>(::getpid() % 400));
  ASSERT_TRUE(screen.ready()) << screen.log();
  const std::string& display = screen.display();
  const fs::path& dir = screen.dir();

  const fs::path log = dir / "game.log";
  test_support::Child app({game.string(), "--level", "1", "--log-input"}, GameEnv(display), log);
  ASSERT_TRUE(app.started());
  ASSERT_TRUE(WaitFor([&] { return test_support::Slurp(log).find("Window: first frame shown") != std::string::npos; }, 20))
      << test_support::Slurp(log);

  std::string id = Shell("DISPLAY=" + display + " " + xdotool + " search --sync --name 'Spanfolk Bridges' 2>/dev/null | head -1");
  while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
  ASSERT_FALSE(id.empty()) << test_support::Slurp(log);
  const unsigned long window = std::stoul(id);

  // Drawn: the middle of the window's area on the screen is lit (a missing sprite still draws magenta).
  EXPECT_TRUE(WaitFor([&] { return LitShare(dir / "Xvfb_screen0", 140, 160, 660, 1240) > 0.9f; }, 10));

  // A click in the middle of the window reaches the game's pointer (y counted from the bottom).
  Shell("DISPLAY=" + display + " " + xdotool + " mousemove --window " + id + " 360 640 click 1");
  EXPECT_TRUE(WaitFor([&] { return test_support::Slurp(log).find("Input: pointer down at (360, 640)") != std::string::npos; }, 10))
      << test_support::Slurp(log);
  EXPECT_TRUE(WaitFor([&] { return test_support::Slurp(log).find("Input: pointer up at (360, 640)") != std::string::npos; }, 10));

  ASSERT_TRUE(test_support::SendCloseRequest(display, window));
  EXPECT_EQ(app.Wait(20), 0) << test_support::Slurp(log);
  EXPECT_NE(test_support::Slurp(log).find("Closed after"), std::string::npos);
}

// The window's replay of a solution aims through the game's view at the window's own size: on screens
// where the window is made smaller than 720 x 1280 (310 x 552 on 800 x 600, 558 x 993 on 1920 x 1080)
// levels 1-3 are won, on a machine that reports no network. The levels play side by side, one window each.
TEST(WindowSmoke, ReplaysOfLevelsOneToThreeWinOnOtherScreenSizes) {
  const std::string xvfb = Which("Xvfb"), xdotool = Which("xdotool");
  if (xvfb.empty() || xdotool.empty()) GTEST_SKIP() << "needs Xvfb and xdotool (Debian packages xvfb, xdotool)";
  const fs::path game = fs::path(SPANFOLK_TEST_BINARY_DIR) / "spanfolk-bridges";
  ASSERT_TRUE(fs::exists(game)) << game;

  struct Run {
    std::string size;
    int level;
    fs::path log;
    std::unique_ptr<test_support::Child> app;
  };
  std::vector<std::unique_ptr<VirtualScreen>> screens;
  std::vector<Run> runs;
  int from = 500 + static_cast<int>(::getpid() % 400);
  for (const std::string size : {"800x600", "1920x1080"}) {
    screens.push_back(std::make_unique<VirtualScreen>(xvfb, size, from));
    const VirtualScreen& screen = *screens.back();
    ASSERT_TRUE(screen.ready()) << size << ": " << screen.log();
    from = std::stoi(screen.display().substr(1)) + 1;
    for (int level = 1; level <= 3; ++level) {
      const std::string n = std::to_string(level);
      const fs::path solution = engine::AssetStore::Root() / "Solutions" / ("Level" + n + ".json");
      Run run{size, level, screen.dir() / ("level" + n + ".log"), nullptr};
      auto env = GameEnv(screen.display());
      env.push_back("SPANFOLK_NETWORK_REACHABILITY=unreachable");
      run.app = std::make_unique<test_support::Child>(
          std::vector<std::string>{game.string(), "--level", n, "--solution", solution.string(), "--fps", "30"}, env, run.log);
      ASSERT_TRUE(run.app->started());
      runs.push_back(std::move(run));
    }
  }
  for (Run& run : runs) {
    const std::string what = run.size + " level " + std::to_string(run.level);
    EXPECT_TRUE(WaitFor([&] { return test_support::Slurp(run.log).find("Replay: ") != std::string::npos; }, 90))
        << what << ": " << test_support::Slurp(run.log);
    EXPECT_NE(test_support::Slurp(run.log).find("Replay: every stage crossed"), std::string::npos)
        << what << ": " << test_support::Slurp(run.log);
  }
  for (Run& run : runs) {
    const std::string& display = screens[run.size == "800x600" ? 0 : 1]->display();
    const std::string id = Trimmed(Shell("DISPLAY=" + display + " " + xdotool + " search --all --pid " +
                                         std::to_string(run.app->pid()) + " --name 'Spanfolk Bridges' 2>/dev/null | head -1"));
    ASSERT_FALSE(id.empty()) << run.size << " level " << run.level;
    ASSERT_TRUE(test_support::SendCloseRequest(display, std::stoul(id)));
    EXPECT_EQ(run.app->Wait(20), 0) << test_support::Slurp(run.log);
  }
}
