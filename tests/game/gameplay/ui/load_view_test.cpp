// The load view: pieces tinted by how close their most loaded hinge is to breaking, smoothed, with a
// mark where a hinge gave way until the replay; the switch is remembered. The headless player's line
// says how loaded each stage got.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/prefs/prefs.h"
#include "game/gameplay/buildobjects/build_object.h"
#include "game/gameplay/character/character_controller.h"
#include "game/gameplay/load_view.h"
#include "gameplay_ui_fixture.h"

namespace gameplay_ui {
namespace {

using Spanfolk::Gameplay::LoadColor;
using Spanfolk::Gameplay::LoadView;
using Spanfolk::Gameplay::BuildObjects::BuildObject;
using Spanfolk::Gameplay::Development::LoadSolutionFile;
using Spanfolk::Gameplay::Development::PlayResult;
using Spanfolk::Gameplay::Development::StageResult;
using Spanfolk::Gameplay::Development::StageSolution;
using Spanfolk::Gameplay::Development::ToJsonLine;

// Reads a level's solution from the asset folder and returns the pieces of one stage, counted from
// 0. With roadsOnly just the horizontal planks are kept, which gives a bridge without supports. A
// missing file or stage records a test failure and returns an empty solution, so the caller
// carries on with no pieces. EXPECT is used because ASSERT cannot return from a function that
// gives back a value.
StageSolution ShippedStage(int level, size_t stage, bool roadsOnly) {
  std::string why;
  auto s = LoadSolutionFile((engine::AssetStore::Root() / "Solutions" / ("Level" + std::to_string(level) + ".json")).string(), &why);
  EXPECT_TRUE(s && s->stages.size() > stage) << why;
  StageSolution out;
  if (!s || s->stages.size() <= stage) return out;
  for (auto& p : s->stages[stage].pieces)
    if (!roadsOnly || p.kind == ObjectType::ROAD_HORIZONTAL) out.pieces.push_back(p);
  return out;
}

TEST(LoadColour, RunsFromGreenThroughYellowToRed) {
  // Ratios outside 0 to 1 take the colour of the nearer end, so 3 is red and -1 is green. NAN has
  // to be red as well; it compares false with everything, so an ordinary clamp need not catch it.
  struct Case {
    float ratio;
    const char* is;
  } cases[] = {{0, "green"}, {0.5f, "yellow"}, {1, "red"}, {3, "red"}, {-1, "green"}, {NAN, "red"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ratio);
    const glm::vec3 col = LoadColor(c.ratio);
    if (std::string(c.is) == "green") EXPECT_TRUE(col.g > 0.8f && col.r < 0.5f);
    if (std::string(c.is) == "yellow") EXPECT_TRUE(col.r > 0.8f && col.g > 0.8f && col.b < 0.5f);
    if (std::string(c.is) == "red") EXPECT_TRUE(col.r > 0.8f && col.g < 0.4f);
  }
  // Between the named colours the blend has to move: red rises on the way from green to yellow,
  // and green falls on the way from yellow to red.
  EXPECT_GT(LoadColor(0.25f).r, LoadColor(0).r) << "a piece warms as its load grows";
  EXPECT_LT(LoadColor(0.75f).g, LoadColor(0.5f).g);
}

class LoadViewTest : public GameplayUiTest {
 protected:
  // These look up Instance on every call instead of keeping a reference, since a second Begin
  // loads a new scene with its own objects.
  GameplayController& gc() { return *GameplayController::Instance; }
  LoadView& view() { return *LoadView::Instance; }
  // Puts the pieces on the first stage through the headless player, without finger drags, then
  // lets 0.6 s pass before the test goes on.
  void Place(const StageSolution& pieces) {
    StageResult r;
    std::string error;
    ASSERT_TRUE(player.PlaceStage(0, pieces, r, error)) << error;
    Frames(FramesFor(0.6f));
  }
  void Start() { TapWidget(*gc().obj_btnGo); }
  std::vector<BuildObject*> Pieces() {
    std::vector<BuildObject*> out;
    for (auto& p : Stage().allBuiltObject)
      if (p) out.push_back(p.get());
    return out;
  }
};

TEST_F(LoadViewTest, OffByDefaultAndTheSwitchIsRemembered) {
  Load(3);
  ASSERT_TRUE(LoadView::Instance);
  ASSERT_TRUE(view().toggle);
  EXPECT_FALSE(view().isOn());
  EXPECT_FALSE(view().toggle->isOn());
  TapWidget(view().toggle->gameObject());
  EXPECT_TRUE(view().isOn());
  EXPECT_EQ(engine::Prefs::GetInt(LoadView::kPrefKey), 1);
  // The next scene starts with it on.
  std::string error;
  // Begin runs again in the same world and data folder, so the stored preference is what carries
  // the switch over. Both the view and its toggle have to pick it up.
  ASSERT_TRUE(player.Begin(3, error)) << error;
  Frames(2);
  ASSERT_TRUE(LoadView::Instance);
  EXPECT_TRUE(view().isOn());
  EXPECT_TRUE(view().toggle->isOn());
}

TEST_F(LoadViewTest, PiecesTakeTheirLoadColourSmoothlyAndABreakStaysMarkedUntilTheReplay) {
  Load(3);
  Place(ShippedStage(3, 0, /*roadsOnly=*/true));  // planks without their struts: they give way
  // The untinted colours are taken before the view is switched on, for comparison later. The
  // references are tested before use because a sprite may be gone by then.
  std::vector<std::pair<engine::Ref<engine::SpriteRenderer>, glm::vec4>> bases;
  for (BuildObject* p : Pieces()) bases.push_back({p->bodySprite, p->bodySprite->color});
  ASSERT_FALSE(bases.empty());
  view().SetOn(true);
  Start();
  // The share of the gap that exponential smoothing closes in one frame. A frame as long as
  // kSmoothSeconds would close about 63 percent of it; a shorter one closes less.
  const float follow = 1 - std::exp(-HeadlessPlayer::kFrame / LoadView::kSmoothSeconds);
  std::map<BuildObject*, float> last;
  float peak = 0;
  // Runs until the bridge breaks, for 10 s at most, so a bridge that holds ends in the assertion
  // below and not in an endless loop.
  for (int f = 0; f < FramesFor(10) && !gc().bridgeBreak(); ++f) {
    Frames(1);
    for (BuildObject* p : Pieces()) {
      const float shown = view().ShownLoad(*p), measured = Spanfolk::Gameplay::LoadOf(*p).ratio;
      // Each frame the shown load moves only part of the way to the measured one.
      if (last.count(p)) EXPECT_LE(std::fabs(shown - last[p]), follow * std::fabs(measured - last[p]) + 1e-4f);
      last[p] = shown;
      peak = std::max(peak, shown);
    }
  }
  ASSERT_TRUE(gc().bridgeBreak());
  EXPECT_GT(peak, 0.15f) << "the failing planks showed their load";
  int tinted = 0;
  for (auto& [body, base] : bases)
    if (body && body->color != base) ++tinted;
  EXPECT_GT(tinted, 0);

  Frames(2);
  auto marks = view().BreakMarks();
  ASSERT_FALSE(marks.empty()) << "the hinge that gave way is marked";
  engine::Ref<engine::SceneObject> mark = marks[0];
  float nearest = 1e9f;
  const auto roads = ShippedStage(3, 0, true);
  // Starts at 1 because the first plank's start is not shared with a plank before it; the later
  // starts are the joints. Joints in a row lie two units apart, so a distance under 0.8 can fit
  // only one of them.
  for (size_t i = 1; i < roads.pieces.size(); ++i)
    nearest = std::min(nearest, glm::distance(glm::vec2(mark->transform().position()), Origin() + roads.pieces[i].start));
  EXPECT_LT(nearest, 0.8f) << "at a joint between planks";
  EXPECT_TRUE(mark->activeInHierarchy());

  // Off: the pieces show their own colours, the mark hides; on again, it is back.
  view().SetOn(false);
  for (auto& [body, base] : bases)
    if (body) EXPECT_EQ(body->color, base);
  EXPECT_FALSE(mark->activeInHierarchy());
  view().SetOn(true);
  EXPECT_TRUE(mark->activeInHierarchy());

  // The replay comes by itself kReplayDelay after the break; the five extra frames leave room for
  // the stage to be cleared. The reference to the mark then tests false, so the mark is destroyed
  // and not just hidden.
  Frames(FramesFor(GameplayController::kReplayDelay) + 5);
  EXPECT_FALSE(mark) << "the replay clears the mark with the stage";
  EXPECT_TRUE(view().BreakMarks().empty());
}

TEST_F(LoadViewTest, TheHeadlessLineSaysHowLoadedEachStageGot) {
  // A braced bridge keeps a margin; a bare span reaches its limit where it broke.
  PlayResult won = player.Play(1, {0, {ShippedStage(1, 0, false)}});
  ASSERT_TRUE(won.won) << ToJsonLine(won);
  ASSERT_TRUE(won.stages[0].peakLoad);
  EXPECT_GT(won.stages[0].peakLoad->ratio, 0.05f);
  EXPECT_LT(won.stages[0].peakLoad->ratio, 1.0f);
  EXPECT_FALSE(won.stages[0].peakLoad->piece.empty());
  const std::string line = ToJsonLine(won);
  // The text is matched literally, so it fixes the order of the two keys and the absence of spaces
  // as well as the null for a stage without a break.
  EXPECT_NE(line.find("\"firstBreak\":null,\"peakLoad\":{\"piece\":"), std::string::npos) << line;
}

TEST_F(LoadViewTest, ABrokenStagesPeakIsTheHingeThatBroke) {
  PlayResult lost = player.Play(3, {0, {ShippedStage(3, 0, true)}});
  ASSERT_EQ(lost.stages.size(), 1u) << ToJsonLine(lost);
  const StageResult& s = lost.stages[0];
  ASSERT_TRUE(s.firstBreak) << ToJsonLine(lost);
  ASSERT_TRUE(s.peakLoad);
  EXPECT_GE(s.peakLoad->ratio, 1.0f);
  // The peak is the breaking force over the hinge's limit: a force of 120 on a limit of 100 would
  // give 1.2. Piece and position are compared too, so the peak cannot come from another hinge.
  EXPECT_NEAR(s.peakLoad->ratio, s.firstBreak->force / s.firstBreak->breakForce, 1e-3f);
  EXPECT_EQ(s.peakLoad->piece, s.firstBreak->piece);
  EXPECT_EQ(s.peakLoad->at, s.firstBreak->at);
}

}  // namespace
}  // namespace gameplay_ui
