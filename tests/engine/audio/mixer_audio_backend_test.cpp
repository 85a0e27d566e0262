// The device path, on SDL's dummy driver: the mixer really mixes, but no sound card is needed.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/audio/audio_source.h"
#include "engine/audio/mixer_audio_backend.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "test_support.h"

namespace {

using engine::MixerAudioBackend;

class MixerTest : public ::testing::Test {
 protected:
  // Runs before any test opens the device, because SDL reads the driver name from the environment
  // when its audio starts. The last clip has text where a number belongs, so every Open also meets
  // one clip that cannot be made.
  void SetUp() override {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    assets.Write("Resources/Sounds/Knock.json", R"({"length": 2, "layers": [{"wave": "sine", "freq": 500}]})");
    assets.Write("Resources/Sounds/Tap.json", R"({"length": 2, "layers": [{"wave": "noise"}]})");
    assets.Write("Resources/Music/Tune.json", R"({"loop": true, "length": 1, "layers": [{"wave": "triangle", "notes": "C4 E4"}]})");
    assets.Write("Resources/Sounds/Broken.json", R"({"length": "long"})");
  }
  // The variable belongs to the process, so it is removed to keep later tests from inheriting it,
  // including the bad name one test sets.
  void TearDown() override { ::unsetenv("SDL_AUDIODRIVER"); }

  // Returns null if the device does not open or the backend is of another type. The pointer leads
  // into the world's AudioSystem, so it must not be used after the world is gone.
  MixerAudioBackend* Open(engine::World& w) {
    if (!engine::OpenAudioDevice(w)) return nullptr;
    return dynamic_cast<MixerAudioBackend*>(&w.GetSystem<engine::AudioSystem>().backend());
  }
  engine::AudioSource* Source(engine::World& w, const char* name) {
    return w.CreateObject(name)->AddComponent<engine::AudioSource>();
  }

  test_support::TempAssets assets;
};

TEST_F(MixerTest, SourcesPlayReplaceOverlapLoopAndStopOnTheDevice) {
  engine::World w;
  MixerAudioBackend* mixer = Open(w);
  ASSERT_NE(mixer, nullptr);
  auto* music = Source(w, "Music");
  auto* effects = Source(w, "Effects");

  music->clip = "Music/Tune";
  music->loop = true;
  music->volume = 0.4f;
  music->Play();
  EXPECT_TRUE(music->isPlaying());
  auto voices = mixer->VoicesOf(music->GetInstanceID());
  ASSERT_EQ(voices.size(), 1u);
  EXPECT_TRUE(voices[0].loop);
  EXPECT_TRUE(voices[0].own);
  // The tolerance leaves room for a volume held in steps of 1/128: 0.4 is 51.2 such steps, and 51
  // of them make about 0.398.
  EXPECT_NEAR(voices[0].volume, 0.4f, 1.0f / 128);

  // Play again replaces the source's own clip rather than stacking it.
  music->clip = "Sounds/Knock";
  music->loop = false;
  music->Play();
  voices = mixer->VoicesOf(music->GetInstanceID());
  ASSERT_EQ(voices.size(), 1u);
  EXPECT_EQ(voices[0].clip, "Sounds/Knock");
  EXPECT_FALSE(voices[0].loop);

  // One-shots overlap each other and leave the source's own clip alone.
  effects->volume = 1;
  effects->PlayOneShot("Sounds/Knock", 0.5f);
  effects->PlayOneShot("Sounds/Tap", 0.25f);
  voices = mixer->VoicesOf(effects->GetInstanceID());
  ASSERT_EQ(voices.size(), 2u);
  // Adding the two volumes makes the check independent of the order of the voices. Each may be off
  // by one step, hence the doubled tolerance.
  EXPECT_NEAR(voices[0].volume + voices[1].volume, 0.75f, 2.0f / 128);
  EXPECT_FALSE(effects->isPlaying());

  // A volume change follows the source's own clip, not the one-shots already playing.
  music->volume = 0.2f;
  effects->volume = 0.1f;
  // New volumes reach the device during a step, not when the field is assigned.
  w.Step(0.02f);
  EXPECT_NEAR(mixer->VoicesOf(music->GetInstanceID()).at(0).volume, 0.2f, 1.0f / 128);
  voices = mixer->VoicesOf(effects->GetInstanceID());
  ASSERT_EQ(voices.size(), 2u);
  EXPECT_NEAR(voices[0].volume + voices[1].volume, 0.75f, 2.0f / 128);

  music->Stop();
  EXPECT_FALSE(music->isPlaying());
  EXPECT_TRUE(mixer->VoicesOf(music->GetInstanceID()).empty());
  // Stopping one source must leave the other's voices alone.
  EXPECT_EQ(mixer->VoicesOf(effects->GetInstanceID()).size(), 2u);
}

TEST_F(MixerTest, ManyOneShotsAtOnceAllFindAChannelAndTheMusicKeepsItsOwn) {
  engine::World w;
  MixerAudioBackend* mixer = Open(w);
  ASSERT_NE(mixer, nullptr);
  auto* music = Source(w, "Music");
  music->clip = "Music/Tune";
  music->loop = true;
  music->Play();
  std::vector<engine::AudioSource*> effects;
  for (int i = 0; i < 100; ++i) {
    // Each one-shot gets its own source, because the same clip started at once on a single source
    // is merged into one voice and the channels would never run out.
    effects.push_back(Source(w, "Effects"));
    effects.back()->PlayOneShot(i % 2 ? "Sounds/Knock" : "Sounds/Tap");
  }
  EXPECT_TRUE(music->isPlaying());
  // 100 one-shots and the music compete for 32 channels. The music keeps one, which leaves 31 for
  // the one-shots, so older ones have to give way to newer ones.
  EXPECT_EQ(mixer->Voices().size(), 32u);
  EXPECT_EQ(mixer->VoicesOf(effects.back()->GetInstanceID()).size(), 1u);  // the newest got a channel
}

TEST_F(MixerTest, TheSameClipStartedManyTimesAtOnceOnOneSourceSoundsOnceAtTheLoudestVolume) {
  engine::World w;
  MixerAudioBackend* mixer = Open(w);
  ASSERT_NE(mixer, nullptr);
  auto* effects = Source(w, "Effects");
  // The loudest value is neither first nor last, so keeping simply the first or the latest volume
  // would fail the check.
  for (float v : {0.3f, 0.9f, 0.5f, 0.9f, 0.2f}) effects->PlayOneShot("Sounds/Knock", v);
  effects->PlayOneShot("Sounds/Tap", 0.4f);
  auto voices = mixer->VoicesOf(effects->GetInstanceID());
  ASSERT_EQ(voices.size(), 2u);
  EXPECT_EQ(voices[0].clip, "Sounds/Knock");
  EXPECT_NEAR(voices[0].volume, 0.9f, 1.0f / 128);
  EXPECT_EQ(voices[1].clip, "Sounds/Tap");
  // Another source's copy of the clip is its own sound.
  Source(w, "Other")->PlayOneShot("Sounds/Knock");
  // Merging stops at the source: two voices on Effects and one on Other.
  EXPECT_EQ(mixer->Voices().size(), 3u);
}

TEST_F(MixerTest, ClipsAreSynthesisedAtOpenAndABrokenOneIsSilentWithOneLine) {
  engine::World w;
  // Captures before the device opens, because the broken clip is reported while the clips are
  // being synthesised.
  engine::LogCapture log;
  MixerAudioBackend* mixer = Open(w);
  ASSERT_NE(mixer, nullptr);
  EXPECT_TRUE(mixer->bank().Contains("Sounds/Knock"));
  EXPECT_TRUE(mixer->bank().Contains("Music/Tune"));
  EXPECT_EQ(log.Count("Sounds/Broken:"), 1u) << log.Joined();
  EXPECT_EQ(log.entries().size(), 1u) << log.Joined();

  auto* src = Source(w, "Effects");
  src->clip = "Sounds/Broken";
  src->Play();
  src->PlayOneShot("Sounds/Missing");
  // A clip that could not be made never starts, so the source must not claim to be playing.
  EXPECT_FALSE(src->isPlaying());
  EXPECT_TRUE(mixer->VoicesOf(src->GetInstanceID()).empty());
  EXPECT_EQ(log.Count("Sounds/Missing:"), 1u);
  // After two clips that gave no sound, the same source must still play a good one.
  src->PlayOneShot("Sounds/Knock");
  EXPECT_EQ(mixer->VoicesOf(src->GetInstanceID()).size(), 1u);
}

TEST_F(MixerTest, WithoutADeviceOneLineThenSilentPlayOnTheRecordingBackend) {
  ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  engine::World w;
  engine::LogCapture log;
  // The failed open leaves the world with a recording backend, so game code can go on playing
  // sounds without checking for a device.
  EXPECT_FALSE(engine::OpenAudioDevice(w));
  ASSERT_EQ(log.entries().size(), 1u);
  EXPECT_NE(log.entries()[0].message.find("no audio device"), std::string::npos) << log.Joined();
  ASSERT_NE(w.GetSystem<engine::AudioSystem>().recording(), nullptr);
  auto* src = Source(w, "Effects");
  src->PlayOneShot("Sounds/Knock");
  EXPECT_EQ(w.GetSystem<engine::AudioSystem>().recording()->records().size(), 1u);
}

TEST_F(MixerTest, TheDeviceClosesWithItsWorldAndOpensAgainForTheNext) {
  // Each world is destroyed at the end of its round, which has to release the device or the second
  // round could not open it.
  for (int run = 0; run < 2; ++run) {
    engine::World w;
    ASSERT_NE(Open(w), nullptr) << "run " << run;
  }
  engine::World first;
  ASSERT_NE(Open(first), nullptr);
  engine::World second;
  engine::LogCapture log;
  // The first world is still alive and holds the device, so the second is turned away with a log
  // line of its own.
  EXPECT_FALSE(engine::OpenAudioDevice(second));
  EXPECT_TRUE(log.Contains("already in use"));
}

TEST_F(MixerTest, InTheBackgroundEverySoundHoldsAndSoundsStartedMeanwhileWait) {
  engine::World w;
  MixerAudioBackend* mixer = Open(w);
  ASSERT_NE(mixer, nullptr);
  auto* music = Source(w, "Music");
  music->clip = "Music/Tune";
  music->loop = true;
  music->Play();
  w.GetSystem<engine::AudioSystem>().SetPaused(true);
  // Started while paused: the sound takes its voice at once but is held with the others, so it is
  // neither lost nor heard early.
  Source(w, "Effects")->PlayOneShot("Sounds/Knock");
  auto voices = mixer->Voices();
  ASSERT_EQ(voices.size(), 2u);
  for (auto& v : voices) EXPECT_TRUE(v.paused) << v.clip;
  // Paused is not the same as finished, so code that waits for the music to end is not misled.
  EXPECT_TRUE(music->isPlaying());
  w.GetSystem<engine::AudioSystem>().SetPaused(false);
  for (auto& v : mixer->Voices()) EXPECT_FALSE(v.paused) << v.clip;
}

}  // namespace
