#pragma once
// On a stage's bank holder: the deepest ground and water art (bank fills, their edges, the river bed)
// reaches down to the bottom of the camera's view, whatever the screen's shape. A tall screen frames a
// stage with more view below it than the art was authored for; without this the sky shows under the
// ground. The art only grows, in whole tiles, so the pattern keeps its place and is rasterised once
// per size.
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/reflect/type_info.h"
#include "engine/render/sprite_renderer.h"

namespace Spanfolk::Gameplay {

class GroundFill : public engine::Behaviour {
 public:
  // Art whose bottom edge lies within this of the lowest one counts as the deepest layer.
  static constexpr float kDeepSlack = 3.0f;
  // How far past the view's bottom the art reaches (a glide may move the view before the next check).
  static constexpr float kMargin = 1.0f;

  void Start() override;
  void LateUpdate() override;

  static void Reflect(engine::Fields<GroundFill>&) {}

 private:
  // World y of a renderer's bottom edge (the art stands upright).
  static float BottomOf(const engine::SpriteRenderer& r);

  std::vector<engine::Ref<engine::SpriteRenderer>> deep_;
};

}  // namespace Spanfolk::Gameplay
