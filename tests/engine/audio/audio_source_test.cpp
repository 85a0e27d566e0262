/*
 * Checks audio sources and haptics through backends that record requests, so nothing has to be
 * heard. An AudioSource on a world's object reaches that world's AudioSystem, whose recording
 * backend lists the play, one-shot, stop and volume records the tests read. Plays and stops are
 * recorded at once, while changes to volume or mute are passed on by World::Step. The haptics
 * backend is shared by the whole process, so its test resets it before and after.
 */
#include <gtest/gtest.h>

#include "engine/audio/audio_source.h"
#include "engine/core/world.h"
#include "engine/platform/haptics.h"

namespace {

using Kind = engine::SoundRecord::Kind;

TEST(AudioSource, PlayReplacesOneShotsOverlapAndStopEndsTheSource) {
  engine::World w;
  auto* src = w.CreateObject("Channel")->AddComponent<engine::AudioSource>();
  auto* rec = w.GetSystem<engine::AudioSystem>().recording();
  ASSERT_NE(rec, nullptr);

  src->PlayOneShot("Sounds/A", 0.5f);
  EXPECT_FALSE(src->isPlaying());  // a one-shot does not make the source's own clip play
  src->clip = "Sounds/Music";
  src->loop = true;
  src->volume = 1.7f;
  src->Play();
  EXPECT_TRUE(src->isPlaying());
  src->Stop();
  EXPECT_FALSE(src->isPlaying());
  src->Stop();  // already silent: nothing more to record

  ASSERT_EQ(rec->records().size(), 3u);
  EXPECT_EQ(rec->records()[0].kind, Kind::OneShot);
  EXPECT_FLOAT_EQ(rec->records()[0].volume, 0.5f);
  EXPECT_EQ(rec->records()[1].kind, Kind::Play);
  EXPECT_TRUE(rec->records()[1].loop);
  EXPECT_FLOAT_EQ(rec->records()[1].volume, 1.0f);  // clamped
  EXPECT_EQ(rec->records()[1].source, src->GetInstanceID());
  EXPECT_EQ(rec->records()[2].kind, Kind::Stop);
}

TEST(AudioSource, DisablingAPlayingSourceStopsIt) {
  engine::World w;
  auto* obj = w.CreateObject("Channel");
  auto* src = obj->AddComponent<engine::AudioSource>();
  src->clip = "Sounds/Loop";
  src->Play();
  // Deactivating the object has to stop the clip, since nobody calls Stop on the source here.
  obj->SetActive(false);
  auto* rec = w.GetSystem<engine::AudioSystem>().recording();
  ASSERT_EQ(rec->Of(Kind::Stop).size(), 1u);
}

TEST(AudioSource, AVolumeOrMuteChangeOnAPlayingClipReachesTheBackendWithinTheFrame) {
  engine::World w;
  auto* src = w.CreateObject("Music")->AddComponent<engine::AudioSource>();
  auto* rec = w.GetSystem<engine::AudioSystem>().recording();
  src->clip = "Music/Loop";
  src->loop = true;
  src->PlayOneShot("Sounds/Tick", 1);
  src->Play();
  w.Step(0.02f);
  // The volume sent along with Play does not count as a change.
  EXPECT_TRUE(rec->Of(Kind::Volume).empty());  // nothing changed

  src->volume = 0.3f;
  w.Step(0.02f);
  // The second step with the same volume must add no record, so a change is sent once and not
  // every frame.
  w.Step(0.02f);
  src->mute = true;
  w.Step(0.02f);
  auto changes = rec->Of(Kind::Volume);
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_FLOAT_EQ(changes[0].volume, 0.3f);
  // Muting reaches the backend as a volume of 0, while the source's own volume field stays at 0.3.
  EXPECT_FLOAT_EQ(changes[1].volume, 0.0f);
  EXPECT_EQ(changes[0].source, src->GetInstanceID());
  EXPECT_TRUE(src->isPlaying());

  src->Stop();
  src->mute = false;
  w.Step(0.02f);
  EXPECT_EQ(rec->Of(Kind::Volume).size(), 2u);  // a silent source is no longer followed
}

TEST(AudioSource, LongSilentPlayKeepsOnlyTheNewestRecordsAndStillKnowsWhatPlays) {
  engine::World w;
  auto* music = w.CreateObject("Music")->AddComponent<engine::AudioSource>();
  auto* effects = w.CreateObject("Effects")->AddComponent<engine::AudioSource>();
  auto* rec = w.GetSystem<engine::AudioSystem>().recording();
  music->clip = "Music/Loop";
  music->Play();
  // Enough one-shots to push the music's Play record out of the list. The backend must therefore
  // know what is playing without searching its records.
  for (size_t i = 0; i < engine::RecordingAudioBackend::kMaxRecords + 100; ++i) effects->PlayOneShot("Sounds/Tick");
  EXPECT_LE(rec->records().size(), engine::RecordingAudioBackend::kMaxRecords);
  EXPECT_EQ(rec->records().back().clip, "Sounds/Tick");
  EXPECT_TRUE(music->isPlaying());
  music->Stop();
  EXPECT_FALSE(music->isPlaying());
}

TEST(Haptics, RecordingBackendKeepsThePatternsInOrder) {
  engine::Haptics::SetBackend(nullptr);
  engine::Haptics::Play(engine::HapticPattern::Success);
  engine::Haptics::Play(engine::HapticPattern::Failure);
  ASSERT_NE(engine::Haptics::recording(), nullptr);
  EXPECT_EQ(engine::Haptics::recording()->played(),
            (std::vector<engine::HapticPattern>{engine::HapticPattern::Success, engine::HapticPattern::Failure}));
  engine::Haptics::SetBackend(nullptr);
}

}  // namespace
