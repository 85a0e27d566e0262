#pragma once
// Renders a sound recipe to samples. Pure and deterministic: the same recipe and rate give the same
// samples, so clips can be rendered on worker threads and compared in tests.
#include <cstddef>
#include <vector>

#include "engine/audio/sound_recipe.h"

namespace engine {

// Mono float samples in [-1, 1].
struct SynthClip {
  std::vector<float> samples;
  int sampleRate = 44100;
  bool loop = false;
  float seconds() const { return sampleRate > 0 ? static_cast<float>(samples.size()) / sampleRate : 0; }
};

class SoundSynth {
 public:
  static constexpr int kDefaultRate = 44100;
  // Exactly round(length x rate) samples, scaled to the recipe's peak. A one-shot is cut at its length
  // with a short fade; a loop gets what rings past its end added back at its start. Throws
  // std::runtime_error when the recipe's numbers make the samples blow up.
  static SynthClip Render(const SoundRecipe& recipe, int sampleRate = kDefaultRate);
  // Frames of a clip of `seconds` at `sampleRate`, as Render sizes it.
  static size_t FrameCount(float seconds, int sampleRate);
};

}  // namespace engine
