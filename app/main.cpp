// The game executable. Until the window layer lands it runs the game headless for a few seconds.
// `--headless --level N [--solution FILE]` plays one bridge level at fixed steps and prints one JSON line.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <thread>

#include "engine/assets/scene_manager.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/prefs/data_folder.h"
#include "engine/prefs/prefs.h"
#include "game/gameplay/development/headless_player.h"
#include "game/home/data_manager.h"

int main(int argc, char** argv) {
  double seconds = 3.0;
  bool headless = false, haveData = false;
  std::optional<int> level;
  std::optional<std::string> solution;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--data") == 0 && i + 1 < argc) {
      engine::DataFolder::SetOverride(argv[++i]);
      haveData = true;
    } else if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
      seconds = std::atof(argv[++i]);
    } else if (std::strcmp(argv[i], "--headless") == 0) {
      headless = true;
    } else if (std::strcmp(argv[i], "--level") == 0 && i + 1 < argc) {
      char* end = nullptr;
      long n = std::strtol(argv[++i], &end, 10);
      if (!end || *end || n < 1 || n > 100000) {
        engine::LogError(std::string("--level takes a level number, not ") + argv[i]);
        return 2;
      }
      level = static_cast<int>(n);
    } else if (std::strcmp(argv[i], "--solution") == 0 && i + 1 < argc) {
      solution = argv[++i];
    } else {
      engine::LogError(std::string("Unknown argument: ") + argv[i] +
                       " (use --data DIR, --seconds S, --headless --level N [--solution FILE])");
      return 2;
    }
  }
  if (headless || level || solution) {
    if (!headless || !level) {
      engine::LogError("Use --headless --level N [--solution FILE] [--data DIR]");
      return 2;
    }
    return Spanfolk::Gameplay::Development::RunHeadless(*level, solution, haveData, std::cout);
  }

  engine::Log("Spanfolk Bridges " SPANFOLK_VERSION ": no window yet, running headless for " +
              std::to_string(seconds) + " s (data in " + engine::DataFolder::Path().string() + ")");
  engine::World world;
  auto& scenes = world.scenes();
  const auto& list = scenes.buildList();
  if (!list.empty()) scenes.LoadSceneNow(list.front());
  using Spanfolk::Home::GameManager::DataManager;
  engine::Log("Player record: level " + std::to_string(DataManager::CurrentLevel()) + ", next '" +
              DataManager::NextLevelToLoad() + "', coins " + std::to_string(DataManager::Coin()));
  using clock = std::chrono::steady_clock;
  const auto frame = std::chrono::microseconds(16667);
  const auto end = clock::now() + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(seconds));
  auto next = clock::now();
  while (clock::now() < end && !world.quitRequested()) {
    world.GuardedFrame();  // a frame that throws is logged; the game goes on
    next += frame;
    std::this_thread::sleep_until(next);
  }
  world.Quit();
  engine::Log("Headless run finished after " + std::to_string(world.time().frameCount) + " frames in scene '" +
              scenes.activeScene().name + "'");
  return 0;
}
