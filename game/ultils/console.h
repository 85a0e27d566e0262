#pragma once
// The on-screen log: while enabled it keeps the latest engine log line and draws it in a scrolling
// text area as wide as the screen and `height` tall (Dear ImGui, font size 20).
#include <glm/glm.hpp>
#include <mutex>
#include <string>

#include "engine/core/behaviour.h"
#include "engine/reflect/type_info.h"

namespace Spanfolk::Ultils {

class Console : public engine::Behaviour {
 public:
  std::string myLog;
  std::string logText;
  float height = 150;
  glm::vec2 scrollPosition{0, 0};

  void Add(const std::string& line);

  void OnEnable() override;
  void OnDisable() override;
  // One GUI pass (inside an ImGui frame).
  void OnGUI();
  // The latest line as the GUI shows it (log lines may come from another thread).
  std::string latest() const;

  static void Reflect(engine::Fields<Console>& f) { f.Field("height", &Console::height); }

 private:
  int listener_ = -1;
  mutable std::mutex mutex_;
};

}  // namespace Spanfolk::Ultils
