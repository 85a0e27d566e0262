#include "engine/audio/sound_synth.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace engine {

namespace {

constexpr float kTwoPi = 6.28318530718f;
// Envelope segments are given as the time to fall 60 dB.
constexpr float kSixtyDb = 6.9078f;
// Longest ring a loop carries round to its start.
constexpr float kMaxTail = 8;
// Filter coefficients are refreshed this often while a cutoff sweeps.
constexpr int kFilterBlock = 16;
constexpr size_t kControlBlock = 8;

float PolyBlep(float t, float dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1;
  }
  if (t > 1 - dt) {
    t = (t - 1) / dt;
    return t * t + t + t + 1;
  }
  return 0;
}

struct Biquad {
  float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  float z1 = 0, z2 = 0;

  void Set(FilterType type, float fc, float q, float rate) {
    fc = std::clamp(fc, 10.0f, 0.45f * rate);
    const float w0 = kTwoPi * fc / rate;
    const float c = std::cos(w0), s = std::sin(w0);
    const float alpha = s / (2 * q);
    const float a0 = 1 + alpha;
    switch (type) {
      case FilterType::Lowpass: b0 = (1 - c) / 2, b1 = 1 - c, b2 = (1 - c) / 2; break;
      case FilterType::Highpass: b0 = (1 + c) / 2, b1 = -(1 + c), b2 = (1 + c) / 2; break;
      case FilterType::Bandpass: b0 = alpha, b1 = 0, b2 = -alpha; break;
    }
    b0 /= a0, b1 /= a0, b2 /= a0;
    a1 = -2 * c / a0;
    a2 = (1 - alpha) / a0;
  }
  float Run(float x) {
    const float y = b0 * x + z1;
    z1 = b1 * x - a1 * y + z2;
    z2 = b2 * x - a2 * y;
    return y;
  }
};

uint64_t VoiceSeed(uint32_t seed, size_t layer, size_t event) {
  return (static_cast<uint64_t>(seed) << 32) ^ (layer * 0x100000001B3ull) ^ (event * 0x9E3779B1ull) ^ 0x5EED;
}

// Adds one event's voice to `out` (which may be longer than the clip: loops keep their tail).
void RenderVoice(const RecipeLayer& L, const RecipeLayer::Event& e, const SoundRecipe& r, float rate,
                 uint64_t seed, std::vector<float>& out) {
  SynthRandom rng(seed);
  const float detune = L.spread > 0 ? rng.Signed() * L.spread : 0;
  const float gain = L.gain * (1 - L.gainSpread * rng.Unit());
  const float base = e.freq * r.pitch * std::exp2(detune / 12);
  const float gate = e.duration;
  const size_t first = static_cast<size_t>(std::lround(e.time * rate));
  if (first >= out.size() || gain <= 0) return;
  const size_t frames = std::min(out.size() - first, static_cast<size_t>(std::ceil((gate + L.release) * rate)) + 1);

  const float sweepT = L.sweep > 0 ? L.sweep : std::max(gate, 1e-3f);
  // Exponential segments as per-sample factors: one multiply a sample instead of an exp.
  const double decayStep = L.decay > 0 ? std::exp(-kSixtyDb / (L.decay * rate)) : 1;
  const double releaseStep = std::exp(-kSixtyDb / (std::max(L.release, 1e-4f) * rate));
  const bool pitchMoves = L.bend != 0 || L.vibratoDepth > 0 || L.jitterDepth > 0;

  std::vector<Biquad> filters(L.filters.size());
  auto cutoffAt = [&](const RecipeFilter& f, float t) {
    if (f.cutoffEnd <= 0) return f.cutoff * r.pitch;
    const float span = f.sweep > 0 ? f.sweep : std::max(gate, 1e-3f);
    return r.pitch * f.cutoff * std::pow(f.cutoffEnd / f.cutoff, std::min(t / span, 1.0f));
  };
  for (size_t k = 0; k < filters.size(); ++k) filters[k].Set(L.filters[k].type, cutoffAt(L.filters[k], 0), L.filters[k].q, rate);
  bool filtersSweep = false;
  for (auto& f : L.filters) filtersSweep |= f.cutoffEnd > 0;

  // Jitter: a random walk between targets picked `jitterRate` times a second, joined by straight lines.
  const int jitterSeg =
      L.jitterRate > 0 ? static_cast<int>(std::clamp(static_cast<double>(rate) / L.jitterRate, 1.0, 1e9)) : 0;
  float jitterFrom = 0, jitterTo = jitterSeg ? rng.Signed() : 0;
  size_t jitterAt = 0;
  float tremolo = 1;

  float phase = 0, modPhase = 0;
  double decayed = 1;     // what is left of the decay from 1 to the sustain level
  double released = -1;   // envelope level while releasing; < 0 until the gate closes
  // A drive this small changes nothing audible, and its normalisation would overflow.
  const bool drives = L.drive >= 1e-3f;
  const float driveNorm = drives ? 1 / std::tanh(L.drive) : 1;
  float f = base;
  for (size_t k = 0; k < frames; ++k) {
    const float t = static_cast<float>(k) / rate;

    // Envelope: linear attack, exponential decay to the sustain level, exponential release.
    float env;
    if (t < L.attack) {
      env = t / L.attack;
    } else if (L.decay > 0) {
      env = L.sustain + (1 - L.sustain) * static_cast<float>(decayed);
      decayed *= decayStep;
    } else {
      env = 1;
    }
    if (t >= gate) {
      if (released < 0) released = env;
      env = static_cast<float>(released);
      released *= releaseStep;
      if (t - gate > L.release) break;
    }
    // Nothing audible is left once a percussive voice has decayed past -80 dB.
    if (env < 1e-4f && t >= L.attack && (t >= gate || L.sustain == 0)) break;

    // Pitch and tremolo move slowly next to the audio: refreshed every few samples.
    const bool control = k % kControlBlock == 0;
    if (pitchMoves && control) {
      float semis = L.bend * std::min(t / sweepT, 1.0f);
      if (L.vibratoDepth > 0) semis += L.vibratoDepth * std::sin(kTwoPi * L.vibratoRate * t);
      if (jitterSeg) {
        const size_t seg = k / static_cast<size_t>(jitterSeg);
        for (; jitterAt < seg; ++jitterAt) jitterFrom = jitterTo, jitterTo = rng.Signed();
        const float into = static_cast<float>(k - seg * static_cast<size_t>(jitterSeg)) / static_cast<float>(jitterSeg);
        semis += L.jitterDepth * (jitterFrom + (jitterTo - jitterFrom) * into);
      }
      f = base * std::exp2(semis / 12);
    }
    if (L.tremoloDepth > 0 && control) tremolo = 1 - L.tremoloDepth * (0.5f + 0.5f * std::sin(kTwoPi * L.tremoloRate * t));
    const float dt = std::min(f / rate, 0.5f);

    float p = phase;
    if (L.fmIndex > 0) {
      const float index = L.fmIndexEnd >= 0 ? L.fmIndex + (L.fmIndexEnd - L.fmIndex) * std::min(t / std::max(gate, 1e-3f), 1.0f)
                                            : L.fmIndex;
      p += index * std::sin(kTwoPi * modPhase) / kTwoPi;
      p -= std::floor(p);
      modPhase += f * L.fmRatio / rate;
      modPhase -= std::floor(modPhase);
    }
    float x = 0;
    switch (L.wave) {
      case Wave::Sine: x = std::sin(kTwoPi * p); break;
      case Wave::Triangle: x = 1 - 4 * std::abs(p - 0.5f); break;
      case Wave::Saw: x = 2 * p - 1 - PolyBlep(p, dt); break;
      case Wave::Square: {
        float q = p + 1 - L.duty;
        q -= std::floor(q);
        x = (p < L.duty ? 1.0f : -1.0f) + PolyBlep(p, dt) - PolyBlep(q, dt);
        break;
      }
      case Wave::Noise: x = rng.Signed(); break;
    }
    phase += dt;
    phase -= std::floor(phase);

    x *= env;
    // Saturation before the filters, so a lowpass tames the harmonics it adds.
    if (drives) x = std::tanh(L.drive * x) * driveNorm;
    if (filtersSweep && k % kFilterBlock == 0)
      for (size_t i = 0; i < filters.size(); ++i)
        if (L.filters[i].cutoffEnd > 0) filters[i].Set(L.filters[i].type, cutoffAt(L.filters[i], t), L.filters[i].q, rate);
    for (auto& bq : filters) x = bq.Run(x);
    x *= tremolo;
    out[first + k] += x * gain;
  }
}

// Feedback echo; `warm` passes first run the loop through the delay line so its start hears its end.
void Echo(std::vector<float>& buf, const SoundRecipe& r, float rate, int warm) {
  const size_t d = std::max<size_t>(1, static_cast<size_t>(std::lround(r.echoDelay * rate)));
  std::vector<float> ring(d, 0.0f);
  size_t i = 0;
  for (int pass = 0; pass <= warm; ++pass) {
    const bool write = pass == warm;
    for (float& x : buf) {
      const float delayed = ring[i];
      ring[i] = x + r.echoFeedback * delayed;
      if (write) x += r.echoMix * delayed;
      i = i + 1 == d ? 0 : i + 1;
    }
  }
}

// A small room: four damped feedback combs in parallel, then two allpasses (the classic Schroeder
// layout). `warm` passes as for the echo.
void Reverb(std::vector<float>& buf, const SoundRecipe& r, float rate, int warm) {
  const float scale = rate / 44100.0f * (0.6f + 0.8f * r.reverbSize);
  struct Comb {
    std::vector<float> line;
    size_t i = 0;
    float low = 0;
  };
  struct Allpass {
    std::vector<float> line;
    size_t i = 0;
  };
  Comb combs[4];
  const int combDelays[4] = {1116, 1188, 1277, 1356};
  for (int k = 0; k < 4; ++k) combs[k].line.assign(std::max<size_t>(1, static_cast<size_t>(combDelays[k] * scale)), 0.0f);
  Allpass allpasses[2];
  const int allpassDelays[2] = {556, 441};
  for (int k = 0; k < 2; ++k) allpasses[k].line.assign(std::max<size_t>(1, static_cast<size_t>(allpassDelays[k] * scale)), 0.0f);
  const float feedback = 0.7f + 0.27f * r.reverbSize;
  const float damp = r.reverbDamp;
  for (int pass = 0; pass <= warm; ++pass) {
    const bool write = pass == warm;
    for (float& x : buf) {
      float wet = 0;
      for (auto& c : combs) {
        const float y = c.line[c.i];
        c.low = y * (1 - damp) + c.low * damp;
        c.line[c.i] = x + c.low * feedback;
        c.i = c.i + 1 == c.line.size() ? 0 : c.i + 1;
        wet += y;
      }
      wet *= 0.25f;
      for (auto& a : allpasses) {
        const float y = a.line[a.i];
        a.line[a.i] = wet + y * 0.5f;
        wet = y - wet * 0.5f;
        a.i = a.i + 1 == a.line.size() ? 0 : a.i + 1;
      }
      if (write) x += r.reverbMix * wet;
    }
  }
}

}  // namespace

size_t SoundSynth::FrameCount(float seconds, int sampleRate) {
  return static_cast<size_t>(std::max(1L, std::lround(static_cast<double>(seconds) * sampleRate)));
}

SynthClip SoundSynth::Render(const SoundRecipe& recipe, int sampleRate) {
  SynthClip clip;
  clip.sampleRate = sampleRate;
  clip.loop = recipe.loop;
  const float rate = static_cast<float>(sampleRate);
  const size_t frames = FrameCount(recipe.length, sampleRate);

  // A loop renders what rings past its end, then folds it back onto its start.
  size_t bufferFrames = frames;
  if (recipe.loop) {
    float end = recipe.length;
    for (auto& L : recipe.layers)
      for (auto& e : L.events) end = std::max(end, e.time + e.duration + L.release);
    bufferFrames = FrameCount(std::min(end, recipe.length + kMaxTail), sampleRate);
  }
  std::vector<float> buf(bufferFrames, 0.0f);
  for (size_t li = 0; li < recipe.layers.size(); ++li) {
    const RecipeLayer& L = recipe.layers[li];
    for (size_t ei = 0; ei < L.events.size(); ++ei) RenderVoice(L, L.events[ei], recipe, rate, VoiceSeed(recipe.seed, li, ei), buf);
  }

  clip.samples.assign(frames, 0.0f);
  for (size_t i = 0; i < bufferFrames; ++i) clip.samples[i % frames] += buf[i];

  if (recipe.echoMix > 0 && recipe.echoDelay > 0) Echo(clip.samples, recipe, rate, recipe.loop ? 2 : 0);
  if (recipe.reverbMix > 0) Reverb(clip.samples, recipe, rate, recipe.loop ? 1 : 0);

  if (!recipe.loop) {
    // A cut at the length would click; fade the last few milliseconds.
    const size_t fade = std::min(frames, static_cast<size_t>(0.005f * rate));
    for (size_t i = 0; i < fade; ++i) clip.samples[frames - 1 - i] *= static_cast<float>(i) / fade;
  }

  float peak = 0;
  for (float s : clip.samples) {
    if (!std::isfinite(s)) throw std::runtime_error("the recipe renders to samples that are not finite numbers");
    peak = std::max(peak, std::abs(s));
  }
  if (peak > 0) {
    const float scale = recipe.peak / peak;
    for (float& s : clip.samples) s *= scale;
  }
  return clip;
}

}  // namespace engine
