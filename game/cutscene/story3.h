#pragma once
// The third story: the boss comes back on his balloons while the two kiss, lifts the hero off the
// ground in fright and runs off with the girl again.
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "game/cutscene/char_boss.h"
#include "game/cutscene/char_girl.h"
#include "game/cutscene/character_main.h"
#include "game/cutscene/story_base.h"

namespace Spanfolk::Cutscene {

class Story3 : public StoryBase {
 public:
  engine::Ref<CharacterMain> char_boy;
  engine::Ref<CharGirl> char_girl;
  engine::Ref<CharBoss> char_boss;
  engine::Ref<engine::SceneObject> anchorPos_bossGoingIn, anchorPos_playFlying;

  void OnPlayingStory() override;

  static void Reflect(engine::Fields<Story3>& f) {
    StoryBase::Reflect(f);
    f.Field("char_boy", &Story3::char_boy)
        .Field("char_girl", &Story3::char_girl)
        .Field("char_boss", &Story3::char_boss)
        .Field("anchorPos_bossGoingIn", &Story3::anchorPos_bossGoingIn)
        .Field("anchorPos_playFlying", &Story3::anchorPos_playFlying);
  }

 private:
  engine::Sequence Play();
};

}  // namespace Spanfolk::Cutscene
