#pragma once
// Pointer and keys. One pointer is fed by the mouse or by the first finger down; keys by their code.
//
// Events arrive between frames (from the window layer's SDL events, or from a test) and are queued;
// the World's input phase (the start of World::Step) applies them, so "down this frame" and "up this
// frame" hold for exactly one frame. A press and a release queued for the same frame are both seen:
// down and up are true in that frame and the button is no longer held.
//
// Screen positions are pixels with the origin at the bottom-left corner and y up, as the camera's
// conversions take them; the window layer flips SDL's y.
//
//   auto& in = world.GetSystem<engine::InputSystem>();
//   in.Press({360, 640}); world.Step(0.02f);   // Input::GetMouseButtonDown(0) is true in that frame
//   in.MoveTo({360, 700}); world.Step(0.02f);
//   in.Release(); world.Step(0.02f);
//   in.TapKey(engine::KeyCode::E); world.Step(0.02f);
#include <cstdint>
#include <glm/glm.hpp>
#include <unordered_set>
#include <vector>

#include "engine/core/world.h"

namespace engine {

// Letters and digits carry their ASCII lower-case code; the keypad sits above 256.
enum class KeyCode : int32_t {
  None = 0,
  Escape = 27,
  Space = 32,
  Alpha0 = '0', Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
  A = 'a', B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Keypad0 = 256, Keypad1, Keypad2, Keypad3, Keypad4, Keypad5, Keypad6, Keypad7, Keypad8, Keypad9,
};

class InputSystem : public WorldSystem {
 public:
  explicit InputSystem(World& world) : WorldSystem(world) {}

  void BeginFrame() override;
  void OnSceneUnload() override {}

  // ---- state of the current frame ----
  glm::vec2 pointerPosition() const { return position_; }
  bool pointerDown() const { return down_; }  // pressed this frame
  bool pointerHeld() const { return held_; }  // down now
  bool pointerUp() const { return up_; }      // released this frame
  int touchCount() const { return static_cast<int>(fingers_.size()); }
  bool KeyDown(KeyCode key) const { return keysDown_.contains(key); }
  bool KeyHeld(KeyCode key) const { return keysHeld_.contains(key); }
  bool KeyUp(KeyCode key) const { return keysUp_.contains(key); }

  // ---- feeds (the window layer); applied at the next frame's input phase ----
  void FeedMouseButton(bool down, glm::vec2 screen);
  void FeedMouseMove(glm::vec2 screen);
  // A finger: the first one down drives the pointer until it lifts; others only count as touches.
  void FeedTouchDown(int64_t finger, glm::vec2 screen);
  void FeedTouchMove(int64_t finger, glm::vec2 screen);
  void FeedTouchUp(int64_t finger, glm::vec2 screen);
  void FeedKey(KeyCode key, bool down);

  // ---- the same for tests, in the words of a finger ----
  void Press(glm::vec2 screen) { FeedMouseButton(true, screen); }
  void MoveTo(glm::vec2 screen) { FeedMouseMove(screen); }
  void Release() { FeedMouseButton(false, pendingPosition_); }
  void Release(glm::vec2 screen) { FeedMouseButton(false, screen); }
  void PressKey(KeyCode key) { FeedKey(key, true); }
  void ReleaseKey(KeyCode key) { FeedKey(key, false); }
  void TapKey(KeyCode key) {
    FeedKey(key, true);
    FeedKey(key, false);
  }
  // Forgets every held button and key and queued event (e.g. when the window loses focus).
  void Reset();

 private:
  enum class Kind { PointerDown, PointerUp, PointerMove, TouchDown, TouchMove, TouchUp, KeyDown, KeyUp };
  struct PendingEvent {
    Kind kind;
    glm::vec2 position{0};
    int64_t finger = 0;
    KeyCode key = KeyCode::None;
  };
  void Queue(PendingEvent e);

  std::vector<PendingEvent> queue_;
  glm::vec2 pendingPosition_{0};  // where the pointer is after the queued events

  glm::vec2 position_{0};
  bool down_ = false, held_ = false, up_ = false;
  bool mouseHeld_ = false;
  bool hasPointerFinger_ = false;
  int64_t pointerFinger_ = 0;
  std::unordered_set<int64_t> fingers_;
  std::unordered_set<KeyCode> keysDown_, keysHeld_, keysUp_;
};

// Static facade over the current World's input, the way behaviours read it. Button 0 is the pointer.
struct Input {
  static InputSystem* Get();  // null without a World
  static glm::vec3 mousePosition();  // screen pixels, z 0
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButton(int button);
  static bool GetMouseButtonUp(int button);
  static int touchCount();
  static bool GetKeyDown(KeyCode key);
  static bool GetKey(KeyCode key);
  static bool GetKeyUp(KeyCode key);
};

}  // namespace engine
