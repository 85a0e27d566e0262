// The UI's drawing pass: every root canvas after the world, bottom first.
#include "engine/render/renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/imgui_layer.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_painter.h"

namespace engine {

namespace {

struct PaintVisitor : UiVisitor {
  UiPainter& painter;
  explicit PaintVisitor(UiPainter& p) : painter(p) {}
  void EnterMask(RectTransform& m) override { painter.PushClip(m.GetWorldCorners()); }
  void ExitMask() override { painter.PopClip(); }
  void Visit(Graphic& g, float alpha, bool) override {
    if (alpha > 0 && !painter.clippedAway()) CallGuarded(g, "Draw", [&] { g.Draw(painter, alpha); });
  }
};

void DrawUi(Renderer& renderer, World& world, glm::vec2 target) {
  if (EventSystem* es = world.FindSystem<EventSystem>()) {
    es->LayoutAll();
    for (Canvas* root : es->DrawRoots()) {
      UiPainter painter(renderer, target, *root);
      PaintVisitor v(painter);
      EventSystem::Walk(*root, v);
    }
  }
  // Developer panels belong to the window, not to recorded frames.
  if (ImGuiLayer* gui = world.FindSystem<ImGuiLayer>(); gui && !renderer.recording()) gui->Draw(renderer);
}

const bool kRegistered = [] {
  Renderer::AddPass(&DrawUi);
  return true;
}();

}  // namespace

}  // namespace engine
