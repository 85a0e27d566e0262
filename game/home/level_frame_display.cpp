/*
 * Draws the level road once, when the home screen starts. It reads the level and the next play
 * mode from the record, lets HomeRoad turn them into a label, icons and a colour index, and then
 * makes one copy of the icon template per entry and tints the two backgrounds. Later changes to
 * the record do not show until the component starts again.
 */
#include "game/home/level_frame_display.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/html_color.h"
#include "engine/ui/rect_transform.h"
#include "game/home/data_manager.h"
#include "game/home/home_road.h"

namespace Spanfolk::Home::HomeUI {

using GameManager::DataManager;

void LevelFrameDisplay::Start() {
  int level = DataManager::CurrentLevel();
  if (level < 1) {
    engine::LogWarning("Stored level " + std::to_string(level) + " is below 1; the road shows level 1");
    // Only the local copy is raised to 1; the record stays as it is.
    level = 1;
  }
  const std::string mode = DataManager::NextLevelToLoad();
  if (text_level) text_level->SetText(HomeRoad::Label(level, mode));

  if (preb_levelIcon && imgGroup_iconLevel) {
    // A total of 0 tells Icons that no last level is known, so the whole group is shown.
    const int total = DataManager::Instance ? DataManager::Instance->totalLevel : 0;
    const std::vector<RoadIcon> icons = HomeRoad::Icons(level, mode, total);
    const size_t count = icons.size();
    // Icons share the container's width; none grows past the template's own size.
    float side = 0;
    // Without a RectTransform on the container, side stays 0 and the icons keep their size.
    if (auto* group = imgGroup_iconLevel->GetComponent<engine::RectTransform>()) side = group->rect().size.x / static_cast<float>(count);
    size_t slot = 0;
    for (const RoadIcon& icon : icons) {
      engine::SceneObject* copy = world().Instantiate(preb_levelIcon->gameObject(), &imgGroup_iconLevel->transform());
      if (!copy) continue;
      copy->SetName(icon.name);
      // Lets the copy show even when the template itself is kept inactive.
      copy->SetActive(true);
      const std::string& sprite = icon.sprite == RoadIconSprite::Done      ? spr_iconDone
                                  : icon.sprite == RoadIconSprite::Current ? spr_iconCurrent
                                                                           : spr_iconLocked;
      if (auto* image = copy->GetComponent<engine::Image>()) image->sprite = sprite;
      // Spread along the container in creation order; a stop is drawn smaller than a level.
      if (auto* rect = copy->GetComponent<engine::RectTransform>()) {
        // Each icon is anchored at the middle of its share: with 6 icons the first sits at 0.5 /
        // 6, about 0.083 of the width, and the last at about 0.917.
        const float x = (static_cast<float>(slot) + 0.5f) / static_cast<float>(count);
        rect->SetAnchors({x, 0.5f}, {x, 0.5f});
        rect->SetAnchoredPosition({0, 0});
        const glm::vec2 size = rect->sizeDelta();
        // Both sides shrink by one factor, which keeps the shape: in a share of 100 units, a 200
        // by 200 icon becomes 92 by 92.
        if (side > 0 && size.x > side * 0.92f) rect->SetSizeDelta(size * (side * 0.92f / size.x));
        if (icon.minigame) copy->transform().SetLocalScale({0.7f, 0.7f, 1});
      }
      // Counts only copies that were made, so a failed one leaves its gap at the end of the row.
      ++slot;
    }
  }

  // ColourBackground indexes bgColor without a check of its own, so the size must be settled here.
  if (bgColor.size() < 4) {
    engine::LogWarning("LevelFrameDisplay: bgColor needs four colours, has " + std::to_string(bgColor.size()) +
                       "; backgrounds keep their colour");
    return;
  }
  const int k = HomeRoad::BackgroundIndex(level);
  ColourBackground(currentBg.get(), static_cast<size_t>(k));
  // After the last colour the next background wraps round: level 4 has k = 3 and takes colour 0.
  ColourBackground(nextBg.get(), k == 3 ? 0 : static_cast<size_t>(k + 1));
}

void LevelFrameDisplay::ColourBackground(engine::Image* image, size_t index) {
  if (!image) return;
  glm::vec4 colour;
  if (!engine::ParseHtmlColor(bgColor[index], colour)) {
    engine::LogWarning("LevelFrameDisplay: colour \"" + bgColor[index] + "\" does not parse; the background stays as it is");
    return;
  }
  // Any alpha in the parsed colour is overridden, so the background is opaque.
  colour.a = 1;
  image->SetColor(colour);
}

SPANFOLK_REGISTER_COMPONENT(LevelFrameDisplay);

}  // namespace Spanfolk::Home::HomeUI
