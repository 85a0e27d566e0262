#pragma once
// Clips by resource path, synthesised from their recipes (Resources/<clip>.json) once and kept.
// A clip whose recipe is missing or refused is silent, after one error line naming it.
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio/audio_backend.h"
#include "engine/audio/sound_synth.h"

namespace engine {

class SoundBank {
 public:
  explicit SoundBank(int sampleRate = SoundSynth::kDefaultRate) : sampleRate_(sampleRate) {}

  // The clip's samples; empty when it is silent.
  const SynthClip& Get(const AudioClip& clip);
  // How LoadFolders spreads the work: over every core while the caller waits for it, or beside a
  // running game on two threads that give way to every other thread of the process (the first frames
  // are being built meanwhile; a busy machine or a phone has no core to spare for them).
  enum class Pace { AllCores, Background };
  // Synthesises every recipe under these Resources folders ("Sounds", "Music"), spread over worker
  // threads. Returns how many clips came out sounding.
  size_t LoadFolders(const std::vector<std::string>& folders, Pace pace = Pace::AllCores);
  bool Contains(const AudioClip& clip) const { return clips_.count(clip) > 0; }
  int sampleRate() const { return sampleRate_; }

  // Parses and renders one clip from the assets folder; nullopt with `error` set when it cannot.
  static std::optional<SynthClip> Synthesize(const AudioClip& clip, int sampleRate, std::string* error);
  // The recipe file of a clip; nullopt for a path that would leave the Resources folder.
  static std::optional<std::filesystem::path> RecipePath(const AudioClip& clip);

 private:
  int sampleRate_;
  std::unordered_map<AudioClip, SynthClip> clips_;
};

}  // namespace engine
