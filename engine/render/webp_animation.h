#pragma once
// Animated WebP of a run. A frame comes in as a draw list (Renderer::Record: nothing is drawn on the
// caller's thread) or as pixels. Only the rectangle that changed since the frame before is kept: it is
// drawn (for a list) and encoded by libwebp on one of several worker threads, so frames are encoded
// side by side; Finish puts them in order into the animation with libwebp's mux and writes the file.
//
//   engine::WebPAnimationWriter rec;
//   if (!rec.Open("run.webp", {360, 640, 15}, &why)) ...;   // refuses bad sizes and unwritable paths now
//   rec.AddFrame(renderer.Record(world));                   // one per 1/fps seconds of the run
//   rec.Finish(&why);
#include <SDL2/SDL.h>

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/render/draw_list.h"

namespace engine {

class SoftwareCanvas;

class WebPAnimationWriter {
 public:
  static constexpr int kMaxSide = 4096;
  static constexpr int kMaxFps = 60;
  struct Options {
    int width = 360;
    int height = 640;
    int fps = 15;
    float quality = 70;     // lossy, 0..100
    bool lossless = false;  // every pixel exact (many times larger)
    // Threads drawing and encoding frames; 0: one fewer than the machine has cores, at most kMaxThreads.
    int threads = 0;
    // Frames waiting for the workers beyond this are dropped (logged once; the frame before shows on),
    // or, with waitWhenBehind, waited for: a run played faster than real time keeps every frame.
    size_t maxQueued = 600;
    bool waitWhenBehind = false;
  };
  static constexpr int kMaxThreads = 12;
  // Why `o` cannot be recorded, or empty.
  static std::string CheckOptions(const Options& o);

  WebPAnimationWriter() = default;
  ~WebPAnimationWriter();
  WebPAnimationWriter(const WebPAnimationWriter&) = delete;
  WebPAnimationWriter& operator=(const WebPAnimationWriter&) = delete;

  // Checks the options and creates `path` for writing; false with `why` (nothing is started then).
  bool Open(const std::string& path, const Options& o, std::string* why);
  bool isOpen() const { return file_ != nullptr; }
  const Options& options() const { return options_; }
  // One frame of width × height pixels, bytes R, G, B, A, rows top to bottom `pitch` bytes apart.
  void AddFrame(const uint8_t* rgba, int pitch);
  // The canvas's picture; a canvas of another size is refused with one line.
  void AddFrame(const SoftwareCanvas& canvas);
  // A frame to be drawn by a worker; a list of another size is refused with one line.
  void AddFrame(DrawList list);
  int framesAdded() const { return added_; }
  int framesDropped() const { return dropped_; }
  // Frames that differed from the one before (the rest lengthen it).
  int framesEncoded() const { return encoded_; }
  // Waits for the workers and writes the file; false with `why`. The writer is closed afterwards.
  bool Finish(std::string* why);

 private:
  struct Job {
    int slot = 0;
    SDL_Rect rect{};
    std::shared_ptr<const DrawList> list;  // drawn by the worker, or
    std::vector<uint8_t> pixels;           // the rectangle's pixels, rows rect.w × 4 bytes
  };
  struct Encoded {
    SDL_Rect rect{};
    std::vector<uint8_t> webp;  // empty: the frame repeats the one before
    bool done = false;
  };
  void Work();
  // Ends the workers: after the frames queued, or at once dropping them.
  void Stop(bool finishQueued);
  // Queues the frame's changed rectangle (none: a repeat); false when the frame is dropped.
  bool Queue(SDL_Rect rect, std::shared_ptr<const DrawList> list, std::vector<uint8_t> pixels);
  SDL_Rect Even(SDL_Rect r) const;

  Options options_;
  std::string path_;
  std::FILE* file_ = nullptr;
  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable wake_, room_;
  std::deque<Job> queue_;
  std::deque<Encoded> slots_;  // one per frame kept, in order (workers fill theirs under the lock)
  bool closing_ = false;
  std::string error_;  // set by a worker
  int added_ = 0, dropped_ = 0, encoded_ = 0;
  // What the animation shows, for telling what changed; the list is held so that no texture it drew
  // can be freed and another made at the same address.
  std::shared_ptr<const DrawList> lastList_;
  DrawListShape lastShape_;
  std::vector<uint8_t> lastPixels_;
};

// An animated WebP read back: its size, frames (RGBA, top row first) and their end times in ms.
struct DecodedAnimation {
  int width = 0, height = 0;
  std::vector<std::vector<uint8_t>> frames;
  std::vector<int> timestamps;
};
std::optional<DecodedAnimation> DecodeWebPAnimation(const std::string& path, std::string* why);

}  // namespace engine
