#pragma once
// The orthographic camera and the screen it draws to.
//
// A camera looks along +z at the plane of the game (z 0) from its own x and y, usually from a negative
// z; rotation is not used (the game is 2D). `orthographicSize` is half the view's height in world units; the width follows the screen's
// aspect (width ÷ height in pixels). The screen size is a setting that works without a window
// (default 720 × 1280, portrait); the window layer sets it to the real drawable size.
//
// Screen points are pixels, origin at the bottom-left corner, y up, z = distance in front of the
// camera. Viewport points are the same scaled to 0..1.
//
// Who drives what: a camera controller moves the camera's object (transform position) and sets
// `SetOrthographicSize`; placement and the UI convert the pointer with `Camera::main()`:
//   glm::vec3 world = engine::Camera::main()->ScreenToWorldPoint(engine::Input::mousePosition());
#include <glm/glm.hpp>

#include "engine/core/behaviour.h"
#include "engine/reflect/type_info.h"

namespace engine {

// The screen's size in pixels, shared by every camera.
struct Screen {
  static constexpr int kDefaultWidth = 720;
  static constexpr int kDefaultHeight = 1280;
  static int width();
  static int height();
  // Sizes below 1 or above 16384 pixels are refused with one log line (the old size stays).
  static void SetSize(int width, int height);
  static void ResetSize() { SetSize(kDefaultWidth, kDefaultHeight); }
};

class Camera : public Behaviour {
 public:
  static constexpr float kDefaultOrthographicSize = 5;

  // The first active, enabled camera tagged "MainCamera", else the first active, enabled camera, else
  // null. Looked up in the current World.
  static Camera* main();

  float orthographicSize() const { return orthographicSize_; }
  // Must be finite and positive; anything else is refused with one log line.
  void SetOrthographicSize(float size);
  float aspect() const;  // screen width ÷ height
  // World-space size of the view: (2 × orthographicSize × aspect, 2 × orthographicSize).
  glm::vec2 viewSize() const;
  int pixelWidth() const { return Screen::width(); }
  int pixelHeight() const { return Screen::height(); }

  glm::vec3 ScreenToWorldPoint(const glm::vec3& screen) const;
  glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;
  glm::vec3 ScreenToViewportPoint(const glm::vec3& screen) const;
  glm::vec3 ViewportToScreenPoint(const glm::vec3& viewport) const;
  glm::vec3 ViewportToWorldPoint(const glm::vec3& viewport) const;
  glm::vec3 WorldToViewportPoint(const glm::vec3& world) const;

  static void Reflect(Fields<Camera>& f) { f.Field("orthographicSize", &Camera::orthographicSize_); }

  void OnEnable() override;
  void OnDisable() override;

 private:
  float orthographicSize_ = kDefaultOrthographicSize;
};

}  // namespace engine
