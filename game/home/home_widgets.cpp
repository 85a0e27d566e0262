/*
 * Keeps widget state as plain values in one map keyed by the scene object's instance ID. Every
 * setter and getter goes through Of, which finds or creates the object's entry, so what one caller
 * sets another can read back. Nothing here touches a real widget component.
 */
#include "game/home/home_widgets.h"

#include <unordered_map>

#include "engine/core/behaviour.h"
#include "engine/core/scene_object.h"

// Values held per object until the widget layer draws them.
namespace Spanfolk::Home::HomeWidgets {

namespace {
// These defaults are what a getter returns for an object nobody has set: white, full fill, full
// group alpha, x at 0.
struct Values {
  std::string text, sprite;
  glm::vec4 color{1, 1, 1, 1};
  float fill = 1, groupAlpha = 1, x = 0;
  bool toggle = false;
  std::function<void()> click;
};
// The map is built on first use, so it is ready however early a call comes.
std::unordered_map<uint64_t, Values>& All() {
  static std::unordered_map<uint64_t, Values> all;
  return all;
}
// Reading also creates an entry, and only a null object gives null. Getters then return zero or
// empty, so Fill is 0 for null but 1 for an untouched object. The pointer stays good when other
// entries are added, as unordered_map does not move its elements.
Values* Of(const engine::SceneObject* o) { return o ? &All()[o->GetInstanceID()] : nullptr; }
}  // namespace

void SetText(engine::SceneObject* o, const std::string& v) { if (auto* s = Of(o)) s->text = v; }
std::string Text(const engine::SceneObject* o) { auto* s = Of(o); return s ? s->text : std::string(); }
void SetSprite(engine::SceneObject* o, const std::string& v) { if (auto* s = Of(o)) s->sprite = v; }
std::string Sprite(const engine::SceneObject* o) { auto* s = Of(o); return s ? s->sprite : std::string(); }
void SetColor(engine::SceneObject* o, const glm::vec4& c) { if (auto* s = Of(o)) s->color = c; }
glm::vec4 Color(const engine::SceneObject* o) { auto* s = Of(o); return s ? s->color : glm::vec4(0); }
void SetFill(engine::SceneObject* o, float v) { if (auto* s = Of(o)) s->fill = v; }
float Fill(const engine::SceneObject* o) { auto* s = Of(o); return s ? s->fill : 0; }
// The duration is unused: the alpha takes its end value at once, as in FadeGroup and
// MoveAnchoredX, which leaves StopMoves nothing to stop.
void FadeImage(engine::SceneObject* o, float alpha, float) { if (auto* s = Of(o)) s->color.a = alpha; }
void SetGroupAlpha(engine::SceneObject* o, float a) { if (auto* s = Of(o)) s->groupAlpha = a; }
float GroupAlpha(const engine::SceneObject* o) { auto* s = Of(o); return s ? s->groupAlpha : 0; }
void FadeGroup(engine::SceneObject* o, float a, float) { if (auto* s = Of(o)) s->groupAlpha = a; }
// One handler is held per object, so a second call replaces the first.
void OnClick(engine::SceneObject* o, engine::Behaviour&, std::function<void()> h) { if (auto* s = Of(o)) s->click = std::move(h); }
bool Click(engine::SceneObject* o) {
  auto* s = Of(o);
  if (!s || !s->click) return false;
  s->click();
  return true;
}
float AnchoredX(const engine::SceneObject* o) { auto* s = Of(o); return s ? s->x : 0; }
void SetAnchoredX(engine::SceneObject* o, float x) { if (auto* s = Of(o)) s->x = x; }
void MoveAnchoredX(engine::SceneObject* o, float x, float) { if (auto* s = Of(o)) s->x = x; }
void StopMoves(engine::SceneObject*) {}
void SetToggle(engine::SceneObject* o, bool on) { if (auto* s = Of(o)) s->toggle = on; }
bool Toggle(const engine::SceneObject* o) { auto* s = Of(o); return s && s->toggle; }

}  // namespace Spanfolk::Home::HomeWidgets
