#pragma once
// The gameplay background: a sky sprite tinted per level and fitted to the camera's view whenever the
// view changes (the camera controller calls BackgroundUpdate). It sits under the main camera, so it
// follows every glide. The tinted sprite is a translucent wash between an untinted pale sky (`layers`
// under it) and clouds (`layers` over it), so every tint reads as sky and never as a flat colour.
// A story arc that changes scenery swaps the pale sky under the wash from its first level on
// (`arcSkies` on `arcSkyRenderer`); levels before every entry keep the scene's own sky.
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/scene_object.h"
#include "engine/core/ref.h"
#include "engine/reflect/type_info.h"
#include "engine/render/sprite_renderer.h"

namespace Spanfolk::Gameplay {

// From `fromLevel` on (until a later entry starts) the sky base shows `sprite`.
struct ArcSky {
  int fromLevel = 1;
  std::string sprite;

  static void Reflect(engine::Fields<ArcSky>& f) { f.Field("fromLevel", &ArcSky::fromLevel).Field("sprite", &ArcSky::sprite); }
};

class BackGround : public engine::Behaviour {
 public:
  engine::Ref<engine::SpriteRenderer> spriteRenderer;
  std::vector<std::string> bgColor{"#FFFFFF", "#EA67D7", "#B5DE40", "#F36780"};
  // Untinted sprites drawn with the tinted one and fitted to the view alike.
  std::vector<engine::Ref<engine::SpriteRenderer>> layers;
  engine::Ref<engine::SpriteRenderer> arcSkyRenderer;
  std::vector<ArcSky> arcSkies;

  void Awake() override;
  void Start() override {
    IniColor();
    IniArcSky();
  }

  // Tints the sprite with bgColor[(CurrentLevel + 3) mod 4]; a colour that does not parse gives (0, 0, 0, 0).
  void IniColor();
  // Gives arcSkyRenderer the sky of the current level's arc, if an entry covers it.
  void IniArcSky();
  // The sprite of the entry with the highest fromLevel at or below `level` ("" when none covers it).
  // An entry with an empty sprite or a fromLevel below 1 is refused with one error line and skipped.
  static std::string ArcSkyFor(const std::vector<ArcSky>& skies, int level);
  // The sprite's (and every layer's) drawn size becomes the main camera's view size.
  void BackgroundUpdate();

  static void Reflect(engine::Fields<BackGround>& f) {
    f.Field("spriteRenderer", &BackGround::spriteRenderer)
        .Field("bgColor", &BackGround::bgColor)
        .Field("layers", &BackGround::layers)
        .Field("arcSkyRenderer", &BackGround::arcSkyRenderer)
        .Field("arcSkies", &BackGround::arcSkies);
  }
};

}  // namespace Spanfolk::Gameplay
