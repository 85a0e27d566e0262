// Renders sound recipes to 16-bit WAV files for listening, and prints each clip's length, peak, RMS and
// synthesis time.
//   render_sounds OUT_DIR [CLIP...]     (no clips: every recipe under Resources/Sounds and Resources/Music)
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/assets/asset_store.h"
#include "engine/audio/sound_bank.h"

namespace {

// Low byte first, the order WAV needs whatever the host's own: 0x1234 goes out as 34 12.
void Put16(std::ofstream& o, uint16_t v) { o.put(char(v & 0xff)).put(char(v >> 8)); }
void Put32(std::ofstream& o, uint32_t v) { Put16(o, uint16_t(v & 0xffff)), Put16(o, uint16_t(v >> 16)); }

bool WriteWav(const std::filesystem::path& path, const engine::SynthClip& clip) {
  std::ofstream o(path, std::ios::binary);
  if (!o) return false;
  const uint32_t data = static_cast<uint32_t>(clip.samples.size() * 2);
  // The RIFF size leaves out its own first 8 bytes, so a 44-byte header counts as 36. Three
  // samples give data 6, RIFF size 42 and a 50-byte file.
  o.write("RIFF", 4), Put32(o, 36 + data), o.write("WAVEfmt ", 8);
  // Format 1 is plain PCM with one channel; the byte rate is the sample rate times 2 bytes.
  Put32(o, 16), Put16(o, 1), Put16(o, 1), Put32(o, uint32_t(clip.sampleRate)), Put32(o, uint32_t(clip.sampleRate * 2));
  Put16(o, 2), Put16(o, 16), o.write("data", 4), Put32(o, data);
  // Clamping comes before the cast, so 1.5 becomes 32767 instead of wrapping negative. A NaN comes
  // out of fmin as 1.0 and is written at full scale.
  for (float s : clip.samples) Put16(o, uint16_t(int16_t(std::lround(std::fmax(-1.0, std::fmin(1.0, s)) * 32767))));
  return bool(o);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUT_DIR [CLIP...]\n", argv[0]);
    return 2;
  }
  const std::filesystem::path out = argv[1];
  std::filesystem::create_directories(out);
  // With only OUT_DIR given, both ends of the range meet and the list starts empty.
  std::vector<std::string> clips(argv + 2, argv + argc);
  if (clips.empty()) {
    for (const char* folder : {"Sounds", "Music"}) {
      std::error_code ec;
      // Passing ec makes a folder that cannot be opened an empty range, not an exception.
      for (auto& e : std::filesystem::directory_iterator(engine::AssetStore::Root() / "Resources" / folder, ec))
        if (e.path().extension() == ".json") clips.push_back(std::string(folder) + "/" + e.path().stem().string());
    }
  }
  int failed = 0;
  for (auto& clip : clips) {
    std::string error;
    const auto t0 = std::chrono::steady_clock::now();
    auto made = engine::SoundBank::Synthesize(clip, engine::SoundSynth::kDefaultRate, &error);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    if (!made) {
      std::fprintf(stderr, "%s: %s\n", clip.c_str(), error.c_str());
      ++failed;
      continue;
    }
    double peak = 0, sum = 0;
    size_t bad = 0;
    for (float s : made->samples) {
      if (!std::isfinite(s)) ++bad;
      // fmax skips a NaN, so peak still reflects the other samples, while sum and the RMS turn
      // NaN.
      peak = std::fmax(peak, std::fabs(s));
      sum += double(s) * s;
    }
    const double rms = made->samples.empty() ? 0 : std::sqrt(sum / made->samples.size());
    // The folder part is dropped: Sounds/WoodIn1 becomes WoodIn1.wav directly in OUT_DIR.
    std::filesystem::path file = out / (std::filesystem::path(clip).filename().string() + ".wav");
    WriteWav(file, *made);
    std::printf("%-26s %6.2f s  peak %.3f  rms %.3f  %5.1f ms%s  %s\n", clip.c_str(), made->seconds(), peak, rms, ms,
                bad ? "  NON-FINITE" : "", file.c_str());
  }
  return failed ? 1 : 0;
}
