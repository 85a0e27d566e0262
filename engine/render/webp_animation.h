#pragma once
// Animated WebP of a run: frames are copied in by the caller and encoded on a worker thread (libwebp's
// animation encoder), so capturing costs the game a copy of the pixels per frame; the file is written by
// Finish.
//
//   engine::WebPAnimationWriter rec;
//   if (!rec.Open("run.webp", {360, 640, 15}, &why)) ...;   // refuses bad sizes and unwritable paths now
//   rec.AddFrame(canvas);                                    // one per 1/fps seconds of the run
//   rec.Finish(&why);
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

struct WebPAnimEncoder;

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
    float quality = 70;  // lossy, 0..100
    // Frames waiting for the encoder beyond this are dropped (logged once) rather than held in memory.
    size_t maxQueued = 600;
  };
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
  int framesAdded() const { return added_; }
  int framesDropped() const { return dropped_; }
  // Waits for the encoder and writes the file; false with `why`. The writer is closed afterwards.
  bool Finish(std::string* why);

 private:
  void Work();
  void Stop();

  Options options_;
  std::string path_;
  std::FILE* file_ = nullptr;
  WebPAnimEncoder* encoder_ = nullptr;
  std::thread worker_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::vector<uint8_t>> queue_;
  bool closing_ = false;
  std::string error_;  // set by the worker
  int added_ = 0, dropped_ = 0, encoded_ = 0;
};

// An animated WebP read back: its size, frames (RGBA, top row first) and their end times in ms.
struct DecodedAnimation {
  int width = 0, height = 0;
  std::vector<std::vector<uint8_t>> frames;
  std::vector<int> timestamps;
};
std::optional<DecodedAnimation> DecodeWebPAnimation(const std::string& path, std::string* why);

}  // namespace engine
