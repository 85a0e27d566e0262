#pragma once
// Pointer events for the UI, fed from engine/input's one pointer.
//
// Each frame, right after the input system has applied the frame's pointer events, the event system
// lays out every canvas and routes the pointer: a press goes to the top-most touch target under it
// (a Graphic with raycastTarget, active, not under a CanvasGroup with blocksRaycasts false, inside
// every RectMask2D above it); from there the first object up the hierarchy with a handler receives
// it. Components receive events by deriving from the handler interfaces below:
//
//   class Piece : public engine::Behaviour, public engine::IPointerDownHandler, public engine::IDragHandler {
//     void OnPointerDown(engine::PointerEventData& e) override { ... e.position ... }
//     void OnDrag(engine::PointerEventData& e) override { ... e.delta ... }
//   };
//
// Rules (as in the usual component engines):
//   - down goes to the first IPointerDownHandler up from the hit; the object that took it (else the
//     first IPointerClickHandler) is the press; the first IDragHandler up from the hit is the drag.
//   - once the pointer moves `pixelDragThreshold` pixels the drag begins (IBeginDragHandler); if the
//     drag object is not the press object, the press gets its up at once and can no longer click.
//   - on release: up to the press; a click when the release hits the same click handler; a drop on
//     the hit (when dragging); then the drag's end.
//   - a release outside the screen, or a pointer that stops being held without a release (focus lost,
//     input reset), ends the press with no click and no drop.
// Handlers on inactive objects or disabled behaviours receive nothing.
//
// A press over a developer GUI window (ImGuiLayer) reaches no canvas. Game code that also reads the
// pointer asks IsPointerOverGameObject() first (true over a touch target or a GUI window).
#include <functional>
#include <glm/glm.hpp>
#include <vector>

#include "engine/core/ref.h"
#include "engine/core/world.h"

namespace engine {

class Canvas;
class Graphic;
class RectTransform;

struct PointerEventData {
  glm::vec2 position{0};       // screen pixels, bottom-left origin
  glm::vec2 delta{0};          // since the previous event of this press
  glm::vec2 pressPosition{0};
  Ref<SceneObject> pointerCurrentRaycast;  // the top-most target under the pointer now
  Ref<SceneObject> pointerPressRaycast;    // the target hit by the press
  Ref<SceneObject> pointerPress;           // the object that took the press
  Ref<SceneObject> rawPointerPress;
  Ref<SceneObject> pointerDrag;
  bool dragging = false;
  bool eligibleForClick = false;
  bool useDragThreshold = true;
  int clickCount = 0;
};

struct IPointerDownHandler {
  virtual ~IPointerDownHandler() = default;
  virtual void OnPointerDown(PointerEventData& e) = 0;
};
struct IPointerUpHandler {
  virtual ~IPointerUpHandler() = default;
  virtual void OnPointerUp(PointerEventData& e) = 0;
};
struct IPointerClickHandler {
  virtual ~IPointerClickHandler() = default;
  virtual void OnPointerClick(PointerEventData& e) = 0;
};
struct IInitializePotentialDragHandler {
  virtual ~IInitializePotentialDragHandler() = default;
  virtual void OnInitializePotentialDrag(PointerEventData& e) = 0;
};
struct IBeginDragHandler {
  virtual ~IBeginDragHandler() = default;
  virtual void OnBeginDrag(PointerEventData& e) = 0;
};
struct IDragHandler {
  virtual ~IDragHandler() = default;
  virtual void OnDrag(PointerEventData& e) = 0;
};
struct IEndDragHandler {
  virtual ~IEndDragHandler() = default;
  virtual void OnEndDrag(PointerEventData& e) = 0;
};
struct IDropHandler {
  virtual ~IDropHandler() = default;
  virtual void OnDrop(PointerEventData& e) = 0;
};

// Visits a canvas tree in drawing order (parents first, siblings in order), applying canvas-group alpha
// and touch switches and the clipping of RectMask2D.
struct UiVisitor {
  virtual ~UiVisitor() = default;
  virtual void EnterMask(RectTransform& mask) {}
  virtual void ExitMask() {}
  // `alpha`: canvas groups' product; `blocks`: a touch target here may take touches.
  virtual void Visit(Graphic& graphic, float alpha, bool blocks) = 0;
};

class EventSystem : public WorldSystem {
 public:
  explicit EventSystem(World& world);

  // The current World's event system; null until a canvas exists.
  static EventSystem* current();

  void BeginFrame() override;
  void OnSceneUnload() override;

  float pixelDragThreshold = 10;
  // False: pointer events are not routed (layout still runs).
  bool sendPointerEvents = true;

  // A touch target is under the pointer now (or under `screen`).
  bool IsPointerOverGameObject() const;
  bool IsPointerOver(glm::vec2 screen) const;
  // Touch targets under a screen point, top-most first.
  std::vector<Graphic*> RaycastAll(glm::vec2 screen) const;
  SceneObject* RaycastTop(glm::vec2 screen) const;
  const PointerEventData& pointer() const { return data_; }
  bool pressActive() const { return pressActive_; }

  // Lays out what changed since the last pass: screen-space root canvases refit to the screen (their
  // whole tree when that changed their size), then every rectangle marked dirty since, with what lies
  // below it. Runs each frame and before drawing; a frame where nothing changed costs one refit per
  // root canvas.
  void LayoutAll();
  // Every root canvas's tree from scratch, whatever is marked: what LayoutAll must always agree with.
  void LayoutAllFull();
  // Canvases announce themselves once created, so that no pass has to search the scene for them.
  void RegisterCanvas(Canvas& canvas);
  // Queues `rect` for the next pass (RectTransform::SetLayoutDirty calls this).
  void QueueLayout(RectTransform& rect);
  // Marks the top-most rectangles at and below `t` (an object was reparented, say).
  void MarkSubtreeDirty(Transform& t);
  size_t queuedLayouts() const { return dirty_.size(); }

  // Writes made by the layout itself, which must not mark what they write as changed.
  struct LayoutScope {
    LayoutScope() { ++depth_; }
    ~LayoutScope() { --depth_; }
    LayoutScope(const LayoutScope&) = delete;
    LayoutScope& operator=(const LayoutScope&) = delete;
    static bool active() { return depth_ > 0; }

   private:
    static inline thread_local int depth_ = 0;
  };
  // Canvases drawn as roots, bottom first.
  std::vector<Canvas*> DrawRoots() const;
  static void Walk(Canvas& root, UiVisitor& visitor);

 private:
  bool GuiHasPointer() const;
  void Press(glm::vec2 pos);
  void Move(glm::vec2 pos);
  void Release(glm::vec2 pos, bool cancelled);

  PointerEventData data_;
  bool pressActive_ = false;
  std::vector<Ref<Canvas>> canvases_;
  std::vector<Ref<RectTransform>> dirty_;
  // Rectangles made before this system existed were never queued; a scene change is a good moment
  // to start clean too.
  bool fullLayoutDue_ = true;
};

// Handler lookup and calls, for widgets that forward events (a button inside a scroll view).
template <class I>
I* FirstHandlerOn(SceneObject& obj);
// The first object from `obj` up the hierarchy with a live I handler; null when none.
template <class I>
SceneObject* GetEventHandler(SceneObject* obj);
// Calls `fn` on every live I handler of `obj`; false when it has none.
template <class I>
bool Execute(SceneObject* obj, const std::function<void(I&)>& fn);

}  // namespace engine

#include "engine/core/guarded_call.h"
#include "engine/core/scene_object.h"

namespace engine {

template <class I>
I* FirstHandlerOn(SceneObject& obj) {
  for (auto& c : obj.components())
    if (c->isActiveAndEnabled())
      if (auto* h = dynamic_cast<I*>(c.get())) return h;
  return nullptr;
}

template <class I>
SceneObject* GetEventHandler(SceneObject* obj) {
  for (Transform* t = obj ? &obj->transform() : nullptr; t; t = t->parent())
    if (FirstHandlerOn<I>(t->gameObject())) return &t->gameObject();
  return nullptr;
}

template <class I>
bool Execute(SceneObject* obj, const std::function<void(I&)>& fn) {
  if (!obj || !obj->activeInHierarchy()) return false;
  Ref<SceneObject> keep(obj);
  std::vector<Ref<Behaviour>> targets;
  for (auto& c : obj->components())
    if (c->isActiveAndEnabled() && dynamic_cast<I*>(c.get())) targets.emplace_back(c.get());
  for (auto& r : targets) {
    Behaviour* b = r.get();
    if (!b || !b->isActiveAndEnabled()) continue;
    CallGuarded(*b, "pointer event", [&] { fn(*dynamic_cast<I*>(b)); });
  }
  return !targets.empty();
}

}  // namespace engine
