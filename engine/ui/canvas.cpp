#include "engine/ui/canvas.h"

#include <cmath>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"

namespace engine {

void Canvas::Awake() {
  // The event system reads the pointer after the input system has applied it: make sure both exist.
  EventSystem& es = world().GetSystem<EventSystem>();
  es.RegisterCanvas(*this);
  if (!isRootCanvas()) return;
  // Placed at once, so objects made with it can be read in screen space before the next frame.
  if (RectTransform* rt = rectTransform()) rt->ApplyLayoutTree();
  else es.MarkSubtreeDirty(transform());
}

void Canvas::OnDestroy() {
  // What was a root lays out as a plain rectangle now, and canvases below may have become roots.
  if (EventSystem* es = world().FindSystem<EventSystem>()) es->MarkSubtreeDirty(transform());
}

bool Canvas::isRootCanvas() const {
  for (Transform* p = transform().parent(); p; p = p->parent())
    if (p->gameObject().GetComponent<Canvas>()) return false;
  return true;
}

Canvas* Canvas::rootCanvas() {
  Canvas* root = this;
  for (Transform* p = transform().parent(); p; p = p->parent())
    if (auto* c = p->gameObject().GetComponent<Canvas>()) root = c;
  return root;
}

float Canvas::scaleFactor() const {
  if (!isScreenSpace()) return 1;
  if (auto* s = GetComponent<CanvasScaler>(); s && s->enabled())
    return s->ScaleFor(glm::vec2(Screen::width(), Screen::height()));
  return 1;
}

RectTransform* Canvas::rectTransform() const { return GetComponent<RectTransform>(); }

void Canvas::FitToScreen() {
  RectTransform* rt = rectTransform();
  if (!rt || !isScreenSpace()) return;
  const glm::vec2 screen(Screen::width(), Screen::height());
  const float s = scaleFactor();
  rt->anchorMin_ = rt->anchorMax_ = glm::vec2(0);
  rt->pivot_ = glm::vec2(0.5f);
  rt->anchoredPosition_ = screen * 0.5f;
  rt->sizeDelta_ = screen / s;
  Transform& t = transform();
  // A root canvas sits in screen space whatever its parent object does.
  if (t.parent()) {
    t.SetPosition({screen * 0.5f, 0});
    t.SetRotation(glm::quat(1, 0, 0, 0));
    const glm::vec3 parentScale = t.parent()->lossyScale();
    t.SetLocalScale({s / parentScale.x, s / parentScale.y, 1});
  } else {
    t.SetLocalPosition({screen * 0.5f, 0});
    t.SetLocalEulerAngles(glm::vec3(0));
    t.SetLocalScale({s, s, 1});
  }
}

Camera* Canvas::eventCamera() const {
  if (isScreenSpace()) return nullptr;
  if (worldCamera) return worldCamera.get();
  return Camera::main();
}

glm::vec2 Canvas::WorldToScreen(glm::vec3 world) const {
  if (Camera* cam = eventCamera()) return glm::vec2(cam->WorldToScreenPoint(world));
  return glm::vec2(world);
}

glm::vec3 Canvas::ScreenToWorld(glm::vec2 screen) const {
  if (Camera* cam = eventCamera()) {
    glm::vec3 w = cam->ScreenToWorldPoint({screen, 0});
    w.z = transform().position().z;
    return w;
  }
  return {screen, 0};
}

SPANFOLK_REGISTER_COMPONENT(Canvas);

}  // namespace engine
