/*
 * Turns sprite paths and pixel sizes into SDL textures and keeps them for reuse. A request loads
 * the art once into a source table, then looks up a key made of path, size and variant. On a miss
 * it rasterises at once, queues the work on shared threads, or borrows a near size when the
 * frame's budget is spent. New entries, failures included, pass through one function that counts
 * them against that budget and evicts stale ones when the table is full. Entries carry the number
 * of the frame that last used them, which decides what eviction removes.
 */
#include "engine/render/texture_cache.h"

#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <pugixml.hpp>
#include <sstream>
#include <thread>
#include <vector>

#include "engine/assets/asset_store.h"
#include "engine/core/log.h"
#include "engine/render/downloaded_sprites.h"
#include "engine/render/draw_list.h"

namespace engine {

namespace {
constexpr int kMaxPixels = 4096;
// Recognised by its address, not its text, so Store and IsOpaque must share this one array.
constexpr char kOpaqueMark[] = "opaque";
// A soft limit: reaching it starts an eviction pass, but recently used textures stay and the table
// can grow past it.
constexpr size_t kMaxTextures = 768;
constexpr uint64_t kKeepFrames = 120;
constexpr size_t kMaxSvgBytes = 4u << 20;

// A missing attribute arrives as null and gives no number. "64" and "64px" both give 64.
std::optional<float> Number(const char* text) {
  if (!text || !*text) return std::nullopt;
  char* end = nullptr;
  const float v = std::strtof(text, &end);
  if (end == text || !std::isfinite(v)) return std::nullopt;
  // "px" is fine; other units ("mm", "%") are not a pixel size.
  if (*end && std::string(end) != "px") return std::nullopt;
  return v;
}
// A copy of `s` at w × h (bilinear), freeing `s`.
SDL_Surface* Resized(SDL_Surface* s, int w, int h) {
  // SDL's linear stretch wants both surfaces in the same 32-bit format, so other formats are
  // converted first.
  SDL_Surface* src = s->format->format == SDL_PIXELFORMAT_ARGB8888 ? s : SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_Surface* out = src ? SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888) : nullptr;
  if (out && SDL_SoftStretchLinear(src, nullptr, out, nullptr) != 0) {
    SDL_FreeSurface(out);
    out = nullptr;
  }
  // Frees only the converted copy. `s` itself goes on the next line even when the stretch failed,
  // so the caller must go on with the result alone, which may be null.
  if (src && src != s) SDL_FreeSurface(src);
  SDL_FreeSurface(s);
  return out;
}

// `s` turned a quarter anticlockwise (its right edge becomes its top), freeing `s`.
SDL_Surface* QuarterTurned(SDL_Surface* s) {
  SDL_Surface* src = s->format->format == SDL_PIXELFORMAT_ARGB8888 ? s : SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
  // Width and height swap. A 3 by 2 source gives a 2 by 3 result: its top-right pixel (2, 0) lands
  // at (0, 0) and its bottom-left (0, 1) at (1, 2).
  SDL_Surface* out = src ? SDL_CreateRGBSurfaceWithFormat(0, src->h, src->w, 32, SDL_PIXELFORMAT_ARGB8888) : nullptr;
  if (out) {
    for (int y = 0; y < src->h; ++y) {
      const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(src->pixels) + static_cast<ptrdiff_t>(y) * src->pitch);
      for (int x = 0; x < src->w; ++x) {
        // (x, y) → (y, w - 1 - x): the source's right column becomes the top row.
        auto* dst = reinterpret_cast<Uint32*>(static_cast<Uint8*>(out->pixels) +
                                              static_cast<ptrdiff_t>(src->w - 1 - x) * out->pitch);
        dst[y] = row[x];
      }
    }
  }
  if (src && src != s) SDL_FreeSurface(src);
  SDL_FreeSurface(s);
  return out;
}

// True when no pixel is even slightly transparent. A surface that cannot be locked counts as not
// opaque, which costs blending but leaves the picture right.
bool Opaque(SDL_Surface* s) {
  if (!s->format->Amask) return true;
  if (SDL_LockSurface(s) != 0) return false;
  bool opaque = true;
  for (int y = 0; y < s->h && opaque; ++y) {
    const auto* row = static_cast<const Uint8*>(s->pixels) + static_cast<ptrdiff_t>(y) * s->pitch;
    for (int x = 0; x < s->w; ++x) {
      Uint32 px;
      std::memcpy(&px, row + static_cast<ptrdiff_t>(x) * s->format->BytesPerPixel, sizeof px);
      if ((px & s->format->Amask) != s->format->Amask) {
        opaque = false;
        break;
      }
    }
  }
  SDL_UnlockSurface(s);
  return opaque;
}

}  // namespace

// The view box wins over width and height, since it is the size the art is drawn in.
std::optional<glm::vec2> SvgSize(const std::string& text) {
  pugi::xml_document doc;
  if (!doc.load_buffer(text.data(), text.size())) return std::nullopt;
  pugi::xml_node svg = doc.child("svg");
  if (!svg) return std::nullopt;
  if (const char* vb = svg.attribute("viewBox").as_string(nullptr)) {
    std::string s(vb);
    // SVG allows commas or spaces between the four numbers, so "0,0,128,256" is read as "0 0 128
    // 256" and gives 128 by 256.
    std::replace(s.begin(), s.end(), ',', ' ');
    std::istringstream in(s);
    float x, y, w, h;
    if (in >> x >> y >> w >> h && std::isfinite(w) && std::isfinite(h) && w > 0 && h > 0) return glm::vec2(w, h);
  }
  // Also reached when the view box is malformed or has no area: "0 0 0 0" with width "64px" and
  // height "32" gives 64 by 32.
  auto w = Number(svg.attribute("width").as_string(nullptr));
  auto h = Number(svg.attribute("height").as_string(nullptr));
  if (w && h && *w > 0 && *h > 0) return glm::vec2(*w, *h);
  return std::nullopt;
}

std::filesystem::path TextureCache::FileOf(const std::string& path) {
  // Resource paths stay inside Resources.
  if (path.empty() || path.find("..") != std::string::npos || path.front() == '/') return {};
  const auto base = AssetStore::Root() / "Resources";
  std::error_code ec;
  // The order matters: when both files exist the SVG is used.
  for (const char* ext : {".svg", ".png"}) {
    auto file = base / (path + ext);
    if (std::filesystem::is_regular_file(file, ec)) return file;
  }
  return {};
}

// Destroying an SDL renderer frees its textures too, so this cache has to go before its renderer
// does.
TextureCache::~TextureCache() { Clear(); }

// Forgets sources as well as textures, so a sprite that failed to load is looked for again on its
// next use.
void TextureCache::Clear() {
  for (auto& [k, e] : textures_)
    if (e.texture) {
      SDL_DestroyTexture(e.texture);
      if (keepPixels) keepPixels->Dropped(e.texture);
    }
  textures_.clear();
  tintsSeen_.clear();
  for (auto& [k, s] : sources_)
    if (s.image) SDL_FreeSurface(s.image);
  sources_.clear();
}

TextureCache::Source& TextureCache::SourceOf(const std::string& path) {
  auto it = sources_.find(path);
  if (it != sources_.end()) return it->second;
  // The entry exists before loading starts and its `ok` is set only on success. A failed sprite
  // therefore stays in the table as not ok, and its error is logged once until Clear.
  Source& s = sources_[path];
  if (DownloadedSprites::IsDownloadedName(path)) {
    SDL_Surface* picture = DownloadedSprites::Find(path);
    // Clear frees the images held by sources, so this one takes its own duplicate instead of the
    // picture that was found.
    s.image = picture ? SDL_DuplicateSurface(picture) : nullptr;
    if (!s.image) {
      LogError("Sprite \"" + path + "\" is not a picture that arrived");
      return s;
    }
    s.pixels = glm::vec2(s.image->w, s.image->h);
    s.ok = true;
    return s;
  }
  const auto file = FileOf(path);
  if (file.empty()) {
    LogError("Sprite \"" + path + "\" not found (looked for " +
             (AssetStore::Root() / "Resources" / (path + ".svg")).string() + ")");
    return s;
  }
  if (file.extension() == ".svg") {
    std::ifstream in(file, std::ios::binary);
    std::stringstream buf;
    buf << in.rdbuf();
    // The SVG text is kept, not a picture, because each new size is rasterised from it again.
    s.bytes = buf.str();
    // The length is checked first, so an oversized file is never parsed.
    auto size = s.bytes.size() <= kMaxSvgBytes ? SvgSize(s.bytes) : std::nullopt;
    if (!in || !size) {
      LogError("Sprite \"" + path + "\": " + file.string() + " is not a readable SVG with a view box");
      s.bytes.clear();
      return s;
    }
    s.svg = true;
    s.pixels = *size;
  } else {
    s.image = IMG_Load(file.string().c_str());
    if (!s.image) {
      LogError("Sprite \"" + path + "\": cannot read " + file.string() + " (" + IMG_GetError() + ")");
      return s;
    }
    s.pixels = glm::vec2(s.image->w, s.image->h);
  }
  s.ok = true;
  return s;
}

// Tells whether the whole sprite is a single opaque colour, and which. An SVG is judged from a
// small raster, a bitmap from its own pixels.
std::optional<glm::vec4> TextureCache::FlatColor(const std::string& path) {
  Source& s = SourceOf(path);
  if (!s.ok) return std::nullopt;
  if (s.flatChecked) return s.flat;
  // Set before the work, so a sprite that cannot be sampled or is not flat is not examined again.
  s.flatChecked = true;
  SDL_Surface* sample = nullptr;
  if (s.svg) {
    SDL_RWops* rw = SDL_RWFromConstMem(s.bytes.data(), static_cast<int>(s.bytes.size()));
    sample = rw ? IMG_LoadSizedSVG_RW(rw, 32, 32) : nullptr;
    if (rw) SDL_RWclose(rw);
  } else if (s.image) {
    sample = SDL_ConvertSurfaceFormat(s.image, SDL_PIXELFORMAT_ARGB8888, 0);
  }
  if (!sample) return std::nullopt;
  SDL_Surface* argb = sample->format->format == SDL_PIXELFORMAT_ARGB8888 ? sample : SDL_ConvertSurfaceFormat(sample, SDL_PIXELFORMAT_ARGB8888, 0);
  if (argb && SDL_LockSurface(argb) == 0) {
    const Uint32 first = *static_cast<const Uint32*>(argb->pixels);
    // The first pixel must be fully opaque and the rest equal to it. A sprite filled with
    // 0xffff8000 gives about (1, 0.5, 0, 1).
    bool same = (first >> 24) == 0xff;
    for (int y = 0; y < argb->h && same; ++y) {
      const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(argb->pixels) + static_cast<ptrdiff_t>(y) * argb->pitch);
      for (int x = 0; x < argb->w && same; ++x) same = row[x] == first;
    }
    SDL_UnlockSurface(argb);
    if (same)
      s.flat = glm::vec4(((first >> 16) & 0xff) / 255.0f, ((first >> 8) & 0xff) / 255.0f, (first & 0xff) / 255.0f, 1.0f);
  }
  // `argb` may be `sample` itself, and then must be freed only once.
  if (argb && argb != sample) SDL_FreeSurface(argb);
  SDL_FreeSurface(sample);
  return s.flat;
}

// In world units: at 128 pixels per unit, a 256 by 64 view box is 2 by 0.5.
std::optional<glm::vec2> TextureCache::NaturalSize(const std::string& path) {
  const Source& s = SourceOf(path);
  if (!s.ok) return std::nullopt;
  return s.pixels / kPixelsPerUnit;
}

// Works from `s` alone and touches no cache state, which lets the raster threads call it. The
// caller owns the surface; null means failure.
SDL_Surface* TextureCache::Rasterise(const Source& s, int w, int h) {
  SDL_Surface* surface = nullptr;
  if (s.svg) {
    // One uniform scale that covers both sides; a stretched sprite is then squeezed along one axis.
    const float scale = std::max(static_cast<float>(w) / s.pixels.x, static_cast<float>(h) / s.pixels.y);
    // A 100 by 50 view box asked for at 200 by 200 has scale max(2, 4) = 4, so it is drawn at 400
    // by 200 and then squeezed to 200 by 200. Rounding up keeps the raster from falling short of
    // the wanted size.
    const int rw = std::clamp(static_cast<int>(std::ceil(s.pixels.x * scale)), 1, kMaxPixels);
    const int rh = std::clamp(static_cast<int>(std::ceil(s.pixels.y * scale)), 1, kMaxPixels);
    SDL_RWops* rw_ops = SDL_RWFromConstMem(s.bytes.data(), static_cast<int>(s.bytes.size()));
    surface = rw_ops ? IMG_LoadSizedSVG_RW(rw_ops, rw, rh) : nullptr;
    if (rw_ops) SDL_RWclose(rw_ops);
  } else if (s.image) {
    surface = SDL_ConvertSurfaceFormat(s.image, SDL_PIXELFORMAT_ARGB8888, 0);
  }
  // Bitmaps arrive here at their stored size, and an SVG raster can differ by its uniform scale or
  // by rounding. Callers rely on getting exactly w by h.
  if (surface && (surface->w != w || surface->h != h)) surface = Resized(surface, w, h);
  return surface;
}

// Gives the bare pixels without a texture, for the caller to free. Sizes out of range are refused
// here, whereas Get clamps them.
SDL_Surface* TextureCache::RasteriseSurface(const std::string& path, int w, int h) {
  if (w <= 0 || h <= 0 || w > kMaxPixels || h > kMaxPixels) return nullptr;
  // A throwaway cache with no renderer: loading and rasterising need none, and the source is freed
  // with it on return. The file is therefore read again on each call.
  TextureCache reader(nullptr);
  const Source& s = reader.SourceOf(path);
  if (!s.ok) return nullptr;
  SDL_Surface* surface = reader.Rasterise(s, w, h);
  if (surface && surface->format->format != SDL_PIXELFORMAT_ARGB8888) {
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(surface);
    surface = argb;
  }
  return surface;
}

// Takes over `surface`: it is either handed to `keepPixels` or freed here. A null surface means
// the raster failed and is still remembered, as an entry without a texture.
SDL_Texture* TextureCache::Store(const std::string& key, const std::string& path, SDL_Surface* surface, int w, int h,
                                 bool quarterTurn, bool tiled, bool tinted) {
  SDL_Texture* tex = nullptr;
  if (surface) {
    // On a software target a streaming texture is the same surface, but its pixels can be read back
    // (see the header): a scaled copy reaching past the target is then scaled only where it shows.
    if (Software() && surface->format->BytesPerPixel == 4) {
      tex = SDL_CreateTexture(renderer_, surface->format->format, SDL_TEXTUREACCESS_STREAMING, surface->w, surface->h);
      // If the pixels cannot be copied in, the streaming texture is dropped and the ordinary way
      // below is tried.
      if (tex && (SDL_LockSurface(surface) != 0 || SDL_UpdateTexture(tex, nullptr, surface->pixels, surface->pitch) != 0)) {
        SDL_DestroyTexture(tex);
        tex = nullptr;
      }
      SDL_UnlockSurface(surface);
    }
    if (!tex) tex = SDL_CreateTextureFromSurface(renderer_, surface);
    if (tex) {
      SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
      // Opaque art (skies, earth) may be copied without blending, which is much cheaper in software.
      if (Opaque(surface)) SDL_SetTextureUserData(tex, const_cast<char*>(kOpaqueMark));
    }
    // Kept for frames drawn elsewhere: the surface itself, no copy.
    if (tex && keepPixels) keepPixels->Adopt(tex, surface);
    else SDL_FreeSurface(surface);
  }
  if (!tex) {
    // Once per size: the entry below keeps the failure from repeating every frame.
    LogError("Sprite \"" + path + "\": cannot rasterise at " + std::to_string(w) + "x" + std::to_string(h) + " (" +
             SDL_GetError() + ")");
  }
  return Remember(key, {tex, frame_, path, w, h, quarterTurn, tiled, tinted});
}

// Counts failures against the frame's budget too, since they cost work as well. Eviction runs
// before the insertion, so the new entry cannot be removed by it.
SDL_Texture* TextureCache::Remember(const std::string& key, Entry entry) {
  ++rasterisations_;
  ++rasterisedThisFrame_;
  if (textures_.size() >= kMaxTextures) Evict();
  return (textures_[key] = std::move(entry)).texture;
}

namespace {

// The threads recordings rasterise on: a few, started on first use, so a zoom's dozens of new sizes
// neither start a thread each nor crowd out the threads drawing the frames.
class RasterThreads {
 public:
  static RasterThreads& Shared() {
    static RasterThreads threads;
    return threads;
  }
  // Queues the job and returns at once; waiting on the future waits for the job. An exception
  // thrown by the job is held in the future and does not end the thread.
  std::shared_future<void> Run(std::function<void()> job) {
    std::packaged_task<void()> task(std::move(job));
    std::shared_future<void> done = task.get_future().share();
    {
      std::lock_guard lock(mutex_);
      // Checked under the lock, so two first callers cannot both start the threads.
      if (threads_.empty()) {
        // A third of the hardware threads, between 1 and 4: 8 gives 2, 16 gives 4, and an unknown
        // count, reported as 0, gives 1.
        const int n = std::clamp(static_cast<int>(std::thread::hardware_concurrency()) / 3, 1, 4);
        for (int i = 0; i < n; ++i) threads_.emplace_back([this] { Loop(); });
      }
      queue_.push_back(std::move(task));
    }
    // Notified after the lock is released, so the woken thread need not wait for it.
    wake_.notify_one();
    return done;
  }
  // Jobs still queued are run before the threads end, so futures already handed out become ready.
  ~RasterThreads() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
  }

 private:
  void Loop() {
    for (;;) {
      std::packaged_task<void()> task;
      {
        std::unique_lock lock(mutex_);
        // The condition is tested again on each wake-up, because a wait can also end without a
        // notification.
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;  // stopping, every job done
        task = std::move(queue_.front());
        queue_.pop_front();
      }
      // Run outside the lock; otherwise the threads would work one at a time and Run would block
      // its callers.
      task();
    }
  }
  // Guards the queue, the stop flag and the starting of the threads.
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::packaged_task<void()>> queue_;
  std::vector<std::thread> threads_;
  bool stopping_ = false;
};

}  // namespace

// Returns a texture at once and lets its pixels follow from a raster thread. It needs `keepPixels`
// set and an SVG source, which Get checks before calling.
SDL_Texture* TextureCache::StoreLater(const std::string& key, const std::string& path, const Source& s, int w, int h,
                                      bool quarterTurn) {
  // A 200 by 50 sprite with a quarter turn needs a 50 by 200 texture. The entry still records 200
  // by 50, the size that Nearest compares.
  const int tw = quarterTurn ? h : w, th = quarterTurn ? w : h;
  SDL_Texture* tex = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, tw, th);
  if (tex) {
    auto pixels = std::make_shared<TexturePixels>();
    TexturePixels* out = pixels.get();  // outlived: it waits for the raster before it goes
    out->w = tw;
    out->h = th;
    // Opacity is known only after the raster, so this texture does not get the opaque mark that
    // Store sets.
    out->opaqueLate = true;
    // The job gets its own copy of the SVG text, so Clear may drop the source while the job is
    // still queued.
    Source svg;
    svg.ok = svg.svg = true;
    svg.bytes = s.bytes;
    svg.pixels = s.pixels;
    out->pending = RasterThreads::Shared().Run([out, svg = std::move(svg), path, w, h, quarterTurn] {
                     SDL_Surface* surface = Rasterise(svg, w, h);
                     if (surface && quarterTurn) surface = QuarterTurned(surface);
                     // The texture was made before the raster, so a surface of another size or
                     // pixel width could not fill it and counts as a failure.
                     if (!surface || surface->w != out->w || surface->h != out->h || surface->format->BytesPerPixel != 4) {
                       LogError("Sprite \"" + path + "\": cannot rasterise at " + std::to_string(w) + "x" + std::to_string(h));
                       if (surface) SDL_FreeSurface(surface);
                       out->failed = true;
                       return;
                     }
                     out->opaque = Opaque(surface);
                     out->format = surface->format->format;
                     out->pitch = surface->pitch;
                     // From here the surface belongs to `out`. The fields written by the job may
                     // be read only after waiting on `pending`, which also makes them visible to
                     // the waiting thread.
                     out->surface = surface;
                   });
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    keepPixels->Later(tex, std::move(pixels));
  } else {
    LogError("Sprite \"" + path + "\": cannot make a texture of " + std::to_string(tw) + "x" + std::to_string(th) + " (" +
             SDL_GetError() + ")");
  }
  return Remember(key, {tex, frame_, path, w, h, quarterTurn, false, false});
}

// Tries the exact size, then a near one if the budget is spent, and only then makes a new texture.
// Null means the sprite is unusable, there is no renderer, or this size failed before.
SDL_Texture* TextureCache::Get(const std::string& path, glm::vec2 pixels, bool quarterTurn) {
  const Source& s = SourceOf(path);
  if (!s.ok || !renderer_) return nullptr;
  // Exactly the wanted size, so an upright sprite is a 1:1 copy (the fast path of a software target).
  const int w = std::clamp(static_cast<int>(std::lround(std::abs(pixels.x))), 1, kMaxPixels);
  // Negative sizes count by their magnitude and tiny ones become one pixel: -63.6 gives 64 and 0.2
  // gives 1.
  const int h = std::clamp(static_cast<int>(std::lround(std::abs(pixels.y))), 1, kMaxPixels);
  // Built in a buffer kept between calls: a lookup per sprite per frame makes no string.
  std::string& key = keyBuffer_;
  // For example "Sprites/Road|64x32", with "|q" added when turned, as the turned pixels are a
  // separate texture.
  key.assign(path).append(1, '|').append(std::to_string(w)).append(1, 'x').append(std::to_string(h));
  if (quarterTurn) key.append("|q");
  auto it = textures_.find(key);
  if (it != textures_.end()) {
    it->second.lastUsed = frame_;
    return it->second.texture;
  }
  // The budget is not a hard stop: with no near size to borrow, the sprite is rasterised anyway so
  // that it does not go missing.
  if (rasterisedThisFrame_ >= rasterBudget)
    if (SDL_Texture* near = Nearest(path, w, h, quarterTurn)) return near;
  if (rasterLater && keepPixels && s.svg) return StoreLater(std::string(key), path, s, w, h, quarterTurn);
  SDL_Surface* surface = Rasterise(s, w, h);
  if (surface && quarterTurn) surface = QuarterTurned(surface);
  return Store(std::string(key), path, surface, w, h, quarterTurn);
}

// Makes a texture with the tint already multiplied in. Null is not only a failure here: it is also
// the answer while the tint is new or the budget is spent.
SDL_Texture* TextureCache::GetTinted(const std::string& path, glm::vec2 pixels, SDL_Color tint) {
  const Source& s = SourceOf(path);
  if (!s.ok || !renderer_) return nullptr;
  const int w = std::clamp(static_cast<int>(std::lround(std::abs(pixels.x))), 1, kMaxPixels);
  const int h = std::clamp(static_cast<int>(std::lround(std::abs(pixels.y))), 1, kMaxPixels);
  const std::string sized = path + '|' + std::to_string(w) + 'x' + std::to_string(h);
  // Tint (255, 128, 0) packs to 0xFF8000 and ends the key with "|t16744448". Alpha is left out, so
  // a sprite that only fades keeps using one texture.
  const uint32_t rgb = (uint32_t{tint.r} << 16) | (uint32_t{tint.g} << 8) | tint.b;
  const std::string key = sized + "|t" + std::to_string(rgb);
  auto it = textures_.find(key);
  if (it != textures_.end()) {
    it->second.lastUsed = frame_;
    return it->second.texture;
  }
  // Asked for with this tint in the frame before: a tint that holds, not one being animated.
  TintSeen& seen = tintsSeen_[sized];
  // A tint first asked for in frame 10 is steady when asked for again in frame 11. A second
  // request within frame 10 does not count.
  const bool steady = seen.rgb == rgb && seen.frame + 1 == frame_;
  if (seen.rgb != rgb || seen.frame != frame_) seen = {rgb, frame_};
  if (!steady || rasterisedThisFrame_ >= rasterBudget) return nullptr;
  SDL_Surface* surface = Rasterise(s, w, h);
  // The shifts below assume this channel order.
  if (surface && surface->format->format != SDL_PIXELFORMAT_ARGB8888) {
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(surface);
    surface = argb;
  }
  if (surface && SDL_LockSurface(surface) == 0) {
    // As SDL modulates a copy: each channel times the tint's, over 255, rounded down; alpha kept.
    for (int y = 0; y < surface->h; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) + y * surface->pitch);
      for (int x = 0; x < surface->w; ++x) {
        const uint32_t p = row[x];
        // A channel of 200 under a tint of 128 becomes 25600 / 255, rounded down to 100.
        const uint32_t r = ((p >> 16) & 0xFF) * tint.r / 255, g = ((p >> 8) & 0xFF) * tint.g / 255, b = (p & 0xFF) * tint.b / 255;
        row[x] = (p & 0xFF000000u) | (r << 16) | (g << 8) | b;
      }
    }
    SDL_UnlockSurface(surface);
  }
  return Store(key, path, surface, w, h, false, false, true);
}

// Fills one texture of the whole area with repeats of the sprite, so drawing it takes a single
// copy.
SDL_Texture* TextureCache::GetTiled(const std::string& path, glm::ivec2 area, glm::ivec2 tile) {
  const Source& s = SourceOf(path);
  if (!s.ok || !renderer_) return nullptr;
  const int w = std::clamp(area.x, 1, kMaxPixels), h = std::clamp(area.y, 1, kMaxPixels);
  const int tw = std::clamp(tile.x, 1, kMaxPixels), th = std::clamp(tile.y, 1, kMaxPixels);
  const std::string key = path + '|' + std::to_string(w) + 'x' + std::to_string(h) + "|tile" + std::to_string(tw) +
                          'x' + std::to_string(th);
  auto it = textures_.find(key);
  if (it != textures_.end()) {
    it->second.lastUsed = frame_;
    return it->second.texture;
  }
  // The pattern is one texture of the area: during a zoom, reuse the nearest one while over budget.
  if (rasterisedThisFrame_ >= rasterBudget)
    if (SDL_Texture* near = Nearest(path, w, h, false, true)) return near;
  // A failed raster leaves `out` null too, and Store then records the failure under this key.
  SDL_Surface* one = Rasterise(s, tw, th);
  SDL_Surface* out = one ? SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888) : nullptr;
  if (out) {
    // Tiles run from the bottom-left corner; the last column and the top row are cut.
    SDL_SetSurfaceBlendMode(one, SDL_BLENDMODE_NONE);
    // With a height of 100 and tiles of 40, y runs 60, 20, -20, and the top row shows only the
    // lower 20 pixels of its tiles.
    for (int y = h - th; y > -th; y -= th)
      for (int x = 0; x < w; x += tw) {
        // Made afresh for each tile, because SDL_BlitSurface writes the clipped rectangle back
        // into it.
        SDL_Rect at{x, y, tw, th};
        SDL_BlitSurface(one, nullptr, out, &at);
      }
  }
  if (one) SDL_FreeSurface(one);
  return Store(key, path, out, w, h, false, true);
}


SDL_Texture* TextureCache::Nearest(const std::string& path, int w, int h, bool quarterTurn, bool tiled) {
  // A larger raster scaled down looks right; a much smaller one scaled up shows as flat blocks (a slot
  // growing from nothing). So the smallest one that covers the size, else the largest there is.
  Entry* best = nullptr;
  bool bestCovers = false;
  double bestArea = 0;
  for (auto& [key, e] : textures_) {
    // Only textures of the same kind can stand in. Tinted ones are skipped because their colours
    // are already changed.
    if (!e.texture || e.path != path || e.quarterTurn != quarterTurn || e.tiled != tiled || e.tinted) continue;
    const bool covers = e.w >= w && e.h >= h;
    const double area = static_cast<double>(e.w) * e.h;
    // For 100 by 100 with 64, 128 and 256 squares cached, 128 is chosen; with only 32 and 64, it
    // is 64.
    const bool better = !best || (covers && !bestCovers) ||
                        (covers == bestCovers && (covers ? area < bestArea : area > bestArea));
    if (better) best = &e, bestCovers = covers, bestArea = area;
  }
  if (!best) return nullptr;
  // Counts as a use, so a borrowed texture is not evicted while it stands in for another size.
  best->lastUsed = frame_;
  return best->texture;
}

// Asks SDL once and keeps the answer. Without a renderer it is false.
bool TextureCache::Software() {
  if (!softwareChecked_) {
    softwareChecked_ = true;
    SDL_RendererInfo info{};
    software_ = renderer_ && SDL_GetRendererInfo(renderer_, &info) == 0 &&
                ((info.flags & SDL_RENDERER_SOFTWARE) != 0 || std::strcmp(info.name, "software") == 0);
  }
  return software_;
}

bool TextureCache::IsOpaque(SDL_Texture* texture) {
  return texture && SDL_GetTextureUserData(texture) == static_cast<const void*>(kOpaqueMark);
}

// An entry last used in frame 100 stays in frame 220 and goes in frame 221. Failed entries age out
// in the same way, after which their size is tried again.
void TextureCache::Evict() {
  for (auto it = textures_.begin(); it != textures_.end();) {
    if (frame_ - it->second.lastUsed > kKeepFrames) {
      if (it->second.texture) SDL_DestroyTexture(it->second.texture);
      if (keepPixels) keepPixels->Dropped(it->second.texture);
      // Erasing returns the next entry, so the loop steps forward itself only when it keeps one.
      it = textures_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace engine
