#include "engine/render/renderer.h"

#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/anim/skeleton_animation.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/render/camera.h"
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

struct Renderer::Item {
  enum class Kind { Sprite, Line, Trail, Particles, Skeleton };
  int layer = 0;
  int order = 0;
  size_t seq = 0;
  Kind kind = Kind::Sprite;
  Behaviour* behaviour = nullptr;
};

Renderer::Renderer(SDL_Renderer* sdl) : sdl_(sdl), textures_(sdl), fonts_(sdl) {}
Renderer::~Renderer() = default;

void Renderer::Collect(World& world) {
  items_.clear();
  size_t seq = 0;
  for (Behaviour* b : world.FindObjectsOfType<Behaviour>()) {
    if (!b->isActiveAndEnabled()) continue;
    Item it;
    it.seq = seq++;
    it.behaviour = b;
    if (auto* s = dynamic_cast<SpriteRenderer*>(b)) {
      if (s->sprite.empty() || s->color.a <= 0) continue;
      it.kind = Item::Kind::Sprite;
      it.layer = SortingLayer::IndexOf(s->sortingLayerName);
      it.order = s->sortingOrder;
    } else if (auto* l = dynamic_cast<LineRenderer*>(b)) {
      if (l->positionCount() < 2) continue;
      it.kind = Item::Kind::Line;
      it.layer = SortingLayer::IndexOf(l->sortingLayerName);
      it.order = l->sortingOrder;
    } else if (auto* t = dynamic_cast<TrailRenderer*>(b)) {
      if (t->points().size() < 2) continue;
      it.kind = Item::Kind::Trail;
      it.layer = SortingLayer::IndexOf(t->sortingLayerName);
      it.order = t->sortingOrder;
    } else if (auto* p = dynamic_cast<ParticleSystem*>(b)) {
      if (p->particles().empty()) continue;
      it.kind = Item::Kind::Particles;
      it.layer = SortingLayer::IndexOf(p->sortingLayerName);
      it.order = p->sortingOrder;
    } else if (auto* k = dynamic_cast<SkeletonAnimation*>(b)) {
      if (!k->skeletonData() || k->color().a <= 0) continue;
      it.kind = Item::Kind::Skeleton;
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
  stats_ = {};
  textures_.NextFrame();
  fonts_.NextFrame();
  // A window draws in its logical size (scaled to fit by SDL); a canvas in its pixels.
  int w = 0, h = 0;
  SDL_RenderGetLogicalSize(sdl_, &w, &h);
  if (w == 0 || h == 0) SDL_GetRendererOutputSize(sdl_, &w, &h);
  const SDL_Color c = ToSdl(clearColor);
  SDL_SetRenderDrawColor(sdl_, c.r, c.g, c.b, c.a);
  SDL_RenderClear(sdl_);
  if (Camera* cam = Camera::main()) {
    const ScreenMapping map = ScreenMapping::Of(*cam, glm::vec2(w, h));
    Collect(world);
    for (const Item& it : items_) DrawItem(it, map);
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
  if (!slot) slot = std::make_unique<FontCache>(sdl_, family, style);
  return *slot;
}

void Renderer::Quad(SDL_Texture* tex, const glm::vec2 p[4], glm::vec2 uv0, glm::vec2 uv1, glm::vec4 color) {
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
  SDL_RenderGeometry(sdl_, tex, v, 4, kIdx, 6);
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

  ++stats_.sprites;
  glm::vec2 tilePixels = pixels;
  int nx = 1, ny = 1;
  if (tiled && tile.x > 0 && tile.y > 0) {
    nx = std::max(1, static_cast<int>(std::ceil(size.x / tile.x - 1e-3f)));
    ny = std::max(1, static_cast<int>(std::ceil(size.y / tile.y - 1e-3f)));
    if (nx * ny > kMaxTiles) nx = ny = 1, tiled = false;
    else tilePixels = pixels * (tile / size);
  }
  SDL_Texture* tex = textures_.Get(sprite, tilePixels);
  if (!tex) {
    ++stats_.placeholders;
    const glm::vec2 q[4] = {c0, c1, c2, c3};
    Quad(nullptr, q, {0, 0}, {1, 1}, glm::vec4(glm::vec3(kPlaceholder), color.a));
    return;
  }
  auto flip = [&](glm::vec2 uv0, glm::vec2 uv1) {
    if (flipX) std::swap(uv0.x, uv1.x);
    if (flipY) std::swap(uv0.y, uv1.y);
    return std::make_pair(uv0, uv1);
  };
  if (!tiled || (nx == 1 && ny == 1)) {
    const glm::vec2 q[4] = {c0, c1, c2, c3};
    auto [uv0, uv1] = flip({0, 0}, {1, 1});
    Quad(tex, q, uv0, uv1, color);
    return;
  }
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      const glm::vec2 a(-half.x + i * tile.x, -half.y + j * tile.y);
      const glm::vec2 b(std::min(a.x + tile.x, half.x), std::min(a.y + tile.y, half.y));
      // A cut tile shows the part of the sprite next to its origin corner (bottom-left).
      const glm::vec2 frac = (b - a) / tile;
      const glm::vec2 q[4] = {corner(a), corner({b.x, a.y}), corner(b), corner({a.x, b.y})};
      auto [uv0, uv1] = flip({0, 1 - frac.y}, {frac.x, 1});
      Quad(tex, q, uv0, uv1, color);
    }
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
  SDL_RenderGeometry(sdl_, nullptr, verts_.data(), static_cast<int>(verts_.size()), indices_.data(),
                     static_cast<int>(indices_.size()));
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

void Renderer::DrawItem(const Item& item, const ScreenMapping& map) {
  switch (item.kind) {
    case Item::Kind::Sprite: {
      auto& s = *static_cast<SpriteRenderer*>(item.behaviour);
      const glm::mat3 m = Affine2D(s.transform());
      const auto natural = textures_.NaturalSize(s.sprite);
      if (s.drawMode == SpriteDrawMode::Simple) {
        DrawSprite(s.sprite, m, natural.value_or(kPlaceholderSize), s.color, s.flipX, s.flipY, map);
      } else {
        DrawSprite(s.sprite, m, s.size, s.color, s.flipX, s.flipY, map, s.drawMode == SpriteDrawMode::Tiled,
                   natural.value_or(s.size));
      }
      break;
    }
    case Item::Kind::Line: {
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
    case Item::Kind::Trail: {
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
    case Item::Kind::Particles: {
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
          DrawSprite(p.sprite, m, glm::vec2(size), col, false, false, map);
        }
      }
      break;
    }
    case Item::Kind::Skeleton: {
      auto& k = *static_cast<SkeletonAnimation*>(item.behaviour);
      const SkeletonData* data = k.skeletonData();
      const glm::mat3 root = Affine2D(k.transform());
      const std::vector<glm::mat3> bones = k.BoneWorldPoses();
      for (int index : data->drawOrder) {
        const BoneData& b = data->bones[static_cast<size_t>(index)];
        if (b.partSprite.empty() || b.partSize.x <= 0 || b.partSize.y <= 0) continue;
        const glm::mat3 m = root * bones[static_cast<size_t>(index)] * Translate({0, b.partSize.y * 0.5f});
        DrawSprite(b.partSprite, m, b.partSize, k.color(), false, false, map);
      }
      break;
    }
  }
}

void Renderer::DrawOverlay() {
  for (const OverlayLine& line : overlay) {
    int w = 0, h = 0;
    SDL_Texture* tex = fonts_.Text(line.text, static_cast<int>(line.size), &w, &h);
    if (!tex) continue;
    const SDL_Color c = ToSdl(line.color);
    SDL_SetTextureColorMod(tex, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(tex, c.a);
    SDL_FRect dst{line.centred ? line.position.x - w * 0.5f : line.position.x, line.position.y, static_cast<float>(w),
                  static_cast<float>(h)};
    SDL_RenderCopyF(sdl_, tex, nullptr, &dst);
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
