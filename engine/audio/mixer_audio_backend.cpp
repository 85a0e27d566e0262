#include "engine/audio/mixer_audio_backend.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <future>
#include <unordered_map>

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace engine {

namespace {
constexpr int kChannels = 32;
constexpr int kRequestedRate = 44100;
constexpr int kBufferFrames = 1024;
// A stopped or replaced channel fades out this fast instead of clicking.
constexpr int kFadeOutMs = 12;
// One-shots of one clip on one source closer together than this play as one.
constexpr Uint64 kSameInstantMs = 15;
// The device may be opened on a worker thread while a World of the main thread asks too.
std::atomic<bool> deviceInUse{false};

// Without a sound card ALSA writes a screenful of its own lines to stderr while SDL probes it. They are
// held back while the device opens, so a missing device costs the one line of our own.
class QuietAlsa {
 public:
  QuietAlsa() {
    lib_ = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
    if (lib_) set_ = reinterpret_cast<SetHandler>(dlsym(lib_, "snd_lib_error_set_handler"));
    if (set_) set_(&Silent);
  }
  ~QuietAlsa() {
    if (set_) set_(nullptr);
    if (lib_) dlclose(lib_);
  }
  QuietAlsa(const QuietAlsa&) = delete;
  QuietAlsa& operator=(const QuietAlsa&) = delete;

 private:
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  static void Silent(const char*, int, const char*, int, const char*, ...) {}
  void* lib_ = nullptr;
  SetHandler set_ = nullptr;
};
}  // namespace

struct MixerAudioBackend::Impl {
  int rate = kRequestedRate;
  Uint16 format = AUDIO_S16SYS;
  int outChannels = 2;
  SoundBank bank;
  double loadSeconds = 0;
  size_t loadedClips = 0;

  struct Chunk {
    std::vector<Uint8> data;
    Mix_Chunk chunk{};
  };
  std::unordered_map<AudioClip, std::unique_ptr<Chunk>> chunks;

  struct Channel {
    uint64_t source = 0;  // 0: no source owns it (free, or fading out)
    AudioClip clip;
    float volume = 0;
    bool own = false, loop = false;
    uint64_t started = 0;    // play order
    Uint64 startedMs = 0;    // SDL ticks
  };
  std::vector<Channel> channels = std::vector<Channel>(kChannels);
  uint64_t playCount = 0;
  bool paused = false;

  explicit Impl(int sampleRate) : rate(sampleRate), bank(sampleRate) {}

  // The clip in the device's format; null when it is silent.
  Mix_Chunk* ChunkFor(const AudioClip& clip) {
    auto it = chunks.find(clip);
    if (it == chunks.end()) {
      const SynthClip& synth = bank.Get(clip);
      std::unique_ptr<Chunk> made;
      if (!synth.samples.empty()) made = Convert(synth);
      it = chunks.emplace(clip, std::move(made)).first;
    }
    return it->second ? &it->second->chunk : nullptr;
  }

  std::unique_ptr<Chunk> Convert(const SynthClip& synth) {
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, AUDIO_F32SYS, 1, synth.sampleRate, format, static_cast<Uint8>(outChannels), rate) < 0) {
      LogError(std::string("Sound: cannot convert clips to the device's format: ") + SDL_GetError());
      return nullptr;
    }
    auto c = std::make_unique<Chunk>();
    const size_t bytes = synth.samples.size() * sizeof(float);
    c->data.resize(bytes * static_cast<size_t>(std::max(1, cvt.len_mult)));
    std::memcpy(c->data.data(), synth.samples.data(), bytes);
    cvt.len = static_cast<int>(bytes);
    cvt.buf = c->data.data();
    if (cvt.needed && SDL_ConvertAudio(&cvt) < 0) {
      LogError(std::string("Sound: clip conversion failed: ") + SDL_GetError());
      return nullptr;
    }
    c->data.resize(static_cast<size_t>(cvt.needed ? cvt.len_cvt : cvt.len));
    c->chunk.allocated = 0;
    c->chunk.abuf = c->data.data();
    c->chunk.alen = static_cast<Uint32>(c->data.size());
    c->chunk.volume = MIX_MAX_VOLUME;
    return c;
  }

  void Release(int ch) {
    if (Mix_Playing(ch)) Mix_FadeOutChannel(ch, kFadeOutMs);
    channels[static_cast<size_t>(ch)] = Channel{};
  }

  // A silent channel; when all sound, the oldest one-shot (then the oldest unlooped clip) gives way.
  int PickChannel() {
    for (int ch = 0; ch < kChannels; ++ch)
      if (!Mix_Playing(ch)) return ch;
    int best = -1;
    for (int pass = 0; pass < 2 && best < 0; ++pass) {
      for (int ch = 0; ch < kChannels; ++ch) {
        const Channel& c = channels[static_cast<size_t>(ch)];
        const bool candidate = pass == 0 ? !c.own : !c.loop;
        if (candidate && (best < 0 || c.started < channels[static_cast<size_t>(best)].started)) best = ch;
      }
    }
    if (best >= 0) Mix_HaltChannel(best);
    return best;
  }

  void Start(const SoundRecord& r, bool own) {
    Mix_Chunk* chunk = ChunkFor(r.clip);
    if (!chunk) return;
    if (!own && Coalesce(r)) return;
    const int ch = PickChannel();
    if (ch < 0) return;
    // Volume first, so not one buffer plays at the channel's old level.
    Mix_Volume(ch, static_cast<int>(std::lround(std::clamp(r.volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
    if (Mix_PlayChannel(ch, chunk, own && r.loop ? -1 : 0) < 0) {
      LogError(r.clip + ": cannot play: " + Mix_GetError());
      return;
    }
    if (paused) Mix_Pause(ch);
    channels[static_cast<size_t>(ch)] = Channel{r.source, r.clip, r.volume, own, own && r.loop, ++playCount, SDL_GetTicks64()};
  }

  // The same clip started again on the same source within a few milliseconds would add up sample for
  // sample and clip the mix (a breaking bridge plays its crack once per plank, all at once): the one
  // already sounding takes the louder of the two volumes instead.
  bool Coalesce(const SoundRecord& r) {
    const Uint64 now = SDL_GetTicks64();
    for (int ch = 0; ch < kChannels; ++ch) {
      Channel& c = channels[static_cast<size_t>(ch)];
      if (c.own || c.source != r.source || c.clip != r.clip || now - c.startedMs > kSameInstantMs || !Mix_Playing(ch)) continue;
      if (r.volume > c.volume) {
        c.volume = r.volume;
        Mix_Volume(ch, static_cast<int>(std::lround(std::clamp(r.volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
      }
      return true;
    }
    return false;
  }

  void StopSource(uint64_t source, bool ownOnly) {
    for (int ch = 0; ch < kChannels; ++ch) {
      const Channel& c = channels[static_cast<size_t>(ch)];
      if (c.source == source && (c.own || !ownOnly)) Release(ch);
    }
  }
};

MixerAudioBackend::MixerAudioBackend(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

std::unique_ptr<MixerAudioBackend> MixerAudioBackend::Open(std::string* why, SoundBank::Pace pace) {
  if (deviceInUse.exchange(true)) {
    *why = "the sound device is already in use";
    return nullptr;
  }
  QuietAlsa quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0) {
    *why = SDL_GetError();
    deviceInUse = false;
    return nullptr;
  }
  if (Mix_OpenAudio(kRequestedRate, MIX_DEFAULT_FORMAT, 2, kBufferFrames) < 0) {
    *why = Mix_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    deviceInUse = false;
    return nullptr;
  }
  int rate = kRequestedRate, channels = 2;
  Uint16 format = MIX_DEFAULT_FORMAT;
  Mix_QuerySpec(&rate, &format, &channels);
  Mix_AllocateChannels(kChannels);

  auto impl = std::make_unique<Impl>(rate);
  impl->format = format;
  impl->outChannels = channels;
  const auto t0 = std::chrono::steady_clock::now();
  impl->loadedClips = impl->bank.LoadFolders({"Sounds", "Music"}, pace);
  impl->loadSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return std::unique_ptr<MixerAudioBackend>(new MixerAudioBackend(std::move(impl)));
}

MixerAudioBackend::~MixerAudioBackend() {
  // After SDL_Quit the device is already closed.
  if (SDL_WasInit(SDL_INIT_AUDIO)) {
    Mix_HaltChannel(-1);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  impl_->chunks.clear();
  deviceInUse = false;
}

void MixerAudioBackend::Submit(const SoundRecord& r) {
  switch (r.kind) {
    case SoundRecord::Kind::Play:
      impl_->StopSource(r.source, true);
      impl_->Start(r, true);
      break;
    case SoundRecord::Kind::OneShot: impl_->Start(r, false); break;
    case SoundRecord::Kind::Stop: impl_->StopSource(r.source, false); break;
    case SoundRecord::Kind::Volume:
      for (int ch = 0; ch < kChannels; ++ch) {
        auto& c = impl_->channels[static_cast<size_t>(ch)];
        if (c.source != r.source || !c.own) continue;
        c.volume = r.volume;
        Mix_Volume(ch, static_cast<int>(std::lround(std::clamp(r.volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
      }
      break;
  }
}

bool MixerAudioBackend::IsPlaying(uint64_t source) const {
  for (int ch = 0; ch < kChannels; ++ch) {
    const auto& c = impl_->channels[static_cast<size_t>(ch)];
    if (c.source == source && c.own && Mix_Playing(ch)) return true;
  }
  return false;
}

std::vector<MixerAudioBackend::Voice> MixerAudioBackend::Voices() const {
  std::vector<Voice> out;
  for (int ch = 0; ch < kChannels; ++ch) {
    const auto& c = impl_->channels[static_cast<size_t>(ch)];
    if (c.source == 0 || !Mix_Playing(ch)) continue;
    out.push_back({ch, c.source, c.clip, static_cast<float>(Mix_Volume(ch, -1)) / MIX_MAX_VOLUME, c.loop, c.own,
                   Mix_Paused(ch) != 0});
  }
  return out;
}

std::vector<MixerAudioBackend::Voice> MixerAudioBackend::VoicesOf(uint64_t source) const {
  std::vector<Voice> out;
  for (auto& v : Voices())
    if (v.source == source) out.push_back(v);
  return out;
}

void MixerAudioBackend::SetPaused(bool paused) {
  if (paused == impl_->paused) return;
  impl_->paused = paused;
  if (paused) Mix_Pause(-1);
  else Mix_Resume(-1);
}

SoundBank& MixerAudioBackend::bank() { return impl_->bank; }
int MixerAudioBackend::sampleRate() const { return impl_->rate; }
double MixerAudioBackend::loadSeconds() const { return impl_->loadSeconds; }
size_t MixerAudioBackend::loadedClips() const { return impl_->loadedClips; }

bool OpenAudioDevice(World& world) {
  std::string why;
  auto backend = MixerAudioBackend::Open(&why);
  if (!backend) {
    LogWarning("Sound: no audio device (" + why + "); playing without sound");
    return false;
  }
  world.GetSystem<AudioSystem>().SetBackend(std::move(backend));
  return true;
}

void OpenAudioDeviceInBackground(World& world) {
  // Everything the worker touches is its own until the World takes the backend on the main thread.
  world.GetSystem<AudioSystem>().SetBackendWhenReady(std::async(std::launch::async, []() -> std::unique_ptr<AudioBackend> {
    std::string why;
    auto backend = MixerAudioBackend::Open(&why, SoundBank::Pace::Background);
    if (!backend) LogWarning("Sound: no audio device (" + why + "); playing without sound");
    // SDL keeps per-thread state (its error text) that only its own threads free at their end.
    SDL_TLSCleanup();
    return backend;
  }));
}

}  // namespace engine
