#include "engine/platform/game_window.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/platform/application.h"
#include "engine/render/camera.h"

namespace engine {

namespace {
// GL here can only be a rasteriser on the CPU: X11 on desktop Linux with no GPU render node, or Mesa
// told to draw in software. Decided before GL is loaded, since creating a context maps and runs much
// of its shader compiler.
bool GlOnlyOnTheCpu() {
#if defined(__linux__) && !defined(__ANDROID__)
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || std::strcmp(driver, "x11") != 0) return false;
  if (const char* sw = SDL_getenv("LIBGL_ALWAYS_SOFTWARE"); sw && *sw && std::strcmp(sw, "0") != 0) return true;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec))
    if (entry.path().filename().string().rfind("renderD", 0) == 0) return false;
  return true;
#else
  return false;
#endif
}

// The renderer is OpenGL on a rasteriser that runs on the CPU (an X server without GPU access on a
// machine that has one). Asked before anything is drawn.
bool RasterisesOnTheCpu(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name || std::strncmp(info.name, "opengl", 6) != 0) return false;
  using GetString = const unsigned char* (*)(unsigned int);
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  constexpr unsigned int kGlRenderer = 0x1F01;
  const unsigned char* name = getString ? getString(kGlRenderer) : nullptr;
  if (!name) return false;
  const std::string text(reinterpret_cast<const char*>(name));
  for (const char* cpu : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"})
    if (text.find(cpu) != std::string::npos) return true;
  return false;
}

std::optional<KeyCode> KeyOf(SDL_Keycode k) {
  if (k >= SDLK_a && k <= SDLK_z) return static_cast<KeyCode>(k);
  if (k >= SDLK_0 && k <= SDLK_9) return static_cast<KeyCode>(k);
  switch (k) {
    case SDLK_ESCAPE: return KeyCode::Escape;
    case SDLK_SPACE: return KeyCode::Space;
    case SDLK_KP_0: return KeyCode::Keypad0;
    case SDLK_KP_1: return KeyCode::Keypad1;
    case SDLK_KP_2: return KeyCode::Keypad2;
    case SDLK_KP_3: return KeyCode::Keypad3;
    case SDLK_KP_4: return KeyCode::Keypad4;
    case SDLK_KP_5: return KeyCode::Keypad5;
    case SDLK_KP_6: return KeyCode::Keypad6;
    case SDLK_KP_7: return KeyCode::Keypad7;
    case SDLK_KP_8: return KeyCode::Keypad8;
    case SDLK_KP_9: return KeyCode::Keypad9;
    default: return std::nullopt;
  }
}

std::string Where(glm::vec2 p) {
  return "(" + std::to_string(static_cast<int>(p.x)) + ", " + std::to_string(static_cast<int>(p.y)) + ")";
}

}  // namespace

GameWindow::~GameWindow() {
  renderer_.reset();
  if (sdl_) SDL_DestroyRenderer(sdl_);
  if (window_) SDL_DestroyWindow(window_);
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool GameWindow::Open(const Options& options, std::string* why) {
  options_ = options;
  auto fail = [&](const std::string& reason) {
    if (why) *why = reason;
    if (sdl_) SDL_DestroyRenderer(sdl_);
    if (window_) SDL_DestroyWindow(window_);
    sdl_ = nullptr;
    window_ = nullptr;
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  };
  // The pointer is fed from touch directly; SDL's synthetic mouse events from touch would double it.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail(std::string("no display (") + SDL_GetError() + ")");
  // Without a display SDL falls back to drivers that draw nowhere; unless asked for, that is no display.
  const char* driver = SDL_GetCurrentVideoDriver();
  const std::string chosen = driver ? driver : "";
  if ((chosen == "offscreen" || chosen == "dummy" || chosen == "evdev") && !SDL_getenv("SDL_VIDEODRIVER"))
    return fail("no display (SDL found only its \"" + chosen + "\" video driver)");
  // Fit the portrait shape into the usable desktop area.
  int w = options.logicalWidth, h = options.logicalHeight;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 0) {
    const float fit = std::min(1.0f, std::min(usable.w * 0.95f / w, usable.h * 0.92f / h));
    w = std::max(1, static_cast<int>(w * fit));
    h = std::max(1, static_cast<int>(h * fit));
  }
  auto openWindow = [&] {
    window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    return window_ != nullptr;
  };
  if (!openWindow()) return fail(std::string("cannot open a window (") + SDL_GetError() + ")");
  // A GL that draws on the CPU (Mesa's llvmpipe or softpipe: Xvfb, a VM, no GPU driver) brings its
  // shader compiler and a thread pool, some 60 MB, to do what SDL's own software renderer does; with
  // SDL_RENDER_DRIVER set, the renderer asked for is used.
  const bool chooseFreely = !SDL_getenv("SDL_RENDER_DRIVER");
  if (!chooseFreely || !GlOnlyOnTheCpu())
    sdl_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (sdl_ && chooseFreely && RasterisesOnTheCpu(sdl_)) {
    // The window became a GL window for it; a fresh one takes the software renderer.
    SDL_DestroyRenderer(sdl_);
    sdl_ = nullptr;
    SDL_DestroyWindow(window_);
    if (!openWindow()) return fail(std::string("cannot open a window (") + SDL_GetError() + ")");
  }
  if (!sdl_) {
    // The window's surface shown through SDL's own framebuffer, not through a GL renderer again.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    sdl_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  }
  if (!sdl_) return fail(std::string("cannot make a renderer (") + SDL_GetError() + ")");
  Fit();
  renderer_ = std::make_unique<Renderer>(sdl_);
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(sdl_, &info);
  vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
  SDL_DisplayMode mode{};
  if (SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0) displayRate_ = mode.refresh_rate;
  Log("Window: " + std::to_string(w) + "x" + std::to_string(h) + ", the game drawn at " + std::to_string(viewport_.w) +
      "x" + std::to_string(viewport_.h) + " pixels through the " + (info.name ? info.name : "?") + " renderer on " +
      chosen + (vsync_ ? ", in step with the display" : ", paced at " + std::to_string(displayRate_) + " frames a second"));
  return true;
}

namespace {
// Where the mouse really is, against the window's area on the desktop (event coordinates are mapped
// to the logical size and may be clamped to it).
bool PointerInsideWindow(SDL_Window* window) {
  // Only drivers that know where the mouse is on the whole desktop can say; elsewhere trust the event.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || (std::strcmp(driver, "x11") != 0 && std::strcmp(driver, "windows") != 0 && std::strcmp(driver, "cocoa") != 0))
    return true;
  int gx = 0, gy = 0, wx = 0, wy = 0, ww = 0, wh = 0;
  SDL_GetGlobalMouseState(&gx, &gy);
  SDL_GetWindowPosition(window, &wx, &wy);
  SDL_GetWindowSize(window, &ww, &wh);
  return gx >= wx && gy >= wy && gx < wx + ww && gy < wy + wh;
}
}  // namespace

void GameWindow::Fit() {
  if (!sdl_ || !window_) return;
  int ow = 0, oh = 0, ww = 0, wh = 0;
  SDL_GetRendererOutputSize(sdl_, &ow, &oh);
  SDL_GetWindowSize(window_, &ww, &wh);
  if (ow <= 0 || oh <= 0 || ww <= 0) return;
  outputSize_ = {ow, oh};
  pixelsPerPoint_ = static_cast<float>(ow) / static_cast<float>(ww);
  // The portrait shape, as large as the window allows, centred with bars; drawn at the window's own
  // pixels so the vector art is rasterised sharp at any size.
  const float scale = std::min(static_cast<float>(ow) / options_.logicalWidth, static_cast<float>(oh) / options_.logicalHeight);
  const int vw = std::max(1, static_cast<int>(std::lround(options_.logicalWidth * scale)));
  const int vh = std::max(1, static_cast<int>(std::lround(options_.logicalHeight * scale)));
  viewport_ = {(ow - vw) / 2, (oh - vh) / 2, vw, vh};
  SDL_RenderSetViewport(sdl_, &viewport_);
  Screen::SetSize(vw, vh);
}

void GameWindow::Handle(World& world, const SDL_Event& e) {
  auto& input = world.GetSystem<InputSystem>();
  // SDL reports window points from the top-left; the pointer counts screen pixels of the game's
  // view from its bottom-left.
  auto flip = [this](float x, float y) {
    return glm::vec2(x * pixelsPerPoint_ - static_cast<float>(viewport_.x),
                     static_cast<float>(viewport_.h) - (y * pixelsPerPoint_ - static_cast<float>(viewport_.y)));
  };
  switch (e.type) {
    case SDL_QUIT: closeRequested_ = true; break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: closeRequested_ = true; break;
        case SDL_WINDOWEVENT_SIZE_CHANGED: Fit(); break;
        case SDL_WINDOWEVENT_MINIMIZED:
          if (!minimised_) {
            world.SetApplicationPaused(minimised_ = true);
            world.GetSystem<AudioSystem>().SetPaused(true);
          }
          break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
          if (minimised_) {
            world.SetApplicationPaused(minimised_ = false);
            world.GetSystem<AudioSystem>().SetPaused(false);
          }
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          if (focused_) {
            input.Reset();  // a button held while the focus went is never released here
            world.SetApplicationFocus(focused_ = false);
          }
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          if (!focused_) world.SetApplicationFocus(focused_ = true);
          break;
        default: break;
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (!pointerEnabled_ || e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
      if (e.type == SDL_MOUSEBUTTONUP && window_ && !PointerInsideWindow(window_)) {
        // A drag that left the window ends there: the release lands off the screen.
        input.FeedMouseButton(false, {-1, -1});
        if (options_.logInput) Log("Input: pointer up outside the window");
        break;
      }
      input.FeedMouseButton(e.type == SDL_MOUSEBUTTONDOWN, flip(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
      if (options_.logInput)
        Log(std::string("Input: pointer ") + (e.type == SDL_MOUSEBUTTONDOWN ? "down" : "up") + " at " +
            Where(flip(static_cast<float>(e.button.x), static_cast<float>(e.button.y))));
      break;
    case SDL_MOUSEMOTION:
      if (!pointerEnabled_ || e.motion.which == SDL_TOUCH_MOUSEID) break;
      input.FeedMouseMove(flip(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      if (!pointerEnabled_) break;
      // Fingers come normalised to the window.
      const glm::vec2 p = flip(e.tfinger.x * static_cast<float>(outputSize_.x) / pixelsPerPoint_,
                               e.tfinger.y * static_cast<float>(outputSize_.y) / pixelsPerPoint_);
      const auto id = static_cast<int64_t>(e.tfinger.fingerId);
      if (e.type == SDL_FINGERDOWN) input.FeedTouchDown(id, p);
      else if (e.type == SDL_FINGERUP) input.FeedTouchUp(id, p);
      else input.FeedTouchMove(id, p);
      if (options_.logInput && e.type != SDL_FINGERMOTION)
        Log(std::string("Input: finger ") + (e.type == SDL_FINGERDOWN ? "down" : "up") + " at " + Where(p));
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      if (e.key.repeat) break;
      if (auto key = KeyOf(e.key.keysym.sym)) {
        input.FeedKey(*key, e.type == SDL_KEYDOWN);
        if (options_.logInput && e.type == SDL_KEYDOWN)
          Log(std::string("Input: key ") + SDL_GetKeyName(e.key.keysym.sym));
      }
      break;
    default: break;
  }
}

int GameWindow::Run(World& world, const std::function<void()>& beforeFrame) {
  if (!renderer_) return 1;
  auto& render = world.GetSystem<RenderSystem>();
  render.Attach(renderer_.get(), [this] {
    SDL_RenderPresent(sdl_);
    if (frames_++ == 0) Log("Window: first frame shown");
  });
  using clock = std::chrono::steady_clock;
  auto next = clock::now();
  while (!closeRequested_ && !world.quitRequested()) {
    SDL_Event e;
    if (minimised_) {
      // Nothing to show: wait for the window to come back instead of spinning.
      if (SDL_WaitEventTimeout(&e, 100)) Handle(world, e);
    }
    while (SDL_PollEvent(&e)) Handle(world, e);
    if (closeRequested_) break;
    if (minimised_) continue;
    if (beforeFrame) beforeFrame();
    world.Frame();
    // Without vsync the display's rate is kept by sleeping, or the loop would spin a core.
    int fps = Application::targetFrameRate();
    if (fps <= 0 && !vsync_) fps = displayRate_;
    if (fps > 0) {
      next += std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(1.0 / fps));
      const auto now = clock::now();
      if (next < now) next = now;  // fell behind: do not race to catch up
      std::this_thread::sleep_until(next);
    }
  }
  render.Attach(nullptr);
  world.Quit();
  return 0;
}

}  // namespace engine
