#pragma once
// Plays sources through the sound device with SDL_mixer. Each source owns at most one channel for its
// own clip (Play replaces it, Stop ends it) and any number of one-shot channels that overlap. Clips come
// from the sound bank, synthesised at the device's rate.
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_backend.h"
#include "engine/audio/sound_bank.h"

namespace engine {

class World;

class MixerAudioBackend : public AudioBackend {
 public:
  // Opens the device and synthesises every clip under Resources/Sounds and Resources/Music (at `pace`).
  // Null when there is no device (`why` says why) or another backend holds it.
  static std::unique_ptr<MixerAudioBackend> Open(std::string* why, SoundBank::Pace pace = SoundBank::Pace::AllCores);
  ~MixerAudioBackend() override;  // halts every channel and closes the device

  void Submit(const SoundRecord& record) override;
  bool IsPlaying(uint64_t source) const override;
  void SetPaused(bool paused) override;

  // What the mixer sounds now, for checks and the developer console.
  struct Voice {
    int channel = -1;
    uint64_t source = 0;
    AudioClip clip;
    float volume = 0;  // the channel's volume, 0..1
    bool loop = false;
    bool own = false;  // the source's own clip (else a one-shot)
    bool paused = false;
  };
  std::vector<Voice> Voices() const;
  std::vector<Voice> VoicesOf(uint64_t source) const;

  SoundBank& bank();
  int sampleRate() const;
  double loadSeconds() const;  // time the clips took to synthesise at open
  size_t loadedClips() const;  // how many came out sounding

  struct Impl;

 private:
  explicit MixerAudioBackend(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// The hook the app calls once it has its World: sound goes to the device from then on, until the
// World (or its backend) goes away. Without a device: one line on stderr, false, and the World keeps
// its silent recording backend.
bool OpenAudioDevice(World& world);
// The same off the caller's thread, so a slow or missing device does not hold up the first frame: the
// World plays on its recording backend until the device is open (see AudioSystem::SetBackendWhenReady).
// Call it after the other SDL subsystems are initialised; SDL's own start-up is not thread-safe.
void OpenAudioDeviceInBackground(World& world);

}  // namespace engine
