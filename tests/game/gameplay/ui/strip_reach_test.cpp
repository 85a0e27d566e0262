// Every slot of the inventory strip can be brought wholly into view with the slide buttons and takes a
// press at its centre, on a level's later stages too, at several screen shapes.
#include <gtest/gtest.h>

#include <string>

#include "engine/assets/asset_store.h"
#include "engine/ui/event_system.h"
#include "gameplay_ui_fixture.h"

namespace gameplay_ui {
namespace {

using Spanfolk::Gameplay::Development::LoadSolutionFile;
using Spanfolk::Gameplay::Development::ReachSlot;
using Spanfolk::Gameplay::Development::StageResult;
using Spanfolk::Gameplay::Development::StageTakesPieces;

struct Case {
  int level, stage, w, h;
  // Arrow presses one frame apart from the moment the strip appears, while it still resizes.
  bool hurry = false;
};
void PrintTo(const Case& c, std::ostream* os) {
  *os << "level " << c.level << " stage " << c.stage << " at " << c.w << "x" << c.h << (c.hurry ? ", hurried" : "");
}

class StripReach : public GameplayUiTest, public ::testing::WithParamInterface<Case> {
 protected:
  // Plays the stages before `stage` with their stored solutions and waits until `stage` takes pieces.
  void Reach(int level, int stage) {
    std::string error;
    const auto solution = LoadSolutionFile(
        (engine::AssetStore::Root() / "Solutions" / ("Level" + std::to_string(level) + ".json")).string(), &error);
    ASSERT_TRUE(solution) << error;
    ASSERT_TRUE(player.Begin(level, error)) << error;
    for (int i = 0; i < stage; ++i) {
      StageResult r;
      ASSERT_TRUE(player.PlaceStage(i, solution->stages[static_cast<size_t>(i)], r, error)) << error;
      ASSERT_TRUE(player.PressStart());
      player.RunStage(i, r);
      ASSERT_EQ(r.outcome, "crossed");
    }
    ASSERT_TRUE(player.WaitFrames([stage] { return StageTakesPieces(stage); }, 3000));
    Frames(GetParam().hurry ? 2 : FramesFor(0.6f));
  }
  // Whether the slot lies wholly inside the strip's viewport and a press at its centre reaches it.
  static bool Reachable(ItemSlot& slot, std::string& why) {
    UIScrollingInventory* strip = UIScrollingInventory::Instance.get();
    const auto v = strip->scrollRect->viewport->GetWorldCorners();
    const auto c = slot.GetComponent<engine::RectTransform>()->GetWorldCorners();
    if (c[0].x < v[0].x - 1 || c[2].x > v[2].x + 1) {
      why = slot.nameID + " spans x " + std::to_string(c[0].x) + ".." + std::to_string(c[2].x) + ", the view " +
            std::to_string(v[0].x) + ".." + std::to_string(v[2].x);
      return false;
    }
    engine::SceneObject* top = engine::EventSystem::current()->RaycastTop(glm::vec2(c[0] + c[2]) * 0.5f);
    for (engine::Transform* t = top ? &top->transform() : nullptr; t; t = t->parent())
      if (&t->gameObject() == &slot.gameObject()) return true;
    why = slot.nameID + ": a press at its centre reaches " + (top ? top->name() : std::string("nothing"));
    return false;
  }
};

TEST_P(StripReach, EverySlotComesIntoViewWithTheSlideButtons) {
  const Case c = GetParam();
  engine::Screen::SetSize(c.w, c.h);
  Reach(c.level, c.stage);
  const std::vector<ItemSlot*> shown = ItemView::Instance->ShownSlots();
  const int expected = static_cast<int>(Stage().inventoryData.size());
  ASSERT_EQ(static_cast<int>(shown.size()), expected);
  // Last to first and back, as a finger would look for each kind with the slide buttons.
  std::vector<ItemSlot*> order(shown.rbegin(), shown.rend());
  order.insert(order.end(), shown.begin(), shown.end());
  for (ItemSlot* slot : order) {
    std::string why;
    for (int tries = 0; tries < 12 && !Reachable(*slot, why); ++tries) {
      const auto reach = ReachSlot(slot->objectType);
      if (!reach.slide) break;
      TapWidget(*reach.slide);
      Frames(c.hurry ? 1 : FramesFor(0.4f));
    }
    Frames(FramesFor(0.4f));  // a slide under way ends
    EXPECT_TRUE(Reachable(*slot, why)) << why;
  }
}

INSTANTIATE_TEST_SUITE_P(
    LaterStages, StripReach,
    ::testing::Values(Case{8, 1, 720, 1280}, Case{8, 1, 1080, 2400}, Case{9, 1, 720, 1280}, Case{9, 1, 1080, 2400},
                      Case{10, 0, 720, 1280}, Case{10, 1, 720, 1280}, Case{10, 1, 1080, 2400}, Case{10, 1, 800, 600},
                      Case{10, 1, 180, 320}, Case{9, 1, 1440, 3200}, Case{8, 1, 405, 720}, Case{9, 1, 405, 720},
                      Case{10, 1, 450, 800}, Case{8, 1, 576, 1024}, Case{9, 1, 540, 1200}, Case{8, 1, 180, 320},
                      // Arrow presses in quick succession, from the moment the strip appears.
                      Case{8, 1, 720, 1280, true}, Case{9, 1, 720, 1280, true}, Case{10, 1, 1080, 2400, true}),
    [](const ::testing::TestParamInfo<Case>& info) {
      const Case& c = info.param;
      return "Level" + std::to_string(c.level) + "Stage" + std::to_string(c.stage) + "_" + std::to_string(c.w) + "x" +
             std::to_string(c.h) + (c.hurry ? "_Hurried" : "");
    });

}  // namespace
}  // namespace gameplay_ui

