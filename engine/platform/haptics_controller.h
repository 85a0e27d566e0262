#pragma once
// Haptics on a desktop: a connected game controller rumbles each pattern. Every pattern is recorded as
// well, so without a controller the cues are recorded only and nothing else changes.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/platform/haptics.h"

namespace engine {

class ControllerHaptics : public RecordingHaptics {
 public:
  // Brings up SDL's game-controller support; null (with `why`) when it cannot.
  static std::unique_ptr<ControllerHaptics> Open(std::string* why);
  ~ControllerHaptics() override;

  void Play(HapticPattern pattern) override;
  // Whether a controller that can rumble is connected now (one is opened when it appears).
  bool HasController();

  // One pattern as motor pulses: low- and high-frequency motor strength, how long, then a pause.
  struct Pulse {
    uint16_t low, high;
    uint32_t ms, pauseMs;
  };
  static const std::vector<Pulse>& Pulses(HapticPattern pattern);

  struct State;

 private:
  ControllerHaptics();
  std::shared_ptr<State> state_;
};

}  // namespace engine
