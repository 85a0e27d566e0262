#include "engine/ui/event_system.h"

#include <algorithm>

#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/imgui_layer.h"
#include "engine/ui/rect_mask_2d.h"
#include "engine/ui/rect_transform.h"

namespace engine {

namespace {

void WalkObject(SceneObject& obj, const Canvas& root, float alpha, bool blocks, UiVisitor& v) {
  if (!obj.activeSelf()) return;
  // A nested canvas that is switched off hides what is under it; one that sorts itself is its own root.
  if (auto* c = obj.GetComponent<Canvas>(); c && c != &root && (!c->enabled() || c->drawsAsRoot())) return;
  for (auto* g : obj.GetComponents<CanvasGroup>()) {
    if (!g->enabled()) continue;
    const float a = std::isfinite(g->alpha) ? std::clamp(g->alpha, 0.0f, 1.0f) : 1.0f;
    alpha = g->ignoreParentGroups ? a : alpha * a;
    blocks = g->ignoreParentGroups ? g->blocksRaycasts : blocks && g->blocksRaycasts;
  }
  RectMask2D* mask = obj.GetComponent<RectMask2D>();
  RectTransform* maskRect = mask && mask->enabled() ? obj.GetComponent<RectTransform>() : nullptr;
  if (maskRect) v.EnterMask(*maskRect);
  for (auto* g : obj.GetComponents<Graphic>())
    if (g->enabled()) v.Visit(*g, alpha, blocks);
  // Visitors do not change the tree; the copy keeps the walk safe should a graphic's drawing do so.
  const std::vector<Transform*> children = obj.transform().children();
  for (Transform* child : children) WalkObject(child->gameObject(), root, alpha, blocks, v);
  if (maskRect) v.ExitMask();
}

void LayoutTree(Transform& t) {
  if (auto* rt = t.gameObject().GetComponent<RectTransform>()) rt->ApplyLayout();
  for (Transform* child : t.children()) LayoutTree(*child);
}

// A full pass lays out the trees of root canvases on active objects: the same test for one rectangle
// is its top-most canvas (itself included) being on an active object.
bool UnderLaidOutCanvas(const RectTransform& rect) {
  const SceneObject* top = nullptr;
  for (const Transform* t = &rect.transform(); t; t = t->parent())
    if (t->gameObject().GetComponent<Canvas>()) top = &t->gameObject();
  return top && top->activeInHierarchy() && !top->isTemplate();
}

// Writes to a rectangle's transform that the layout did not make, and reparenting anywhere.
void OnLayoutInput(Transform& t, bool reparented) {
  if (EventSystem::LayoutScope::active()) return;
  EventSystem* es = t.gameObject().world().FindSystem<EventSystem>();
  if (!es) return;
  if (reparented) es->MarkSubtreeDirty(t);
  // Only rectangles make themselves layout owners.
  else if (auto* rt = static_cast<RectTransform*>(t.layoutOwner())) rt->SetLayoutDirty();
}

int ModeRank(const Canvas& c) {
  switch (c.renderMode) {
    case RenderMode::WorldSpace: return 0;
    case RenderMode::ScreenSpaceCamera: return 1;
    case RenderMode::ScreenSpaceOverlay: return 2;
  }
  return 2;
}

// Touch targets under a point, bottom first, for one root canvas.
struct HitCollector : UiVisitor {
  glm::vec2 screen;
  const Canvas* root = nullptr;
  std::vector<const RectTransform*> masks;
  std::vector<Graphic*> hits;
  void EnterMask(RectTransform& m) override { masks.push_back(&m); }
  void ExitMask() override { masks.pop_back(); }
  glm::vec2 p{0};  // the screen point in the canvas's world space
  void Visit(Graphic& g, float, bool blocks) override {
    if (!blocks || !g.raycastTarget) return;
    RectTransform* rt = g.rectTransform();
    if (!rt) return;
    if (!rt->ContainsWorldPoint(p)) return;
    for (const RectTransform* m : masks)
      if (!m->ContainsWorldPoint(p)) return;
    hits.push_back(&g);
  }
};

}  // namespace

EventSystem::EventSystem(World& world) : WorldSystem(world) {
  // Created after the input system, so this system's frame start sees the frame's pointer.
  world.GetSystem<InputSystem>();
  Transform::SetLayoutHook(&OnLayoutInput);
}

EventSystem* EventSystem::current() {
  World* w = World::Current();
  return w ? w->FindSystem<EventSystem>() : nullptr;
}

void EventSystem::Walk(Canvas& root, UiVisitor& visitor) {
  if (!root.isActiveAndEnabled()) return;
  WalkObject(root.gameObject(), root, 1, true, visitor);
}

void EventSystem::LayoutAllFull() {
  for (Canvas* c : world_.FindObjectsOfType<Canvas>())
    if (c->isRootCanvas()) LayoutTree(c->transform());
}

void EventSystem::RegisterCanvas(Canvas& canvas) {
  for (const Ref<Canvas>& c : canvases_)
    if (c.get() == &canvas) return;
  canvases_.emplace_back(&canvas);
}

void EventSystem::QueueLayout(RectTransform& rect) {
  rect.layoutDirty_ = true;
  dirty_.emplace_back(&rect);
}

void EventSystem::MarkSubtreeDirty(Transform& t) {
  if (auto* rt = static_cast<RectTransform*>(t.layoutOwner())) {
    rt->SetLayoutDirty();
    return;
  }
  for (Transform* child : t.children()) MarkSubtreeDirty(*child);
}

void EventSystem::LayoutAll() {
  if (fullLayoutDue_) {
    fullLayoutDue_ = false;
    LayoutAllFull();
  }
  // The screen size and the scalers' fields are read, not watched: every root refits each pass.
  std::erase_if(canvases_, [](const Ref<Canvas>& c) { return !c; });
  for (size_t i = 0; i < canvases_.size(); ++i) {
    Canvas* c = canvases_[i].get();
    if (!c || !c->gameObject().activeInHierarchy() || !c->isRootCanvas()) continue;
    RectTransform* rt = c->rectTransform();
    if (!rt) continue;
    const glm::vec2 before = rt->sizeDelta_;
    rt->ApplyLayout();
    if (rt->sizeDelta_ != before || rt->layoutDirty_) rt->ApplyLayoutTree();
  }
  if (dirty_.empty()) return;
  std::vector<Ref<RectTransform>> pending;
  pending.swap(dirty_);
  for (Ref<RectTransform>& ref : pending) {
    RectTransform* rt = ref.get();
    // Laid out already, as part of a tree above it.
    if (!rt || !rt->layoutDirty_) continue;
    // A full pass would not reach it either (its canvas is inactive, or it has none): it waits.
    if (!UnderLaidOutCanvas(*rt)) {
      dirty_.push_back(std::move(ref));
      continue;
    }
    rt->ApplyLayoutTree();
  }
}

std::vector<Canvas*> EventSystem::DrawRoots() const {
  std::vector<Canvas*> roots;
  for (Canvas* c : world_.FindObjectsOfType<Canvas>())
    if (c->isActiveAndEnabled() && c->drawsAsRoot()) roots.push_back(c);
  std::stable_sort(roots.begin(), roots.end(), [](Canvas* a, Canvas* b) {
    const int ra = ModeRank(*a->rootCanvas()), rb = ModeRank(*b->rootCanvas());
    if (ra != rb) return ra < rb;
    return a->sortingOrder < b->sortingOrder;
  });
  return roots;
}

std::vector<Graphic*> EventSystem::RaycastAll(glm::vec2 screen) const {
  std::vector<Graphic*> out;
  auto roots = DrawRoots();
  for (auto it = roots.rbegin(); it != roots.rend(); ++it) {
    HitCollector hc;
    hc.screen = screen;
    hc.root = *it;
    hc.p = glm::vec2((*it)->ScreenToWorld(screen));
    Walk(**it, hc);
    out.insert(out.end(), hc.hits.rbegin(), hc.hits.rend());
  }
  return out;
}

SceneObject* EventSystem::RaycastTop(glm::vec2 screen) const {
  auto hits = RaycastAll(screen);
  return hits.empty() ? nullptr : &hits.front()->gameObject();
}

bool EventSystem::IsPointerOver(glm::vec2 screen) const { return RaycastTop(screen) != nullptr; }

bool EventSystem::IsPointerOverGameObject() const {
  if (GuiHasPointer()) return true;
  auto* in = world_.FindSystem<InputSystem>();
  return in && IsPointerOver(in->pointerPosition());
}

bool EventSystem::GuiHasPointer() const {
  const auto* gui = world_.FindSystem<ImGuiLayer>();
  return gui && gui->callbackCount() > 0 && gui->wantsPointer();
}

void EventSystem::OnSceneUnload() {
  data_ = {};
  pressActive_ = false;
  fullLayoutDue_ = true;
}

void EventSystem::BeginFrame() {
  LayoutAll();
  if (!sendPointerEvents) {
    pressActive_ = false;
    return;
  }
  const InputSystem& in = world_.GetSystem<InputSystem>();
  const glm::vec2 pos = in.pointerPosition();
  const bool onScreen = pos.x >= 0 && pos.y >= 0 && pos.x <= Screen::width() && pos.y <= Screen::height();
  const bool down = in.pointerDown(), up = in.pointerUp(), held = in.pointerHeld();
  // Input keeps one flag per kind a frame, so a quick finger can pack up-down(-up) into one frame.
  if (down) {
    if (pressActive_) Release(pos, !onScreen);  // its release came first in this frame
    else if (up && held) {                      // down, up, down: a tap, then a new press
      Press(pos);
      Release(pos, !onScreen);
    }
    Press(pos);
  }
  if (pressActive_ && pos != data_.position) Move(pos);
  if (pressActive_ && up && !(down && held)) Release(pos, !onScreen);
  else if (pressActive_ && !held) Release(pos, true);
}

void EventSystem::Press(glm::vec2 pos) {
  data_ = {};
  data_.position = data_.pressPosition = pos;
  data_.eligibleForClick = true;
  // A developer GUI window under the pointer is on top of every canvas.
  SceneObject* hit = GuiHasPointer() ? nullptr : RaycastTop(pos);
  data_.pointerCurrentRaycast = data_.pointerPressRaycast = hit;
  pressActive_ = true;
  if (!hit) return;
  SceneObject* press = GetEventHandler<IPointerDownHandler>(hit);
  if (press) Execute<IPointerDownHandler>(press, [this](IPointerDownHandler& h) { h.OnPointerDown(data_); });
  else press = GetEventHandler<IPointerClickHandler>(hit);
  data_.pointerPress = press;
  data_.rawPointerPress = hit;
  data_.pointerDrag = GetEventHandler<IDragHandler>(hit);
  if (data_.pointerDrag)
    Execute<IInitializePotentialDragHandler>(data_.pointerDrag.get(), [this](IInitializePotentialDragHandler& h) {
      h.OnInitializePotentialDrag(data_);
    });
}

void EventSystem::Move(glm::vec2 pos) {
  data_.delta = pos - data_.position;
  data_.position = pos;
  data_.pointerCurrentRaycast = RaycastTop(pos);
  if (!data_.pointerDrag) return;
  if (!data_.dragging &&
      (!data_.useDragThreshold || glm::distance(pos, data_.pressPosition) >= pixelDragThreshold)) {
    Execute<IBeginDragHandler>(data_.pointerDrag.get(), [this](IBeginDragHandler& h) { h.OnBeginDrag(data_); });
    data_.dragging = true;
  }
  if (!data_.dragging) return;
  if (data_.pointerPress && data_.pointerPress != data_.pointerDrag) {
    Execute<IPointerUpHandler>(data_.pointerPress.get(), [this](IPointerUpHandler& h) { h.OnPointerUp(data_); });
    data_.eligibleForClick = false;
    data_.pointerPress.reset();
    data_.rawPointerPress.reset();
  }
  Execute<IDragHandler>(data_.pointerDrag.get(), [this](IDragHandler& h) { h.OnDrag(data_); });
}

void EventSystem::Release(glm::vec2 pos, bool cancelled) {
  pressActive_ = false;
  data_.delta = pos - data_.position;
  data_.position = pos;
  SceneObject* hit = cancelled ? nullptr : RaycastTop(pos);
  data_.pointerCurrentRaycast = hit;
  if (data_.pointerPress)
    Execute<IPointerUpHandler>(data_.pointerPress.get(), [this](IPointerUpHandler& h) { h.OnPointerUp(data_); });
  SceneObject* clickHandler = GetEventHandler<IPointerClickHandler>(hit);
  if (data_.pointerPress && data_.pointerPress.get() == clickHandler && data_.eligibleForClick) {
    ++data_.clickCount;
    Execute<IPointerClickHandler>(clickHandler, [this](IPointerClickHandler& h) { h.OnPointerClick(data_); });
  } else if (data_.dragging && hit) {
    if (SceneObject* drop = GetEventHandler<IDropHandler>(hit))
      Execute<IDropHandler>(drop, [this](IDropHandler& h) { h.OnDrop(data_); });
  }
  if (data_.dragging && data_.pointerDrag)
    Execute<IEndDragHandler>(data_.pointerDrag.get(), [this](IEndDragHandler& h) { h.OnEndDrag(data_); });
  data_.dragging = false;
  data_.pointerPress.reset();
  data_.rawPointerPress.reset();
  data_.pointerDrag.reset();
}

SPANFOLK_REGISTER_COMPONENT(RectMask2D);

}  // namespace engine
