#pragma once
// The fourth story: the boss lies beaten and the two jump for joy, until a flying saucer's light
// takes the boss up and an alien drops down, roars and runs off with the girl. It ends, like the
// others, by marking itself seen and going back to the level.
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/render/sprite_renderer.h"
#include "game/cutscene/char_boss.h"
#include "game/cutscene/char_boss_alien.h"
#include "game/cutscene/char_girl.h"
#include "game/cutscene/character_main.h"
#include "game/cutscene/story_base.h"

namespace Spanfolk::Cutscene {

class Story4 : public StoryBase {
 public:
  engine::Ref<CharacterMain> char_boy;
  engine::Ref<CharGirl> char_girl;
  engine::Ref<CharBoss> char_boss;
  engine::Ref<CharBossAlien> char_bossAlien;
  engine::Ref<engine::SceneObject> anchorPos_bossFlying;
  engine::Ref<engine::SpriteRenderer> renderLightUFO;

  void Start() override;
  void SetUpBeforePlayingStory() override;
  void OnPlayingStory() override;

  static void Reflect(engine::Fields<Story4>& f) {
    StoryBase::Reflect(f);
    f.Field("char_boy", &Story4::char_boy)
        .Field("char_girl", &Story4::char_girl)
        .Field("char_boss", &Story4::char_boss)
        .Field("char_bossAlien", &Story4::char_bossAlien)
        .Field("anchorPos_bossFlying", &Story4::anchorPos_bossFlying)
        .Field("renderLightUFO", &Story4::renderLightUFO);
  }

 private:
  engine::Sequence Play();
};

}  // namespace Spanfolk::Cutscene
