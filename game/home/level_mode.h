#pragma once
// What the play button and the end of a level start next; the only values stored under "LEVEL_TO_LOAD".
#include <string>

namespace Spanfolk::Home::GameManager {

class LevelMode {
 public:
  static inline const std::string BRIDGE_BUILDING = "mode_bridge_build";
  static inline const std::string MINIGAME = "mode_minigame";
};

}  // namespace Spanfolk::Home::GameManager
