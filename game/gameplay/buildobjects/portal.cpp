#include "game/gameplay/buildobjects/portal.h"


namespace Spanfolk::Gameplay::BuildObjects {

void Portal::ChangeGateColor(bool isLock) {
  if (sprRenderGateIn) sprRenderGateIn->sprite = isLock ? spr_gateLock : spr_gateOpenIn;
  if (sprRenderGateOut) sprRenderGateOut->sprite = isLock ? spr_gateLock : spr_gateOpenOut;
}

SPANFOLK_REGISTER_COMPONENT(Portal);

}  // namespace Spanfolk::Gameplay::BuildObjects
