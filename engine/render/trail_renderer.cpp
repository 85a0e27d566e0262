#include "engine/render/trail_renderer.h"

namespace engine {

SPANFOLK_REGISTER_COMPONENT(TrailRenderer);

}  // namespace engine
