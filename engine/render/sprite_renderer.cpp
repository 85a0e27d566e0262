#include "engine/render/sprite_renderer.h"

#include "engine/core/log.h"

namespace engine {

namespace {
constexpr const char* kModeNames[] = {"Simple", "Sliced", "Tiled"};
}

void FieldTraits<SpriteDrawMode>::Load(SpriteDrawMode& m, const json& j, LoadContext& ctx) {
  if (j.is_string())
    for (int i = 0; i < 3; ++i)
      if (j.get<std::string>() == kModeNames[i]) {
        m = static_cast<SpriteDrawMode>(i);
        return;
      }
  LogError(ctx.source + ": unknown sprite draw mode " + j.dump() + "; keeping " + kModeNames[static_cast<int>(m)]);
}

json FieldTraits<SpriteDrawMode>::Dump(const SpriteDrawMode& m, DumpContext&) { return kModeNames[static_cast<int>(m)]; }

SPANFOLK_REGISTER_COMPONENT(SpriteRenderer);
SPANFOLK_REGISTER_COMPONENT(LineRenderer);
}  // namespace engine
