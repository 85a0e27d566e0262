#pragma once
// A sound source on a scene object, and the World's audio system that routes it to the backend.
#include <future>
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
  void SetPaused(bool paused);
  void SetBackend(std::unique_ptr<AudioBackend> backend);
  // A backend that is being opened on another thread (a sound device can take a tenth of a second to
  // answer, or to fail): sound goes to the current backend until it is ready; at the start of the
  // first frame after, it takes over, and what was asked for meanwhile and would still sound plays on
  // it (looping clips, and clips and one-shots of the last kReplaySeconds); the rest is dropped
  // quietly. A null result keeps the current backend.
  void SetBackendWhenReady(std::future<std::unique_ptr<AudioBackend>> pending);
  static constexpr double kReplaySeconds = 0.25;
  bool backendPending() const { return pending_.valid(); }
  // Takes the pending backend over now when it is ready (or, with `wait`, once it is).
  void TakePendingBackend(bool wait);
  void BeginFrame() override { TakePendingBackend(false); }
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
  void Replay(const RecordingAudioBackend& from, AudioBackend& to) const;

  std::unique_ptr<AudioBackend> backend_;
  std::future<std::unique_ptr<AudioBackend>> pending_;
  bool paused_ = false;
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
