#pragma once
// The gameplay background: a sky sprite tinted per level and fitted to the camera's view whenever the
// view changes (the camera controller calls BackgroundUpdate). It sits under the main camera, so it
// follows every glide. The tinted sprite is a translucent wash between an untinted pale sky (`layers`
// under it) and clouds (`layers` over it), so every tint reads as sky and never as a flat colour.
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/scene_object.h"
#include "engine/core/ref.h"
#include "engine/reflect/type_info.h"
#include "engine/render/sprite_renderer.h"

namespace Spanfolk::Gameplay {

class BackGround : public engine::Behaviour {
 public:
  engine::Ref<engine::SpriteRenderer> spriteRenderer;
  std::vector<std::string> bgColor{"#FFFFFF", "#EA67D7", "#B5DE40", "#F36780"};
  // Untinted sprites drawn with the tinted one and fitted to the view alike.
  std::vector<engine::Ref<engine::SpriteRenderer>> layers;

  void Awake() override;
  void Start() override { IniColor(); }

  // Tints the sprite with bgColor[(CurrentLevel + 3) mod 4]; a colour that does not parse gives (0, 0, 0, 0).
  void IniColor();
  // The sprite's (and every layer's) drawn size becomes the main camera's view size.
  void BackgroundUpdate();

  static void Reflect(engine::Fields<BackGround>& f) {
    f.Field("spriteRenderer", &BackGround::spriteRenderer)
        .Field("bgColor", &BackGround::bgColor)
        .Field("layers", &BackGround::layers);
  }
};

}  // namespace Spanfolk::Gameplay
