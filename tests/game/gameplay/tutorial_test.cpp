// The stage tutorials on the real "GameplayScene": the data-driven handler of level 8's first stage
// (two road steps, then two diagonal struts) and the scripted hands of levels 1 and 4 and of the balloon
// and weight lessons, played the way a finger plays them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "game/gameplay/bridge_controller.h"
#include "game/gameplay/bridge_test_util.h"
#include "game/gameplay/buildobjects/build_object.h"
#include "game/gameplay/camera_controller.h"
#include "game/gameplay/development/headless_player.h"
#include "game/gameplay/dragging_manager.h"
#include "game/gameplay/gameplay_controller.h"
#include "game/gameplay/tutorial/tutorial_bridge.h"
#include "game/gameplay/tutorial/tutorial_handler.h"
#include "game/gameplay/ui/item_slot.h"
#include "game/gameplay/ui/ui_manager.h"
#include "test_support.h"

namespace {

using Spanfolk::Data::ObjectType;
using Spanfolk::Gameplay::BridgeController;
using Spanfolk::Gameplay::CameraController;
using Spanfolk::Gameplay::GameplayController;
using Spanfolk::Gameplay::Development::HeadlessPlayer;
using Spanfolk::Gameplay::Development::StageResult;
using Spanfolk::Gameplay::Development::StageSolution;
namespace T = Spanfolk::Gameplay::TutorialHandler;

// Fixture for the tests on the real scene. Call Begin first: it fills gc, which Build and Handler
// read. After that Build places pieces and Frames lets the tutorial react to them.
class Tutorials : public test_support::DataFolderTest {
 protected:
  // A failed ASSERT here leaves only Begin, not the test that called it, and gc then keeps its
  // former value, null on a first call. A test may call Begin again; gc is read anew because the
  // level then has its own controller.
  void Begin(int level) {
    std::string error;
    ASSERT_TRUE(player.Begin(level, error)) << error;
    gc = GameplayController::Instance.get();
  }
  // Places the pieces, at grid-relative starts, in the stage whose index is gc->bridgeCount. The
  // stage result is dropped; only a placing error fails the test.
  void Build(const StageSolution& pieces) {
    StageResult r;
    std::string error;
    ASSERT_TRUE(player.PlaceStage(gc->bridgeCount, pieces, r, error)) << error;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) player.Frame();
  }
  // Looks the component up on each call, since a replay brings another stage and a finished
  // tutorial removes its handler. Null means there is no current stage or no handler left on it.
  T::TutorialHandler* Handler() {
    BridgeController* stage = gc->currentBridgeController();
    return stage ? stage->GetComponent<T::TutorialHandler>() : nullptr;
  }
  // The hands the tutorials put straight under the gameplay canvas.
  int Hands() {
    int n = 0;
    // Only direct children of the canvas are counted, each match adding 1. Hands do not hang under
    // the stage, so one left behind after its stage was replaced would still show up here.
    for (auto* c : Spanfolk::Gameplay::UI::UIManager::Instance->transform().children())
      n += c->gameObject().name() == "Hand";
    return n;
  }

  // Must stay declared before player, which is built from it: members are constructed in this
  // order and destroyed in reverse, so the player goes while its world still exists.
  engine::World world{std::make_unique<engine::ManualClock>()};
  HeadlessPlayer player{world};
  GameplayController* gc = nullptr;
};

// Keeps the order of the list, so the last pair is also the last piece of the solution handed to
// PlaceStage.
StageSolution Pieces(std::vector<std::pair<ObjectType, glm::vec2>> list) {
  StageSolution s;
  for (auto& [kind, at] : list) s.pieces.push_back({kind, at});
  return s;
}

// The first two steps both ask for a RoadHorizontal, so kind alone cannot tell them apart. The
// planks are laid in reverse order to show that each step looks at its own target.
TEST_F(Tutorials, TwoStepsOfOneKindNeedTheirOwnTargetsAndAPieceOnALaterTargetIsNoStart) {
  Begin(8);
  T::TutorialHandler* h = Handler();
  ASSERT_NE(h, nullptr);
  Frames(40);
  ASSERT_TRUE(h->handObj);
  EXPECT_TRUE(h->handObj->activeSelf());
  ASSERT_TRUE(h->targetSlot);
  EXPECT_EQ(h->targetSlot->nameID, "RoadHorizontal");
  EXPECT_EQ(h->inventoryCount, 4);

  // The second plank's place first: step 0 is not done, and that plank is no start for the hand.
  Build(Pieces({{ObjectType::ROAD_HORIZONTAL, {2, 1}}}));
  Frames(5);
  EXPECT_EQ(h->inventoryCurrent, 0);
  // (-7, -7) is a marker value where no piece lies. Getting it back proves that the search found
  // no misplaced piece and fell back on the last position, instead of offering the plank at (2,
  // 1).
  h->inventoryLastPos = {-7, -7};
  EXPECT_EQ(h->MisplacedPiecePosition(), glm::vec3(-7, -7, 0));

  // Step 0's place: both road steps are done, one physics step after the other.
  Build(Pieces({{ObjectType::ROAD_HORIZONTAL, {0, 1}}}));
  Frames(3);
  // Goes from 0 to 2 with one new plank: it completes step 0, and the plank already lying at (2,
  // 1) then completes step 1.
  EXPECT_EQ(h->inventoryCurrent, 2);
  ASSERT_TRUE(h->targetSlot);
  EXPECT_EQ(h->targetSlot->nameID, "ConnectionDiagonalUp");

  Build(Pieces({{ObjectType::CONNECTION_DIAGONAL_UP, {0, 0}}, {ObjectType::CONNECTION_DIAGONAL_DOWN, {2, 1}}}));
  Frames(3);
  // Handler() is asked again because h pointed to the component that should be gone by now and
  // must not be read any more.
  EXPECT_FALSE(Handler());
  EXPECT_EQ(Hands(), 0);
}

// The comparison with the target is exact, with no tolerance: 0.001 to the side is enough to leave
// the step open.
TEST_F(Tutorials, APieceAThousandthOffTheTargetDoesNotCompleteTheStep) {
  Begin(8);
  T::TutorialHandler* h = Handler();
  Build(Pieces({{ObjectType::ROAD_HORIZONTAL, {0, 1}}}));
  Frames(2);
  ASSERT_EQ(h->inventoryCurrent, 1);
  Build(Pieces({{ObjectType::ROAD_HORIZONTAL, {2, 1}}}));
  // Put the second plank a thousandth off its target before the handler looks again.
  BridgeController* stage = gc->currentBridgeController();
  // Pieces are appended as they are built, so the last entry is the plank from the Build just
  // above.
  auto* plank = stage->allBuiltObject.back().get();
  const glm::vec3 exact = plank->transform().position();
  // Checked with == so that the two SetBack-and-forth moves below start from a position known to
  // equal the target bit for bit.
  EXPECT_EQ(exact, h->inventoryPair[1].target);
  plank->transform().SetPosition(exact + glm::vec3(0.001f, 0, 0));
  // CurrentStepDone is called directly, with no frame in between; a frame could let the handler
  // advance to the next step and change what is being asked.
  EXPECT_FALSE(h->CurrentStepDone());
  plank->transform().SetPosition(exact);
  EXPECT_TRUE(h->CurrentStepDone());
}

// The step count lives in the stage's handler while the hand hangs under the canvas, so a replay
// has to renew the first and clear away the second. Hands() being 1 covers a leftover as well as a
// missing hand.
TEST_F(Tutorials, AReplayStartsTheTutorialAgainFromItsFirstStepWithOneHand) {
  Begin(8);
  Build(Pieces({{ObjectType::ROAD_HORIZONTAL, {0, 1}}}));
  Frames(2);
  ASSERT_EQ(Handler()->inventoryCurrent, 1);
  gc->OnReplay();
  Frames(40);
  // The handler from before the replay belonged to the replaced stage, so it is looked up again
  // and no earlier pointer is kept.
  T::TutorialHandler* fresh = Handler();
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->inventoryCurrent, 0);
  EXPECT_EQ(Hands(), 1);
  ASSERT_TRUE(fresh->handObj);
  EXPECT_TRUE(fresh->handObj->activeSelf());
}

TEST_F(Tutorials, TheHandAndItsPictureVanishDuringACameraMoveAndComeBack) {
  Begin(8);
  Frames(40);
  T::TutorialHandler* h = Handler();
  ASSERT_TRUE(h->img_hand && h->img_hightlight);
  // The flag is set by hand in place of a real camera move, so a single frame is enough to see
  // both pictures switch off, and one more to see them return.
  CameraController::Instance->isOnCinematic = true;
  Frames(1);
  EXPECT_FALSE(h->img_hand->enabled());
  EXPECT_FALSE(h->img_hightlight->enabled());
  CameraController::Instance->isOnCinematic = false;
  Frames(1);
  EXPECT_TRUE(h->img_hand->enabled());
  EXPECT_TRUE(h->img_hightlight->enabled());
}

// Uses the same four pieces that finish the level 8 tutorial in the first test. With either of
// these types the handler must still be there after 100 frames, its hand inactive and no highlight
// picture made.
TEST_F(Tutorials, TappingAndPointToPointHandlersShowNothingAndNeverEnd) {
  for (auto type : {T::TutorialHandler::Type::TAPPING, T::TutorialHandler::Type::POINT_TO_POINT}) {
    Begin(8);
    // The stage's pristine copy carries the type into the stage a replay brings.
    gc->bridgeCaches[0]->GetComponent<T::TutorialHandler>()->type = type;
    // Has to come before Build, so that the pieces land in the stage that carries the changed
    // type.
    gc->OnReplay();
    Build(Pieces({{ObjectType::ROAD_HORIZONTAL, {0, 1}}, {ObjectType::ROAD_HORIZONTAL, {2, 1}},
                  {ObjectType::CONNECTION_DIAGONAL_UP, {0, 0}}, {ObjectType::CONNECTION_DIAGONAL_DOWN, {2, 1}}}));
    Frames(100);
    T::TutorialHandler* h = Handler();
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(h->handObj);
    EXPECT_FALSE(h->handObj->activeSelf());
    EXPECT_FALSE(h->img_hightlight);
  }
}

// A road is two units long and its position is its middle, so a plank starting at (0, 0) lies at
// (1, 0), the place this lesson waits for.
TEST_F(Tutorials, LevelOneHandGoesWhenThePlankLiesAtOneZeroOfItsHolder) {
  Begin(1);
  Frames(80);
  auto* script = world.FindObjectOfType<T::TutorialBridge1>();
  ASSERT_NE(script, nullptr);
  ASSERT_TRUE(script->handObj);
  EXPECT_TRUE(script->handObj->activeSelf());
  // Capturing begins only now, so the "Found" line checked below must come from placing the plank
  // and not from loading the level.
  engine::LogCapture log;
  Build(Pieces({{ObjectType::ROAD_HORIZONTAL, {0, 0}}}));
  Frames(2);
  EXPECT_TRUE(log.Contains("Found"));
  EXPECT_EQ(world.FindObjectOfType<T::TutorialBridge1>(), nullptr);
  EXPECT_EQ(Hands(), 0);
}

// Three lessons run side by side in one level to show that each ends on its own condition. They
// are held as engine::Ref, which tests false once its object is destroyed, so they can still be
// asked after they have gone.
TEST_F(Tutorials, TheDragLessonGoesAtTheFirstDragAndTheBalloonAndWeightLessonsTakeTheirOwnPieces) {
  Begin(4);
  Frames(3);
  // Level 4 introduces the balloon, so it carries the balloon lesson.
  engine::Ref<T::TutorialBridge16> balloon = world.FindObjectOfType<T::TutorialBridge16>();
  ASSERT_TRUE(balloon);
  engine::SceneObject* start = world.CreateObject("DragLessonStart");
  start->transform().SetPosition({2, 2, 0});
  // Level 4 does not bring this lesson or the weight's, so both are added by hand; the drag lesson
  // also needs a start point of its own.
  engine::Ref<T::TutorialBridge4> drag = world.CreateObject("Lesson4")->AddComponent<T::TutorialBridge4>();
  drag->startPoint = start;
  engine::Ref<T::TutorialBridge19> weight = world.CreateObject("Lesson19")->AddComponent<T::TutorialBridge19>();
  Frames(80);
  EXPECT_EQ(balloon->target, glm::vec2(2, 1));
  EXPECT_TRUE(balloon->handObj && balloon->startPoint);  // the strip's balloon slot starts the gesture
  EXPECT_TRUE(weight->handObj && weight->startPoint);
  EXPECT_TRUE(drag && drag->handObj);

  // Starts the drag through the manager without any finger input. One frame later the drag lesson
  // must be gone, while the other two only hide their hands.
  ASSERT_TRUE(Spanfolk::Gameplay::DraggingManager::Instance->BeginDragFromStrip(ObjectType::ROAD_HORIZONTAL));
  Frames(1);
  EXPECT_FALSE(drag);
  // While a piece is dragged the hands of the other lessons are hidden, their gestures going on.
  EXPECT_FALSE(balloon->img_hand->enabled());
  // Hiding switches off the image component, not the object, and that is why the gesture can go on
  // unseen.
  EXPECT_TRUE(balloon->handObj->activeSelf());

  // Stand-ins placed straight into the stage, at the world points the lessons watch.
  BridgeController* stage = gc->currentBridgeController();
  auto* b = bridge_test::Place(world, *stage, "Balloon", {2, 1});
  ASSERT_EQ(b->transform().position(), glm::vec3(2, 1, 0));
  Frames(2);
  EXPECT_FALSE(balloon);  // any piece at (2, 1)
  EXPECT_TRUE(weight);    // a balloon is not a weight
  // Clears (2, 1) and lets a frame pass, so that the weight is the only piece there when its
  // lesson looks again.
  engine::Destroy(&b->gameObject());
  Frames(1);
  bridge_test::Place(world, *stage, "Weight", {2, 1});
  Frames(2);
  EXPECT_FALSE(weight);
}

// ---------------------------------------------------------------- the carried pictures on screen

struct PictureStep {
  // One row for each tutorial step: the piece to build to finish it, and how its carried picture
  // must look meanwhile. The id is also the key of the picture in _HLObjectDic.
  ObjectType kind;
  glm::vec2 start;  // the piece that completes the step, grid-relative
  const char* id;
  float turn;  // the piece's turn in degrees
};

// A screen size that prints as "720x1280".
struct ScreenSize {
  int x, y;
};
// Has to stay in the namespace of ScreenSize, as googletest finds it by argument-dependent lookup.
void PrintTo(const ScreenSize& s, std::ostream* os) { *os << s.x << "x" << s.y; }

// Takes its parameter through WithParamInterface because Tutorials is already a googletest
// fixture; TestWithParam would add a second Test base.
class CarriedPictures : public Tutorials, public ::testing::WithParamInterface<ScreenSize> {
 protected:
  // The base and its world exist by now, but no level is loaded until Begin, so the scene is laid
  // out at this size from the start.
  CarriedPictures() { engine::Screen::SetSize(GetParam().x, GetParam().y); }
  // The screen size is global, so it is put back for the tests that follow, after the world has
  // quit.
  ~CarriedPictures() override {
    world.Quit();
    engine::Screen::ResetSize();
  }
};

// Walks through all four steps of level 8. For each it samples one gesture frame by frame, keeps
// the worst deviation in size and turn and the closest approach to the target, then builds the
// piece to reach the next step.
TEST_P(CarriedPictures, EachStepCarriesItsPieceAtItsSizeAndTurnFromTheSlotToWhereItGoes) {
  // 26.5651 degrees is atan(1/2): a diagonal strut rises or falls one unit over two.
  const std::vector<PictureStep> steps = {
      {ObjectType::ROAD_HORIZONTAL, {0, 1}, "RoadHorizontal", 0},
      {ObjectType::ROAD_HORIZONTAL, {2, 1}, "RoadHorizontal", 0},
      {ObjectType::CONNECTION_DIAGONAL_UP, {0, 0}, "ConnectionDiagonalUp", 26.5651f},
      {ObjectType::CONNECTION_DIAGONAL_DOWN, {2, 1}, "ConnectionDiagonalDown", -26.5651f}};
  Begin(8);
  T::TutorialHandler* h = Handler();
  ASSERT_NE(h, nullptr);
  for (size_t k = 0; k < steps.size(); ++k) {
    SCOPED_TRACE(steps[k].id);
    Frames(40);
    // Also proves that the piece built at the end of the previous round completed its step.
    ASSERT_EQ(h->inventoryCurrent, static_cast<int>(k));
    ASSERT_TRUE(h->img_hightlight && h->targetSlot);
    EXPECT_EQ(h->img_hightlight->sprite, h->highlightObject._HLObjectDic.at(steps[k].id));
    engine::Camera* cam = engine::Camera::main();
    const glm::vec2 target(cam->WorldToScreenPoint(h->inventoryPair[k].target));
    // orthographicSize is half the height of the view in world units. With a size of 5 on a 1280
    // pixel high screen, one unit would be 1280 / 10 = 128 pixels.
    const float pixelsPerUnit = engine::Screen::height() / (2 * cam->orthographicSize());
    const glm::vec2 spriteUnits = h->img_hightlight->NativeSize() / engine::Image::kUnitsPerWorldUnit;
    const auto slot = h->targetSlot->GetComponent<engine::RectTransform>()->GetWorldCorners();

    // Over one whole gesture: where the picture starts, where it comes to rest, its size and turn.
    float nearest = 1e9f, worstLength = 0, worstWidth = 0, worstTurn = 0;
    bool startedInSlot = false;
    // Far from any screen point, so the first visible frame always counts as the start of a
    // gesture.
    glm::vec2 previous(-1e9f);
    for (int f = 0; f < 100; ++f) {
      Frames(1);
      // Frames with the hand hidden are skipped and leave previous alone, so the next visible
      // frame is compared with the last place seen.
      if (!h->handObj->activeInHierarchy()) continue;
      const auto c = h->img_hightlight->GetComponent<engine::RectTransform>()->GetWorldCorners();
      const glm::vec2 centre = glm::vec2(c[0] + c[2]) * 0.5f;
      // A jump of more than one world unit between visible frames marks a new gesture. One start
      // inside the slot is enough, so sampling may begin in the middle of a gesture without
      // failing the test.
      if (glm::distance(centre, previous) > pixelsPerUnit)  // a gesture begins
        startedInSlot = startedInSlot || (centre.x > slot[0].x && centre.x < slot[2].x && centre.y > slot[0].y &&
                                          centre.y < slot[2].y);
      previous = centre;
      nearest = std::min(nearest, glm::distance(centre, target));
      // Corner 0 to corner 3 runs along the piece and corner 0 to corner 1 across it. Measuring
      // edges instead of a bounding box keeps the lengths right for the turned struts.
      const glm::vec2 along = glm::vec2(c[3] - c[0]), across = glm::vec2(c[1] - c[0]);
      worstLength = std::max(worstLength, std::fabs(glm::length(along) - spriteUnits.x * pixelsPerUnit));
      worstWidth = std::max(worstWidth, std::fabs(glm::length(across) - spriteUnits.y * pixelsPerUnit));
      // The difference is not wrapped at 180 degrees, which is fine for turns as small as the ones
      // in the table.
      worstTurn = std::max(worstTurn, std::fabs(glm::degrees(std::atan2(along.y, along.x)) - steps[k].turn));
    }
    EXPECT_LT(worstLength, 1.0f) << "pixels off the piece's length on screen";
    EXPECT_LT(worstWidth, 1.0f) << "pixels off the piece's width on screen";
    EXPECT_LT(worstTurn, 0.1f) << "degrees off the piece's turn";
    EXPECT_TRUE(startedInSlot) << "the gesture starts on the strip's slot";
    EXPECT_LT(nearest, 1.0f) << "the picture comes to rest where the piece goes";
    Build(Pieces({{steps[k].kind, steps[k].start}}));
    Frames(2);
    // After the last step the handler is gone, so h must not be used beyond this point.
    if (k + 1 == steps.size()) EXPECT_FALSE(Handler());
  }
}

// Two portrait shapes of different proportions and one landscape.
INSTANTIATE_TEST_SUITE_P(Screens, CarriedPictures,
                         ::testing::Values(ScreenSize{720, 1280}, ScreenSize{1080, 2400}, ScreenSize{800, 600}),
                         [](const ::testing::TestParamInfo<ScreenSize>& info) {
                           // Test names may hold only letters, digits and underscores, so the
                           // sizes are joined with a plain "x".
                           return std::to_string(info.param.x) + "x" + std::to_string(info.param.y);
                         });

// ---------------------------------------------------------------- the scripted hands on screen

struct HandCase {
  // One lesson on one screen: the level that carries it, the piece it teaches, where that piece
  // should lie and the screen in pixels.
  int level;
  ObjectType kind;
  glm::vec3 target;  // the world point the lesson wants the piece at
  int w, h;
};
void PrintTo(const HandCase& c, std::ostream* os) {
  *os << "level " << c.level << " " << ObjectTypeName(c.kind) << " at " << c.w << "x" << c.h;
}

// Measures the hand of a scripted lesson in screen pixels. The usual order is Begin, Settle, then
// Gestures, because slot and target points are projected through the camera and hold only while it
// stands still.
class ScriptedHands : public Tutorials, public ::testing::WithParamInterface<HandCase> {
 protected:
  ScriptedHands() { engine::Screen::SetSize(GetParam().w, GetParam().h); }
  ~ScriptedHands() override {
    world.Quit();
    engine::Screen::ResetSize();
  }
  static glm::vec2 ScreenOf(glm::vec3 at) { return glm::vec2(engine::Camera::main()->WorldToScreenPoint(at)); }
  // The middle between two opposite corners, which stays the centre even if the rectangle is
  // turned.
  static glm::vec2 Centre(const engine::SceneObject& obj) {
    const auto c = obj.GetComponent<engine::RectTransform>()->GetWorldCorners();
    return glm::vec2(c[0] + c[2]) * 0.5f;
  }
  // The finger's release point for the lesson's target: the piece shows kFingerLift above it.
  static glm::vec2 Release(glm::vec3 target) {
    // The lift is taken off in world units before projecting, so its size in pixels follows the
    // camera's zoom and the screen.
    return ScreenOf(target - glm::vec3(0, Spanfolk::Gameplay::DraggingManager::kFingerLift, 0));
  }
  // The fingertip, frame by frame, cut into gestures where it jumps back to the start.
  std::vector<std::vector<glm::vec2>> Gestures(T::TutorialBridge& lesson, float seconds, float jump) {
    // Starts with one empty gesture so that back() is valid from the first frame. If the hand
    // never shows, the result is that single empty list.
    std::vector<std::vector<glm::vec2>> out(1);
    for (int i = 0; i < static_cast<int>(seconds / HeadlessPlayer::kFrame); ++i) {
      Frames(1);
      if (!lesson.handObj || !lesson.handObj->activeInHierarchy()) continue;
      const glm::vec2 tip = lesson.FingertipScreen();
      // The caller's jump must be longer than the hand moves in one frame and shorter than the way
      // back. With a third of a 600 pixel travel, the 600 pixel return cuts at 200 while the slide
      // itself does not.
      if (!out.back().empty() && glm::distance(tip, out.back().back()) > jump) out.emplace_back();
      out.back().push_back(tip);
    }
    return out;
  }
  // Waits until the camera has settled on the stage.
  void Settle() {
    // No real camera position equals this, so at least one frame runs before the camera can count
    // as settled. Settled means exactly the same position on two successive looks; after 500
    // frames it returns anyway.
    glm::vec3 last(1e9f);
    for (int i = 0; i < 500; ++i) {
      const glm::vec3 now = engine::Camera::main()->transform().position();
      if (now == last) return;
      last = now;
      Frames(1);
    }
  }
};

TEST_P(ScriptedHands, TheHandSlidesFromTheSlotToBelowTheTargetAgainAndAgain) {
  const HandCase c = GetParam();
  Begin(c.level);
  Frames(3);
  // Searching by the base class finds whichever scripted lesson the level carries.
  auto* lesson = world.FindObjectOfType<T::TutorialBridge>();
  ASSERT_NE(lesson, nullptr);
  Settle();
  ASSERT_TRUE(lesson->startPoint);
  const glm::vec2 slot = Centre(*lesson->startPoint), release = Release(c.target);
  const float travel = glm::distance(slot, release);
  // Guards the measurements below, which would mean little if slot and release point nearly met.
  // The limit grows with the width: 100 pixels at 720, 150 at 1080.
  ASSERT_GT(travel, 100.0f * engine::Screen::width() / 720);
  auto gestures = Gestures(*lesson, 9.5f, travel / 3);
  // Cut at the ends of the run: the first and last gestures may be partial.
  ASSERT_GE(gestures.size(), 4u);
  // Skips the first and last gesture; with four cut, gestures 1 and 2 are checked. Written as g +
  // 1 < size because size() is unsigned.
  for (size_t g = 1; g + 1 < gestures.size(); ++g) {
    const auto& tips = gestures[g];
    const float slotBox = lesson->startPoint->GetComponent<engine::RectTransform>()->rect().size.y;
    EXPECT_LT(glm::distance(tips.front(), slot), slotBox) << "gesture " << g << " starts at the slot";
    EXPECT_LT(glm::distance(tips.back(), release), 2.0f) << "gesture " << g << " ends at the release point";
    // The tip may never move away from the release point by more than half a pixel from one frame
    // to the next, which leaves room for rounding.
    for (size_t i = 1; i < tips.size(); ++i)
      EXPECT_LE(glm::distance(tips[i], release), glm::distance(tips[i - 1], release) + 0.5f) << "gesture " << g;
  }
}

// Follows the hand literally: reads where its tip ends, then drags a real finger from the slot to
// that point. This ties the picture to the drag code, as a hand aimed slightly wrong would drop
// the piece elsewhere.
TEST_P(ScriptedHands, AFingerReleasedAtTheHandPutsThePieceWhereTheLessonWantsIt) {
  const HandCase c = GetParam();
  Begin(c.level);
  // The two roads cover x from 0 to 2 and from 2 to 4 at height 1, so they share the joint (2, 1)
  // that the hanging piece needs.
  if (c.kind == ObjectType::BALLOON || c.kind == ObjectType::WEIGHT)  // both hang from a road joint
    Build(Pieces({{ObjectType::ROAD_HORIZONTAL, {0, 1}}, {ObjectType::ROAD_HORIZONTAL, {2, 1}}}));
  auto* lesson = world.FindObjectOfType<T::TutorialBridge>();
  ASSERT_NE(lesson, nullptr);
  Settle();
  ASSERT_TRUE(lesson->startPoint);
  const glm::vec2 slot = Centre(*lesson->startPoint);
  auto gestures = Gestures(*lesson, 6.5f, glm::distance(slot, ScreenOf(c.target)) / 3);
  ASSERT_GE(gestures.size(), 3u);
  // Gesture 1 is whole because the check above guarantees another one after it, so its last point
  // is where the hand came to rest.
  const glm::vec2 tip = gestures[1].back();  // where the hand points at the end of a whole gesture
  EXPECT_LT(glm::distance(tip, Release(c.target)), 2.0f);

  engine::LogCapture log;
  auto& input = world.GetSystem<engine::InputSystem>();
  const glm::vec2 from = Centre(*lesson->startPoint);  // the strip may have closed up meanwhile
  input.Press(from);
  Frames(1);
  // First a short pull straight up out of the slot, 6% of the screen height: about 77 pixels at
  // 1280.
  const glm::vec2 pulled = from + glm::vec2(0, engine::Screen::height() * 0.06f);
  input.MoveTo(pulled);
  Frames(1);
  // Covers the rest in quarters, one frame each, so that the drag is processed along the way. At k
  // = 4 the finger is exactly on the tip.
  for (int k = 1; k <= 4; ++k) {
    input.MoveTo(pulled + (tip - pulled) * (k / 4.0f));
    Frames(1);
  }
  input.Release(tip);
  Frames(3);
  EXPECT_TRUE(log.Contains("Found"));
  EXPECT_EQ(world.FindObjectOfType<T::TutorialBridge>(), nullptr);
  bool there = false;
  // Roads laid beforehand are in this list too, so the pieces are filtered by kind, and empty
  // entries are skipped.
  for (auto& p : gc->currentBridgeController()->allBuiltObject)
    if (p && p->objectType == c.kind) {
      // Level 1 states its target relative to the plank's holder, the other levels in world
      // coordinates.
      const glm::vec3 at = c.level == 1 ? p->transform().localPosition() : p->transform().position();
      there = there || glm::distance(at, c.target) < 1e-4f;
    }
  EXPECT_TRUE(there) << "the piece lies where the lesson wants it";
  // One plank is the whole bridge of level 1, so following the lesson must also make the start
  // press succeed.
  if (c.level == 1) EXPECT_TRUE(player.PressStart()) << "the plank joins the banks";
}

INSTANTIATE_TEST_SUITE_P(
    LevelsOneAndFour, ScriptedHands,
    ::testing::Values(HandCase{1, ObjectType::ROAD_HORIZONTAL, {1, 0, 0}, 720, 1280},
                      HandCase{1, ObjectType::ROAD_HORIZONTAL, {1, 0, 0}, 1080, 2400},
                      HandCase{1, ObjectType::ROAD_HORIZONTAL, {1, 0, 0}, 800, 600},
                      HandCase{4, ObjectType::BALLOON, {2, 1, 0}, 720, 1280},
                      HandCase{4, ObjectType::BALLOON, {2, 1, 0}, 1080, 2400}),
    [](const ::testing::TestParamInfo<HandCase>& info) {
      const HandCase& c = info.param;
      // Level and size together keep the names unique within this group.
      return "Level" + std::to_string(c.level) + "_" + std::to_string(c.w) + "x" + std::to_string(c.h);
    });

// The balloon's lesson again on level 16, and the weight's own on level 19, both at (2, 1).
INSTANTIATE_TEST_SUITE_P(
    LevelsSixteenAndNineteen, ScriptedHands,
    ::testing::Values(HandCase{16, ObjectType::BALLOON, {2, 1, 0}, 720, 1280},
                      HandCase{19, ObjectType::WEIGHT, {2, 1, 0}, 720, 1280},
                      HandCase{19, ObjectType::WEIGHT, {2, 1, 0}, 1080, 2400}),
    [](const ::testing::TestParamInfo<HandCase>& info) {
      const HandCase& c = info.param;
      return "Level" + std::to_string(c.level) + "_" + std::to_string(c.w) + "x" + std::to_string(c.h);
    });

// ---------------------------------------------------------------- bad data

TEST(TutorialData, AStoreEntryNamingNoPieceIsOneErrorLineAndTheRestIsKept) {
  engine::LogCapture log;
  const auto store = T::HighlightObject::FromJson(
      R"({"_HLObjectDic": {"RoadHorizontal": "Sprites/HintRoadHorizontal", "Rope": "Sprites/Rope",
                           "Balloon": "Sprites/HintBalloon"}})",
      "store");
  EXPECT_EQ(store._HLObjectDic.size(), 2u);
  // "Balloon" stands after the bad "Rope" entry, so finding it shows that reading went on past the
  // error.
  EXPECT_EQ(store._HLObjectDic.at("Balloon"), "Sprites/HintBalloon");
  // Counts entries of every type, so an extra warning would fail the test as well.
  ASSERT_EQ(log.entries().size(), 1u);
  EXPECT_NE(log.entries()[0].message.find("\"Rope\" is not a piece kind"), std::string::npos);
}

// Uses a bare test stage with a handler added by hand, so the steps can be chosen freely.
TEST(TutorialData, AStepOffTheGridIsOneErrorLineAndTheOtherStepsStay) {
  test_support::TempDataFolder data;
  engine::World w;
  BridgeController* stage = bridge_test::SpawnStage(w);
  auto* h = stage->gameObject().AddComponent<T::TutorialHandler>();
  // Set before the first world step, so the handler meets the bad entry when it starts. Only x =
  // 40 lies off the grid.
  h->inventoryPair = {{{1, 0, 0}, "RoadHorizontal"}, {{40, 0, 0}, "RoadHorizontal"}, {{3, 0, 0}, "RoadHorizontal"}};
  engine::LogCapture log;
  bridge_test::Steps(w, 2);
  EXPECT_EQ(h->inventoryCount, 2);
  // The bad step is removed, not left as a gap: the third entry moves up to index 1.
  EXPECT_EQ(h->inventoryPair[1].target, glm::vec3(3, 0, 0));
  size_t errors = 0;
  // Adds 1 for each error only, so log lines of other types do not matter here.
  for (auto& e : log.entries()) errors += e.type == engine::LogType::Error;
  EXPECT_EQ(errors, 1u) << log.Joined();
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "off the stage's grid"));
}

}  // namespace
