// The gameplay screen's buttons: the start button's checks in their order, the level label, the touch
// switch during drags, and the fast-forward switch while the hero walks.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/net/reachability.h"
#include "engine/ui/button.h"
#include "engine/ui/toggle.h"
#include "game/gameplay/character/character_controller.h"
#include "game/gameplay/check_road_trail.h"
#include "game/home/connectivity_manager.h"
#include "game/ultils/cheat_setting.h"
#include "gameplay_ui_fixture.h"

namespace gameplay_ui {
namespace {

using Spanfolk::Gameplay::Character::CharacterController;
using Spanfolk::Home::GameManager::ConnectivityManager;

class GameplayButtons : public GameplayUiTest {};

TEST(GameplayStart, ChecksTheNetworkFirstThenTheRoad) {
  struct Case {
    bool online, road;
    bool panel, roadChecked, walks;
  };
  const Case cases[] = {{false, true, true, false, false}, {false, false, true, false, false},
                        {true, false, false, true, false}, {true, true, false, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "online " << c.online << ", road " << c.road);
    test_support::TempDataFolder fresh;
    engine::World w{std::make_unique<engine::ManualClock>()};
    HeadlessPlayer p{w};
    std::string error;
    ASSERT_TRUE(p.Begin(1, error)) << error;
    ASSERT_TRUE(p.WaitFrames([] { return Spanfolk::Gameplay::Development::StageTakesPieces(0); }, 500));
    if (c.road) {
      Spanfolk::Gameplay::Development::StageResult r;
      ASSERT_TRUE(p.PlaceStage(0, {{{ObjectType::ROAD_HORIZONTAL, {0, 0}}}}, r, error)) << error;
    }
    engine::Reachability::Force(c.online);
    engine::LogCapture log;
    auto* hero = CharacterController::Instance.get();
    const glm::vec3 before = hero->transform().position();
    UIManager::Instance->OnStartButton();
    p.Frame();
    EXPECT_EQ(ConnectivityManager::Instance->panel_main->activeSelf(), c.panel);
    // A failed road check says so; a passed one starts the walk.
    EXPECT_EQ(log.Contains("Cant found path") || hero->isWalking, c.roadChecked);
    EXPECT_EQ(hero->isWalking, c.walks);
    EXPECT_EQ(UIManager::Instance->inventory->activeSelf(), !c.walks);
    if (!c.walks) EXPECT_EQ(hero->transform().position().x, before.x);
    ConnectivityManager::Instance->TurnOffPanel();
    w.Quit();
  }
}

TEST_F(GameplayButtons, LabelMarkersTouchSwitchAndUndoButtonState) {
  Load(3);
  UIManager& ui = *UIManager::Instance;
  EXPECT_EQ(ui.currentLevel->GetText(), "LEVEL 3");
  // One stage marker per stage of the level (two here, of the five the scene has), none lit yet.
  ASSERT_EQ(ui.bridgeLevelFrame.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(ui.bridgeLevelFrame[i]->transform().parent()->gameObject().activeSelf(), i < 2) << i;
    EXPECT_FALSE(ui.bridgeLevelFrame[i]->activeSelf()) << i;
  }
  ui.OnFinishBridge(0);
  EXPECT_TRUE(ui.bridgeLevelFrame[0]->activeInHierarchy());
  ASSERT_FALSE(ui.raycastTargetButtons.empty());
  ui.DisableRaycastTarget();
  ui.DisableRaycastTarget();
  for (auto& img : ui.raycastTargetButtons) EXPECT_FALSE(img->raycastTarget);
  ui.EnableRaycastTarget();
  for (auto& img : ui.raycastTargetButtons) EXPECT_TRUE(img->raycastTarget);

  EXPECT_FALSE(ui.btn_undo->IsInteractable());  // nothing to take back yet
  DragFromStrip(ObjectType::ROAD_HORIZONTAL, {0, 1});
  Frames(1);
  EXPECT_TRUE(ui.btn_undo->IsInteractable());
  TapWidget(ui.btn_undo->gameObject());
  EXPECT_TRUE(Stage().allBuiltObject.empty());
  EXPECT_FALSE(ui.btn_undo->IsInteractable());
}

// A level of three, four or five stages shows that many markers, centred on the row.
TEST(GameplayStageMarkers, EveryStageOfALongLevelHasItsMarkerCentred) {
  test_support::TempDataFolder data;
  engine::Screen::SetSize(720, 1280);
  const struct {
    int level, stages;
  } cases[] = {{11, 3}, {33, 4}, {38, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    engine::World world{std::make_unique<engine::ManualClock>()};
    HeadlessPlayer player{world};
    std::string error;
    ASSERT_TRUE(player.Begin(c.level, error)) << error;
    ASSERT_TRUE(player.WaitFrames([] { return Spanfolk::Gameplay::Development::StageTakesPieces(0); }, 500));
    UIManager& ui = *UIManager::Instance;
    ASSERT_EQ(ui.bridgeLevelFrame.size(), 5u);
    float sum = 0;
    int shown = 0;
    for (int i = 0; i < 5; ++i) {
      engine::SceneObject& marker = ui.bridgeLevelFrame[i]->transform().parent()->gameObject();
      EXPECT_EQ(marker.activeSelf(), i < c.stages) << i;
      if (!marker.activeSelf()) continue;
      ++shown;
      sum += marker.GetComponent<engine::RectTransform>()->anchoredPosition().x;
    }
    EXPECT_EQ(shown, c.stages);
    EXPECT_NEAR(sum, 0, 0.01f);  // centred
    ui.OnFinishBridge(c.stages - 1);
    EXPECT_TRUE(ui.bridgeLevelFrame[c.stages - 1]->activeInHierarchy());
    world.Quit();
  }
  engine::Screen::ResetSize();
}

// Without a road between the banks the start button is grey, not a darker green, and a press on it runs
// a trail along the road as far as it gets; with the road done it takes its colour back.
TEST_F(GameplayButtons, StartWithoutARoadIsGreyAndAPressShowsHowFarTheRoadGets) {
  Load(3);
  engine::SceneObject& go = *GameplayController::Instance->obj_btnGo;
  auto* image = go.GetComponent<engine::Image>();
  DragFromStrip(ObjectType::ROAD_HORIZONTAL, {0, 1});
  Frames(FramesFor(1.5f));  // the trails of the drop's own check have run out
  ASSERT_EQ(Stage().allBuiltObject.size(), 1u);
  ASSERT_TRUE(world.FindObjectsOfType<Spanfolk::Gameplay::CheckRoadTrail>().empty());
  const glm::vec4 off = image->DrawColor(1);
  EXPECT_NEAR(off.r, off.g, 0.01f);
  EXPECT_NEAR(off.g, off.b, 0.01f);

  TapWidget(go);
  EXPECT_FALSE(Spanfolk::Gameplay::Character::CharacterController::Instance->isWalking);
  const auto trails = world.FindObjectsOfType<Spanfolk::Gameplay::CheckRoadTrail>();
  ASSERT_EQ(trails.size(), 1u);
  const glm::vec2 bank(Stage().roadComponents.front().startPoint->transform().position());
  EXPECT_EQ(trails[0]->destinations, (std::vector<glm::vec2>{bank, Origin() + glm::vec2(2, 1)}));

  DragFromStrip(ObjectType::ROAD_HORIZONTAL, {2, 1});
  DragFromStrip(ObjectType::ROAD_HORIZONTAL, {4, 1});
  Frames(2);
  ASSERT_TRUE(go.GetComponent<engine::Button>()->IsInteractable());
  const glm::vec4 on = image->DrawColor(1);
  EXPECT_GT(on.g - on.r, 0.2f) << "green again";
}

TEST_F(GameplayButtons, FastForwardDoublesTheSpeedWhileTheHeroWalksAndReplayEndsIt) {
  Load(3);
  UIManager& ui = *UIManager::Instance;
  EXPECT_FALSE(ui.tgl_fastForward->gameObject().activeSelf());
  // A road the hero falls through: the walk lasts until the break.
  DragFromStrip(ObjectType::ROAD_HORIZONTAL, {0, 1});
  DragFromStrip(ObjectType::ROAD_HORIZONTAL, {2, 1});
  DragFromStrip(ObjectType::ROAD_HORIZONTAL, {4, 1});
  ui.OnStartButton();
  Frames(2);
  ASSERT_TRUE(ui.tgl_fastForward->gameObject().activeSelf());
  TapWidget(ui.tgl_fastForward->gameObject());
  EXPECT_FLOAT_EQ(engine::Time::timeScale(), 2);
  GameplayController::Instance->OnReplay();
  Frames(2);
  EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1);
  EXPECT_FALSE(ui.tgl_fastForward->isOn());
  EXPECT_FALSE(ui.tgl_fastForward->gameObject().activeSelf());
}


TEST_F(GameplayButtons, AnEarnedSkipFliesTheHeroOverWithTheControlsHidden) {
  Load(1);
  UIManager& ui = *UIManager::Instance;
  auto* skip = ui.btnGroupGameplay->transform().Find("BtnSkip");
  ASSERT_NE(skip, nullptr);
  TapWidget(skip->gameObject());  // no ad filled: no video, no reward
  Frames(1);
  EXPECT_TRUE(ui.inventory->activeSelf());
  EXPECT_FALSE(Spanfolk::Gameplay::Character::CharacterController::Instance->isBusy);

  Spanfolk::Ultils::CheatSetting::cheatOn = true;
  Spanfolk::Ultils::CheatSetting::rewardAdsOn = false;
  TapWidget(skip->gameObject());
  Spanfolk::Ultils::CheatSetting::cheatOn = false;
  Spanfolk::Ultils::CheatSetting::rewardAdsOn = true;
  Frames(1);
  EXPECT_FALSE(ui.inventory->activeSelf());
  EXPECT_FALSE(ui.btnGroupGameplay->activeSelf());
  EXPECT_FALSE(ui.btn_replay->activeSelf());
  EXPECT_FALSE(DraggingManager::Instance->canDrag);
}

// A finger that leaves the window mid-drag lets go off the grid: the piece goes back to its stack.
TEST_F(GameplayButtons, ADragLeavingTheWindowEndsOffTheGrid) {
  Load(1);
  ItemSlot* roads = Slot(ObjectType::ROAD_HORIZONTAL);
  const glm::vec2 from = Centre(roads->gameObject()), over = DropScreen(ObjectType::ROAD_HORIZONTAL, {0, 0});
  input().Press(from);
  Frames(1);
  input().MoveTo(from + glm::vec2(0, PixelsPerUnit()));
  Frames(1);
  input().MoveTo(over);
  Frames(2);
  ASSERT_TRUE(DraggingManager::Instance->objIsInGrid);
  input().Release({-40, over.y});
  Frames(1);
  EXPECT_TRUE(Stage().allBuiltObject.empty());
  EXPECT_EQ(roads->currentStack(), 2);
  EXPECT_FALSE(DraggingManager::Instance->isDrag);
}

}  // namespace
}  // namespace gameplay_ui
