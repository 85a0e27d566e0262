#pragma once
// Immediate-mode developer GUI (Dear ImGui over SDL_Renderer), drawn after the canvases. Fed from
// engine/input's pointer, so it works in the window and on the software canvas alike.
//
//   auto& gui = world.GetSystem<engine::ImGuiLayer>();
//   gui.Add(this, [this] { ImGui::Begin("Log"); ImGui::TextUnformatted(log.c_str()); ImGui::End(); });
//   ...
//   gui.Remove(this);   // in OnDisable
//
// Callbacks run once per drawn frame, inside the frame's ImGui::NewFrame / ImGui::Render. Without
// callbacks nothing is drawn and no ImGui frame is made.
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/world.h"

struct ImGuiContext;
struct SDL_Renderer;

namespace engine {

class Renderer;

class ImGuiLayer : public WorldSystem {
 public:
  explicit ImGuiLayer(World& world);
  ~ImGuiLayer() override;

  void Add(const void* owner, std::function<void()> gui);
  void Remove(const void* owner);
  size_t callbackCount() const { return guis_.size(); }
  // The GUI wanted the pointer in its last frame (a window under it).
  bool wantsPointer() const { return wantsPointer_; }
  // Point size of the GUI's font (the game's font), applied from the next frame.
  void SetFontSize(float pixels);
  float fontSize() const { return fontSize_; }

  // One GUI frame into the renderer's target (called by the UI's drawing pass).
  void Draw(Renderer& renderer);

 private:
  struct Entry {
    const void* owner;
    std::function<void()> gui;
  };
  std::vector<Entry> guis_;
  ImGuiContext* context_ = nullptr;
  float fontSize_ = 20;
  bool fontDirty_ = true;
  bool wantsPointer_ = false;
  double lastTime_ = -1;
};

}  // namespace engine
