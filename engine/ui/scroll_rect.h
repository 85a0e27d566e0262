#pragma once
// A scroll view: `content` (a child RectTransform, usually wider than the view) is dragged inside
// `viewport` (default: this object's rectangle; give it a RectMask2D to clip). After a release the
// content keeps its velocity, slowed by `decelerationRate` per second (inertia); with movementType
// Elastic it may be pulled past its edges with growing resistance and springs back over about
// `elasticity` seconds; Clamped stops at the edges. Runs in real (unscaled) time.
//
//   scroll->content = contentRect;            // its anchoredPosition is what moves
//   scroll->horizontal = true; scroll->vertical = false;
//   scroll->onValueChanged.Subscribe(this, [](glm::vec2 normalized) { ... });
//   scroll->SetHorizontalNormalizedPosition(1);  // right end
// normalizedPosition: 0 shows the content's left (bottom) end, 1 its right (top) end.
// Template fields: "content", "viewport", "horizontal", "vertical", "movementType" ("Unrestricted" |
// "Elastic" | "Clamped"), "elasticity", "inertia", "decelerationRate",
// "horizontalScrollbar", "verticalScrollbar".
#include <glm/glm.hpp>

#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/reflect/type_info.h"
#include "engine/ui/enum_field.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scrollbar.h"

namespace engine {

enum class MovementType { Unrestricted, Elastic, Clamped };
SPANFOLK_ENUM_FIELD(MovementType, "Unrestricted", "Elastic", "Clamped");

class ScrollRect : public Behaviour,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler {
 public:
  using MovementType = engine::MovementType;

  Ref<RectTransform> content;
  Ref<RectTransform> viewport;
  bool horizontal = true;
  bool vertical = true;
  MovementType movementType = MovementType::Elastic;
  float elasticity = 0.1f;
  bool inertia = true;
  float decelerationRate = 0.135f;
  Ref<Scrollbar> horizontalScrollbar;
  Ref<Scrollbar> verticalScrollbar;
  Event<glm::vec2> onValueChanged;

  glm::vec2 velocity() const { return velocity_; }
  void SetVelocity(glm::vec2 v) { velocity_ = v; }
  void StopMovement() { velocity_ = glm::vec2(0); }
  bool dragging() const { return dragging_; }
  // False while a CanvasGroup above forbids interaction.
  bool IsInteractable() const;

  glm::vec2 normalizedPosition() const;
  float horizontalNormalizedPosition() const { return normalizedPosition().x; }
  float verticalNormalizedPosition() const { return normalizedPosition().y; }
  void SetNormalizedPosition(glm::vec2 v);
  void SetHorizontalNormalizedPosition(float v) { SetNormalizedPosition(v, 0); }
  void SetVerticalNormalizedPosition(float v) { SetNormalizedPosition(v, 1); }

  // How far the content must move (per axis) to sit back inside the view; 0 inside.
  glm::vec2 CalculateOffset(glm::vec2 delta) const;

  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;
  void OnInitializePotentialDrag(PointerEventData& e) override;
  void OnBeginDrag(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnEndDrag(PointerEventData& e) override;

  static void Reflect(Fields<ScrollRect>& f) {
    f.Field("content", &ScrollRect::content)
        .Field("viewport", &ScrollRect::viewport)
        .Field("horizontal", &ScrollRect::horizontal)
        .Field("vertical", &ScrollRect::vertical)
        .Field("movementType", &ScrollRect::movementType)
        .Field("elasticity", &ScrollRect::elasticity)
        .Field("inertia", &ScrollRect::inertia)
        .Field("decelerationRate", &ScrollRect::decelerationRate)
        .Field("horizontalScrollbar", &ScrollRect::horizontalScrollbar)
        .Field("verticalScrollbar", &ScrollRect::verticalScrollbar);
  }

 private:
  struct Bounds {
    glm::vec2 min{0}, max{0};
    glm::vec2 size() const { return max - min; }
  };
  RectTransform* viewRect() const;
  Bounds ViewBounds() const;
  Bounds ContentBounds() const;  // in the view's local space, padded to the view where smaller
  void SetNormalizedPosition(float v, int axis);
  void SetContentAnchoredPosition(glm::vec2 p);
  void UpdateScrollbars();
  void OnScrollbar(int axis, float value);
  void Subscribe();

  glm::vec2 velocity_{0};
  bool dragging_ = false;
  glm::vec2 pointerStartLocal_{0};
  glm::vec2 contentStartPosition_{0};
  glm::vec2 prevPosition_{0};
  bool hasPrev_ = false;
  static constexpr int kMaxBarDepth = 4;
  int barDepth_ = 0;
  glm::vec2 lastNormalized_{-1};
};

}  // namespace engine
