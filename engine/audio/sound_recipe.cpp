/*
 * Turns the JSON of a sound recipe into a checked SoundRecipe whose layers hold plain lists of
 * timed events. FromJson first flattens the "like" chain through Resolve, then reads the settings
 * of the whole sound, then hands each layer to ParseLayer, which expands notes, times or scatter
 * into events. Objects are read through Fields, so an unknown key or an out-of-range value stops
 * the load. Errors leave as exceptions, so there is no partial result and the caller has to catch
 * them.
 */
#include "engine/audio/sound_recipe.h"

#include <cmath>
#include <initializer_list>
#include <set>
#include <stdexcept>
#include <string_view>

namespace engine {

using nlohmann::json;

namespace {

// Bounds that keep a hostile or mistyped file from asking for minutes of audio or millions of voices.
constexpr float kMaxLength = 60;
constexpr size_t kMaxLayers = 64;
constexpr size_t kMaxEvents = 4096;
constexpr int kMaxLikeDepth = 8;
constexpr double kMaxVoiceSeconds = 1500;

// SoundBank::Synthesize catches this and puts the text in the clip's error line, so the text
// should name the field and where it stands.
[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what); }

// One JSON object whose keys are checked against what the reader asks for.
class Fields {
 public:
  // Keeps a reference to the JSON, which must outlive this object. Checking the keys up front
  // makes a misspelt field an error instead of a silent default.
  Fields(const json& j, std::string where, std::initializer_list<std::string_view> allowed)
      : j_(j), where_(std::move(where)) {
    if (!j.is_object()) Fail(where_ + " must be an object");
    std::set<std::string_view> ok(allowed);
    for (auto& [key, value] : j.items())
      if (!ok.count(key)) Fail("unknown field \"" + key + "\" in " + where_);
  }
  bool Has(const char* key) const { return j_.contains(key); }
  const json& At(const char* key) const { return j_.at(key); }
  // The default is returned without a range check. Callers use this to pass a default outside
  // lo..hi as a mark for "not given", which a file cannot write itself.
  float Num(const char* key, float def, float lo, float hi) const {
    if (!j_.contains(key)) return def;
    const json& v = j_.at(key);
    if (!v.is_number()) Fail("\"" + std::string(key) + "\" in " + where_ + " must be a number");
    double d = v.get<double>();
    if (!std::isfinite(d) || d < lo || d > hi)
      Fail("\"" + std::string(key) + "\" in " + where_ + " must be within " + Str(lo) + ".." + Str(hi) + ", got " + v.dump());
    return static_cast<float>(d);
  }
  bool Bool(const char* key, bool def) const {
    if (!j_.contains(key)) return def;
    if (!j_.at(key).is_boolean()) Fail("\"" + std::string(key) + "\" in " + where_ + " must be true or false");
    return j_.at(key).get<bool>();
  }
  // Has no default: callers check Has first, since at throws for a missing key.
  std::string Text(const char* key) const {
    const json& v = j_.at(key);
    if (!v.is_string()) Fail("\"" + std::string(key) + "\" in " + where_ + " must be a string");
    return v.get<std::string>();
  }
  const std::string& where() const { return where_; }

 private:
  // Shortens a bound for messages: 22000.000000 loses its zeros up to the point, then the point,
  // and reads 22000.
  static std::string Str(float f) {
    std::string s = std::to_string(f);
    while (s.size() > 1 && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
  }
  const json& j_;
  std::string where_;
};

Wave ParseWave(const std::string& name, const std::string& where) {
  if (name == "sine") return Wave::Sine;
  if (name == "triangle") return Wave::Triangle;
  if (name == "square") return Wave::Square;
  if (name == "saw") return Wave::Saw;
  if (name == "noise") return Wave::Noise;
  Fail("unknown wave \"" + name + "\" in " + where);
}

RecipeFilter ParseFilter(const json& j, const std::string& where) {
  Fields f(j, where, {"type", "cutoff", "cutoffEnd", "q", "sweep"});
  RecipeFilter out;
  std::string type = f.Has("type") ? f.Text("type") : "lowpass";
  if (type == "lowpass") out.type = FilterType::Lowpass;
  else if (type == "highpass") out.type = FilterType::Highpass;
  else if (type == "bandpass") out.type = FilterType::Bandpass;
  else Fail("unknown filter type \"" + type + "\" in " + where);
  out.cutoff = f.Num("cutoff", 1000, 10, 22000);
  // 0 lies below the allowed 10, so it can only mean that the field is absent.
  out.cutoffEnd = f.Num("cutoffEnd", 0, 10, 22000);
  out.q = f.Num("q", 0.707f, 0.1f, 40);
  out.sweep = f.Num("sweep", 0, 0, kMaxLength);
  return out;
}

// Without the key, rate and depth keep the values the layer already has; with it, a missing member
// counts as 0.
void Pair(const Fields& f, const char* key, float& rate, float& depth, float maxRate, float maxDepth) {
  if (!f.Has(key)) return;
  std::string where = std::string(1, '"') + key;
  where += "\" of ";
  where += f.where();
  Fields m(f.At(key), where, {"rate", "depth"});
  rate = m.Num("rate", 0, 0, maxRate);
  depth = m.Num("depth", 0, 0, maxDepth);
}

// "C4:2 E4 G4+B4 r x:0.5" -> events; `unit` seconds per unit.
// `patternLength` is set to the seconds the pattern spans.
std::vector<RecipeLayer::Event> ParseNotes(const std::string& text, float unit, float legato, float start,
                                           float baseFreq, const std::string& where, float& patternLength) {
  // Example with unit 0.5 and legato 0.9: "C4:2 E4" puts C4 at 0 s for 0.9 s and E4 at 1 s for
  // 0.45 s, and the pattern spans 1.5 s.
  std::vector<RecipeLayer::Event> out;
  float t = start;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i >= text.size()) break;
    size_t end = i;
    while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
    std::string token = text.substr(i, end - i);
    i = end;
    float units = 1;
    if (auto colon = token.find(':'); colon != std::string::npos) {
      std::string len = token.substr(colon + 1);
      char* stop = nullptr;
      units = std::strtof(len.c_str(), &stop);
      // Written as a negated >= so that NaN, which strtof accepts, is refused too. The stop check
      // catches trailing characters, as in "C4:2z".
      if (len.empty() || *stop != '\0' || !(units >= 1.0f / 64) || units > 1024)
        Fail("bad note length in \"" + token + "\" in " + where + " (1/64 to 1024 units)");
      token.resize(colon);
    }
    if (token != "r") {
      size_t from = 0;
      // The notes of a chord share one start time. The <= lets a trailing plus, as in "C4+", reach
      // the name check as an empty name and fail there instead of being ignored.
      while (from <= token.size()) {
        size_t plus = token.find('+', from);
        std::string name = token.substr(from, plus == std::string::npos ? std::string::npos : plus - from);
        float freq = baseFreq;
        if (name != "x") {
          auto f = NoteFrequency(name);
          if (!f) Fail("\"" + name + "\" is not a note in " + where);
          freq = *f;
        }
        out.push_back({t, units * unit * legato, freq});
        if (out.size() > kMaxEvents) Fail("too many notes in " + where);
        if (plus == std::string::npos) break;
        from = plus + 1;
      }
    }
    // Time moves on by the full length, for rests as well; legato changes how long a note sounds,
    // not when the next one starts.
    t += units * unit;
  }
  patternLength = t - start;
  return out;
}

// Reads one layer and lists its events in seconds from the start of the clip. The event sources
// are tried in the order notes, times, scatter; the first one present wins, and without any the
// layer sounds once at start.
RecipeLayer ParseLayer(const json& j, size_t index, float length, float beat, uint32_t seed) {
  const std::string where = "layer " + std::to_string(index);
  Fields f(j, where,
           {"wave", "duty", "freq", "freqEnd", "bend", "sweep", "gain", "attack", "decay", "sustain", "release",
            "vibrato", "jitter", "fm", "filter", "filters", "tremolo", "drive", "spread", "gainSpread", "notes",
            "step", "legato", "repeat", "times", "scatter", "start", "duration"});
  RecipeLayer L;
  L.wave = f.Has("wave") ? ParseWave(f.Text("wave"), where) : Wave::Sine;
  L.duty = f.Num("duty", 0.5f, 0.01f, 0.99f);
  L.freq = f.Num("freq", 440, 1, 20000);
  L.bend = f.Num("bend", 0, -96, 96);
  // An end frequency replaces "bend" by the same distance in semitones: 440 to 880 gives 12 *
  // log2(2) = 12.
  if (f.Has("freqEnd")) L.bend = 12 * std::log2(f.Num("freqEnd", L.freq, 1, 20000) / L.freq);
  L.sweep = f.Num("sweep", 0, 0, kMaxLength);
  L.gain = f.Num("gain", 1, 0, 16);
  L.attack = f.Num("attack", 0.005f, 0, kMaxLength);
  L.decay = f.Num("decay", 0, 0, kMaxLength);
  L.sustain = f.Num("sustain", 1, 0, 1);
  L.release = f.Num("release", 0.05f, 0, 10);
  Pair(f, "vibrato", L.vibratoRate, L.vibratoDepth, 200, 24);
  Pair(f, "jitter", L.jitterRate, L.jitterDepth, 2000, 24);
  Pair(f, "tremolo", L.tremoloRate, L.tremoloDepth, 2000, 1);
  if (f.Has("fm")) {
    Fields m(f.At("fm"), "\"fm\" of " + where, {"ratio", "index", "indexEnd"});
    L.fmRatio = m.Num("ratio", 1, 0.01f, 32);
    L.fmIndex = m.Num("index", 1, 0, 100);
    // -1 is outside the range a file may give, so it marks a missing end index.
    L.fmIndexEnd = m.Num("indexEnd", -1, 0, 100);
  }
  if (f.Has("filter")) L.filters.push_back(ParseFilter(f.At("filter"), "\"filter\" of " + where));
  // Both forms may be given together; the single filter then comes first in the list.
  if (f.Has("filters")) {
    const json& list = f.At("filters");
    if (!list.is_array() || list.size() > 8) Fail("\"filters\" of " + where + " must be a list of at most 8 filters");
    for (size_t k = 0; k < list.size(); ++k)
      L.filters.push_back(ParseFilter(list[k], "filter " + std::to_string(k) + " of " + where));
  }
  L.drive = f.Num("drive", 0, 0, 100);
  L.spread = f.Num("spread", 0, 0, 48);
  L.gainSpread = f.Num("gainSpread", 0, 0, 1);

  const float start = f.Num("start", 0, 0, kMaxLength);
  // By default an event lasts from start to the end of the clip, or 0 s when start lies beyond it.
  // Notes take their lengths from the pattern instead.
  const float duration = f.Num("duration", std::max(0.0f, length - start), 0, kMaxLength);
  if (f.Has("notes")) {
    // The step is counted in beats: at 120 bpm a beat is 0.5 s, so a step of 0.5 makes a unit 0.25
    // s.
    const float unit = f.Num("step", 1, 1.0f / 64, 64) * beat;
    const float legato = f.Num("legato", 0.9f, 0.01f, 4);
    float patternLength = 0;
    auto pattern = ParseNotes(f.Text("notes"), unit, legato, 0, L.freq, where, patternLength);
    const bool repeat = f.Bool("repeat", false);
    // The loop below advances by the pattern's length. A repeated pattern of rests adds no events,
    // so the event limit would not stop it; this minimum does.
    if (repeat && patternLength < 0.001f) Fail("a repeated pattern in " + where + " must last at least 1 ms");
    // A repeated 1.5 s pattern in a 4 s clip is laid down at 0, 1.5 and 3 s; in the last pass,
    // notes from 1 s into the pattern onwards are dropped.
    for (float offset = start; offset < length; offset += patternLength) {
      for (auto e : pattern) {
        e.time += offset;
        if (e.time >= length) continue;
        L.events.push_back(e);
        if (L.events.size() > kMaxEvents) Fail("too many notes in " + where);
      }
      if (!repeat || patternLength <= 0) break;
    }
  } else if (f.Has("times")) {
    const json& times = f.At("times");
    if (!times.is_array() || times.size() > kMaxEvents) Fail("\"times\" of " + where + " must be a list of seconds");
    for (auto& t : times) {
      if (!t.is_number() || t.get<double>() < 0 || t.get<double>() > kMaxLength)
        Fail("\"times\" of " + where + " must hold seconds within 0.." + std::to_string(int(kMaxLength)));
      L.events.push_back({t.get<float>(), duration, L.freq});
    }
  } else if (f.Has("scatter")) {
    Fields s(f.At("scatter"), "\"scatter\" of " + where, {"count", "from", "to"});
    // A fractional count is cut to a whole number, so 3.7 gives 3.
    const int count = static_cast<int>(s.Num("count", 1, 1, kMaxEvents));
    const float from = s.Num("from", 0, 0, kMaxLength);
    const float to = s.Num("to", length, from, kMaxLength);
    // Seeded from the recipe and the layer's index alone, so a recipe scatters the same way on
    // each load. Moving a layer within the list changes its times.
    SynthRandom rng(seed * 7919ull + index * 104729ull + 17);
    for (int k = 0; k < count; ++k) L.events.push_back({from + rng.Unit() * (to - from), duration, L.freq});
  } else {
    L.events.push_back({start, duration, L.freq});
  }
  return L;
}

// Returns the recipe with its "like" chain merged in, the base first and the recipe's own fields
// over it. The depth limit is what ends a recipe that names itself, directly or through others.
json Resolve(const json& j, const SoundRecipe::Resolver& resolve, int depth) {
  if (!j.is_object()) Fail("a sound recipe must be a JSON object");
  if (!j.contains("like")) return j;
  if (!j.at("like").is_string()) Fail("\"like\" must name another recipe");
  if (depth >= kMaxLikeDepth) Fail("\"like\" chains deeper than " + std::to_string(kMaxLikeDepth) + " recipes (a cycle?)");
  const std::string base = j.at("like").get<std::string>();
  // Without a resolver, a recipe that uses "like" is refused.
  std::optional<json> baseJson = resolve ? resolve(base) : std::nullopt;
  if (!baseJson) Fail("\"like\": no recipe \"" + base + "\"");
  json merged = Resolve(*baseJson, resolve, depth + 1);
  // Fields are replaced whole, not merged: a recipe with its own "layers" loses all layers of its
  // base. "like" is left out because the field check in FromJson does not know it.
  for (auto& [key, value] : j.items())
    if (key != "like") merged[key] = value;
  return merged;
}

}  // namespace

std::optional<float> NoteFrequency(std::string_view name) {
  // Semitones above C, since octave numbers change at C: A4 and B4 lie above C4.
  static constexpr int kSemitone[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  if (name.size() < 2 || name[0] < 'A' || name[0] > 'G') return std::nullopt;
  int semi = kSemitone[name[0] - 'A'];
  size_t i = 1;
  // Reading name[1] is fine because the length was checked. The shift may cross the octave: Cb4
  // gives -1 and lands on B3.
  if (name[i] == '#') ++semi, ++i;
  else if (name[i] == 'b') --semi, ++i;
  std::string_view oct = name.substr(i);
  if (oct.empty() || oct.size() > 2) return std::nullopt;
  bool negative = oct[0] == '-';
  if (negative) oct.remove_prefix(1);
  // One digit is all an octave may have, so C-1 passes while C10 and a bare C- are refused.
  if (oct.size() != 1 || oct[0] < '0' || oct[0] > '9') return std::nullopt;
  int octave = (oct[0] - '0') * (negative ? -1 : 1);
  // A4 gives 12 * 5 + 9 = 69, the 440 Hz reference; C4 gives 60, about 261.6 Hz.
  int midi = 12 * (octave + 1) + semi;
  return 440.0f * std::pow(2.0f, (midi - 69) / 12.0f);
}

SoundRecipe SoundRecipe::FromJson(const json& input, const Resolver& resolve) {
  // Held in a local because f and the layer list below refer into it.
  const json j = Resolve(input, resolve, 0);
  Fields f(j, "the recipe", {"length", "beats", "bpm", "loop", "seed", "pitch", "peak", "echo", "reverb", "layers"});
  SoundRecipe r;
  const float bpm = f.Num("bpm", 120, 10, 600);
  const float beat = 60 / bpm;
  // "beats" wins over "length" when both are given. At 120 bpm, 8 beats make 4 s, and the upper
  // limit of 120 beats is the same 60 s that bounds "length".
  if (f.Has("beats")) r.length = f.Num("beats", 1, 0.01f, kMaxLength / beat) * beat;
  else if (f.Has("length")) r.length = f.Num("length", 1, 0.001f, kMaxLength);
  else Fail("a recipe needs \"length\" (seconds) or \"beats\"");
  r.loop = f.Bool("loop", false);
  if (f.Has("seed")) {
    const json& seed = f.At("seed");
    // Checked as a 64-bit value before the cast, so a seed that is too large is refused instead of
    // wrapping.
    if (!seed.is_number_integer() || seed.get<int64_t>() < 0 || seed.get<int64_t>() > 4294967295ll)
      Fail("\"seed\" must be a whole number from 0 to 4294967295");
    r.seed = static_cast<uint32_t>(seed.get<int64_t>());
  }
  r.pitch = f.Num("pitch", 1, 0.01f, 16);
  r.peak = f.Num("peak", 0.8f, 0.001f, 1);
  // An empty "echo" object still sets all three values, to the defaults here; "reverb" works the
  // same way.
  if (f.Has("echo")) {
    Fields e(f.At("echo"), "\"echo\"", {"delay", "feedback", "mix"});
    r.echoDelay = e.Num("delay", 0.1f, 0.001f, 2);
    r.echoFeedback = e.Num("feedback", 0.3f, 0, 0.95f);
    r.echoMix = e.Num("mix", 0.3f, 0, 1);
  }
  if (f.Has("reverb")) {
    Fields e(f.At("reverb"), "\"reverb\"", {"size", "damp", "mix"});
    r.reverbSize = e.Num("size", 0.5f, 0, 1);
    r.reverbDamp = e.Num("damp", 0.4f, 0, 1);
    r.reverbMix = e.Num("mix", 0.2f, 0, 1);
  }
  if (!f.Has("layers") || !f.At("layers").is_array() || f.At("layers").empty())
    Fail("a recipe needs a non-empty \"layers\" list");
  const json& layers = f.At("layers");
  if (layers.size() > kMaxLayers) Fail("more than " + std::to_string(kMaxLayers) + " layers");
  double voiceSeconds = 0;
  for (size_t i = 0; i < layers.size(); ++i) {
    r.layers.push_back(ParseLayer(layers[i], i, r.length, beat, r.seed));
    const RecipeLayer& L = r.layers.back();
    // A voice counts with its release, but for no more than the clip plus 8 s: a 60 s event in a 1
    // s clip adds 9. At 0.4 s each, 4096 events add up to about 1638 s and are refused.
    for (auto& e : L.events) voiceSeconds += std::min(e.duration + L.release, r.length + 8.0f);
  }
  // Synthesis cost grows with the seconds all voices sound; beyond this a recipe would stall the load.
  if (voiceSeconds > kMaxVoiceSeconds)
    Fail("the voices add up to " + std::to_string(static_cast<long>(voiceSeconds)) + " s of sound; at most " +
         std::to_string(static_cast<long>(kMaxVoiceSeconds)) + " s");
  return r;
}

}  // namespace engine
