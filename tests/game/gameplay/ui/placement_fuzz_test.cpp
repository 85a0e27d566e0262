// Random touches on every shipped level: taps, drags, double taps, slide and undo presses and replays,
// from a fixed seed, with two things checked after every frame while the stage is built: every piece of
// the stage's inventory is on the grid, in the finger, or counted in the strip, exactly once; and every
// placed piece lies inside the grid.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <sstream>

#include "engine/assets/asset_store.h"
#include "game/gameplay/buildobjects/build_object.h"
#include "game/gameplay/point.h"
#include "gameplay_ui_fixture.h"

namespace gameplay_ui {
namespace {

using Spanfolk::Gameplay::Point;
using Spanfolk::Gameplay::RectGrid;
using Spanfolk::Gameplay::Development::StripPoint;
using Spanfolk::Gameplay::BuildObjects::BuildObject;

constexpr ObjectType kKinds[] = {ObjectType::ROAD_HORIZONTAL,        ObjectType::ROAD_DIAGONAL_DOWN,
                                 ObjectType::ROAD_DIAGONAL_UP,       ObjectType::CONNECTION_VERTICAL,
                                 ObjectType::CONNECTION_HORIZONTAL,  ObjectType::CONNECTION_DIAGONAL_DOWN,
                                 ObjectType::CONNECTION_DIAGONAL_UP, ObjectType::BALLOON,
                                 ObjectType::WEIGHT};
constexpr int kGesturesPerLevel = 300;

std::vector<int> ShippedLevels() {
  std::vector<int> levels;
  for (int n = 1; std::filesystem::exists(engine::AssetStore::Root() / "Resources" / "Level" /
                                          ("Level" + std::to_string(n) + ".json"));
       ++n)
    levels.push_back(n);
  return levels;
}

bool Hanging(ObjectType k) { return k == ObjectType::BALLOON || k == ObjectType::WEIGHT; }

int OnGrid(const BridgeController& stage, ObjectType kind) {
  int n = 0;
  if (Hanging(kind)) {
    // Balloons and weights dropped on one point make one stack there.
    for (auto& [key, point] : stage.allPoints)
      if (point) n += kind == ObjectType::BALLOON ? point->balloonCount : point->weightCount;
    return n;
  }
  for (auto& piece : stage.allBuiltObject)
    if (piece && !piece->isFixed() && piece->objectType == kind) ++n;
  return n;
}

int InFinger(ObjectType kind) {
  DraggingManager* dm = DraggingManager::Instance.get();
  auto* held = dm && dm->currentDragObject ? dm->currentDragObject->GetComponent<BuildObject>() : nullptr;
  // A piece pulled from the strip is still counted there until it lands; a lifted one is not.
  return held && held->isBuild && held->objectType == kind ? 1 : 0;
}

int InStrip(ObjectType kind) {
  ItemSlot* slot = ItemView::Instance ? ItemView::Instance->SlotOf(kind) : nullptr;
  return slot ? slot->currentStack() : 0;
}

// The first broken rule, or empty.
std::string Audit() {
  GameplayController* gc = GameplayController::Instance.get();
  BridgeController* stage = gc ? gc->currentBridgeController() : nullptr;
  if (!stage || gc->gameHold()) return {};
  std::ostringstream why;
  for (ObjectType kind : kKinds) {
    const int owned = stage->inventoryData.CountOf(kind);
    const int grid = OnGrid(*stage, kind), finger = InFinger(kind), strip = InStrip(kind);
    if (grid + finger + strip != owned) {
      why << Spanfolk::Data::ObjectTypeName(kind) << ": " << grid << " on the grid + " << finger << " in the finger + "
          << strip << " in the strip, the stage has " << owned;
      return why.str();
    }
  }
  const RectGrid& g = stage->gridCord;
  auto inside = [&g](glm::vec2 p) {
    return p.x >= g.leftBot.x - 1e-3f && p.x <= g.topRight.x + 1e-3f && p.y >= g.leftBot.y - 1e-3f &&
           p.y <= g.topRight.y + 1e-3f;
  };
  for (auto& piece : stage->allBuiltObject) {
    if (!piece || piece->isFixed() || (inside(piece->startPoint) && inside(piece->endPoint))) continue;
    why << piece->name() << " lies outside the grid: (" << piece->startPoint.x << ", " << piece->startPoint.y
        << ") to (" << piece->endPoint.x << ", " << piece->endPoint.y << ")";
    return why.str();
  }
  return {};
}

class PlacementFuzz : public GameplayUiTest, public ::testing::WithParamInterface<int> {
 protected:
  std::mt19937 rng{20261225u + static_cast<unsigned>(GetParam())};

  int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
  float Real(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
  template <class T>
  T* Pick(const std::vector<T*>& v) {
    return v.empty() ? nullptr : v[static_cast<size_t>(Uniform(0, static_cast<int>(v.size()) - 1))];
  }

  // Buttons that leave the building screen (home, start, the skip video) are not pressed.
  bool OnAWayOut(glm::vec2 screen) const {
    UIManager& ui = *UIManager::Instance;
    for (const char* name : {"BtnHome", "BtnSkip", "BtnGo"}) {
      engine::Transform* t = ui.btnGroupGameplay ? ui.btnGroupGameplay->transform().Find(name) : nullptr;
      auto* rect = t ? t->gameObject().GetComponent<engine::RectTransform>() : nullptr;
      if (!rect) continue;
      const auto c = rect->GetWorldCorners();
      if (screen.x >= c[0].x - 8 && screen.x <= c[2].x + 8 && screen.y >= c[0].y - 8 && screen.y <= c[2].y + 8)
        return true;
    }
    return screen.y > engine::Screen::height() * 0.85f;  // the level label and the developer corner
  }

  // Somewhere a finger might press: a slot, a placed piece, the strip, or anywhere.
  glm::vec2 PressPoint() {
    for (int tries = 0; tries < 8; ++tries) {
      glm::vec2 p;
      switch (Uniform(0, 3)) {
        case 0: {
          ItemSlot* slot = Pick(ItemView::Instance->ShownSlots());
          p = slot ? Centre(slot->gameObject()) : StripPoint();
          break;
        }
        case 1: {
          std::vector<BuildObject*> pieces;
          for (auto& ref : Stage().allBuiltObject)
            if (ref) pieces.push_back(ref.get());
          BuildObject* piece = Pick(pieces);
          p = piece ? ScreenOf((piece->startPoint + piece->endPoint) * 0.5f) : StripPoint();
          break;
        }
        case 2: p = StripPoint() + glm::vec2(Real(-0.5f, 0.5f) * engine::Screen::width(), Real(-40, 40)); break;
        default: p = {Real(0, engine::Screen::width()), Real(0, engine::Screen::height())};
      }
      if (!OnAWayOut(p)) return p;
    }
    return StripPoint();
  }

  // Somewhere a finger might let go: often where the piece would sit on a grid line or edge.
  glm::vec2 ReleasePoint() {
    const RectGrid& g = Stage().gridCord;
    glm::vec2 world;
    if (Uniform(0, 2) > 0) {
      world = {g.leftBot.x + static_cast<float>(Uniform(0, static_cast<int>(g.topRight.x - g.leftBot.x))),
               g.leftBot.y + static_cast<float>(Uniform(0, static_cast<int>(g.topRight.y - g.leftBot.y)))};
      if (Uniform(0, 1)) world += glm::vec2(Real(-0.6f, 0.6f), Real(-0.6f, 0.6f));
    } else {
      world = {Real(g.leftBot.x - 3, g.topRight.x + 3), Real(g.leftBot.y - 3, g.topRight.y + 3)};
    }
    const glm::vec2 p = ScreenOf(world - glm::vec2(0, DraggingManager::kFingerLift));
    return OnAWayOut(p) ? StripPoint() : p;
  }

  void Gesture() {
    switch (Uniform(0, 9)) {
      case 0:
      case 1: {  // a drag, often up out of the strip
        const glm::vec2 from = PressPoint();
        input().Press(from);
        Frames(1);
        if (Uniform(0, 1)) {
          input().MoveTo(from + glm::vec2(Real(-20, 20), PixelsPerUnit() * Real(0.2f, 1.2f)));
          Frames(1);
        }
        for (int k = Uniform(1, 5); k > 0; --k) {
          input().MoveTo(ReleasePoint());
          Frames(Uniform(0, 2));
        }
        input().Release(ReleasePoint());
        Frames(1);
        break;
      }
      case 2: {  // a tap on a slot that hands out nothing, then a pull from the strip's empty part
        ItemSlot* slot = Pick(ItemView::Instance->ShownSlots());
        if (slot) Tap(Centre(slot->gameObject()));
        Frames(Uniform(0, 20));
        // Taking back a removal uses up a piece of the strip meanwhile.
        if (engine::Button* undo = UIManager::Instance->btn_undo.get(); undo && Uniform(0, 1)) TapWidget(undo->gameObject());
        const glm::vec2 empty = StripPoint() + glm::vec2(engine::Screen::width() * Real(0.3f, 0.48f), 0);
        input().Press(empty);
        Frames(1);
        input().MoveTo(empty + glm::vec2(0, PixelsPerUnit() * 1.5f));
        Frames(1);
        input().MoveTo(ReleasePoint());
        Frames(1);
        input().Release(ReleasePoint());
        Frames(1);
        break;
      }
      case 3:
      case 4: {  // a double tap, sometimes within one frame
        const glm::vec2 at = PressPoint();
        Tap(at);
        Frames(Uniform(0, 3));
        Tap(at);
        break;
      }
      case 5: Tap(PressPoint()); break;
      case 6: {  // a strip or undo button
        UIManager& ui = *UIManager::Instance;
        UIScrollingInventory& strip = *UIScrollingInventory::Instance;
        std::vector<engine::SceneObject*> buttons;
        if (ui.btn_undo) buttons.push_back(&ui.btn_undo->gameObject());
        if (strip.btnLeftSlide) buttons.push_back(&strip.btnLeftSlide->gameObject());
        if (strip.btnRightSlide) buttons.push_back(&strip.btnRightSlide->gameObject());
        if (engine::SceneObject* b = Pick(buttons); b && b->activeInHierarchy()) TapWidget(*b);
        break;
      }
      case 7:
        if (Uniform(0, 5) == 0 && UIManager::Instance->btn_replay) TapWidget(*UIManager::Instance->btn_replay);
        break;
      default: Frames(Uniform(1, 15)); break;
    }
  }
};

TEST_P(PlacementFuzz, EveryPieceIsOnTheGridInTheFingerOrInTheStripAndPlacedOnesStayInside) {
  Load(GetParam());
  std::string broken;
  int gesture = 0;
  player.afterFrame = [&] {
    if (!broken.empty()) return;
    broken = Audit();
    if (!broken.empty()) broken += " (gesture " + std::to_string(gesture) + ")";
  };
  for (; gesture < kGesturesPerLevel && broken.empty(); ++gesture) Gesture();
  player.afterFrame = nullptr;
  EXPECT_EQ(broken, "");
}

INSTANTIATE_TEST_SUITE_P(ShippedLevels, PlacementFuzz, ::testing::ValuesIn(ShippedLevels()),
                         [](const ::testing::TestParamInfo<int>& info) { return "Level" + std::to_string(info.param); });

}  // namespace
}  // namespace gameplay_ui
