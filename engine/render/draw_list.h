#pragma once
// A frame's drawing as data. The renderer turns the world into a few kinds of commands (fill, lines,
// triangles, copy, clip, blur); DrawExecutor sends one to SDL. Drawn at once, that is the window's
// frame. Kept in a DrawList instead, with a copy of the pixels of every texture it uses, the frame can
// be drawn later by another SDL renderer on another thread (DrawListPlayer), which is how a recording
// costs the game thread almost nothing; and two lists tell which rectangle of the picture changed
// (ChangedRect) without drawing either.
//
//   engine::DrawList list = renderer.Record(world);      // game thread: no pixels touched
//   engine::DrawListPlayer player(canvas.renderer());   // worker thread, its own canvas
//   player.Play(list);
#include <SDL2/SDL.h>

#include <cstdint>
#include <future>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/render/image_effect.h"

namespace engine {

// Pixels of a texture as they were when it was made; shared by every list that draws it, never changed.
struct TexturePixels {
  // Pixels still being made on another thread (a raster in progress): Wait before reading anything
  // but the address. `opaque` is then known too, for copies that may skip blending.
  std::shared_future<void> pending;
  bool opaqueLate = false;  // opaque was not known when the frame was recorded
  bool opaque = false;
  bool failed = false;
  void Wait() const {
    if (pending.valid()) pending.wait();
  }
  int w = 0, h = 0;
  Uint32 format = SDL_PIXELFORMAT_ARGB8888;  // 32 bits a pixel
  int pitch = 0;                             // bytes from one row to the next, top row first
  std::vector<uint8_t> bytes;                // a copy, or
  SDL_Surface* surface = nullptr;            // the surface the texture was made from, owned
  const uint8_t* data() const { return surface ? static_cast<const uint8_t*>(surface->pixels) : bytes.data(); }
  TexturePixels() = default;
  TexturePixels(const TexturePixels&) = delete;
  TexturePixels& operator=(const TexturePixels&) = delete;
  ~TexturePixels() {
    Wait();
    if (surface) SDL_FreeSurface(surface);
  }
};
using TexturePixelsRef = std::shared_ptr<const TexturePixels>;

struct DrawCommand {
  enum class Op : uint8_t { Fill, Lines, Geometry, Copy, CopyF, Clip, Blur };
  Op op = Op::Fill;
  SDL_BlendMode blend = SDL_BLENDMODE_BLEND;  // a copy's texture blending, or a fill's
  SDL_Color color{255, 255, 255, 255};        // draw colour, or a texture's colour and alpha modulation
  int flip = 0;                               // SDL_RendererFlip of a copy
  bool hasSrc = false;                        // a copy of part of its texture (src), else all of it
  bool scaledInView = false;                  // a scaled copy reaching past the target is scaled where it shows
  bool noClip = false;                        // Clip: none
  bool copyIfOpaque = false;                  // a copy at full alpha of a texture whose opacity comes late
  SDL_Rect src{}, dst{};                      // dst: a fill's or copy's rectangle, a clip, a blur's area
  SDL_FRect dstF{};                           // CopyF
  float radius = 0;                           // Blur, in pixels
  uint32_t first = 0, count = 0;              // Geometry: vertices; Lines: points
  uint32_t firstIndex = 0, indexCount = 0;    // Geometry
  SDL_Texture* texture = nullptr;             // drawn at once: the renderer's own texture
  TexturePixelsRef pixels;                    // kept: the texture's pixels
};

struct DrawList {
  int width = 0, height = 0;
  SDL_Color clear{0, 0, 0, 255};
  std::vector<DrawCommand> commands;
  std::vector<SDL_Vertex> vertices;
  std::vector<int> indices;
  std::vector<SDL_FPoint> points;
};

// The smallest rectangle outside which `cur` draws the same pixels as `prev` (w or h 0: the same
// picture). Commands are compared by what they draw and where: those only one list has mark their
// area; the rest must come in the same order, else (and for lists of different sizes or clear colours,
// or with a blur reading what lies below it) the whole picture counts as changed.
SDL_Rect ChangedRect(const DrawList& prev, const DrawList& cur);

// What a list draws, command by command, as ChangedRect compares it: described once, compared with the
// frames before and after.
struct DrawListShape {
  struct Command {
    uint64_t hash = 0;  // everything that decides its pixels
    SDL_Rect area{};    // the pixels it may touch
  };
  int width = 0, height = 0;
  SDL_Color clear{0, 0, 0, 0};
  bool plain = true;  // no blur reading what lies below it
  std::vector<Command> commands;
};
DrawListShape Describe(const DrawList& list);
SDL_Rect ChangedRect(const DrawListShape& prev, const DrawListShape& cur);

// Sends commands to one SDL renderer. Holds the scratch textures and buffers some commands need.
class DrawExecutor {
 public:
  explicit DrawExecutor(SDL_Renderer* sdl) : sdl_(sdl) {}
  ~DrawExecutor();
  DrawExecutor(const DrawExecutor&) = delete;
  DrawExecutor& operator=(const DrawExecutor&) = delete;

  // `tex` is the command's texture on this renderer (null for untextured commands).
  void Run(const DrawCommand& c, SDL_Texture* tex, const DrawList* list);
  // The whole target in one colour; later untextured shapes blend by their alpha.
  void Clear(SDL_Color c);
  // Reads or writes a rectangle of the target (viewport pixels); false when the target cannot be read.
  bool ReadTarget(const SDL_Rect& rect, FrameImage& image);
  void WriteTarget(const SDL_Rect& rect, const FrameImage& image);
  SDL_Renderer* sdl() const { return sdl_; }

 private:
  // A scaled copy reaching past the target, scaled only where it shows; false: left to SDL.
  bool ScaledCopyInView(SDL_Texture* tex, const SDL_Rect& src, const SDL_Rect& dst);
  void Blur(const SDL_Rect& rect, float radius);

  SDL_Renderer* sdl_;
  SDL_Texture* effectTexture_ = nullptr;  // streaming, for writing effect results back
  int effectW_ = 0, effectH_ = 0;
  bool readFailed_ = false;  // logged once
  FrameImage grabbed_, across_;  // the blur's buffers, reused frame to frame
  SDL_Texture* scaleTexture_ = nullptr;  // streaming, the visible part of a scaled copy
  int scaleW_ = 0, scaleH_ = 0;
  Uint32 scaleFormat_ = 0;
  std::vector<int> scaleColumns_;
};

// Keeps a copy of the pixels of textures as they are made, for lists that are drawn elsewhere.
class TexturePixelsRegistry {
 public:
  void Made(SDL_Texture* texture, SDL_Surface* surface);
  // As Made, taking the surface over instead of copying it (freed here either way).
  void Adopt(SDL_Texture* texture, SDL_Surface* surface);
  void Made(SDL_Texture* texture, const void* pixels, int w, int h, int pitch, Uint32 format);
  // Pixels that another thread is making (see TexturePixels::pending).
  void Later(SDL_Texture* texture, TexturePixelsRef pixels) { kept_[texture] = std::move(pixels); }
  void Dropped(SDL_Texture* texture) { kept_.erase(texture); }
  // Null for a texture made before keeping began (or not 32 bits a pixel).
  TexturePixelsRef Of(SDL_Texture* texture) const;
  void Clear() { kept_.clear(); }

 private:
  std::unordered_map<SDL_Texture*, TexturePixelsRef> kept_;
};

// Draws kept lists on a renderer of its own; the textures are made from the lists' pixels once and
// dropped when no list drew them for a while.
class DrawListPlayer {
 public:
  explicit DrawListPlayer(SDL_Renderer* sdl) : exec_(sdl) {}
  ~DrawListPlayer();
  DrawListPlayer(const DrawListPlayer&) = delete;
  DrawListPlayer& operator=(const DrawListPlayer&) = delete;

  void Play(const DrawList& list);
  size_t textureCount() const { return textures_.size(); }

 private:
  SDL_Texture* TextureFor(const TexturePixelsRef& pixels);
  struct Slot {
    TexturePixelsRef pixels;  // held, so the key is never another texture's
    SDL_Texture* texture = nullptr;
    uint64_t lastUsed = 0;
  };
  DrawExecutor exec_;
  std::unordered_map<const TexturePixels*, Slot> textures_;
  uint64_t frame_ = 0;
};

}  // namespace engine
