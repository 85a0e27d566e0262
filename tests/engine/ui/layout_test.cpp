// Rect transform layout under a scaled screen-space canvas, and the scaler's match.
#include <gtest/gtest.h>

#include "engine/ui/rect_transform_utility.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/toggle.h"
#include "support/ui_fixture.h"

namespace {

using test_support::UiTest;

// Checks where rectangles end up: first the canvas scaler's arithmetic on its own, then
// RectTransforms under a canvas, templates loaded from JSON, and screen points turned into local
// ones. The fixture tests build a small tree, change it through setters or template fields, and
// read back world positions, which under these canvases are screen pixels with y pointing up. Some
// run a frame before reading, while the template copy and point conversion tests read straight
// away, so layout has to be current without one. Expected numbers are worked out by hand from
// anchors, pivot, size and canvas scale.
TEST(CanvasScaler, MatchBlendsWidthAndHeightInLogSpace) {
  engine::CanvasScaler s;
  s.uiScaleMode = engine::ScaleMode::ScaleWithScreenSize;
  s.referenceResolution = {720, 1280};
  struct Case {
    glm::vec2 screen;
    engine::ScreenMatchMode mode;
    float match;
    float scale;
  };
  // Width alone gives 1080 / 720 = 1.5 and height alone 2400 / 1280 = 1.875. Half way in log space
  // is their geometric mean, about 1.677; a plain average would be 1.6875, which the 1e-4
  // tolerance rejects. Expand takes the smaller ratio and Shrink the larger.
  const Case cases[] = {
      {{720, 1280}, engine::ScreenMatchMode::MatchWidthOrHeight, 0.3f, 1.0f},
      {{1080, 2400}, engine::ScreenMatchMode::MatchWidthOrHeight, 0, 1.5f},
      {{1080, 2400}, engine::ScreenMatchMode::MatchWidthOrHeight, 1, 1.875f},
      {{1080, 2400}, engine::ScreenMatchMode::MatchWidthOrHeight, 0.5f, std::sqrt(1.5f * 1.875f)},
      {{1080, 2400}, engine::ScreenMatchMode::MatchWidthOrHeight, 7, 1.875f},  // clamped to 1
      {{1080, 2400}, engine::ScreenMatchMode::Expand, 0, 1.5f},
      {{1080, 2400}, engine::ScreenMatchMode::Shrink, 0, 1.875f},
      {{1536, 2048}, engine::ScreenMatchMode::MatchWidthOrHeight, 0, 1536.0f / 720},  // 3:4 tablet
  };
  for (const Case& c : cases) {
    s.screenMatchMode = c.mode;
    s.matchWidthOrHeight = c.match;
    EXPECT_NEAR(s.ScaleFor(c.screen), c.scale, 1e-4f) << c.screen.x << "x" << c.screen.y << " match " << c.match;
  }
  // The reference resolution and the last row's match are still set here, so this also shows that
  // constant pixel size ignores them and returns scaleFactor for whatever screen it is given.
  s.uiScaleMode = engine::ScaleMode::ConstantPixelSize;
  s.scaleFactor = 2;
  EXPECT_FLOAT_EQ(s.ScaleFor({1080, 2400}), 2);
}

// A Reflect list that is not public loads nothing and says nothing: every widget must show fields.
TEST(UiTemplates, EveryWidgetListsItsTemplateFields) {
  for (const char* name : {"RectTransform", "Canvas", "CanvasScaler", "CanvasGroup", "Image", "Text", "Button",
                           "Toggle", "ScrollRect", "Scrollbar"}) {
    const engine::TypeInfo* t = engine::TypeRegistry::Find(name);
    // Stops at an unknown name, since the next line dereferences the result.
    ASSERT_NE(t, nullptr) << name;
    EXPECT_FALSE(t->fields.empty()) << name;
  }
}

class LayoutTest : public UiTest {};

TEST_F(LayoutTest, AnchorsAndPivotPlaceRectanglesAtTwoResolutions) {
  struct Case {
    glm::ivec2 screen;
    float match;
    // Screen-pixel corners (bottom-left, top-right) of: a bottom-centre bar, a top-right badge, a
    // stretched panel with 20-unit margins.
    glm::vec4 bar, badge, panel;
  };
  // Bar at 720 wide: the anchor and pivot are at mid-width, so 200 units centre on 360 and span
  // 260..460. At scale 1.5 the same units become 390..690. The badge hangs from the top of a
  // 1600-unit canvas there: its top is (1600 - 20) × 1.5 = 2370.
  const Case cases[] = {
      {{720, 1280}, 0, {260, 40, 460, 140}, {600, 1180, 700, 1260}, {20, 20, 700, 1260}},
      // Width match at 1080 × 2400: scale 1.5, the canvas is 720 × 1600 units.
      {{1080, 2400}, 0, {390, 60, 690, 210}, {900, 2250, 1050, 2370}, {30, 30, 1050, 2370}},
  };
  for (const Case& c : cases) {
    engine::Screen::SetSize(c.screen.x, c.screen.y);
    engine::Canvas* canvas = MakeCanvas("Canvas", 0, {720, 1280}, c.match);
    auto& root = canvas->gameObject();
    auto* bar = MakeRect("Bar", root, {0.5f, 0}, {0.5f, 0}, {0, 40}, {200, 100});
    auto* badge = MakeRect("Badge", root, {1, 1}, {1, 1}, {-20, -20}, {100, 80});
    auto* panel = MakeRect("Panel", root, {0, 0}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    panel->SetAnchors({0, 0}, {1, 1});
    // With the anchors at opposite corners, sizeDelta is added to the parent's size: 720 - 40 =
    // 680 units wide, centred by the pivot, which leaves 20 on each side.
    panel->SetSizeDelta({-40, -40});
    Frame();
    auto check = [&](engine::RectTransform* rt, glm::vec4 want) {
      // Corner 0 is bottom-left and corner 2 the diagonally opposite top-right, so these two fix
      // an unrotated rectangle completely.
      const auto corners = rt->GetWorldCorners();
      EXPECT_NEAR(corners[0].x, want.x, 0.01f) << rt->name() << " at " << c.screen.x;
      EXPECT_NEAR(corners[0].y, want.y, 0.01f) << rt->name() << " at " << c.screen.x;
      EXPECT_NEAR(corners[2].x, want.z, 0.01f) << rt->name() << " at " << c.screen.x;
      EXPECT_NEAR(corners[2].y, want.w, 0.01f) << rt->name() << " at " << c.screen.x;
    };
    check(bar, c.bar);
    check(badge, c.badge);
    check(panel, c.panel);
    // Each row builds its own canvas for its own screen size, so the old tree goes before the next
    // row starts. The rect pointers above must not be used after this.
    world.DestroyImmediate(&root);
  }
}

TEST_F(LayoutTest, ChildOfAStretchedParentFollowsItsSizeAndTheTransformsScaleAndRotation) {
  auto& root = MakeCanvas()->gameObject();
  auto* panel = MakeRect("Panel", root, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 200});
  // Anchor and pivot are both the bottom-right corner with no offset, so the child's position is
  // exactly that corner of the panel and moves whenever the panel's size does.
  auto* child = MakeRect("Child", panel->gameObject(), {1, 0}, {1, 0}, {0, 0}, {50, 50});
  Frame();
  // Bottom-right corner of the panel: (360 + 200, 640 - 100).
  EXPECT_NEAR(child->transform().position().x, 560, 0.01f);
  EXPECT_NEAR(child->transform().position().y, 540, 0.01f);
  panel->SetSizeDelta({600, 200});
  Frame();
  EXPECT_NEAR(child->transform().position().x, 660, 0.01f);
  // Scale and rotation turn about the panel's pivot.
  panel->transform().SetLocalScale({0.5f, 0.5f, 1});
  panel->transform().SetLocalEulerAngles({0, 0, 90});
  Frame();
  // The corner lies (300, -100) from the panel's pivot. Halving gives (150, -50), and a quarter
  // turn anticlockwise maps (x, y) to (-y, x), so it ends at (50, 150) from the centre.
  const glm::vec3 p = child->transform().position();
  EXPECT_NEAR(p.x, 360 + 50, 0.05f);
  EXPECT_NEAR(p.y, 640 + 150, 0.05f);
  // The child's 50 units shrink to 25 pixels, and after the turn it extends left and down from its
  // pivot, covering 385..410 by 765..790. The first point is inside that square; the second lies
  // beyond the pivot corner.
  EXPECT_TRUE(child->ContainsWorldPoint({360 + 50 - 12, 640 + 150 - 12}));
  EXPECT_FALSE(child->ContainsWorldPoint({360 + 50 + 12, 640 + 150 + 12}));
}

TEST_F(LayoutTest, LoadsFromTemplateFields) {
  test_support::TempAssets assets;
  assets.Write("Resources/UiProbe.json", R"({ "name": "UI", "components": [
      { "type": "RectTransform" }, { "type": "Canvas", "sortingOrder": 3 },
      { "type": "CanvasScaler", "uiScaleMode": "ScaleWithScreenSize", "referenceResolution": [720, 1280], "matchWidthOrHeight": 1 } ],
    "children": [ { "name": "Start", "components": [
      { "type": "RectTransform", "anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "pivot": [0.5, 0], "anchoredPosition": [0, 100], "sizeDelta": [160, 160] },
      { "type": "Image", "sprite": "Sprites/UI/ButtonRound", "color": [0.2, 0.8, 0.2, 1], "preserveAspect": true },
      { "type": "Button", "interactable": false} ] } ] })");
  // The load name is the path below Resources without its extension.
  engine::SceneObject* tpl = world.assets().Load("UiProbe");
  ASSERT_NE(tpl, nullptr);
  engine::SceneObject* ui = world.Instantiate(*tpl);
  Frame();
  auto* start = ui->transform().Find("Start");
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(ui->GetComponent<engine::Canvas>()->sortingOrder, 3);
  auto* img = start->gameObject().GetComponent<engine::Image>();
  EXPECT_EQ(img->sprite, "Sprites/UI/ButtonRound");
  EXPECT_TRUE(img->preserveAspect);
  EXPECT_FALSE(start->gameObject().GetComponent<engine::Button>()->interactable);
  const auto corners = start->gameObject().GetComponent<engine::RectTransform>()->GetWorldCorners();
  // 160 units centred on x 360 start at 280, and the bottom pivot puts the lower edge right at the
  // anchored height of 100.
  EXPECT_NEAR(corners[0].x, 280, 0.01f);
  EXPECT_NEAR(corners[0].y, 100, 0.01f);
  // The dump reads back as the same widgets.
  const engine::json dump = engine::DumpTree(*ui);
  engine::TreeBuilder builder(world, "dump");
  engine::SceneObject* again = builder.Build(dump, nullptr);
  builder.Finish();
  ASSERT_NE(again, nullptr);
  // Comparing dumps instead of objects covers every field the dump writes. Values such as
  // interactable false matter here: if loading dropped one, the rebuilt widget would fall back to
  // its default and the two dumps would differ.
  EXPECT_EQ(engine::DumpTree(*again), dump);
}

TEST_F(LayoutTest, ATemplateCopyIsLaidOutBeforeItsFirstFrame) {
  test_support::TempAssets assets;
  assets.Write("Resources/Popup.json", R"({ "name": "Popup", "components": [
      { "type": "RectTransform" }, { "type": "Canvas" } ],
    "children": [ { "name": "Panel", "components": [
      { "type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [-100, -100] } ],
      "children": [ { "name": "Close", "components": [
        { "type": "RectTransform", "anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1], "sizeDelta": [80, 80] } ] } ] } ] })");
  engine::SceneObject* ui = world.Instantiate(*world.assets().Load("Popup"));
  ASSERT_NE(ui, nullptr);
  // No frame has run: the close button's top-right corner already sits 50 px inside the screen's.
  const glm::vec3 p = ui->transform().Find("Panel/Close")->position();
  // The panel is 100 units smaller than the 720 × 1280 screen in both directions, so its top-right
  // corner is at (720 - 50, 1280 - 50).
  EXPECT_NEAR(p.x, 670, 0.01f);
  EXPECT_NEAR(p.y, 1230, 0.01f);
  // Resizing the panel moves its children at once.
  ui->transform().Find("Panel")->gameObject().GetComponent<engine::RectTransform>()->SetSizeDelta({-300, -100});
  // At 300 units narrower the margin is 150 a side, and 720 - 150 = 570. There is no Frame()
  // between the resize and this read, so the setter itself has to bring the children up to date.
  EXPECT_NEAR(ui->transform().Find("Panel/Close")->position().x, 570, 0.01f);
}

TEST_F(LayoutTest, ScreenPointsConvertToAndFromRectangles) {
  auto& root = MakeCanvas("Canvas", 0, {720, 1280})->gameObject();
  auto* card = MakeRect("Card", root, {0.5f, 0.5f}, {0, 0}, {0, 0}, {200, 100});
  card->transform().SetLocalEulerAngles({0, 0, 90});
  glm::vec2 local;
  // Rotated a quarter turn about its bottom-left corner at the screen centre: local +x points up.
  ASSERT_TRUE(engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(*card, {350, 700}, nullptr, local));
  // From the centre (360, 640) the point is (-10, 60) away. Undoing the quarter turn maps (x, y)
  // to (y, -x), which gives (60, 10), measured from the pivot.
  EXPECT_NEAR(local.x, 60, 1e-3f);
  EXPECT_NEAR(local.y, 10, 1e-3f);
  EXPECT_TRUE(engine::RectTransformUtility::RectangleContainsScreenPoint(*card, {350, 700}));
  // The turned card covers x 260..360 and y 640..840, so x 370 is just past its right side, at
  // local y -10.
  EXPECT_FALSE(engine::RectTransformUtility::RectangleContainsScreenPoint(*card, {370, 700}));
  // Zero scale on x flattens the card to a line, so no single local point matches a screen point
  // and the conversion has to report failure.
  card->transform().SetLocalScale({0, 1, 1});
  EXPECT_FALSE(engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(*card, {350, 700}, nullptr, local));
}

}  // namespace
