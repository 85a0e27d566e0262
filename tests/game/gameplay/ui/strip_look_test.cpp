// How the inventory strip looks: its slide arrows leave every shown slot's count in view at any screen
// shape, and its frame looks the same before the strip empties and after it fills again.
#include <gtest/gtest.h>

#include "engine/render/renderer.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "gameplay_ui_fixture.h"
#include "support/render_fixture.h"

namespace gameplay_ui {
namespace {

struct Box {
  glm::vec2 lo, hi;
  bool Overlaps(const Box& o) const { return lo.x < o.hi.x && o.lo.x < hi.x && lo.y < o.hi.y && o.lo.y < hi.y; }
};

Box BoxOf(engine::SceneObject& obj) {
  const auto c = obj.GetComponent<engine::RectTransform>()->GetWorldCorners();
  return {glm::min(glm::vec2(c[0]), glm::vec2(c[2])), glm::max(glm::vec2(c[0]), glm::vec2(c[2]))};
}

// Four kinds on level 3's first stage: one more than the strip shows at once.
void FourKinds() {
  GameplayController& gc = *GameplayController::Instance;
  for (ObjectType k : {ObjectType::ROAD_HORIZONTAL, ObjectType::ROAD_DIAGONAL_UP, ObjectType::CONNECTION_VERTICAL,
                       ObjectType::BALLOON})
    gc.currentInventory[k] = 2;
  ItemView::Instance->IniInventory();
  UIScrollingInventory::Instance->UpdateInventoryUI(true);
}

TEST(StripLook, TheSlideArrowsLeaveEveryShownCountInView) {
  for (glm::ivec2 size : {glm::ivec2{720, 1280}, glm::ivec2{1080, 2400}, glm::ivec2{720, 1600}, glm::ivec2{960, 1280}}) {
    SCOPED_TRACE(std::to_string(size.x) + "x" + std::to_string(size.y));
    engine::Screen::SetSize(size.x, size.y);
    {
      test_support::TempDataFolder data;
      engine::World world{std::make_unique<engine::ManualClock>()};
      HeadlessPlayer player{world};
      std::string error;
      ASSERT_TRUE(player.Begin(3, error)) << error;
      ASSERT_TRUE(player.WaitFrames([] { return Spanfolk::Gameplay::Development::StageTakesPieces(0); }, 500));
      FourKinds();
      for (int i = 0; i < FramesFor(0.5f); ++i) player.Frame();
      UIScrollingInventory& strip = *UIScrollingInventory::Instance;
      // Scrolled fully left (right arrow shown), then fully right (left arrow shown).
      for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "at the left end" : "at the right end");
        int arrows = 0;
        for (engine::Button* b : {strip.btnLeftSlide.get(), strip.btnRightSlide.get()}) {
          if (!b || !b->gameObject().activeInHierarchy()) continue;
          ++arrows;
          const Box touch = BoxOf(b->gameObject());
          for (auto* child : strip.contentRect->transform().children()) {
            if (!child->gameObject().activeInHierarchy()) continue;
            engine::Transform* badge = child->Find("CountBadge");
            ASSERT_TRUE(badge);
            const Box count = BoxOf(badge->gameObject());
            // Only counts the strip shows: inside the visible part of the strip.
            const Box view = BoxOf(strip.contentRect->transform().parent()->gameObject());
            if (count.lo.x < view.lo.x || count.hi.x > view.hi.x) continue;
            EXPECT_FALSE(touch.Overlaps(count)) << b->gameObject().name() << " over " << child->gameObject().name();
          }
        }
        EXPECT_EQ(arrows, 1);
        if (pass == 0) {
          const Box right = BoxOf(strip.btnRightSlide->gameObject());
          player.Tap((right.lo + right.hi) * 0.5f);
          for (int i = 0; i < FramesFor(0.5f); ++i) player.Frame();
        }
      }
      world.Quit();
    }
    engine::Screen::ResetSize();
  }
}

class StripFrame : public GameplayUiTest {};

TEST_F(StripFrame, LooksTheSameAfterTheStripEmptiesAndFillsAgain) {
  Load(3);
  engine::SoftwareCanvas canvas(720, 1280);
  engine::Renderer renderer(canvas.renderer());
  UIScrollingInventory& strip = *UIScrollingInventory::Instance;
  ASSERT_TRUE(strip.scrollFrame);
  // A point of the frame beside the first slot, where nothing but the frame covers the world.
  const Box frame = BoxOf(strip.scrollFrame->gameObject());
  const glm::ivec2 at(static_cast<int>(frame.lo.x) + 6, 1280 - static_cast<int>((frame.lo.y + frame.hi.y) / 2));
  renderer.Draw(world);
  const glm::u8vec4 before = canvas.PixelAt(at.x, at.y);

  GameplayController& gc = *GameplayController::Instance;
  const auto stocked = gc.currentInventory;
  for (auto& [kind, count] : gc.currentInventory) count = 0;
  ItemView::Instance->IniInventory();
  strip.UpdateInventoryUI(true);
  Frames(FramesFor(0.5f));
  ASSERT_TRUE(strip.isEmpty);
  renderer.Draw(world);
  const glm::u8vec4 empty = canvas.PixelAt(at.x, at.y);
  EXPECT_FALSE(test_support::Near(empty, before, 8)) << "the frame fades out with the last slot";

  gc.currentInventory = stocked;
  ItemView::Instance->IniInventory();
  strip.UpdateInventoryUI(true);
  Frames(FramesFor(0.5f));
  ASSERT_FALSE(strip.isEmpty);
  renderer.Draw(world);
  const glm::u8vec4 after = canvas.PixelAt(at.x, at.y);
  EXPECT_TRUE(test_support::Near(after, before, 3)) << test_support::Describe(before) << " then "
                                                    << test_support::Describe(after);
}

}  // namespace
}  // namespace gameplay_ui
