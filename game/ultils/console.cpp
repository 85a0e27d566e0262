/*
 * A log listener, registered while the component is enabled, formats each entry into `myLog`, and
 * the GUI callback draws a copy of it every frame. The mutex guards both strings, since the
 * listener may run on a different thread from the drawing.
 */
#include "game/ultils/console.h"

#include <imgui.h>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/ui/imgui_layer.h"

namespace Spanfolk::Ultils {

namespace {
constexpr float kFontSize = 20;
}

void Console::Add(const std::string& line) {
  std::lock_guard lock(mutex_);
  logText += line;
  logText += '\n';
}

std::string Console::latest() const {
  std::lock_guard lock(mutex_);
  return myLog;
}

void Console::OnEnable() {
  listener_ = engine::AddLogListener([this](const engine::LogEntry& e) {
    std::lock_guard lock(mutex_);
    // Replaces the previous line rather than appending, so the text stays one entry long.
    myLog = std::string("\n [") + engine::LogTypeName(e.type) + "] : " + e.message;
  });
  auto& gui = world().GetSystem<engine::ImGuiLayer>();
  gui.SetFontSize(kFontSize);
  gui.Add(this, [this] { OnGUI(); });
}

void Console::OnDisable() {
  if (listener_ >= 0) engine::RemoveLogListener(listener_);
  // -1 marks no listener, so a repeated disable does not remove the same one twice.
  listener_ = -1;
  if (auto* gui = world().FindSystem<engine::ImGuiLayer>()) gui->Remove(this);
}

void Console::OnGUI() {
  const ImGuiIO& io = ImGui::GetIO();
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImVec2(io.DisplaySize.x, height));
  ImGui::Begin("Console", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings);
  ImGui::SetScrollY(scrollPosition.y);
  // A private copy: the lock is released before drawing, and a new log entry cannot change the
  // buffer while ImGui reads it.
  std::string text = latest();
  // The buffer size includes the terminating zero, hence the + 1.
  ImGui::InputTextMultiline("##log", text.data(), text.size() + 1,
                            ImVec2(-1, std::max(height, ImGui::GetContentRegionAvail().y)), ImGuiInputTextFlags_ReadOnly);
  scrollPosition = {ImGui::GetScrollX(), ImGui::GetScrollY()};
  ImGui::End();
}

SPANFOLK_REGISTER_COMPONENT(Console);

}  // namespace Spanfolk::Ultils
