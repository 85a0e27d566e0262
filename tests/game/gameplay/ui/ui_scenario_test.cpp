// A whole level played through the gameplay screen's widgets alone, as a finger plays it: a plank
// pulled out of the strip and dropped over the gap, the start button, the walk, the end card, and its
// next button into the next level.
#include <gtest/gtest.h>

#include "engine/ui/button.h"
#include "game/gameplay/character/character_controller.h"
#include "game/gameplay/level_loader.h"
#include "game/gameplay/ui/endcard_manager.h"
#include "game/home/data_manager.h"
#include "gameplay_ui_fixture.h"

namespace gameplay_ui {
namespace {

using Spanfolk::Gameplay::LevelLoader;
using Spanfolk::Gameplay::Character::CharacterController;
using Spanfolk::Gameplay::UI::EndcardManager;
using Spanfolk::Home::GameManager::DataManager;

class UiScenario : public GameplayUiTest {};

TEST_F(UiScenario, LevelOneIsWonThroughTheWidgetsAndNextOpensLevelTwo) {
  Load(1);
  engine::SceneObject& go = *GameplayController::Instance->obj_btnGo;
  auto* start = go.GetComponent<engine::Button>();
  EXPECT_FALSE(start->IsInteractable());
  TapWidget(go);  // no road yet: nothing happens
  EXPECT_FALSE(CharacterController::Instance->isWalking);

  DragFromStrip(ObjectType::ROAD_HORIZONTAL, {0, 1});
  ASSERT_EQ(Stage().allBuiltObject.size(), 1u);
  EXPECT_EQ(Slot(ObjectType::ROAD_HORIZONTAL)->currentStack(), 1);
  Frames(2);
  ASSERT_TRUE(start->IsInteractable());
  engine::SceneObject* hand = go.transform().Find("HandGuide/Hand") ? &go.transform().Find("HandGuide/Hand")->gameObject() : nullptr;
  ASSERT_NE(hand, nullptr);
  EXPECT_TRUE(hand->activeInHierarchy());  // level 1 points at the start button

  TapWidget(go);
  ASSERT_TRUE(CharacterController::Instance->isWalking);
  EXPECT_FALSE(UIManager::Instance->inventory->activeSelf());

  EndcardManager& card = *EndcardManager::Instance;
  ASSERT_TRUE(player.WaitFrames([&] { return card.endcardIsShow; }, FramesFor(20)));
  EXPECT_EQ(DataManager::Coin(), 45);
  EXPECT_EQ(DataManager::CurrentLevel(), 2);
  Frames(FramesFor(2.5f));
  EXPECT_EQ(card.text_totalCoin->GetText(), "45");

  TapWidget(card.btn_nextLevel->gameObject());
  ASSERT_TRUE(player.WaitFrames([] { return LevelLoader::Instance && LevelLoader::Instance->currentLevel == 2; },
                                FramesFor(3)));
  Frames(2);
  EXPECT_EQ(UIManager::Instance->currentLevel->GetText(), "LEVEL 2");
  EXPECT_FALSE(EndcardManager::Instance->endcardIsShow);
}

}  // namespace
}  // namespace gameplay_ui
