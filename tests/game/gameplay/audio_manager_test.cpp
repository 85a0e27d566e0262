/*
 * Checks which sounds the audio manager starts, on which source and how loud, first against a
 * recording backend and then against the real mixer on a dummy device. A test stores the switches,
 * opens a world, and steps it once so that the manager starts its music; after that it plays
 * sounds and reads back records or voices. The music track counter is static and outlives a world,
 * as do the stored switches, so tests that depend on them set them first. Haptics and the shipped
 * clips are checked here too.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "engine/audio/audio_source.h"
#include "engine/audio/mixer_audio_backend.h"
#include "engine/audio/sound_bank.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/platform/haptics.h"
#include "game/gameplay/audio_manager.h"
#include "game/gameplay/development/headless_player.h"
#include "game/gameplay/vibration_manager.h"
#include "game/home/data_manager.h"
#include "test_support.h"

namespace {

using engine::SoundRecord;
using Kind = engine::SoundRecord::Kind;
using Spanfolk::Gameplay::AudioManager;
using Spanfolk::Gameplay::SoundID;
using Spanfolk::Home::GameManager::DataManager;

// The caller owns each world, so a test can open several scenes in turn, with only static state
// and stored settings carried from one to the next.
class AudioManagerTest : public test_support::DataFolderTest {
 protected:
  // A scene with the manager as a template would author it; started like a scene's first frame.
  AudioManager* Open(engine::World& w) {
    auto* obj = w.CreateObject("AudioManager");
    auto* m = obj->AddComponent<AudioManager>();
    m->bgMusics = {"Music/Track1", "Music/Track2"};
    m->audioSounds[SoundID::WOOD_BREAK].audioClips = {"Sounds/Break"};
    m->audioSounds[SoundID::BRIDGE_WALKING].audioClips = {"Sounds/Creak"};
    m->audioSounds[SoundID::CHARACTER_SAD].audioClips = {"Sounds/Sad"};
    // Present but empty, unlike identifiers that are missing from the map altogether; the
    // silent-play test needs both situations.
    m->audioSounds[SoundID::WOOD_IN].audioClips = {};
    // The first step starts the manager and with it the background music, so the tracks must be
    // assigned before this line.
    w.Step(0.02f);
    return m;
  }
  engine::RecordingAudioBackend& Rec(engine::World& w) { return *w.GetSystem<engine::AudioSystem>().recording(); }
};

TEST_F(AudioManagerTest, EffectsAndMusicFollowTheSwitches) {
  struct Case {
    int sound, music;
    float effectVolume, musicVolume;
  };
  // Each switch is turned off alone, so one that acted on the wrong channel would show up.
  for (Case c : {Case{1, 1, 1.0f, 0.8f}, Case{0, 1, 0.0f, 0.8f}, Case{1, 0, 1.0f, 0.0f}}) {
    // Stored before the world exists, so the manager already finds them when it starts.
    DataManager::SetSoundStatus(c.sound);
    DataManager::SetMusicStatus(c.music);
    engine::World w;
    AudioManager* m = Open(w);
    m->PlaySound(SoundID::WOOD_BREAK, 0.5f);
    m->PlayCharacterSound(SoundID::CHARACTER_SAD);
    auto shots = Rec(w).Of(Kind::OneShot, "Sounds/Break");
    // Holds with the sound switch off as well: a muted effect is still played, at volume 0,
    // instead of being skipped.
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_FLOAT_EQ(shots[0].volume, c.effectVolume * 0.5f) << c.sound;
    auto hero = Rec(w).Of(Kind::Play, "Sounds/Sad");
    ASSERT_EQ(hero.size(), 1u);
    EXPECT_FLOAT_EQ(hero[0].volume, c.effectVolume);
    // Without a clip name this lists the hero's sound too. The music comes first because Open
    // started it before the hero sound was played.
    auto music = Rec(w).Of(Kind::Play);
    ASSERT_GE(music.size(), 1u);
    EXPECT_TRUE(music[0].loop);
    EXPECT_FLOAT_EQ(music[0].volume, c.musicVolume) << c.music;
  }
}

TEST_F(AudioManagerTest, EachSceneOfTheRunPlaysTheNextTrack) {
  // Reset because earlier tests in the same process have moved it on. From 0, three scenes over
  // two tracks give the first, the second, then the first again.
  AudioManager::bgCount = 0;
  std::vector<std::string> tracks;
  for (int scene = 0; scene < 3; ++scene) {
    engine::World w;
    Open(w);
    tracks.push_back(Rec(w).Of(Kind::Play).at(0).clip);
  }
  EXPECT_EQ(tracks, (std::vector<std::string>{"Music/Track1", "Music/Track2", "Music/Track1"}));
}

TEST_F(AudioManagerTest, HeroChannelCutsOffItselfWhileSharedEffectsOverlap) {
  engine::World w;
  AudioManager* m = Open(w);
  // Drops the music's own record, so that the indices below count only the four calls that follow.
  Rec(w).Clear();
  m->PlaySound(SoundID::WOOD_BREAK, 1.3f);
  m->PlaySound(SoundID::WOOD_BREAK, 1.3f);
  m->PlayCharacterSound(SoundID::BRIDGE_WALKING);
  m->PlayCharacterSound(SoundID::CHARACTER_SAD);

  const auto& r = Rec(w).records();
  // Four calls leave five records: two one-shots, the first hero sound, a stop and the second hero
  // sound. The first hero sound finds nothing to cut off and so records no stop.
  ASSERT_EQ(r.size(), 5u);
  EXPECT_EQ(r[0].kind, Kind::OneShot);
  EXPECT_EQ(r[1].kind, Kind::OneShot);
  EXPECT_EQ(r[0].source, m->soundAudio->GetInstanceID());
  const uint64_t hero = m->playerAudio->GetInstanceID();
  EXPECT_NE(hero, r[0].source);
  EXPECT_EQ(r[2].kind, Kind::Play);
  EXPECT_EQ(r[2].clip, "Sounds/Creak");
  EXPECT_FALSE(r[2].loop);
  EXPECT_EQ(r[3].kind, Kind::Stop);
  EXPECT_EQ(r[3].source, hero);
  EXPECT_EQ(r[4].clip, "Sounds/Sad");
  EXPECT_EQ(r[4].source, hero);
}

TEST_F(AudioManagerTest, IdentifiersWithoutClipsPlayNothingAndSayNothing) {
  engine::World w;
  AudioManager* m = Open(w);
  // Emptied only after Open has started a track; the Clear on the next line removes that track's
  // record, so any Play found later comes from the calls below.
  m->bgMusics.clear();
  Rec(w).Clear();
  engine::LogCapture log;
  m->PlaySound(SoundID::WOOD_IN);          // configured with an empty list
  m->PlaySound(SoundID::PORTAL_IN);        // not configured at all
  m->PlayCharacterSound(SoundID::GET_REWARD);
  m->PlayBackgroundMusic();                // no tracks
  EXPECT_TRUE(Rec(w).Of(Kind::OneShot).empty());
  EXPECT_TRUE(Rec(w).Of(Kind::Play).empty());
  EXPECT_TRUE(log.entries().empty()) << log.Joined();
}

TEST_F(AudioManagerTest, TemplateClipsLoadByIdentifierNameAndUnknownNamesAreRefused) {
  test_support::TempAssets assets;
  assets.Write("Resources/Audio.json", R"({ "name": "Audio", "components": [ {
      "type": "Spanfolk.Gameplay.AudioManager",
      "audioSounds": { "WOOD_IN": { "audioClips": ["Sounds/WoodIn"] }, "NOT_A_SOUND": { "audioClips": ["x"] } } } ] })");
  engine::World w;
  engine::LogCapture log;
  engine::SceneObject* tpl = engine::Resources::Load("Audio");
  ASSERT_NE(tpl, nullptr);
  auto* m = w.Instantiate(*tpl)->GetComponent<AudioManager>();
  // Counted after both the load and the instantiation, so making a copy must not report the bad
  // name a second time.
  EXPECT_EQ(log.Count("NOT_A_SOUND"), 1u);
  ASSERT_EQ(m->audioSounds.size(), 1u);
  w.Step(0.02f);
  m->PlaySound(SoundID::WOOD_IN);
  EXPECT_EQ(Rec(w).Of(Kind::OneShot, "Sounds/WoodIn").size(), 1u);
}

TEST_F(AudioManagerTest, HapticsOnlyWithTheVibrationSwitchOn) {
  // Leaves the recorder in use with nothing played yet; the same call at the end keeps these
  // patterns out of later tests.
  engine::Haptics::SetBackend(nullptr);
  DataManager::SetVibrationStatus(0);
  VibrationManager::PlaySnapInGrid();
  VibrationManager::PlaySuccessPassBridge();
  VibrationManager::PlayBridgeBreak();
  EXPECT_TRUE(engine::Haptics::recording()->played().empty());
  DataManager::SetVibrationStatus(1);
  VibrationManager::PlaySnapInGrid();
  VibrationManager::PlaySuccessPassBridge();
  VibrationManager::PlayBridgeBreak();
  using P = engine::HapticPattern;
  // Exactly three entries in call order: this ties each event to its pattern and shows that the
  // calls made while the switch was off were not kept for later.
  EXPECT_EQ(engine::Haptics::recording()->played(), (std::vector<P>{P::MediumImpact, P::Success, P::Failure}));
  engine::Haptics::SetBackend(nullptr);
}

TEST_F(AudioManagerTest, EachPlayPicksAClipOfTheListAtRandomFromTheSeededGenerator) {
  auto run = [&](uint32_t seed) {
    engine::World w;
    // Seeded before Open, so any number drawn while the manager starts also comes from this seed
    // and two runs stay in step.
    w.SeedRandom(seed);
    AudioManager* m = Open(w);
    m->audioSounds[SoundID::WATER_SPLASH].audioClips = {"Sounds/A", "Sounds/B", "Sounds/C"};
    Rec(w).Clear();
    for (int i = 0; i < 300; ++i) m->PlaySound(SoundID::WATER_SPLASH);
    std::vector<std::string> picked;
    for (auto& r : Rec(w).Of(Kind::OneShot)) picked.push_back(r.clip);
    return picked;
  };
  const auto picked = run(7);
  ASSERT_EQ(picked.size(), 300u);
  std::map<std::string, int> counts;
  for (auto& c : picked) ++counts[c];
  EXPECT_EQ(counts.size(), 3u);
  // An even pick has a standard deviation of about 8 here (the root of 300 × 1/3 × 2/3), so 60
  // lies nearly five deviations below the mean. The seed is fixed, so the outcome does not vary
  // between runs.
  for (auto& [clip, n] : counts) EXPECT_GT(n, 60) << clip;  // about 100 each
  EXPECT_EQ(run(7), picked);
  EXPECT_NE(run(8), picked);
}

// The scene's own manager: every identifier has clips, every clip a recipe that sounds.
TEST_F(AudioManagerTest, TheShippedManagerGivesEveryIdentifierASoundingClipAndLoopsTheMusic) {
  engine::World w;
  engine::SceneObject* tpl = engine::Resources::Load("Gameplay/AudioManager");
  ASSERT_NE(tpl, nullptr);
  auto* m = tpl->GetComponent<AudioManager>();
  ASSERT_NE(m, nullptr);
  // Relies on identifiers being numbered from 0 without gaps; a new one without clips in the
  // template fails here under its own name.
  for (int i = 0; i < Spanfolk::Gameplay::kSoundIDCount; ++i) {
    const auto id = static_cast<SoundID>(i);
    SCOPED_TRACE(Spanfolk::Gameplay::SoundIDName(id));
    ASSERT_TRUE(m->audioSounds.count(id));
    ASSERT_FALSE(m->audioSounds.at(id).audioClips.empty());
    for (auto& clip : m->audioSounds.at(id).audioClips) {
      EXPECT_EQ(clip.rfind("Sounds/", 0), 0u) << clip << " would not be synthesised with the others when the device opens";
      std::string error;
      auto made = engine::SoundBank::Synthesize(clip, engine::SoundSynth::kDefaultRate, &error);
      ASSERT_TRUE(made) << clip << ": " << error;
      // A looping effect would never end by itself, so effects must not loop, while the music
      // further down must.
      EXPECT_FALSE(made->loop) << clip;
      EXPECT_FALSE(made->samples.empty()) << clip;
    }
  }
  EXPECT_GE(m->bgMusics.size(), 2u);
  EXPECT_LE(m->bgMusics.size(), 3u);
  // A copy, so that adding the happy track leaves the loaded template's own list alone.
  std::vector<engine::AudioClip> music = m->bgMusics;
  music.push_back(m->happyBG);
  for (auto& clip : music) {
    EXPECT_EQ(clip.rfind("Music/", 0), 0u) << clip;
    std::string error;
    auto made = engine::SoundBank::Synthesize(clip, engine::SoundSynth::kDefaultRate, &error);
    ASSERT_TRUE(made) << clip << ": " << error;
    EXPECT_TRUE(made->loop) << clip;
  }
}

// The same rules on the sound device (SDL's dummy driver: real mixing, no sound card).
TEST_F(AudioManagerTest, OnTheDeviceTooTheSwitchesSetTheVolumesAndTheHeroChannelCutsItselfOff) {
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  struct Case {
    int sound, music;
  };
  for (Case c : {Case{1, 1}, Case{0, 1}, Case{1, 0}}) {
    SCOPED_TRACE(testing::Message() << "sound " << c.sound << " music " << c.music);
    DataManager::SetSoundStatus(c.sound);
    DataManager::SetMusicStatus(c.music);
    engine::World w;
    // Opened before the manager is instantiated and stepped, so the music it starts already goes
    // to the mixer.
    ASSERT_TRUE(engine::OpenAudioDevice(w));
    // A cast to a reference throws if another backend is in place, so the test cannot go on with
    // the wrong one.
    auto& mixer = dynamic_cast<engine::MixerAudioBackend&>(w.GetSystem<engine::AudioSystem>().backend());
    auto* m = w.Instantiate(*engine::Resources::Load("Gameplay/AudioManager"))->GetComponent<AudioManager>();
    w.Step(0.02f);

    auto music = mixer.VoicesOf(m->bgAudio->GetInstanceID());
    ASSERT_EQ(music.size(), 1u);
    EXPECT_TRUE(music[0].loop);
    // The tolerance is one step of 1/128: 0.8 kept in whole 128ths would be 102/128, about 0.797.
    EXPECT_NEAR(music[0].volume, 0.8f * c.music, 1.0f / 128);

    m->PlaySound(SoundID::ALLIGATOR_ROAR, 0.5f);
    m->PlaySound(SoundID::WATER_SPLASH);
    auto shared = mixer.VoicesOf(m->soundAudio->GetInstanceID());
    ASSERT_EQ(shared.size(), 2u);  // overlapping
    EXPECT_NEAR(shared[0].volume, 0.5f * c.sound, 1.0f / 128);
    EXPECT_NEAR(shared[1].volume, 1.0f * c.sound, 1.0f / 128);

    m->PlayCharacterSound(SoundID::BRIDGE_WALKING);
    m->PlayCharacterSound(SoundID::CHARACTER_SAD);
    auto hero = mixer.VoicesOf(m->playerAudio->GetInstanceID());
    // Two hero sounds were played but one voice is left, and it is the later one.
    ASSERT_EQ(hero.size(), 1u);
    EXPECT_EQ(hero[0].clip, "Sounds/Sad");
    EXPECT_NEAR(hero[0].volume, 1.0f * c.sound, 1.0f / 128);
    m->PlayerStopSound();
    EXPECT_TRUE(mixer.VoicesOf(m->playerAudio->GetInstanceID()).empty());
  }
  ::unsetenv("SDL_AUDIODRIVER");
}

// The real scene on the device: level 1 played through to the win, its sounds synthesised and mixed.
TEST_F(AudioManagerTest, ALevelPlaysThroughOnTheDeviceWithEverySoundFound) {
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  DataManager::SetSoundStatus(1);
  DataManager::SetMusicStatus(1);
  std::string why;
  auto solution = Spanfolk::Gameplay::Development::LoadSolutionFile(
      (engine::AssetStore::Root() / "Solutions" / "Level1.json").string(), &why);
  ASSERT_TRUE(solution) << why;
  // Declared outside the world's block, so it also catches what is logged while the world quits
  // and is destroyed.
  engine::LogCapture log;
  {
    engine::World w(std::make_unique<engine::ManualClock>());
    ASSERT_TRUE(engine::OpenAudioDevice(w));
    auto& mixer = dynamic_cast<engine::MixerAudioBackend&>(w.GetSystem<engine::AudioSystem>().backend());
    Spanfolk::Gameplay::Development::HeadlessPlayer player(w);
    auto result = player.Play(1, *solution);
    EXPECT_TRUE(result.won) << result.error;
    bool musicLoops = false;
    // Looks for a looping voice with a music clip, since effects may still be sounding when the
    // level is won.
    for (auto& v : mixer.Voices()) musicLoops |= v.loop && v.clip.rfind("Music/", 0) == 0;
    EXPECT_TRUE(musicLoops);
    w.Quit();
  }
  for (auto& e : log.entries()) {
    // Keeps only messages that begin with a clip path or the sound prefix; errors on other
    // subjects do not fail this test.
    const bool aboutSound = e.message.rfind("Sounds/", 0) == 0 || e.message.rfind("Music/", 0) == 0 ||
                            e.message.rfind("Sound:", 0) == 0;
    EXPECT_FALSE(e.type == engine::LogType::Error && aboutSound) << e.message;
  }
  ::unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
