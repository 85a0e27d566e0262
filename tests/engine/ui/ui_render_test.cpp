// UI drawn through the software renderer after the world: rectangles land where their RectTransform
// says, text is drawn inside its button, fills, masks and group alpha.
#include <gtest/gtest.h>

#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/ui/rect_mask_2d.h"
#include "support/render_fixture.h"
#include "support/ui_fixture.h"
#include "test_support.h"

namespace {

using test_support::Coverage;
using test_support::Near;

const glm::u8vec4 kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255}, kWhite{255, 255, 255, 255};

class UiRenderTest : public test_support::UiTest {
 public:
  explicit UiRenderTest(glm::ivec2 size = {720, 1280}) : canvas(size.x, size.y), renderer(canvas.renderer()) {
    engine::Screen::SetSize(size.x, size.y);
    renderer.clearColor = {0, 0, 0, 1};
  }
  void Draw() {
    Frame();
    renderer.Draw(world);
  }
  // Screen-space box (bottom-left origin) to canvas pixel bounds (top-left origin), shrunk by `inset`.
  std::pair<glm::ivec2, glm::ivec2> Box(glm::vec2 lo, glm::vec2 hi, int inset = 3) const {
    const int h = canvas.height();
    return {{static_cast<int>(lo.x) + inset, h - static_cast<int>(hi.y) + inset},
            {static_cast<int>(hi.x) - inset, h - static_cast<int>(lo.y) - inset}};
  }
  engine::SoftwareCanvas canvas;
  engine::Renderer renderer;
};

class UiRenderHighTest : public UiRenderTest {
 public:
  UiRenderHighTest() : UiRenderTest({1080, 2400}) {}
};

// The same layout at 720 × 1280 and 1080 × 2400 (width match): the button scales by 1.5 and keeps its place.
template <class Fixture>
void ButtonWithTextDrawsInItsRect(Fixture& t, float scale, const char* png) {
  auto& root = t.MakeCanvas()->gameObject();
  int clicks = 0;
  engine::Button* button = t.MakeButton("Play", root, {360, 200}, {300, 120}, &clicks);
  button->template GetComponent<engine::Image>()->SetColor({1, 0, 0, 1});
  auto* label = t.MakeRect("Label", button->gameObject(), {0, 0}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  label->StretchToParent();
  auto* text = label->gameObject().template AddComponent<engine::Text>();
  text->text = "PLAY";
  text->fontSize = 64;
  text->alignment = engine::TextAnchor::MiddleCenter;
  t.Draw();
  if (png) {
    std::string why;
    EXPECT_TRUE(t.canvas.SavePng(test_support::OutputFile(png).string(), &why)) << why;
  }
  const glm::vec2 lo = glm::vec2(210, 140) * scale, hi = glm::vec2(510, 260) * scale;
  // The whole rectangle is covered by the button's red and the label's white (and its dark outline).
  auto [a, b] = t.Box(lo, hi);
  const float red = Coverage(t.canvas, a, b, kRed), white = Coverage(t.canvas, a, b, kWhite, 40);
  EXPECT_GT(red, 0.45f);
  EXPECT_GT(white, 0.05f) << "the label draws inside the button";
  EXPECT_GT(red + white, 0.75f);
  // Label pixels lie in the middle band, around the centre.
  auto [ca, cb] = t.Box({lo.x, lo.y + (hi.y - lo.y) * 0.25f}, {hi.x, hi.y - (hi.y - lo.y) * 0.25f});
  EXPECT_GT(Coverage(t.canvas, ca, cb, kWhite, 40), white);
  // Nothing just outside it.
  for (glm::vec2 p : {glm::vec2(lo.x - 4, (lo.y + hi.y) / 2), glm::vec2(hi.x + 4, (lo.y + hi.y) / 2),
                      glm::vec2((lo.x + hi.x) / 2, hi.y + 4), glm::vec2((lo.x + hi.x) / 2, lo.y - 4)}) {
    const auto px = t.canvas.PixelAt(static_cast<int>(p.x), t.canvas.height() - static_cast<int>(p.y));
    EXPECT_TRUE(Near(px, {0, 0, 0, 255})) << p.x << "," << p.y << " " << test_support::Describe(px);
  }
  // And the pixels a person sees are the ones that take the press.
  t.Tap((lo + hi) * 0.5f);
  EXPECT_EQ(clicks, 1);
}

TEST_F(UiRenderTest, AButtonWithTextDrawsWhereItsRectSays) { ButtonWithTextDrawsInItsRect(*this, 1, "ui_button_720.png"); }
TEST_F(UiRenderHighTest, AButtonWithTextDrawsWhereItsRectSaysOnATallerScreen) {
  ButtonWithTextDrawsInItsRect(*this, 1.5f, "ui_button_1080.png");
}

TEST_F(UiRenderTest, FillMaskAndGroupAlphaShapeWhatIsDrawn) {
  auto& root = MakeCanvas()->gameObject();
  // A bar filled to 25 % from the left.
  auto* bar = MakeRect("Bar", root, {0, 0}, {0, 0}, {100, 1000}, {400, 60});
  auto* fill = bar->gameObject().AddComponent<engine::Image>();
  fill->SetColor({0, 0, 1, 1});
  fill->type = engine::ImageType::Filled;
  fill->SetFillAmount(0.25f);
  // A viewport that clips a wide red child to its own 200 × 100.
  auto* view = MakeRect("View", root, {0, 0}, {0, 0}, {100, 600}, {200, 100});
  view->gameObject().AddComponent<engine::RectMask2D>();
  auto* wide = MakeRect("Content", view->gameObject(), {0, 0}, {0, 0}, {0, 0}, {600, 100});
  wide->gameObject().AddComponent<engine::Image>()->SetColor({1, 0, 0, 1});
  // A group at alpha 0 hides what is under it.
  auto* ghost = MakeRect("Ghost", root, {0, 0}, {0, 0}, {100, 200}, {200, 100});
  ghost->gameObject().AddComponent<engine::Image>()->SetColor({1, 1, 1, 1});
  ghost->gameObject().AddComponent<engine::CanvasGroup>()->alpha = 0;
  Draw();
  // Bottom-left pivots: the bar spans x 100..500, filled 100..200.
  auto [fa, fb] = Box({100, 1000}, {200, 1060});
  EXPECT_GT(Coverage(canvas, fa, fb, kBlue), 0.95f);
  auto [ea, eb] = Box({200, 1000}, {500, 1060});
  EXPECT_LT(Coverage(canvas, ea, eb, kBlue), 0.02f);
  auto [ma, mb] = Box({100, 600}, {300, 700});
  EXPECT_GT(Coverage(canvas, ma, mb, kRed), 0.95f);
  auto [oa, ob] = Box({300, 600}, {700, 700});
  EXPECT_LT(Coverage(canvas, oa, ob, kRed), 0.02f) << "clipped by the viewport";
  auto [ga, gb] = Box({100, 200}, {300, 300});
  EXPECT_LT(Coverage(canvas, ga, gb, kWhite), 0.02f);
}

TEST_F(UiRenderTest, ASlicedImageKeepsItsCornersAndStretchesItsMiddle) {
  test_support::TempAssets assets;
  // 64 × 64 with a 16-unit red frame around a blue middle.
  assets.Write("Resources/Sprites/Frame.svg",
               "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 64 64\"><rect width=\"64\" height=\"64\" "
               "fill=\"#ff0000\"/><rect x=\"16\" y=\"16\" width=\"32\" height=\"32\" fill=\"#0000ff\"/></svg>");
  auto& root = MakeCanvas()->gameObject();
  auto* rt = MakeRect("Pill", root, {0, 0}, {0, 0}, {100, 500}, {400, 100});
  auto* img = rt->gameObject().AddComponent<engine::Image>();
  img->sprite = "Sprites/Frame";
  img->type = engine::ImageType::Sliced;
  img->border = {16, 16, 16, 16};
  Draw();
  // The frame stays 16 wide on every side; the middle is blue from x 116 to 484 and y 516 to 584.
  auto [la, lb] = Box({100, 520}, {116, 580}, 2);
  EXPECT_GT(Coverage(canvas, la, lb, kRed), 0.9f);
  auto [ma, mb] = Box({116, 516}, {484, 584}, 2);
  EXPECT_GT(Coverage(canvas, ma, mb, kBlue), 0.95f);
  auto [ta, tb] = Box({120, 584}, {480, 600}, 2);
  EXPECT_GT(Coverage(canvas, ta, tb, kRed), 0.9f);
  // Without a border the frame stretches with the rest: 100 wide at the sides.
  img->border = glm::vec4(0);
  Draw();
  auto [sa, sb] = Box({116, 520}, {190, 580}, 2);
  EXPECT_GT(Coverage(canvas, sa, sb, kRed), 0.9f);
}

TEST_F(UiRenderTest, AWorldSpaceCanvasDrawsAndTakesTouchesThroughTheMainCamera) {
  auto* camObj = world.CreateObject("Main Camera");
  camObj->SetTag("MainCamera");
  camObj->transform().SetPosition({0, 0, -10});
  camObj->AddComponent<engine::Camera>()->SetOrthographicSize(5);  // 128 pixels per unit
  auto* obj = world.CreateObject("Sign");
  obj->transform().SetPosition({1, 2, 0});
  auto* rt = obj->AddComponent<engine::RectTransform>();
  rt->SetSizeDelta({2, 1});  // world units
  auto* c = obj->AddComponent<engine::Canvas>();
  c->renderMode = engine::RenderMode::WorldSpace;
  obj->AddComponent<engine::Image>()->SetColor({0, 0, 1, 1});
  int clicks = 0;
  obj->AddComponent<engine::Button>()->onClick.Subscribe(&clicks, [&clicks] { ++clicks; });
  Draw();
  // x 0..2, y 1.5..2.5 in the world: pixels 360..616 across, 640 + 192..320 up.
  auto [a, b] = Box({360, 832}, {616, 960});
  EXPECT_GT(Coverage(canvas, a, b, kBlue), 0.95f);
  auto [oa, ob] = Box({200, 832}, {355, 960});
  EXPECT_LT(Coverage(canvas, oa, ob, kBlue), 0.02f);
  Tap({500, 900});
  Tap({300, 900});
  EXPECT_EQ(clicks, 1);
}

}  // namespace
