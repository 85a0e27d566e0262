// The layout pass lays out only what changed: after any change made once the UI is up, the next pass
// must leave every rectangle exactly where a layout of every canvas from scratch puts it.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "engine/tween/tween.h"
#include "engine/ui/ui_tweens.h"
#include "support/ui_fixture.h"

namespace {

using test_support::UiTest;

// Equality is exact, with no tolerance: a partial layout has to reproduce the full one to the last
// bit. The local position shows a wrong placement in the parent, the world one also an error
// inherited from above.
struct Pose {
  glm::vec3 local{0};
  glm::vec3 world{0};
  bool operator==(const Pose&) const = default;
};
using Snapshot = std::map<std::string, Pose>;

// Holds the UI tree the tests alter. Members are public because the changes are lambdas that reach
// them through a LayoutDirtyTest reference, which protected access would not allow from a test
// body.
class LayoutDirtyTest : public UiTest {
 public:
  engine::Canvas* canvas = nullptr;
  engine::Canvas* side = nullptr;  // a second root canvas, on an object switched off
  engine::RectTransform *panel = nullptr, *left = nullptr, *right = nullptr, *item = nullptr, *label = nullptr,
                        *hidden = nullptr, *hiddenChild = nullptr, *sideItem = nullptr;
  engine::CanvasScaler* scaler = nullptr;

  // Builds the whole tree anew and is called once per change, so the previous tree must be gone
  // first. Object names must stay unique, since snapshots are keyed by them.
  void Build() {
    canvas = MakeCanvas("Canvas", 0, {720, 1280}, 0.5f);
    scaler = canvas->GetComponent<engine::CanvasScaler>();
    auto& root = canvas->gameObject();
    panel = MakeRect("Panel", root, {0, 0}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    panel->SetAnchors({0, 0}, {1, 1});
    panel->SetSizeDelta({-40, -40});
    left = MakeRect("Left", panel->gameObject(), {0, 0}, {0, 0}, {10, 10}, {0, 0});
    left->SetAnchors({0, 0}, {0.5f, 1});
    right = MakeRect("Right", panel->gameObject(), {0.5f, 0}, {0, 0}, {0, 0}, {0, 0});
    right->SetAnchors({0.5f, 0}, {1, 0.5f});
    item = MakeRect("Item", left->gameObject(), {1, 1}, {1, 1}, {-5, -5}, {80, 40});
    label = MakeRect("Label", item->gameObject(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {60, 20});
    label->SetAnchors({0, 0}, {1, 1});
    // Made switched off, so its rectangles have not woken up yet.
    auto* h = world.CreateObject("Hidden", &right->transform());
    // Switched off before its rectangle is added; the other order would let the component wake up.
    h->SetActive(false);
    hidden = h->AddComponent<engine::RectTransform>();
    auto* hc = world.CreateObject("HiddenChild", &h->transform());
    hiddenChild = hc->AddComponent<engine::RectTransform>();
    SetFields(*hidden, {0, 0}, {1, 1}, {0, 0}, {-10, -10});
    SetFields(*hiddenChild, {1, 0}, {1, 0}, {-4, 4}, {30, 30});

    side = MakeCanvas("Side", 1, {720, 1280}, 0);
    sideItem = MakeRect("SideItem", side->gameObject(), {1, 1}, {1, 1}, {-10, -10}, {50, 50});
    // Switched off before the first Frame, so no frame has run with this canvas on.
    side->gameObject().SetActive(false);
    // Lets the new tree settle, so what differs later comes from the change under test.
    Frame();
    Frame();
  }

  static void SetFields(engine::RectTransform& rt, glm::vec2 anchorMin, glm::vec2 anchorMax, glm::vec2 pos,
                        glm::vec2 size) {
    rt.SetAnchors(anchorMin, anchorMax);
    rt.SetAnchoredPosition(pos);
    rt.SetSizeDelta(size);
  }

  Snapshot Take() {
    Snapshot s;
    // The true includes inactive objects, so Hidden and SideItem are recorded even while switched
    // off.
    for (auto* rt : world.FindObjectsOfType<engine::RectTransform>(true))
      s[rt->name()] = {rt->transform().localPosition(), rt->transform().position()};
    return s;
  }

  engine::EventSystem& events() { return world.GetSystem<engine::EventSystem>(); }
};

// One named way to disturb a settled UI. The action may run frames itself when the change needs
// time or has to follow an earlier layout.
struct Change {
  const char* what;
  std::function<void(LayoutDirtyTest&)> make;
};

TEST_F(LayoutDirtyTest, TheNextPassAfterAChangeLaysOutAsAFullLayoutWould) {
  const Change changes[] = {
      {"anchors changed", [](LayoutDirtyTest& t) { t.left->SetAnchors({0, 0.25f}, {0.75f, 1}); }},
      {"reparented", [](LayoutDirtyTest& t) { t.item->transform().SetParent(&t.right->transform()); }},
      {"reparented keeping its local values",
       [](LayoutDirtyTest& t) { t.item->transform().SetParent(&t.panel->transform(), false); }},
      {"a hidden panel switched on after its parent was resized",
       [](LayoutDirtyTest& t) {
         // The parent is resized while the panel is still off, so on waking the panel must use the
         // new size, not the one it was made under.
         t.right->SetAnchors({0.25f, 0}, {1, 0.75f});
         t.hidden->gameObject().SetActive(true);
       }},
      {"screen resized", [](LayoutDirtyTest&) { engine::Screen::SetSize(1080, 2400); }},
      {"scaler field written", [](LayoutDirtyTest& t) {
         // At 720 by 1280 both axes scale by 1 and the match value has no effect. At 1080 by 2400
         // width gives 1.5 and height 1.875, so it does. The frame settles the resize, leaving the
         // field write as the only change.
         engine::Screen::SetSize(1080, 2400);
         t.Frame();
         t.scaler->matchWidthOrHeight = 1;
       }},
      {"switched-off canvas switched on after a resize",
       [](LayoutDirtyTest& t) {
         engine::Screen::SetSize(1080, 2400);
         // This frame handles the resize while the side canvas is off; switching it on must still
         // bring it up to date.
         t.Frame();
         t.side->gameObject().SetActive(true);
       }},
      {"anchored-position tween half-way",
       [](LayoutDirtyTest& t) {
         engine::tweens::AnchorPos(*t.item, {-200, -300}, 1.0f);
         for (int i = 0; i < 25; ++i) t.Frame();
       }},
      {"size tween half-way",
       [](LayoutDirtyTest& t) {
         engine::tweens::SizeDelta(*t.panel, {-200, -400}, 1.0f);
         for (int i = 0; i < 25; ++i) t.Frame();
       }},
      {"transform moved behind the layout", [](LayoutDirtyTest& t) { t.label->transform().SetLocalPosition({7, 9, 0}); }},
      {"transform tween behind the layout",
       [](LayoutDirtyTest& t) {
         engine::tweens::Move(t.item->transform(), {300, 300, 0}, 1.0f);
         for (int i = 0; i < 10; ++i) t.Frame();
       }},
      {"a rectangle under a switched-off canvas moved, then the canvas switched on",
       [](LayoutDirtyTest& t) {
         t.sideItem->transform().SetLocalPosition({1, 2, 0});
         // The frame passes while the canvas is off, so the pending layout must survive it until
         // the canvas is on.
         t.Frame();
         t.side->gameObject().SetActive(true);
       }},
      {"a parent's rectangle removed",
       [](LayoutDirtyTest& t) {
         // Destroys only the rectangle component. The object stays, and Label is left under a
         // parent that has no rectangle.
         engine::Destroy(t.item);
         t.Frame();
       }},
      {"a canvas put under another canvas",
       [](LayoutDirtyTest& t) {
         t.side->gameObject().SetActive(true);
         t.Frame();
         t.side->transform().SetParent(&t.right->transform());
       }},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    // Some changes leave the screen at 1080 by 2400, so it is reset before each build.
    engine::Screen::SetSize(720, 1280);
    Build();
    const Snapshot before = Take();
    c.make(*this);
    const Snapshot changed = Take();
    // The partial pass must be recorded before the full one, which overwrites every rectangle; the
    // other way round the full layout would be compared with itself.
    events().LayoutAll();
    const Snapshot passed = Take();
    events().LayoutAllFull();
    const Snapshot full = Take();
    // Guards against a change that tests nothing. A moved transform differs in changed although
    // before equals full; a tween whose frames were already laid out differs in before. Only when
    // both match was there no work to do.
    EXPECT_FALSE(changed == full && before == full) << "the change left nothing to lay out";
    for (const auto& [name, pose] : full) {
      const auto it = passed.find(name);
      ASSERT_NE(it, passed.end()) << name;
      EXPECT_EQ(it->second.local, pose.local) << name;
      EXPECT_EQ(it->second.world, pose.world) << name;
    }
    // Roots are looked up afresh because the last change hangs Side under Canvas, giving both the
    // same root. Both requests come before the Frame, after which the pointers must not be used.
    engine::Destroy(&canvas->transform().root().gameObject());
    engine::Destroy(&side->transform().root().gameObject());
    // Clears the old tree before the next Build reuses its names.
    Frame();
  }
}

}  // namespace

namespace {

// Frames where the UI does not change queue nothing for the layout, however much the world moves.
TEST_F(LayoutDirtyTest, AStillUiQueuesNothingWhileTheWorldMoves) {
  Build();
  // What waits under the switched-off canvas stays queued until that canvas is on.
  const size_t waiting = events().queuedLayouts();
  // Plain objects with no rectangle and outside both canvases, so their moves and scales are no
  // concern of the layout.
  auto* mover = world.CreateObject("Mover");
  auto* child = world.CreateObject("MoverChild", &mover->transform());
  for (int i = 0; i < 5; ++i) {
    mover->transform().SetPosition({static_cast<float>(i), 0, 0});
    child->transform().SetLocalScale({1.0f + static_cast<float>(i), 1, 1});
    Frame();
    EXPECT_EQ(events().queuedLayouts(), waiting) << "frame " << i;
  }
  // A move behind the layout is queued once, and laid out at the next frame.
  item->transform().SetLocalPosition({1, 1, 0});
  item->transform().SetLocalPosition({2, 2, 0});
  // One more, not two: the second write finds Item already queued, and Label beneath it adds no
  // entry of its own.
  EXPECT_EQ(events().queuedLayouts(), waiting + 1);
  Frame();
  EXPECT_EQ(events().queuedLayouts(), waiting);
  // The layout has put Item back where its rectangle fields place it, so a direct write to the
  // transform does not last.
  EXPECT_NE(item->transform().localPosition(), glm::vec3(2, 2, 0));
}

}  // namespace
