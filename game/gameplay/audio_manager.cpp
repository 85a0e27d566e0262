/*
 * Plays sound through three sources: looping music, overlapping effects, and a hero channel where
 * each new sound replaces the last. PickClip turns an identifier into a clip for both kinds of
 * effect, and an identifier without clips plays nothing. Awake claims the shared instance and
 * secures the effects source, while Start begins the music and adds the hero's source, without
 * which hero sounds are dropped. The same name table serves the loading and dumping of the clip
 * map.
 */
#include "game/gameplay/audio_manager.h"

#include <array>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/home/data_manager.h"
#include "game/services/singleton.h"

namespace Spanfolk::Gameplay {

using Home::GameManager::DataManager;

namespace {
// The enumerator's value is the index, so the order must follow SoundID: WOOD_IN is 4 and reads
// the fifth entry. Raising kSoundIDCount without adding a name would leave a null pointer at the
// end, which SoundIDFromName would then compare.
constexpr std::array<const char*, kSoundIDCount> kNames = {
    "BRIDGE_WALKING", "CHARACTER_FALL_SCREAM", "PASS_BRIDGE_CELEBRATE", "WINNING_ENDCARD", "WOOD_IN",
    "WOOD_SELECT",    "WOOD_TAKE_TO_FIELD",    "WOOD_CREEK",            "WOOD_BREAK",      "PORTAL_IN",
    "PORTAL_OUT",     "GET_REWARD",            "TREASURY_COLLIDER",     "BOSS_SCREAM",     "WATER_SPLASH",
    "ALLIGATOR_ROAR", "ATTACK_BASEBALL",       "ATTACK_HIT",            "PASS_TEXT_CELEBRATE", "WOOD_TAKE_OUT",
    "CHARACTER_SAD"};
constexpr float kMusicVolume = 0.8f;
}  // namespace

const char* SoundIDName(SoundID id) {
  int i = static_cast<int>(id);
  return i >= 0 && i < kSoundIDCount ? kNames[static_cast<size_t>(i)] : "";
}

std::optional<SoundID> SoundIDFromName(std::string_view name) {
  for (int i = 0; i < kSoundIDCount; ++i)
    if (name == kNames[static_cast<size_t>(i)]) return static_cast<SoundID>(i);
  return std::nullopt;
}

void AudioManager::Reflect(engine::Fields<AudioManager>& f) {
  f.Field("bgMusics", &AudioManager::bgMusics)
      .Field("happyBG", &AudioManager::happyBG)
      .Field("audioSounds", &AudioManager::audioSounds)
      .Field("bgAudio", &AudioManager::bgAudio)
      .Field("soundAudio", &AudioManager::soundAudio);
}

void AudioManager::Awake() {
  if (!PublishOrLeave(*this, Instance)) return;
  // Without an authored effects channel the manager brings its own, so effects still play.
  if (!soundAudio) soundAudio = gameObject().AddComponent<engine::AudioSource>();
}

void AudioManager::Start() {
  PlayBackgroundMusic();
  playerAudio = gameObject().AddComponent<engine::AudioSource>();
}

engine::AudioClip AudioManager::PickClip(SoundID soundID) const {
  auto it = audioSounds.find(soundID);
  if (it == audioSounds.end() || it->second.audioClips.empty()) return {};
  const auto& clips = it->second.audioClips;
  // Needs a range that excludes its upper bound: with 2 clips the index must be 0 or 1.
  return clips[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(clips.size())))];
}

void AudioManager::PlaySound(SoundID soundID, float volumeMutiplier) {
  engine::AudioClip clip = PickClip(soundID);
  if (clip.empty() || !soundAudio) return;
  soundAudio->volume = static_cast<float>(DataManager::SoundStatus()) * volumeMutiplier;
  soundAudio->PlayOneShot(clip);
}

void AudioManager::PlayCharacterSound(SoundID soundID) {
  engine::AudioClip clip = PickClip(soundID);
  if (clip.empty() || !playerAudio) return;
  playerAudio->Stop();
  playerAudio->clip = clip;
  playerAudio->volume = static_cast<float>(DataManager::SoundStatus());
  playerAudio->loop = false;
  playerAudio->Play();
}

void AudioManager::PlayerStopSound() {
  if (playerAudio) playerAudio->Stop();
}

// Adds the music source on first use, so either music method works without an authored one.
engine::AudioSource& AudioManager::EnsureMusicSource() {
  if (!bgAudio) bgAudio = gameObject().AddComponent<engine::AudioSource>();
  return *bgAudio;
}

void AudioManager::PlayBackgroundMusic() {
  engine::AudioSource& music = EnsureMusicSource();
  music.Stop();
  // No tracks authored: silence rather than a division by zero.
  if (bgMusics.empty()) return;
  // bgCount is static, so the rotation carries on when a new manager starts: with 3 tracks, counts
  // 0, 1, 2, 3 play tracks 0, 1, 2, 0.
  music.clip = bgMusics[static_cast<size_t>(bgCount % static_cast<int>(bgMusics.size()))];
  music.loop = true;
  music.volume = static_cast<float>(DataManager::MusicStatus()) * kMusicVolume;
  music.Play();
  ++bgCount;
}

// Leaves bgCount alone, so the next PlayBackgroundMusic takes the track that was due anyway.
void AudioManager::PlayHappyBGMusic() {
  engine::AudioSource& music = EnsureMusicSource();
  music.Stop();
  music.clip = happyBG;
  music.loop = true;
  music.volume = static_cast<float>(DataManager::MusicStatus()) * kMusicVolume;
  music.Play();
}

SPANFOLK_REGISTER_COMPONENT(AudioManager);

}  // namespace Spanfolk::Gameplay

namespace engine {

using Spanfolk::Gameplay::AudioSound;

void FieldTraits<AudioSound>::Load(AudioSound& m, const json& j, LoadContext& ctx) {
  // Loaded clips replace the whole map instead of merging into it; a value that is not an object
  // leaves it empty.
  m.clear();
  if (!j.is_object()) {
    LogError(ctx.source + ": audioSounds must map sound names to {\"audioClips\": [...]}, got " + j.dump());
    return;
  }
  for (auto& [key, value] : j.items()) {
    auto id = Spanfolk::Gameplay::SoundIDFromName(key);
    if (!id) {
      LogError(ctx.source + ": unknown sound identifier \"" + key + "\" in audioSounds; skipped");
      continue;
    }
    try {
      // m[*id] creates the entry before its clips are read, so the handler must erase it or a
      // refused list would stay behind partly filled. The other identifiers still load.
      FieldTraits<Spanfolk::Gameplay::ListSound>::Load(m[*id], value, ctx);
    } catch (const std::exception& e) {
      LogError(ctx.source + ": clips of " + key + " refused: " + e.what());
      m.erase(*id);
    }
  }
}

json FieldTraits<AudioSound>::Dump(const AudioSound& m, DumpContext& ctx) {
  json out = json::object();
  for (auto& [id, list] : m) out[Spanfolk::Gameplay::SoundIDName(id)] = FieldTraits<Spanfolk::Gameplay::ListSound>::Dump(list, ctx);
  return out;
}

}  // namespace engine
