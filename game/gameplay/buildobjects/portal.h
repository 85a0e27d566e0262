#pragma once
// A portal pair of a stage. Only the gates' looks, which the stage switches, are here.
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/reflect/type_info.h"
#include "engine/render/sprite_renderer.h"

namespace Spanfolk::Gameplay::BuildObjects {

class Portal : public engine::Behaviour {
 public:
  engine::Ref<engine::SceneObject> portalIn;
  engine::Ref<engine::SceneObject> portalOut;
  engine::Ref<engine::SpriteRenderer> sprRenderGateIn;
  engine::Ref<engine::SpriteRenderer> sprRenderGateOut;
  engine::Sprite spr_gateLock;
  engine::Sprite spr_gateOpenIn;
  engine::Sprite spr_gateOpenOut;
  engine::Sprite spr_PortalLockPoint;
  engine::Sprite spr_PortalOpenPoint;

  // Lock sprites on both gates while no walkable road exists, open ones after.
  void ChangeGateColor(bool isLock);

  static void Reflect(engine::Fields<Portal>& f) {
    f.Field("portalIn", &Portal::portalIn)
        .Field("portalOut", &Portal::portalOut)
        .Field("sprRenderGateIn", &Portal::sprRenderGateIn)
        .Field("sprRenderGateOut", &Portal::sprRenderGateOut)
        .Field("spr_PortalLockPoint", &Portal::spr_PortalLockPoint)
        .Field("spr_PortalOpenPoint", &Portal::spr_PortalOpenPoint);
  }
};

}  // namespace Spanfolk::Gameplay::BuildObjects
