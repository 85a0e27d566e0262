/*
 * Plays recorded frames and works out which part of the screen differs between two of them.
 * DrawListPlayer::Play walks a list in order, gets a texture for a command's kept pixels from
 * TextureFor and passes both to DrawExecutor::Run, which issues the SDL calls.
 * TexturePixelsRegistry holds the pixel copies that stand behind textures, looked up by texture.
 * Separately, Describe reduces a list to a hash and a visible area per drawing command, and
 * ChangedRect compares two such descriptions without touching a renderer.
 */
#include "engine/render/draw_list.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/log.h"
#include "engine/render/blur.h"

namespace engine {

// ---------------------------------------------------------------- executor

DrawExecutor::~DrawExecutor() {
  // The textures belong to the renderer sdl_, so the executor must be destroyed before that
  // renderer is.
  if (effectTexture_) SDL_DestroyTexture(effectTexture_);
  if (scaleTexture_) SDL_DestroyTexture(scaleTexture_);
}

void DrawExecutor::Clear(SDL_Color c) {
  SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(sdl_, c.r, c.g, c.b, c.a);
  SDL_RenderClear(sdl_);
  SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_BLEND);
}

void DrawExecutor::Run(const DrawCommand& c, SDL_Texture* tex, const DrawList* list) {
  // Tint, alpha and blend mode are state of the texture, not of the copy call. Commands may share
  // a texture, so all three are set before a textured draw; otherwise it would inherit the
  // previous command's values.
  auto modulate = [&] {
    SDL_SetTextureColorMod(tex, c.color.r, c.color.g, c.color.b);
    SDL_SetTextureAlphaMod(tex, c.color.a);
    SDL_SetTextureBlendMode(tex, c.blend);
  };
  switch (c.op) {
    case DrawCommand::Op::Fill:
      SDL_SetRenderDrawColor(sdl_, c.color.r, c.color.g, c.color.b, c.color.a);
      SDL_SetRenderDrawBlendMode(sdl_, c.blend);
      SDL_RenderFillRect(sdl_, &c.dst);
      // Clear and Fill both leave the renderer on BLEND, because Lines and untextured Geometry set
      // no mode themselves and draw with whatever is current.
      SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_BLEND);
      break;
    case DrawCommand::Op::Lines:
      // A range that reaches past the list's arrays drops the whole command rather than reading
      // beyond them.
      if (!list || c.first + c.count > list->points.size()) return;
      SDL_SetRenderDrawColor(sdl_, c.color.r, c.color.g, c.color.b, c.color.a);
      SDL_RenderDrawLinesF(sdl_, list->points.data() + c.first, static_cast<int>(c.count));
      break;
    case DrawCommand::Op::Geometry:
      if (!list || c.first + c.count > list->vertices.size() || c.firstIndex + c.indexCount > list->indices.size()) return;
      if (tex) modulate();
      SDL_RenderGeometry(sdl_, tex, list->vertices.data() + c.first, static_cast<int>(c.count),
                         c.indexCount ? list->indices.data() + c.firstIndex : nullptr, static_cast<int>(c.indexCount));
      break;
    case DrawCommand::Op::Copy:
      if (!tex) return;
      modulate();
      // Flipped copies go straight to SDL, since ScaledCopyInView samples left to right and top to
      // bottom only. For the others a false result from it means nothing was drawn, so the plain
      // copy below takes over.
      if (c.flip) {
        SDL_RenderCopyEx(sdl_, tex, c.hasSrc ? &c.src : nullptr, &c.dst, 0, nullptr, static_cast<SDL_RendererFlip>(c.flip));
      } else if (!(c.scaledInView && c.hasSrc && ScaledCopyInView(tex, c.src, c.dst))) {
        SDL_RenderCopy(sdl_, tex, c.hasSrc ? &c.src : nullptr, &c.dst);
      }
      break;
    case DrawCommand::Op::CopyF:
      if (!tex) return;
      modulate();
      SDL_RenderCopyF(sdl_, tex, nullptr, &c.dstF);
      break;
    case DrawCommand::Op::Clip:
      // Stays in force for the commands that follow, until the next Clip.
      SDL_RenderSetClipRect(sdl_, c.noClip ? nullptr : &c.dst);
      break;
    case DrawCommand::Op::Blur:
      Blur(c.dst, c.radius);
      break;
  }
}

// Fills image with tightly packed rows of rect.w * 4 bytes. False means there is nothing to use:
// the rectangle is empty or the read failed. readFailed_ limits the log to one line per executor,
// as a blur may be asked for every frame.
bool DrawExecutor::ReadTarget(const SDL_Rect& rect, FrameImage& image) {
  image.Resize(rect.w, rect.h);
  if (rect.w <= 0 || rect.h <= 0) return false;
  if (SDL_RenderReadPixels(sdl_, &rect, SDL_PIXELFORMAT_ABGR8888, image.pixels.data(), rect.w * 4) != 0) {
    if (!readFailed_) LogError(std::string("Renderer: the frame cannot be read back for effects: ") + SDL_GetError());
    readFailed_ = true;
    return false;
  }
  return true;
}

void DrawExecutor::WriteTarget(const SDL_Rect& rect, const FrameImage& image) {
  if (image.width != rect.w || image.height != rect.h || rect.w <= 0 || rect.h <= 0) return;
  // The texture grows per side and does not shrink: after a 300 x 100 and a 100 x 300 effect it is
  // 300 x 300, and both shapes then reuse it. Only the corner named by part is uploaded and
  // copied.
  if (!effectTexture_ || effectW_ < rect.w || effectH_ < rect.h) {
    if (effectTexture_) SDL_DestroyTexture(effectTexture_);
    effectW_ = std::max(effectW_, rect.w);
    effectH_ = std::max(effectH_, rect.h);
    effectTexture_ = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING, effectW_, effectH_);
    if (!effectTexture_) {
      LogError(std::string("Renderer: no texture for frame effects: ") + SDL_GetError());
      // Forgets the sizes, so that the next attempt asks for no more than its own rectangle needs.
      effectW_ = effectH_ = 0;
      return;
    }
    // The image already holds the finished pixels, so it replaces the target instead of blending
    // over it.
    SDL_SetTextureBlendMode(effectTexture_, SDL_BLENDMODE_NONE);
  }
  const SDL_Rect part{0, 0, rect.w, rect.h};
  SDL_UpdateTexture(effectTexture_, &part, image.pixels.data(), rect.w * 4);
  SDL_RenderCopy(sdl_, effectTexture_, &part, &rect);
}

void DrawExecutor::Blur(const SDL_Rect& rect, float radius) {
  // Kept between frames: three fresh frame-sized buffers a frame cost more in page faults than the passes.
  if (!ReadTarget(rect, grabbed_)) return;
  // The passes go from one buffer to the other and back, so the result ends in grabbed_ and two
  // images are enough.
  BlurPass(grabbed_, across_, 0, radius);
  BlurPass(across_, grabbed_, 1, radius);
  WriteTarget(rect, grabbed_);
}

// Returns true when the copy is dealt with, including when none of it is visible, and false when
// the caller must do an ordinary copy. Expects tint and blend mode to be set on tex already,
// because they are read back from it at the end.
bool DrawExecutor::ScaledCopyInView(SDL_Texture* tex, const SDL_Rect& src, const SDL_Rect& dst) {
  // SDL's software renderer scales a copy that reaches past the target into a temporary of the whole
  // destination first (a zoomed room: 2880 x 4928 pixels, 56 MB, every frame), then copies its visible
  // part. The same nearest-pixel sampling, done here for the visible part alone, draws the same pixels.
  if ((src.w == dst.w && src.h == dst.h) || dst.w <= 0 || dst.h <= 0 || src.w <= 0 || src.h <= 0) return false;
  Uint32 format = 0;
  int tw = 0, th = 0;
  // Pixels are moved as whole uint32_t values, hence 32 bits and no FOURCC format, and the source
  // must lie inside the texture because the loops below do not check their reads.
  if (SDL_QueryTexture(tex, &format, nullptr, &tw, &th) != 0 || SDL_BITSPERPIXEL(format) != 32 ||
      SDL_ISPIXELFORMAT_FOURCC(format) || src.x < 0 || src.y < 0 || src.x + src.w > tw || src.y + src.h > th ||
      src.w > 65535 || src.h > 65535 || dst.w > 65535 || dst.h > 65535)
    return false;
  SDL_Rect vp{};
  SDL_RenderGetViewport(sdl_, &vp);
  int ow = 0, oh = 0;
  SDL_GetRendererOutputSize(sdl_, &ow, &oh);
  // dst is relative to the viewport, while the visibility tests need target pixels.
  const SDL_Rect out{dst.x + vp.x, dst.y + vp.y, dst.w, dst.h};
  // Inside the target SDL scales straight onto it (another blitter): left to SDL.
  if (out.x >= 0 && out.y >= 0 && out.x + out.w <= ow && out.y + out.h <= oh) return false;
  // The viewport cut to the target. If the two do not meet, a side comes out zero or negative,
  // which SDL_IntersectRect treats as empty.
  const SDL_Rect bounds{std::max(vp.x, 0), std::max(vp.y, 0), std::min(vp.x + vp.w, ow) - std::max(vp.x, 0),
                        std::min(vp.y + vp.h, oh) - std::max(vp.y, 0)};
  SDL_Rect shown{};
  if (!SDL_IntersectRect(&out, &bounds, &shown)) return true;  // nothing of it shows
  if (!scaleTexture_ || scaleFormat_ != format || scaleW_ < shown.w || scaleH_ < shown.h) {
    if (scaleTexture_) SDL_DestroyTexture(scaleTexture_);
    scaleW_ = std::max(scaleW_, shown.w);
    scaleH_ = std::max(scaleH_, shown.h);
    scaleFormat_ = format;
    scaleTexture_ = SDL_CreateTexture(sdl_, format, SDL_TEXTUREACCESS_STREAMING, scaleW_, scaleH_);
    if (!scaleTexture_) {
      scaleW_ = scaleH_ = 0;
      return false;
    }
  }
  const void* from = nullptr;
  void* to = nullptr;
  int fromPitch = 0, toPitch = 0;
  // Only a software target's streaming textures hand out their own pixels; any other lock fails here.
  if (SDL_LockTexture(tex, nullptr, const_cast<void**>(&from), &fromPitch) != 0) return false;
  const SDL_Rect part{0, 0, shown.w, shown.h};
  // tex is already locked here, so this way out has to unlock it; a texture left locked could not
  // be drawn by the fallback copy.
  if (SDL_LockTexture(scaleTexture_, &part, &to, &toPitch) != 0) {
    SDL_UnlockTexture(tex);
    return false;
  }
  // Fixed-point steps of 1/65536 pixel, starting half a step in, as SDL's nearest stretch does.
  const uint64_t incX = (static_cast<uint64_t>(src.w) << 16) / static_cast<uint64_t>(dst.w);
  const uint64_t incY = (static_cast<uint64_t>(src.h) << 16) / static_cast<uint64_t>(dst.h);
  // Destination pixels hidden to the left of and above the visible part. With out.x at -40 and the
  // view starting at 0, i0 is 40, so sampling goes on exactly where the full copy would be.
  const int i0 = shown.x - out.x, j0 = shown.y - out.y;
  // The source column for a destination column is the same in every row, so it is worked out once.
  // Scaling 100 pixels to 300 gives incX 21845: columns 0 to 2 read source pixel 0, column 3 reads
  // pixel 1 (76457 >> 16), and column 299 reads pixel 99. Rounding the step down keeps the last
  // column inside the source.
  scaleColumns_.resize(static_cast<size_t>(shown.w));
  for (int i = 0; i < shown.w; ++i)
    scaleColumns_[static_cast<size_t>(i)] = src.x + static_cast<int>((incX / 2 + static_cast<uint64_t>(i0 + i) * incX) >> 16);
  for (int j = 0; j < shown.h; ++j) {
    const int sy = src.y + static_cast<int>((incY / 2 + static_cast<uint64_t>(j0 + j) * incY) >> 16);
    const auto* in = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(from) + static_cast<ptrdiff_t>(sy) * fromPitch);
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(to) + static_cast<ptrdiff_t>(j) * toPitch);
    for (int i = 0; i < shown.w; ++i) row[i] = in[scaleColumns_[static_cast<size_t>(i)]];
  }
  // Both must be unlocked before drawing: SDL does not draw from a locked texture.
  SDL_UnlockTexture(scaleTexture_);
  SDL_UnlockTexture(tex);
  // The copy's own blending and tint, now 1:1.
  SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
  Uint8 r = 255, g = 255, b = 255, a = 255;
  SDL_GetTextureBlendMode(tex, &blend);
  SDL_GetTextureColorMod(tex, &r, &g, &b);
  SDL_GetTextureAlphaMod(tex, &a);
  SDL_SetTextureBlendMode(scaleTexture_, blend);
  SDL_SetTextureColorMod(scaleTexture_, r, g, b);
  SDL_SetTextureAlphaMod(scaleTexture_, a);
  // Back to viewport coordinates, which SDL_RenderCopy expects. With vp.x 10 and dst.x -40, out.x
  // is -30, shown.x is 10 and the copy lands at x 0.
  const SDL_Rect at{shown.x - vp.x, shown.y - vp.y, shown.w, shown.h};
  SDL_RenderCopy(sdl_, scaleTexture_, &part, &at);
  return true;
}

// ---------------------------------------------------------------- kept pixels

void TexturePixelsRegistry::Made(SDL_Texture* texture, SDL_Surface* s) {
  if (!texture || !s || s->format->BytesPerPixel != 4) return;
  const bool lock = SDL_MUSTLOCK(s);
  // SDL allows access to such a surface's pixels only while it is locked; the call below copies
  // them before the unlock.
  if (lock && SDL_LockSurface(s) != 0) return;
  Made(texture, s->pixels, s->w, s->h, s->pitch, s->format->format);
  if (lock) SDL_UnlockSurface(s);
}

// Takes ownership of s on every path: the entry keeps the surface and its pixels without a copy,
// or they are copied and the surface is freed here. A surface that needs locking is copied,
// because its pixel pointer is not good for keeping.
void TexturePixelsRegistry::Adopt(SDL_Texture* texture, SDL_Surface* s) {
  if (!s) return;
  if (!texture || s->format->BytesPerPixel != 4 || SDL_MUSTLOCK(s)) {
    Made(texture, s);
    SDL_FreeSurface(s);
    return;
  }
  auto p = std::make_shared<TexturePixels>();
  p->w = s->w;
  p->h = s->h;
  p->format = s->format->format;
  p->pitch = s->pitch;
  p->surface = s;
  kept_[texture] = std::move(p);
}

void TexturePixelsRegistry::Made(SDL_Texture* texture, const void* pixels, int w, int h, int pitch, Uint32 format) {
  if (!texture || !pixels || w <= 0 || h <= 0 || SDL_BITSPERPIXEL(format) != 32) {
    // Drops what was kept before, so that Of does not return older pixels for a texture whose new
    // ones cannot be kept.
    kept_.erase(texture);
    return;
  }
  auto p = std::make_shared<TexturePixels>();
  p->w = w;
  p->h = h;
  p->format = format;
  // The copy is packed: source rows may carry padding, so they are read at pitch and stored at w *
  // 4.
  p->pitch = w * 4;
  const size_t row = static_cast<size_t>(w) * 4;
  p->bytes.resize(row * static_cast<size_t>(h));
  for (int y = 0; y < h; ++y)
    std::memcpy(p->bytes.data() + row * static_cast<size_t>(y), static_cast<const uint8_t*>(pixels) + static_cast<ptrdiff_t>(pitch) * y,
                row);
  // A new object replaces the entry instead of overwriting it, so a list that still holds the old
  // reference keeps its old picture, and the new pixels have an address of their own for
  // TextureFor and Describe.
  kept_[texture] = std::move(p);
}

TexturePixelsRef TexturePixelsRegistry::Of(SDL_Texture* texture) const {
  auto it = kept_.find(texture);
  return it == kept_.end() ? nullptr : it->second;
}

// ---------------------------------------------------------------- player

DrawListPlayer::~DrawListPlayer() {
  for (auto& [k, s] : textures_)
    if (s.texture) SDL_DestroyTexture(s.texture);
}

SDL_Texture* DrawListPlayer::TextureFor(const TexturePixelsRef& pixels) {
  if (!pixels) return nullptr;
  Slot& s = textures_[pixels.get()];
  s.lastUsed = frame_;
  if (s.texture || s.pixels) return s.texture;  // made, or failed once
  // Holding the reference pins the address that serves as the map key, so another picture cannot
  // turn up at it while the slot exists. It also marks the slot as tried: after a failure the
  // early return above gives null without another attempt.
  s.pixels = pixels;
  pixels->Wait();
  if (pixels->failed || !pixels->data()) return nullptr;  // the raster said why
  // Streaming, as the renderer's own software textures are: a scaled copy reads their pixels in place.
  s.texture = SDL_CreateTexture(exec_.sdl(), pixels->format, SDL_TEXTUREACCESS_STREAMING, pixels->w, pixels->h);
  // A texture whose upload failed is dropped, as its contents would be undefined.
  if (s.texture && SDL_UpdateTexture(s.texture, nullptr, pixels->data(), pixels->pitch) != 0) {
    SDL_DestroyTexture(s.texture);
    s.texture = nullptr;
  }
  if (!s.texture) LogError(std::string("Draw list: cannot make a texture (") + SDL_GetError() + ")");
  return s.texture;
}

void DrawListPlayer::Play(const DrawList& list) {
  ++frame_;
  // SDL keeps the clip between calls. A list is taken to start unclipped, which Describe assumes
  // too.
  SDL_RenderSetClipRect(exec_.sdl(), nullptr);
  exec_.Clear(list.clear);
  for (const DrawCommand& c : list.commands) {
    SDL_Texture* tex = nullptr;
    const bool textured = c.op == DrawCommand::Op::Copy || c.op == DrawCommand::Op::CopyF ||
                          (c.op == DrawCommand::Op::Geometry && c.pixels);
    // Missing or failed pixels cost this one command; the rest of the list still plays. Geometry
    // without pixels is not counted as textured and is drawn with its vertex colours.
    if (textured && !(tex = TextureFor(c.pixels))) continue;
    // Reads c.pixels without a check, so copyIfOpaque may be set only on commands that have
    // pixels.
    if (c.copyIfOpaque && c.pixels->opaque) {
      // Opaque art at full alpha is copied without blending, as the renderer would have chosen.
      DrawCommand copy = c;
      copy.blend = SDL_BLENDMODE_NONE;
      exec_.Run(copy, tex, &list);
      continue;
    }
    exec_.Run(c, tex, &list);
  }
  SDL_RenderSetClipRect(exec_.sdl(), nullptr);
  // Textures no frame drew for a few seconds of recording.
  constexpr uint64_t kKeepFrames = 90;
  for (auto it = textures_.begin(); it != textures_.end();) {
    // Frames are counted in calls of Play: a texture last used in frame 10 goes at the end of
    // frame 101. Erasing the slot also releases its pixels, and a picture that failed gets a fresh
    // attempt if it is asked for again later.
    if (frame_ - it->second.lastUsed > kKeepFrames) {
      if (it->second.texture) SDL_DestroyTexture(it->second.texture);
      it = textures_.erase(it);
    } else {
      ++it;
    }
  }
}

// ---------------------------------------------------------------- what changed

namespace {

// Mixes eight bytes at a time with a multiply and a shift. The values depend on byte order and on
// addresses, so they are good for comparing within one process, not for storing.
struct Hasher {
  uint64_t h = 1469598103934665603ull;
  void Word(uint64_t v) {
    h = (h ^ v) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
  }
  void Bytes(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    for (; n >= 8; n -= 8, b += 8) {
      uint64_t v;
      std::memcpy(&v, b, 8);
      Word(v);
    }
    // The last 0 to 7 bytes are mixed with their count in the top byte, so tails that differ only
    // in length differ in hash: on a little-endian machine one zero byte gives 1 << 56, two give 2
    // << 56.
    uint64_t rest = n;
    std::memcpy(&rest, b, n);
    Word(rest ^ (uint64_t{n} << 56));
  }
  // Hashes the raw memory of v, so T must have no padding; stray bytes there would make equal
  // values look different.
  template <typename T>
  void Add(const T& v) {
    Bytes(&v, sizeof v);
  }
};

using Seen = DrawListShape::Command;

// The pixel rectangle that surely covers a shape: x from 10.3 to 20.2 becomes left 8 and right 23,
// width 15. A limit that is not finite gives a huge rectangle, so the shape counts as covering the
// target rather than being lost.
SDL_Rect Bounds(float x0, float y0, float x1, float y1) {
  // A pixel or two of slack: SDL rounds shapes' edges either way.
  if (!(std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1)))
    return {-(1 << 28), -(1 << 28), 1 << 29, 1 << 29};
  // Converting a float beyond int's range is undefined; this limit also leaves room for the slack
  // and for r - l.
  auto clampi = [](float v) { return static_cast<int>(std::clamp(v, -1e8f, 1e8f)); };
  const int l = clampi(std::floor(x0)) - 2, t = clampi(std::floor(y0)) - 2;
  const int r = clampi(std::ceil(x1)) + 2, b = clampi(std::ceil(y1)) + 2;
  return {l, t, r - l, b - t};
}

}  // namespace

DrawListShape Describe(const DrawList& list) {
  DrawListShape shape;
  shape.width = list.width;
  shape.height = list.height;
  shape.clear = list.clear;
  std::vector<Seen>& out = shape.commands;
  out.reserve(list.commands.size());
  const SDL_Rect target{0, 0, list.width, list.height};
  bool clipped = false;
  SDL_Rect clip{};
  bool plain = true;
  for (const DrawCommand& c : list.commands) {
    if (c.op == DrawCommand::Op::Clip) {
      // A clip gets no entry of its own. It goes into the hash and area of the commands drawn
      // under it, so a changed clip shows up as a change of those commands.
      clipped = !c.noClip;
      clip = c.dst;
      continue;
    }
    Hasher h;
    h.Add(c.op);
    h.Add(c.blend);
    h.Add(c.color);
    h.Add(c.flip);
    h.Add(c.hasSrc);
    h.Add(c.scaledInView);
    h.Add(c.copyIfOpaque);
    h.Add(clipped);
    if (clipped) h.Add(clip);
    // Pictures are told apart by address, not by content, so the hash costs the same for a picture
    // of any size.
    const void* tex = c.pixels ? static_cast<const void*>(c.pixels.get()) : static_cast<const void*>(c.texture);
    h.Add(tex);
    SDL_Rect area{};
    switch (c.op) {
      case DrawCommand::Op::Fill:
      case DrawCommand::Op::Copy:
        h.Add(c.src);
        h.Add(c.dst);
        area = c.dst;
        break;
      case DrawCommand::Op::CopyF:
        h.Add(c.dstF);
        area = Bounds(c.dstF.x, c.dstF.y, c.dstF.x + c.dstF.w, c.dstF.y + c.dstF.h);
        break;
      case DrawCommand::Op::Lines:
      case DrawCommand::Op::Geometry: {
        const bool lines = c.op == DrawCommand::Op::Lines;
        float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
        auto take = [&](SDL_FPoint p) {
          x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
        };
        if (lines) {
          for (uint32_t i = 0; i < c.count && c.first + i < list.points.size(); ++i) {
            h.Add(list.points[c.first + i]);
            take(list.points[c.first + i]);
          }
        } else {
          for (uint32_t i = 0; i < c.count && c.first + i < list.vertices.size(); ++i) {
            const SDL_Vertex& v = list.vertices[c.first + i];
            h.Add(v.position);
            h.Add(v.color);
            h.Add(v.tex_coord);
            take(v.position);
          }
          for (uint32_t i = 0; i < c.indexCount && c.firstIndex + i < list.indices.size(); ++i)
            h.Add(list.indices[c.firstIndex + i]);
        }
        // With no point taken, x1 is still below x0; the area stays empty and the command is
        // dropped below.
        area = x1 >= x0 ? Bounds(x0, y0, x1, y1) : SDL_Rect{};
        break;
      }
      case DrawCommand::Op::Blur:
        h.Add(c.dst);
        h.Add(c.radius);
        area = c.dst;
        // A blur's result depends on the pixels beneath it, so a change there spreads further than
        // the changed command's own area.
        plain = false;
        break;
      case DrawCommand::Op::Clip:
        break;
    }
    SDL_Rect shown{};
    // Leaving out what cannot be seen means that movement outside the target does not count as a
    // change.
    if (!SDL_IntersectRect(&area, &target, &shown)) continue;  // draws nothing
    if (clipped) {
      SDL_Rect inside{};
      if (!SDL_IntersectRect(&shown, &clip, &inside)) continue;
      // A 100 x 100 target cuts an area of 20 x 10 at x 90 to width 10; a clip ending at x 95 then
      // cuts it to 5.
      shown = inside;
    }
    out.push_back({h.h, shown});
  }
  shape.plain = plain;
  return shape;
}

SDL_Rect ChangedRect(const DrawList& prev, const DrawList& cur) { return ChangedRect(Describe(prev), Describe(cur)); }

SDL_Rect ChangedRect(const DrawListShape& prev, const DrawListShape& cur) {
  const SDL_Rect all{0, 0, cur.width, cur.height};
  if (prev.width != cur.width || prev.height != cur.height || std::memcmp(&prev.clear, &cur.clear, sizeof cur.clear) != 0)
    return all;
  const std::vector<Seen>& a = prev.commands;
  const std::vector<Seen>& b = cur.commands;
  // Same commands in the same order: nothing to redraw. This comes before the blur test, so an
  // unchanged frame with a blur still gives an empty rectangle.
  if (a.size() == b.size() &&
      std::equal(a.begin(), a.end(), b.begin(), [](const Seen& x, const Seen& y) {
        return x.hash == y.hash && SDL_RectEquals(&x.area, &y.area);
      }))
    return {0, 0, 0, 0};
  if (!prev.plain || !cur.plain) return all;
  // Commands both lists have (as many times as the fewer has them), and the areas of the others.
  std::unordered_map<uint64_t, int> inA(a.size() * 2);
  for (const Seen& s : a) ++inA[s.hash];
  std::unordered_map<uint64_t, int> inB(b.size() * 2);
  for (const Seen& s : b) ++inB[s.hash];
  SDL_Rect changed{0, 0, 0, 0};
  // The result is one bounding box: changes of 10 x 10 at (0, 0) and at (90, 90) give the full 100
  // x 100.
  auto grow = [&](const SDL_Rect& r) {
    if (SDL_RectEmpty(&changed)) changed = r;
    else SDL_UnionRect(&changed, &r, &changed);
  };
  std::vector<uint64_t> commonA, commonB;
  // Each match uses up one count, so duplicates pair off one to one. If prev has A, A, B and cur
  // has A, C, one A pairs up, and the areas of the other A, B and C are added.
  auto common = [&](const std::vector<Seen>& list, std::unordered_map<uint64_t, int>& other, std::vector<uint64_t>& kept) {
    for (const Seen& s : list) {
      auto it = other.find(s.hash);
      if (it != other.end() && it->second > 0) {
        --it->second;
        kept.push_back(s.hash);
      } else {
        grow(s.area);
      }
    }
  };
  // Both directions are needed. A moved command has a new hash, so its old area comes from the
  // first pass and its new area from the second.
  common(a, inB, commonA);
  common(b, inA, commonB);
  // The same commands in another order may stack differently anywhere they overlap.
  if (commonA != commonB) return all;
  return changed;
}

}  // namespace engine
