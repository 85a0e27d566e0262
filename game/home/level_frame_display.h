#pragma once
// The level road of the home screen: the label, one icon per slot of the player's level group with
// the mini-game stops, and the two background colours, all computed once at start.
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/reflect/type_info.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace Spanfolk::Home::HomeUI {

class LevelFrameDisplay : public engine::Behaviour {
 public:
  engine::Ref<engine::Text> text_level;
  engine::Ref<engine::SceneObject> imgGroup_iconLevel;
  engine::Ref<engine::Image> preb_levelIcon;
  engine::Sprite spr_iconCurrent, spr_iconDone, spr_iconLocked;
  engine::Ref<engine::Image> currentBg, nextBg;
  std::vector<std::string> bgColor{"#FFFFFF", "#EA67D7", "#B5DE40", "#F36780"};

  void Start() override;

  static void Reflect(engine::Fields<LevelFrameDisplay>& f) {
    f.Field("text_level", &LevelFrameDisplay::text_level)
        .Field("imgGroup_iconLevel", &LevelFrameDisplay::imgGroup_iconLevel)
        .Field("preb_levelIcon", &LevelFrameDisplay::preb_levelIcon)
        .Field("spr_iconCurrent", &LevelFrameDisplay::spr_iconCurrent)
        .Field("spr_iconDone", &LevelFrameDisplay::spr_iconDone)
        .Field("spr_iconLocked", &LevelFrameDisplay::spr_iconLocked)
        .Field("currentBg", &LevelFrameDisplay::currentBg)
        .Field("nextBg", &LevelFrameDisplay::nextBg)
        .Field("bgColor", &LevelFrameDisplay::bgColor);
  }

 private:
  void ColourBackground(engine::Image* image, size_t index);
};

}  // namespace Spanfolk::Home::HomeUI
