/*
 * Builds a scrollable grid with one slot for each level, mini-game and story scene, and loads the
 * scene behind the slot that is clicked. Start clones the slot template for each entry and then
 * lays the clones out; LateUpdate repeats the layout when the holder's width changes. A clicked
 * slot goes back through the published Instance, which loads either its story or its level.
 */
#include "game/home/development/level_manager.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/assets/asset_store.h"
#include "engine/assets/scene_manager.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/home/data_manager.h"
#include "game/home/home_road.h"
#include "game/publish.h"
#include "game/scene_names.h"
#include "game/ultils/cheat_setting.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_action.h"

namespace Spanfolk::Home::Development {

using GameManager::DataManager;

namespace {
// Mini-game and story slots are tinted so the kinds can be told apart in a long list.
constexpr glm::vec4 kMinigameTint{1.0f, 0.86f, 0.55f, 1};
constexpr glm::vec4 kStoryTint{0.72f, 0.86f, 1.0f, 1};
constexpr float kTitleMargin = 4;  // clear space either side of a slot's title

// Takes a null slot so that AddSlot's result can be passed straight in.
void Tint(LevelSlot* slot, const glm::vec4& color) {
  if (!slot) return;
  if (auto* image = slot->GetComponent<engine::Image>()) image->SetColor(color);
}
}  // namespace

void LevelManager::Awake() {
  Publish(*this, Instance);
}

// An empty title means that no mini-game follows level i; Start uses this as its test for adding a
// slot.
std::string LevelManager::MinigameTitle(int i) {
  if (!HomeUI::HomeRoad::MinigameFollows(i)) return {};
  // The first two titles carry no colon.
  return (i <= 10 ? "Minigame " : "Minigame: ") + std::to_string(HomeUI::HomeRoad::MinigameNumber(i));
}

void LevelManager::Start() {
  // Without a player record no ordinary levels are listed, but the mini-game and story passes
  // below still run.
  totalLevel = DataManager::Instance ? DataManager::Instance->totalLevel : 0;
  for (int i = 1; i <= totalLevel; ++i) {
    AddSlot(i, false, "Level: " + std::to_string(i));
    const std::string minigame = MinigameTitle(i);
    if (!minigame.empty()) Tint(AddSlot(i, true, minigame), kMinigameTint);
  }
  // A shipped mini-game whose bridge level is not shipped yet is still offered, after the rest, so it
  // can be played before the levels around it exist.
  for (int n = 1; n <= 1000; ++n) {
    const int level = FirstLevelBefore(n);
    // The files are expected to be numbered without gaps: the first missing number ends the
    // search.
    if (!std::filesystem::exists(engine::AssetStore::Root() / "Resources" / "Minigame" /
                                 ("Minigame" + std::to_string(n) + ".json")))
      break;
    // Mini-games at or below totalLevel belong to the first loop, so adding them here would list
    // them twice.
    if (level > totalLevel) Tint(AddSlot(level, true, MinigameTitle(level)), kMinigameTint);
  }
  int n = 0;
  for (const char* story : {SceneNames::kStory1, SceneNames::kStory2, SceneNames::kStory3, SceneNames::kStory4}) {
    // Counted before the build check, so a story keeps its number even when an earlier one is left
    // out.
    ++n;
    if (engine::Scenes().BuildIndexOf(story) < 0) continue;
    if (LevelSlot* slot = AddSlot(DataManager::CurrentLevel(), false, "Story " + std::to_string(n))) {
      slot->story = story;
      Tint(slot, kStoryTint);
    }
  }
  LayOutSlots();
}

void LevelManager::LateUpdate() {
  if (!levelPanel || !levelPanel->activeInHierarchy() || !levelHolder) return;
  const auto* holder = levelHolder->GetComponent<engine::RectTransform>();
  // The half-unit tolerance keeps rounding noise from causing a new layout every frame.
  if (holder && std::abs(holder->rect().size.x - laidOutWidth_) > 0.5f) LayOutSlots();
}

// Finds the largest n for which n slots and n + 1 gaps fit the width. If the gap were 10, a width
// of 640 and a minimum of 200 would give floor(630 / 210) = 3, and 3 * 200 + 4 * 10 is exactly
// 640. The negated test also catches a NaN minimum, and the result is at least 1, so callers can
// divide by it.
int LevelManager::ColumnsFor(float width, float minWidth) {
  if (!(minWidth > 0) || !std::isfinite(width)) return 1;
  return std::max(1, static_cast<int>(std::floor((width - kSlotGap) / (minWidth + kSlotGap))));
}

void LevelManager::LayOutSlots() {
  if (!levelHolder || !levelSlot) return;
  auto* holder = levelHolder->GetComponent<engine::RectTransform>();
  const auto* shape = levelSlot->GetComponent<engine::RectTransform>();
  if (!holder || !shape) return;
  // A slot is the template's size at least, and wide enough for the longest title.
  glm::vec2 least = shape->sizeDelta();
  for (engine::Transform* child : levelHolder->transform().children())
    if (const auto* slot = child->gameObject().GetComponent<LevelSlot>(); slot && slot->title)
      least.x = std::max(least.x, slot->title->preferredSize().x + 2 * kTitleMargin);
  const float width = holder->rect().size.x;
  const int columns = ColumnsFor(width, least.x);
  // Width left over after the gaps is shared equally among the columns. In a holder narrower than
  // one slot the minimum wins, and the slot runs past the edge rather than cutting its title.
  const float slotWidth = std::max(least.x, (width - static_cast<float>(columns + 1) * kSlotGap) / static_cast<float>(columns));
  int index = 0;
  for (engine::Transform* child : levelHolder->transform().children()) {
    auto* rect = child->gameObject().GetComponent<engine::RectTransform>();
    // Children without a rect take no index, so they leave no hole in the grid.
    if (!rect) continue;
    const int column = index % columns, row = index / columns;
    rect->SetSizeDelta({slotWidth, least.y});
    rect->SetAnchoredPosition({kSlotGap + static_cast<float>(column) * (slotWidth + kSlotGap),
                               -(kSlotGap + static_cast<float>(row) * (least.y + kSlotGap))});
    ++index;
  }
  // Rounds up so that a part-filled last row counts: 7 slots in 3 columns give (7 + 2) / 3 = 3
  // rows.
  const int rows = (index + columns - 1) / columns;
  holder->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Vertical,
                                    static_cast<float>(rows) * (least.y + kSlotGap) + kSlotGap);
  // The width this layout was made for, which LateUpdate compares with the current one.
  laidOutWidth_ = width;
}

// Gives the level that a mini-game follows. The first two are fixed at 3 and 8; from the third on,
// each odd and even pair shares q and moves nine levels further: 3 and 4 (q = 1) give 13 and 16, 5
// and 6 (q = 2) give 22 and 25. It must agree with HomeRoad's numbering, because Start takes the
// slot's title from MinigameTitle for this level.
int LevelManager::FirstLevelBefore(int minigame) {
  if (minigame <= 1) return 3;
  if (minigame == 2) return 8;
  const int q = (minigame - 1) / 2;
  return minigame % 2 == 1 ? 9 * q + 4 : 9 * q + 7;
}

LevelSlot* LevelManager::AddSlot(int level, bool isMinigame, const std::string& title) {
  if (!levelSlot || !levelHolder) return nullptr;
  engine::SceneObject* copy = world().Instantiate(*levelSlot, &levelHolder->transform());
  if (!copy) return nullptr;
  // Lets the template itself be kept inactive in the scene.
  copy->SetActive(true);
  LevelSlot* slot = copy->GetComponent<LevelSlot>();
  if (!slot) return nullptr;
  slot->thisLevel = level;
  slot->isMinigame = isMinigame;
  if (slot->title) slot->title->SetText(title);
  return slot;
}

void LevelManager::LoadStory(const std::string& story) {
  if (engine::Scenes().BuildIndexOf(story) < 0) {
    engine::LogWarning("Story scene \"" + story + "\" is not in this build; staying here");
    return;
  }
  engine::Scenes().LoadScene(story);
}

void LevelManager::LoadLevel(int level, bool isMinigame) {
  // LoadScene is given a scene name but no level, so the record has to hold the level before the
  // call.
  DataManager::SetCurrentLevel(level);
  const char* scene = isMinigame ? SceneNames::kMinigame : SceneNames::kGameplay;
  if (engine::Scenes().BuildIndexOf(scene) < 0) {
    engine::LogWarning(std::string("Scene \"") + scene + "\" is not in this build yet; staying here");
    return;
  }
  engine::Scenes().LoadScene(scene);
}

void LevelManager::OpenLevelPanel() {
  if (levelPanel) levelPanel->SetActive(true);
  LayOutSlots();
  // The toggles are set from CheatSetting at each opening, so they show values changed while the
  // panel was closed.
  if (rewardToggle) rewardToggle->SetIsOn(Ultils::CheatSetting::rewardAdsOn);
  if (interToggle) interToggle->SetIsOn(Ultils::CheatSetting::interAdsOn);
  if (debugToggle) debugToggle->SetIsOn(Ultils::CheatSetting::debugOn);
}

void LevelManager::CloseLevelPanel() {
  if (levelPanel) levelPanel->SetActive(false);
}

void LevelSlot::Start() {
  if (auto* button = GetComponent<engine::Button>()) button->onClick.Subscribe(this, [this] { LoadLevel(); });
}

void LevelSlot::LoadLevel() {
  if (!LevelManager::Instance) return;
  // A story name takes precedence: story slots also carry a level number, but it is not used to
  // load them, and the player's current level stays as it was.
  if (!story.empty()) LevelManager::Instance->LoadStory(story);
  else LevelManager::Instance->LoadLevel(thisLevel, isMinigame);
}

SPANFOLK_REGISTER_COMPONENT(LevelManager);
SPANFOLK_REGISTER_COMPONENT(LevelSlot);
SPANFOLK_UI_ACTION(LevelManager, OpenLevelPanel);
SPANFOLK_UI_ACTION(LevelManager, CloseLevelPanel);

}  // namespace Spanfolk::Home::Development
