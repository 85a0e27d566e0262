#pragma once
// The developer level select: one button per level and per mini-game; a press sets the player's level
// and loads the scene at once. After them one button per story scene of the build, which plays the
// story at once (seen or not) and returns to the player's current level. Opening the panel mirrors the cheat panel's switches on its toggles.
//
// The slots fill a grid inside `levelHolder`, the content of a vertical scroll view: as many columns of
// the template's width (or the longest title's) as the holder's width takes, the holder as tall as its
// rows, so any number of slots stays reachable on any screen shape. The grid is laid out again when the
// holder's width changes (a resized window).
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/reflect/type_info.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"

namespace Spanfolk::Home::Development {

class LevelSlot;

class LevelManager : public engine::Behaviour {
 public:
  static inline engine::Ref<LevelManager> Instance;

  int totalLevel = 0;
  engine::Ref<engine::SceneObject> levelHolder;
  engine::Ref<engine::SceneObject> levelSlot;
  engine::Ref<engine::SceneObject> levelPanel;
  engine::Ref<engine::Toggle> interToggle, rewardToggle, debugToggle;

  void Awake() override;
  void Start() override;
  void LateUpdate() override;

  void LoadLevel(int level, bool isMinigame);
  // Plays a story scene of the build now; the record is left as it is.
  void LoadStory(const std::string& story);
  void OpenLevelPanel();
  void CloseLevelPanel();

  // The title of the mini-game slot after level i, or "" when no mini-game follows it.
  static std::string MinigameTitle(int level);
  // The first bridge level after which mini-game `minigame` is played (3 for 1, 8 for 2, 13 for 3, ...).
  static int FirstLevelBefore(int minigame);

  // Places every slot under `levelHolder` in the grid and sizes the holder to its rows.
  void LayOutSlots();
  static constexpr float kSlotGap = 8;  // between slots and around the grid, in canvas units

  static void Reflect(engine::Fields<LevelManager>& f) {
    f.Field("levelHolder", &LevelManager::levelHolder)
        .Field("levelSlot", &LevelManager::levelSlot)
        .Field("levelPanel", &LevelManager::levelPanel)
        .Field("interToggle", &LevelManager::interToggle)
        .Field("rewardToggle", &LevelManager::rewardToggle)
        .Field("debugToggle", &LevelManager::debugToggle);
  }

 private:
  LevelSlot* AddSlot(int level, bool isMinigame, const std::string& title);
  // The grid's columns for a holder `width` units wide and slots at least `minWidth` wide.
  static int ColumnsFor(float width, float minWidth);

  float laidOutWidth_ = -1;  // the holder width of the last layout
};

class LevelSlot : public engine::Behaviour {
 public:
  engine::Ref<engine::Text> title;
  int thisLevel = 0;
  bool isMinigame = false;
  std::string story;  // a story slot: the story scene it plays

  void Start() override;
  void LoadLevel();

  static void Reflect(engine::Fields<LevelSlot>& f) {
    f.Field("title", &LevelSlot::title).Field("thisLevel", &LevelSlot::thisLevel).Field("isMinigame", &LevelSlot::isMinigame);
  }
};

}  // namespace Spanfolk::Home::Development
