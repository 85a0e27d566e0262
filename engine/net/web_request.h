#pragma once
// Web requests over libcurl's multi interface. The transfers themselves (name lookups, TLS handshakes,
// reading and inflating answers) run on one worker thread per World, so no network work can hold a
// frame; a request is only ever touched on the main thread, where its result arrives at the start of
// a frame (WebRequests::BeginFrame), and a timed sequence can simply wait:
//
//   auto req = engine::WebRequest::Get(url);
//   req->SetRequestHeader("access-key", key);
//   req->SetTimeout(5);
//   req->SendWebRequest();
//   co_await req->Done();
//   if (req->isNetworkError()) ... else use req->responseCode(), req->text()
//
// TLS peers and host names are always verified; only http and https are spoken; a response larger
// than maxResponseBytes() is cut off and reported as an error instead of being held in memory.
// Redirects are followed (at most 5), but never from https to http, and a request that carries a
// secret (carriesSecret()) follows none to another scheme, host or port: such a redirect ends the
// request as a connection error that says why.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/world.h"
#include "engine/time/sequence.h"

namespace engine {

enum class WebRequestResult {
  InProgress,
  Success,              // a response arrived with a status below 400
  ConnectionError,      // no response: refused, unresolved, time-out, bad URL, TLS failure, aborted
  ProtocolError,        // a response arrived with status 400 or above
  DataProcessingError,  // a response arrived but could not be taken (larger than the limit)
};

const char* WebRequestResultName(WebRequestResult result);

// Percent-encodes everything but unreserved characters (RFC 3986), for a query value.
std::string EscapeURL(std::string_view text);

class WebRequests;

class WebRequest : public std::enable_shared_from_this<WebRequest> {
 public:
  static constexpr size_t kDefaultMaxResponseBytes = 4u << 20;  // 4 MiB

  static std::shared_ptr<WebRequest> Get(std::string url);
  // A POST of `body`; `contentType` (if not empty) becomes the Content-Type header.
  static std::shared_ptr<WebRequest> Post(std::string url, std::string body, std::string contentType = "");
  static std::shared_ptr<WebRequest> Create(std::string method, std::string url, std::string body = {});

  WebRequest(std::string method, std::string url, std::string body);
  WebRequest(const WebRequest&) = delete;
  WebRequest& operator=(const WebRequest&) = delete;

  // ---- before sending ----
  // Replaces a header of the same name (case-insensitive). Names or values with line breaks are refused.
  void SetRequestHeader(std::string name, std::string value);
  void SetTimeout(float seconds) { timeoutSeconds_ = seconds; }  // 0: no limit
  void SetChunkedTransfer(bool on) { chunked_ = on; }
  void SetMaxResponseBytes(size_t bytes) { maxResponseBytes_ = bytes; }
  // Marks the request as carrying a secret. Without the mark it still counts as one when a header is
  // named like a key (access-key, authorization, ...) or a header or the URL holds a registered
  // secret or a key parameter (see Redact).
  void SetCarriesSecret(bool on) { carriesSecret_ = on; }
  bool carriesSecret() const;

  const std::string& method() const { return method_; }
  const std::string& url() const { return url_; }
  const std::string& body() const { return body_; }
  const std::vector<std::pair<std::string, std::string>>& requestHeaders() const { return requestHeaders_; }
  float timeout() const { return timeoutSeconds_; }
  bool chunkedTransfer() const { return chunked_; }
  size_t maxResponseBytes() const { return maxResponseBytes_; }

  // Starts the transfer on the current World's WebRequests. Without a World it finishes at once as a
  // connection error. Sending twice is refused with a log line.
  void SendWebRequest();
  // Awaitable in a timed sequence: resumes in the first frame after the request finished.
  WaitAwaiter Done();

  // ---- results ----
  bool isDone() const { return result_ != WebRequestResult::InProgress; }
  WebRequestResult result() const { return result_; }
  // The transfer failed before a complete response was taken.
  bool isNetworkError() const {
    return result_ == WebRequestResult::ConnectionError || result_ == WebRequestResult::DataProcessingError;
  }
  bool isHttpError() const { return result_ == WebRequestResult::ProtocolError; }
  long responseCode() const { return responseCode_; }  // 0 when no response arrived
  // Empty on success; otherwise what went wrong ("Couldn't connect to server", "HTTP/1.1 500 Internal
  // Server Error", ...).
  const std::string& error() const { return error_; }
  // The response body (text or bytes); empty after a network error.
  const std::string& text() const { return response_; }
  std::vector<uint8_t> data() const { return {response_.begin(), response_.end()}; }
  std::string GetResponseHeader(std::string_view name) const;  // "" when absent
  const std::vector<std::pair<std::string, std::string>>& responseHeaders() const { return responseHeaders_; }

 private:
  friend class WebRequests;
  void Finish(WebRequestResult result, long code, std::string error);

  std::string method_;
  std::string url_;
  std::string body_;
  std::vector<std::pair<std::string, std::string>> requestHeaders_;
  float timeoutSeconds_ = 0;
  bool chunked_ = false;
  size_t maxResponseBytes_ = kDefaultMaxResponseBytes;
  bool carriesSecret_ = false;
  bool sent_ = false;

  WebRequestResult result_ = WebRequestResult::InProgress;
  long responseCode_ = 0;
  std::string error_;
  std::string response_;
  std::vector<std::pair<std::string, std::string>> responseHeaders_;
};

// The World's transfers. They run on a worker thread, started with the first request; finished ones
// are handed to their requests in BeginFrame. A request nobody holds any more is aborted; destroying
// the World aborts the rest without waiting for a name lookup or a server.
class WebRequests : public WorldSystem {
 public:
  explicit WebRequests(World& world);
  ~WebRequests() override;

  void Send(const std::shared_ptr<WebRequest>& request);
  void BeginFrame() override { Poll(); }
  // Finishes the requests whose transfers are complete, without waiting.
  void Poll();
  // Sleeps until a transfer has completed or `milliseconds` passed; for tools and tests that drive
  // frames by hand and have nothing else to do meanwhile.
  void WaitForActivity(int milliseconds);
  size_t inFlight() const { return pending_.size(); }
  // Trust only the certificates in this PEM file instead of the system's CA store (tests and tools
  // that talk to a server of their own); empty: the system's store.
  void SetCaBundle(std::string pemFile) { caBundle_ = std::move(pemFile); }

 private:
  class Worker;
  struct Pending {
    uint64_t id;
    std::shared_ptr<WebRequest> request;
  };

  std::unique_ptr<Worker> worker_;
  std::vector<Pending> pending_;
  uint64_t nextId_ = 1;
  std::string caBundle_;
};

}  // namespace engine
