#pragma once
// The real "GameplayScene" at a level, driven by pointer input on its widgets: a fresh data folder, a
// manual clock and fixed 0.02 s frames.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/time/time.h"
#include "engine/ui/rect_transform.h"
#include "game/gameplay/bridge_controller.h"
#include "game/gameplay/development/headless_player.h"
#include "game/gameplay/dragging_manager.h"
#include "game/gameplay/gameplay_controller.h"
#include "game/gameplay/ui/item_slot.h"
#include "game/gameplay/ui/item_view.h"
#include "game/gameplay/ui/ui_manager.h"
#include "game/gameplay/ui/ui_scrolling_inventory.h"
#include "test_support.h"

namespace gameplay_ui {

using Spanfolk::Data::ObjectType;
using Spanfolk::Gameplay::BridgeController;
using Spanfolk::Gameplay::DraggingManager;
using Spanfolk::Gameplay::GameplayController;
using Spanfolk::Gameplay::Development::HeadlessPlayer;
using Spanfolk::Gameplay::Development::PiecePlacement;
using Spanfolk::Gameplay::UI::ItemSlot;
using Spanfolk::Gameplay::UI::ItemView;
using Spanfolk::Gameplay::UI::UIManager;
using Spanfolk::Gameplay::UI::UIScrollingInventory;

inline int FramesFor(float seconds) { return static_cast<int>(seconds / HeadlessPlayer::kFrame + 0.5f); }

class GameplayUiTest : public ::testing::Test {
 protected:
  GameplayUiTest() { engine::Screen::SetSize(720, 1280); }
  ~GameplayUiTest() override {
    world.Quit();
    engine::Screen::ResetSize();
  }

  // Loads the level and waits until its first stage takes pieces.
  void Load(int level) {
    std::string error;
    ASSERT_TRUE(player.Begin(level, error)) << error;
    ASSERT_TRUE(player.WaitFrames([] { return Spanfolk::Gameplay::Development::StageTakesPieces(0); }, 500));
    Frames(FramesFor(0.6f));  // the opening fade and the strip's layout are done
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) player.Frame();
  }
  engine::InputSystem& input() { return world.GetSystem<engine::InputSystem>(); }
  static glm::vec2 Centre(engine::SceneObject& obj) {
    const auto c = obj.GetComponent<engine::RectTransform>()->GetWorldCorners();
    return glm::vec2(c[0] + c[2]) * 0.5f;
  }
  static glm::vec2 ScreenOf(glm::vec2 world) {
    return glm::vec2(engine::Camera::main()->WorldToScreenPoint(glm::vec3(world, 0)));
  }
  static float PixelsPerUnit() { return engine::Screen::height() / (2 * engine::Camera::main()->orthographicSize()); }
  static BridgeController& Stage() { return *GameplayController::Instance->currentBridgeController(); }
  static glm::vec2 Origin() { return Stage().grid->startPos; }
  static ItemSlot* Slot(ObjectType kind) { return ItemView::Instance->SlotOf(kind); }
  // The release point that lands `kind` with its start end at `start` (grid-relative).
  static glm::vec2 DropScreen(ObjectType kind, glm::vec2 start) {
    glm::vec2 target;
    std::string error;
    EXPECT_TRUE(Spanfolk::Gameplay::Development::DropPoint({kind, start}, Origin(), target, error)) << error;
    return ScreenOf(target - glm::vec2(0, DraggingManager::kFingerLift));
  }
  // A finger: down on the kind's slot, up out of the strip, across to the spot, released.
  void DragFromStrip(ObjectType kind, glm::vec2 start) {
    ItemSlot* slot = Slot(kind);
    ASSERT_TRUE(slot && slot->gameObject().activeInHierarchy());
    const glm::vec2 from = Centre(slot->gameObject()), to = DropScreen(kind, start);
    input().Press(from);
    Frames(1);
    const glm::vec2 pulled = from + glm::vec2(0, PixelsPerUnit());
    input().MoveTo(pulled);
    Frames(1);
    for (int k = 1; k <= 4; ++k) {
      input().MoveTo(pulled + (to - pulled) * (k / 4.0f));
      Frames(1);
    }
    input().Release(to);
    Frames(1);
  }
  void Tap(glm::vec2 screen) { player.Tap(screen); }
  void TapWidget(engine::SceneObject& obj) { player.Tap(Centre(obj)); }

  test_support::TempDataFolder data;
  engine::World world{std::make_unique<engine::ManualClock>()};
  HeadlessPlayer player{world};
};

}  // namespace gameplay_ui
