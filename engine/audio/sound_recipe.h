#pragma once
// A sound recipe: how to synthesise one clip. No recorded audio ships with the game; every effect and
// music loop is built at load from a small JSON file under Resources (clip "Sounds/WoodIn" is
// Resources/Sounds/WoodIn.json).
//
// {
//   "like": "Sounds/WoodIn",   start from another recipe; this file's fields replace its fields
//   "length": 0.3,             seconds; or "beats": 32 (at "bpm")
//   "bpm": 120,                tempo of note patterns
//   "loop": false,             a loop wraps what rings past its end round to its start
//   "seed": 1,                 noise and scatter are seeded: the same recipe gives the same samples
//   "pitch": 1,                multiplies every frequency, filter cutoffs included
//   "peak": 0.8,               the clip is scaled so its loudest sample is this (0..1]
//   "echo": { "delay": 0.1, "feedback": 0.3, "mix": 0.3 },
//   "reverb": { "size": 0.5, "damp": 0.4, "mix": 0.2 },   a small room (size 0..1) after the echo
//   "layers": [ {              summed; each layer plays events, each event is one voice
//     "wave": "sine" | "triangle" | "square" | "saw" | "noise",   "duty": 0.5 (square)
//     "freq": 440, "freqEnd": 220 | "bend": -12 (semitones),  "sweep": 0.2 (seconds; default the gate)
//     "gain": 1, "attack": 0.005, "decay": 0 (0: hold), "sustain": 1, "release": 0.05,
//     "vibrato": { "rate": 5, "depth": 0.3 },  "jitter": { "rate": 20, "depth": 1 }  (semitones)
//     "fm": { "ratio": 2, "index": 3, "indexEnd": 0 },
//     "filter": { "type": "lowpass" | "highpass" | "bandpass", "cutoff": 800, "cutoffEnd": 200, "q": 0.7,
//                 "sweep": 0.2 },   or "filters": [ ... ] in series
//     "tremolo": { "rate": 8, "depth": 0.5 }, "drive": 0 (tanh saturation),
//     "spread": 0 (random detune per event, semitones), "gainSpread": 0 (random cut per event, 0..1),
//     events, the first of these that is given:
//     "notes": "C4:2 E4 G4+B4 r x:0.5", "step": 0.5 (beats per unit), "legato": 0.9, "repeat": false
//              (note names, "r" rest, "x" the layer's freq; ":n" units long; "+" a chord)
//     "times": [0, 0.5],  "scatter": { "count": 8, "from": 0, "to": 0.3 },
//     else one event at "start" (0) lasting "duration" (to the clip's end)
//   } ]
// }
// Unknown fields and out-of-range values are refused, naming the field. A clip is at most 60 s long,
// and all its voices together at most 1500 s of sound, so no file can stall the load. Durations and
// "times" of a "notes" layer are ignored; its notes start at "start".
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace engine {

enum class Wave { Sine, Triangle, Square, Saw, Noise };
enum class FilterType { Lowpass, Highpass, Bandpass };

struct RecipeFilter {
  FilterType type = FilterType::Lowpass;
  float cutoff = 1000, cutoffEnd = 0;  // cutoffEnd 0: no sweep
  float q = 0.707f;
  float sweep = 0;  // seconds; 0: over the gate
};

struct RecipeLayer {
  Wave wave = Wave::Sine;
  float duty = 0.5f;
  float freq = 440;
  float bend = 0, sweep = 0;  // semitones over seconds (0: over the gate)
  float gain = 1;
  float attack = 0.005f, decay = 0, sustain = 1, release = 0.05f;
  float vibratoRate = 0, vibratoDepth = 0;
  float jitterRate = 0, jitterDepth = 0;
  float fmRatio = 0, fmIndex = 0, fmIndexEnd = -1;  // indexEnd < 0: constant
  std::vector<RecipeFilter> filters;
  float tremoloRate = 0, tremoloDepth = 0;
  float drive = 0;
  float spread = 0, gainSpread = 0;

  struct Event {
    float time = 0, duration = 0;
    float freq = 0;  // Hz before the recipe's pitch
  };
  std::vector<Event> events;  // resolved from notes, times, scatter or start/duration
};

struct SoundRecipe {
  float length = 1;  // seconds
  bool loop = false;
  uint32_t seed = 1;
  float pitch = 1;
  float peak = 0.8f;
  float echoDelay = 0, echoFeedback = 0, echoMix = 0;
  float reverbSize = 0, reverbDamp = 0, reverbMix = 0;
  std::vector<RecipeLayer> layers;

  // Parses a recipe. `resolve` gives the JSON of another recipe for "like" (nullopt: not found).
  // Throws std::runtime_error naming the offending field.
  using Resolver = std::function<std::optional<nlohmann::json>(const std::string& clip)>;
  static SoundRecipe FromJson(const nlohmann::json& j, const Resolver& resolve = {});
};

// The synthesiser's own generator (splitmix64): the same seed gives the same numbers on every platform,
// which std's distributions do not promise.
struct SynthRandom {
  uint64_t state;
  explicit SynthRandom(uint64_t seed) : state(seed) {}
  uint64_t Next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  float Unit() { return static_cast<float>(Next() >> 40) * (1.0f / 16777216.0f); }  // [0, 1)
  float Signed() { return Unit() * 2 - 1; }                                          // [-1, 1)
};

// "A4" -> 440; "C#5", "Bb3"; nullopt when it is not a note name.
std::optional<float> NoteFrequency(std::string_view name);

}  // namespace engine
