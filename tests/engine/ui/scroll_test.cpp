// Scroll view: inertia after a fling, deceleration, elastic pull past the edge and spring back,
// clamped edges, and the scrollbar in step.
#include <gtest/gtest.h>

#include "engine/ui/rect_mask_2d.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/scrollbar.h"
#include "support/ui_fixture.h"

namespace {

// Drives a horizontal scroll view by simulated touch and checks where its content ends up. Build
// makes the canvas, view and content and has to run first, since the other helpers use the
// pointers it sets. Drag then feeds a press, moves and an optional release to the input with a
// frame after each, and Run lets time pass so inertia or the spring can act. Results are read
// through x(), which is 0 at the left edge and goes negative as later content comes into view.
class ScrollTest : public test_support::UiTest {
 public:
  // A 400 × 200 view centred on the screen with `width`-wide content starting at its left edge.
  void Build(float width, engine::MovementType type, bool inertia = true) {
    auto& root = MakeCanvas()->gameObject();
    view = MakeRect("View", root, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 200});
    view->gameObject().AddComponent<engine::Image>();
    view->gameObject().AddComponent<engine::RectMask2D>();
    // Anchor and pivot both sit on the left edge, so an anchored x of 0 lines the content up with
    // the view's left side. The right end is reached at 400 - width, for example -800 for 1200.
    content = MakeRect("Content", view->gameObject(), {0, 0.5f}, {0, 0.5f}, {0, 0}, {width, 200});
    scroll = view->gameObject().AddComponent<engine::ScrollRect>();
    scroll->content = content;
    scroll->vertical = false;
    scroll->movementType = type;
    scroll->inertia = inertia;
    Frame();
  }
  // Drags from the view's centre by `dx` in `steps` frames; optionally releases.
  void Drag(float dx, int steps, bool release = true) {
    glm::vec2 p{360, 640};
    input().Press(p);
    Frame();
    // One step per frame gives the drag a steady speed: -300 over 15 frames is 20 px each 0.02 s.
    for (int i = 0; i < steps; ++i) {
      p.x += dx / static_cast<float>(steps);
      input().MoveTo(p);
      Frame();
    }
    // With release false the finger stays down, and the caller has to release it before the next
    // press.
    if (release) {
      input().Release(p);
      Frame();
    }
  }
  float x() const { return content->anchoredPosition().x; }
  void Run(float seconds) {
    // Adding a half rounds to the nearest frame count, so a quotient landing just under 50 is not
    // cut to 49.
    for (int i = 0; i < static_cast<int>(seconds / 0.02f + 0.5f); ++i) Frame();
  }

  engine::RectTransform* view = nullptr;
  engine::RectTransform* content = nullptr;
  engine::ScrollRect* scroll = nullptr;
};

TEST_F(ScrollTest, AFlingKeepsMovingAndSlowsByTheDecelerationRate) {
  Build(6000, engine::MovementType::Elastic);
  Drag(-300, 15);  // 1000 px/s
  const float atRelease = x();
  EXPECT_NEAR(atRelease, -300, 30);  // the drag starts once past the threshold
  const float v0 = scroll->velocity().x;
  EXPECT_LT(v0, -500) << "the release keeps the drag's speed";
  Run(1);
  EXPECT_LT(x(), atRelease - 200) << "inertia carries the content on";
  // At this rate a 1000 px/s fling glides about 500 px in total, far short of the 5600 px of
  // travel, so no edge disturbs the ratio.
  EXPECT_NEAR(scroll->velocity().x / v0, 0.135f, 0.01f) << "decelerationRate per second";
  Run(6);
  // Exponential decay alone only approaches zero; an exact 0 needs the view to cut off a very
  // small speed.
  EXPECT_EQ(scroll->velocity().x, 0) << "comes to rest";
  const float rest = x();
  Run(0.5f);
  EXPECT_EQ(x(), rest);
}

TEST_F(ScrollTest, WithoutInertiaTheContentStopsAtTheRelease) {
  Build(6000, engine::MovementType::Elastic, false);
  Drag(-300, 15);
  const float atRelease = x();
  Run(1);
  EXPECT_EQ(x(), atRelease);
}

TEST_F(ScrollTest, PullingPastAnEdgeResistsAndSpringsBack) {
  struct Case {
    engine::MovementType type;
    float pull;
    float minWhileHeld, maxWhileHeld;
  };
  const Case cases[] = {
      {engine::MovementType::Elastic, 200, 20, 150},      // follows less than the finger
      {engine::MovementType::Clamped, 200, 0, 0},         // never past the edge
      {engine::MovementType::Unrestricted, 200, 175, 200},  // less the drag threshold
  };
  for (const Case& c : cases) {
    // Inertia is off, so any movement after the release comes from the spring alone.
    Build(1200, c.type, false);
    Drag(c.pull, 10, false);
    EXPECT_GE(x(), c.minWhileHeld) << static_cast<int>(c.type);
    EXPECT_LE(x(), c.maxWhileHeld) << static_cast<int>(c.type);
    input().Release();
    Frame();
    Run(1);
    // Unrestricted content has no edge to return to, so it is left out.
    if (c.type != engine::MovementType::Unrestricted) {
      EXPECT_NEAR(x(), 0, 0.5f) << "back at the left edge";
      EXPECT_NEAR(scroll->horizontalNormalizedPosition(), 0, 0.01f);
    }
    // Removes the whole canvas, or the old view would still lie at the screen centre where the
    // next row drags.
    world.DestroyImmediate(&view->gameObject().transform().parent()->gameObject());
  }
}

TEST_F(ScrollTest, NormalizedPositionAndScrollbarStayInStep) {
  Build(1200, engine::MovementType::Elastic);
  auto& root = view->transform().parent()->gameObject();
  auto* barRect = MakeRect("Bar", root, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -150}, {400, 30});
  barRect->gameObject().AddComponent<engine::Image>();
  auto* handle = MakeRect("Handle", barRect->gameObject(), {0, 0}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  handle->gameObject().AddComponent<engine::Image>();
  auto* bar = barRect->gameObject().AddComponent<engine::Scrollbar>();
  bar->handleRect = handle;
  scroll->horizontalScrollbar = bar;
  // The bar is assigned after Build has already run a frame with the view enabled; switching it
  // off and on makes it start again with the bar in place.
  scroll->SetEnabled(false);
  scroll->SetEnabled(true);
  Frame();
  EXPECT_NEAR(bar->size(), 400.0f / 1200, 1e-3f);
  scroll->SetHorizontalNormalizedPosition(1);
  EXPECT_NEAR(x(), -800, 0.5f) << "the right end in view";
  EXPECT_NEAR(bar->value(), 1, 1e-3f);
  bar->SetValue(0.5f);
  EXPECT_NEAR(x(), -400, 0.5f);
  // The handle covers a third of the track, leaving two thirds to move in; value 0.5 puts its left
  // side at 1/3.
  EXPECT_NEAR(handle->anchorMin().x, 0.5f * (1 - 1.0f / 3), 1e-3f);
  // A listener that clamps the bar's value holds the content back while it is dragged.
  bar->onValueChanged.Subscribe(this, [bar](float v) {
    // SetValue may call this listener again, but 0.75 is not above the limit, so it goes no
    // deeper.
    if (v > 0.75f) bar->SetValue(0.75f);
  });
  Drag(-600, 20, false);
  EXPECT_NEAR(bar->value(), 0.75f, 1e-3f);
  // Unchecked, the drag from -400 would run to the right end. The limit holds it at 0.75 × 800 =
  // 600.
  EXPECT_NEAR(x(), -600, 0.5f);
  input().Release();
  Frame();
  bar->onValueChanged.Unsubscribe(this);
}

}  // namespace
