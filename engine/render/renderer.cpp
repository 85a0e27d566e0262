#include "engine/render/renderer.h"

#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <tuple>
#include <typeinfo>

#include "engine/anim/skeleton_animation.h"
#include "engine/core/guarded_call.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/platform/destructible_sprite.h"
#include "engine/render/blur.h"
#include "engine/render/camera.h"
#include "engine/render/image_effect.h"
#include "engine/render/material.h"
#include "engine/render/particle_system.h"
#include "engine/render/sorting_layer.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/trail_renderer.h"

namespace engine {

namespace {

constexpr glm::vec4 kPlaceholder{1, 0, 1, 1};
constexpr glm::vec2 kPlaceholderSize{0.5f, 0.5f};
constexpr int kMaxTiles = 4096;

SDL_Color ToSdl(glm::vec4 c) {
  auto b = [](float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return {b(c.r), b(c.g), b(c.b), b(c.a)};
}

glm::mat3 Affine2D(const Transform& t) {
  const glm::mat4 m = t.localToWorldMatrix();
  return glm::mat3(m[0].x, m[0].y, 0, m[1].x, m[1].y, 0, m[3].x, m[3].y, 1);
}

glm::vec2 Apply(const glm::mat3& m, glm::vec2 p) { return glm::vec2(m * glm::vec3(p, 1)); }

glm::mat3 Translate(glm::vec2 d) { return glm::mat3(1, 0, 0, 0, 1, 0, d.x, d.y, 1); }

glm::mat3 Rotate(float degrees) {
  const float r = glm::radians(degrees), c = std::cos(r), s = std::sin(r);
  return glm::mat3(c, s, 0, -s, c, 0, 0, 0, 1);
}

bool Finite(glm::vec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

}  // namespace

// ---------------------------------------------------------------- mapping

ScreenMapping ScreenMapping::Of(const Camera& camera, glm::vec2 targetSize) {
  ScreenMapping m;
  m.eye = glm::vec2(camera.transform().position());
  m.targetSize = targetSize;
  m.pixelsPerUnit = targetSize.y / camera.viewSize().y;
  return m;
}

// ---------------------------------------------------------------- renderer

namespace {

// What a behaviour's class draws as, worked out once per class: a chain of dynamic casts for every
// behaviour of the scene every frame was a good part of a recorded frame.
enum class DrawnAs : uint8_t { Nothing, Sprite, Line, Trail, Particles, Destructible, Skeleton };

DrawnAs DrawnAsOf(Behaviour* b) {
  static std::unordered_map<const std::type_info*, DrawnAs> known;
  const std::type_info* type = &typeid(*b);
  if (auto it = known.find(type); it != known.end()) return it->second;
  DrawnAs as = DrawnAs::Nothing;
  if (dynamic_cast<SpriteRenderer*>(b)) as = DrawnAs::Sprite;
  else if (dynamic_cast<LineRenderer*>(b)) as = DrawnAs::Line;
  else if (dynamic_cast<TrailRenderer*>(b)) as = DrawnAs::Trail;
  else if (dynamic_cast<ParticleSystem*>(b)) as = DrawnAs::Particles;
  else if (dynamic_cast<DestructibleSprite*>(b)) as = DrawnAs::Destructible;
  else if (dynamic_cast<SkeletonAnimation*>(b)) as = DrawnAs::Skeleton;
  known.emplace(type, as);
  return as;
}

}  // namespace

struct Renderer::Item {
  int layer = 0;
  int order = 0;
  size_t seq = 0;
  DrawnAs kind = DrawnAs::Sprite;
  Behaviour* behaviour = nullptr;
};

Renderer::Renderer(SDL_Renderer* sdl) : sdl_(sdl), textures_(sdl), fonts_(sdl), exec_(sdl) {
  SDL_RendererInfo info{};
  software_ = sdl && SDL_GetRendererInfo(sdl, &info) == 0 &&
              ((info.flags & SDL_RENDERER_SOFTWARE) != 0 || std::strcmp(info.name, "software") == 0);
}
Renderer::~Renderer() {
  for (auto& [id, m] : masks_)
    if (m.texture) SDL_DestroyTexture(m.texture);
  // The caches outlive the kept pixels (members go in reverse order): they stop reporting to them.
  textures_.keepPixels = nullptr;
  fonts_.keepPixels = nullptr;
  for (auto& [key, f] : otherFonts_)
    if (f) f->keepPixels = nullptr;
}

void Renderer::ApplyImageEffects(Camera& camera) {
  std::vector<ImageEffect*> effects;
  for (ImageEffect* e : camera.gameObject().GetComponents<ImageEffect>())
    if (e->isActiveAndEnabled()) effects.push_back(e);
  if (effects.empty()) return;
  if (recording_) {
    if (!effectsLeftOut_) LogWarning("Renderer: image effects are left out of recorded frames");
    effectsLeftOut_ = true;
    return;
  }
  const SDL_Rect all{0, 0, static_cast<int>(targetSize_.x), static_cast<int>(targetSize_.y)};
  FrameImage source, destination;
  if (!exec_.ReadTarget(all, source)) return;
  for (ImageEffect* e : effects) {
    destination.Resize(source.width, source.height);
    destination.pixels = source.pixels;
    CallGuarded(*e, "OnRenderImage", [&] { e->OnRenderImage(source, destination); });
    // An effect that hands back another size is ignored rather than drawn stretched.
    if (destination.width == source.width && destination.height == source.height) std::swap(source, destination);
  }
  exec_.WriteTarget(all, source);
}

void Renderer::GrabBlur(glm::vec2 lo, glm::vec2 hi, Material& material) {
  const float radius = BlurRadiusPixels(material, static_cast<int>(targetSize_.y));
  if (radius < 0.5f) return;
  const int x0 = std::clamp(static_cast<int>(std::floor(lo.x)), 0, static_cast<int>(targetSize_.x));
  const int y0 = std::clamp(static_cast<int>(std::floor(lo.y)), 0, static_cast<int>(targetSize_.y));
  const int x1 = std::clamp(static_cast<int>(std::ceil(hi.x)), 0, static_cast<int>(targetSize_.x));
  const int y1 = std::clamp(static_cast<int>(std::ceil(hi.y)), 0, static_cast<int>(targetSize_.y));
  DrawCommand c;
  c.op = DrawCommand::Op::Blur;
  c.dst = {x0, y0, x1 - x0, y1 - y0};
  c.radius = radius;
  Emit(std::move(c));
}

void Renderer::Collect(World& world) {
  items_.clear();
  size_t seq = 0;
  for (Behaviour* b : world.FindObjectsOfType<Behaviour>()) {
    const DrawnAs as = DrawnAsOf(b);
    if (as == DrawnAs::Nothing || !b->isActiveAndEnabled()) continue;
    Item it;
    it.seq = seq++;
    it.behaviour = b;
    it.kind = as;
    if (auto* s = as == DrawnAs::Sprite ? static_cast<SpriteRenderer*>(b) : nullptr) {
      if (s->sprite.empty() || s->color.a <= 0) continue;
      it.layer = SortingLayer::IndexOf(s->sortingLayerName);
      it.order = s->sortingOrder;
    } else if (auto* l = as == DrawnAs::Line ? static_cast<LineRenderer*>(b) : nullptr) {
      if (l->positionCount() < 2) continue;
      it.layer = SortingLayer::IndexOf(l->sortingLayerName);
      it.order = l->sortingOrder;
    } else if (auto* t = as == DrawnAs::Trail ? static_cast<TrailRenderer*>(b) : nullptr) {
      if (t->points().size() < 2) continue;
      it.layer = SortingLayer::IndexOf(t->sortingLayerName);
      it.order = t->sortingOrder;
    } else if (auto* p = as == DrawnAs::Particles ? static_cast<ParticleSystem*>(b) : nullptr) {
      if (p->particles().empty()) continue;
      it.layer = SortingLayer::IndexOf(p->sortingLayerName);
      it.order = p->sortingOrder;
    } else if (auto* d = as == DrawnAs::Destructible ? static_cast<DestructibleSprite*>(b) : nullptr) {
      if (!d->hasMask() || d->color.a <= 0) continue;
      it.layer = SortingLayer::IndexOf(d->sortingLayerName);
      it.order = d->sortingOrder;
    } else if (auto* k = as == DrawnAs::Skeleton ? static_cast<SkeletonAnimation*>(b) : nullptr) {
      if (!k->skeletonData() || k->color().a <= 0) continue;
      it.layer = SortingLayer::IndexOf(k->sortingLayerName);
      it.order = k->sortingOrder;
    } else {
      continue;
    }
    items_.push_back(it);
  }
  std::sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) {
    if (a.layer != b.layer) return a.layer < b.layer;
    if (a.order != b.order) return a.order < b.order;
    return a.seq < b.seq;
  });
}

void Renderer::Draw(World& world) {
  // Its textures' pixels are made on other threads for the lists (see Record), not for drawing here.
  if (keeping_) {
    if (!drawRefused_) LogError("Renderer: a renderer that records frames does not draw them");
    drawRefused_ = true;
    return;
  }
  Frame(world);
}

DrawList Renderer::Record(World& world) {
  if (!keeping_) StartKeepingPixels();
  DrawList list;
  recording_ = &list;
  Frame(world);
  recording_ = nullptr;
  return list;
}

void Renderer::StartKeepingPixels() {
  // Textures made from here on keep a copy of their pixels; those made before have none, so go.
  keeping_ = true;
  textures_.Clear();
  fonts_.Clear();
  otherFonts_.clear();
  for (auto& [id, m] : masks_)
    if (m.texture) SDL_DestroyTexture(m.texture);
  masks_.clear();
  textures_.keepPixels = &kept_;
  textures_.rasterLater = true;
  fonts_.keepPixels = &kept_;
}

void Renderer::Frame(World& world) {
  stats_ = {};
  textures_.NextFrame();
  fonts_.NextFrame();
  // The target is the renderer's viewport (a window's game view, or a whole canvas); outside it,
  // black bars.
  SDL_Rect vp{};
  SDL_RenderGetViewport(sdl_, &vp);
  const int w = vp.w, h = vp.h;
  int ow = 0, oh = 0;
  SDL_GetRendererOutputSize(sdl_, &ow, &oh);
  const SDL_Color c = ToSdl(clearColor);
  if (recording_) {
    recording_->width = w;
    recording_->height = h;
    recording_->clear = c;
  } else if (vp.x == 0 && vp.y == 0 && w == ow && h == oh) {
    SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(sdl_, c.r, c.g, c.b, c.a);
    SDL_RenderClear(sdl_);
  } else {
    SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(sdl_, 0, 0, 0, 255);
    SDL_RenderClear(sdl_);
    SDL_SetRenderDrawColor(sdl_, c.r, c.g, c.b, c.a);
    const SDL_Rect all{0, 0, w, h};
    SDL_RenderFillRect(sdl_, &all);
  }
  // Untextured shapes (lines, trails, plain particles, covers) blend by their alpha.
  SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_BLEND);
  targetSize_ = glm::vec2(w, h);
  if (Camera* cam = Camera::main()) {
    const ScreenMapping map = ScreenMapping::Of(*cam, glm::vec2(w, h));
    Collect(world);
    for (const Item& it : items_) DrawItem(it, map);
    ApplyImageEffects(*cam);
  }
  // Textures of destructible sprites not drawn for a while (destroyed, or off in another scene).
  ++frame_;
  for (auto it = masks_.begin(); it != masks_.end();) {
    if (frame_ - it->second.lastDrawn > 120) {
      if (it->second.texture) SDL_DestroyTexture(it->second.texture);
      kept_.Dropped(it->second.texture);
      it = masks_.erase(it);
    } else {
      ++it;
    }
  }
  for (Pass pass : Passes()) pass(*this, world, glm::vec2(w, h));
  DrawOverlay();
}

std::vector<Renderer::Pass>& Renderer::Passes() {
  static std::vector<Pass> passes;
  return passes;
}

void Renderer::AddPass(Pass pass) {
  if (pass && std::find(Passes().begin(), Passes().end(), pass) == Passes().end()) Passes().push_back(pass);
}

FontCache& Renderer::fonts(const std::string& family, const std::string& style) {
  auto& slot = otherFonts_[{family, style}];
  if (!slot) {
    slot = std::make_unique<FontCache>(sdl_, family, style);
    if (keeping_) slot->keepPixels = &kept_;
  }
  return *slot;
}

// ---------------------------------------------------------------- commands

void Renderer::Emit(DrawCommand c) {
  if (!recording_) {
    exec_.Run(c, c.texture, &scratch_);
    return;
  }
  if (c.texture) {
    // The texture's own state follows, as drawing it would leave it (triangles take its modulation).
    SDL_SetTextureColorMod(c.texture, c.color.r, c.color.g, c.color.b);
    SDL_SetTextureAlphaMod(c.texture, c.color.a);
    SDL_SetTextureBlendMode(c.texture, c.blend);
    c.pixels = kept_.Of(c.texture);
    c.texture = nullptr;
    // A texture without kept pixels cannot be drawn elsewhere: left out rather than drawn wrong.
    if (!c.pixels) return;
    c.copyIfOpaque = c.pixels->opaqueLate && c.color.a == 255 && c.blend == SDL_BLENDMODE_BLEND &&
                     (c.op == DrawCommand::Op::Copy || c.op == DrawCommand::Op::CopyF);
  }
  recording_->commands.push_back(std::move(c));
}

void Renderer::SetClip(const SDL_Rect* rect) {
  DrawCommand c;
  c.op = DrawCommand::Op::Clip;
  c.noClip = !rect;
  if (rect) c.dst = *rect;
  Emit(std::move(c));
}

void Renderer::EmitFill(const SDL_Rect& rect, SDL_Color color, SDL_BlendMode blend) {
  DrawCommand c;
  c.op = DrawCommand::Op::Fill;
  c.dst = rect;
  c.color = color;
  c.blend = blend;
  Emit(std::move(c));
}

void Renderer::EmitLines(const SDL_FPoint* points, int count, SDL_Color color) {
  DrawList& l = recording_ ? *recording_ : scratch_;
  if (!recording_) l.points.clear();
  DrawCommand c;
  c.op = DrawCommand::Op::Lines;
  c.color = color;
  c.first = static_cast<uint32_t>(l.points.size());
  c.count = static_cast<uint32_t>(count);
  l.points.insert(l.points.end(), points, points + count);
  Emit(std::move(c));
}

void Renderer::EmitGeometry(SDL_Texture* tex, const SDL_Vertex* vertices, int count, const int* indices, int indexCount) {
  DrawList& l = recording_ ? *recording_ : scratch_;
  if (!recording_) l.vertices.clear(), l.indices.clear();
  DrawCommand c;
  c.op = DrawCommand::Op::Geometry;
  c.texture = tex;
  if (tex) {
    // Triangles take the texture's modulation as it stands (set by its last copy).
    SDL_GetTextureColorMod(tex, &c.color.r, &c.color.g, &c.color.b);
    SDL_GetTextureAlphaMod(tex, &c.color.a);
    c.blend = SDL_BLENDMODE_BLEND;
  }
  c.first = static_cast<uint32_t>(l.vertices.size());
  c.count = static_cast<uint32_t>(count);
  c.firstIndex = static_cast<uint32_t>(l.indices.size());
  c.indexCount = static_cast<uint32_t>(indexCount);
  l.vertices.insert(l.vertices.end(), vertices, vertices + count);
  l.indices.insert(l.indices.end(), indices, indices + indexCount);
  Emit(std::move(c));
}

void Renderer::EmitCopy(SDL_Texture* tex, const SDL_Rect* src, const SDL_Rect& dst, int flip, SDL_Color color,
                        SDL_BlendMode blend, bool scaledInView) {
  DrawCommand c;
  c.op = DrawCommand::Op::Copy;
  c.texture = tex;
  c.hasSrc = src != nullptr;
  if (src) c.src = *src;
  c.dst = dst;
  c.flip = flip;
  c.color = color;
  c.blend = blend;
  c.scaledInView = scaledInView && software_;
  Emit(std::move(c));
}

void Renderer::Quad(SDL_Texture* tex, const glm::vec2 p[4], glm::vec2 uv0, glm::vec2 uv1, glm::vec4 color) {
  // An upright textured quad is a rectangle copy: the software renderer's textured triangles drift
  // apart along the diagonal once a quad is a few hundred pixels across (split panels, seams in hills).
  if (tex && Finite(p[0]) && Finite(p[1]) && Finite(p[3]) && Upright(p[0], p[1], p[3])) {
    const glm::dvec2 lo = glm::min(glm::dvec2(p[0]), glm::dvec2(p[2])), hi = glm::max(glm::dvec2(p[0]), glm::dvec2(p[2]));
    constexpr double kCopyLimit = 1e6;
    if (glm::all(glm::lessThan(glm::abs(lo), glm::dvec2(kCopyLimit))) &&
        glm::all(glm::lessThan(glm::abs(hi), glm::dvec2(kCopyLimit)))) {
      // uv0 is the top-left of the shown part (v runs down); p[0] is the bottom-left corner.
      bool flipX = p[1].x < p[0].x, flipY = p[3].y > p[0].y;
      if (uv0.x > uv1.x) std::swap(uv0.x, uv1.x), flipX = !flipX;
      if (uv0.y > uv1.y) std::swap(uv0.y, uv1.y), flipY = !flipY;
      if (hi.x - lo.x >= 0.5 && hi.y - lo.y >= 0.5 && uv1.x > uv0.x && uv1.y > uv0.y)
        Copy(tex, lo, hi, flipX, flipY, color, uv0, uv1);
      return;
    }
  }
  const SDL_Color col = ToSdl(color);
  const glm::vec2 uv[4] = {{uv0.x, uv1.y}, {uv1.x, uv1.y}, {uv1.x, uv0.y}, {uv0.x, uv0.y}};
  SDL_Vertex v[4];
  for (int i = 0; i < 4; ++i) {
    if (!Finite(p[i])) return;
    v[i].position = {p[i].x, p[i].y};
    v[i].color = col;
    v[i].tex_coord = {uv[i].x, uv[i].y};
  }
  static const int kIdx[6] = {0, 1, 2, 0, 2, 3};
  EmitGeometry(tex, v, 4, kIdx, 6);
  stats_.triangles += 2;
}

void Renderer::DrawSprite(const std::string& sprite, const glm::mat3& toWorld, glm::vec2 size, glm::vec4 color,
                          bool flipX, bool flipY, const ScreenMapping& map, bool tiled, glm::vec2 tile) {
  auto corner = [&](glm::vec2 local) { return map.ToPixels(Apply(toWorld, local)); };
  const glm::vec2 half = size * 0.5f;
  const glm::vec2 c0 = corner({-half.x, -half.y}), c1 = corner({half.x, -half.y}), c3 = corner({-half.x, half.y});
  // On-screen size of the whole quad, for choosing the raster size.
  const glm::vec2 pixels(glm::distance(c0, c1), glm::distance(c0, c3));
  if (!(pixels.x >= 0.5f || pixels.y >= 0.5f) || !Finite(pixels)) return;
  // Off-screen sprites cost a raster and a draw; skip them by their bounding box.
  const glm::vec2 c2 = corner({half.x, half.y});
  const glm::vec2 lo = glm::min(glm::min(c0, c1), glm::min(c2, c3)), hi = glm::max(glm::max(c0, c1), glm::max(c2, c3));
  if (hi.x < 0 || hi.y < 0 || lo.x > map.targetSize.x || lo.y > map.targetSize.y) return;
  // A turned copy needs corners that fit an int; anything that large is drawn as a quad.
  constexpr float kCopyLimit = 1e6f;
  const bool copyable = glm::all(glm::lessThan(glm::abs(lo), glm::vec2(kCopyLimit))) &&
                        glm::all(glm::lessThan(glm::abs(hi), glm::vec2(kCopyLimit)));

  ++stats_.sprites;
  glm::vec2 tilePixels = pixels;
  int nx = 1, ny = 1;
  if (tiled && tile.x > 0 && tile.y > 0) {
    // Counted in double: a size from data may be far beyond what an int holds.
    const double cx = std::max(1.0, std::ceil(static_cast<double>(std::abs(size.x)) / tile.x - 1e-3));
    const double cy = std::max(1.0, std::ceil(static_cast<double>(std::abs(size.y)) / tile.y - 1e-3));
    if (!(cx * cy <= kMaxTiles)) {
      tiled = false;
    } else {
      nx = static_cast<int>(cx);
      ny = static_cast<int>(cy);
      tilePixels = pixels * (tile / glm::abs(size));
    }
  }
  // A filled shape: a plain rectangle when upright (cheap at any size), else two triangles.
  auto fill = [&](glm::vec4 rgba) {
    if (Upright(c0, c1, c3)) {
      const glm::dvec2 l = glm::max(glm::dvec2(lo), glm::dvec2(-1)), r = glm::min(glm::dvec2(hi), glm::dvec2(map.targetSize) + 1.0);
      const SDL_Rect rect{static_cast<int>(std::lround(l.x)), static_cast<int>(std::lround(l.y)),
                          static_cast<int>(std::lround(r.x - l.x)), static_cast<int>(std::lround(r.y - l.y))};
      const SDL_Color c = ToSdl(rgba);
      // An opaque fill needs no blending (much cheaper in software).
      EmitFill(rect, c, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
      stats_.triangles += 2;
    } else {
      const glm::vec2 q[4] = {c0, c1, c2, c3};
      Quad(nullptr, q, {0, 0}, {1, 1}, rgba);
    }
  };
  if (!textures_.NaturalSize(sprite)) {
    ++stats_.placeholders;
    fill(glm::vec4(glm::vec3(kPlaceholder), color.a));
    // A dark edge, so placeholders stay apart where they overlap (a missing sky under missing banks).
    const SDL_FPoint edge[5] = {{c0.x, c0.y}, {c1.x, c1.y}, {c2.x, c2.y}, {c3.x, c3.y}, {c0.x, c0.y}};
    const SDL_Color e = ToSdl(glm::vec4(0.35f, 0, 0.35f, color.a));
    if (copyable) EmitLines(edge, 5, e);
    return;
  }
  if (auto flat = textures_.FlatColor(sprite)) {
    // One colour all over (a cover, a fade): a filled shape, whatever its size.
    fill(*flat * color);
    return;
  }
  auto flip = [&](glm::vec2 uv0, glm::vec2 uv1) {
    if (flipX) std::swap(uv0.x, uv1.x);
    if (flipY) std::swap(uv0.y, uv1.y);
    return std::make_pair(uv0, uv1);
  };
  if (!tiled || (nx == 1 && ny == 1)) {
    if (Upright(c0, c1, c3)) {
      Blit(sprite, c0, c2, flipX, flipY, color, {0, 0}, {1, 1});
      return;
    }
    if (copyable && QuarterTurned(c0, c1, c3)) {
      // Struts standing upright: a copy of a turned texture instead of a rotated quad.
      BlitTurned(sprite, c0, c1, c3, flipX, flipY, color);
      return;
    }
    SDL_Texture* tex = textures_.Get(sprite, tilePixels);
    if (!tex) return;
    const glm::vec2 q[4] = {c0, c1, c2, c3};
    auto [uv0, uv1] = flip({0, 0}, {1, 1});
    Quad(tex, q, uv0, uv1, color);
    return;
  }
  if (copyable && Upright(c0, c1, c3)) {
    BlitTiled(sprite, c0, c2, glm::vec2(glm::abs(size)) / tile, flipX, flipY, color);
    return;
  }
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      const glm::vec2 a(-half.x + i * tile.x, -half.y + j * tile.y);
      const glm::vec2 b(std::min(a.x + tile.x, half.x), std::min(a.y + tile.y, half.y));
      // A cut tile shows the part of the sprite next to its origin corner (bottom-left).
      const glm::vec2 frac = (b - a) / tile;
      const glm::vec2 q[4] = {corner(a), corner({b.x, a.y}), corner(b), corner({a.x, b.y})};
      if (Upright(q[0], q[1], q[3])) {
        Blit(sprite, q[0], q[2], flipX, flipY, color, {0, 1 - frac.y}, {frac.x, 1});
        continue;
      }
      SDL_Texture* tex = textures_.Get(sprite, tilePixels);
      if (!tex) return;
      auto [uv0, uv1] = flip({0, 1 - frac.y}, {frac.x, 1});
      Quad(tex, q, uv0, uv1, color);
    }
}

bool Renderer::Upright(glm::vec2 c0, glm::vec2 c1, glm::vec2 c3) {
  // Right along screen x and up along screen -y (or mirrored): a plain rectangle copy will do.
  constexpr float kSlack = 0.05f;
  return std::abs(c1.y - c0.y) < kSlack && std::abs(c3.x - c0.x) < kSlack;
}

bool Renderer::QuarterTurned(glm::vec2 c0, glm::vec2 c1, glm::vec2 c3) {
  constexpr float kSlack = 0.05f;
  // Local +x runs along screen y and local +y along screen x, either way round.
  return std::abs(c1.x - c0.x) < kSlack && std::abs(c3.y - c0.y) < kSlack;
}

void Renderer::BlitTurned(const std::string& sprite, glm::vec2 c0, glm::vec2 c1, glm::vec2 c3, bool flipX, bool flipY,
                          glm::vec4 color) {
  // The texture is the sprite turned a quarter anticlockwise: local +x up the screen, local +y to the
  // left. Other turns and mirrors become flips of that copy.
  const bool xUp = c1.y < c0.y;     // local +x points up the screen
  const bool yLeft = c3.x < c0.x;   // local +y points left
  bool fh = !yLeft, fv = !xUp;
  if (flipX) fv = !fv;
  if (flipY) fh = !fh;
  const glm::vec2 c2 = c1 + (c3 - c0);
  const glm::vec2 lo = glm::min(glm::min(c0, c1), glm::min(c2, c3)), hi = glm::max(glm::max(c0, c1), glm::max(c2, c3));
  const SDL_Rect dst{static_cast<int>(std::lround(lo.x)), static_cast<int>(std::lround(lo.y)),
                     static_cast<int>(std::lround(hi.x)) - static_cast<int>(std::lround(lo.x)),
                     static_cast<int>(std::lround(hi.y)) - static_cast<int>(std::lround(lo.y))};
  if (dst.w <= 0 || dst.h <= 0) return;
  SDL_Texture* tex = textures_.Get(sprite, glm::vec2(dst.h, dst.w), true);
  if (!tex) return;
  const SDL_Color c = ToSdl(color);
  // Opaque art at full alpha is copied without blending, which is much cheaper in software.
  const SDL_BlendMode blend = c.a == 255 && TextureCache::IsOpaque(tex) ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
  const int flags = (fh ? SDL_FLIP_HORIZONTAL : 0) | (fv ? SDL_FLIP_VERTICAL : 0);
  EmitCopy(tex, nullptr, dst, flags, c, blend, false);
  stats_.triangles += 2;
}

void Renderer::Blit(const std::string& sprite, glm::vec2 c0, glm::vec2 c2, bool flipX, bool flipY, glm::vec4 color,
                    glm::vec2 uv0, glm::vec2 uv1) {
  // c0 is the quad's local bottom-left corner, c2 its top-right, both in pixels; uv spans the part of
  // the sprite shown (v counted from its top).
  if (c2.x < c0.x) flipX = !flipX;
  if (c2.y > c0.y) flipY = !flipY;
  const glm::dvec2 lo = glm::min(glm::dvec2(c0), glm::dvec2(c2)), hi = glm::max(glm::dvec2(c0), glm::dvec2(c2));
  if (!(hi.x - lo.x >= 0.5 && hi.y - lo.y >= 0.5)) return;
  // Measured as the copy's rectangle will be, edge by edge.
  const glm::dvec2 full(static_cast<double>(std::lround(hi.x) - std::lround(lo.x)),
                        static_cast<double>(std::lround(hi.y) - std::lround(lo.y)));
  // The texture is made at the whole sprite's size for this rectangle, so a full sprite copies 1:1;
  // one much larger than the target (a full-screen cover) is not rasterised past twice its size.
  const glm::dvec2 span = glm::dvec2(uv1 - uv0);
  const double cap = 2.0 * std::max(targetSize_.x, targetSize_.y);
  const glm::vec2 pixels(glm::min(full / span, glm::dvec2(cap)));
  // A large tinted sprite (a sky) on a software target: the tint baked into its texture once.
  if (const SDL_Color c = ToSdl(color); software_ && (c.r != 255 || c.g != 255 || c.b != 255) && full.x * full.y >= kBakedTintArea)
    if (SDL_Texture* tinted = textures_.GetTinted(sprite, pixels, c)) {
      Copy(tinted, lo, hi, flipX, flipY, glm::vec4(1, 1, 1, color.a), uv0, uv1);
      return;
    }
  SDL_Texture* tex = textures_.Get(sprite, pixels);
  if (tex) Copy(tex, lo, hi, flipX, flipY, color, uv0, uv1);
}

void Renderer::BlitTiled(const std::string& sprite, glm::vec2 c0, glm::vec2 c2, glm::vec2 tiles, bool flipX, bool flipY,
                         glm::vec4 color) {
  if (c2.x < c0.x) flipX = !flipX;
  if (c2.y > c0.y) flipY = !flipY;
  const glm::dvec2 lo = glm::min(glm::dvec2(c0), glm::dvec2(c2)), hi = glm::max(glm::dvec2(c0), glm::dvec2(c2));
  // Measured as the copy's rectangle will be, edge by edge, so the copy is 1:1.
  const glm::ivec2 area(static_cast<int>(std::lround(hi.x) - std::lround(lo.x)),
                        static_cast<int>(std::lround(hi.y) - std::lround(lo.y)));
  if (area.x <= 0 || area.y <= 0) return;
  // Whole-pixel tiles; the pattern is one texture of the whole area, copied 1:1.
  const glm::ivec2 tile(std::max(1L, std::lround(area.x / tiles.x)), std::max(1L, std::lround(area.y / tiles.y)));
  SDL_Texture* tex = textures_.GetTiled(sprite, area, tile);
  if (tex) Copy(tex, lo, hi, flipX, flipY, color, {0, 0}, {1, 1});
}

void Renderer::Copy(SDL_Texture* tex, glm::dvec2 lo, glm::dvec2 hi, bool flipX, bool flipY, glm::vec4 color, glm::vec2 uv0,
                    glm::vec2 uv1) {
  const glm::dvec2 full = hi - lo;
  // A sprite reaching far past the target is cut to its part near it (SDL clips the rest 1:1).
  constexpr double kMargin = 2048;
  const glm::dvec2 vlo = glm::max(lo, glm::dvec2(-kMargin)), vhi = glm::min(hi, glm::dvec2(targetSize_) + kMargin);
  const SDL_Rect dst{static_cast<int>(std::lround(vlo.x)), static_cast<int>(std::lround(vlo.y)),
                     static_cast<int>(std::lround(vhi.x)) - static_cast<int>(std::lround(vlo.x)),
                     static_cast<int>(std::lround(vhi.y)) - static_cast<int>(std::lround(vlo.y))};
  if (dst.w <= 0 || dst.h <= 0) return;
  const glm::dvec2 span = glm::dvec2(uv1 - uv0);
  int tw = 0, th = 0;
  SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th);
  // The visible fraction of the rectangle; a flipped copy shows the mirrored side of the sprite.
  glm::dvec2 f0 = (vlo - lo) / full, f1 = (vhi - lo) / full;
  if (flipX) std::tie(f0.x, f1.x) = std::make_pair(1 - f1.x, 1 - f0.x);
  if (flipY) std::tie(f0.y, f1.y) = std::make_pair(1 - f1.y, 1 - f0.y);
  const glm::dvec2 t0 = (glm::dvec2(uv0) + span * f0) * glm::dvec2(tw, th);
  const glm::dvec2 t1 = (glm::dvec2(uv0) + span * f1) * glm::dvec2(tw, th);
  SDL_Rect src{static_cast<int>(std::lround(t0.x)), static_cast<int>(std::lround(t0.y)), 0, 0};
  src.w = std::max(1, static_cast<int>(std::lround(t1.x)) - src.x);
  src.h = std::max(1, static_cast<int>(std::lround(t1.y)) - src.y);
  const SDL_Color c = ToSdl(color);
  // Opaque art at full alpha is copied without blending, which is much cheaper in software.
  const SDL_BlendMode blend = c.a == 255 && TextureCache::IsOpaque(tex) ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
  const int flags = (flipX ? SDL_FLIP_HORIZONTAL : 0) | (flipY ? SDL_FLIP_VERTICAL : 0);
  EmitCopy(tex, &src, dst, flags, c, blend, true);
  stats_.triangles += 2;
}

void Renderer::Strip(const std::vector<glm::vec2>& left, const std::vector<glm::vec2>& right,
                     const std::vector<glm::vec4>& colors) {
  const size_t n = left.size();
  if (n < 2) return;
  verts_.clear();
  indices_.clear();
  for (size_t i = 0; i < n; ++i) {
    if (!Finite(left[i]) || !Finite(right[i])) return;
    const SDL_Color c = ToSdl(colors[i]);
    verts_.push_back({{left[i].x, left[i].y}, c, {0, 0}});
    verts_.push_back({{right[i].x, right[i].y}, c, {0, 0}});
  }
  for (int i = 0; i + 1 < static_cast<int>(n); ++i) {
    const int a = 2 * i;
    indices_.insert(indices_.end(), {a, a + 1, a + 3, a, a + 3, a + 2});
  }
  EmitGeometry(nullptr, verts_.data(), static_cast<int>(verts_.size()), indices_.data(), static_cast<int>(indices_.size()));
  stats_.triangles += static_cast<int>(indices_.size() / 3);
}

namespace {
// Offsets a polyline sideways by half its width at each point (pixels in, pixels out).
void Sides(const std::vector<glm::vec2>& pts, const std::vector<float>& widths, std::vector<glm::vec2>& left,
           std::vector<glm::vec2>& right) {
  const size_t n = pts.size();
  left.resize(n);
  right.resize(n);
  for (size_t i = 0; i < n; ++i) {
    glm::vec2 d = pts[std::min(i + 1, n - 1)] - pts[i > 0 ? i - 1 : 0];
    const float len = glm::length(d);
    d = len > 1e-6f ? d / len : glm::vec2(1, 0);
    const glm::vec2 normal(-d.y, d.x);
    left[i] = pts[i] + normal * (widths[i] * 0.5f);
    right[i] = pts[i] - normal * (widths[i] * 0.5f);
  }
}
}  // namespace

void Renderer::DrawDestructible(const DestructibleSprite& d, const ScreenMapping& map) {
  const int w = d.maskWidth(), h = d.maskHeight();
  MaskTexture& m = masks_[d.id()];
  m.lastDrawn = frame_ + 1;
  DestructibleSprite::PixelRect rect{0, 0, w, h};
  if (m.failed && m.w == w && m.h == h) return;
  if (!m.texture || m.w != w || m.h != h) {
    if (m.texture) SDL_DestroyTexture(m.texture);
    kept_.Dropped(m.texture);
    m.texture = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
    m.w = w;
    m.h = h;
    m.failed = !m.texture;
    if (!m.texture) {
      // Once per sprite: the entry remembers the failure until its size changes.
      LogError("DestructibleSprite on '" + d.gameObject().name() + "': cannot make a texture of " + std::to_string(w) +
               "x" + std::to_string(h) + " (" + SDL_GetError() + ")");
      return;
    }
    SDL_SetTextureBlendMode(m.texture, SDL_BLENDMODE_BLEND);
  } else if (m.edge != d.cutEdgeColor || m.edgeWidth != d.cutEdgeWidth) {
    rect = {0, 0, w, h};
  } else if (m.revision == d.revision()) {
    rect = {};
  } else if (!d.ChangedSince(m.revision, rect)) {
    rect = {0, 0, w, h};
  }
  if (!m.texture) return;
  m.edge = d.cutEdgeColor;
  m.edgeWidth = d.cutEdgeWidth;
  const glm::vec4 edge = d.cutEdgeColor;
  const int edgeWidth = std::clamp(d.cutEdgeWidth, 0, 16);
  const bool edged = edge.a > 0 && edgeWidth > 0 && std::isfinite(edge.r + edge.g + edge.b + edge.a);
  if (!rect.empty() && edged) {
    // A cut changes the edge of the pixels around it too.
    rect.x0 = std::max(0, rect.x0 - edgeWidth);
    rect.y0 = std::max(0, rect.y0 - edgeWidth);
    rect.x1 = std::min(w, rect.x1 + edgeWidth);
    rect.y1 = std::min(h, rect.y1 + edgeWidth);
  }
  if (!rect.empty()) {
    const int rw = rect.x1 - rect.x0, rh = rect.y1 - rect.y0;
    m.pixels.resize(static_cast<size_t>(w) * h);
    const auto& alpha = d.mask();
    const auto& original = d.originalMask();
    const auto& rgb = d.colors();
    const int solid = d.solidThreshold();
    const float mixIn = std::clamp(edge.a, 0.0f, 1.0f);
    const glm::vec3 edgeRgb = glm::clamp(glm::vec3(edge), glm::vec3(0), glm::vec3(1)) * 255.0f * mixIn;
    // Solid taken away by a stamp (not the sprite's own transparent parts).
    auto cut = [&](int x, int y) {
      const size_t i = static_cast<size_t>(y) * w + x;
      return alpha[i] < solid && original[i] >= solid;
    };
    for (int y = 0; y < rh; ++y) {
      const int my = rect.y0 + y;
      const size_t src = static_cast<size_t>(my) * w + rect.x0;
      uint32_t* dst = &m.pixels[src];
      for (int x = 0; x < rw; ++x) {
        uint32_t c = rgb[src + x] & 0x00FFFFFFu;
        const uint8_t a = alpha[src + x];
        // Only solid pixels take the edge: the faint fringe of the art stays as drawn.
        if (edged && a >= solid) {
          const int mx = rect.x0 + x;
          bool near = false;
          for (int k = 1; k <= edgeWidth && !near; ++k)
            near = (mx - k >= 0 && cut(mx - k, my)) || (mx + k < w && cut(mx + k, my)) || (my - k >= 0 && cut(mx, my - k)) ||
                   (my + k < h && cut(mx, my + k));
          if (near) {
            const float keep = 1 - mixIn;
            const auto r = static_cast<uint32_t>(static_cast<float>((c >> 16) & 0xFF) * keep + edgeRgb.r);
            const auto g = static_cast<uint32_t>(static_cast<float>((c >> 8) & 0xFF) * keep + edgeRgb.g);
            const auto b = static_cast<uint32_t>(static_cast<float>(c & 0xFF) * keep + edgeRgb.b);
            c = (std::min(r, 255u) << 16) | (std::min(g, 255u) << 8) | std::min(b, 255u);
          }
        }
        dst[x] = c | (static_cast<uint32_t>(a) << 24);
      }
    }
    const SDL_Rect r{rect.x0, rect.y0, rw, rh};
    SDL_UpdateTexture(m.texture, &r, &m.pixels[static_cast<size_t>(rect.y0) * w + rect.x0],
                      w * static_cast<int>(sizeof(uint32_t)));
    if (keeping_) kept_.Made(m.texture, m.pixels.data(), w, h, w * static_cast<int>(sizeof(uint32_t)), SDL_PIXELFORMAT_ARGB8888);
    // Tiles all of one opaque colour are filled, other opaque ones copied without blending, empty
    // ones skipped: each much cheaper in software than a blended copy.
    const int tx = (w + kMaskTile - 1) / kMaskTile, ty = (h + kMaskTile - 1) / kMaskTile;
    m.tiles.resize(static_cast<size_t>(tx) * ty, 0);
    m.tileColor.resize(m.tiles.size(), 0);
    for (int j = rect.y0 / kMaskTile; j <= (rect.y1 - 1) / kMaskTile; ++j)
      for (int i = rect.x0 / kMaskTile; i <= (rect.x1 - 1) / kMaskTile; ++i) {
        const uint32_t first = m.pixels[static_cast<size_t>(j * kMaskTile) * w + i * kMaskTile];
        bool opaque = true, empty = true, flat = true;
        for (int y = j * kMaskTile; y < std::min(h, (j + 1) * kMaskTile) && (opaque || empty); ++y) {
          const uint32_t* row = &m.pixels[static_cast<size_t>(y) * w];
          for (int x = i * kMaskTile; x < std::min(w, (i + 1) * kMaskTile); ++x) {
            const uint32_t a = row[x] >> 24;
            opaque = opaque && a == 255;
            empty = empty && a == 0;
            flat = flat && row[x] == first;
          }
        }
        const size_t t = static_cast<size_t>(j) * tx + i;
        m.tiles[t] = opaque ? (flat ? 3 : 1) : empty ? 2 : 0;
        m.tileColor[t] = first;
      }
  }
  m.revision = d.revision();
  const glm::mat3 toWorld = Affine2D(d.transform());
  const glm::vec2 half = d.size * 0.5f;
  auto corner = [&](glm::vec2 local) { return map.ToPixels(Apply(toWorld, local)); };
  // The mask keeps the size it was made for; the field may have changed since.
  const glm::vec2 made = glm::vec2(d.PixelToLocal({static_cast<float>(w), 0.0f}) - d.PixelToLocal({0.0f, static_cast<float>(h)}));
  const glm::vec2 hs = Finite(made) ? made * 0.5f : half;
  const glm::vec2 c0 = corner({-hs.x, -hs.y}), c1 = corner({hs.x, -hs.y}), c2 = corner({hs.x, hs.y}), c3 = corner({-hs.x, hs.y});
  const glm::vec2 lo = glm::min(glm::min(c0, c1), glm::min(c2, c3)), hi = glm::max(glm::max(c0, c1), glm::max(c2, c3));
  if (!Finite(lo) || !Finite(hi) || hi.x < 0 || hi.y < 0 || lo.x > map.targetSize.x || lo.y > map.targetSize.y) return;
  ++stats_.sprites;
  const bool copyable = Upright(c0, c1, c3) && glm::all(glm::lessThan(glm::abs(lo), glm::vec2(1e6f))) &&
                        glm::all(glm::lessThan(glm::abs(hi), glm::vec2(1e6f)));
  const bool flipX = c2.x < c0.x, flipY = c2.y > c0.y;
  if (copyable && !flipX && !flipY) {
    // Tile by tile, runs of tiles alike in a row as one copy: opaque sand is copied without blending
    // (much cheaper in software) and dug-out tiles are skipped.
    const SDL_Color c = ToSdl(d.color);
    const int tx = (w + kMaskTile - 1) / kMaskTile, ty = (h + kMaskTile - 1) / kMaskTile;
    auto sx = [&](int x) { return static_cast<int>(std::lround(c3.x + (c2.x - c3.x) * static_cast<double>(x) / w)); };
    auto sy = [&](int y) { return static_cast<int>(std::lround(c3.y + (c0.y - c3.y) * static_cast<double>(y) / h)); };
    for (int j = 0; j < ty; ++j) {
      const int y0 = j * kMaskTile, y1 = std::min(h, y0 + kMaskTile);
      const int top = sy(y0), bottom = sy(y1);
      if (bottom <= 0 || top >= static_cast<int>(map.targetSize.y) || bottom <= top) continue;
      for (int i = 0; i < tx;) {
        const size_t t = static_cast<size_t>(j) * tx + i;
        const uint8_t kind = m.tiles[t];
        int e = i + 1;
        while (e < tx && m.tiles[t + (e - i)] == kind && (kind != 3 || m.tileColor[t + (e - i)] == m.tileColor[t])) ++e;
        const int x0 = i * kMaskTile, x1 = std::min(w, e * kMaskTile);
        const SDL_Rect src{x0, y0, x1 - x0, y1 - y0};
        const SDL_Rect dst{sx(x0), top, sx(x1) - sx(x0), bottom - top};
        const bool visible = kind != 2 && dst.w > 0 && dst.x < static_cast<int>(map.targetSize.x) && dst.x + dst.w > 0;
        if (visible && kind == 3) {
          const uint32_t p = m.tileColor[t];
          const SDL_Color fill{static_cast<Uint8>(((p >> 16) & 0xFF) * c.r / 255), static_cast<Uint8>(((p >> 8) & 0xFF) * c.g / 255),
                               static_cast<Uint8>((p & 0xFF) * c.b / 255), c.a};
          EmitFill(dst, fill, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
          stats_.triangles += 2;
        } else if (visible) {
          EmitCopy(m.texture, &src, dst, 0, c, kind == 1 && c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND, false);
          stats_.triangles += 2;
        }
        i = e;
      }
    }
  } else if (copyable) {
    Copy(m.texture, glm::dvec2(lo), glm::dvec2(hi), flipX, flipY, d.color, {0, 0}, {1, 1});
  } else {
    const glm::vec2 q[4] = {c0, c1, c2, c3};
    Quad(m.texture, q, {0, 0}, {1, 1}, d.color);
  }
}

void Renderer::DrawItem(const Item& item, const ScreenMapping& map) {
  switch (item.kind) {
    case DrawnAs::Destructible:
      DrawDestructible(*static_cast<DestructibleSprite*>(item.behaviour), map);
      break;
    case DrawnAs::Sprite: {
      auto& s = *static_cast<SpriteRenderer*>(item.behaviour);
      const glm::mat3 m = Affine2D(s.transform());
      const auto natural = textures_.NaturalSize(s.sprite);
      if (Material* mat = s.material(); mat && mat->shader == "Blur") {
        const glm::vec2 half = (s.drawMode == SpriteDrawMode::Simple ? natural.value_or(kPlaceholderSize) : s.size) * 0.5f;
        glm::vec2 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
        for (glm::vec2 c : {glm::vec2(-half.x, -half.y), glm::vec2(half.x, -half.y), glm::vec2(half.x, half.y),
                            glm::vec2(-half.x, half.y)}) {
          const glm::vec2 p = map.ToPixels(Apply(m, c));
          lo = glm::min(lo, p);
          hi = glm::max(hi, p);
        }
        if (Finite(lo) && Finite(hi)) GrabBlur(lo, hi, *mat);
      }
      if (s.drawMode == SpriteDrawMode::Simple) {
        DrawSprite(s.sprite, m, natural.value_or(kPlaceholderSize), s.color, s.flipX, s.flipY, map);
      } else {
        DrawSprite(s.sprite, m, s.size, s.color, s.flipX, s.flipY, map, s.drawMode == SpriteDrawMode::Tiled,
                   natural.value_or(s.size));
      }
      break;
    }
    case DrawnAs::Line: {
      auto& l = *static_cast<LineRenderer*>(item.behaviour);
      const auto& ps = l.positions();
      std::vector<glm::vec2> pts, left, right;
      std::vector<float> widths;
      std::vector<glm::vec4> colors(ps.size(), l.color);
      for (size_t i = 0; i < ps.size(); ++i) {
        const float t = ps.size() > 1 ? static_cast<float>(i) / static_cast<float>(ps.size() - 1) : 0;
        pts.push_back(map.ToPixels(glm::vec2(ps[i])));
        widths.push_back((l.startWidth + (l.endWidth - l.startWidth) * t) * map.pixelsPerUnit);
      }
      Sides(pts, widths, left, right);
      Strip(left, right, colors);
      break;
    }
    case DrawnAs::Trail: {
      auto& t = *static_cast<TrailRenderer*>(item.behaviour);
      const auto& ps = t.points();
      std::vector<glm::vec2> pts, left, right;
      std::vector<float> widths;
      std::vector<glm::vec4> colors;
      const size_t n = ps.size();
      for (size_t i = 0; i < n; ++i) {
        const float f = static_cast<float>(i) / static_cast<float>(n - 1);  // 0 oldest, 1 newest
        pts.push_back(map.ToPixels(glm::vec2(ps[i].position)));
        widths.push_back((t.endWidth + (t.startWidth - t.endWidth) * f) * map.pixelsPerUnit);
        colors.push_back(glm::vec4(glm::vec3(t.color), t.color.a * f));
      }
      Sides(pts, widths, left, right);
      Strip(left, right, colors);
      break;
    }
    case DrawnAs::Particles: {
      auto& p = *static_cast<ParticleSystem*>(item.behaviour);
      for (const auto& part : p.particles()) {
        const float size = p.SizeOf(part);
        const float r = glm::radians(part.rotation);
        const float c = std::cos(r), s = std::sin(r);
        const glm::mat3 m(c, s, 0, -s, c, 0, part.position.x, part.position.y, 1);
        const glm::vec4 col = p.ColorOf(part);
        if (col.a <= 0 || size <= 0) continue;
        if (p.sprite.empty()) {
          const float h = size * 0.5f;
          glm::vec2 q[4] = {map.ToPixels(Apply(m, {-h, -h})), map.ToPixels(Apply(m, {h, -h})),
                            map.ToPixels(Apply(m, {h, h})), map.ToPixels(Apply(m, {-h, h}))};
          Quad(nullptr, q, {0, 0}, {1, 1}, col);
        } else {
          // `size` is the particle's longer side; the sprite keeps its own proportions.
          const glm::vec2 own = textures_.NaturalSize(p.sprite).value_or(glm::vec2(1));
          const float longer = std::max(own.x, own.y);
          DrawSprite(p.sprite, m, longer > 0 ? own / longer * size : glm::vec2(size), col, false, false, map);
        }
      }
      break;
    }
    case DrawnAs::Skeleton: {
      auto& k = *static_cast<SkeletonAnimation*>(item.behaviour);
      const SkeletonData* data = k.skeletonData();
      const glm::mat3 root = Affine2D(k.transform());
      const std::vector<glm::mat3> bones = k.BoneWorldPoses();
      for (int index : data->drawOrder) {
        const BoneData& b = data->bones[static_cast<size_t>(index)];
        const std::string& sprite = k.PartSprite(index);
        if (sprite.empty() || b.partSize.x <= 0 || b.partSize.y <= 0) continue;
        // The pivot, measured from the box's top-left corner, goes on the bone's origin.
        const glm::vec2 pivot((b.partPivot.x - 0.5f) * b.partSize.x, (0.5f - b.partPivot.y) * b.partSize.y);
        const glm::mat3 m = root * bones[static_cast<size_t>(index)] * Rotate(b.partRotation) * Translate(-pivot);
        DrawSprite(sprite, m, b.partSize, k.color(), false, false, map);
      }
      break;
    }
  }
}

void Renderer::DrawOverlay() {
  const float scale = targetSize_.y / kOverlayHeight;
  for (const OverlayLine& line : overlay) {
    int w = 0, h = 0;
    SDL_Texture* tex = fonts_.Text(line.text, static_cast<int>(std::lround(line.size * scale)), &w, &h);
    if (!tex) continue;
    DrawCommand cmd;
    cmd.op = DrawCommand::Op::CopyF;
    cmd.texture = tex;
    cmd.color = ToSdl(line.color);
    // Opaque art at full alpha is copied without blending, which is much cheaper in software.
    cmd.blend = cmd.color.a == 255 && TextureCache::IsOpaque(tex) ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
    const glm::vec2 at = line.position * scale;
    cmd.dstF = {line.centred ? at.x - w * 0.5f : at.x, at.y, static_cast<float>(w), static_cast<float>(h)};
    Emit(std::move(cmd));
  }
}

// ---------------------------------------------------------------- system

void RenderSystem::Render() {
  if (!renderer_) return;
  renderer_->Draw(world_);
  if (present_) present_();
}

// ---------------------------------------------------------------- software canvas

SoftwareCanvas::SoftwareCanvas(int width, int height) {
  surface_ = SDL_CreateRGBSurfaceWithFormat(0, std::max(1, width), std::max(1, height), 32, SDL_PIXELFORMAT_ABGR8888);
  if (!surface_) {
    LogError(std::string("Software canvas: cannot make a surface (") + SDL_GetError() + ")");
    return;
  }
  renderer_ = SDL_CreateSoftwareRenderer(surface_);
  if (!renderer_) LogError(std::string("Software canvas: cannot make a renderer (") + SDL_GetError() + ")");
}

SoftwareCanvas::~SoftwareCanvas() {
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (surface_) SDL_FreeSurface(surface_);
}

glm::u8vec4 SoftwareCanvas::PixelAt(int x, int y) const {
  if (!surface_ || x < 0 || y < 0 || x >= surface_->w || y >= surface_->h) return glm::u8vec4(0);
  const auto* row = static_cast<const Uint8*>(surface_->pixels) + static_cast<ptrdiff_t>(y) * surface_->pitch;
  Uint32 px;
  std::memcpy(&px, row + static_cast<ptrdiff_t>(x) * 4, 4);
  Uint8 r, g, b, a;
  SDL_GetRGBA(px, surface_->format, &r, &g, &b, &a);
  return {r, g, b, a};
}

bool SoftwareCanvas::SavePng(const std::string& path, std::string* why) const {
  if (!surface_) {
    if (why) *why = "no surface";
    return false;
  }
  if (IMG_SavePNG(surface_, path.c_str()) != 0) {
    if (why) *why = std::string("cannot write ") + path + " (" + IMG_GetError() + ")";
    return false;
  }
  return true;
}

}  // namespace engine
