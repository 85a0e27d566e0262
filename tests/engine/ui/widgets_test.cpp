// Widget details: UI tweens, native size and preserved aspect, template-bound handlers, text layout.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/render/font.h"
#include "engine/ui/toggle.h"
#include "engine/ui/ui_action.h"
#include "engine/ui/ui_tweens.h"
#include "support/ui_fixture.h"

namespace {

// Plays UI components through whole frames and compares their fields and laid-out geometry with
// worked numbers. The tests build objects in code or from a JSON template, let time pass through
// Run or Frame, and read the results back from the same components. Taps go in as screen positions
// and come out as calls recorded by PanelProbe.
class WidgetsTest : public test_support::UiTest {
 public:
  void Run(float seconds) {
    // Counts a Frame as 0.02 s and rounds to the nearest whole frame: 0.26 s gives 13, 0.3 s gives
    // 15. Without the added 0.5 the cast would drop a frame whenever the division came out just
    // under a whole number.
    for (int i = 0; i < static_cast<int>(seconds / 0.02f + 0.5f); ++i) Frame();
  }
};

TEST_F(WidgetsTest, TweensDriveAnchoredPositionSizeScaleColourAndGroupAlpha) {
  auto& root = MakeCanvas()->gameObject();
  auto* rt = MakeRect("Card", root, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100});
  auto* img = rt->gameObject().AddComponent<engine::Image>();
  auto* group = rt->gameObject().AddComponent<engine::CanvasGroup>();
  engine::tweens::AnchorPos(*rt, {0, 300}, 0.5f);
  engine::tweens::SizeDelta(*rt, {300, 50}, 0.5f);
  engine::tweens::Scale(rt->transform(), 2.0f, 0.5f);
  engine::tweens::Color(*img, {1, 0, 0, 1}, 0.5f);
  engine::tweens::FadeGroup(*group, 0, 0.5f);
  Run(0.26f);
  // The bounds leave the easing curve open; a straight line would stand at 300 × 0.26 / 0.5 = 156
  // here.
  EXPECT_GT(rt->anchoredPosition().y, 100);
  EXPECT_LT(rt->anchoredPosition().y, 300);
  Run(0.3f);
  EXPECT_EQ(rt->anchoredPosition(), glm::vec2(0, 300));
  EXPECT_EQ(rt->sizeDelta(), glm::vec2(300, 50));
  EXPECT_EQ(rt->transform().localScale().x, 2);
  EXPECT_EQ(img->color(), glm::vec4(1, 0, 0, 1));
  EXPECT_EQ(group->alpha, 0);
  // The laid-out position follows the tweened anchors: the card's centre is 300 above the screen's.
  EXPECT_NEAR(rt->transform().position().y, 940, 0.01f);
  // Killing leaves values where they are.
  engine::tweens::AnchorPosX(*rt, 200, 1);
  Run(0.5f);
  const float x = rt->anchoredPosition().x;
  // Kill returns how many tweens it stopped. The earlier position and size tweens on this rect
  // have ended and no longer count, which leaves the one from AnchorPosX.
  EXPECT_EQ(engine::tweens::Kill(rt), 1);
  Run(0.5f);
  EXPECT_EQ(rt->anchoredPosition().x, x);
}

TEST_F(WidgetsTest, NativeSizeAndPreservedAspectFollowTheSprite) {
  auto& root = MakeCanvas()->gameObject();
  auto* rt = MakeRect("Hand", root, {0.5f, 0.5f}, {0.5f, 0}, {0, 0}, {10, 10});
  auto* img = rt->gameObject().AddComponent<engine::Image>();
  img->sprite = "Sprites/UI/Hand";  // 128 × 153.6 in its view box
  img->SetNativeSize();
  EXPECT_NEAR(rt->size().x, 128, 0.01f);
  EXPECT_NEAR(rt->size().y, 153.6f, 0.01f);
  // In a 300 × 300 box with the pivot at the bottom, the hand fills the height, centred.
  rt->SetSizeDelta({300, 300});
  img->preserveAspect = true;
  // The smaller scale wins: 300 / 153.6 = 1.953 against 300 / 128 = 2.344, so the width is 128 ×
  // 1.953 = 250. The area is measured from the pivot, which lies midway across, hence a left edge
  // at -125.
  const auto d = img->DrawnArea();
  EXPECT_NEAR(d.max.y - d.min.y, 300, 0.01f);
  EXPECT_NEAR(d.max.x - d.min.x, 250, 0.01f);
  EXPECT_NEAR(d.min.x, -125, 0.01f);
  img->sprite = "Sprites/UI/NoSuchSprite";
  engine::LogCapture log;
  img->SetNativeSize();
  EXPECT_NEAR(rt->size().x, 300, 0.01f) << "an unreadable sprite leaves the size alone";
}

struct PanelProbe : engine::Behaviour {
  int opened = 0;
  std::vector<bool> switched;
  void Open() { ++opened; }
  void Switch(bool on) { switched.push_back(on); }
};
// Registration ties the type and its two handlers to names, which is how the strings in the
// template reach them. Missing has no such entry.
SPANFOLK_REGISTER_COMPONENT(PanelProbe);
SPANFOLK_UI_ACTION(PanelProbe, Open);
SPANFOLK_UI_ACTION(PanelProbe, Switch);

TEST_F(WidgetsTest, TemplateBoundHandlersRunOnClickAndBadBindingsOnlyLog) {
  test_support::TempAssets assets;
  // The name is spliced into the JSON twice, to create the probe and as the toggle binding's
  // component, so the template matches the registry whatever the name is.
  const std::string type = engine::TypeOf<PanelProbe>().name;
  assets.Write("Resources/Bound.json", R"({ "name": "UI", "components": [ { "type": "RectTransform" }, { "type": "Canvas" } ],
    "children": [
      { "name": "Probe", "id": "probe", "components": [ { "type": ")" + type + R"(" } ] },
      { "name": "Open", "components": [
        { "type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "anchoredPosition": [100, 100] },
        { "type": "Image" },
        { "type": "Button", "onClick": [ { "target": "#probe", "method": "Open" },
                                          { "target": "#probe", "method": "Missing" } ] } ] },
      { "name": "Sound", "components": [
        { "type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "anchoredPosition": [300, 100] },
        { "type": "Image" },
        { "type": "Toggle", "isOn": false, "onValueChanged": [
            { "target": "#probe", "component": ")" + type + R"(", "method": "Switch" },
            { "target": "#probe", "method": "Switch", "argument": false } ] } ] } ] })");
  engine::SceneObject* ui = world.Instantiate(*world.assets().Load("Bound"));
  auto* probe = ui->transform().Find("Probe")->gameObject().GetComponent<PanelProbe>();
  Frame();
  // Opened after the load and the first frame, so the message about Missing has to come from the
  // click itself.
  engine::LogCapture log;
  Tap({100, 100});
  EXPECT_EQ(probe->opened, 1);
  EXPECT_TRUE(log.Contains("no method Missing"));
  // The toggle starts off, so this tap turns it on: the binding without an argument receives true,
  // the other its fixed false.
  Tap({300, 100});
  EXPECT_EQ(probe->switched, (std::vector<bool>{true, false})) << "the toggle's value, then the fixed argument";
}

TEST_F(WidgetsTest, TextWrapsToItsWidthAndBestFitShrinksItIntoItsBox) {
  auto& root = MakeCanvas()->gameObject();
  auto* rt = MakeRect("Label", root, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {300, 200});
  auto* text = rt->gameObject().AddComponent<engine::Text>();
  text->text = "YOU ARE SMARTER THAN MOST PLAYERS";
  text->fontSize = 40;
  engine::FontCache fonts(nullptr);
  if (!fonts.available()) GTEST_SKIP() << "no font";
  const auto wrapped = text->LayOut(fonts, 1);
  EXPECT_GT(wrapped.lines.size(), 1u);
  for (const auto& s : wrapped.sizes) EXPECT_LE(s.x, 300.5f);
  text->horizontalOverflow = engine::HorizontalWrapMode::Overflow;
  EXPECT_EQ(text->LayOut(fonts, 1).lines.size(), 1u);
  text->horizontalOverflow = engine::HorizontalWrapMode::Wrap;
  text->resizeTextForBestFit = true;
  text->resizeTextMaxSize = 120;
  // At size 40 the text needed more than one line at this width, which is too tall for 60, so the
  // result must drop below 40 although the maximum is 120.
  rt->SetSizeDelta({300, 60});
  const auto fit = text->LayOut(fonts, 1);
  EXPECT_LT(fit.size, 40);
  EXPECT_LE(fit.total.y, 60.5f);
  EXPECT_LE(fit.total.x, 300.5f);
  // A size range from bad data neither hangs nor breaks the layout.
  text->resizeTextMaxSize = 2000000000;
  text->resizeTextMinSize = -5;
  EXPECT_GE(text->LayOut(fonts, 1).size, 1);
}

}  // namespace
