#pragma once
// The root of a UI tree. A root canvas (no canvas above it) covers the screen: its RectTransform is
// sized to the screen divided by its scale factor (from a CanvasScaler on the same object, else 1),
// so children lay out in reference units while their world coordinates are screen pixels (origin
// bottom-left, y up).
//
//   SceneObject* ui = world.CreateObject("UI");
//   ui->AddComponent<RectTransform>();
//   auto* canvas = ui->AddComponent<Canvas>();          // ScreenSpaceOverlay by default
//   auto* scaler = ui->AddComponent<CanvasScaler>();
//   scaler->uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
//   scaler->referenceResolution = {720, 1280};
//   scaler->matchWidthOrHeight = 0.5f;
//
// The canvas's object needs a RectTransform (added before or with the canvas), as does every UI object
// under it: an object without one breaks the layout chain below it.
//
// Drawing: after the world, root canvases in this order — WorldSpace ones, ScreenSpaceCamera ones,
// then ScreenSpaceOverlay ones, each group by sortingOrder (ties: creation order); inside a canvas the
// hierarchy order (parents first, later siblings on top). A nested canvas with overrideSorting draws as
// a root of its own with its own sortingOrder. In this 2D engine a camera canvas lays out and draws in
// screen pixels exactly like an overlay; it only sorts below the overlays. WorldSpace canvases keep
// their own Transform and RectTransform and draw through the main camera.
// Template fields: "renderMode" ("ScreenSpaceOverlay" | "ScreenSpaceCamera" | "WorldSpace"),
// "worldCamera" (the camera of a WorldSpace canvas; default the main camera), "sortingOrder",
// "overrideSorting".
#include "engine/core/behaviour.h"
#include "engine/core/scene_object.h"
#include "engine/reflect/type_info.h"
#include "engine/render/camera.h"
#include "engine/ui/enum_field.h"

namespace engine {

class RectTransform;

enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };
SPANFOLK_ENUM_FIELD(RenderMode, "ScreenSpaceOverlay", "ScreenSpaceCamera", "WorldSpace");

class Canvas final : public Behaviour {
 public:
  RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
  Ref<Camera> worldCamera;
  int sortingOrder = 0;
  bool overrideSorting = false;

  void Awake() override;
  void OnDestroy() override;

  // No canvas on any parent object.
  bool isRootCanvas() const;
  // Draws as a root of its own: a root canvas, or a nested one with overrideSorting.
  bool drawsAsRoot() const { return isRootCanvas() || overrideSorting; }
  Canvas* rootCanvas();
  bool isScreenSpace() const { return renderMode != RenderMode::WorldSpace; }
  // The scale from canvas units to screen pixels (the scaler's, else 1).
  float scaleFactor() const;
  RectTransform* rectTransform() const;

  // Sizes and places a screen-space root canvas over the screen (called by its layout).
  void FitToScreen();
  // The camera that maps this canvas's world space to the screen: null for screen-space canvases.
  Camera* eventCamera() const;
  // World point (of this canvas's tree) to screen pixels (bottom-left origin) and back.
  glm::vec2 WorldToScreen(glm::vec3 world) const;
  glm::vec3 ScreenToWorld(glm::vec2 screen) const;

  static void Reflect(Fields<Canvas>& f) {
    f.Field("renderMode", &Canvas::renderMode)
        .Field("worldCamera", &Canvas::worldCamera)
        .Field("sortingOrder", &Canvas::sortingOrder)
        .Field("overrideSorting", &Canvas::overrideSorting);
  }
};

}  // namespace engine
