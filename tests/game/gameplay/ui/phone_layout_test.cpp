// The gameplay screen on phone shapes: every shown button and switch is a touch target of at least
// 48 × 48 dp and lies wholly on the screen, every label is on the screen and at least 12 dp tall, with
// the end card and the connectivity panel open as well.
#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>

#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "game/gameplay/ui/endcard_manager.h"
#include "game/home/connectivity_manager.h"
#include "gameplay_ui_fixture.h"

namespace gameplay_ui {
namespace {

struct Size {
  int w, h;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Size.
// Without it a failing case would print the raw bytes of the struct.
void PrintTo(const Size& s, std::ostream* os) { *os << s.w << "x" << s.h; }

// Derives from the plain parameterised test and not from GameplayUiTest, whose constructor sets
// the screen to 720 x 1280.
class PhoneLayout : public ::testing::TestWithParam<Size> {};

// Corners 0 and 2 are opposite, and taking the minimum and maximum makes their order irrelevant.
// Half a pixel of overhang is allowed for rounding. dp is the number of pixels per dp, and a minDp
// of 0 checks the position only.
void ExpectOnScreen(engine::SceneObject& obj, float minDp, float dp, const char* what) {
  const auto c = obj.GetComponent<engine::RectTransform>()->GetWorldCorners();
  const glm::vec2 lo = glm::min(glm::vec2(c[0]), glm::vec2(c[2])), hi = glm::max(glm::vec2(c[0]), glm::vec2(c[2]));
  const float w = static_cast<float>(engine::Screen::width()), h = static_cast<float>(engine::Screen::height());
  EXPECT_GE(lo.x, -0.5f) << what << " " << obj.name();
  EXPECT_GE(lo.y, -0.5f) << what << " " << obj.name();
  EXPECT_LE(hi.x, w + 0.5f) << what << " " << obj.name();
  EXPECT_LE(hi.y, h + 0.5f) << what << " " << obj.name();
  if (minDp > 0) {
    EXPECT_GE(hi.x - lo.x, minDp * dp) << what << " " << obj.name();
    EXPECT_GE(hi.y - lo.y, minDp * dp) << what << " " << obj.name();
  }
}

void CheckShown(engine::World& world, float dp) {
  for (auto* b : world.FindObjectsOfType<engine::Button>())
    if (b->gameObject().activeInHierarchy()) ExpectOnScreen(b->gameObject(), 48, dp, "button");
  for (auto* t : world.FindObjectsOfType<engine::Toggle>())
    if (t->gameObject().activeInHierarchy()) ExpectOnScreen(t->gameObject(), 48, dp, "switch");
  for (auto* t : world.FindObjectsOfType<engine::Text>()) {
    if (!t->gameObject().activeInHierarchy() || t->GetText().empty()) continue;
    ExpectOnScreen(t->gameObject(), 0, dp, "label");
    // Font size times the root canvas's scale is the height in pixels. At 2 pixels per dp a label
    // needs at least 24.
    EXPECT_GE(t->fontSize * t->canvas()->rootCanvas()->scaleFactor(), 12 * dp) << t->gameObject().name();
  }
}

TEST_P(PhoneLayout, TouchTargetsAndLabelsFitTheScreen) {
  const Size size = GetParam();
  engine::Screen::SetSize(size.w, size.h);
  // A phone is about 360 dp across; a 3 : 4 screen is a small tablet, at least 600 dp across.
  const bool tablet = std::max(size.w, size.h) < 1.5f * std::min(size.w, size.h);
  // The shorter side sets the scale. 720 x 1280 gives 2 pixels per dp, so a 48 dp target needs 96
  // pixels; 960 x 1280 counts as a tablet, since 1280 is below 1440, and gives 1.6 and 76.8.
  const float dp = std::min(size.w, size.h) / (tablet ? 600.0f : 360.0f);
  {
    // The world is built after the screen size is set, and the block ends its life before the size
    // is reset.
    test_support::TempDataFolder data;
    engine::World world{std::make_unique<engine::ManualClock>()};
    HeadlessPlayer player{world};
    std::string error;
    ASSERT_TRUE(player.Begin(1, error)) << error;
    ASSERT_TRUE(player.WaitFrames([] { return Spanfolk::Gameplay::Development::StageTakesPieces(0); }, 500));
    for (int i = 0; i < 30; ++i) player.Frame();
    {
      SCOPED_TRACE("building");
      CheckShown(world, dp);
    }
    Spanfolk::Gameplay::UI::EndcardManager::Instance->ShowEndcard();
    // At 0.02 s a frame this is 3 s, time for the end card to come in before it is measured.
    for (int i = 0; i < 150; ++i) player.Frame();
    {
      SCOPED_TRACE("end card");
      CheckShown(world, dp);
    }
    // The panel opens over the end card, which is not closed first, so whatever is still active
    // beneath is measured again.
    Spanfolk::Home::GameManager::ConnectivityManager::Instance->TurnOnPanel();
    player.Frame();
    {
      SCOPED_TRACE("no connection");
      CheckShown(world, dp);
    }
    world.Quit();
  }
  engine::Screen::ResetSize();
}

// The lambda names each case by its size, such as "720x1280". GoogleTest wants these names unique
// and made of letters, digits and underscores, so a size can be listed only once.
INSTANTIATE_TEST_SUITE_P(Shapes, PhoneLayout,
                         ::testing::Values(Size{720, 1280}, Size{1080, 2400}, Size{1080, 2340}, Size{960, 1280}),
                         [](const auto& info) { return std::to_string(info.param.w) + "x" + std::to_string(info.param.h); });

}  // namespace
}  // namespace gameplay_ui
