/*
 * Turns calls on audio sources into sound records and hands them to the current backend, which the
 * audio system owns. A source's Play also puts it on the watch list, and FrameUpdate then sends a
 * new Volume record whenever its effective volume changes. Another backend can take over at once
 * or through a future; in the second case Replay carries over what the recording backend has
 * logged.
 */
#include "engine/audio/audio_source.h"

#include <algorithm>
#include <chrono>
#include <unordered_map>

#include "engine/core/scene_object.h"

namespace engine {

AudioSystem::AudioSystem(World& world) : WorldSystem(world), backend_(std::make_unique<RecordingAudioBackend>()) {}
// A backend still being opened is waited for (its future does), so no thread outlives the World.
AudioSystem::~AudioSystem() = default;

// Null falls back to a recording backend, so backend_ is never null here. Unlike
// TakePendingBackend, this replays nothing from the old backend.
void AudioSystem::SetBackend(std::unique_ptr<AudioBackend> backend) {
  backend_ = backend ? std::move(backend) : std::make_unique<RecordingAudioBackend>();
  if (paused_) backend_->SetPaused(true);
}

void AudioSystem::SetPaused(bool paused) {
  paused_ = paused;
  backend_->SetPaused(paused);
}

void AudioSystem::SetBackendWhenReady(std::future<std::unique_ptr<AudioBackend>> pending) {
  pending_ = std::move(pending);
}

// With wait false this only polls; with wait true it blocks until the future is ready. get()
// leaves the future invalid, so later calls return at once, and a null result keeps the current
// backend.
void AudioSystem::TakePendingBackend(bool wait) {
  if (!pending_.valid()) return;
  if (!wait && pending_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
  std::unique_ptr<AudioBackend> next = pending_.get();
  if (!next) return;
  // Pausing comes before the replay, so replayed sounds are held as well.
  if (paused_) next->SetPaused(true);
  if (auto* before = recording()) Replay(*before, *next);
  backend_ = std::move(next);
}

// Walks the log once to rebuild each source's state, then submits the result in log order. For
// example, Play at index 0, OneShot at 1 and Volume 0.3 at 2 give the Play at volume 0.3 followed
// by the one-shot.
void AudioSystem::Replay(const RecordingAudioBackend& from, AudioBackend& to) const {
  // What each source sounds now: its own clip (with its latest volume) until stopped, and its recent
  // one-shots; in the order they were asked for.
  const double now = world_.time().time;
  struct Own {
    size_t order;
    SoundRecord record;
  };
  std::unordered_map<uint64_t, Own> own;
  std::vector<std::pair<size_t, SoundRecord>> shots;
  const auto& records = from.records();
  for (size_t i = 0; i < records.size(); ++i) {
    const SoundRecord& r = records[i];
    switch (r.kind) {
      case SoundRecord::Kind::Play: own[r.source] = {i, r}; break;
      case SoundRecord::Kind::OneShot:
        if (now - r.time <= kReplaySeconds) shots.emplace_back(i, r);
        break;
      case SoundRecord::Kind::Stop:
        // A Stop also drops the source's earlier one-shots.
        own.erase(r.source);
        std::erase_if(shots, [&](const auto& s) { return s.second.source == r.source; });
        break;
      case SoundRecord::Kind::Volume:
        if (auto it = own.find(r.source); it != own.end()) it->second.record.volume = r.volume;
        break;
    }
  }
  // A looping clip is carried over whatever its age, a non-looping one only if it began within
  // kReplaySeconds.
  for (auto& [source, o] : own)
    if (o.record.loop || now - o.record.time <= kReplaySeconds) shots.emplace_back(o.order, o.record);
  std::sort(shots.begin(), shots.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [order, r] : shots) to.Submit(r);
}

void AudioSystem::Watch(AudioSource& source, float submittedVolume) {
  for (auto& w : watched_)
    if (w.source.get() == &source) {
      w.volume = submittedVolume;
      return;
    }
  watched_.push_back({&source, submittedVolume});
}

// Drops sources that are gone or no longer sounding, and compares the rest with the volume last
// submitted, so a steady volume adds no records.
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
  // Clamped after scaling: a one-shot at volume 0.8 and scale 1.5 comes to 1.2 and is submitted as
  // 1.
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
  // A source the backend reports as silent submits no Stop, so disabling an idle source adds no
  // record.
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
