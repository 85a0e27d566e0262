#include "engine/ui/imgui_layer.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <backends/imgui_impl_sdlrenderer.h>

#include <algorithm>

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/render/font.h"
#include "engine/render/renderer.h"

namespace engine {

ImGuiLayer::ImGuiLayer(World& world) : WorldSystem(world) {
  world.GetSystem<InputSystem>();
  ImGuiContext* previous = ImGui::GetCurrentContext();
  context_ = ImGui::CreateContext();
  ImGui::SetCurrentContext(context_);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // no imgui.ini next to the game
  io.LogFilename = nullptr;
  ImGui::StyleColorsDark();
  ImGui::SetCurrentContext(previous ? previous : context_);
}

ImGuiLayer::~ImGuiLayer() {
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::DestroyContext(context_);
  ImGui::SetCurrentContext(previous == context_ ? nullptr : previous);
}

void ImGuiLayer::Add(const void* owner, std::function<void()> gui) { guis_.push_back({owner, std::move(gui)}); }

void ImGuiLayer::Remove(const void* owner) {
  std::erase_if(guis_, [owner](const Entry& e) { return e.owner == owner; });
}

void ImGuiLayer::SetFontSize(float pixels) {
  if (!(pixels >= 6 && pixels <= 96)) return;
  fontSize_ = pixels;
  fontDirty_ = true;
}

void ImGuiLayer::Draw(Renderer& renderer) {
  if (guis_.empty()) return;
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(context_);
  // The backend is bound for this frame only: the renderer (and the font texture it makes) may be
  // gone by the next one, and textures of a destroyed renderer must not be touched.
  if (!ImGui_ImplSDLRenderer_Init(renderer.sdl())) {
    ImGui::SetCurrentContext(previous);
    return;
  }
  ImGuiIO& io = ImGui::GetIO();
  if (fontDirty_) {
    fontDirty_ = false;
    io.Fonts->Clear();
    const auto file = FindFontFile("DejaVu Sans", "Bold");
    if (file.empty() || !io.Fonts->AddFontFromFileTTF(file.string().c_str(), fontSize_)) {
      ImFontConfig cfg;
      cfg.SizePixels = fontSize_;
      io.Fonts->AddFontDefault(&cfg);
    }
  }
  // The backend draws over the whole output (it resets the viewport), while the game's view may be a
  // viewport inside it (letterboxed): size the GUI to the output, and place the pointer through the view.
  SDL_Renderer* sdl = renderer.sdl();
  SDL_Rect view{};
  SDL_RenderGetViewport(sdl, &view);
  float sx = 1, sy = 1;
  SDL_RenderGetScale(sdl, &sx, &sy);
  int ow = 0, oh = 0;
  SDL_GetRendererOutputSize(sdl, &ow, &oh);
  if (!(sx > 0) || !(sy > 0)) sx = sy = 1;
  io.DisplaySize = ImVec2(std::max(1.0f, static_cast<float>(ow) / sx), std::max(1.0f, static_cast<float>(oh) / sy));
  if (view.w <= 0 || view.h <= 0) view = {0, 0, static_cast<int>(io.DisplaySize.x), static_cast<int>(io.DisplaySize.y)};
  const double now = world_.realtimeSinceStartup();
  io.DeltaTime = lastTime_ >= 0 && now > lastTime_ ? static_cast<float>(now - lastTime_) : 1.0f / 60.0f;
  lastTime_ = now;
  if (const auto* in = world_.FindSystem<InputSystem>()) {
    // Screen pixels (bottom-left origin) to the view's pixels (top-left origin), then to the output.
    const glm::vec2 p = in->pointerPosition();
    const float fx = static_cast<float>(view.w) / static_cast<float>(Screen::width());
    const float fy = static_cast<float>(view.h) / static_cast<float>(Screen::height());
    io.MousePos = ImVec2(static_cast<float>(view.x) + p.x * fx, static_cast<float>(view.y) + (Screen::height() - p.y) * fy);
    io.MouseDown[0] = in->pointerHeld() || in->pointerDown();
  }
  ImGui_ImplSDLRenderer_NewFrame();
  ImGui::NewFrame();
  const auto guis = guis_;
  bool failed = false;
  for (const Entry& e : guis) {
    try {
      e.gui();
    } catch (const std::exception& ex) {
      LogError(std::string("Exception in a GUI callback: ") + ex.what());
      failed = true;
    }
  }
  // A callback that threw may have left windows open; close them so the frame still ends cleanly.
  if (failed) ImGui::ErrorCheckEndFrameRecover(nullptr, nullptr);
  ImGui::Render();
  ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
  ImGui_ImplSDLRenderer_Shutdown();
  wantsPointer_ = io.WantCaptureMouse;
  ImGui::SetCurrentContext(previous == context_ ? context_ : previous);
}

}  // namespace engine
