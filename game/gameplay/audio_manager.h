#pragma once
// Gameplay sound: the background music, the short effects of play chosen by identifier on a shared
// channel, and the hero's own channel. Effects play at the sound switch's volume, music at 0.8 times
// the music switch.
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/reflect/type_info.h"

namespace Spanfolk::Gameplay {

enum class SoundID : int32_t {
  BRIDGE_WALKING = 0,
  CHARACTER_FALL_SCREAM = 1,
  PASS_BRIDGE_CELEBRATE = 2,
  WINNING_ENDCARD = 3,
  WOOD_IN = 4,
  WOOD_SELECT = 5,
  WOOD_TAKE_TO_FIELD = 6,
  WOOD_CREEK = 7,
  WOOD_BREAK = 8,
  PORTAL_IN = 9,
  PORTAL_OUT = 10,
  GET_REWARD = 11,
  TREASURY_COLLIDER = 12,
  BOSS_SCREAM = 13,
  WATER_SPLASH = 14,
  ALLIGATOR_ROAR = 15,
  ATTACK_BASEBALL = 16,
  ATTACK_HIT = 17,
  PASS_TEXT_CELEBRATE = 18,
  WOOD_TAKE_OUT = 19,
  CHARACTER_SAD = 20,
};

inline constexpr int kSoundIDCount = 21;
const char* SoundIDName(SoundID id);  // "WOOD_IN"; "" out of range
std::optional<SoundID> SoundIDFromName(std::string_view name);

// The clips of one identifier; one is picked at random each time.
struct ListSound {
  std::vector<engine::AudioClip> audioClips;
  static void Reflect(engine::Fields<ListSound>& f) { f.Field("audioClips", &ListSound::audioClips); }
};

// Identifier -> clips. In a template: {"WOOD_IN": {"audioClips": ["Sounds/WoodIn1", "Sounds/WoodIn2"]}}.
class AudioSound : public std::map<SoundID, ListSound> {};

class AudioManager : public engine::Behaviour {
 public:
  static inline engine::Ref<AudioManager> Instance;
  // Music starts over the whole run; picks the next track.
  static inline int bgCount = 0;

  std::vector<engine::AudioClip> bgMusics;
  engine::AudioClip happyBG;
  AudioSound audioSounds;
  engine::Ref<engine::AudioSource> bgAudio;
  engine::Ref<engine::AudioSource> playerAudio;
  engine::Ref<engine::AudioSource> soundAudio;

  void Awake() override;
  void Start() override;

  // One effect on the shared channel at the sound switch's volume times the multiplier, overlapping
  // what the channel plays.
  virtual void PlaySound(SoundID soundID, float volumeMutiplier = 1);
  // One effect on the hero's channel, cutting off what it played.
  virtual void PlayCharacterSound(SoundID soundID);
  void PlayerStopSound();
  void PlayBackgroundMusic();
  void PlayHappyBGMusic();
  void OnStopMainSound() {}

  static void Reflect(engine::Fields<AudioManager>& f);

 private:
  // A clip of the identifier picked at random; empty when none is configured.
  engine::AudioClip PickClip(SoundID soundID) const;
  engine::AudioSource& EnsureMusicSource();
};

}  // namespace Spanfolk::Gameplay

namespace engine {
template <>
struct FieldTraits<Spanfolk::Gameplay::AudioSound> {
  using Map = Spanfolk::Gameplay::AudioSound;
  static void Load(Map& m, const json& j, LoadContext& ctx);
  static json Dump(const Map& m, DumpContext& ctx);
  static void Copy(Map& dst, const Map& src, const RemapContext&) { dst = src; }
};
}  // namespace engine
