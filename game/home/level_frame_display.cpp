#include "game/home/level_frame_display.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/gameplay/back_ground.h"
#include "game/home/data_manager.h"
#include "game/home/home_road.h"
#include "game/home/home_widgets.h"

namespace Spanfolk::Home::HomeUI {

using GameManager::DataManager;

void LevelFrameDisplay::Start() {
  int level = DataManager::CurrentLevel();
  if (level < 1) {
    engine::LogWarning("Stored level " + std::to_string(level) + " is below 1; the road shows level 1");
    level = 1;
  }
  const std::string mode = DataManager::NextLevelToLoad();
  HomeWidgets::SetText(text_level.get(), HomeRoad::Label(level, mode));

  if (preb_levelIcon && imgGroup_iconLevel) {
    for (const RoadIcon& icon : HomeRoad::Icons(level, mode)) {
      engine::SceneObject* copy = world().Instantiate(*preb_levelIcon, &imgGroup_iconLevel->transform());
      if (!copy) continue;
      copy->SetName(icon.name);
      copy->SetActive(true);
      const std::string& sprite = icon.sprite == RoadIconSprite::Done      ? spr_iconDone
                                  : icon.sprite == RoadIconSprite::Current ? spr_iconCurrent
                                                                           : spr_iconLocked;
      HomeWidgets::SetSprite(copy, sprite);
    }
  }

  if (bgColor.size() < 4) {
    engine::LogWarning("LevelFrameDisplay: bgColor needs four colours, has " + std::to_string(bgColor.size()) +
                       "; backgrounds keep their colour");
    return;
  }
  const int k = HomeRoad::BackgroundIndex(level);
  ColourBackground(currentBg.get(), static_cast<size_t>(k));
  ColourBackground(nextBg.get(), k == 3 ? 0 : static_cast<size_t>(k + 1));
}

void LevelFrameDisplay::ColourBackground(engine::SceneObject* image, size_t index) {
  if (!image) return;
  glm::vec4 colour;
  if (!Gameplay::ParseHtmlColor(bgColor[index], colour)) {
    engine::LogWarning("LevelFrameDisplay: colour \"" + bgColor[index] + "\" does not parse; the background stays as it is");
    return;
  }
  colour.a = 1;
  HomeWidgets::SetColor(image, colour);
}

SPANFOLK_REGISTER_COMPONENT(LevelFrameDisplay);

}  // namespace Spanfolk::Home::HomeUI
