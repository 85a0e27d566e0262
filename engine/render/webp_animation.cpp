#include "engine/render/webp_animation.h"

#include <SDL2/SDL.h>
#include <webp/demux.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/core/log.h"
#include "engine/render/renderer.h"

namespace engine {

std::string WebPAnimationWriter::CheckOptions(const Options& o) {
  if (o.width < 1 || o.height < 1 || o.width > kMaxSide || o.height > kMaxSide)
    return "the size must be 1 to " + std::to_string(kMaxSide) + " pixels a side, not " + std::to_string(o.width) + "x" +
           std::to_string(o.height);
  if (o.fps < 1 || o.fps > kMaxFps)
    return "the frame rate must be 1 to " + std::to_string(kMaxFps) + " frames a second, not " + std::to_string(o.fps);
  if (!(o.quality >= 0 && o.quality <= 100)) return "the quality must be 0 to 100";
  return {};
}

WebPAnimationWriter::~WebPAnimationWriter() {
  Stop();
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
  if (file_) return fail("already recording");
  if (std::string bad = CheckOptions(o); !bad.empty()) return fail(bad);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return fail("cannot write " + path + " (" + std::strerror(errno) + ")");
  WebPAnimEncoderOptions eo;
  if (!WebPAnimEncoderOptionsInit(&eo)) {
    std::fclose(f);
    return fail("the WebP library does not match its headers");
  }
  eo.anim_params.loop_count = 0;
  // No extra key frames: each frame is encoded once, as the rectangle that changed (a run is played
  // from the start, never sought), which halves the encoder's work.
  eo.kmax = 0;
  eo.allow_mixed = 0;
  eo.minimize_size = 0;
  encoder_ = WebPAnimEncoderNew(o.width, o.height, &eo);
  if (!encoder_) {
    std::fclose(f);
    return fail("cannot start the WebP animation encoder");
  }
  file_ = f;
  path_ = path;
  options_ = o;
  closing_ = false;
  error_.clear();
  added_ = dropped_ = encoded_ = 0;
  worker_ = std::thread([this] { Work(); });
  return true;
}

void WebPAnimationWriter::AddFrame(const uint8_t* rgba, int pitch) {
  if (!file_ || !rgba) return;
  const size_t row = static_cast<size_t>(options_.width) * 4;
  std::vector<uint8_t> copy(row * static_cast<size_t>(options_.height));
  for (int y = 0; y < options_.height; ++y)
    std::memcpy(copy.data() + row * static_cast<size_t>(y), rgba + static_cast<ptrdiff_t>(pitch) * y, row);
  {
    std::lock_guard lock(mutex_);
    if (queue_.size() >= options_.maxQueued) {
      if (dropped_++ == 0) LogWarning("WebP recording: the encoder is behind; frames are dropped");
      return;
    }
    queue_.push_back(std::move(copy));
    ++added_;
  }
  wake_.notify_one();
}

void WebPAnimationWriter::AddFrame(const SoftwareCanvas& canvas) {
  SDL_Surface* s = canvas.surface();
  if (!s || s->w != options_.width || s->h != options_.height || s->format->format != SDL_PIXELFORMAT_ABGR8888) {
    if (file_ && dropped_++ == 0) LogError("WebP recording: the canvas is not the recording's size; frame dropped");
    return;
  }
  if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
  AddFrame(static_cast<const uint8_t*>(s->pixels), s->pitch);
  if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
}

void WebPAnimationWriter::Work() {
  WebPConfig config;
  if (!WebPConfigInit(&config)) {
    std::lock_guard lock(mutex_);
    error_ = "the WebP library does not match its headers";
    return;
  }
  config.quality = options_.quality;
  config.method = 0;  // fastest: the run is watched at phone size, not inspected
  config.thread_level = 1;
  WebPPicture pic;
  WebPPictureInit(&pic);
  pic.width = options_.width;
  pic.height = options_.height;
  pic.use_argb = 1;
  const int stepMs = 1000 / options_.fps;
  for (;;) {
    std::vector<uint8_t> frame;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return closing_ || !queue_.empty(); });
      if (queue_.empty()) break;
      frame = std::move(queue_.front());
      queue_.pop_front();
      if (!error_.empty()) continue;  // drain
    }
    bool ok = WebPPictureImportRGBX(&pic, frame.data(), options_.width * 4) &&
              WebPAnimEncoderAdd(encoder_, &pic, encoded_ * stepMs, &config);
    std::lock_guard lock(mutex_);
    if (!ok && error_.empty()) error_ = std::string("encoding a frame failed (") + WebPAnimEncoderGetError(encoder_) + ")";
    ++encoded_;
  }
  WebPPictureFree(&pic);
}

void WebPAnimationWriter::Stop() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
  if (encoder_) WebPAnimEncoderDelete(encoder_);
  encoder_ = nullptr;
  queue_.clear();
}

bool WebPAnimationWriter::Finish(std::string* why) {
  if (!file_) {
    if (why) *why = "not recording";
    return false;
  }
  // A failed recording leaves no half-written file behind.
  auto fail = [&](const std::string& reason) {
    if (why) *why = reason;
    Stop();
    std::fclose(file_);
    file_ = nullptr;
    std::error_code ec;
    std::filesystem::remove(path_, ec);
    return false;
  };
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
  if (!error_.empty()) return fail(error_);
  if (encoded_ == 0) return fail("no frame was recorded");
  WebPData data;
  WebPDataInit(&data);
  const int stepMs = 1000 / options_.fps;
  if (!WebPAnimEncoderAdd(encoder_, nullptr, encoded_ * stepMs, nullptr) || !WebPAnimEncoderAssemble(encoder_, &data))
    return fail(std::string("assembling the animation failed (") + WebPAnimEncoderGetError(encoder_) + ")");
  const bool written = std::fwrite(data.bytes, 1, data.size, file_) == data.size;
  WebPDataClear(&data);
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  Stop();
  if (!written || !closed) {
    if (why) *why = "cannot write " + path_ + " (" + std::strerror(errno) + ")";
    std::error_code ec;
    std::filesystem::remove(path_, ec);
    return false;
  }
  return true;
}

std::optional<DecodedAnimation> DecodeWebPAnimation(const std::string& path, std::string* why) {
  auto fail = [&](const std::string& reason) -> std::optional<DecodedAnimation> {
    if (why) *why = reason;
    return std::nullopt;
  };
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail("cannot read " + path);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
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
      if (!WebPAnimDecoderGetNext(dec, &buf, &ts)) break;
      out.frames.emplace_back(buf, buf + size);
      out.timestamps.push_back(ts);
    }
  }
  WebPAnimDecoderDelete(dec);
  if (out.frames.empty()) return fail("the animation has no frame");
  return out;
}

}  // namespace engine
