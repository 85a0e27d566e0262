// SDL events into the game: mouse and touch to the one pointer (y flipped to count from the bottom),
// keys to key codes, minimise and focus to the behaviours' pause and focus calls, close requests.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/platform/game_window.h"

namespace {

struct Listener : engine::Behaviour {
  std::vector<std::string> calls;
  void OnApplicationPause(bool paused) override { calls.push_back(paused ? "pause" : "resume"); }
  void OnApplicationFocus(bool focused) override { calls.push_back(focused ? "focus" : "blur"); }
};

SDL_Event Window(Uint8 what) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = what;
  return e;
}

SDL_Event Button(bool down, int x, int y, Uint32 which = 0) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = x;
  e.button.y = y;
  e.button.which = which;
  return e;
}

SDL_Event Key(SDL_Keycode k, bool down = true) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.sym = k;
  return e;
}

class GameWindowEvents : public ::testing::Test {
 protected:
  void Feed(const SDL_Event& e) { window.Handle(world, e); }
  engine::World world{std::make_unique<engine::ManualClock>()};
  engine::GameWindow window;
  Listener* listener = world.CreateObject("L")->AddComponent<Listener>();
  engine::InputSystem& input = world.GetSystem<engine::InputSystem>();
};

TEST_F(GameWindowEvents, MinimiseAndFocusReachTheBehavioursOncePerChange) {
  world.Step(0);  // the listener is live from its first frame
  Feed(Window(SDL_WINDOWEVENT_FOCUS_LOST));
  Feed(Window(SDL_WINDOWEVENT_MINIMIZED));
  Feed(Window(SDL_WINDOWEVENT_MINIMIZED));  // repeated: no second call
  Feed(Window(SDL_WINDOWEVENT_RESTORED));
  Feed(Window(SDL_WINDOWEVENT_FOCUS_GAINED));
  Feed(Window(SDL_WINDOWEVENT_FOCUS_GAINED));
  EXPECT_EQ(listener->calls, (std::vector<std::string>{"blur", "pause", "resume", "focus"}));
  EXPECT_FALSE(window.closeRequested());
}

TEST_F(GameWindowEvents, ClicksFeedThePointerFromTheBottomLeftAndTouchMouseEchoesAreIgnored) {
  Feed(Button(true, 100, 200));
  world.Step(0.02f);
  EXPECT_TRUE(input.pointerDown());
  EXPECT_EQ(input.pointerPosition(), glm::vec2(100, 1080));
  Feed(Button(false, 100, 200));
  Feed(Button(true, 5, 5, SDL_TOUCH_MOUSEID));  // SDL's copy of a touch: the finger event already counted
  world.Step(0.02f);
  EXPECT_TRUE(input.pointerUp());
  EXPECT_FALSE(input.pointerHeld());

  SDL_Event finger{};
  finger.type = SDL_FINGERDOWN;
  finger.tfinger.fingerId = 7;
  finger.tfinger.x = 0.5f;
  finger.tfinger.y = 0.25f;
  Feed(finger);
  world.Step(0.02f);
  EXPECT_TRUE(input.pointerDown());
  EXPECT_EQ(input.pointerPosition(), glm::vec2(360, 960));
  EXPECT_EQ(input.touchCount(), 1);

  // While a replay drives the pointer, the mouse does not move it.
  window.SetPointerEnabled(false);
  Feed(Button(true, 10, 10));
  world.Step(0.02f);
  EXPECT_EQ(input.pointerPosition(), glm::vec2(360, 960));
  window.SetPointerEnabled(true);

  // Losing the focus forgets what was held, so no press is stuck when the focus comes back.
  Feed(Window(SDL_WINDOWEVENT_FOCUS_LOST));
  world.Step(0.02f);
  EXPECT_FALSE(input.pointerHeld());
}

TEST_F(GameWindowEvents, DeveloperKeysArriveAsKeyCodes) {
  const struct {
    SDL_Keycode sdl;
    engine::KeyCode key;
  } cases[] = {{SDLK_h, engine::KeyCode::H}, {SDLK_f, engine::KeyCode::F}, {SDLK_p, engine::KeyCode::P},
               {SDLK_e, engine::KeyCode::E}, {SDLK_r, engine::KeyCode::R}, {SDLK_KP_1, engine::KeyCode::Keypad1},
               {SDLK_KP_7, engine::KeyCode::Keypad7}};
  for (const auto& c : cases) {
    Feed(Key(c.sdl));
    world.Step(0.02f);
    EXPECT_TRUE(input.KeyDown(c.key)) << SDL_GetKeyName(c.sdl);
    Feed(Key(c.sdl, false));
    world.Step(0.02f);
    EXPECT_TRUE(input.KeyUp(c.key));
  }
  SDL_Event repeat = Key(SDLK_h);
  repeat.key.repeat = 1;  // auto-repeat is not a new press
  Feed(repeat);
  world.Step(0.02f);
  EXPECT_FALSE(input.KeyDown(engine::KeyCode::H));
}

TEST_F(GameWindowEvents, AClosedWindowOrAQuitEventEndsTheLoop) {
  for (SDL_Event e : {Window(SDL_WINDOWEVENT_CLOSE), SDL_Event{SDL_QUIT}}) {
    engine::GameWindow w;
    w.Handle(world, e);
    EXPECT_TRUE(w.closeRequested());
  }
}

}  // namespace
