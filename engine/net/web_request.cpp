#include "engine/net/web_request.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <mutex>

#include "engine/core/log.h"
#include "engine/net/redact.h"

namespace engine {

namespace {
void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}
}  // namespace

const char* WebRequestResultName(WebRequestResult result) {
  switch (result) {
    case WebRequestResult::InProgress: return "InProgress";
    case WebRequestResult::Success: return "Success";
    case WebRequestResult::ConnectionError: return "ConnectionError";
    case WebRequestResult::ProtocolError: return "ProtocolError";
    case WebRequestResult::DataProcessingError: return "DataProcessingError";
  }
  return "InProgress";
}

std::string EscapeURL(std::string_view text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// ---- WebRequest ----

WebRequest::WebRequest(std::string method, std::string url, std::string body)
    : method_(std::move(method)), url_(std::move(url)), body_(std::move(body)) {}

std::shared_ptr<WebRequest> WebRequest::Create(std::string method, std::string url, std::string body) {
  return std::make_shared<WebRequest>(std::move(method), std::move(url), std::move(body));
}

std::shared_ptr<WebRequest> WebRequest::Get(std::string url) { return Create("GET", std::move(url)); }

std::shared_ptr<WebRequest> WebRequest::Post(std::string url, std::string body, std::string contentType) {
  auto r = Create("POST", std::move(url), std::move(body));
  if (!contentType.empty()) r->SetRequestHeader("Content-Type", std::move(contentType));
  return r;
}

void WebRequest::SetRequestHeader(std::string name, std::string value) {
  auto bad = [](const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; };
  if (name.empty() || bad(name) || bad(value) || name.find(':') != std::string::npos) {
    LogError("WebRequest: refused header '" + Redact(name) + "' (empty, or contains ':' or a line break)");
    return;
  }
  for (auto& [n, v] : requestHeaders_) {
    if (SameNameIgnoringCase(n, name)) {
      v = std::move(value);
      return;
    }
  }
  requestHeaders_.emplace_back(std::move(name), std::move(value));
}

std::string WebRequest::GetResponseHeader(std::string_view name) const {
  for (auto& [n, v] : responseHeaders_)
    if (SameNameIgnoringCase(n, name)) return v;
  return {};
}

void WebRequest::SendWebRequest() {
  if (sent_) {
    LogError("WebRequest: " + Redact(url_) + " was already sent");
    return;
  }
  World* world = World::Current();
  if (!world) {
    sent_ = true;
    Finish(WebRequestResult::ConnectionError, 0, "No World to run the request");
    return;
  }
  world->GetSystem<WebRequests>().Send(shared_from_this());
}

WaitAwaiter WebRequest::Done() {
  return WaitUntil([self = shared_from_this()] { return self->isDone(); });
}

void WebRequest::Finish(WebRequestResult result, long code, std::string error) {
  result_ = result;
  responseCode_ = code;
  error_ = std::move(error);
  if (isNetworkError()) response_.clear();
}

// ---- WebRequests ----

struct WebRequests::Transfer {
  std::shared_ptr<WebRequest> request;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  char errorBuffer[CURL_ERROR_SIZE] = {};

  ~Transfer() {
    if (headers) curl_slist_free_all(headers);
    if (easy) curl_easy_cleanup(easy);
  }
};

// libcurl's C callbacks reach the request's transfer state through this friend.
struct WebRequestAccess {
  static std::string& response(WebRequest& r) { return r.response_; }
  static bool& tooLarge(WebRequest& r) { return r.tooLarge_; }
  static size_t& uploadOffset(WebRequest& r) { return r.uploadOffset_; }
  static std::string& statusLine(WebRequest& r) { return r.statusLine_; }
  static std::vector<std::pair<std::string, std::string>>& headers(WebRequest& r) { return r.responseHeaders_; }
};

namespace {
size_t OnWriteBody(char* data, size_t size, size_t count, void* user) {
  auto* r = static_cast<WebRequest*>(user);
  size_t n = size * count;
  std::string& body = WebRequestAccess::response(*r);
  if (body.size() + n > r->maxResponseBytes()) {
    WebRequestAccess::tooLarge(*r) = true;
    return 0;
  }
  body.append(data, n);
  return n;
}

size_t OnRead(char* buffer, size_t size, size_t count, void* user) {
  auto* r = static_cast<WebRequest*>(user);
  size_t& offset = WebRequestAccess::uploadOffset(*r);
  size_t n = std::min(size * count, r->body().size() - offset);
  std::memcpy(buffer, r->body().data() + offset, n);
  offset += n;
  return n;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* r = static_cast<WebRequest*>(user);
  size_t n = size * count;
  std::string_view line(data, n);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.rfind("HTTP/", 0) == 0) {
    // A new response begins (after a redirect or an interim 100): forget the previous one's headers.
    WebRequestAccess::statusLine(*r) = std::string(line);
    WebRequestAccess::headers(*r).clear();
  } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
    WebRequestAccess::headers(*r).emplace_back(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
  }
  return n;
}
}  // namespace

WebRequests::WebRequests(World& world) : WorldSystem(world) {
  GlobalInit();
  multi_ = curl_multi_init();
  if (!multi_) LogError("WebRequests: curl_multi_init failed; requests will fail");
}

WebRequests::~WebRequests() {
  for (auto& t : transfers_) {
    if (multi_) curl_multi_remove_handle(static_cast<CURLM*>(multi_), t->easy);
    t->request->Finish(WebRequestResult::ConnectionError, 0, "Request aborted");
  }
  transfers_.clear();
  if (multi_) curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

void WebRequests::Send(const std::shared_ptr<WebRequest>& request) {
  WebRequest& r = *request;
  r.sent_ = true;
  auto fail = [&](const std::string& why) { r.Finish(WebRequestResult::ConnectionError, 0, why); };
  if (!multi_) return fail("Web requests are unavailable");
  if (r.url_.empty()) return fail("Cannot resolve destination host: empty URL");

  auto t = std::make_unique<Transfer>();
  t->request = request;
  t->easy = curl_easy_init();
  if (!t->easy) return fail("curl_easy_init failed");
  CURL* e = t->easy;

  curl_easy_setopt(e, CURLOPT_URL, r.url_.c_str());
  curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorBuffer);
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  // Loopback is never sent through a proxy from the environment.
  curl_easy_setopt(e, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
  curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, OnWriteBody);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &r);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &r);
  if (r.maxResponseBytes_ > 0)
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(r.maxResponseBytes_));
  if (r.timeoutSeconds_ > 0)
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(std::ceil(r.timeoutSeconds_ * 1000.0f)));

  bool hasBody = !r.body_.empty() || r.method_ == "POST" || r.method_ == "PUT";
  if (r.method_ == "HEAD") {
    curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    hasBody = false;
  } else if (r.method_ == "GET" && !hasBody) {
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  } else if (r.method_ != "POST") {
    // Any other verb, or a GET that carries a body: the body goes as with POST, under this verb.
    curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, r.method_.c_str());
  }
  if (hasBody) {
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    if (r.chunked_) {
      // No size given: libcurl sends the body with chunked transfer encoding, read piece by piece.
      r.uploadOffset_ = 0;
      curl_easy_setopt(e, CURLOPT_READFUNCTION, OnRead);
      curl_easy_setopt(e, CURLOPT_READDATA, &r);
      t->headers = curl_slist_append(t->headers, "Transfer-Encoding: chunked");
    } else {
      curl_easy_setopt(e, CURLOPT_POSTFIELDS, r.body_.data());
      curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body_.size()));
    }
    // No "Expect: 100-continue" round trip.
    t->headers = curl_slist_append(t->headers, "Expect:");
    bool hasType = std::any_of(r.requestHeaders_.begin(), r.requestHeaders_.end(),
                               [](auto& h) { return SameNameIgnoringCase(h.first, "Content-Type"); });
    if (!hasType) t->headers = curl_slist_append(t->headers, "Content-Type: application/octet-stream");
  }
  for (auto& [name, value] : r.requestHeaders_) {
    std::string line = value.empty() ? name + ";" : name + ": " + value;
    t->headers = curl_slist_append(t->headers, line.c_str());
  }
  if (t->headers) curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);

  CURLMcode mc = curl_multi_add_handle(static_cast<CURLM*>(multi_), e);
  if (mc != CURLM_OK) return fail(std::string("Cannot start request: ") + curl_multi_strerror(mc));
  transfers_.push_back(std::move(t));
}

void WebRequests::Complete(Transfer& t, int code) {
  WebRequest& r = *t.request;
  long status = 0;
  curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
  auto curlCode = static_cast<CURLcode>(code);
  if (curlCode == CURLE_OK) {
    if (status >= 400) {
      std::string line = r.statusLine_.empty() ? "HTTP/1.1 " + std::to_string(status) : r.statusLine_;
      r.Finish(WebRequestResult::ProtocolError, status, line);
    } else {
      r.Finish(WebRequestResult::Success, status, {});
    }
    return;
  }
  if (r.tooLarge_ || curlCode == CURLE_FILESIZE_EXCEEDED) {
    r.Finish(WebRequestResult::DataProcessingError, status,
             "Response larger than " + std::to_string(r.maxResponseBytes_) + " bytes");
    return;
  }
  std::string why = curl_easy_strerror(curlCode);
  if (t.errorBuffer[0]) why += std::string(" (") + t.errorBuffer + ")";
  r.Finish(WebRequestResult::ConnectionError, 0, Redact(why));
}

void WebRequests::Poll() {
  if (!multi_ || transfers_.empty()) return;
  auto* multi = static_cast<CURLM*>(multi_);

  // Requests nobody waits for any more are dropped rather than run to the end.
  std::erase_if(transfers_, [multi](std::unique_ptr<Transfer>& t) {
    if (t->request.use_count() > 1) return false;
    curl_multi_remove_handle(multi, t->easy);
    t->request->Finish(WebRequestResult::ConnectionError, 0, "Request aborted");
    return true;
  });

  int running = 0;
  CURLMcode mc = curl_multi_perform(multi, &running);
  if (mc != CURLM_OK) LogError(std::string("WebRequests: ") + curl_multi_strerror(mc));

  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
    if (msg->msg != CURLMSG_DONE) continue;
    Transfer* t = nullptr;
    curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&t));
    int code = msg->data.result;
    curl_multi_remove_handle(multi, msg->easy_handle);
    if (!t) continue;
    Complete(*t, code);
    std::erase_if(transfers_, [t](const std::unique_ptr<Transfer>& p) { return p.get() == t; });
  }
}

void WebRequests::WaitForActivity(int milliseconds) {
  if (!multi_ || transfers_.empty() || milliseconds <= 0) return;
  curl_multi_poll(static_cast<CURLM*>(multi_), nullptr, 0, milliseconds, nullptr);
}

}  // namespace engine
