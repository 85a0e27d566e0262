#pragma once
// A real HTTP (or HTTPS) server on 127.0.0.1 for tests: binds a free port, records every request
// (method, target with query, headers, body) and answers as told: 200 with a body, 500, a garbage
// body, a 10 MB body (with a length, or chunked without one), a gzip bomb, a redirect, or a hang that
// outlasts the client's time-out. A hang ends by itself after a bound and at once when the server
// stops, so no test can wait on it forever.
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/world.h"
#include "engine/net/web_request.h"
#include "support/self_signed.h"

namespace test_support {

struct RecordedRequest {
  std::string method;
  std::string path;    // without the query
  std::string target;  // path and query, as sent
  std::multimap<std::string, std::string> headers;  // names as sent
  std::string body;

  std::string Header(const std::string& name) const {
    for (auto& [n, v] : headers)
      if (strcasecmp(n.c_str(), name.c_str()) == 0) return v;
    return {};
  }
  bool HasHeader(const std::string& name) const {
    for (auto& [n, v] : headers)
      if (strcasecmp(n.c_str(), name.c_str()) == 0) return true;
    return false;
  }
};

// A gzip stream of `bytes` zero bytes, about 1/160 of that size: fixed-Huffman deflate blocks of
// one literal and then matches of 258 bytes at distance 1.
inline std::string GzipOfZeros(size_t bytes) {
  std::string out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10);
  uint32_t acc = 0;
  int bits = 0;
  auto put = [&](uint32_t value, int count) {  // LSB first
    acc |= value << bits;
    bits += count;
    while (bits >= 8) {
      out += static_cast<char>(acc & 0xff);
      acc >>= 8;
      bits -= 8;
    }
  };
  auto putCode = [&](uint32_t code, int count) {  // Huffman codes go MSB first
    uint32_t r = 0;
    for (int i = 0; i < count; ++i) r |= ((code >> i) & 1u) << (count - 1 - i);
    put(r, count);
  };
  put(1, 1);  // final block
  put(1, 2);  // fixed Huffman
  size_t left = bytes;
  if (left > 0) {
    putCode(0x30, 8);  // literal 0
    --left;
  }
  while (left >= 258) {
    putCode(0xc5, 8);  // length 258 (code 285)
    putCode(0, 5);     // distance 1
    left -= 258;
  }
  for (; left > 0; --left) putCode(0x30, 8);
  putCode(0, 7);  // end of block
  if (bits > 0) put(0, 8 - bits);
  // CRC-32 of the zeros, then the length.
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  uint32_t crc = 0xffffffffu;
  for (size_t i = 0; i < bytes; ++i) crc = table[crc & 0xff] ^ (crc >> 8);
  crc ^= 0xffffffffu;
  for (uint32_t v : {crc, static_cast<uint32_t>(bytes)})
    for (int k = 0; k < 4; ++k) out += static_cast<char>((v >> (8 * k)) & 0xff);
  return out;
}

class LoopbackServer {
 public:
  // Huge: 10 MB with a Content-Length; HugeChunked: the same chunked, without one; GzipBomb: a small
  // gzip body that inflates to kBombBytes; Redirect: see SetRedirect.
  enum class Reply { Ok, ServerError, Garbage, Huge, HugeChunked, GzipBomb, Redirect, Hang };
  static constexpr size_t kHugeBytes = 10u << 20;
  static constexpr size_t kBombBytes = 64u << 20;

  explicit LoopbackServer(std::chrono::milliseconds hangBound = std::chrono::milliseconds(3000))
      : LoopbackServer(nullptr, hangBound) {}
  // HTTPS with the given certificate and key.
  explicit LoopbackServer(const SelfSignedFiles& tls, std::chrono::milliseconds hangBound = std::chrono::milliseconds(3000))
      : LoopbackServer(&tls, hangBound) {}

  ~LoopbackServer() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    server_->stop();
    if (thread_.joinable()) thread_.join();
  }

  bool tls() const { return tls_; }
  int port() const { return port_; }
  std::string Origin() const { return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_); }
  std::string Url(const std::string& path = "/") const { return Origin() + path; }

  // Requests under `pathPrefix` are answered with `status` (301, 302, 303, 307, 308) and `location`.
  void SetRedirect(const std::string& pathPrefix, int status, std::string location) {
    std::lock_guard lock(mutex_);
    replies_[pathPrefix] = {Reply::Redirect, std::move(location), status};
  }

  // The answer for requests whose path starts with `pathPrefix` (longest prefix wins), or for all.
  void SetReply(Reply reply, std::string body = "{}") { SetReply("", reply, std::move(body)); }
  void SetReply(const std::string& pathPrefix, Reply reply, std::string body = "{}") {
    std::lock_guard lock(mutex_);
    replies_[pathPrefix] = {reply, std::move(body)};
  }

  std::vector<RecordedRequest> Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  std::vector<RecordedRequest> RequestsTo(const std::string& path) const {
    std::vector<RecordedRequest> out;
    for (auto& r : Requests())
      if (r.path == path) out.push_back(r);
    return out;
  }
  size_t RequestCount() const {
    std::lock_guard lock(mutex_);
    return requests_.size();
  }

 private:
  struct Answer {
    Reply reply = Reply::Ok;
    std::string body = "{}";
    int status = 200;
  };

  LoopbackServer(const SelfSignedFiles* tls, std::chrono::milliseconds hangBound) : hangBound_(hangBound) {
    if (tls) {
      server_ = std::make_unique<httplib::SSLServer>(tls->cert.c_str(), tls->key.c_str());
      tls_ = true;
    } else {
      server_ = std::make_unique<httplib::Server>();
    }
    auto handler = [this](const httplib::Request& req, httplib::Response& res) { Handle(req, res); };
    server_->Get(".*", handler);
    server_->Post(".*", handler);
    server_->Put(".*", handler);
    server_->Delete(".*", handler);
    server_->set_payload_max_length(16u << 20);
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    for (int i = 0; i < 200 && !server_->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }

  static const std::string& Bomb() {
    static const std::string bomb = GzipOfZeros(kBombBytes);
    return bomb;
  }

  void Handle(const httplib::Request& req, httplib::Response& res) {
    Answer answer;
    {
      std::lock_guard lock(mutex_);
      RecordedRequest r;
      r.method = req.method;
      r.path = req.path;
      r.target = req.target;
      for (auto& [n, v] : req.headers) r.headers.emplace(n, v);
      r.body = req.body;
      requests_.push_back(std::move(r));
      size_t best = 0;
      bool found = false;
      for (auto& [prefix, a] : replies_) {
        if (req.path.rfind(prefix, 0) == 0 && (!found || prefix.size() >= best)) {
          answer = a;
          best = prefix.size();
          found = true;
        }
      }
    }
    switch (answer.reply) {
      case Reply::Ok: res.set_content(answer.body, "application/json"); break;
      case Reply::ServerError:
        res.status = 500;
        res.set_content(answer.body, "application/json");
        break;
      case Reply::Garbage: res.set_content("\x01\x02<<not json at all>>\xff", "application/json"); break;
      case Reply::Huge: res.set_content(std::string(kHugeBytes, 'x'), "application/octet-stream"); break;
      case Reply::HugeChunked:
        res.set_chunked_content_provider("application/octet-stream", [](size_t offset, httplib::DataSink& sink) {
          static const std::string piece(64u << 10, 'x');
          if (offset >= kHugeBytes) {
            sink.done();
            return true;
          }
          return sink.write(piece.data(), std::min(piece.size(), kHugeBytes - offset));
        });
        break;
      case Reply::GzipBomb:
        res.set_header("Content-Encoding", "gzip");
        res.set_content(Bomb(), "application/octet-stream");
        break;
      case Reply::Redirect:
        res.status = answer.status;
        res.set_header("Location", answer.body);
        break;
      case Reply::Hang: {
        std::unique_lock lock(mutex_);
        wake_.wait_for(lock, hangBound_, [this] { return stopping_; });
        res.set_content(answer.body, "application/json");
        break;
      }
    }
  }

  std::unique_ptr<httplib::Server> server_;
  bool tls_ = false;
  std::thread thread_;
  int port_ = -1;
  std::chrono::milliseconds hangBound_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::map<std::string, Answer> replies_;
  std::vector<RecordedRequest> requests_;
};

// A port on 127.0.0.1 where nothing listens: connections to it are refused.
inline int RefusingPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);  // bound but never listened on, and now closed
  return ntohs(addr.sin_port);
}

// Steps the World (1/60 s a frame, waiting for socket activity in between) until `done` or the real-time
// bound passes. Returns whether `done` became true.
template <class Pred>
bool StepUntil(engine::World& world, Pred done, std::chrono::milliseconds bound = std::chrono::milliseconds(10000)) {
  auto deadline = std::chrono::steady_clock::now() + bound;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    world.Step(1.0f / 60.0f);
    if (done()) break;
    world.GetSystem<engine::WebRequests>().WaitForActivity(5);
  }
  return true;
}

}  // namespace test_support
