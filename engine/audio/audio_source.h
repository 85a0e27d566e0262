#pragma once
// A sound source on a scene object, and the World's audio system that routes it to the backend.
#include <memory>
#include <vector>

#include "engine/audio/audio_backend.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/world.h"
#include "engine/reflect/type_info.h"

namespace engine {

class AudioSource;

class AudioSystem : public WorldSystem {
 public:
  explicit AudioSystem(World& world);
  ~AudioSystem() override;

  AudioBackend& backend() { return *backend_; }
  // The window layer holds all sound while the app is in the background (with the World's
  // SetApplicationPaused).
  void SetPaused(bool paused) { backend_->SetPaused(paused); }
  void SetBackend(std::unique_ptr<AudioBackend> backend);
  // The headless backend when it is the one in use, else null.
  RecordingAudioBackend* recording() { return dynamic_cast<RecordingAudioBackend*>(backend_.get()); }

  // A source that plays its own clip is watched: a change of its volume or mute reaches the backend
  // at the end of the frame's updates.
  void Watch(AudioSource& source, float submittedVolume);
  void FrameUpdate(float dt, float unscaledDt) override;

 private:
  struct Watched {
    Ref<AudioSource> source;
    float volume;
  };
  std::unique_ptr<AudioBackend> backend_;
  std::vector<Watched> watched_;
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

  // The volume the backend plays this source's own clip at: 0 when muted, else volume within 0..1.
  float effectiveVolume() const;

 private:
  friend class AudioSystem;
  void Submit(SoundRecord::Kind kind, const AudioClip& c, float vol, bool lp) const;
};

}  // namespace engine
