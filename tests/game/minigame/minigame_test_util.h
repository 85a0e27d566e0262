#pragma once
// Shared pieces of the mini-game tests: an assets root that is the shipped one plus test templates,
// a main camera, pointer presses at world points, and frame stepping.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "engine/assets/asset_store.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/net/reachability.h"
#include "engine/platform/haptics.h"
#include "engine/render/camera.h"
#include "support/temp_dir.h"

namespace minigame_test {

inline constexpr float kFrame = 0.02f;

inline void Steps(engine::World& w, int frames, float dt = kFrame) {
  for (int i = 0; i < frames; ++i) w.Step(dt);
}
inline void Seconds(engine::World& w, float seconds) { Steps(w, static_cast<int>(seconds / kFrame + 0.5f)); }

// The shipped assets seen through links, with the mini-game templates replaced by the test's own:
// "Resources/Minigame" holds links to the shipped items and sprites but no MinigameN.json unless a test
// writes one. A file a test writes replaces the link, never the shipped file.
class LinkedAssets {
 public:
  LinkedAssets() : dir_("mgassets") {
    namespace fs = std::filesystem;
    const fs::path real = engine::AssetStore::Root();
    for (const auto& top : fs::directory_iterator(real)) {
      if (top.path().filename() == "Resources") continue;
      fs::create_directory_symlink(top.path(), dir_.path() / top.path().filename());
    }
    fs::create_directories(dir_.path() / "Resources" / "Minigame");
    for (const auto& e : fs::directory_iterator(real / "Resources")) {
      if (e.path().filename() == "Minigame") continue;
      Link(e.path(), dir_.path() / "Resources" / e.path().filename());
    }
    // Real folders with linked files, so a test's own file never writes through a link.
    if (fs::exists(real / "Resources" / "Minigame"))
      for (const auto& e : fs::recursive_directory_iterator(real / "Resources" / "Minigame")) {
        const fs::path to = dir_.path() / "Resources" / fs::relative(e.path(), real / "Resources");
        if (e.is_directory()) fs::create_directories(to);
        else if (e.path().parent_path() != real / "Resources" / "Minigame") fs::create_symlink(e.path(), to);
      }
    engine::AssetStore::SetRoot(dir_.path());
  }
  ~LinkedAssets() { engine::AssetStore::SetRoot({}); }
  LinkedAssets(const LinkedAssets&) = delete;
  LinkedAssets& operator=(const LinkedAssets&) = delete;

  // Writes a file under Resources, e.g. Write("Minigame/Minigame1.json", "{...}").
  void Write(const std::string& relative, const std::string& text) const {
    const std::filesystem::path to = dir_.path() / "Resources" / relative;
    if (std::filesystem::is_symlink(to)) std::filesystem::remove(to);
    dir_.Write("Resources/" + relative, text);
  }

 private:
  static void Link(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (std::filesystem::is_directory(from)) std::filesystem::create_directory_symlink(from, to);
    else std::filesystem::create_symlink(from, to);
  }
  test_support::TempDir dir_;
};

// Forces the network answer for one test.
class Network {
 public:
  explicit Network(bool reachable) { engine::Reachability::Force(reachable); }
  ~Network() { engine::Reachability::Force(std::nullopt); }
  void Set(bool reachable) { engine::Reachability::Force(reachable); }
};

// A fresh recording haptics backend for one test.
class Haptics {
 public:
  Haptics() { engine::Haptics::SetBackend(nullptr); }
  ~Haptics() { engine::Haptics::SetBackend(nullptr); }
  size_t Count(engine::HapticPattern p) const {
    size_t n = 0;
    for (auto played : engine::Haptics::recording()->played()) n += played == p;
    return n;
  }
};

// A main camera looking at the origin.
inline engine::Camera* MakeCamera(engine::World& w, float orthographicSize = 10) {
  engine::SceneObject* obj = w.CreateObject("Main Camera");
  obj->SetTag("MainCamera");
  obj->transform().SetPosition({0, 0, -10});
  auto* cam = obj->AddComponent<engine::Camera>();
  cam->SetOrthographicSize(orthographicSize);
  return cam;
}

inline glm::vec2 ScreenOf(glm::vec2 world) {
  return glm::vec2(engine::Camera::main()->WorldToScreenPoint(glm::vec3(world, 0)));
}
inline engine::InputSystem& In(engine::World& w) { return w.GetSystem<engine::InputSystem>(); }
inline void PressAt(engine::World& w, glm::vec2 world) { In(w).Press(ScreenOf(world)); }
inline void MoveTo(engine::World& w, glm::vec2 world) { In(w).MoveTo(ScreenOf(world)); }

}  // namespace minigame_test
