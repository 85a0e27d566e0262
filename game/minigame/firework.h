#pragma once
// A firework: lit like a bomb, it then flies along its own up axis at 10 units a second, leaving a
// small blast every 0.1 units, and explodes like a bomb at its first contact (before launch too).
#include <glm/glm.hpp>

#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/reflect/type_info.h"
#include "game/minigame/explode_item.h"

namespace Spanfolk::MiniGame {

class Firework : public ExplodeItem {
 public:
  static constexpr float kSpeed = 10;
  // Squared distance flown between two trail blasts.
  static constexpr float kTrailStepSq = 0.01f;

  engine::Ref<engine::SceneObject> smallExplode;
  engine::Ref<engine::SceneObject> bigExplode;
  engine::Ref<engine::SceneObject> fx_flyingFuse;
  engine::Ref<engine::SceneObject> fx_explosion;
  bool flying = false;
  bool isOnAction = false;
  glm::vec2 prePos{0};

  void Start() override;
  void Update() override;
  void OnCollisionEnter2D(const engine::Collision2D& collision) override;
  void OnTouchTrigger() override;
  void Launch();
  void Explode();

  static void Reflect(engine::Fields<Firework>& f) {
    f.Field("smallExplode", &Firework::smallExplode)
        .Field("bigExplode", &Firework::bigExplode)
        .Field("fx_flyingFuse", &Firework::fx_flyingFuse)
        .Field("fx_explosion", &Firework::fx_explosion);
  }
};

}  // namespace Spanfolk::MiniGame
