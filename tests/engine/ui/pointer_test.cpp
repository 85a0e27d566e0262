// Pointer routing: the top-most touch target takes the press, blocking groups and disabled or hidden
// widgets, drags that hand the press over, releases outside the window.
#include <gtest/gtest.h>

#include "engine/ui/toggle.h"
#include "support/ui_fixture.h"

namespace {

using test_support::UiTest;

class PointerTest : public UiTest {};

TEST_F(PointerTest, ThePressGoesToTheTopMostTarget) {
  // Later siblings draw on top; a canvas with a higher sorting order is above one made later.
  auto& high = MakeCanvas("High", 5)->gameObject();
  auto& low = MakeCanvas("Low", 0)->gameObject();
  int lowBack = 0, lowFront = 0, highOnly = 0;
  MakeButton("Back", low, {300, 600}, {200, 200}, &lowBack);
  MakeButton("Front", low, {360, 600}, {200, 200}, &lowFront);
  MakeButton("HighButton", high, {500, 600}, {200, 200}, &highOnly);
  Frame();
  struct Case {
    glm::vec2 at;
    int back, front, highOnly;
  };
  const Case cases[] = {
      {{220, 600}, 1, 0, 0},  // only Back is here
      {{330, 600}, 1, 1, 0},  // both low buttons: Front is on top
      {{440, 600}, 1, 1, 1},  // Front and the high canvas's button: the high canvas wins
      {{100, 100}, 1, 1, 1},  // nothing
  };
  for (const Case& c : cases) {
    Tap(c.at);
    EXPECT_EQ(lowBack, c.back) << c.at.x;
    EXPECT_EQ(lowFront, c.front) << c.at.x;
    EXPECT_EQ(highOnly, c.highOnly) << c.at.x;
  }
}

TEST_F(PointerTest, ABlockingGroupStopsTouchesAndAPassThroughGroupDoesNot) {
  auto& root = MakeCanvas()->gameObject();
  int clicks = 0;
  MakeButton("Under", root, {360, 640}, {200, 200}, &clicks);
  auto* panel = MakeRect("Panel", root, {0, 0}, {0, 0}, {0, 0}, {0, 0});
  panel->StretchToParent();
  auto* panelImage = panel->gameObject().AddComponent<engine::Image>();
  panelImage->SetColor({0, 0, 0, 0});  // invisible, still a target
  auto* group = panel->gameObject().AddComponent<engine::CanvasGroup>();
  Frame();
  Tap({360, 640});
  EXPECT_EQ(clicks, 0) << "the panel covers the button";
  EXPECT_TRUE(world.GetSystem<engine::EventSystem>().IsPointerOver({360, 640}));
  group->blocksRaycasts = false;
  Tap({360, 640});
  EXPECT_EQ(clicks, 1) << "touches pass through a group that does not block";
  panel->gameObject().SetActive(false);
  group->blocksRaycasts = true;
  Tap({360, 640});
  EXPECT_EQ(clicks, 2) << "a hidden panel blocks nothing";
}

TEST_F(PointerTest, DisabledHiddenAndNonInteractableWidgetsIgnorePresses) {
  auto& root = MakeCanvas()->gameObject();
  int clicks = 0, downs = 0;
  engine::Button* b = MakeButton("B", root, {360, 640}, {200, 200}, &clicks);
  b->onPointerDown.Subscribe(&downs, [&downs] { ++downs; });
  auto* holder = b->gameObject().AddComponent<engine::CanvasGroup>();
  Frame();
  Tap({360, 640});
  ASSERT_EQ(clicks, 1);
  ASSERT_EQ(downs, 1);

  b->SetInteractable(false);
  Tap({360, 640});
  auto* img = b->GetComponent<engine::Image>();
  EXPECT_EQ(img->stateTint, b->disabledColor) << "a disabled button looks disabled";
  EXPECT_EQ(img->color(), glm::vec4(1)) << "its own colour is left alone";
  b->SetInteractable(true);
  holder->interactable = false;
  Tap({360, 640});
  holder->interactable = true;
  b->SetEnabled(false);
  Tap({360, 640});
  b->SetEnabled(true);
  b->gameObject().SetActive(false);
  Tap({360, 640});
  b->Press();  // from code, while hidden
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(downs, 1);

  b->gameObject().SetActive(true);
  Tap({360, 640});
  EXPECT_EQ(clicks, 2);
}

TEST_F(PointerTest, AClickOnAShownButtonThatIsOffIsRefusedAndTheButtonCanDrawGrey) {
  auto& root = MakeCanvas()->gameObject();
  int clicks = 0, refused = 0;
  engine::Button* b = MakeButton("B", root, {360, 640}, {200, 200}, &clicks);
  b->onRefusedClick.Subscribe(&refused, [&refused] { ++refused; });
  auto* img = b->GetComponent<engine::Image>();
  img->SetColor({0.36f, 0.78f, 0.36f, 1});
  b->disabledColor = glm::vec4(1);
  b->disabledSaturation = 0;
  Frame();
  const glm::vec4 on = img->DrawColor(1);
  EXPECT_GT(on.g - on.r, 0.3f) << "an interactable button keeps its colour";

  b->SetInteractable(false);
  Tap({360, 640});
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(refused, 1);
  const glm::vec4 off = img->DrawColor(1);
  EXPECT_NEAR(off.r, off.g, 1e-4f) << "greyed, not a darker green";
  EXPECT_NEAR(off.g, off.b, 1e-4f);
  EXPECT_GT(off.r, 0.4f) << "a grey of the same lightness, not black";

  b->gameObject().SetActive(false);
  b->Press();  // hidden: neither a click nor a refusal
  b->gameObject().SetActive(true);
  b->SetInteractable(true);
  Tap({360, 640});
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(refused, 1);
  EXPECT_EQ(img->DrawColor(1), on);
}

TEST_F(PointerTest, AReleaseAwayFromTheButtonOrOutsideTheWindowIsNoClick) {
  auto& root = MakeCanvas()->gameObject();
  int clicks = 0, ups = 0;
  engine::Button* b = MakeButton("B", root, {360, 640}, {200, 200}, &clicks);
  b->onPointerUp.Subscribe(&ups, [&ups] { ++ups; });
  Frame();
  struct Case {
    glm::vec2 releaseAt;
    int clicks;
  };
  const Case cases[] = {
      {{380, 650}, 1},    // moved a little, still on the button
      {{360, 900}, 1},    // released off the button
      {{360, -30}, 1},    // dragged out of the window
      {{800, 640}, 1},    // out past the right edge
  };
  int n = 0;
  for (const Case& c : cases) {
    input().Press({360, 640});
    Frame();
    input().MoveTo(c.releaseAt);
    Frame();
    input().Release(c.releaseAt);
    Frame();
    EXPECT_EQ(clicks, c.clicks) << c.releaseAt.x << "," << c.releaseAt.y;
    EXPECT_EQ(ups, ++n) << "the press always ends with an up";
  }
  // Two taps inside one frame each click: the second press's frame also carries the first release.
  input().Press({360, 640});
  Frame();
  input().Release({360, 640});
  input().Press({360, 640});
  input().Release({360, 640});
  Frame();
  EXPECT_EQ(clicks, 3);
  n += 2;
  // A press held while the input is reset (focus lost) ends without a click.
  input().Press({360, 640});
  Frame();
  input().Reset();
  Frame();
  EXPECT_EQ(ups, n + 1);
  EXPECT_EQ(clicks, 3);
  EXPECT_FALSE(world.GetSystem<engine::EventSystem>().pressActive());
}

// A drag handler above a button: dragging hands the press to it and the button does not click.
struct DragProbe : engine::Behaviour, engine::IBeginDragHandler, engine::IDragHandler, engine::IEndDragHandler {
  int begins = 0, drags = 0, ends = 0;
  glm::vec2 moved{0};
  void OnBeginDrag(engine::PointerEventData&) override { ++begins; }
  void OnDrag(engine::PointerEventData& e) override {
    ++drags;
    moved += e.delta;
  }
  void OnEndDrag(engine::PointerEventData&) override { ++ends; }
};

TEST_F(PointerTest, DraggingPastTheThresholdHandsThePressToTheDragHandler) {
  auto& root = MakeCanvas()->gameObject();
  auto* strip = MakeRect("Strip", root, {0, 0}, {0, 0}, {0, 0}, {720, 300});
  strip->gameObject().AddComponent<engine::Image>();
  auto* probe = strip->gameObject().AddComponent<DragProbe>();
  int clicks = 0;
  MakeButton("Item", strip->gameObject(), {360, 150}, {100, 100}, &clicks);
  Frame();
  // Below the threshold: still a click, no drag.
  input().Press({360, 150});
  Frame();
  input().MoveTo({365, 150});
  Frame();
  input().Release({365, 150});
  Frame();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(probe->begins, 0);
  // Past it: the drag begins and the button loses its click, even back over it.
  input().Press({360, 150});
  Frame();
  input().MoveTo({330, 150});
  Frame();
  input().MoveTo({360, 150});
  Frame();
  input().Release({360, 150});
  Frame();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(probe->begins, 1);
  EXPECT_EQ(probe->drags, 2);
  EXPECT_EQ(probe->ends, 1);
  EXPECT_FLOAT_EQ(probe->moved.x, 0);
}

TEST_F(PointerTest, AToggleFlipsOnClickAndNotifies) {
  auto& root = MakeCanvas()->gameObject();
  auto* rt = MakeRect("Switch", root, {0, 0}, {0.5f, 0.5f}, {100, 100}, {80, 80});
  rt->gameObject().AddComponent<engine::Image>();
  auto* check = MakeRect("Check", rt->gameObject(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {40, 40});
  auto* mark = check->gameObject().AddComponent<engine::Image>();
  auto* toggle = rt->gameObject().AddComponent<engine::Toggle>();
  toggle->graphic = mark;
  std::vector<bool> seen;
  toggle->onValueChanged.Subscribe(&seen, [&seen](bool on) { seen.push_back(on); });
  Frame();
  EXPECT_FLOAT_EQ(mark->stateTint.a, 1);
  Tap({100, 100});
  Tap({110, 90});
  toggle->SetIsOnWithoutNotify(false);
  EXPECT_EQ(seen, (std::vector<bool>{false, true}));
  EXPECT_FLOAT_EQ(mark->stateTint.a, 0);
}

}  // namespace
