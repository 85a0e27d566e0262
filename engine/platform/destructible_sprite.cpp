#include "engine/platform/destructible_sprite.h"

namespace engine {

SPANFOLK_REGISTER_COMPONENT(DestructibleSprite);

void DestructibleChunkCollider2D::BuildShapes(ShapeBuilder2D&) const {}

void DestructibleSprite::Awake() {}
void DestructibleSprite::OnEnable() {}
void DestructibleSprite::OnDisable() {}
void DestructibleSprite::OnDestroy() {}
int DestructibleSprite::SampleAlpha(glm::vec2) const { return 0; }
int DestructibleSprite::Paint(PaintMode, const std::string&, const StampPlacement&, glm::vec4) { return 0; }
DestructibleChunkCollider2D* DestructibleSprite::chunkCollider(int) const { return nullptr; }
bool DestructibleSprite::Solid(int, int) const { return false; }
glm::vec2 DestructibleSprite::PixelToLocal(glm::vec2 p) const { return p; }

namespace Destructible {
int StampAll(PaintMode, const std::string&, const StampPlacement&, glm::vec4, int) { return 0; }
DestructibleSprite* SampleThrough(glm::vec2, int) { return nullptr; }
}  // namespace Destructible

}  // namespace engine
