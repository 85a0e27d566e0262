#pragma once
// A scene run without a window, for screenshots of screens other than a level: loads `scene` (the app's
// first scene, "Splash", for instance) in a fresh world, optionally sets the record first, presses the
// buttons named by `press` after the first frame, runs 1/60 s frames up to `at` seconds of game time
// (following the scene loads the scene itself makes) and captures that frame through the software
// renderer.
#include <optional>
#include <string>
#include <vector>

namespace Spanfolk::Gameplay::Development {

struct SceneShot {
  std::string scene;
  std::optional<int> level;           // the record's CurrentLevel; also ends the first run
  std::optional<std::string> next;    // NextLevelToLoad: "minigame" or "bridge"
  std::vector<std::string> press;     // objects whose buttons are pressed, in order
  double at = 0.5;                    // seconds of game time
  std::string screenshot;             // PNG path; empty: no capture
  bool useDataFolder = false;         // else a fresh temporary one
};

// Exit status: 0 captured (or run), 2 bad input (unknown scene, a press that finds no button, no
// renderer, a file that cannot be written), with one error line.
int RunSceneHeadless(const SceneShot& shot);

}  // namespace Spanfolk::Gameplay::Development
