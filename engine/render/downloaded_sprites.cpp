/*
 * Turns links into decoded pictures through two lists shared by two threads. Load starts a request
 * and parks it in waiting_; BeginFrame moves an arrived answer's bytes into queue_, the worker in
 * Work decodes them into finished_, and the next BeginFrame names the surface and stores it in a
 * process-wide registry that Find reads. The lists queue_ and finished_ and the stop flag change
 * hands under mutex_, while the DownloadedSprite objects are changed by BeginFrame and its
 * callees, not by the worker.
 */
#include "engine/render/downloaded_sprites.h"

#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>

#include "engine/core/log.h"
#include "engine/net/redact.h"
#include "engine/render/texture_cache.h"

namespace engine {

namespace {
constexpr char kPrefix[] = "downloaded:";
constexpr size_t kLoggedUrlChars = 200;

// BeginFrame and the worker's Decode may both ask for this text; the language guards the first
// initialisation of a static local, and afterwards it is only read.
const std::string& TooLarge() {
  static const std::string why = "larger than " + std::to_string(DownloadedSprites::kMaxBytes) + " bytes";
  return why;
}

// Name → decoded picture, for the texture caches. Only the main thread touches it. The pictures are
// kept for the run and freed with it.
struct SurfaceRegistry : std::unordered_map<std::string, SDL_Surface*> {
  ~SurfaceRegistry() {
    for (auto& [name, surface] : *this) SDL_FreeSurface(surface);
  }
};
SurfaceRegistry& Registry() {
  static SurfaceRegistry registry;
  return registry;
}

// The caller must make sure that at + 3 is inside b. The casts through unsigned char keep bytes of
// 0x80 and above from sign-extending; 00 00 04 00 gives 1024.
uint32_t BigEndian32(const std::string& b, size_t at) {
  return (static_cast<uint32_t>(static_cast<unsigned char>(b[at])) << 24) |
         (static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 16) |
         (static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 8) |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3]));
}

// Only a first sniff: any XML passes. When "<svg" is missing, find returns npos, which is larger
// than head, so the comparison is false.
bool LooksLikeSvg(const std::string& bytes) {
  const size_t head = std::min<size_t>(bytes.size(), 512);
  return bytes.compare(0, 5, "<?xml") == 0 || bytes.find("<svg", 0) < head;
}

// Takes over s: the original is freed even when the conversion fails, so the caller must use only
// the result, which may be null.
SDL_Surface* ToArgb(SDL_Surface* s) {
  if (!s || s->format->format == SDL_PIXELFORMAT_ARGB8888) return s;
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(s);
  return argb;
}
}  // namespace

WaitAwaiter DownloadedSprite::Done() {
  return WaitUntil([self = shared_from_this()] { return self->isDone(); });
}

DownloadedSprites::DownloadedSprites(World& world) : WorldSystem(world) {
  // The loaders initialise lazily; doing it here keeps that off the decoding thread.
  IMG_Init(IMG_INIT_PNG);
  worker_ = std::thread([this] { Work(); });
}

DownloadedSprites::~DownloadedSprites() {
  {
    std::lock_guard lock(mutex_);
    // Set under the lock, so the worker cannot miss it between testing its condition and falling
    // asleep. Jobs still queued are dropped; one being decoded still lands in finished_, which the
    // loop after the join frees.
    stopping_ = true;
  }
  wake_.notify_all();
  worker_.join();
  for (auto& job : finished_)
    if (job.surface) SDL_FreeSurface(job.surface);
}

bool DownloadedSprites::IsDownloadedName(const std::string& sprite) { return sprite.rfind(kPrefix, 0) == 0; }

SDL_Surface* DownloadedSprites::Find(const std::string& sprite) {
  if (!IsDownloadedName(sprite)) return nullptr;
  auto it = Registry().find(sprite);
  return it == Registry().end() ? nullptr : it->second;
}

std::shared_ptr<DownloadedSprite> DownloadedSprites::Fetch(const std::string& url) {
  if (World* world = World::Current()) return world->GetSystem<DownloadedSprites>().Load(url);
  auto d = std::make_shared<DownloadedSprite>();
  d->url_ = url;
  // Done at once, so a sequence waiting on Done() resumes instead of hanging.
  d->done_ = true;
  d->error_ = "no World to download in";
  return d;
}

std::shared_ptr<DownloadedSprite> DownloadedSprites::Load(const std::string& url) {
  if (auto it = byUrl_.find(url); it != byUrl_.end()) return it->second;
  auto d = std::make_shared<DownloadedSprite>();
  d->url_ = url;
  byUrl_[url] = d;
  d->request_ = WebRequest::Get(url);
  d->request_->SetTimeout(timeoutSeconds);
  // One byte over the limit is enough to tell a picture that is too large.
  d->request_->SetMaxResponseBytes(kMaxBytes + 1);
  d->request_->SendWebRequest();
  waiting_.push_back(d);
  return d;
}

void DownloadedSprites::Fail(DownloadedSprite& d, std::string why) {
  d.done_ = true;
  // BeginFrame passes an error text that belongs to this request; taking why by value keeps the
  // text alive past the reset.
  d.request_.reset();
  d.error_ = std::move(why);
  LogWarning("Picture " + LoggableText(d.url_, kLoggedUrlChars) + " not taken: " + LoggableText(d.error_, 300));
}

void DownloadedSprites::BeginFrame() {
  // Arrived answers go to the decoder; requests finish in WebRequests' own BeginFrame, so an answer
  // may wait here one frame.
  for (auto it = waiting_.begin(); it != waiting_.end();) {
    DownloadedSprite& d = **it;
    if (!d.request_ || !d.request_->isDone()) {
      ++it;
      continue;
    }
    const WebRequest& r = *d.request_;
    if (r.isNetworkError() || r.isHttpError()) {
      Fail(d, r.error().empty() ? "the download failed" : r.error());
    } else if (r.text().size() > kMaxBytes) {
      Fail(d, TooLarge());
    } else {
      Job job;
      job.target = *it;
      job.bytes = r.text();
      // The bytes are copied out first, because r refers into this request and dangles from here
      // on.
      d.request_.reset();
      d.decoding_ = true;
      {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(job));
      }
      wake_.notify_one();
    }
    it = waiting_.erase(it);
  }

  std::vector<Job> done;
  {
    std::lock_guard lock(mutex_);
    // Swapping keeps the lock short; the results are then handled without holding up the worker.
    done.swap(finished_);
  }
  // Shared by all instances, like the registry: a counter per system would start again at
  // "downloaded:1" and overwrite a picture already handed out.
  static int next = 0;
  for (auto& job : done) {
    DownloadedSprite& d = *job.target;
    d.decoding_ = false;
    if (!job.surface) {
      Fail(d, job.error);
      continue;
    }
    d.sprite_ = kPrefix + std::to_string(++next);
    Registry()[d.sprite_] = job.surface;  // kept for the run: one per link, the lists are short
    d.done_ = true;
  }
}

void DownloadedSprites::Work() {
  // SDL keeps per-thread state (its error text) that only its own threads free at their end.
  struct SdlThreadState {
    ~SdlThreadState() { SDL_TLSCleanup(); }
  } sdlThreadState;
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    // Decoding runs without the lock, so BeginFrame can queue and collect meanwhile.
    job.surface = Decode(job.bytes, &job.error);
    job.bytes.clear();
    std::lock_guard lock(mutex_);
    finished_.push_back(std::move(job));
  }
}

SDL_Surface* DownloadedSprites::Decode(const std::string& bytes, std::string* why) {
  auto fail = [&](std::string reason) -> SDL_Surface* {
    if (why) *why = std::move(reason);
    return nullptr;
  };
  if (bytes.empty()) return fail("empty answer");
  if (bytes.size() > kMaxBytes) return fail(TooLarge());
  static const std::string kPngSignature("\x89PNG\r\n\x1a\n", 8);
  if (bytes.compare(0, kPngSignature.size(), kPngSignature) == 0) {
    // The first chunk is IHDR: width and height, big-endian, at bytes 16 and 20.
    if (bytes.size() < 24 || bytes.compare(12, 4, "IHDR") != 0) return fail("a PNG without its header");
    // The length check above covers bytes 16 to 23. With both sides at most 1024, the ARGB surface
    // stays within 4 MB.
    const uint32_t w = BigEndian32(bytes, 16), h = BigEndian32(bytes, 20);
    if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide)
      return fail("a PNG of " + std::to_string(w) + "x" + std::to_string(h) + " pixels (at most " +
                  std::to_string(kMaxSide) + " a side)");
    // The stream reads bytes in place, so it must be closed before bytes goes away; the loader
    // leaves closing to the caller.
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    SDL_Surface* s = rw ? IMG_LoadPNG_RW(rw) : nullptr;
    if (rw) SDL_RWclose(rw);
    s = ToArgb(s);
    return s ? s : fail("a PNG that cannot be decoded");
  }
  if (LooksLikeSvg(bytes)) {
    auto size = SvgSize(bytes);
    if (!size) return fail("an SVG without a usable view box");
    // Fits the longer side to kSvgSide. A 24 x 12 box gives scale 10.67 and a 256 x 128 picture; a
    // 1000 x 1 box rounds to height 0, which the clamp lifts to 1.
    const float scale = static_cast<float>(kSvgSide) / std::max(size->x, size->y);
    const int w = std::clamp(static_cast<int>(std::lround(size->x * scale)), 1, kSvgSide);
    const int h = std::clamp(static_cast<int>(std::lround(size->y * scale)), 1, kSvgSide);
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    SDL_Surface* s = rw ? IMG_LoadSizedSVG_RW(rw, w, h) : nullptr;
    if (rw) SDL_RWclose(rw);
    s = ToArgb(s);
    return s ? s : fail("an SVG that cannot be drawn");
  }
  return fail("not a PNG or SVG picture");
}

}  // namespace engine
