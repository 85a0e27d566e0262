/*
 * Checks sound synthesis by measuring rendered samples rather than comparing them with stored
 * audio. One group renders the recipe files under Resources and holds each to its declared length,
 * level and ending. Another renders small inline recipes and measures pitch by zero crossings and
 * loudness by root mean square over a time window. The last group fills a SoundBank from a
 * temporary asset folder and checks what it logs, counts and returns for good and refused recipes.
 * The helpers turn seconds into sample indexes with the rate the clips are rendered at.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "engine/assets/asset_store.h"
#include "engine/audio/sound_bank.h"
#include "engine/audio/sound_synth.h"
#include "engine/core/log.h"
#include "test_support.h"

namespace {

using engine::SoundBank;
using engine::SoundRecipe;
using engine::SoundSynth;
using engine::SynthClip;
using nlohmann::json;

constexpr int kRate = SoundSynth::kDefaultRate;

SynthClip Render(const std::string& recipeJson) { return SoundSynth::Render(SoundRecipe::FromJson(json::parse(recipeJson)), kRate); }

// Upward zero crossings per second over [from, to) seconds: the frequency of a clean tone.
double CrossingRate(const SynthClip& c, double from, double to) {
  // The end is cut to the clip, but the division below still uses the requested span, so callers
  // keep the window inside the clip. A 1000 Hz tone over 0.1 to 0.9 s gives about 800 crossings,
  // and 800 / 0.8 is 1000.
  const size_t a = static_cast<size_t>(from * kRate), b = std::min(c.samples.size(), static_cast<size_t>(to * kRate));
  int n = 0;
  for (size_t i = a + 1; i < b; ++i) n += c.samples[i - 1] < 0 && c.samples[i] >= 0;
  return n / (to - from);
}

// Root mean square level over [from, to) seconds. An empty window, or one starting past the clip,
// gives 0 instead of a division by zero or a wrapped unsigned difference.
double Rms(const SynthClip& c, double from, double to) {
  const size_t a = static_cast<size_t>(from * kRate), b = std::min(c.samples.size(), static_cast<size_t>(to * kRate));
  double sum = 0;
  for (size_t i = a; i < b; ++i) sum += double(c.samples[i]) * c.samples[i];
  return b > a ? std::sqrt(sum / double(b - a)) : 0;
}

std::vector<std::string> ShippedClips() {
  std::vector<std::string> clips;
  for (const char* folder : {"Sounds", "Music"})
    for (auto& e : std::filesystem::directory_iterator(engine::AssetStore::Root() / "Resources" / folder))
      if (e.path().extension() == ".json") clips.push_back(std::string(folder) + "/" + e.path().stem().string());
  // directory_iterator gives no fixed order, so the sort keeps the sequence of clips the same from
  // run to run.
  std::sort(clips.begin(), clips.end());
  return clips;
}

json ReadJson(const std::string& clip) {
  std::ifstream in(engine::AssetStore::Root() / "Resources" / (clip + ".json"));
  return json::parse(in);
}

// The length a recipe file declares, following "like" by hand.
double DeclaredSeconds(const std::string& clip) {
  // The chain holds the clip first and its bases after it, so the first link found with a value is
  // the nearest override. The walk ends at a file without "like".
  json j = ReadJson(clip);
  std::vector<json> chain{j};
  while (chain.back().contains("like")) chain.push_back(ReadJson(chain.back()["like"]));
  for (auto& link : chain) {
    if (link.contains("length")) return link["length"].get<double>();
    if (link.contains("beats")) {
      // The tempo is looked up from the start of the chain again, not from the link holding the
      // beats: a variant that sets only bpm 160 over a base of 16 beats at 120 lasts 6 s instead
      // of 8. With no bpm at all, 120 holds.
      double bpm = 120;
      for (auto& l : chain)
        if (l.contains("bpm")) {
          bpm = l["bpm"].get<double>();
          break;
        }
      return link["beats"].get<double>() * 60 / bpm;
    }
  }
  return -1;
}

TEST(SoundRecipes, EveryShippedRecipeRendersSoundingFiniteUnclippedAudioOfItsDeclaredLength) {
  auto clips = ShippedClips();
  // Without a floor on the count, empty folders would let the loop pass without checking anything.
  ASSERT_GE(clips.size(), 24u);
  for (auto& clip : clips) {
    SCOPED_TRACE(clip);
    std::string error;
    auto made = SoundBank::Synthesize(clip, kRate, &error);
    ASSERT_TRUE(made) << error;
    EXPECT_EQ(made->samples.size(), static_cast<size_t>(std::lround(DeclaredSeconds(clip) * kRate)));
    size_t nonFinite = 0, atRail = 0;
    float peak = 0;
    for (float s : made->samples) {
      // NaN needs its own count because std::max keeps the old peak when compared with NaN.
      // Counting rather than asserting in the loop gives one failure per clip instead of
      // thousands.
      if (!std::isfinite(s)) ++nonFinite;
      if (std::abs(s) >= 0.999f) ++atRail;
      peak = std::max(peak, std::abs(s));
    }
    EXPECT_EQ(nonFinite, 0u);
    EXPECT_EQ(atRail, 0u);
    EXPECT_LE(peak, 1.0f);
    EXPECT_GT(peak, 0.3f);
    // More than a click: a tenth of the clip or more carries real sound.
    EXPECT_GT(Rms(*made, 0, made->seconds()), 0.02) << "too quiet overall";
    // A loop is exempt, since its last sample runs on into its first.
    if (!made->loop) {
      EXPECT_LT(std::abs(made->samples.back()), 1e-3f) << "a one-shot must end in silence, not a click";
    }
  }
}

TEST(SoundRecipes, MusicLoopsAreLoops) {
  for (auto& clip : ShippedClips()) {
    if (clip.rfind("Music/", 0) != 0) continue;
    SCOPED_TRACE(clip);
    std::string error;
    auto made = SoundBank::Synthesize(clip, kRate, &error);
    ASSERT_TRUE(made) << error;
    EXPECT_TRUE(made->loop);
    EXPECT_GT(made->seconds(), 5.0f);
  }
}

TEST(SoundSynth, PitchNotesAndSweepsLandOnTheirFrequencies) {
  struct Case {
    const char* recipe;
    double from, to, hz;
  };
  const Case cases[] = {
      {R"({"length": 1, "layers": [{"wave": "sine", "freq": 1000}]})", 0.1, 0.9, 1000},
      {R"({"length": 1, "pitch": 2, "layers": [{"wave": "sine", "freq": 300}]})", 0.1, 0.9, 600},
      {R"({"length": 1, "layers": [{"wave": "saw", "notes": "A4:2"}]})", 0.1, 0.9, 440},
      {R"({"length": 1, "bpm": 120, "layers": [{"wave": "triangle", "notes": "A3 A5"}]})", 0.55, 0.95, 880},
      {R"({"length": 1, "layers": [{"wave": "sine", "notes": "Bb3:2"}]})", 0.1, 0.9, 233.08},
      {R"({"length": 1, "layers": [{"wave": "sine", "notes": "C#5:2"}]})", 0.1, 0.9, 554.37},
      {R"({"length": 1, "layers": [{"wave": "sine", "freq": 200, "freqEnd": 800, "sweep": 0.5}]})", 0.6, 0.95, 800},
      {R"({"length": 1, "layers": [{"wave": "square", "freq": 250, "bend": -12, "sweep": 0.2}]})", 0.3, 0.9, 125},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.recipe);
    // Three percent is about half a semitone, so a neighbouring note fails while the rounding to
    // whole crossings passes.
    EXPECT_NEAR(CrossingRate(Render(c.recipe), c.from, c.to), c.hz, c.hz * 0.03);
  }
}

TEST(SoundSynth, FiltersEnvelopesAndEventTimesShapeTheSound) {
  // A lowpass leaves noise with far fewer crossings; a highpass with more.
  const double raw = CrossingRate(Render(R"({"length": 1, "layers": [{"wave": "noise"}]})"), 0.1, 0.9);
  const double low = CrossingRate(
      Render(R"({"length": 1, "layers": [{"wave": "noise", "filter": {"type": "lowpass", "cutoff": 300}}]})"), 0.1, 0.9);
  const double high = CrossingRate(
      Render(R"({"length": 1, "layers": [{"wave": "noise", "filter": {"type": "highpass", "cutoff": 8000}}]})"), 0.1, 0.9);
  EXPECT_LT(low, raw / 10);
  EXPECT_GT(high, raw * 1.2);

  // A percussive envelope has died away a little after its decay time.
  SynthClip knock = Render(R"({"length": 1, "layers": [{"wave": "sine", "freq": 500, "attack": 0.001, "decay": 0.1, "sustain": 0}]})");
  EXPECT_LT(Rms(knock, 0.15, 0.3), Rms(knock, 0, 0.05) * 0.02);

  // Events sound at their times and nowhere else.
  SynthClip steps = Render(
      R"({"length": 1, "layers": [{"wave": "sine", "freq": 400, "times": [0.2, 0.6], "duration": 0.05, "release": 0.01}]})");
  // The silence before the first event must be exact. Each event is over about 0.06 s after its
  // start, and the gap that follows is allowed a tiny residue.
  EXPECT_EQ(Rms(steps, 0, 0.19), 0);
  EXPECT_GT(Rms(steps, 0.2, 0.25), 0.1);
  EXPECT_LT(Rms(steps, 0.3, 0.59), 1e-6);
  EXPECT_GT(Rms(steps, 0.6, 0.65), 0.1);
}

TEST(SoundSynth, EchoAndReverbRingOnAfterADrySoundHasStopped) {
  // The dry burst is over by about 0.055 s, so energy between 0.2 and 0.4 s can only come from the
  // effect. The echo's first repeat, at 0.25 s, falls inside that window.
  const char* dry = R"({"length": 1, "layers": [{"wave": "noise", "duration": 0.05, "release": 0.005}]})";
  EXPECT_LT(Rms(Render(dry), 0.2, 0.4), 1e-6);
  for (const char* wet : {R"({"length": 1, "echo": {"delay": 0.25, "feedback": 0.4, "mix": 0.5},
                              "layers": [{"wave": "noise", "duration": 0.05, "release": 0.005}]})",
                          R"({"length": 1, "reverb": {"size": 0.8, "mix": 0.5},
                              "layers": [{"wave": "noise", "duration": 0.05, "release": 0.005}]})"}) {
    SCOPED_TRACE(wet);
    SynthClip c = Render(wet);
    EXPECT_GT(Rms(c, 0.2, 0.4), 0.005);
    for (float s : c.samples) ASSERT_TRUE(std::isfinite(s));
  }
}

TEST(SoundSynth, ALoopCarriesItsRingingTailRoundToItsStart) {
  // The tone runs from 0.9 to 1.2 s in a clip of 1 s, so 0.2 s hangs over the end. A one-shot
  // drops it; a loop adds it at the start, where the window of 0 to 0.15 s finds it.
  const char* oneShot = R"({"length": 1, "layers": [{"wave": "sine", "freq": 300, "start": 0.9, "duration": 0.3, "release": 0.01}]})";
  // substr(1) drops the opening brace, so the two recipes differ in the loop key alone.
  std::string loop = R"({"loop": true, )" + std::string(oneShot).substr(1);
  EXPECT_EQ(Rms(Render(oneShot), 0, 0.15), 0);
  EXPECT_GT(Rms(Render(loop), 0, 0.15), 0.1);
  EXPECT_EQ(Render(loop).samples.size(), static_cast<size_t>(kRate));
}

TEST(SoundSynth, TheSameSeedGivesTheSameSamplesAndAnotherSeedOthers) {
  const char* a = R"({"length": 0.5, "seed": 4, "layers": [{"wave": "noise", "scatter": {"count": 6}, "duration": 0.02}]})";
  const char* b = R"({"length": 0.5, "seed": 5, "layers": [{"wave": "noise", "scatter": {"count": 6}, "duration": 0.02}]})";
  EXPECT_EQ(Render(a).samples, Render(a).samples);
  EXPECT_NE(Render(a).samples, Render(b).samples);
}

class SoundBankTest : public ::testing::Test {
 protected:
  test_support::TempAssets assets;
  void SetUp() override {
    assets.Write("Resources/Sounds/Good.json", R"({"length": 0.2, "layers": [{"wave": "sine", "freq": 440}]})");
    assets.Write("Resources/Sounds/Variant.json", R"({"like": "Sounds/Good", "pitch": 2})");
  }
};

// Each case breaks one rule, and says is text its log line must contain. TooMuchWork goes over
// through its total, since 4096 events of 60 s add up to 245,760 s of sound; Cycle names itself as
// its base and must be refused rather than followed forever.
TEST_F(SoundBankTest, AMalformedRecipeLogsOneLineNamingItAndOnlyThatClipIsSilent) {
  struct Case {
    const char* file;
    const char* text;
    const char* says;
  };
  const Case cases[] = {
      {"NotJson", "{ length: 1", "not valid JSON"},
      {"NoLayers", R"({"length": 1})", "layers"},
      {"NoLength", R"({"layers": [{"wave": "sine"}]})", "length"},
      {"BadWave", R"({"length": 1, "layers": [{"wave": "kazoo"}]})", "kazoo"},
      {"Typo", R"({"length": 1, "layers": [{"wave": "sine", "decya": 0.1}]})", "decya"},
      {"Huge", R"({"length": 1e9, "layers": [{"wave": "sine"}]})", "length"},
      {"NegativeGain", R"({"length": 1, "layers": [{"gain": -1}]})", "gain"},
      {"BadNote", R"({"length": 1, "layers": [{"notes": "C4 H9"}]})", "H9"},
      {"TextFreq", R"({"length": 1, "layers": [{"freq": "high"}]})", "freq"},
      {"Cycle", R"({"like": "Sounds/Cycle"})", "like"},
      {"MissingBase", R"({"like": "Sounds/Nowhere"})", "Nowhere"},
      {"EndlessRests", R"({"length": 1, "layers": [{"notes": "r:0.0000001", "repeat": true}]})", "note length"},
      {"TooMuchWork", R"({"length": 60, "layers": [{"scatter": {"count": 4096}, "duration": 60}]})", "at most"},
      {"HugeSeed", R"({"length": 1, "seed": 1e12, "layers": [{}]})", "seed"},
  };
  for (auto& c : cases) assets.Write(std::string("Resources/Sounds/") + c.file + ".json", c.text);

  SoundBank bank;
  engine::LogCapture log;
  // Only clips that rendered are counted, here Good and Variant. Each refused recipe logs once
  // during the load, so the entry count equals the number of cases.
  EXPECT_EQ(bank.LoadFolders({"Sounds"}), 2u);
  EXPECT_EQ(log.entries().size(), std::size(cases)) << log.Joined();
  for (auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string clip = std::string("Sounds/") + c.file;
    EXPECT_EQ(log.Count(clip + ":"), 1u);
    bool named = false;
    // The line must begin with the clip's own name, since a message such as the one for
    // MissingBase also mentions another clip.
    for (auto& e : log.entries()) named |= e.message.find(clip + ":") == 0 && e.message.find(c.says) != std::string::npos;
    EXPECT_TRUE(named) << log.Joined();
    EXPECT_TRUE(bank.Get(clip).samples.empty());
  }
  EXPECT_EQ(bank.Get("Sounds/Good").samples.size(), SoundSynth::FrameCount(0.2f, kRate));
  EXPECT_EQ(bank.Get("Sounds/Variant").samples.size(), SoundSynth::FrameCount(0.2f, kRate));
  log.Clear();
  bank.Get("Sounds/BadWave");  // refused once, not again on every play
  EXPECT_TRUE(log.entries().empty());
}

// Beside a running game the bank is filled on two threads of lowered priority; the clips are the same
// and the thread that asked keeps its own priority.
TEST_F(SoundBankTest, TheBackgroundPaceMakesTheSameClipsAndLeavesTheCallerItsPriority) {
  for (int i = 0; i < 6; ++i)
    assets.Write("Resources/Sounds/Tone" + std::to_string(i) + ".json",
                 R"({"length": 0.1, "layers": [{"wave": "square", "freq": )" + std::to_string(200 + 50 * i) + "}]}");
  assets.Write("Resources/Sounds/Broken.json", "{ length");
  SoundBank everyCore, background;
  engine::LogCapture log;
  EXPECT_EQ(everyCore.LoadFolders({"Sounds"}), 8u);
  // -1 is a legal priority as well as the error result, so only an errno cleared beforehand tells
  // them apart. Linux keeps the nice value per thread, hence the thread id instead of the process
  // id.
  errno = 0;
  const int before = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
  ASSERT_EQ(errno, 0);
  EXPECT_EQ(background.LoadFolders({"Sounds"}, SoundBank::Pace::Background), 8u);
  EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid))), before);
  for (const char* clip : {"Sounds/Good", "Sounds/Variant", "Sounds/Tone0", "Sounds/Tone5", "Sounds/Broken"}) {
    SCOPED_TRACE(clip);
    EXPECT_EQ(background.Get(clip).samples, everyCore.Get(clip).samples);
  }
  // Two empty clips would also compare equal, so one is checked to hold sound.
  EXPECT_FALSE(background.Get("Sounds/Tone3").samples.empty());
  EXPECT_EQ(log.Count("Sounds/Broken:"), 2u) << log.Joined();  // once per bank, from the asking thread
}

TEST_F(SoundBankTest, ClipPathsCannotLeaveTheResourcesFolder) {
  // The file exists and is a valid recipe outside Resources, so an empty clip means the path was
  // refused and not that nothing was found.
  assets.Write("secret.json", R"({"length": 0.2, "layers": [{"wave": "sine"}]})");
  SoundBank bank;
  engine::LogCapture log;
  for (const char* clip : {"../secret", "Sounds/../../secret", "/etc/passwd"}) {
    SCOPED_TRACE(clip);
    EXPECT_TRUE(bank.Get(clip).samples.empty());
    EXPECT_TRUE(log.Contains(engine::LogType::Error, std::string(clip) + ": a clip path must stay inside Resources"));
  }
  EXPECT_FALSE(bank.Get("Sounds/Good").samples.empty());
}

}  // namespace
