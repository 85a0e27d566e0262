#pragma once
// A bomb: a touch or a blast lights its fuse once; it jitters for half a second and explodes, setting
// off every explosive within 1.5 units.
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/reflect/type_info.h"
#include "game/minigame/explode_item.h"

namespace Spanfolk::MiniGame {

class Bomb : public ExplodeItem {
 public:
  bool isOnAction = false;
  engine::Ref<engine::SceneObject> bigExplode;
  engine::Ref<engine::SceneObject> fx_explosion;

  void Start() override;
  void OnTouchTrigger() override;
  void Explode();

  static void Reflect(engine::Fields<Bomb>& f) {
    f.Field("bigExplode", &Bomb::bigExplode).Field("fx_explosion", &Bomb::fx_explosion);
  }
};

}  // namespace Spanfolk::MiniGame
