#pragma once
// A real HTTP server on 127.0.0.1 for tests: binds a free port, records every request (method,
// target with query, headers, body) and answers as told: 200 with a body, 500, a garbage body, a
// 10 MB body, or a hang that outlasts the client's time-out. A hang ends by itself after a bound
// and at once when the server stops, so no test can wait on it forever.
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/world.h"
#include "engine/net/web_request.h"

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

class LoopbackServer {
 public:
  enum class Reply { Ok, ServerError, Garbage, Huge, Hang };
  static constexpr size_t kHugeBytes = 10u << 20;

  explicit LoopbackServer(std::chrono::milliseconds hangBound = std::chrono::milliseconds(3000))
      : hangBound_(hangBound) {
    auto handler = [this](const httplib::Request& req, httplib::Response& res) { Handle(req, res); };
    server_.Get(".*", handler);
    server_.Post(".*", handler);
    server_.Put(".*", handler);
    server_.Delete(".*", handler);
    server_.set_payload_max_length(16u << 20);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    for (int i = 0; i < 200 && !server_.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }

  ~LoopbackServer() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    server_.stop();
    if (thread_.joinable()) thread_.join();
  }

  int port() const { return port_; }
  std::string Url(const std::string& path = "/") const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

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
  };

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
      case Reply::Hang: {
        std::unique_lock lock(mutex_);
        wake_.wait_for(lock, hangBound_, [this] { return stopping_; });
        res.set_content(answer.body, "application/json");
        break;
      }
    }
  }

  httplib::Server server_;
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
