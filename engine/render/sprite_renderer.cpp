/*
 * Converts a sprite's draw mode to and from its JSON name, hands each sprite renderer its material
 * instance, and registers the sprite and line components.
 */
#include "engine/render/sprite_renderer.h"

#include "engine/core/log.h"
#include "engine/render/material.h"

namespace engine {

namespace {
// Indexed by the enum's value, so the order must match SpriteDrawMode: value 2 loads from and
// dumps to "Tiled".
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

Material* SpriteRenderer::material() {
  // Made again when the path changes; a path that gives nothing is tried once per change.
  if (materialPath != materialMadeFrom_) {
    // Noted before the attempt, which is what stops a failing path from being tried again.
    materialMadeFrom_ = materialPath;
    material_ = materialPath.empty() ? nullptr : Material::Instantiate(materialPath);
  }
  return material_.get();
}

SPANFOLK_REGISTER_COMPONENT(SpriteRenderer);
SPANFOLK_REGISTER_COMPONENT(LineRenderer);
}  // namespace engine
