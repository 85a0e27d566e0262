#pragma once
// Haptic cues. One process-wide backend plays them; the default records them (nothing vibrates on a
// desktop), so tests read what was asked for. A phone build installs a backend over the device.
#include <memory>
#include <vector>

namespace engine {

enum class HapticPattern {
  MediumImpact,  // one medium pulse
  Success,       // the success pattern
  Failure,       // the failure pattern
};

const char* HapticPatternName(HapticPattern pattern);

class HapticsBackend {
 public:
  virtual ~HapticsBackend() = default;
  virtual void Play(HapticPattern pattern) = 0;
};

class RecordingHaptics : public HapticsBackend {
 public:
  void Play(HapticPattern pattern) override { played_.push_back(pattern); }
  const std::vector<HapticPattern>& played() const { return played_; }
  void Clear() { played_.clear(); }

 private:
  std::vector<HapticPattern> played_;
};

struct Haptics {
  static void Play(HapticPattern pattern);
  // Null restores a fresh recording backend.
  static void SetBackend(std::unique_ptr<HapticsBackend> backend);
  static HapticsBackend& backend();
  // The recording backend when it is the one in use, else null.
  static RecordingHaptics* recording();
  // Rumbles a connected game controller from now on (still recording every pattern). False, after
  // one warning line, when SDL's game-controller support cannot start.
  static bool UseGameController();
};

}  // namespace engine
