/*
 * Declares the cast, places and props of the second story, to be filled in from the scene through
 * Reflect. Playing begins in OnPlayingStory, which checks these references and starts the private
 * Play coroutine; Play then drives them by time. An unset reference is allowed and costs the story
 * that one part.
 */
#pragma once
// The second story: the ring, the walk to the girl and the proposal; the boss rams the hero, carries
// the girl off over a bridge that falls apart behind him (its planks are real bodies).
#include <vector>

#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/physics/rigidbody_2d.h"
#include "engine/render/material.h"
#include "engine/render/sprite_renderer.h"
#include "game/cutscene/char_boss.h"
#include "game/cutscene/char_girl.h"
#include "game/cutscene/character_main.h"
#include "game/cutscene/story_base.h"

namespace Spanfolk::Cutscene {

class Story2 : public StoryBase {
 public:
  // Given once to each plank as it is let go, to set it spinning.
  static constexpr float kPlankTorque = 100;

  // The hero twice over: char_boy acts in the first stage with the ring, char_boy2 in the second,
  // from the walk to the end.
  engine::Ref<CharacterMain> char_boy, char_boy2;
  engine::Ref<CharGirl> char_girl;
  engine::Ref<CharBoss> char_boss;
  engine::Ref<engine::SpriteRenderer> renderer_matBlur;
  // Null until OnPlayingStory takes it from renderer_matBlur, and null after that if there is
  // none; the blur ramp then ends at once.
  engine::Material* mat_blur = nullptr;
  engine::Ref<engine::SceneObject> stage1, stage2, background2;
  engine::Ref<engine::SceneObject> anchorPos_charBoy, anchorPos_ring, anchorPos_toGirlPos, anchorPos_passBridge;
  engine::Ref<engine::SpriteRenderer> renderer_fadeBlack, renderer_ring, renderer_ringLight;
  engine::Ref<engine::SceneObject> gr_theProposal;
  // The bridge's planks, released together in one pass, so their order does not matter. An empty
  // list is reported as missing.
  std::vector<engine::Ref<engine::Rigidbody2D>> rb_roads;

  void OnPlayingStory() override;

  static void Reflect(engine::Fields<Story2>& f) {
    // Adds the fields StoryBase lists for itself, which the chain below does not repeat.
    StoryBase::Reflect(f);
    f.Field("char_boy", &Story2::char_boy)
        .Field("char_boy2", &Story2::char_boy2)
        .Field("char_girl", &Story2::char_girl)
        .Field("char_boss", &Story2::char_boss)
        .Field("renderer_matBlur", &Story2::renderer_matBlur)
        .Field("stage1", &Story2::stage1)
        .Field("stage2", &Story2::stage2)
        .Field("background2", &Story2::background2)
        .Field("anchorPos_charBoy", &Story2::anchorPos_charBoy)
        .Field("anchorPos_ring", &Story2::anchorPos_ring)
        .Field("anchorPos_toGirlPos", &Story2::anchorPos_toGirlPos)
        .Field("anchorPos_passBridge", &Story2::anchorPos_passBridge)
        .Field("renderer_fadeBlack", &Story2::renderer_fadeBlack)
        .Field("renderer_ring", &Story2::renderer_ring)
        .Field("renderer_ringLight", &Story2::renderer_ringLight)
        .Field("gr_theProposal", &Story2::gr_theProposal)
        .Field("rb_roads", &Story2::rb_roads);
  }

 private:
  engine::Sequence Play();
};

}  // namespace Spanfolk::Cutscene
