#pragma once
// A sound source on a scene object, and the World's audio system that routes it to the backend.
#include <memory>

#include "engine/audio/audio_backend.h"
#include "engine/core/behaviour.h"
#include "engine/core/world.h"
#include "engine/reflect/type_info.h"

namespace engine {

class AudioSystem : public WorldSystem {
 public:
  explicit AudioSystem(World& world);
  ~AudioSystem() override;

  AudioBackend& backend() { return *backend_; }
  void SetBackend(std::unique_ptr<AudioBackend> backend);
  // The headless backend when it is the one in use, else null.
  RecordingAudioBackend* recording() { return dynamic_cast<RecordingAudioBackend*>(backend_.get()); }

 private:
  std::unique_ptr<AudioBackend> backend_;
};

class AudioSource : public Behaviour {
 public:
  static void Reflect(Fields<AudioSource>& f);

  AudioClip clip;
  float volume = 1;  // 0..1; values outside are clamped when played
  bool loop = false;
  bool playOnAwake = false;
  bool mute = false;

  // Plays `clip` from its start, cutting off what this source played before.
  void Play();
  // Plays a clip once at volume x volumeScale, overlapping what this source plays.
  void PlayOneShot(const AudioClip& oneShot, float volumeScale = 1);
  void Stop();
  bool isPlaying() const;

  void Awake() override;
  void OnDisable() override;

 private:
  void Submit(SoundRecord::Kind kind, const AudioClip& c, float vol, bool lp) const;
};

}  // namespace engine
