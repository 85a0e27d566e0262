/*
 * Turns anchors, pivot, size delta and anchored position into a local rectangle and a transform
 * position. Sizes are computed on demand by recursing up through parent rectangles, while
 * positions are written to the transform by a layout pass. Size setters lay out their whole
 * subtree at once; SetLayoutDirty instead leaves the work to the event system's queue. Awake
 * claims the transform's layout ownership, and OnDestroy or the destructor gives it up.
 */
#include "engine/ui/rect_transform.h"

#include <cmath>

#include "engine/core/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"

namespace engine {

// Looks at the direct parent only: a plain object in between makes the rectangle below it lay out
// as if it had no parent.
RectTransform* RectTransform::parentRect() const {
  Transform* p = transform().parent();
  return p ? p->gameObject().GetComponent<RectTransform>() : nullptr;
}

UiRect RectTransform::rect() const {
  glm::vec2 parentSize(0);
  if (const RectTransform* p = parentRect()) parentSize = p->rect().size;
  UiRect r;
  // With a parent 800 wide, anchors 0 to 1 and a size delta of -40, the width is 760; a pivot of
  // 0.5 then puts min.x at -380.
  r.size = parentSize * (anchorMax_ - anchorMin_) + sizeDelta_;
  r.min = -pivot_ * r.size;
  return r;
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
  const int i = static_cast<int>(axis);
  glm::vec2 parentSize(0);
  if (const RectTransform* p = parentRect()) parentSize = p->rect().size;
  // Solves rect()'s size formula for the delta, so the anchors stay put; when they coincide the
  // delta is simply the size.
  sizeDelta_[i] = size - parentSize[i] * (anchorMax_[i] - anchorMin_[i]);
  ApplyLayoutTree();
}

void RectTransform::SetSize(glm::vec2 size) {
  SetSizeWithCurrentAnchors(Axis::Horizontal, size.x);
  SetSizeWithCurrentAnchors(Axis::Vertical, size.y);
}

void RectTransform::StretchToParent() {
  anchorMin_ = glm::vec2(0);
  anchorMax_ = glm::vec2(1);
  anchoredPosition_ = glm::vec2(0);
  sizeDelta_ = glm::vec2(0);
  ApplyLayoutTree();
}

RectTransform::~RectTransform() {
  // Another rectangle may own the transform by now, so only this one's own claim is cleared.
  if (watched_ && watched_->layoutOwner() == this) watched_->SetLayoutOwner(nullptr);
}

void RectTransform::Awake() {
  watched_ = &transform();
  watched_->SetLayoutOwner(this);
  ApplyLayout();
  // What lies below was laid out against whatever this object had before (its copy's parent, or no
  // rectangle at all).
  SetLayoutDirty();
}

void RectTransform::OnDestroy() {
  if (watched_ && watched_->layoutOwner() == this) watched_->SetLayoutOwner(nullptr);
  watched_ = nullptr;
  // Rectangles below lose this one as their parent.
  if (EventSystem* es = world().FindSystem<EventSystem>())
    for (Transform* child : transform().children()) es->MarkSubtreeDirty(*child);
}

void RectTransform::SetLayoutDirty() {
  if (layoutDirty_) return;
  if (EventSystem* es = world().FindSystem<EventSystem>()) es->QueueLayout(*this);
}

void RectTransform::ApplyLayout() {
  EventSystem::LayoutScope writing;
  if (auto* canvas = GetComponent<Canvas>(); canvas && canvas->isRootCanvas()) {
    canvas->FitToScreen();
    return;
  }
  const RectTransform* p = parentRect();
  // Without a parent rectangle there is nothing to anchor to, so the anchored position is used as
  // is and z is kept.
  if (!p) {
    const glm::vec3 lp = transform().localPosition();
    transform().SetLocalPosition({anchoredPosition_, lp.z});
    return;
  }
  const UiRect pr = p->rect();
  const glm::vec2 anchorRef = anchorMin_ + (anchorMax_ - anchorMin_) * pivot_;
  // For a parent 800 wide with pivot 0.5, both anchors at 0.25 and an offset of 10, x is -400 +
  // 200 + 10 = -190.
  const glm::vec2 pos = pr.min + pr.size * anchorRef + anchoredPosition_;
  transform().SetLocalPosition({pos, transform().localPosition().z});
}

void RectTransform::LayoutBelow(Transform& t) {
  for (Transform* child : t.children()) {
    if (auto* rt = child->gameObject().GetComponent<RectTransform>()) {
      rt->ApplyLayout();
      // Nothing left to do for a rectangle queued below: it has just been laid out with its tree.
      rt->layoutDirty_ = false;
    }
    // Descends through plain objects too, since rectangles may lie below them.
    LayoutBelow(*child);
  }
}

void RectTransform::ApplyLayoutTree() {
  ApplyLayout();
  layoutDirty_ = false;
  LayoutBelow(transform());
}

std::array<glm::vec3, 4> RectTransform::GetWorldCorners() const {
  const UiRect r = rect();
  const Transform& t = transform();
  return {t.TransformPoint({r.min.x, r.min.y, 0}), t.TransformPoint({r.min.x, r.max().y, 0}),
          t.TransformPoint({r.max().x, r.max().y, 0}), t.TransformPoint({r.max().x, r.min.y, 0})};
}

bool RectTransform::WorldToLocal(glm::vec2 world, glm::vec2& local) const {
  // Inverse of the 2D part of the world matrix; a collapsed scale maps nothing.
  const glm::mat4 m = transform().localToWorldMatrix();
  const glm::mat2 a{glm::vec2(m[0]), glm::vec2(m[1])};
  const float det = glm::determinant(a);
  // Written negated so that a NaN determinant is refused as well.
  if (!(std::abs(det) > 1e-12f)) return false;
  local = glm::inverse(a) * (world - glm::vec2(m[3]));
  return std::isfinite(local.x) && std::isfinite(local.y);
}

bool RectTransform::ContainsWorldPoint(glm::vec2 world) const {
  glm::vec2 local;
  return WorldToLocal(world, local) && rect().Contains(local);
}

SPANFOLK_REGISTER_COMPONENT(RectTransform);

}  // namespace engine
