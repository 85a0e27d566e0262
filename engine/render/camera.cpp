#include "engine/render/camera.h"

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"

namespace engine {

namespace {
constexpr int kMaxScreenPixels = 16384;
int gScreenWidth = Screen::kDefaultWidth;
int gScreenHeight = Screen::kDefaultHeight;

bool Usable(const Camera& c) { return c.isActiveAndEnabled(); }

// Cameras between their OnEnable and OnDisable, in every World: main() is asked many times a frame,
// and a scene holds one camera far more often than not.
std::vector<Ref<Camera>>& LiveCameras() {
  static std::vector<Ref<Camera>> live;
  return live;
}
}  // namespace

void Camera::OnEnable() {
  auto& live = LiveCameras();
  std::erase_if(live, [this](const Ref<Camera>& c) { return !c || c.get() == this; });
  live.emplace_back(this);
}

void Camera::OnDisable() {
  std::erase_if(LiveCameras(), [this](const Ref<Camera>& c) { return !c || c.get() == this; });
}

int Screen::width() { return gScreenWidth; }
int Screen::height() { return gScreenHeight; }

void Screen::SetSize(int width, int height) {
  if (width < 1 || height < 1 || width > kMaxScreenPixels || height > kMaxScreenPixels) {
    LogError("Screen: size " + std::to_string(width) + "x" + std::to_string(height) + " refused (1.." +
             std::to_string(kMaxScreenPixels) + " pixels a side)");
    return;
  }
  gScreenWidth = width;
  gScreenHeight = height;
}

Camera* Camera::main() {
  World* w = World::Current();
  if (!w) return nullptr;
  // One usable camera in this World is the answer whatever its tag; with more, the scene's order decides.
  Camera* only = nullptr;
  int usable = 0;
  for (const Ref<Camera>& r : LiveCameras()) {
    Camera* c = r.get();
    if (!c || &c->world() != w || !Usable(*c)) continue;
    // As the scene's search sees it: not while its object is being switched off or destroyed.
    if (c->gameObject().destroyPending() || !c->gameObject().activeInHierarchy()) continue;
    only = c;
    if (++usable > 1) break;
  }
  if (usable == 1) return only;
  Camera* first = nullptr;
  for (Camera* c : w->FindObjectsOfType<Camera>()) {
    if (!Usable(*c)) continue;
    if (c->gameObject().CompareTag("MainCamera")) return c;
    if (!first) first = c;
  }
  return first;
}

void Camera::SetOrthographicSize(float size) {
  if (!std::isfinite(size) || size <= 0) {
    LogError("Camera " + name() + ": orthographic size " + std::to_string(size) + " refused (must be positive)");
    return;
  }
  orthographicSize_ = size;
}

float Camera::aspect() const { return static_cast<float>(Screen::width()) / static_cast<float>(Screen::height()); }

glm::vec2 Camera::viewSize() const {
  // A template may carry any number: conversions fall back to the default rather than divide by it.
  const float size = std::isfinite(orthographicSize_) && orthographicSize_ > 0 ? orthographicSize_ : kDefaultOrthographicSize;
  return {2 * size * aspect(), 2 * size};
}

glm::vec3 Camera::ScreenToViewportPoint(const glm::vec3& s) const {
  return {s.x / static_cast<float>(Screen::width()), s.y / static_cast<float>(Screen::height()), s.z};
}

glm::vec3 Camera::ViewportToScreenPoint(const glm::vec3& v) const {
  return {v.x * static_cast<float>(Screen::width()), v.y * static_cast<float>(Screen::height()), v.z};
}

glm::vec3 Camera::ViewportToWorldPoint(const glm::vec3& v) const {
  const glm::vec3 eye = transform().position();
  const glm::vec2 view = viewSize();
  // z is the distance in front of the camera, which looks along +z.
  return {eye.x + (v.x - 0.5f) * view.x, eye.y + (v.y - 0.5f) * view.y, eye.z + v.z};
}

glm::vec3 Camera::WorldToViewportPoint(const glm::vec3& p) const {
  const glm::vec3 eye = transform().position();
  const glm::vec2 view = viewSize();
  return {(p.x - eye.x) / view.x + 0.5f, (p.y - eye.y) / view.y + 0.5f, p.z - eye.z};
}

glm::vec3 Camera::ScreenToWorldPoint(const glm::vec3& s) const { return ViewportToWorldPoint(ScreenToViewportPoint(s)); }

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& p) const { return ViewportToScreenPoint(WorldToViewportPoint(p)); }

SPANFOLK_REGISTER_COMPONENT(Camera);

}  // namespace engine
