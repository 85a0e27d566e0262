/*
 * Runs HTTP requests on a background thread and hands the results back on the thread that calls
 * Poll. Send copies a WebRequest into a Job and passes it to the Worker, whose thread drives the
 * transfers through one libcurl multi handle and follows redirects itself, one hop at a time.
 * Finished jobs become Outcomes in an outbox; Poll matches them to pending requests by id and
 * fills those in. The two threads share only the inbox, cancel list, outbox and stop flag, all
 * under one mutex, so a WebRequest is never touched by the worker.
 */
#include "engine/net/web_request.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "engine/core/log.h"
#include "engine/net/redact.h"

namespace engine {

namespace {
using NetClock = std::chrono::steady_clock;

// curl_global_init has to come before other libcurl use, and call_once keeps a second Worker from
// running it again.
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

using Headers = std::vector<std::pair<std::string, std::string>>;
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

// Works byte by byte, so a space becomes %20 and a two-byte UTF-8 character such as C3 A9 becomes
// %C3%A9. The loop variable is unsigned so that bytes from 0x80 up give valid indexes into the
// digit table.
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
  // A line break inside a name or value would let it start a further header line. The log message
  // names the header but leaves out the value, which may be a key.
  auto bad = [](const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; };
  if (name.empty() || bad(name) || bad(value) || name.find(':') != std::string::npos) {
    LogError("WebRequest: refused header '" + LoggableText(name, 200) + "' (empty, or contains ':' or a line break)");
    return;
  }
  for (auto& [n, v] : requestHeaders_) {
    // Replacing regardless of letter case keeps one entry per name, so setting "content-type"
    // after Post overrides the type that Post put in.
    if (SameNameIgnoringCase(n, name)) {
      v = std::move(value);
      return;
    }
  }
  requestHeaders_.emplace_back(std::move(name), std::move(value));
}

// Send copies this answer into the Job, where RedirectRefusal uses it to keep the request on its
// own origin.
bool WebRequest::carriesSecret() const {
  if (carriesSecret_ || ContainsSecret(url_)) return true;
  return std::any_of(requestHeaders_.begin(), requestHeaders_.end(),
                     [](auto& h) { return IsKeyName(h.first) || ContainsSecret(h.second); });
}

std::string WebRequest::GetResponseHeader(std::string_view name) const {
  for (auto& [n, v] : responseHeaders_)
    if (SameNameIgnoringCase(n, name)) return v;
  return {};
}

void WebRequest::SendWebRequest() {
  if (sent_) {
    LogError("WebRequest: " + LoggableText(url_, 500) + " was already sent");
    return;
  }
  World* world = World::Current();
  if (!world) {
    // Marked as sent even though nothing ran, so a second call is refused like after a real send.
    sent_ = true;
    Finish(WebRequestResult::ConnectionError, 0, "No World to run the request");
    return;
  }
  world->GetSystem<WebRequests>().Send(shared_from_this());
}

WaitAwaiter WebRequest::Done() {
  // The captured pointer keeps the request alive while the condition exists, and it also counts as
  // an owner in Poll, which drops requests nobody else holds.
  return WaitUntil([self = shared_from_this()] { return self->isDone(); });
}

void WebRequest::Finish(WebRequestResult result, long code, std::string error) {
  result_ = result;
  responseCode_ = code;
  error_ = std::move(error);
  // Poll stores the response before calling Finish, so a body that came with a network error is
  // discarded here.
  if (isNetworkError()) response_.clear();
}

// ---- the worker ----

namespace {

// One request as the worker thread sees it: a copy of what was asked, and the transfer's state. The
// main thread never touches it once handed over.
struct Job {
  uint64_t id = 0;
  std::string method, url, body;
  Headers headers;
  long timeoutMs = 0;  // 0: no limit
  bool chunked = false;
  size_t maxBytes = 0;
  bool carriesSecret = false;
  std::string caBundle;

  // The current hop (a redirect starts a new one).
  std::string hopUrl, hopMethod;
  bool hopHasBody = false;
  int redirects = 0;
  // One deadline covers the whole chain of redirects. It is set when the worker takes the job and
  // ignored when timeoutMs is 0.
  NetClock::time_point deadline{};
  CURL* easy = nullptr;
  curl_slist* headerList = nullptr;
  char errorBuffer[CURL_ERROR_SIZE] = {};
  size_t uploadOffset = 0;
  bool tooLarge = false;
  std::string statusLine;
  Headers responseHeaders;
  std::string response;

  ~Job() { ReleaseHop(); }
  // The easy handle must be out of the multi handle before this runs, so the worker removes it
  // before it erases a job or starts the next hop.
  void ReleaseHop() {
    if (headerList) curl_slist_free_all(headerList);
    if (easy) curl_easy_cleanup(easy);
    headerList = nullptr;
    easy = nullptr;
  }
};

struct Outcome {
  uint64_t id = 0;
  WebRequestResult result = WebRequestResult::ConnectionError;
  long code = 0;
  std::string error;
  std::string response;
  Headers headers;
};

size_t OnWriteBody(char* data, size_t size, size_t count, void* user) {
  auto* job = static_cast<Job*>(user);
  size_t n = size * count;
  // Returning fewer bytes than offered makes libcurl abort the transfer; tooLarge lets Complete
  // tell this from other write errors. With maxBytes 10 and 8 bytes stored, a piece of 4 is
  // refused whole.
  if (job->response.size() + n > job->maxBytes) {
    job->tooLarge = true;
    return 0;
  }
  job->response.append(data, n);
  return n;
}

size_t OnRead(char* buffer, size_t size, size_t count, void* user) {
  auto* job = static_cast<Job*>(user);
  // The count reaches 0 once the body is used up, which tells libcurl the upload is over. A
  // 10-byte body read through an 8-byte buffer gives 8, 2 and then 0.
  size_t n = std::min(size * count, job->body.size() - job->uploadOffset);
  std::memcpy(buffer, job->body.data() + job->uploadOffset, n);
  job->uploadOffset += n;
  return n;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* job = static_cast<Job*>(user);
  size_t n = size * count;
  std::string_view line(data, n);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.rfind("HTTP/", 0) == 0) {
    // A new response begins (after an interim 100): forget the previous one's headers.
    job->statusLine = std::string(line);
    job->responseHeaders.clear();
  } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
    job->responseHeaders.emplace_back(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
  }
  return n;
}

struct Origin {
  bool valid = false;
  std::string scheme, host, port;
  // The valid flag is not compared, so two unparsed addresses are equal. RedirectRefusal therefore
  // checks the target's flag first.
  bool operator==(const Origin& o) const { return scheme == o.scheme && host == o.host && port == o.port; }
};

Origin OriginOf(const std::string& url) {
  Origin o;
  CURLU* h = curl_url();
  if (!h) return o;
  if (curl_url_set(h, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
    char *scheme = nullptr, *host = nullptr, *port = nullptr;
    // CURLU_DEFAULT_PORT fills in the scheme's port when the address has none, so an https address
    // without a port equals the same one with 443.
    if (curl_url_get(h, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(h, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
        curl_url_get(h, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
      o.valid = true;
      o.scheme = scheme;
      o.host = host;
      o.port = port;
      for (std::string* s : {&o.scheme, &o.host})
        for (char& c : *s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    curl_free(scheme);
    curl_free(host);
    curl_free(port);
  }
  curl_url_cleanup(h);
  return o;
}

// Why a redirect from `from` to `to` must not be followed; "" when it may.
std::string RedirectRefusal(const std::string& from, const std::string& to, bool carriesSecret) {
  // Origins differ by scheme, host or port, so a request with a key is refused even on the same
  // host when the port moves from 443 to 8443.
  Origin a = OriginOf(from), b = OriginOf(to);
  if (!b.valid || (b.scheme != "http" && b.scheme != "https")) return "not an http or https address";
  if (a.scheme == "https" && b.scheme == "http") return "it would leave https for http";
  if (carriesSecret && !(a == b)) return "the request carries a key and the target is another host";
  return {};
}

// Other 3xx codes, such as 304, are not followed and reach the caller as ordinary answers.
bool IsRedirectStatus(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

// Run and the methods it calls own the active jobs and their easy handles, and need no lock for
// them. Other threads go through the locked lists and curl_multi_wakeup, which libcurl allows from
// any thread.
class WebRequests::Worker {
 public:
  Worker() {
    GlobalInit();
    multi_ = curl_multi_init();
    share_ = curl_share_init();
    // TLS sessions are resumed across requests to the same server; the CA store is cached in the
    // multi handle (libcurl's default).
    if (share_) curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    // The thread starts last in the constructor body, when the members that Run uses already
    // exist.
    if (multi_) thread_ = std::thread([this] { Run(); });
  }

  ~Worker() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    // The wakeup ends a poll that could otherwise sleep for up to a second. The handles are freed
    // only after the join, because Run uses them until it returns, and the share goes last, once
    // no easy handle refers to it.
    if (multi_) curl_multi_wakeup(multi_);
    if (thread_.joinable()) thread_.join();
    if (multi_) curl_multi_cleanup(multi_);
    if (share_) curl_share_cleanup(share_);
  }

  bool ok() const { return multi_ != nullptr; }

  void Submit(std::unique_ptr<Job> job) {
    {
      std::lock_guard lock(mutex_);
      inbox_.push_back(std::move(job));
    }
    curl_multi_wakeup(multi_);
  }

  void Cancel(uint64_t id) {
    {
      std::lock_guard lock(mutex_);
      cancels_.push_back(id);
    }
    curl_multi_wakeup(multi_);
  }

  std::vector<Outcome> TakeOutcomes() {
    std::lock_guard lock(mutex_);
    return std::exchange(outbox_, {});
  }

  void WaitForOutcome(int milliseconds) {
    std::unique_lock lock(mutex_);
    // The predicate makes this return at once when outcomes are already waiting. It leaves them in
    // the outbox for TakeOutcomes.
    ready_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return !outbox_.empty(); });
  }

 private:
  void Run() {
    // libcurl keeps raw pointers to each Job, so jobs live behind unique_ptr, where their address
    // stays fixed while the map changes.
    std::map<uint64_t, std::unique_ptr<Job>> active;
    std::vector<Outcome> done;
    while (true) {
      std::vector<std::unique_ptr<Job>> fresh;
      std::vector<uint64_t> cancels;
      {
        std::lock_guard lock(mutex_);
        if (stop_) break;
        fresh.swap(inbox_);
        cancels.swap(cancels_);
      }
      for (uint64_t id : cancels) {
        auto it = active.find(id);
        // The job may already have finished; its outcome then finds no pending entry in Poll and
        // is discarded.
        if (it == active.end()) continue;
        curl_multi_remove_handle(multi_, it->second->easy);
        active.erase(it);
      }
      for (auto& job : fresh) {
        job->deadline = NetClock::now() + std::chrono::milliseconds(job->timeoutMs);
        job->hopUrl = job->url;
        job->hopMethod = job->method;
        // A POST or PUT counts as having a body even when it is empty, so it goes out with a
        // length of zero.
        job->hopHasBody = !job->body.empty() || job->method == "POST" || job->method == "PUT";
        if (std::string why = StartHop(*job); !why.empty()) {
          done.push_back(Failure(*job, WebRequestResult::ConnectionError, why));
          continue;
        }
        uint64_t id = job->id;
        active[id] = std::move(job);
      }

      int running = 0;
      curl_multi_perform(multi_, &running);
      int left = 0;
      while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        Job* job = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&job));
        // The result is copied first because the message does not survive
        // curl_multi_remove_handle. The removal in turn must precede Complete, which may free this
        // handle to start the next hop.
        auto code = msg->data.result;
        curl_multi_remove_handle(multi_, msg->easy_handle);
        if (!job) continue;
        // No outcome means a redirect was started: the job stays in the map under the same id,
        // with a new easy handle.
        if (std::optional<Outcome> outcome = Complete(*job, code)) {
          done.push_back(std::move(*outcome));
          active.erase(job->id);
        }
      }
      if (!done.empty()) {
        {
          std::lock_guard lock(mutex_);
          for (auto& o : done) outbox_.push_back(std::move(o));
        }
        done.clear();
        ready_.notify_all();
      }
      curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
    }
    // Torn down: with quick exit set, cleaning up a handle never waits for a name lookup.
    for (auto& [id, job] : active) curl_multi_remove_handle(multi_, job->easy);
    active.clear();
  }

  static Outcome Failure(const Job& job, WebRequestResult result, std::string why, long code = 0) {
    Outcome o;
    o.id = job.id;
    o.result = result;
    o.code = code;
    o.error = std::move(why);
    return o;
  }

  // Sets up and starts the current hop; "" or what went wrong.
  std::string StartHop(Job& job) {
    job.ReleaseHop();
    job.uploadOffset = 0;
    job.tooLarge = false;
    job.statusLine.clear();
    job.responseHeaders.clear();
    job.response.clear();
    job.errorBuffer[0] = 0;
    if (job.timeoutMs > 0 && NetClock::now() >= job.deadline)
      return "Timeout was reached (after " + std::to_string(job.redirects) + " redirects)";

    job.easy = curl_easy_init();
    if (!job.easy) return "curl_easy_init failed";
    CURL* e = job.easy;
    curl_easy_setopt(e, CURLOPT_URL, job.hopUrl.c_str());
    // Run gets the Job back from a finished handle through this pointer.
    curl_easy_setopt(e, CURLOPT_PRIVATE, &job);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, job.errorBuffer);
    // Keeps libcurl from using signals for timeouts, which is not workable in a program with
    // several threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
#if LIBCURL_VERSION_NUM >= 0x075700
    // Cleaning up must not wait for a resolver thread stuck in a slow lookup.
    curl_easy_setopt(e, CURLOPT_QUICK_EXIT, 1L);
#endif
    // Only the worker thread runs handles with this share, so it needs no lock callbacks.
    if (share_) curl_easy_setopt(e, CURLOPT_SHARE, share_);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are followed here, hop by hop, so each target can be checked first.
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!job.caBundle.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, job.caBundle.c_str());
    // Loopback is never sent through a proxy from the environment.
    curl_easy_setopt(e, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, OnWriteBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &job);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &job);
    // Stops a transfer early when the server announces too large a size; OnWriteBody catches the
    // answers that announce none.
    if (job.maxBytes > 0) curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(job.maxBytes));
    if (job.timeoutMs > 0) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(job.deadline - NetClock::now()).count();
      // A limit of 0 would mean no timeout, so at least 1 ms is set. With a 5000 ms limit and 1200
      // ms spent on earlier hops, this hop gets 3800.
      curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<int64_t>(1, left)));
    }

    bool hasBody = job.hopHasBody;
    if (job.hopMethod == "HEAD") {
      curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
      hasBody = false;
    } else if (job.hopMethod == "GET" && !hasBody) {
      curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    } else if (job.hopMethod != "POST") {
      // Any other verb, or a GET that carries a body: the body goes as with POST, under this verb.
      curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, job.hopMethod.c_str());
    }
    if (hasBody) {
      curl_easy_setopt(e, CURLOPT_POST, 1L);
      if (job.chunked) {
        // No size given: libcurl sends the body with chunked transfer encoding, read piece by piece.
        curl_easy_setopt(e, CURLOPT_READFUNCTION, OnRead);
        curl_easy_setopt(e, CURLOPT_READDATA, &job);
        job.headerList = curl_slist_append(job.headerList, "Transfer-Encoding: chunked");
      } else {
        // libcurl does not copy the body, so job.body must stay unchanged until the hop ends. The
        // explicit size lets it contain zero bytes.
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, job.body.data());
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(job.body.size()));
      }
      // No "Expect: 100-continue" round trip.
      job.headerList = curl_slist_append(job.headerList, "Expect:");
      // Without a type of our own libcurl would label the body as a URL-encoded form.
      bool hasType = std::any_of(job.headers.begin(), job.headers.end(),
                                 [](auto& h) { return SameNameIgnoringCase(h.first, "Content-Type"); });
      if (!hasType) job.headerList = curl_slist_append(job.headerList, "Content-Type: application/octet-stream");
    }
    for (auto& [name, value] : job.headers) {
      // After a redirect turned a POST into a GET, the type would describe a body that is no
      // longer sent.
      if (!hasBody && SameNameIgnoringCase(name, "Content-Type") && job.hopMethod != job.method) continue;
      // A name followed by a semicolon is how libcurl is told to send a header with an empty
      // value; with a colon and nothing after it, the header would be left out.
      std::string line = value.empty() ? name + ";" : name + ": " + value;
      job.headerList = curl_slist_append(job.headerList, line.c_str());
    }
    if (job.headerList) curl_easy_setopt(e, CURLOPT_HTTPHEADER, job.headerList);

    CURLMcode mc = curl_multi_add_handle(multi_, e);
    if (mc != CURLM_OK) return std::string("Cannot start request: ") + curl_multi_strerror(mc);
    return {};
  }

  // The outcome of a finished hop, or nothing when a redirect started the next one.
  std::optional<Outcome> Complete(Job& job, CURLcode code) {
    long status = 0;
    curl_easy_getinfo(job.easy, CURLINFO_RESPONSE_CODE, &status);
    if (code == CURLE_OK && IsRedirectStatus(status)) {
      char* location = nullptr;
      curl_easy_getinfo(job.easy, CURLINFO_REDIRECT_URL, &location);
      if (location) {
        // The string belongs to the easy handle, which StartHop frees, so it is copied. A redirect
        // status without a target falls through and is reported as a normal answer.
        std::string target = location;
        if (std::string why = RedirectRefusal(job.hopUrl, target, job.carriesSecret); !why.empty())
          return Failure(job, WebRequestResult::ConnectionError, "Redirect to " + target + " refused: " + why);
        // Five redirects are followed and the sixth fails.
        if (++job.redirects > 5) return Failure(job, WebRequestResult::ConnectionError, "Too many redirects");
        // As browsers do: 303 asks for a GET; 301 and 302 turn a POST into a GET; 307 and 308 keep
        // the method and the body.
        if ((status == 303 && job.hopMethod != "HEAD") || ((status == 301 || status == 302) && job.hopMethod == "POST")) {
          job.hopMethod = "GET";
          job.hopHasBody = false;
        }
        job.hopUrl = std::move(target);
        if (std::string why = StartHop(job); !why.empty())
          return Failure(job, WebRequestResult::ConnectionError, why);
        return std::nullopt;
      }
    }

    Outcome o;
    o.id = job.id;
    o.code = status;
    if (code == CURLE_OK) {
      // An HTTP error is still a complete answer, so its body and headers are passed on along with
      // the status line.
      if (status >= 400) {
        o.result = WebRequestResult::ProtocolError;
        o.error = job.statusLine.empty() ? "HTTP/1.1 " + std::to_string(status) : job.statusLine;
      } else {
        o.result = WebRequestResult::Success;
      }
      o.response = std::move(job.response);
      o.headers = std::move(job.responseHeaders);
      return o;
    }
    // Checked before the general case, since an abort by OnWriteBody reaches here as a plain write
    // error.
    if (job.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
      o.result = WebRequestResult::DataProcessingError;
      o.error = "Response larger than " + std::to_string(job.maxBytes) + " bytes";
      o.headers = std::move(job.responseHeaders);
      return o;
    }
    o.result = WebRequestResult::ConnectionError;
    o.code = 0;
    o.error = curl_easy_strerror(code);
    if (job.errorBuffer[0]) o.error += std::string(" (") + job.errorBuffer + ")";
    return o;
  }

  CURLM* multi_ = nullptr;
  CURLSH* share_ = nullptr;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable ready_;
  bool stop_ = false;
  std::vector<std::unique_ptr<Job>> inbox_;
  std::vector<uint64_t> cancels_;
  std::vector<Outcome> outbox_;
};

// ---- WebRequests ----

WebRequests::WebRequests(World& world) : WorldSystem(world) {}

WebRequests::~WebRequests() {
  // Whoever still holds a request sees it finished rather than waiting for an outcome that can no
  // longer be delivered.
  for (auto& p : pending_) p.request->Finish(WebRequestResult::ConnectionError, 0, "Request aborted");
  pending_.clear();
  worker_.reset();
}

void WebRequests::Send(const std::shared_ptr<WebRequest>& request) {
  WebRequest& r = *request;
  r.sent_ = true;
  auto fail = [&](const std::string& why) { r.Finish(WebRequestResult::ConnectionError, 0, why); };
  if (r.url_.empty()) return fail("Cannot resolve destination host: empty URL");
  if (!worker_) {
    worker_ = std::make_unique<Worker>();
    if (!worker_->ok()) LogError("WebRequests: curl_multi_init failed; requests will fail");
  }
  if (!worker_->ok()) return fail("Web requests are unavailable");

  auto job = std::make_unique<Job>();
  job->id = nextId_++;
  job->method = r.method_;
  job->url = r.url_;
  job->body = r.body_;
  job->headers = r.requestHeaders_;
  // Rounding up keeps a small positive limit from turning into 0, which means no limit: 0.4 ms
  // becomes 1.
  job->timeoutMs = r.timeoutSeconds_ > 0 ? static_cast<long>(std::ceil(r.timeoutSeconds_ * 1000.0f)) : 0;
  job->chunked = r.chunked_;
  job->maxBytes = r.maxResponseBytes_ > 0 ? r.maxResponseBytes_ : static_cast<size_t>(-1);
  job->carriesSecret = r.carriesSecret();
  job->caBundle = caBundle_;
  pending_.push_back({job->id, request});
  worker_->Submit(std::move(job));
}

void WebRequests::Poll() {
  if (pending_.empty()) return;
  // Requests nobody waits for any more are dropped rather than run to the end.
  std::erase_if(pending_, [this](Pending& p) {
    // The Job holds a copy and not the request itself, so a count of one means that only pending_
    // still refers to it.
    if (p.request.use_count() > 1) return false;
    worker_->Cancel(p.id);
    p.request->Finish(WebRequestResult::ConnectionError, 0, "Request aborted");
    return true;
  });
  for (Outcome& o : worker_->TakeOutcomes()) {
    auto it = std::find_if(pending_.begin(), pending_.end(), [&](const Pending& p) { return p.id == o.id; });
    if (it == pending_.end()) continue;  // dropped meanwhile
    WebRequest& r = *it->request;
    r.response_ = std::move(o.response);
    r.responseHeaders_ = std::move(o.headers);
    // The error text may quote a redirect target or libcurl's own message, either of which can
    // contain a key.
    r.Finish(o.result, o.code, Redact(o.error));
    pending_.erase(it);
  }
}

void WebRequests::WaitForActivity(int milliseconds) {
  if (!worker_ || pending_.empty() || milliseconds <= 0) return;
  // Only waits; the outcomes reach their requests at the next Poll.
  worker_->WaitForOutcome(milliseconds);
}

}  // namespace engine
