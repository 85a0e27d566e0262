/*
 * Scrolls a content rectangle inside a view by writing the content's anchoredPosition. Drag events
 * place it directly; LateUpdate runs the spring or inertia when no drag is on, samples velocity
 * during one, then reports to the scrollbars and onValueChanged. Edges are compared in the view's
 * local space. Scrollbar changes come back through OnScrollbar and move the same content, so the
 * two sides call each other within one update.
 */
#include "engine/ui/scroll_rect.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/time/time.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/rect_transform_utility.h"
#include "engine/ui/scrollbar.h"

namespace engine {

namespace {

// Critically damped spring toward `target`, the usual smooth-damp formula.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
  // The floor keeps omega finite when the smoothing time is 0.
  smoothTime = std::max(0.0001f, smoothTime);
  const float omega = 2.0f / smoothTime;
  const float x = omega * dt;
  const float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  const float change = current - target;
  const float temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * exp;
  float out = target + (change + temp) * exp;
  // True when the step reached or passed the target. `out` is set first, so the velocity becomes 0
  // and the spring does not swing back.
  if ((target - current > 0) == (out > target)) {
    out = target;
    velocity = dt > 0 ? (out - target) / dt : 0;
  }
  return out;
}

// The resistance of a pull past the edge: the further, the less the content follows.
float RubberDelta(float overStretching, float viewSize) {
  if (!(viewSize > 0)) return 0;
  // A pull of 100 in a view of 200 gives about 43; however far the pull, the result stays below
  // the view size.
  return (1 - 1 / (std::abs(overStretching) * 0.55f / viewSize + 1)) * viewSize * (overStretching < 0 ? -1.0f : 1.0f);
}

}  // namespace

RectTransform* ScrollRect::viewRect() const {
  if (viewport) return viewport.get();
  return GetComponent<RectTransform>();
}

bool ScrollRect::IsInteractable() const { return CanvasGroup::InteractableAt(gameObject()); }

ScrollRect::Bounds ScrollRect::ViewBounds() const {
  Bounds b;
  if (RectTransform* v = viewRect()) {
    const UiRect r = v->rect();
    b.min = r.min;
    b.max = r.max();
  }
  return b;
}

ScrollRect::Bounds ScrollRect::ContentBounds() const {
  Bounds b;
  RectTransform* v = viewRect();
  RectTransform* c = content.get();
  if (!v || !c) return b;
  b.min = glm::vec2(std::numeric_limits<float>::max());
  b.max = glm::vec2(std::numeric_limits<float>::lowest());
  for (const glm::vec3& corner : c->GetWorldCorners()) {
    glm::vec2 local;
    // One corner that cannot be mapped discards the whole result, and callers get zero-sized
    // bounds.
    if (!v->WorldToLocal(glm::vec2(corner), local)) return {};
    b.min = glm::min(b.min, local);
    b.max = glm::max(b.max, local);
  }
  // Content smaller than the view is treated as view-sized, placed by the content's pivot.
  const Bounds view = ViewBounds();
  const glm::vec2 pivot = c->pivot();
  for (int i = 0; i < 2; ++i) {
    const float excess = view.size()[i] - b.size()[i];
    if (excess > 0) {
      // The pivot decides which side the padding goes to. Content at 10..50 with pivot 0 in a view
      // 100 wide gets centre 30 + 30 = 60, so it becomes 10..110 and its low edge stays put.
      const float centre = (b.min[i] + b.max[i]) * 0.5f - excess * (pivot[i] - 0.5f);
      b.min[i] = centre - view.size()[i] * 0.5f;
      b.max[i] = centre + view.size()[i] * 0.5f;
    }
  }
  return b;
}

glm::vec2 ScrollRect::CalculateOffset(glm::vec2 delta) const {
  glm::vec2 offset(0);
  // A zero offset here means neither the clamp nor the spring acts on unrestricted content.
  if (movementType == MovementType::Unrestricted || !content) return offset;
  const Bounds view = ViewBounds();
  Bounds c = ContentBounds();
  const bool axes[2] = {horizontal, vertical};
  for (int i = 0; i < 2; ++i) {
    if (!axes[i]) continue;
    const float lo = c.min[i] + delta[i], hi = c.max[i] + delta[i];
    const float maxOffset = view.max[i] - hi, minOffset = view.min[i] - lo;
    // The low edge is tested first and wins if both are off. With a view of 0..100 and content
    // 0..300, a delta of 20 leaves a gap of 20 at the low end, so the offset is -20. The small
    // tolerance ignores rounding noise.
    if (minOffset < -0.001f) offset[i] = minOffset;
    else if (maxOffset > 0.001f) offset[i] = maxOffset;
  }
  return offset;
}

glm::vec2 ScrollRect::normalizedPosition() const {
  const Bounds view = ViewBounds(), c = ContentBounds();
  glm::vec2 out(0);
  for (int i = 0; i < 2; ++i) {
    const float hidden = c.size()[i] - view.size()[i];
    // With nothing hidden the division below has no usable divisor, so the result is just 0 or 1.
    // Otherwise, content at -50..250 in a view of 0..100 hides 200 and gives 50 / 200 = 0.25.
    if (hidden <= 0.001f) out[i] = view.min[i] > c.min[i] + 0.001f ? 1.0f : 0.0f;
    else out[i] = (view.min[i] - c.min[i]) / hidden;
  }
  return out;
}

void ScrollRect::SetNormalizedPosition(glm::vec2 v) {
  SetNormalizedPosition(v.x, 0);
  SetNormalizedPosition(v.y, 1);
}

void ScrollRect::SetNormalizedPosition(float value, int axis) {
  RectTransform* c = content.get();
  if (!c || !std::isfinite(value)) return;
  const Bounds view = ViewBounds(), b = ContentBounds();
  const float hidden = b.size()[axis] - view.size()[axis];
  const float wantMin = view.min[axis] - value * hidden;
  glm::vec2 p = c->anchoredPosition();
  const float move = wantMin - b.min[axis];
  // UpdateScrollbars echoes the current position back through the bars. Ignoring such tiny moves
  // keeps that echo from zeroing the velocity and ending the inertia.
  if (std::abs(move) > 0.01f) {
    p[axis] += move;
    c->SetAnchoredPosition(p);
    velocity_[axis] = 0;
  }
  UpdateScrollbars();
}

void ScrollRect::SetContentAnchoredPosition(glm::vec2 p) {
  RectTransform* c = content.get();
  if (!c) return;
  const glm::vec2 now = c->anchoredPosition();
  // A locked axis keeps its current position. SetNormalizedPosition writes the content itself and
  // is not held by these switches.
  if (!horizontal) p.x = now.x;
  if (!vertical) p.y = now.y;
  if (p != now && std::isfinite(p.x) && std::isfinite(p.y)) c->SetAnchoredPosition(p);
}

void ScrollRect::Subscribe() {
  if (Scrollbar* h = horizontalScrollbar.get()) {
    // Unsubscribing first keeps a repeated call from handling one change twice. The bars are read
    // at enable time, so one assigned later is not listened to until the next enable.
    h->onValueChanged.Unsubscribe(this);
    h->onValueChanged.Subscribe(this, [this](float v) { OnScrollbar(0, v); });
  }
  if (Scrollbar* v = verticalScrollbar.get()) {
    v->onValueChanged.Unsubscribe(this);
    v->onValueChanged.Subscribe(this, [this](float x) { OnScrollbar(1, x); });
  }
}

void ScrollRect::OnEnable() {
  Subscribe();
  // Forgets the earlier sample, so movement made while disabled is not taken for drag velocity.
  hasPrev_ = false;
}

void ScrollRect::OnDisable() {
  if (Scrollbar* h = horizontalScrollbar.get()) h->onValueChanged.Unsubscribe(this);
  if (Scrollbar* v = verticalScrollbar.get()) v->onValueChanged.Unsubscribe(this);
  dragging_ = false;
  velocity_ = glm::vec2(0);
}

void ScrollRect::OnScrollbar(int axis, float value) {
  // A listener on the bar may answer our own update with a value of its own (a clamp); follow it, but
  // never let two listeners ping-pong for ever.
  if (barDepth_ > kMaxBarDepth) return;
  SetNormalizedPosition(value, axis);
}

void ScrollRect::UpdateScrollbars() {
  const Bounds view = ViewBounds(), c = ContentBounds();
  Scrollbar* bars[2] = {horizontalScrollbar.get(), verticalScrollbar.get()};
  const glm::vec2 n = normalizedPosition();
  // Counts nested updates: SetValue can call OnScrollbar, which ends up here again before the loop
  // is done.
  ++barDepth_;
  for (int i = 0; i < 2; ++i) {
    if (!bars[i]) continue;
    bars[i]->SetSize(c.size()[i] > 0 ? std::clamp(view.size()[i] / c.size()[i], 0.0f, 1.0f) : 1.0f);
    // Notifies the bar's listeners, as a drag on the bar would.
    bars[i]->SetValue(n[i]);
  }
  --barDepth_;
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData&) { velocity_ = glm::vec2(0); }

void ScrollRect::OnBeginDrag(PointerEventData& e) {
  RectTransform* v = viewRect();
  if (!content || !v || !IsInteractable()) return;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*v, e.position, nullptr, pointerStartLocal_)) return;
  contentStartPosition_ = content->anchoredPosition();
  dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& e) {
  RectTransform* v = viewRect();
  if (!dragging_ || !content || !v) return;
  if (!IsInteractable()) {
    dragging_ = false;
    return;
  }
  glm::vec2 local;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*v, e.position, nullptr, local)) return;
  // Measured from where the drag began, not from the last event, so the resistance applied below
  // never accumulates.
  glm::vec2 position = contentStartPosition_ + (local - pointerStartLocal_);
  const glm::vec2 offset = CalculateOffset(position - content->anchoredPosition());
  // This puts the content exactly at the edge; the elastic case then lets it back out by the
  // reduced distance.
  position += offset;
  if (movementType == MovementType::Elastic) {
    const glm::vec2 viewSize = ViewBounds().size();
    for (int i = 0; i < 2; ++i)
      if (offset[i] != 0) position[i] -= RubberDelta(offset[i], viewSize[i]);
  }
  SetContentAnchoredPosition(position);
}

// The velocity is kept, and LateUpdate carries on from it.
void ScrollRect::OnEndDrag(PointerEventData&) { dragging_ = false; }

void ScrollRect::LateUpdate() {
  RectTransform* c = content.get();
  if (!c) return;
  const float dt = Time::unscaledDeltaTime();
  // A stopped clock would make the velocity division below fail.
  if (!(dt > 0)) return;
  const glm::vec2 offset = CalculateOffset(glm::vec2(0));
  if (!dragging_ && (offset != glm::vec2(0) || velocity_ != glm::vec2(0))) {
    glm::vec2 position = c->anchoredPosition();
    for (int i = 0; i < 2; ++i) {
      if (movementType == MovementType::Elastic && offset[i] != 0) {
        float speed = velocity_[i];
        position[i] = SmoothDamp(position[i], position[i] + offset[i], speed, elasticity, dt);
        // Speeds under one unit per second are cut to 0, so the motion ends instead of creeping
        // on.
        if (std::abs(speed) < 1) speed = 0;
        velocity_[i] = speed;
      } else if (inertia) {
        // Raising the rate to dt makes the slowdown independent of frame rate: at 0.135, a speed
        // of 1000 is 135 after one second.
        velocity_[i] *= std::pow(std::clamp(decelerationRate, 0.0f, 1.0f), dt);
        if (std::abs(velocity_[i]) < 1) velocity_[i] = 0;
        position[i] += velocity_[i] * dt;
      } else {
        velocity_[i] = 0;
      }
    }
    if (movementType == MovementType::Clamped) position += CalculateOffset(position - c->anchoredPosition());
    SetContentAnchoredPosition(position);
  }
  if (dragging_ && inertia && hasPrev_) {
    const glm::vec2 newVelocity = (c->anchoredPosition() - prevPosition_) / dt;
    // Blending evens out jerky pointer input. At 60 frames per second each new sample weighs about
    // a sixth; from 0.1 s per frame upward it replaces the old value.
    velocity_ = glm::mix(velocity_, newVelocity, std::min(dt * 10, 1.0f));
  }
  prevPosition_ = c->anchoredPosition();
  hasPrev_ = true;
  const glm::vec2 n = normalizedPosition();
  UpdateScrollbars();
  if (n != lastNormalized_) {
    // The initial (-1, -1) means nothing was recorded yet, so the first pass stores a baseline
    // without raising the event.
    const bool first = lastNormalized_ == glm::vec2(-1);
    lastNormalized_ = n;
    if (!first) onValueChanged.Raise(n);
  }
}

SPANFOLK_REGISTER_COMPONENT(ScrollRect);

}  // namespace engine
