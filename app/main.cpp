// The game executable. Until the window layer lands it runs the game headless for a few seconds.
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/assets/scene_manager.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/prefs/data_folder.h"

int main(int argc, char** argv) {
  double seconds = 3.0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--data") == 0 && i + 1 < argc) engine::DataFolder::SetOverride(argv[++i]);
    else if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) seconds = std::atof(argv[++i]);
  }
  engine::Log("Spanfolk Bridges " SPANFOLK_VERSION ": no window yet, running headless for " +
              std::to_string(seconds) + " s (data in " + engine::DataFolder::Path().string() + ")");
  engine::World world(std::make_unique<engine::ManualClock>());
  auto& scenes = world.scenes();
  const auto& list = scenes.buildList();
  if (!list.empty()) scenes.LoadSceneNow(list.front());
  const float dt = 1.0f / 60.0f;
  for (double t = 0; t < seconds && !world.quitRequested(); t += dt) world.Step(dt);
  engine::Log("Headless run finished after " + std::to_string(world.time().frameCount) + " frames in scene '" +
              scenes.activeScene().name + "'");
  return 0;
}
