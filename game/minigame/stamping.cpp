#include "game/minigame/stamping.h"

namespace Spanfolk::MiniGame {

int Stamping::DoStamping(glm::vec2 position) {
  ++stampsMade;
  const engine::StampPlacement where{position, Size, Angle};
  int changed = 0;
  if (Hit == HitType::All) {
    changed = engine::Destructible::StampAll(Paint, Shape, where, Color, Layers);
  } else if (engine::DestructibleSprite* sprite = engine::Destructible::SampleThrough(position, kFirstThreshold)) {
    changed = sprite->Paint(Paint, Shape, where, Color) > 0 ? 1 : 0;
  }
  if (changed > 0) ++stampsThatCut;
  return changed;
}

SPANFOLK_REGISTER_COMPONENT(Stamping);

}  // namespace Spanfolk::MiniGame
