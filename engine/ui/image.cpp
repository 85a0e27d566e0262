#include "engine/ui/image.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene_object.h"
#include "engine/render/renderer.h"
#include "engine/render/texture_cache.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_painter.h"

namespace engine {

namespace {
// Sprite sizes without a renderer: the cache reads files, it needs no renderer for that.
TextureCache& SizeCache() {
  static TextureCache cache(nullptr);
  return cache;
}
}  // namespace

void Image::SetFillAmount(float v) { fillAmount = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }

glm::vec2 Image::NativeSize() const {
  if (sprite.empty()) return {0, 0};
  const auto s = SizeCache().NaturalSize(sprite);
  return s ? *s * kUnitsPerWorldUnit : glm::vec2(0);
}

void Image::SetNativeSize() {
  const glm::vec2 n = NativeSize();
  if (auto* rt = rectTransform(); rt && n.x > 0 && n.y > 0) {
    rt->SetAnchorMax(rt->anchorMin());
    rt->SetSizeDelta(n);
  }
}

Image::Drawn Image::DrawnArea() const {
  Drawn d;
  const RectTransform* rt = rectTransform();
  if (!rt) return d;
  const UiRect r = rt->rect();
  d.min = r.min;
  d.max = r.max();
  if (preserveAspect && !sprite.empty()) {
    const glm::vec2 n = NativeSize();
    if (n.x > 0 && n.y > 0 && r.size.x > 0 && r.size.y > 0) {
      const float spriteRatio = n.x / n.y, rectRatio = r.size.x / r.size.y;
      const glm::vec2 pivot = rt->pivot();
      if (spriteRatio > rectRatio) {
        const float h = r.size.x / spriteRatio;
        d.min.y += (r.size.y - h) * pivot.y;
        d.max.y = d.min.y + h;
      } else {
        const float w = r.size.y * spriteRatio;
        d.min.x += (r.size.x - w) * pivot.x;
        d.max.x = d.min.x + w;
      }
    }
  }
  if (type == ImageType::Filled) {
    const float f = std::isfinite(fillAmount) ? std::clamp(fillAmount, 0.0f, 1.0f) : 0.0f;
    if (fillMethod == FillMethod::Horizontal) {
      const float w = d.max.x - d.min.x;
      if (fillOrigin == 1) {
        d.min.x = d.max.x - w * f;
        d.uv0.x = 1 - f;
      } else {
        d.max.x = d.min.x + w * f;
        d.uv1.x = f;
      }
    } else {
      const float h = d.max.y - d.min.y;
      if (fillOrigin == 1) {
        d.min.y = d.max.y - h * f;
        d.uv1.y = f;
      } else {
        d.max.y = d.min.y + h * f;
        d.uv0.y = 1 - f;
      }
    }
  }
  return d;
}

bool Image::DrawSliced(UiPainter& painter, glm::vec4 c) {
  const RectTransform* rt = rectTransform();
  const glm::vec2 native = NativeSize();
  const glm::vec4 b = glm::max(border, glm::vec4(0));
  if (!rt || native.x <= 0 || native.y <= 0 || b == glm::vec4(0)) return false;
  if (b.x + b.z >= native.x || b.y + b.w >= native.y) return false;  // no middle left to stretch
  const UiRect r = rt->rect();
  if (r.size.x <= 0 || r.size.y <= 0) return true;
  // A rectangle narrower than its two borders shrinks them alike.
  const float fx = std::min(1.0f, r.size.x / (b.x + b.z)), fy = std::min(1.0f, r.size.y / (b.y + b.w));
  const float xs[4] = {r.min.x, r.min.x + b.x * fx, r.max().x - b.z * fx, r.max().x};
  const float ys[4] = {r.min.y, r.min.y + b.y * fy, r.max().y - b.w * fy, r.max().y};
  const float us[4] = {0, b.x / native.x, 1 - b.z / native.x, 1};
  const float vs[4] = {1, 1 - b.y / native.y, b.w / native.y, 0};  // from the bottom; v runs down
  // Rasterised at the sprite's own shape, so the corners keep their drawn size exactly.
  const float ppu = painter.PixelsPerUnit(transform());
  SDL_Texture* tex = painter.renderer().textures().Get(sprite, glm::max(native * ppu, glm::vec2(1)));
  if (!tex) return false;
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i)
      if (xs[i + 1] > xs[i] && ys[j + 1] > ys[j])
        painter.Quad(tex, transform(), {xs[i], ys[j]}, {xs[i + 1], ys[j + 1]}, {us[i], vs[j + 1]}, {us[i + 1], vs[j]}, c);
  return true;
}

void Image::Draw(UiPainter& painter, float alpha) {
  glm::vec4 c = DrawColor(alpha);
  if (c.a <= 0) return;
  if (type == ImageType::Sliced && !sprite.empty() && DrawSliced(painter, c)) return;
  const Drawn d = DrawnArea();
  if (d.max.x <= d.min.x || d.max.y <= d.min.y) return;
  SDL_Texture* tex = nullptr;
  if (!sprite.empty()) {
    // Rasterised at the size of the whole sprite on screen; a fill shows part of it.
    const glm::vec2 uvSpan = d.uv1 - d.uv0;
    const float ppu = painter.PixelsPerUnit(transform());
    const glm::vec2 pixels = (d.max - d.min) / glm::max(uvSpan, glm::vec2(1e-3f)) * ppu;
    tex = painter.renderer().textures().Get(sprite, glm::max(pixels, glm::vec2(1)));
    if (!tex) {
      if (NativeSize().x > 0) return;  // readable art without a texture this frame: nothing, not a box
      c = glm::vec4(1, 0, 1, c.a);     // missing art shows as magenta, as in the world
    }
  }
  painter.Quad(tex, transform(), d.min, d.max, d.uv0, d.uv1, c);
}

SPANFOLK_REGISTER_COMPONENT(Image);

}  // namespace engine
