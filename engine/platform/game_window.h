#pragma once
// The game's window: an SDL window (portrait 720 × 1280 by default, resizable; the game keeps that
// shape, centred with bars, and is drawn at the window's own pixel size) with an SDL renderer, and the loop that runs a World in it at the display's rate (or at
// Application::targetFrameRate). SDL mouse and touch feed the World's one pointer; keys feed its
// keys; minimising and restoring reach OnApplicationPause, losing and regaining focus
// OnApplicationFocus; a close request ends the loop.
//
//   engine::GameWindow window;
//   if (!window.Open({}, &why)) ...;            // no display: `why` says so
//   int status = window.Run(world, [&] { ... });  // per frame, before the World's frame
#include <functional>
#include <memory>
#include <string>

#include "engine/core/world.h"
#include "engine/render/renderer.h"

#include <SDL2/SDL.h>

namespace engine {

class GameWindow {
 public:
  struct Options {
    std::string title = "Spanfolk Bridges";
    int logicalWidth = 720;
    int logicalHeight = 1280;
    bool logInput = false;  // one log line per pointer press and release and per key press
  };

  GameWindow() = default;
  ~GameWindow();
  GameWindow(const GameWindow&) = delete;
  GameWindow& operator=(const GameWindow&) = delete;

  // False (window closed, `why` set) when there is no display or no renderer.
  bool Open(const Options& options, std::string* why);
  // Runs frames until a close request or World::Quit; returns the exit status (0).
  int Run(World& world, const std::function<void()>& beforeFrame = {});
  // Ends Run after the current frame.
  void RequestClose() { closeRequested_ = true; }

  Renderer* renderer() const { return renderer_.get(); }
  uint64_t framesPresented() const { return frames_; }
  bool closeRequested() const { return closeRequested_; }
  // While off, mouse and touch are not fed to the pointer (a replay is driving it); keys still are.
  void SetPointerEnabled(bool enabled) { pointerEnabled_ = enabled; }

  // One SDL event into the World: pointer, keys, pause, focus, close. Needs no open window.
  void Handle(World& world, const SDL_Event& e);
  // Where the game is drawn in the window's pixels.
  const SDL_Rect& viewport() const { return viewport_; }

 private:
  // Places the game's view in the window and sets the Screen size to it.
  void Fit();


  Options options_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* sdl_ = nullptr;
  std::unique_ptr<Renderer> renderer_;
  bool closeRequested_ = false;
  bool minimised_ = false;
  bool focused_ = true;
  bool vsync_ = false;
  bool pointerEnabled_ = true;
  // Without a window (tests) the view is the logical size at one pixel per point.
  SDL_Rect viewport_{0, 0, 720, 1280};
  glm::ivec2 outputSize_{720, 1280};
  float pixelsPerPoint_ = 1;
  int displayRate_ = 60;
  uint64_t frames_ = 0;
};

}  // namespace engine
