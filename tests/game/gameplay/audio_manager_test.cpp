#include <gtest/gtest.h>

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/platform/haptics.h"
#include "game/gameplay/audio_manager.h"
#include "game/gameplay/vibration_manager.h"
#include "game/home/data_manager.h"
#include "test_support.h"

namespace {

using engine::SoundRecord;
using Kind = engine::SoundRecord::Kind;
using Spanfolk::Gameplay::AudioManager;
using Spanfolk::Gameplay::SoundID;
using Spanfolk::Home::GameManager::DataManager;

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
    m->audioSounds[SoundID::WOOD_IN].audioClips = {};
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
  for (Case c : {Case{1, 1, 1.0f, 0.8f}, Case{0, 1, 0.0f, 0.8f}, Case{1, 0, 1.0f, 0.0f}}) {
    DataManager::SetSoundStatus(c.sound);
    DataManager::SetMusicStatus(c.music);
    engine::World w;
    AudioManager* m = Open(w);
    m->PlaySound(SoundID::WOOD_BREAK, 0.5f);
    m->PlayCharacterSound(SoundID::CHARACTER_SAD);
    auto shots = Rec(w).Of(Kind::OneShot, "Sounds/Break");
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_FLOAT_EQ(shots[0].volume, c.effectVolume * 0.5f) << c.sound;
    auto hero = Rec(w).Of(Kind::Play, "Sounds/Sad");
    ASSERT_EQ(hero.size(), 1u);
    EXPECT_FLOAT_EQ(hero[0].volume, c.effectVolume);
    auto music = Rec(w).Of(Kind::Play);
    ASSERT_GE(music.size(), 1u);
    EXPECT_TRUE(music[0].loop);
    EXPECT_FLOAT_EQ(music[0].volume, c.musicVolume) << c.music;
  }
}

TEST_F(AudioManagerTest, EachSceneOfTheRunPlaysTheNextTrack) {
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
  Rec(w).Clear();
  m->PlaySound(SoundID::WOOD_BREAK, 1.3f);
  m->PlaySound(SoundID::WOOD_BREAK, 1.3f);
  m->PlayCharacterSound(SoundID::BRIDGE_WALKING);
  m->PlayCharacterSound(SoundID::CHARACTER_SAD);

  const auto& r = Rec(w).records();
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
  EXPECT_EQ(log.Count("NOT_A_SOUND"), 1u);
  ASSERT_EQ(m->audioSounds.size(), 1u);
  w.Step(0.02f);
  m->PlaySound(SoundID::WOOD_IN);
  EXPECT_EQ(Rec(w).Of(Kind::OneShot, "Sounds/WoodIn").size(), 1u);
}

TEST_F(AudioManagerTest, HapticsOnlyWithTheVibrationSwitchOn) {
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
  EXPECT_EQ(engine::Haptics::recording()->played(), (std::vector<P>{P::MediumImpact, P::Success, P::Failure}));
  engine::Haptics::SetBackend(nullptr);
}

}  // namespace
