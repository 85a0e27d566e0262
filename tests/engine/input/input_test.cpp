// The pointer and keys as behaviours see them, frame by frame.
#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/input/input.h"

using engine::Input;
using engine::InputSystem;
using engine::KeyCode;

namespace {

// What one frame shows; held is the state after the events fed before it, so a press and release
// together give down and up without held.
struct Seen {
  bool down, held, up;
  glm::vec2 at;
};

// Reads what a behaviour would read in its per-frame call.
class Reader : public engine::Behaviour {
 public:
  Seen seen{};
  int touches = 0;
  // Copies the state during the frame, because down and up last for one frame and the test looks
  // after Step has returned.
  void Update() override {
    seen = {Input::GetMouseButtonDown(0), Input::GetMouseButton(0), Input::GetMouseButtonUp(0),
            glm::vec2(Input::mousePosition())};
    touches = Input::touchCount();
  }
};

}  // namespace

TEST(Input, PointerPhasesLastOneFrameEachAndFollowTheFirstFinger) {
  engine::World w;
  Reader* r = w.CreateObject("R")->AddComponent<Reader>();
  InputSystem& in = w.GetSystem<InputSystem>();
  struct Step {
    const char* what;
    // Runs before the Step, so its events belong to that next frame.
    std::function<void()> feed;
    Seen expect;
    int touches;
  };
  // The rows share one World and run in order, starting from what the row before left. Finger 7 is
  // first and drives the pointer; finger 8 adds to the touch count, which goes 1, 2, 2, 1, 0, and
  // changes nothing else. The mouse rows count no touches.
  const Step steps[] = {
      {"mouse press", [&] { in.Press({10, 20}); }, {true, true, false, {10, 20}}, 0},
      {"held and moved", [&] { in.MoveTo({30, 40}); }, {false, true, false, {30, 40}}, 0},
      {"nothing new", [] {}, {false, true, false, {30, 40}}, 0},
      {"released", [&] { in.Release({35, 45}); }, {false, false, true, {35, 45}}, 0},
      {"idle", [] {}, {false, false, false, {35, 45}}, 0},
      {"press and release in one frame", [&] { in.Press({1, 2}); in.Release({1, 2}); }, {true, false, true, {1, 2}}, 0},
      {"first finger down", [&] { in.FeedTouchDown(7, {100, 100}); }, {true, true, false, {100, 100}}, 1},
      {"second finger neither presses nor moves the pointer",
       [&] { in.FeedTouchDown(8, {500, 500}); in.FeedTouchMove(8, {600, 600}); },
       {false, true, false, {100, 100}}, 2},
      {"first finger moves it", [&] { in.FeedTouchMove(7, {120, 130}); }, {false, true, false, {120, 130}}, 2},
      {"second finger lifts: still held", [&] { in.FeedTouchUp(8, {600, 600}); }, {false, true, false, {120, 130}}, 1},
      {"first finger lifts", [&] { in.FeedTouchUp(7, {125, 135}); }, {false, false, true, {125, 135}}, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.feed();
    w.Step(0.016f);
    EXPECT_EQ(r->seen.down, s.expect.down);
    EXPECT_EQ(r->seen.held, s.expect.held);
    EXPECT_EQ(r->seen.up, s.expect.up);
    EXPECT_EQ(r->seen.at, s.expect.at);
    EXPECT_EQ(r->touches, s.touches);
  }
}

TEST(Input, KeysGoDownOnceAndGarbagePositionsAreDropped) {
  engine::World w;
  InputSystem& in = w.GetSystem<InputSystem>();
  in.PressKey(KeyCode::E);
  w.Step(0.016f);
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::E));
  EXPECT_TRUE(Input::GetKey(KeyCode::E));
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::R));
  in.PressKey(KeyCode::E);  // a repeat while held is not a new press
  w.Step(0.016f);
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::E));
  EXPECT_TRUE(Input::GetKey(KeyCode::E));
  in.ReleaseKey(KeyCode::E);
  // Pressed and released between two frames, so the next frame reports both down and up.
  in.TapKey(KeyCode::Keypad3);
  w.Step(0.016f);
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::E));
  EXPECT_FALSE(Input::GetKey(KeyCode::E));
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::Keypad3));
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::Keypad3));
  // The 3 on the keypad and the 3 in the number row are separate keys.
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::Alpha3));

  // Gives the pointer a valid position to keep. One bad coordinate drops the whole move: taking
  // the good half of the second would leave (5, 1).
  in.Press({5, 5});
  in.MoveTo({std::numeric_limits<float>::infinity(), 0});
  in.MoveTo({std::nanf(""), 1});
  w.Step(0.016f);
  EXPECT_EQ(glm::vec2(Input::mousePosition()), glm::vec2(5, 5));
}
