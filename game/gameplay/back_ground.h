#pragma once
// The gameplay background: a sky sprite tinted per level and fitted to the camera's view whenever the
// view changes (the camera controller calls BackgroundUpdate). It sits under the main camera, so it
// follows every glide.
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

  void Awake() override;
  void Start() override { IniColor(); }

  // Tints the sprite with bgColor[(CurrentLevel + 3) mod 4]; a colour that does not parse gives (0, 0, 0, 0).
  void IniColor();
  // The sprite's drawn size becomes the main camera's view size.
  void BackgroundUpdate();

  static void Reflect(engine::Fields<BackGround>& f) {
    f.Field("spriteRenderer", &BackGround::spriteRenderer).Field("bgColor", &BackGround::bgColor);
  }
};

// An HTML colour: "#RGB", "#RRGGBB", "#RRGGBBAA" or a basic colour name ("red", "white", ...).
bool ParseHtmlColor(const std::string& text, glm::vec4& out);

}  // namespace Spanfolk::Gameplay
