/*
 * Collects mouse, touch and key events in a queue and turns them into the state that game code
 * reads for one frame. The Feed methods only append; BeginFrame replays the queue in arrival
 * order, so apart from Reset nothing else changes the readable state. Mouse and driving finger
 * share one held flag, which drops only when neither still presses. The static Input functions
 * look up the current World's system on each call and answer false or zero when there is no World.
 */
#include "engine/input/input.h"

#include <cmath>

#include "engine/core/log.h"

namespace engine {

namespace {
bool Finite(glm::vec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }
}  // namespace

void InputSystem::Queue(PendingEvent e) {
  if (e.kind != Kind::KeyDown && e.kind != Kind::KeyUp) {
    // A platform that reports garbage must not move the pointer to infinity.
    if (!Finite(e.position)) {
      LogWarning("Input: a pointer event at a position that is not finite was dropped");
      return;
    }
    // Kept apart from position_, which changes only in BeginFrame, so that Release() without a
    // position lands where the last queued event left the pointer.
    pendingPosition_ = e.position;
  }
  queue_.push_back(e);
}

void InputSystem::FeedMouseButton(bool down, glm::vec2 screen) {
  Queue({down ? Kind::PointerDown : Kind::PointerUp, screen});
}
void InputSystem::FeedMouseMove(glm::vec2 screen) { Queue({Kind::PointerMove, screen}); }
void InputSystem::FeedTouchDown(int64_t finger, glm::vec2 screen) { Queue({Kind::TouchDown, screen, finger}); }
void InputSystem::FeedTouchMove(int64_t finger, glm::vec2 screen) { Queue({Kind::TouchMove, screen, finger}); }
void InputSystem::FeedTouchUp(int64_t finger, glm::vec2 screen) { Queue({Kind::TouchUp, screen, finger}); }
void InputSystem::FeedKey(KeyCode key, bool down) {
  PendingEvent e{down ? Kind::KeyDown : Kind::KeyUp};
  e.key = key;
  queue_.push_back(e);
}

void InputSystem::Reset() {
  queue_.clear();
  // No up flag is raised for what was held, so readers see the button simply stop being held. Both
  // positions stay as they were.
  down_ = held_ = up_ = mouseHeld_ = hasPointerFinger_ = false;
  fingers_.clear();
  keysDown_.clear();
  keysHeld_.clear();
  keysUp_.clear();
}

void InputSystem::BeginFrame() {
  down_ = up_ = false;
  keysDown_.clear();
  keysUp_.clear();
  std::vector<PendingEvent> events;
  events.swap(queue_);
  for (const PendingEvent& e : events) {
    switch (e.kind) {
      case Kind::PointerDown:
        mouseHeld_ = true;
        // A mouse press while a finger already holds the pointer is no second press: only
        // mouseHeld_ records it, and the hold then outlasts the finger.
        if (!held_) down_ = held_ = true;
        position_ = e.position;
        break;
      case Kind::PointerUp:
        mouseHeld_ = false;
        if (held_ && !hasPointerFinger_) {
          up_ = true;
          held_ = false;
        }
        position_ = e.position;
        break;
      case Kind::PointerMove:
        if (!hasPointerFinger_) position_ = e.position;
        break;
      case Kind::TouchMove:
        // Only the finger that drives the pointer moves it.
        if (hasPointerFinger_ && e.finger == pointerFinger_) position_ = e.position;
        break;
      case Kind::TouchDown:
        fingers_.insert(e.finger);
        if (!held_) {
          hasPointerFinger_ = true;
          pointerFinger_ = e.finger;
          down_ = held_ = true;
          position_ = e.position;
        }
        break;
      case Kind::TouchUp:
        fingers_.erase(e.finger);
        if (hasPointerFinger_ && e.finger == pointerFinger_) {
          hasPointerFinger_ = false;
          // With the mouse still pressed the hold passes to it, and up_ waits for PointerUp. For
          // finger down, mouse down, finger up, mouse up, down_ is set once and up_ once, at the
          // last event.
          if (!mouseHeld_) {
            up_ = true;
            held_ = false;
          }
          position_ = e.position;
        }
        break;
      case Kind::KeyDown:
        // insert reports false for a key already held, so repeated key-down events do not count as
        // new presses.
        if (keysHeld_.insert(e.key).second) keysDown_.insert(e.key);
        break;
      case Kind::KeyUp:
        if (keysHeld_.erase(e.key) > 0) keysUp_.insert(e.key);
        break;
    }
  }
}

InputSystem* Input::Get() {
  World* w = World::Current();
  return w ? &w->GetSystem<InputSystem>() : nullptr;
}
glm::vec3 Input::mousePosition() {
  auto* in = Get();
  return in ? glm::vec3(in->pointerPosition(), 0) : glm::vec3(0);
}
bool Input::GetMouseButtonDown(int button) {
  auto* in = Get();
  return button == 0 && in && in->pointerDown();
}
bool Input::GetMouseButton(int button) {
  auto* in = Get();
  return button == 0 && in && in->pointerHeld();
}
bool Input::GetMouseButtonUp(int button) {
  auto* in = Get();
  return button == 0 && in && in->pointerUp();
}
int Input::touchCount() {
  auto* in = Get();
  return in ? in->touchCount() : 0;
}
bool Input::GetKeyDown(KeyCode key) {
  auto* in = Get();
  return in && in->KeyDown(key);
}
bool Input::GetKey(KeyCode key) {
  auto* in = Get();
  return in && in->KeyHeld(key);
}
bool Input::GetKeyUp(KeyCode key) {
  auto* in = Get();
  return in && in->KeyUp(key);
}

}  // namespace engine
