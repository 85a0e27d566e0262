/*
 * Turns frames, given as draw lists or raw pixels, into an animated WebP, and decodes one back
 * into whole pictures. Adding a frame compares it with the last accepted one and queues just the
 * changed rectangle; worker threads encode these out of order, each into the slot reserved for it,
 * so slot order is time order. Queue, slots, error text and closing flag are shared with the
 * workers under one mutex. Open starts the workers, frames follow, and Finish joins them, then
 * assembles and writes the file; nothing reaches the file before that.
 */
#include "engine/render/webp_animation.h"

#include <webp/demux.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/core/log.h"
#include "engine/render/renderer.h"

namespace engine {

// An empty string means the options are good; otherwise the text is the reason, which Open passes
// on.
std::string WebPAnimationWriter::CheckOptions(const Options& o) {
  if (o.width < 1 || o.height < 1 || o.width > kMaxSide || o.height > kMaxSide)
    return "the size must be 1 to " + std::to_string(kMaxSide) + " pixels a side, not " + std::to_string(o.width) + "x" +
           std::to_string(o.height);
  if (o.fps < 1 || o.fps > kMaxFps)
    return "the frame rate must be 1 to " + std::to_string(kMaxFps) + " frames a second, not " + std::to_string(o.fps);
  // Negating the accepted range would also refuse a NaN, since it fails both comparisons.
  if (!(o.quality >= 0 && o.quality <= 100)) return "the quality must be 0 to 100";
  if (o.threads < 0 || o.threads > kMaxThreads) return "the thread count must be 0 to " + std::to_string(kMaxThreads);
  return {};
}

// The workers are joined first because they use this object's members. After a Finish the file
// handle is null, so a completed recording is kept.
WebPAnimationWriter::~WebPAnimationWriter() {
  Stop(false);
  if (!file_) return;
  // Never finished: no empty file is left where the recording was to go.
  std::fclose(file_);
  std::error_code ec;
  std::filesystem::remove(path_, ec);
}

bool WebPAnimationWriter::Open(const std::string& path, const Options& o, std::string* why) {
  auto fail = [&](const std::string& reason) {
    if (why) *why = reason;
    return false;
  };
  // The file handle doubles as the "recording" flag: it is set here, tested by the other calls and
  // cleared by Finish.
  if (file_) return fail("already recording");
  if (std::string bad = CheckOptions(o); !bad.empty()) return fail(bad);
  // Tried before the file is opened, because opening for writing truncates whatever is already at
  // the path.
  WebPConfig probe;
  if (!WebPConfigInit(&probe)) return fail("the WebP library does not match its headers");
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return fail("cannot write " + path + " (" + std::strerror(errno) + ")");
  file_ = f;
  path_ = path;
  // All state is reset before the first worker starts, since workers read the options and the
  // closing flag, which an earlier Stop leaves set.
  options_ = o;
  closing_ = false;
  error_.clear();
  queue_.clear();
  slots_.clear();
  lastList_.reset();
  lastPixels_.clear();
  added_ = dropped_ = encoded_ = 0;
  int n = o.threads;
  // Zero threads means choose: one fewer than the hardware offers, so 8 gives 7 if the maximum
  // allows. An unknown count is reported as 0, which gives -1 and is clamped to 1.
  if (n == 0) n = std::clamp(static_cast<int>(std::thread::hardware_concurrency()) - 1, 1, kMaxThreads);
  for (int i = 0; i < n; ++i) workers_.emplace_back([this] { Work(); });
  return true;
}

// Clips the rectangle to the picture and moves its left and top edges down to even numbers while
// the right and bottom edges stay put, so it never loses a changed pixel inside the picture. For
// example x 5, width 4 ends at 9 and becomes x 4, width 5. A rectangle wholly outside can come out
// with no positive size, which Queue takes as a repeat.
SDL_Rect WebPAnimationWriter::Even(SDL_Rect r) const {
  // A frame of an animation starts at even coordinates.
  const int x1 = std::min(options_.width, r.x + r.w), y1 = std::min(options_.height, r.y + r.h);
  r.x = std::max(0, r.x) & ~1;
  r.y = std::max(0, r.y) & ~1;
  r.w = x1 - r.x;
  r.h = y1 - r.y;
  return r;
}

// Reserves the frame's slot and, unless it is a repeat, queues a job to fill it. False means the
// picture was dropped: the caller must then keep its old reference picture, so that the next
// rectangle covers the dropped change too.
bool WebPAnimationWriter::Queue(SDL_Rect rect, std::shared_ptr<const DrawList> list, std::vector<uint8_t> pixels) {
  std::unique_lock lock(mutex_);
  const bool repeat = rect.w <= 0 || rect.h <= 0;
  if (!repeat && queue_.size() >= options_.maxQueued) {
    if (options_.waitWhenBehind) {
      // An error also ends the wait, as the recording is lost by then and the caller should not be
      // held up.
      room_.wait(lock, [this] { return queue_.size() < options_.maxQueued || !error_.empty(); });
    } else {
      // The picture before shows a frame longer.
      if (dropped_++ == 0) LogWarning("WebP recording: the encoder is behind; frames are dropped");
      // The empty slot keeps the timing: Finish adds its step to the picture before it.
      slots_.push_back({});
      ++added_;
      return false;
    }
  }
  Encoded slot;
  slot.rect = repeat ? SDL_Rect{} : rect;
  // A repeat needs no encoding, so it is done at once and takes no room in the queue.
  slot.done = repeat;
  slots_.push_back(std::move(slot));
  ++added_;
  if (repeat) return true;
  ++encoded_;
  Job job;
  // The job carries an index, not a pointer, because more slots are added while it waits.
  job.slot = static_cast<int>(slots_.size()) - 1;
  job.rect = rect;
  job.list = std::move(list);
  job.pixels = std::move(pixels);
  queue_.push_back(std::move(job));
  lock.unlock();
  wake_.notify_one();
  return true;
}

void WebPAnimationWriter::AddFrame(DrawList list) {
  if (!file_) return;
  if (list.width != options_.width || list.height != options_.height) {
    if (dropped_++ == 0) LogError("WebP recording: the frame is not the recording's size; frame dropped");
    return;
  }
  DrawListShape shape = Describe(list);
  // Shared, since the worker draws from the list while this object keeps it for the next
  // comparison.
  auto shared = std::make_shared<const DrawList>(std::move(list));
  const SDL_Rect all{0, 0, options_.width, options_.height};
  // The first frame has nothing to be compared with and covers the whole picture.
  const SDL_Rect changed = lastList_ ? ChangedRect(lastShape_, shape) : all;
  const bool repeat = changed.w <= 0 || changed.h <= 0;
  // The reference moves on only when the new picture was accepted; after a drop it must remain
  // what the animation really shows.
  if (Queue(repeat ? SDL_Rect{} : Even(changed), shared, {}) && !repeat) {
    lastList_ = std::move(shared);
    lastShape_ = std::move(shape);
  }
}

void WebPAnimationWriter::AddFrame(const uint8_t* rgba, int pitch) {
  if (!file_ || !rgba) return;
  const int w = options_.width, h = options_.height;
  // Rows are compared and kept without padding, while the caller's rows lie `pitch` bytes apart.
  const size_t row = static_cast<size_t>(w) * 4;
  SDL_Rect changed{0, 0, w, h};
  if (!lastPixels_.empty()) {
    // The rows and columns that differ from the picture the animation shows.
    int x0 = w, x1 = -1, y0 = h, y1 = -1;
    for (int y = 0; y < h; ++y) {
      const auto* a = reinterpret_cast<const uint32_t*>(rgba + static_cast<ptrdiff_t>(pitch) * y);
      const auto* b = reinterpret_cast<const uint32_t*>(lastPixels_.data() + row * static_cast<size_t>(y));
      if (std::memcmp(a, b, row) == 0) continue;
      y0 = std::min(y0, y), y1 = y;
      // Neither scan needs a bounds check: the row is known to differ, so both stop at a differing
      // pixel.
      int l = 0, r = w - 1;
      while (a[l] == b[l]) ++l;
      while (a[r] == b[r]) --r;
      x0 = std::min(x0, l), x1 = std::max(x1, r);
    }
    // Both ends are inclusive, hence the + 1. Changes in columns 3 to 7 of rows 2 to 4 give {3, 2,
    // 5, 3}, which Even widens to {2, 2, 6, 3}.
    changed = y1 < 0 ? SDL_Rect{} : SDL_Rect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
  }
  if (changed.w <= 0) {
    Queue({}, nullptr, {});
    return;
  }
  changed = Even(changed);
  // The caller's buffer may be reused after this call, so the job gets its own tightly packed copy
  // of the rectangle.
  std::vector<uint8_t> part(static_cast<size_t>(changed.w) * 4 * static_cast<size_t>(changed.h));
  for (int y = 0; y < changed.h; ++y)
    std::memcpy(part.data() + static_cast<size_t>(changed.w) * 4 * static_cast<size_t>(y),
                rgba + static_cast<ptrdiff_t>(pitch) * (changed.y + y) + static_cast<ptrdiff_t>(changed.x) * 4,
                static_cast<size_t>(changed.w) * 4);
  if (!Queue(changed, nullptr, std::move(part))) return;
  // Reached only for an accepted picture, so the next frame is compared with what the animation
  // shows.
  lastPixels_.resize(row * static_cast<size_t>(h));
  for (int y = 0; y < h; ++y) std::memcpy(lastPixels_.data() + row * static_cast<size_t>(y), rgba + static_cast<ptrdiff_t>(pitch) * y, row);
}

void WebPAnimationWriter::AddFrame(const SoftwareCanvas& canvas) {
  SDL_Surface* s = canvas.surface();
  // The pixel overload reads four bytes a pixel and does no size check of its own, so size and
  // format are settled here.
  if (!s || s->w != options_.width || s->h != options_.height || s->format->format != SDL_PIXELFORMAT_ABGR8888) {
    if (file_ && dropped_++ == 0) LogError("WebP recording: the canvas is not the recording's size; frame dropped");
    return;
  }
  if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
  AddFrame(static_cast<const uint8_t*>(s->pixels), s->pitch);
  if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
}

namespace {

// One still picture of `w` × `h` pixels (R, G, B, A rows `stride` bytes apart); empty on failure.
std::vector<uint8_t> EncodeStill(const WebPConfig& config, const uint8_t* rgba, int w, int h, int stride) {
  WebPPicture pic;
  if (!WebPPictureInit(&pic)) return {};
  pic.width = w;
  pic.height = h;
  // Lossless encoding works on ARGB samples, lossy on YUV; this must be set before the import,
  // which converts to the chosen form.
  pic.use_argb = config.lossless;
  WebPMemoryWriter out;
  WebPMemoryWriterInit(&out);
  pic.writer = WebPMemoryWrite;
  pic.custom_ptr = &out;
  std::vector<uint8_t> bytes;
  // Recorded pictures are opaque: the alpha channel is left out.
  if (WebPPictureImportRGBX(&pic, rgba, stride) && WebPEncode(&config, &pic)) bytes.assign(out.mem, out.mem + out.size);
  WebPPictureFree(&pic);
  WebPMemoryWriterClear(&out);
  return bytes;
}

}  // namespace

// Each worker takes jobs until the recording is closing and the queue is empty, so a Stop that
// finishes the queue loses no frame. Encoding runs outside the lock; only taking a job and storing
// its result hold it.
void WebPAnimationWriter::Work() {
  WebPConfig config;
  WebPConfigInit(&config);
  if (options_.lossless) {
    WebPConfigLosslessPreset(&config, 0);
  } else {
    config.quality = options_.quality;
    config.method = 0;  // fastest: the run is watched at phone size, not inspected
  }
  // Made on first use, on this thread: drawing lists needs a canvas and textures of its own.
  std::unique_ptr<SoftwareCanvas> canvas;
  // Declared after the canvas so that it is destroyed before the renderer it draws with.
  std::unique_ptr<DrawListPlayer> player;
  bool noCanvas = false;
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return closing_ || !queue_.empty(); });
      if (queue_.empty()) break;
      job = std::move(queue_.front());
      queue_.pop_front();
      // Room is made when a job is taken, so the queue limit counts waiting jobs, not those being
      // encoded.
      room_.notify_one();
      // After a failure the remaining jobs are taken and discarded, so that waiting callers and
      // Stop still get through.
      if (!error_.empty()) continue;  // drain
    }
    std::vector<uint8_t> bytes;
    std::string failure;
    const SDL_Rect& r = job.rect;
    if (job.list) {
      if (!canvas && !noCanvas) {
        canvas = std::make_unique<SoftwareCanvas>(options_.width, options_.height);
        // Remembered so that a failed canvas is not tried again for later jobs.
        noCanvas = !canvas->ok();
        if (!noCanvas) player = std::make_unique<DrawListPlayer>(canvas->renderer());
      }
      if (noCanvas) {
        failure = "no software renderer for drawing frames";
      } else {
        // The whole list is drawn, though only the changed rectangle is encoded from the result.
        player->Play(*job.list);
        SDL_RenderPresent(canvas->renderer());
        SDL_Surface* s = canvas->surface();
        const auto* at = static_cast<const uint8_t*>(s->pixels) + static_cast<ptrdiff_t>(s->pitch) * r.y + static_cast<ptrdiff_t>(r.x) * 4;
        bytes = EncodeStill(config, at, r.w, r.h, s->pitch);
      }
      job.list.reset();  // its textures' pixels may go now
    } else {
      bytes = EncodeStill(config, job.pixels.data(), r.w, r.h, r.w * 4);
    }
    if (bytes.empty() && failure.empty()) failure = "encoding a frame failed";
    std::lock_guard lock(mutex_);
    if (!failure.empty()) {
      // The first failure is kept as the reason Finish reports.
      if (error_.empty()) error_ = failure;
      room_.notify_all();
      continue;
    }
    // Looked up under the lock, as Queue may be adding slots at the same moment.
    Encoded& slot = slots_[static_cast<size_t>(job.slot)];
    slot.webp = std::move(bytes);
    slot.done = true;
  }
}

// Once the workers are joined, slots and error can be read without the lock. Calling it again is
// harmless, as no workers remain.
void WebPAnimationWriter::Stop(bool finishQueued) {
  {
    std::lock_guard lock(mutex_);
    // Set under the lock so that a worker cannot miss it between testing its condition and going
    // to sleep.
    closing_ = true;
    // An abandoned recording (a scene unloaded mid-attempt) does not draw and encode what it queued.
    if (!finishQueued) queue_.clear();
  }
  room_.notify_all();
  wake_.notify_all();
  for (std::thread& t : workers_)
    if (t.joinable()) t.join();
  workers_.clear();
  queue_.clear();
  lastList_.reset();
}

bool WebPAnimationWriter::Finish(std::string* why) {
  if (!file_) {
    if (why) *why = "not recording";
    return false;
  }
  // A failed recording leaves no half-written file behind.
  auto fail = [&](const std::string& reason) {
    if (why) *why = reason;
    Stop(false);
    slots_.clear();
    std::fclose(file_);
    file_ = nullptr;
    std::error_code ec;
    std::filesystem::remove(path_, ec);
    return false;
  };
  Stop(true);
  if (!error_.empty()) return fail(error_);
  // The first slot must hold a picture, because later ones cover only what changed.
  if (slots_.empty() || slots_.front().webp.empty()) return fail("no frame was recorded");
  WebPMux* mux = WebPMuxNew();
  if (!mux) return fail("cannot start the WebP mux");
  WebPMuxAnimParams anim{0xFFFFFFFFu, 0};  // white behind the first frame, looping for ever
  bool ok = WebPMuxSetCanvasSize(mux, options_.width, options_.height) == WEBP_MUX_OK &&
            WebPMuxSetAnimationParams(mux, &anim) == WEBP_MUX_OK;
  // Whole milliseconds: 30 frames a second give a step of 33.
  const int stepMs = 1000 / options_.fps;
  for (size_t i = 0; ok && i < slots_.size(); ++i) {
    const Encoded& e = slots_[i];
    if (e.webp.empty()) continue;
    // A frame lasts until the next that differs.
    size_t next = i + 1;
    while (next < slots_.size() && slots_[next].webp.empty()) ++next;
    WebPMuxFrameInfo frame;
    std::memset(&frame, 0, sizeof frame);
    frame.bitstream = {e.webp.data(), e.webp.size()};
    frame.x_offset = e.rect.x;
    frame.y_offset = e.rect.y;
    // With pictures in slots 0 and 3 and none in 1 and 2, the first lasts 3 steps, 99 ms at 30
    // frames a second. The last picture lasts through the slots left after it.
    frame.duration = static_cast<int>(next - i) * stepMs;
    frame.id = WEBP_CHUNK_ANMF;
    // The picture before stays and the rectangle replaces its pixels outright, which is what lets
    // a frame hold just its changes.
    frame.dispose_method = WEBP_MUX_DISPOSE_NONE;
    frame.blend_method = WEBP_MUX_NO_BLEND;
    // The 0 means the mux refers to the slot's bytes without copying them, so the slots must live
    // until the assembly is done.
    ok = WebPMuxPushFrame(mux, &frame, 0) == WEBP_MUX_OK;
  }
  WebPData data;
  WebPDataInit(&data);
  ok = ok && WebPMuxAssemble(mux, &data) == WEBP_MUX_OK;
  WebPMuxDelete(mux);
  if (!ok) {
    WebPDataClear(&data);
    return fail("assembling the animation failed");
  }
  const bool written = std::fwrite(data.bytes, 1, data.size, file_) == data.size;
  WebPDataClear(&data);
  slots_.clear();
  // Buffered bytes may be written only on closing, so a full disk can show up here rather than in
  // fwrite.
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  if (!written || !closed) {
    if (why) *why = "cannot write " + path_ + " (" + std::strerror(errno) + ")";
    std::error_code ec;
    std::filesystem::remove(path_, ec);
    return false;
  }
  return true;
}

// Yields full-canvas RGBA pictures, not the stored rectangles, each with its timestamp in
// milliseconds. Without any decoded frame it returns nullopt and the reason.
std::optional<DecodedAnimation> DecodeWebPAnimation(const std::string& path, std::string* why) {
  auto fail = [&](const std::string& reason) -> std::optional<DecodedAnimation> {
    if (why) *why = reason;
    return std::nullopt;
  };
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail("cannot read " + path);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Only refers to the bytes, which must outlive the decoder.
  WebPData data{bytes.data(), bytes.size()};
  WebPAnimDecoderOptions opts;
  if (!WebPAnimDecoderOptionsInit(&opts)) return fail("the WebP library does not match its headers");
  opts.color_mode = MODE_RGBA;
  WebPAnimDecoder* dec = WebPAnimDecoderNew(&data, &opts);
  if (!dec) return fail("not an animated WebP");
  WebPAnimInfo info;
  DecodedAnimation out;
  if (WebPAnimDecoderGetInfo(dec, &info)) {
    out.width = static_cast<int>(info.canvas_width);
    out.height = static_cast<int>(info.canvas_height);
    const size_t size = static_cast<size_t>(out.width) * out.height * 4;
    while (WebPAnimDecoderHasMoreFrames(dec)) {
      uint8_t* buf = nullptr;
      int ts = 0;
      // A frame that fails to decode ends the loop, and the frames before it are still returned.
      if (!WebPAnimDecoderGetNext(dec, &buf, &ts)) break;
      // The buffer belongs to the decoder and is reused for the next frame, so it is copied.
      out.frames.emplace_back(buf, buf + size);
      out.timestamps.push_back(ts);
    }
  }
  WebPAnimDecoderDelete(dec);
  if (out.frames.empty()) return fail("the animation has no frame");
  return out;
}

}  // namespace engine
