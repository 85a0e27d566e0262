#pragma once
// The first story: the hero's money problem and his idea. A street seen close up, his room with the
// calendar and the love letter, then his thoughts in four bubbles over a blurred room.
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/render/material.h"
#include "engine/render/sprite_renderer.h"
#include "game/cutscene/character_main.h"
#include "game/cutscene/story_base.h"

namespace Spanfolk::Cutscene {

class Story1 : public StoryBase {
 public:
  engine::Ref<engine::SceneObject> stage1, stage2, stage3;
  engine::Ref<engine::SceneObject> zoomStartAnchor, zoomEndAnchor, zoomAnchor_calenderDate, posAnchor_lovePaper,
      anchorPos_boyGoIn;
  engine::Ref<engine::SceneObject> obj_lovePaper, obj_lovePaperEffect;
  engine::Ref<CharacterMain> char_boy;
  engine::Ref<engine::SpriteRenderer> renderer_blur;
  engine::Material* mat_blur = nullptr;  // renderer_blur's own material, taken when the blur starts
  engine::Ref<engine::SceneObject> gr_whatToBy, gr_buyDiamon, gr_noMoney, gr_miningIdea;

  void Start() override;
  void SetUpBeforePlayingStory() override;
  void OnPlayingStory() override;

  static void Reflect(engine::Fields<Story1>& f) {
    StoryBase::Reflect(f);
    f.Field("stage1", &Story1::stage1)
        .Field("stage2", &Story1::stage2)
        .Field("stage3", &Story1::stage3)
        .Field("zoomStartAnchor", &Story1::zoomStartAnchor)
        .Field("zoomEndAnchor", &Story1::zoomEndAnchor)
        .Field("zoomAnchor_calenderDate", &Story1::zoomAnchor_calenderDate)
        .Field("posAnchor_lovePaper", &Story1::posAnchor_lovePaper)
        .Field("anchorPos_boyGoIn", &Story1::anchorPos_boyGoIn)
        .Field("obj_lovePaper", &Story1::obj_lovePaper)
        .Field("obj_lovePaperEffect", &Story1::obj_lovePaperEffect)
        .Field("char_boy", &Story1::char_boy)
        .Field("renderer_blur", &Story1::renderer_blur)
        .Field("gr_whatToBy", &Story1::gr_whatToBy)
        .Field("gr_buyDiamon", &Story1::gr_buyDiamon)
        .Field("gr_noMoney", &Story1::gr_noMoney)
        .Field("gr_miningIdea", &Story1::gr_miningIdea);
  }

 private:
  engine::Sequence Play();
  engine::Sequence ThoughtBubble(engine::Ref<engine::SceneObject> group, void (CharacterMain::*reaction)());
};

// The blur ramp of stories 1 and 2: "_BumpAmt" to 128, then "_Size" from 0 up to 1.8 in 36 steps of
// 0.05 spread over `duration`.
engine::Sequence TurnOnBlur(engine::Material* material, float duration);

}  // namespace Spanfolk::Cutscene
