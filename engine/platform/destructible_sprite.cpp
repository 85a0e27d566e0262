/*
 * Holds one alpha mask per sprite, lets stamps lower or restore it, and turns it into polygon
 * colliders chunk by chunk. Awake builds the mask first and the colliders from it. A stamp passes
 * CheckStamp, then PaintChecked edits alpha_, records the changed rectangle under a new revision
 * and rebuilds the colliders of chunks where a pixel crossed the solid threshold. A chunk collider
 * keeps just an index and an owner; its shapes come from the owner's BuildChunkShapes, which reads
 * the mask afresh. StampAll and SampleThrough walk one process-wide list that OnEnable and
 * OnDisable maintain. Mask rows run downwards while local y runs upwards, so each conversion flips
 * y.
 */
#include "engine/platform/destructible_sprite.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/physics/physics_internal.h"
#include "engine/platform/mask_outline.h"
#include "engine/render/texture_cache.h"

namespace engine {

SPANFOLK_REGISTER_COMPONENT(DestructibleSprite);
// Registered so a dumped object loads back; one without its sprite holds no shapes.
SPANFOLK_REGISTER_COMPONENT(DestructibleChunkCollider2D);

namespace {

constexpr int kStampSide = 128;      // stamp shapes are sampled from a raster of this size
constexpr size_t kKeptChanges = 32;  // change rectangles remembered for drawing textures
constexpr float kSimplifyPixels = 0.5f;
constexpr uint32_t kPlaceholderColor = 0xFFFF00FFu;

// Sprites that are live, in the order they went live. Weak handles: a World torn down without its
// disable calls leaves nothing dangling here.
std::vector<Ref<DestructibleSprite>>& LiveSprites() {
  static std::vector<Ref<DestructibleSprite>> list;
  // Expired handles are dropped on each call, so iterators into the list must not be kept across
  // another call.
  std::erase_if(list, [](const Ref<DestructibleSprite>& r) { return !r; });
  return list;
}

uint64_t NextId() {
  // The first id handed out is 1, which leaves 0 for a sprite that has not woken yet.
  static uint64_t next = 0;
  return ++next;
}

// `alpha` is filled before `ok` turns true and is empty until then, so SampleStamp may be given
// only a shape that is ok.
struct StampShape {
  bool ok = false;
  std::vector<uint8_t> alpha;  // kStampSide², row 0 on top
};

// Shapes are rasterised once per file; a missing one is looked for again next time.
const StampShape& ShapeOf(const std::string& path) {
  static std::unordered_map<std::string, StampShape> cache;
  static const StampShape missing;
  const std::string file = TextureCache::FileOf(path).string();
  if (file.empty()) return missing;
  auto it = cache.find(file);
  if (it != cache.end()) return it->second;
  // The entry goes in before the raster is tried, so a file that was found but could not be
  // rasterised stays cached with ok false. Map elements keep their address when the map grows, so
  // the returned reference stays valid while other shapes are added.
  StampShape& s = cache[file];
  SDL_Surface* surface = TextureCache::RasteriseSurface(path, kStampSide, kStampSide);
  if (!surface) return s;
  if (SDL_LockSurface(surface) == 0) {
    s.alpha.resize(static_cast<size_t>(kStampSide) * kStampSide);
    for (int y = 0; y < kStampSide; ++y) {
      // pitch counts bytes and may include padding, so the row is found on a byte pointer before
      // it is read as 32-bit pixels.
      const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface->pixels) + static_cast<ptrdiff_t>(y) * surface->pitch);
      for (int x = 0; x < kStampSide; ++x) s.alpha[static_cast<size_t>(y) * kStampSide + x] = static_cast<uint8_t>(row[x] >> 24);
    }
    SDL_UnlockSurface(surface);
    s.ok = true;
  }
  SDL_FreeSurface(surface);
  return s;
}

// Stamp alpha (0..255, bilinear) at u, v in [0, 1] (v from the top).
float SampleStamp(const StampShape& s, float u, float v) {
  // Texel centres sit at half steps. u = 0.5 gives fx = 63.5, so x0 = 63 and tx = 0.5: the mean of
  // columns 63 and 64.
  const float fx = u * kStampSide - 0.5f, fy = v * kStampSide - 0.5f;
  const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
  const float tx = fx - static_cast<float>(x0), ty = fy - static_cast<float>(y0);
  auto at = [&](int x, int y) {
    // At the border a neighbour falls outside: u = 0 gives x0 = -1, which clamps to column 0 and
    // repeats the edge instead of reading past the array.
    x = std::clamp(x, 0, kStampSide - 1);
    y = std::clamp(y, 0, kStampSide - 1);
    return static_cast<float>(s.alpha[static_cast<size_t>(y) * kStampSide + x]);
  };
  const float top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * tx;
  const float bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * tx;
  return top + (bottom - top) * ty;
}

bool Finite4(glm::vec4 c) { return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b) && std::isfinite(c.a); }

std::string Describe(glm::vec2 v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "(%g, %g)", static_cast<double>(v.x), static_cast<double>(v.y));
  return buf;
}

}  // namespace

// ---- chunk collider ----

void DestructibleChunkCollider2D::BuildShapes(ShapeBuilder2D& builder) const {
  // owner_ is a raw pointer that MakeColliders sets and the sprite's OnDestroy clears. Without an
  // owner the builder receives nothing.
  if (owner_ && owner_->IsAlive()) owner_->BuildChunkShapes(chunk_, offset_, builder);
}

// ---- sprite ----

void DestructibleSprite::Awake() {
  id_ = NextId();
  // The mask must come first: MakeColliders takes the number of chunks from it, and each rebuild
  // reads its pixels.
  BuildMask();
  MakeColliders();
}

void DestructibleSprite::OnEnable() {
  auto& live = LiveSprites();
  // The search keeps a sprite from being listed twice, which would make StampAll apply each stamp
  // to it twice.
  if (std::find(live.begin(), live.end(), this) == live.end()) live.emplace_back(this);
  for (auto& c : colliders_)
    if (c && !c->enabled()) c->SetEnabled(true);
}

void DestructibleSprite::OnDisable() {
  // A sprite that is enabled again joins at the end of the list, so switching it off and on moves
  // it behind the others in SampleThrough's order.
  std::erase_if(LiveSprites(), [this](const Ref<DestructibleSprite>& r) { return r.get() == this; });
  // The component alone switched off: its colliders go with it (a deactivated object takes them anyway).
  if (gameObject().activeInHierarchy())
    for (auto& c : colliders_)
      if (c) c->SetEnabled(false);
}

void DestructibleSprite::OnDestroy() {
  std::erase_if(LiveSprites(), [this](const Ref<DestructibleSprite>& r) { return r.get() == this; });
  for (auto& c : colliders_)
    if (c) {
      // The link is cut before the collider is destroyed, so a late BuildShapes finds no owner. On
      // a template the colliders are only detached.
      c->owner_ = nullptr;
      if (!gameObject().isTemplate()) world().Destroy(c.get());
    }
  colliders_.clear();
}

void DestructibleSprite::BuildMask() {
  // hasMask() reads a width of 0 as no mask, so resetting first lets both early returns below
  // leave the sprite without one.
  width_ = height_ = 0;
  alpha_.clear();
  original_.clear();
  rgb_.clear();
  const std::string who = "DestructibleSprite on '" + gameObject().name() + "'";
  if (!std::isfinite(size.x) || !std::isfinite(size.y) || !(size.x > 0) || !(size.y > 0) || !std::isfinite(pixelsPerUnit) ||
      !(pixelsPerUnit > 0)) {
    LogError(who + ": size " + Describe(size) + " and pixelsPerUnit " + std::to_string(pixelsPerUnit) +
             " must be positive and finite; no mask");
    return;
  }
  // Worked out in double and checked before the cast to int, since a huge size would not fit. Size
  // 8 x 6 at 32 pixels per unit gives 256 x 192. Both limits apply: 4096 x 1024 is just accepted,
  // 4096 x 2048 is within the side limit but has too many pixels.
  const double w = std::round(static_cast<double>(size.x) * pixelsPerUnit);
  const double h = std::round(static_cast<double>(size.y) * pixelsPerUnit);
  if (w < 1 || h < 1 || w > kMaxMaskSide || h > kMaxMaskSide || w * h > static_cast<double>(kMaxMaskPixels)) {
    LogError(who + ": a mask of " + std::to_string(static_cast<long long>(w)) + " x " + std::to_string(static_cast<long long>(h)) +
             " pixels is beyond the limit of " + std::to_string(kMaxMaskSide) + " a side and " +
             std::to_string(kMaxMaskPixels) + " in all; no mask");
    return;
  }
  width_ = static_cast<int>(w);
  height_ = static_cast<int>(h);
  // The public fields may be edited later, while the pixel mappings must go on matching the mask
  // as built. So size, threshold and chunk size are copied here and the copies are used from then
  // on.
  maskSize_ = size;
  threshold_ = alphaThreshold;
  // A threshold of 0 would make fully transparent pixels solid, and one above 255 could never be
  // reached.
  if (threshold_ < 1 || threshold_ > 255) {
    LogError(who + ": alphaThreshold " + std::to_string(alphaThreshold) + " is outside 1..255; using 127");
    threshold_ = 127;
  }
  chunk_ = chunkSize;
  // chunk_ is a divisor below and in PaintChecked, so 0 must not get through.
  if (chunk_ < 4 || chunk_ > 1024) {
    LogError(who + ": chunkSize " + std::to_string(chunkSize) + " is outside 4..1024; using 64");
    chunk_ = 64;
  }
  const size_t n = static_cast<size_t>(width_) * height_;
  rgb_.assign(n, 0xFFFFFFFFu);
  if (!sprite.empty()) {
    // Rasterised at exactly the mask's size, so the rows copy across one to one.
    SDL_Surface* surface = TextureCache::RasteriseSurface(sprite, width_, height_);
    if (surface && SDL_LockSurface(surface) == 0) {
      for (int y = 0; y < height_; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface->pixels) + static_cast<ptrdiff_t>(y) * surface->pitch);
        std::copy(row, row + width_, rgb_.begin() + static_cast<ptrdiff_t>(y) * width_);
      }
      SDL_UnlockSurface(surface);
    } else {
      // The reader has said why; a solid placeholder keeps the level playable and shows the gap.
      rgb_.assign(n, kPlaceholderColor);
    }
    // The surface can exist even though locking it failed, so it is freed outside both branches.
    if (surface) SDL_FreeSurface(surface);
  }
  alpha_.resize(n);
  for (size_t i = 0; i < n; ++i) alpha_[i] = static_cast<uint8_t>(rgb_[i] >> 24);
  // Painting changes alpha_ alone. original_ stays as the ceiling for Heal, and rgb_ keeps the
  // sprite's own colour and alpha.
  original_ = alpha_;
  // Rounded up, so a remainder gets a narrower chunk of its own: 250 pixels in chunks of 64 make
  // (250 + 63) / 64 = 4 columns, the last one 58 wide.
  chunksX_ = (width_ + chunk_ - 1) / chunk_;
  chunksY_ = (height_ + chunk_ - 1) / chunk_;
  // With the history empty and the revision raised, ChangedSince answers false for an older
  // revision, which makes its caller take the whole mask.
  changes_.clear();
  ++revision_;
}

void DestructibleSprite::MakeColliders() {
  colliders_.clear();
  if (!hasMask() || !generateColliders) return;
  // A copy of the object brings the chunk colliders of the original: take them over by index.
  std::vector<DestructibleChunkCollider2D*> existing = gameObject().GetComponents<DestructibleChunkCollider2D>();
  colliders_.resize(static_cast<size_t>(chunkCount()));
  for (auto* c : existing) {
    // Several destructible sprites can sit on one object; colliders that already belong to another
    // are left to it.
    if (c->owner_ && c->owner_ != this) continue;
    // The index may be out of range for this mask or appear twice. The first collider with a valid
    // index takes the slot and the rest are passed over.
    if (c->chunk_ >= 0 && c->chunk_ < chunkCount() && !colliders_[static_cast<size_t>(c->chunk_)]) {
      c->owner_ = this;
      colliders_[static_cast<size_t>(c->chunk_)] = Ref<DestructibleChunkCollider2D>(c);
      if (c->isActiveAndEnabled()) c->Rebuild();
    }
  }
  for (int i = 0; i < chunkCount(); ++i) {
    // A chunk without solid pixels gets a collider too, so that slot i always stands for chunk i;
    // BuildChunkShapes simply adds nothing to it.
    if (colliders_[static_cast<size_t>(i)]) continue;
    auto* c = gameObject().AddComponent<DestructibleChunkCollider2D>();
    if (!c) continue;
    // Index and owner must be set before Rebuild, because BuildShapes needs both to find its part
    // of the mask.
    c->chunk_ = i;
    c->owner_ = this;
    c->Rebuild();
    colliders_[static_cast<size_t>(i)] = Ref<DestructibleChunkCollider2D>(c);
  }
}

DestructibleChunkCollider2D* DestructibleSprite::chunkCollider(int index) const {
  // Checked against the list and not chunkCount(), as the list is empty when generateColliders is
  // off.
  if (index < 0 || static_cast<size_t>(index) >= colliders_.size()) return nullptr;
  return colliders_[static_cast<size_t>(index)].get();
}

bool DestructibleSprite::Solid(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return false;
  return alpha_[static_cast<size_t>(y) * width_ + x] >= threshold_;
}

glm::vec2 DestructibleSprite::PixelToLocal(glm::vec2 p) const {
  // Needs a mask, since it divides by its width and height. For size 8 x 6 and 256 x 192 pixels,
  // (0, 0) maps to (-4, 3), (128, 96) to (0, 0) and (256, 192) to (4, -3).
  const glm::vec2 px(maskSize_.x / static_cast<float>(width_), maskSize_.y / static_cast<float>(height_));
  return {-maskSize_.x * 0.5f + p.x * px.x, maskSize_.y * 0.5f - p.y * px.y};
}

glm::mat3 DestructibleSprite::WorldToPixel() const {
  const glm::mat4 inv = transform().worldToLocalMatrix();
  // Keeps only the x and y parts of the two axes and of the translation, which makes a 2D affine
  // matrix for points given as (x, y, 1).
  const glm::mat3 toLocal(inv[0].x, inv[0].y, 0, inv[1].x, inv[1].y, 0, inv[3].x, inv[3].y, 1);
  const float ux = static_cast<float>(width_) / maskSize_.x, uy = static_cast<float>(height_) / maskSize_.y;
  // local → pixel: x' = (x + W/2)·ux, y' = (H/2 − y)·uy
  const glm::mat3 toPixel(ux, 0, 0, 0, -uy, 0, maskSize_.x * 0.5f * ux, maskSize_.y * 0.5f * uy, 1);
  return toPixel * toLocal;
}

bool DestructibleSprite::Covers(glm::vec2 world) const {
  if (!hasMask() || !std::isfinite(world.x) || !std::isfinite(world.y)) return false;
  const glm::vec3 p = WorldToPixel() * glm::vec3(world, 1);
  return std::isfinite(p.x) && std::isfinite(p.y) && p.x >= 0 && p.y >= 0 && p.x < static_cast<float>(width_) &&
         p.y < static_cast<float>(height_);
}

int DestructibleSprite::SampleAlpha(glm::vec2 world) const {
  if (!hasMask() || !std::isfinite(world.x) || !std::isfinite(world.y)) return 0;
  const glm::vec3 p = WorldToPixel() * glm::vec3(world, 1);
  // The range is tested before the casts, because truncation would turn -0.5 into column 0 and
  // count a point outside as inside. Within range the cast picks the pixel that holds the point:
  // 5.9 reads column 5.
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || p.x < 0 || p.y < 0 || p.x >= static_cast<float>(width_) ||
      p.y >= static_cast<float>(height_))
    return 0;
  return alpha_[static_cast<size_t>(p.y) * width_ + static_cast<size_t>(p.x)];
}

namespace {
// Checks what a stamp is made of; false (after one log line naming `who`) when it must be refused.
bool CheckStamp(const std::string& who, PaintMode mode, const std::string& shape, const StampPlacement& where,
                glm::vec4 stampColor) {
  const int m = static_cast<int>(mode);
  // The bounds mirror the values of PaintMode, so a new mode needs them widened.
  if (m < 0 || m > 3) {
    LogError(who + ": unknown paint mode " + std::to_string(m) + "; stamp refused");
    return false;
  }
  if (!std::isfinite(where.size.x) || !std::isfinite(where.size.y) || !(where.size.x > 0) || !(where.size.y > 0)) {
    LogError(who + ": stamp size " + Describe(where.size) + " must be positive and finite; stamp refused");
    return false;
  }
  // The colour is checked as well, because a NaN would pass through std::clamp in PaintChecked and
  // reach the rounding to int.
  if (!InRange(where.position) || !InRange(where.size) || !std::isfinite(where.angle) || !Finite4(stampColor)) {
    LogError(who + ": stamp position " + Describe(where.position) + ", size " + Describe(where.size) +
             ", angle or colour is not finite or beyond " + std::to_string(static_cast<int>(kMaxCoordinate)) +
             "; stamp refused");
    return false;
  }
  // Tested last because it may have to rasterise a file. On success the shape is cached, so
  // PaintChecked gets it without loading.
  if (!ShapeOf(shape).ok) {
    LogError(who + ": stamp shape \"" + shape + "\" is not a readable sprite; stamp refused");
    return false;
  }
  return true;
}

std::string TooLarge(const std::string& who, glm::vec2 size) {
  return who + ": a stamp of size " + Describe(size) + " spans more than " +
         std::to_string(static_cast<int>(DestructibleSprite::kMaxStampPixels)) + " mask pixels; stamp refused";
}
}  // namespace

int DestructibleSprite::Paint(PaintMode mode, const std::string& shape, const StampPlacement& where, glm::vec4 stampColor) {
  const std::string who = "DestructibleSprite.Paint on '" + gameObject().name() + "'";
  if (!CheckStamp(who, mode, shape, where, stampColor)) return 0;
  const int changed = PaintChecked(mode, shape, where, stampColor);
  if (changed < 0) LogError(TooLarge(who, where.size));
  // The -1 lets StampAll tell a stamp too large for this sprite from one that changed nothing;
  // callers of Paint see 0 for both.
  return std::max(changed, 0);
}

int DestructibleSprite::PaintChecked(PaintMode mode, const std::string& shape, const StampPlacement& where,
                                     glm::vec4 stampColor) {
  lastRebuilt_.clear();
  if (!hasMask()) return 0;
  const glm::mat3 toPixel = WorldToPixel();
  // The stamp's corners in mask pixels bound the pixels it can reach.
  const float r = glm::radians(where.angle), c = std::cos(r), s = std::sin(r);
  const glm::vec2 ax = glm::vec2(c, s) * (where.size.x * 0.5f), ay = glm::vec2(-s, c) * (where.size.y * 0.5f);
  glm::vec2 lo(INFINITY), hi(-INFINITY);
  // For a 1 x 1 stamp at (1, 2) on an 8 x 6 sprite at the origin, unrotated, unscaled and with 32
  // pixels per unit, the corners span columns 144..176 and rows 16..48.
  for (glm::vec2 k : {ax + ay, ax - ay, -ax + ay, -ax - ay}) {
    const glm::vec2 q = glm::vec2(toPixel * glm::vec3(where.position + k, 1));
    lo = glm::min(lo, q);
    hi = glm::max(hi, q);
  }
  // Checked per sprite, since the same stamp covers more mask pixels at a higher resolution. The
  // extent is taken before clipping, so an oversized stamp is refused even if little of it lies on
  // the mask.
  if (!std::isfinite(lo.x) || !std::isfinite(lo.y) || !std::isfinite(hi.x) || !std::isfinite(hi.y) ||
      hi.x - lo.x > kMaxStampPixels || hi.y - lo.y > kMaxStampPixels)
    return -1;
  const StampShape& stamp = ShapeOf(shape);
  // Floor and ceil widen the box to whole pixels, and clipping keeps each index into alpha_ in
  // range. x1 and y1 are exclusive, so an empty box means the stamp missed.
  const int x0 = std::max(0, static_cast<int>(std::floor(lo.x))), y0 = std::max(0, static_cast<int>(std::floor(lo.y)));
  const int x1 = std::min(width_, static_cast<int>(std::ceil(hi.x))), y1 = std::min(height_, static_cast<int>(std::ceil(hi.y)));
  if (x0 >= x1 || y0 >= y1) return 0;
  // Mask pixel centre → stamp (u, v): pixel → world → stamp frame (unrotated, scaled to 0..1).
  const glm::mat3 toWorld = glm::inverse(toPixel);
  // The right-hand matrix moves the stamp's centre to the origin; the left one undoes the rotation
  // and divides by the size. With size 2 x 1 at 90 degrees, a point 1 unit above the centre lands
  // at x = 1 / 2 = 0.5, the stamp's right edge.
  const glm::mat3 toStamp = glm::mat3(c / where.size.x, -s / where.size.y, 0, s / where.size.x, c / where.size.y, 0, 0, 0, 1) *
                            glm::mat3(1, 0, 0, 0, 1, 0, -where.position.x, -where.position.y, 1);
  const glm::mat3 pixelToStamp = toStamp * toWorld;  // → (d.x / size.x, d.y / size.y) in −0.5..0.5
  float factor = 1;
  if (mode == PaintMode::Subtract) factor = std::clamp(stampColor.a, 0.0f, 1.0f);
  // Brighter colours cut less: black gives factor 1, pure green 1 - 0.7152 = 0.2848, and white
  // about 0. Cut and Heal ignore the colour and keep factor 1.
  if (mode == PaintMode::SubtractInverseColor)
    factor = 1 - std::clamp(0.2126f * stampColor.r + 0.7152f * stampColor.g + 0.0722f * stampColor.b, 0.0f, 1.0f);
  if (factor <= 0) return 0;
  std::vector<uint8_t> touched(static_cast<size_t>(chunkCount()), 0);
  int changed = 0;
  // Starts inside out, so the first changed pixel sets all four sides through min and max.
  PixelRect rect{width_, height_, 0, 0};
  for (int y = y0; y < y1; ++y) {
    const glm::vec3 rowStart = pixelToStamp * glm::vec3(static_cast<float>(x0) + 0.5f, static_cast<float>(y) + 0.5f, 1);
    // The mapping is affine, so one column to the right always adds the same step. Multiplying it
    // by the column count avoids the rounding error that repeated adding would build up.
    const glm::vec2 step(pixelToStamp[0]);
    for (int x = x0; x < x1; ++x) {
      const glm::vec2 d = glm::vec2(rowStart) + step * static_cast<float>(x - x0);
      // The box around a rotated stamp also holds pixels outside it. One edge of each pair is
      // excluded, so of two stamps laid side by side only one claims a pixel centre on the shared
      // edge.
      if (d.x < -0.5f || d.x >= 0.5f || d.y <= -0.5f || d.y > 0.5f) continue;
      const float a = SampleStamp(stamp, d.x + 0.5f, 0.5f - d.y);
      // A full stamp (255) with Subtract and alpha 0.5 gives 127.5, rounded to 128. A pixel at 255
      // drops to 127, still solid at the default threshold, and a second stamp takes it to 0.
      const int delta = static_cast<int>(std::lround(a * factor));
      if (delta <= 0) continue;
      const size_t i = static_cast<size_t>(y) * width_ + x;
      const int before = alpha_[i];
      // alpha_ never exceeds original_, so Heal cannot lower a pixel: from 100 with an original of
      // 200, a full heal stops at 200.
      const int after = mode == PaintMode::Heal ? std::min<int>(original_[i], before + delta) : std::max(0, before - delta);
      if (after == before) continue;
      alpha_[i] = static_cast<uint8_t>(after);
      ++changed;
      rect.x0 = std::min(rect.x0, x);
      rect.y0 = std::min(rect.y0, y);
      rect.x1 = std::max(rect.x1, x + 1);
      rect.y1 = std::max(rect.y1, y + 1);
      // Outlines depend only on which pixels are solid, so a chunk is marked just when a pixel
      // crosses the threshold. At 127, a drop from 255 to 140 rebuilds nothing, while one to 100
      // does.
      if ((before >= threshold_) != (after >= threshold_)) touched[static_cast<size_t>((y / chunk_) * chunksX_ + x / chunk_)] = 1;
    }
  }
  if (changed == 0) return 0;
  ++revision_;
  // One record per revision, with no gaps: ChangedSince relies on this to see whether the history
  // still reaches back far enough.
  changes_.push_back({revision_, rect});
  if (changes_.size() > kKeptChanges) changes_.erase(changes_.begin());
  // Rebuilding waits until the pixels are final and runs once per marked chunk. A chunk is listed
  // in lastRebuilt_ even when it has no collider.
  for (int i = 0; i < chunkCount(); ++i)
    if (touched[static_cast<size_t>(i)]) {
      lastRebuilt_.push_back(i);
      if (auto* col = chunkCollider(i)) col->Rebuild();
    }
  return changed;
}

bool DestructibleSprite::ChangedSince(uint64_t revision, PixelRect& changed) const {
  changed = {};
  if (revision == revision_) return true;
  // With records 5..36 kept, a caller at revision 4 can still be served, but one at 3 has missed
  // change 4 and gets false. A revision ahead of the current one is refused too.
  if (revision > revision_ || changes_.empty() || changes_.front().revision > revision + 1) return false;
  bool any = false;
  for (const Change& c : changes_) {
    if (c.revision <= revision) continue;
    // The result is one box around all newer changes, so it can include pixels that did not
    // change.
    if (!any) {
      changed = c.rect;
      any = true;
    } else {
      changed.x0 = std::min(changed.x0, c.rect.x0);
      changed.y0 = std::min(changed.y0, c.rect.y0);
      changed.x1 = std::max(changed.x1, c.rect.x1);
      changed.y1 = std::max(changed.y1, c.rect.y1);
    }
  }
  return true;
}

void DestructibleSprite::BuildChunkShapes(int chunk, glm::vec2 offset, ShapeBuilder2D& builder) {
  if (!hasMask() || chunk < 0 || chunk >= chunkCount()) return;
  // Chunks are numbered row by row from the top left: with 4 columns of 64 pixels, chunk 6 is
  // column 2, row 1 and covers x 128..191 and y 64..127.
  const int cx = chunk % chunksX_, cy = chunk / chunksX_;
  const int x0 = cx * chunk_, x1 = std::min(width_, x0 + chunk_);
  const int r0 = cy * chunk_, r1 = std::min(height_, r0 + chunk_);
  outline::Grid grid;
  grid.w = x1 - x0;
  grid.h = r1 - r0;
  grid.solid.assign(static_cast<size_t>(grid.w) * grid.h, 0);
  bool any = false;
  for (int gy = 0; gy < grid.h; ++gy) {
    // The grid is filled from the chunk's lowest mask row upwards, so its y points up. With r1 =
    // 128, grid row 0 is mask row 127, and the conversion below undoes the flip with r1 - p.y.
    const uint8_t* row = &alpha_[static_cast<size_t>(r1 - 1 - gy) * width_ + x0];
    for (int gx = 0; gx < grid.w; ++gx)
      if (row[gx] >= threshold_) {
        grid.solid[static_cast<size_t>(gy) * grid.w + gx] = 1;
        any = true;
      }
  }
  if (!any) return;
  const auto pieces = outline::ConvexPieces(grid, kSimplifyPixels, b2_maxPolygonVertices);
  std::vector<glm::vec2> local;
  for (auto& piece : pieces) {
    local.clear();
    for (glm::vec2 p : piece) local.push_back(PixelToLocal({static_cast<float>(x0) + p.x, static_cast<float>(r1) - p.y}) + offset);
    // Slivers Box2D cannot take are left out quietly: they hold nothing up.
    float area = 0;
    // Sums a fan of triangles from vertex 0, measured after builder.Map and not in local units.
    // The sign depends on the winding, hence the abs below.
    for (size_t i = 1; i + 1 < local.size(); ++i) {
      const glm::vec2 a = builder.Map(local[i]) - builder.Map(local[0]), b = builder.Map(local[i + 1]) - builder.Map(local[0]);
      area += 0.5f * (a.x * b.y - a.y * b.x);
    }
    if (std::abs(area) < 4e-5f) continue;
    builder.AddPolygon(local);
  }
}

namespace Destructible {

int StampAll(PaintMode mode, const std::string& shape, const StampPlacement& where, glm::vec4 color, int layers) {
  if (!CheckStamp("Destructible.StampAll", mode, shape, where, color)) return 0;
  // A copy: painting may wake colliders, and nothing here should see the list change under it.
  const std::vector<Ref<DestructibleSprite>> live = LiveSprites();
  int count = 0;
  bool tooLarge = false;
  for (auto& ref : live) {
    DestructibleSprite* s = ref.get();
    // Checked again for each sprite, since painting an earlier one may have led to this one being
    // switched off or destroyed after the copy was made.
    if (!s || !s->isActiveAndEnabled()) continue;
    // Shifted as unsigned so that layer 31 works like the others. A mask of 1 << 12 selects layer
    // 12 alone.
    if (!((static_cast<uint32_t>(layers) >> s->gameObject().layer()) & 1u)) continue;
    const int changed = s->PaintChecked(mode, shape, where, color);
    if (changed > 0) ++count;
    // Only noted here, so the remaining sprites are still painted and the log gets one line for
    // the whole call.
    tooLarge = tooLarge || changed < 0;
  }
  if (tooLarge) LogError(TooLarge("Destructible.StampAll", where.size));
  return count;
}

DestructibleSprite* SampleThrough(glm::vec2 point, int threshold) {
  for (auto& ref : LiveSprites()) {
    DestructibleSprite* s = ref.get();
    // SampleAlpha returns 0 outside the sprite, so without Covers a threshold of 0 would match a
    // sprite that is nowhere near the point.
    if (s && s->isActiveAndEnabled() && s->Covers(point) && s->SampleAlpha(point) >= threshold) return s;
  }
  return nullptr;
}

}  // namespace Destructible

}  // namespace engine
