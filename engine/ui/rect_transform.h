#pragma once
// The rectangle of a UI object, laid out inside its parent's rectangle.
//
// Anchors (0..1 of the parent's rectangle, min and max corner) pick a reference area in the parent;
// `sizeDelta` is added to the anchored area's size and `anchoredPosition` moves the pivot away from
// its anchor reference point. The pivot (0..1 of this rectangle) is the point that sits there, and the
// point scale and rotation (the object's Transform: localScale, localEulerAngles z) turn about.
//
//   auto* rt = obj->AddComponent<engine::RectTransform>();
//   rt->SetAnchors({0.5f, 0}, {0.5f, 0});       // bottom centre of the parent
//   rt->SetPivot({0.5f, 0});
//   rt->SetAnchoredPosition({0, 40});           // 40 units above the parent's bottom edge
//   rt->SetSizeDelta({200, 120});
//
// Units are the canvas's (reference pixels under a scaler). Under a screen-space canvas the world
// coordinates of a UI object are screen pixels, origin bottom-left, y up — the same space as
// Input::mousePosition(). Layout writes the object's Transform local position; set positions of UI
// objects through anchoredPosition, not the Transform. Template fields: "anchorMin", "anchorMax",
// "pivot", "anchoredPosition", "sizeDelta".
#include <array>
#include <glm/glm.hpp>

#include "engine/core/behaviour.h"
#include "engine/reflect/type_info.h"

namespace engine {

// An axis-aligned rectangle: `min` corner and `size`.
struct UiRect {
  glm::vec2 min{0};
  glm::vec2 size{0};
  glm::vec2 max() const { return min + size; }
  glm::vec2 center() const { return min + size * 0.5f; }
  bool Contains(glm::vec2 p) const { return p.x >= min.x && p.y >= min.y && p.x <= min.x + size.x && p.y <= min.y + size.y; }
};

class RectTransform final : public Behaviour {
 public:
  enum class Axis { Horizontal = 0, Vertical = 1 };

  glm::vec2 anchorMin() const { return anchorMin_; }
  glm::vec2 anchorMax() const { return anchorMax_; }
  glm::vec2 pivot() const { return pivot_; }
  glm::vec2 anchoredPosition() const { return anchoredPosition_; }
  glm::vec2 sizeDelta() const { return sizeDelta_; }
  // Setters lay out at once: this object and, when its size or pivot changed, everything below it.
  void SetAnchorMin(glm::vec2 v) { anchorMin_ = v; ApplyLayoutTree(); }
  void SetAnchorMax(glm::vec2 v) { anchorMax_ = v; ApplyLayoutTree(); }
  void SetAnchors(glm::vec2 min, glm::vec2 max) { anchorMin_ = min; anchorMax_ = max; ApplyLayoutTree(); }
  void SetPivot(glm::vec2 v) { pivot_ = v; ApplyLayoutTree(); }
  void SetAnchoredPosition(glm::vec2 v) { anchoredPosition_ = v; ApplyLayout(); }
  void SetSizeDelta(glm::vec2 v) { sizeDelta_ = v; ApplyLayoutTree(); }
  // Sets the size along one axis whatever the anchors (sizeDelta absorbs the difference).
  void SetSizeWithCurrentAnchors(Axis axis, float size);
  void SetSize(glm::vec2 size);
  // Anchors stretched over the whole parent, no offsets.
  void StretchToParent();

  // The rectangle in this object's local space (pivot at the origin).
  UiRect rect() const;
  glm::vec2 size() const { return rect().size; }
  // Corners in world space (screen pixels under a screen-space canvas): bottom-left, top-left,
  // top-right, bottom-right.
  std::array<glm::vec3, 4> GetWorldCorners() const;
  // A point of world space inside this rectangle (its local plane, z ignored).
  bool ContainsWorldPoint(glm::vec2 world) const;
  // A world point in this object's local space (its plane); false when the scale is collapsed.
  bool WorldToLocal(glm::vec2 world, glm::vec2& local) const;

  RectTransform* parentRect() const;
  // Writes the Transform's local position from the anchors (after the parent's). Called by the setters
  // and by the event system's layout pass for what changed since the last one; cheap.
  void ApplyLayout();
  // ApplyLayout here and on every RectTransform below.
  void ApplyLayoutTree();
  // Lays this rectangle and everything below it out again at the next layout pass. Writes the layout
  // cannot see (its Transform moved or reparented, its fields written directly) mark it themselves.
  void SetLayoutDirty();
  bool layoutDirty() const { return layoutDirty_; }

  ~RectTransform() override;
  void Awake() override;
  void OnDestroy() override;

  static void Reflect(Fields<RectTransform>& f) {
    f.Field("anchorMin", &RectTransform::anchorMin_)
        .Field("anchorMax", &RectTransform::anchorMax_)
        .Field("pivot", &RectTransform::pivot_)
        .Field("anchoredPosition", &RectTransform::anchoredPosition_)
        .Field("sizeDelta", &RectTransform::sizeDelta_);
  }

 private:
  friend class Canvas;
  friend class EventSystem;
  static void LayoutBelow(Transform& t);
  Transform* watched_ = nullptr;  // the transform this rectangle owns the layout of, from Awake on
  bool layoutDirty_ = false;      // queued with the event system for its next layout pass
  glm::vec2 anchorMin_{0.5f};
  glm::vec2 anchorMax_{0.5f};
  glm::vec2 pivot_{0.5f};
  glm::vec2 anchoredPosition_{0};
  glm::vec2 sizeDelta_{100, 100};
};

}  // namespace engine
