#pragma once
// Pictures fetched from the web (PNG or SVG), usable as sprites once they have arrived:
//
//   auto icon = engine::DownloadedSprites::Fetch(url);
//   co_await icon->Done();
//   if (icon->ok() && image) image->sprite = icon->sprite();   // "downloaded:3"
//
// The request runs on the World's web worker and the decoding on a thread of this system, so neither
// holds a frame. What a server sends is checked before it is decoded: at most kMaxBytes, a PNG of at
// most kMaxSide pixels a side (read from its header, so a small file that inflates to gigabytes is
// never decoded), or an SVG with a view box, rasterised to fit kSvgSide. Anything else fails with one
// log line. Each link is fetched once per run: later calls share its result, a failure included, so a
// link that never answers is not asked again every time it is drawn.
#include <SDL2/SDL.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/world.h"
#include "engine/net/web_request.h"
#include "engine/time/sequence.h"

namespace engine {

class DownloadedSprite : public std::enable_shared_from_this<DownloadedSprite> {
 public:
  bool isDone() const { return done_; }
  bool ok() const { return done_ && !sprite_.empty(); }
  // The sprite's resource name, "" until it arrived (or when it failed).
  const std::string& sprite() const { return sprite_; }
  const std::string& error() const { return error_; }
  const std::string& url() const { return url_; }
  // Awaitable in a timed sequence: resumes once the picture arrived or failed.
  WaitAwaiter Done();

 private:
  friend class DownloadedSprites;
  std::string url_;
  std::shared_ptr<WebRequest> request_;
  bool decoding_ = false;
  bool done_ = false;
  std::string sprite_;
  std::string error_;
};

class DownloadedSprites : public WorldSystem {
 public:
  static constexpr size_t kMaxBytes = 1u << 20;
  static constexpr int kMaxSide = 1024;
  static constexpr int kSvgSide = 256;
  static constexpr float kTimeoutSeconds = 10;
  // Time-out of each download (tests shorten it).
  float timeoutSeconds = kTimeoutSeconds;

  explicit DownloadedSprites(World& world);
  ~DownloadedSprites() override;

  // The current World's download of `url` (started now, or the one already there). Without a World it
  // is done at once, failed.
  static std::shared_ptr<DownloadedSprite> Fetch(const std::string& url);
  std::shared_ptr<DownloadedSprite> Load(const std::string& url);

  void BeginFrame() override;

  // The decoded picture of a sprite name this system gave out; null for any other name. Main thread.
  static SDL_Surface* Find(const std::string& sprite);
  static bool IsDownloadedName(const std::string& sprite);

  // Decodes checked bytes into an ARGB8888 surface the caller frees; null with `why` when the bytes
  // are not a picture this system takes. Safe on any thread.
  static SDL_Surface* Decode(const std::string& bytes, std::string* why);

 private:
  struct Job {
    std::shared_ptr<DownloadedSprite> target;
    std::string bytes;
    SDL_Surface* surface = nullptr;
    std::string error;
  };
  void Fail(DownloadedSprite& d, std::string why);
  void Work();

  std::map<std::string, std::shared_ptr<DownloadedSprite>> byUrl_;
  std::vector<std::shared_ptr<DownloadedSprite>> waiting_;  // request under way

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> queue_;
  std::vector<Job> finished_;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace engine
