#include "engine/render/sprite_renderer.h"


namespace engine {
SPANFOLK_REGISTER_COMPONENT(SpriteRenderer);
SPANFOLK_REGISTER_COMPONENT(LineRenderer);
}  // namespace engine
