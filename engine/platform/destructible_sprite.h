#pragma once
// Destructible sprites: a sprite whose alpha mask stamps cut, heal or subtract, drawn from a texture
// updated only where the mask changed, with static colliders that follow the mask.
//
//   { "type": "DestructibleSprite", "sprite": "Sprites/Sand", "size": [8, 6], "pixelsPerUnit": 32,
//     "sortingLayerName": "Default", "chunkSize": 64 }
//
//   sand->Paint(engine::PaintMode::Cut, "Sprites/Hole", {.position = {1, 2}, .size = {1, 1}});
//   engine::Destructible::StampAll(engine::PaintMode::Cut, "Sprites/Hole", where, {1, 1, 1, 1}, 1 << 12);
//
// The mask is made once, when the component wakes, from the sprite's SVG (or PNG) stretched over
// `size` × `pixelsPerUnit` pixels; its alpha (and colour, for drawing) is the starting mask, and that
// first alpha is kept as the original that Heal restores. No sprite: a solid white block; a missing
// sprite: a solid magenta block (the reader logs it), so the level stays playable. `sprite`, `size`,
// `pixelsPerUnit`, `alphaThreshold`, `chunkSize` and `generateColliders` are read then only; the
// colour, sorting and cut edge fields are read each frame. A copy of the object starts again from
// the sprite: the mask is run-time state.
//
// Frame: the mask covers `size` world units centred on the object. Stamps and samples are in world
// coordinates and go through the object's full transform (position, z rotation, scale), read at the
// time of the call, so the object may be moved before or after it goes live.
//
// Colliders: the mask is kept in square chunks of `chunkSize` pixels. Each chunk with solid pixels
// (alpha ≥ `alphaThreshold`) gets one collider component, `DestructibleChunkCollider2D`, on the
// sprite's OWN scene object; each such collider has its own static body (unless a Rigidbody2D sits on
// the object or a parent, like any collider). So layer masks, queries, IsTouching and contact
// notifications see the sand as the sprite's object on its layer: a coin's OnCollisionEnter2D gets
// the sprite's scene object as the other object and a DestructibleChunkCollider2D as the collider.
// A stamp rebuilds only the chunks whose pixels changed; bodies touching other chunks keep their
// contacts. Each chunk's outline is traced (marching squares at the threshold), simplified
// (Douglas–Peucker, within half a pixel) and triangulated into two-sided convex polygons of at most 8
// vertices; chunk outlines end on the chunk's edges, so neighbouring chunks meet without gaps.
#include <cstdint>
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/physics/collider_2d.h"
#include "engine/reflect/type_info.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/enum_field.h"

namespace engine {

// How a stamp changes the mask; `s` is the stamp's alpha at a pixel (0..1), `a` the mask's alpha
// (0..255), `o` the original alpha, `c` the stamp colour. Results are rounded to the nearest integer
// and clamped to 0..255 (Heal to at most `o`).
//   Cut:                  a -= 255·s                 (a full stamp makes a hole)
//   Heal:                 a += 255·s, at most o      (Cut then Heal with one stamp restores the mask)
//   Subtract:             a -= 255·s·c.a             (a partial cut)
//   SubtractInverseColor: a -= 255·s·(1 − L(c))      L = 0.2126 r + 0.7152 g + 0.0722 b
enum class PaintMode { Cut = 0, Heal = 1, Subtract = 2, SubtractInverseColor = 3 };
SPANFOLK_ENUM_FIELD(PaintMode, "Cut", "Heal", "Subtract", "SubtractInverseColor");

// Where a stamp goes: centre in world units, size in world units, rotation in degrees.
struct StampPlacement {
  glm::vec2 position{0};
  glm::vec2 size{1, 1};
  float angle = 0;
};

class DestructibleSprite;

// The collider of one chunk of a destructible sprite's mask. Made and rebuilt by its sprite; a copy
// of the object takes the copied chunk colliders over by their index.
class DestructibleChunkCollider2D : public Collider2D {
 public:
  int chunkIndex() const { return chunk_; }
  // Convex pieces it is made of.
  size_t pieceCount() const { return fixtures().size(); }

  static void Reflect(Fields<DestructibleChunkCollider2D>& f) {
    ReflectCollider(f);
    f.Field("chunk", &DestructibleChunkCollider2D::chunk_);
  }

 protected:
  void BuildShapes(ShapeBuilder2D& builder) const override;

 private:
  friend class DestructibleSprite;
  void Rebuild() { ShapeChanged(); }
  int chunk_ = -1;
  DestructibleSprite* owner_ = nullptr;
};

namespace Destructible {
int StampAll(PaintMode mode, const std::string& shape, const StampPlacement& where, glm::vec4 color, int layers);
}

class DestructibleSprite : public Behaviour {
 public:
  // Largest mask side and pixel count accepted; a bigger mask is refused (one log line, no mask).
  static constexpr int kMaxMaskSide = 4096;
  static constexpr int64_t kMaxMaskPixels = int64_t{2048} * 2048;
  // A stamp larger than this many mask pixels on a side is refused.
  static constexpr float kMaxStampPixels = 4096;

  Sprite sprite;                  // SVG by resource path: its alpha (and colour) is the starting mask
  glm::vec2 size{4, 4};           // world units covered, centred on the object
  float pixelsPerUnit = 32;       // mask resolution
  glm::vec4 color{1, 1, 1, 1};    // tint when drawn
  std::string sortingLayerName = "Default";
  int sortingOrder = 0;
  bool generateColliders = true;
  int alphaThreshold = 127;       // mask alpha at or above this is solid for colliders
  int chunkSize = 64;             // mask pixels per chunk side
  // Drawn over the sand next to a cut (within cutEdgeWidth mask pixels of where a stamp took the
  // solid away), mixed in by its alpha; alpha 0 draws no edge.
  glm::vec4 cutEdgeColor{0, 0, 0, 0};
  int cutEdgeWidth = 3;

  static void Reflect(Fields<DestructibleSprite>& f) {
    f.Field("sprite", &DestructibleSprite::sprite)
        .Field("size", &DestructibleSprite::size)
        .Field("pixelsPerUnit", &DestructibleSprite::pixelsPerUnit)
        .Field("color", &DestructibleSprite::color)
        .Field("sortingLayerName", &DestructibleSprite::sortingLayerName)
        .Field("sortingOrder", &DestructibleSprite::sortingOrder)
        .Field("generateColliders", &DestructibleSprite::generateColliders)
        .Field("alphaThreshold", &DestructibleSprite::alphaThreshold)
        .Field("chunkSize", &DestructibleSprite::chunkSize)
        .Field("cutEdgeColor", &DestructibleSprite::cutEdgeColor)
        .Field("cutEdgeWidth", &DestructibleSprite::cutEdgeWidth);
  }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  // Alpha 0..255 of the mask at a world point (0 outside the sprite or without a mask).
  int SampleAlpha(glm::vec2 world) const;
  // The world point lies on the mask (whatever its alpha there).
  bool Covers(glm::vec2 world) const;
  // Paints `shape` (a sprite by resource path; its alpha is the stamp) into this sprite. Returns the
  // number of mask pixels changed (0 when the stamp misses the sprite). Refuses (one log line,
  // returns 0) a stamp of size 0, non-finite or enormous size, a non-finite position or angle, or an
  // unknown shape.
  int Paint(PaintMode mode, const std::string& shape, const StampPlacement& where, glm::vec4 color = {1, 1, 1, 1});

  // ---- for tests, benchmarks and the renderer ----
  bool hasMask() const { return width_ > 0; }
  int maskWidth() const { return width_; }
  int maskHeight() const { return height_; }
  // Row 0 is the top row; alpha per pixel.
  const std::vector<uint8_t>& mask() const { return alpha_; }
  const std::vector<uint8_t>& originalMask() const { return original_; }
  // Colour of the sprite per pixel (0xAARRGGBB with the sprite's own alpha).
  const std::vector<uint32_t>& colors() const { return rgb_; }
  int chunkCount() const { return chunksX_ * chunksY_; }
  int chunksX() const { return chunksX_; }
  int chunksY() const { return chunksY_; }
  // Chunk indices whose colliders the last Paint rebuilt.
  const std::vector<int>& lastRebuiltChunks() const { return lastRebuilt_; }
  // The collider of chunk `index`, or null (no colliders, or none made yet).
  DestructibleChunkCollider2D* chunkCollider(int index) const;
  // Mask pixels, columns x0..x1 and rows y0..y1 (half open, row 0 on top).
  struct PixelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
  };
  // Bumped on every change to the mask, so a drawing texture knows it is stale.
  uint64_t revision() const { return revision_; }
  // The pixels changed after `revision` (empty when none); false when that is too far back to tell,
  // so the whole mask must be taken.
  bool ChangedSince(uint64_t revision, PixelRect& changed) const;
  // Unique per sprite for the life of the process (drawing textures are kept by it).
  uint64_t id() const { return id_; }
  // The collider threshold in use (alphaThreshold as it was when the mask was made, if valid).
  int solidThreshold() const { return threshold_; }
  // Whether the mask pixel (x, y) (row 0 on top) is at or above the collider threshold.
  bool Solid(int x, int y) const;
  // Mask pixel (x, y) → the object's local coordinates of its corner; (0, 0) is the top-left.
  glm::vec2 PixelToLocal(glm::vec2 pixel) const;

 private:
  friend class DestructibleChunkCollider2D;
  friend int Destructible::StampAll(PaintMode, const std::string&, const StampPlacement&, glm::vec4, int);
  void BuildMask();
  void MakeColliders();
  void RebuildChunks(const PixelRect& changed);
  // Paint after the stamp was checked: the pixels changed, or −1 when the stamp is too large here.
  int PaintChecked(PaintMode mode, const std::string& shape, const StampPlacement& where, glm::vec4 color);
  void BuildChunkShapes(int chunk, glm::vec2 offset, ShapeBuilder2D& builder);
  glm::mat3 WorldToPixel() const;

  int width_ = 0, height_ = 0;
  glm::vec2 maskSize_{0};       // world units the mask was built for
  int threshold_ = 127;
  int chunk_ = 64;
  int chunksX_ = 0, chunksY_ = 0;
  std::vector<uint8_t> alpha_;
  std::vector<uint8_t> original_;
  std::vector<uint32_t> rgb_;
  std::vector<Ref<DestructibleChunkCollider2D>> colliders_;
  std::vector<int> lastRebuilt_;
  struct Change {
    uint64_t revision;
    PixelRect rect;
  };
  std::vector<Change> changes_;  // the latest changes, oldest first
  uint64_t revision_ = 0;
  uint64_t id_ = 0;
};

// Both operations see the live sprites of every World. A bad stamp is refused with one log line for
// the whole call.
namespace Destructible {
// Paints the stamp into every active destructible sprite whose object is on one of `layers` (a layer
// mask). Returns how many sprites changed.
int StampAll(PaintMode mode, const std::string& shape, const StampPlacement& where, glm::vec4 color, int layers);
// The first active destructible sprite (in the order they went live) whose alpha at `point` is at
// least `threshold` (0..255), or null.
DestructibleSprite* SampleThrough(glm::vec2 point, int threshold = 127);
}  // namespace Destructible

}  // namespace engine
