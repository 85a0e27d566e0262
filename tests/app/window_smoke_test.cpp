// The real game in a real window under a virtual X server: it starts, draws, takes a click through the
// window system, and quits with status 0 on a close request. Skipped when Xvfb or xdotool is missing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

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

}  // namespace

TEST(WindowSmoke, StartsDrawsTakesAClickAndQuitsOnACloseRequest) {
  const std::string xvfb = Which("Xvfb"), xdotool = Which("xdotool");
  if (xvfb.empty() || xdotool.empty()) GTEST_SKIP() << "needs Xvfb and xdotool (Debian packages xvfb, xdotool)";
  const fs::path game = fs::path(SPANFOLK_TEST_BINARY_DIR) / "spanfolk-bridges";
  ASSERT_TRUE(fs::exists(game)) << game;

  int number = 90 + static_cast<int>(::getpid() % 400);
  while (fs::exists("/tmp/.X11-unix/X" + std::to_string(number)) || fs::exists("/tmp/.X" + std::to_string(number) + "-lock"))
    ++number;
  std::string display = ":";
  display += std::to_string(number);
  test_support::TempDir dir("xvfb");
  test_support::Child server({xvfb, display, "-screen", "0", "800x1400x24", "-fbdir", dir.path().string(), "-nolisten", "tcp"}, {},
               dir.path() / "xvfb.log");
  ASSERT_TRUE(server.started());
  ASSERT_TRUE(WaitFor([&] { return fs::exists("/tmp/.X11-unix/X" + std::to_string(number)); }, 10))
      << test_support::Slurp(dir.path() / "xvfb.log");

  const fs::path log = dir.path() / "game.log";
  // SDL's software renderer: a virtual server has no GPU. In the sanitizer build the game's exit-time
  // leak check is off: what it reports there was allocated by the X11 and desktop-bus libraries SDL
  // loads and unloads itself; every other sanitizer check stays on.
  test_support::Child app({game.string(), "--level", "1", "--log-input"},
            {"DISPLAY=" + display, "SDL_RENDER_DRIVER=software",
             "ASAN_OPTIONS=halt_on_error=1:detect_leaks=0:detect_stack_use_after_return=1"},
            log);
  ASSERT_TRUE(app.started());
  ASSERT_TRUE(WaitFor([&] { return test_support::Slurp(log).find("Window: first frame shown") != std::string::npos; }, 20))
      << test_support::Slurp(log);

  std::string id = Shell("DISPLAY=" + display + " " + xdotool + " search --sync --name 'Spanfolk Bridges' 2>/dev/null | head -1");
  while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
  ASSERT_FALSE(id.empty()) << test_support::Slurp(log);
  const unsigned long window = std::stoul(id);

  // Drawn: the middle of the window's area on the screen is lit (a missing sprite still draws magenta).
  EXPECT_TRUE(WaitFor([&] { return LitShare(dir.path() / "Xvfb_screen0", 140, 160, 660, 1240) > 0.9f; }, 10));

  // A click in the middle of the window reaches the game's pointer (y counted from the bottom).
  Shell("DISPLAY=" + display + " " + xdotool + " mousemove --window " + id + " 360 640 click 1");
  EXPECT_TRUE(WaitFor([&] { return test_support::Slurp(log).find("Input: pointer down at (360, 640)") != std::string::npos; }, 10))
      << test_support::Slurp(log);
  EXPECT_TRUE(WaitFor([&] { return test_support::Slurp(log).find("Input: pointer up at (360, 640)") != std::string::npos; }, 10));

  ASSERT_TRUE(test_support::SendCloseRequest(display, window));
  EXPECT_EQ(app.Wait(20), 0) << test_support::Slurp(log);
  EXPECT_NE(test_support::Slurp(log).find("Closed after"), std::string::npos);
}
