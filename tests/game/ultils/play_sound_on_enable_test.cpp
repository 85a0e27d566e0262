// Sounds that come with an effect's appearance: played from the effect's own source at the player's
// sound setting, again each time the object shows, and one error line for an object without a source.
#include "game/ultils/play_sound_on_enable.h"

#include <gtest/gtest.h>

#include "engine/assets/asset_store.h"
#include "engine/audio/audio_backend.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/home/data_manager.h"
#include "test_support.h"

namespace {

using engine::SoundRecord;
using Spanfolk::Home::GameManager::DataManager;

// Each test brings a prefab copy or a bare object to life in a World of its own and reads the
// outcome back from the audio record. The backend only records, so the volume and number of plays
// can be checked exactly.
class PlaySoundOnEnableTest : public test_support::DataFolderTest {
 protected:
  engine::World w{std::make_unique<engine::ManualClock>()};
  engine::RecordingAudioBackend& Rec() { return *w.GetSystem<engine::AudioSystem>().recording(); }
  // A missing prefab is reported here with its path, yet the test goes on; callers must assert on
  // the result before using it.
  engine::SceneObject* Copy(const char* path) {
    engine::SceneObject* tpl = engine::Resources::Load(path);
    EXPECT_TRUE(tpl) << path;
    return tpl ? w.Instantiate(*tpl, glm::vec3(0), glm::vec3(0)) : nullptr;
  }
};

TEST_F(PlaySoundOnEnableTest, TheBigBlastSoundsAtTheSoundSetting) {
  for (int sound : {1, 0}) {
    DataManager::SetSoundStatus(sound);
    // The first pass's copy stays in the world, so its play is wiped to keep the count of one for
    // this pass alone.
    Rec().Clear();
    ASSERT_TRUE(Copy("Minigame/Items/FxExplosion"));
    w.Step(0.02f);
    const auto plays = Rec().Of(SoundRecord::Kind::Play, "Sounds/BombBlast");
    ASSERT_EQ(plays.size(), 1u) << "sound " << sound;
    // With the setting at 0 the play is still recorded, at volume 0: the setting scales the sound
    // and does not skip it.
    EXPECT_FLOAT_EQ(plays[0].volume, static_cast<float>(sound));
  }
}

TEST_F(PlaySoundOnEnableTest, TheFireworksFuseHissesOnlyOnceLitAndAgainWhenShownAgain) {
  DataManager::SetSoundStatus(1);
  engine::SceneObject* firework = Copy("Minigame/Items/Firework");
  ASSERT_TRUE(firework);
  engine::Transform* fuseAt = firework->transform().Find("FlyingFuse");
  ASSERT_TRUE(fuseAt);
  engine::SceneObject* fuse = &fuseAt->gameObject();
  w.Step(0.02f);
  EXPECT_TRUE(Rec().Of(SoundRecord::Kind::Play, "Sounds/FuseHiss").empty());
  fuse->SetActive(true);
  w.Step(0.02f);
  ASSERT_EQ(Rec().Of(SoundRecord::Kind::Play, "Sounds/FuseHiss").size(), 1u);
  EXPECT_FLOAT_EQ(Rec().Of(SoundRecord::Kind::Play, "Sounds/FuseHiss")[0].volume, 0.8f);
  // No step comes between hiding and showing, so the second play must come from the activation
  // itself. The record was not cleared, hence two in all.
  fuse->SetActive(false);
  fuse->SetActive(true);
  EXPECT_EQ(Rec().Of(SoundRecord::Kind::Play, "Sounds/FuseHiss").size(), 2u);
}

TEST_F(PlaySoundOnEnableTest, WithoutASourceOneErrorLineAndSilence) {
  engine::LogCapture log;
  engine::SceneObject* obj = w.CreateObject("Mute");
  obj->AddComponent<Spanfolk::Ultils::PlaySoundOnEnable>();
  obj->SetActive(false);
  obj->SetActive(true);
  w.Step(0.02f);
  EXPECT_EQ(log.Count("no AudioSource"), 1u);
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "no AudioSource"));
  EXPECT_TRUE(Rec().Of(SoundRecord::Kind::Play).empty());
}

}  // namespace
