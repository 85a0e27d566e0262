#include "engine/audio/audio_source.h"

#include <algorithm>

#include "engine/core/scene_object.h"

namespace engine {

AudioSystem::AudioSystem(World& world) : WorldSystem(world), backend_(std::make_unique<RecordingAudioBackend>()) {}
AudioSystem::~AudioSystem() = default;

void AudioSystem::SetBackend(std::unique_ptr<AudioBackend> backend) {
  backend_ = backend ? std::move(backend) : std::make_unique<RecordingAudioBackend>();
}

void AudioSystem::Watch(AudioSource& source, float submittedVolume) {
  for (auto& w : watched_)
    if (w.source.get() == &source) {
      w.volume = submittedVolume;
      return;
    }
  watched_.push_back({&source, submittedVolume});
}

void AudioSystem::FrameUpdate(float, float) {
  std::erase_if(watched_, [this](Watched& w) {
    AudioSource* s = w.source.get();
    if (!s || !backend_->IsPlaying(s->GetInstanceID())) return true;
    const float v = s->effectiveVolume();
    if (v != w.volume) {
      s->Submit(SoundRecord::Kind::Volume, {}, v, s->loop);
      w.volume = v;
    }
    return false;
  });
}

void AudioSource::Reflect(Fields<AudioSource>& f) {
  f.Field("clip", &AudioSource::clip)
      .Field("volume", &AudioSource::volume)
      .Field("loop", &AudioSource::loop)
      .Field("playOnAwake", &AudioSource::playOnAwake)
      .Field("mute", &AudioSource::mute);
}

void AudioSource::Submit(SoundRecord::Kind kind, const AudioClip& c, float vol, bool lp) const {
  SoundRecord r;
  r.kind = kind;
  r.clip = c;
  r.source = GetInstanceID();
  r.sourceName = gameObject().name();
  r.volume = mute ? 0.0f : std::clamp(vol, 0.0f, 1.0f);
  // Volume records carry the effective volume already.
  if (kind == SoundRecord::Kind::Volume) r.volume = vol;
  r.loop = lp;
  r.time = world().time().time;
  world().GetSystem<AudioSystem>().backend().Submit(r);
}

void AudioSource::Play() {
  if (clip.empty()) return;
  Submit(SoundRecord::Kind::Play, clip, volume, loop);
  world().GetSystem<AudioSystem>().Watch(*this, effectiveVolume());
}

float AudioSource::effectiveVolume() const { return mute ? 0.0f : std::clamp(volume, 0.0f, 1.0f); }

void AudioSource::PlayOneShot(const AudioClip& oneShot, float volumeScale) {
  if (oneShot.empty()) return;
  Submit(SoundRecord::Kind::OneShot, oneShot, volume * volumeScale, false);
}

void AudioSource::Stop() {
  if (!isPlaying()) return;
  Submit(SoundRecord::Kind::Stop, {}, 0, false);
}

bool AudioSource::isPlaying() const { return world().GetSystem<AudioSystem>().backend().IsPlaying(GetInstanceID()); }

void AudioSource::Awake() {
  if (playOnAwake) Play();
}

void AudioSource::OnDisable() { Stop(); }

SPANFOLK_REGISTER_COMPONENT(AudioSource);

}  // namespace engine
