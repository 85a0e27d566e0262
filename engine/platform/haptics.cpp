/*
 * Sends each haptic cue to one process-wide backend, created on first use and replaced but never
 * left null, so callers need no check.
 */
#include "engine/platform/haptics.h"

namespace engine {

namespace {
std::unique_ptr<HapticsBackend>& Slot() {
  static std::unique_ptr<HapticsBackend> backend = std::make_unique<RecordingHaptics>();
  return backend;
}
}  // namespace

const char* HapticPatternName(HapticPattern pattern) {
  switch (pattern) {
    case HapticPattern::MediumImpact: return "MediumImpact";
    case HapticPattern::Success: return "Success";
    case HapticPattern::Failure: return "Failure";
  }
  return "";
}

void Haptics::Play(HapticPattern pattern) { Slot()->Play(pattern); }

void Haptics::SetBackend(std::unique_ptr<HapticsBackend> backend) {
  // The assignment destroys the previous backend, so references from backend() and pointers from
  // recording() must not be kept across it.
  Slot() = backend ? std::move(backend) : std::make_unique<RecordingHaptics>();
}

HapticsBackend& Haptics::backend() { return *Slot(); }

// The cast also matches subclasses: with a ControllerHaptics installed this returns it, not null.
RecordingHaptics* Haptics::recording() { return dynamic_cast<RecordingHaptics*>(Slot().get()); }

}  // namespace engine
