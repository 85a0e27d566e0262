// A backend that opens on another thread: sound goes to the recording backend until it is ready, then
// what would still sound moves over (looping clips, recent clips and one-shots) and the rest is dropped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <future>

#include "engine/audio/audio_source.h"
#include "engine/audio/mixer_audio_backend.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "test_support.h"

namespace {

using engine::AudioBackend;
using engine::AudioSystem;
using engine::RecordingAudioBackend;
using Kind = engine::SoundRecord::Kind;

engine::AudioSource* Source(engine::World& w, const char* name) {
  return w.CreateObject(name)->AddComponent<engine::AudioSource>();
}

// Runs frames of 0.05 s of game time.
void Frames(engine::World& w, int n) {
  for (int i = 0; i < n; ++i) w.Step(0.05f);
}

TEST(PendingAudioBackend, WhatStillSoundsMovesOverWhenReadyAndTheRestIsDropped) {
  engine::World w(std::make_unique<engine::ManualClock>());
  auto& audio = w.GetSystem<AudioSystem>();
  std::promise<std::unique_ptr<AudioBackend>> opened;
  audio.SetBackendWhenReady(opened.get_future());

  auto* music = Source(w, "Music");
  music->clip = "Music/Tune";
  music->loop = true;
  music->Play();
  auto* voice = Source(w, "Voice");
  voice->clip = "Sounds/Hello";
  voice->Play();                     // not looping, and long ago by the time the device opens
  Source(w, "Tap")->PlayOneShot("Sounds/Tap");  // long ago
  auto* door = Source(w, "Door");
  door->clip = "Sounds/Creak";
  door->loop = true;
  door->Play();
  door->Stop();                      // stopped before the device opened
  Frames(w, 10);
  EXPECT_TRUE(audio.backendPending());
  music->volume = 0.3f;              // its latest volume is the one that moves over
  auto* click = Source(w, "Click");
  click->PlayOneShot("Sounds/Click", 0.5f);  // just now
  Frames(w, 1);

  auto device = std::make_unique<RecordingAudioBackend>();
  RecordingAudioBackend* dev = device.get();
  opened.set_value(std::move(device));
  Frames(w, 1);  // taken over at the start of the frame
  EXPECT_FALSE(audio.backendPending());
  ASSERT_EQ(&audio.backend(), dev);
  ASSERT_EQ(dev->records().size(), 2u);
  EXPECT_EQ(dev->records()[0].kind, Kind::Play);
  EXPECT_EQ(dev->records()[0].source, music->GetInstanceID());
  EXPECT_TRUE(dev->records()[0].loop);
  EXPECT_FLOAT_EQ(dev->records()[0].volume, 0.3f);
  EXPECT_EQ(dev->records()[1].kind, Kind::OneShot);
  EXPECT_EQ(dev->records()[1].clip, "Sounds/Click");
  EXPECT_TRUE(music->isPlaying());
  EXPECT_FALSE(door->isPlaying());

  // From now on sound goes to the new backend only.
  door->Play();
  EXPECT_EQ(dev->records().back().source, door->GetInstanceID());
}

TEST(PendingAudioBackend, NoBackendKeepsTheRecordingOneAndAPauseCarriesOver) {
  for (bool gotOne : {false, true}) {
    SCOPED_TRACE(gotOne ? "opened" : "not opened");
    engine::World w(std::make_unique<engine::ManualClock>());
    auto& audio = w.GetSystem<AudioSystem>();
    std::promise<std::unique_ptr<AudioBackend>> opened;
    audio.SetBackendWhenReady(opened.get_future());
    auto* music = Source(w, "Music");
    music->clip = "Music/Tune";
    music->loop = true;
    music->Play();
    audio.SetPaused(true);
    RecordingAudioBackend* before = audio.recording();
    opened.set_value(gotOne ? std::make_unique<RecordingAudioBackend>() : nullptr);
    audio.TakePendingBackend(/*wait=*/true);
    EXPECT_FALSE(audio.backendPending());
    EXPECT_EQ(audio.recording() == before, !gotOne);
    EXPECT_TRUE(music->isPlaying());
  }
}

class PendingMixerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    assets.Write("Resources/Music/Tune.json", R"({"loop": true, "length": 1, "layers": [{"wave": "triangle", "notes": "C4 E4"}]})");
  }
  void TearDown() override { ::unsetenv("SDL_AUDIODRIVER"); }
  test_support::TempAssets assets;
};

TEST_F(PendingMixerTest, TheDeviceOpensOnAWorkerAndTheMusicStartedMeanwhilePlaysOnIt) {
  engine::World w(std::make_unique<engine::ManualClock>());
  engine::OpenAudioDeviceInBackground(w);
  auto* music = Source(w, "Music");
  music->clip = "Music/Tune";
  music->loop = true;
  music->Play();
  auto& audio = w.GetSystem<AudioSystem>();
  audio.TakePendingBackend(/*wait=*/true);
  auto* mixer = dynamic_cast<engine::MixerAudioBackend*>(&audio.backend());
  ASSERT_NE(mixer, nullptr);
  auto voices = mixer->VoicesOf(music->GetInstanceID());
  ASSERT_EQ(voices.size(), 1u);
  EXPECT_TRUE(voices[0].loop);
}

TEST_F(PendingMixerTest, WithoutADeviceOneLineAndAWorldGoingAwayWaitsForTheWorker) {
  ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  engine::LogCapture log;
  {
    engine::World w(std::make_unique<engine::ManualClock>());
    engine::OpenAudioDeviceInBackground(w);
    w.GetSystem<AudioSystem>().TakePendingBackend(/*wait=*/true);
    EXPECT_NE(w.GetSystem<AudioSystem>().recording(), nullptr);
  }
  EXPECT_EQ(log.Count("no audio device"), 1u) << log.Joined();
  // Left pending: the World's end waits for the worker, and the device is free for the next one.
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  { engine::World w; engine::OpenAudioDeviceInBackground(w); }
  engine::World next;
  EXPECT_TRUE(engine::OpenAudioDevice(next));
}

}  // namespace
