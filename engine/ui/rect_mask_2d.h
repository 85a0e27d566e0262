#pragma once
// Clips the graphics on this object and below it to this object's rectangle (its screen-aligned
// bounds), for drawing and for touches: a scroll view's viewport. No fields.
#include "engine/core/behaviour.h"
#include "engine/reflect/type_info.h"

namespace engine {

class RectMask2D final : public Behaviour {};

}  // namespace engine
