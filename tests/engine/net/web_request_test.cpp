/*
 * Sends HTTP requests from an engine World to servers started inside the test and checks both
 * ends: the result, status, error and body that the caller reads, and the requests that the server
 * recorded. The usual path is to set a reply, build a request, send it, and step the World until
 * the request is done, because a transfer is carried forward while the World is stepped. The
 * caller must keep its shared pointer for as long as it wants the answer. Servers are declared
 * before the World, so they outlive the transfers aimed at them. Cases that share one server
 * compare request counts taken before and after.
 */
#include "engine/net/web_request.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "engine/core/behaviour.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "support/loopback_server.h"
#include "support/self_signed.h"
#include "support/slow_dns.h"

using engine::WebRequest;
using engine::WebRequestResult;
using test_support::LoopbackServer;
using test_support::StepUntil;

namespace {

// Awaits a request from a timed sequence, the way game code does.
class Fetcher : public engine::Behaviour {
 public:
  // Must be set before Run starts, since Run dereferences it at once. This pointer also keeps the
  // request alive while the sequence is suspended; a request without a holder is dropped.
  std::shared_ptr<WebRequest> request;
  // Set after the await, so it proves that the sequence was resumed and not merely that the
  // transfer ended.
  bool resumed = false;
  engine::Sequence Run() {
    request->SendWebRequest();
    co_await request->Done();
    resumed = true;
  }
};

// Takes the pointer by value, which keeps a request built in the argument list alive while the
// World steps. The request must not have been sent before, because a second send is refused.
// Running out of steps is recorded as a failure but does not stop the test, so the caller may get
// back an unfinished request.
std::shared_ptr<WebRequest> RunToEnd(engine::World& world, std::shared_ptr<WebRequest> req) {
  req->SendWebRequest();
  EXPECT_TRUE(StepUntil(world, [&] { return req->isDone(); })) << req->url();
  return req;
}

TEST(WebRequest, SequenceAwaitsGetWithHeadersAndReadsTheAnswer) {
  LoopbackServer server;
  server.SetReply(LoopbackServer::Reply::Ok, R"({"hello":"world"})");
  engine::World world;
  auto* fetcher = world.CreateObject("Fetcher")->AddComponent<Fetcher>();
  fetcher->request = WebRequest::Get(server.Url("/api/thing?player_id=abc&n=2"));
  fetcher->request->SetRequestHeader("access-key", "k1");
  fetcher->request->SetRequestHeader("ACCESS-KEY", "k2");  // replaces, case-insensitively
  fetcher->StartSequence(fetcher->Run());

  ASSERT_TRUE(StepUntil(world, [&] { return fetcher->resumed; }));
  const auto& req = *fetcher->request;
  EXPECT_EQ(req.result(), WebRequestResult::Success);
  EXPECT_FALSE(req.isNetworkError());
  EXPECT_FALSE(req.isHttpError());
  EXPECT_EQ(req.responseCode(), 200);
  EXPECT_EQ(req.error(), "");
  EXPECT_EQ(req.text(), R"({"hello":"world"})");
  EXPECT_EQ(req.GetResponseHeader("content-type"), "application/json");

  auto seen = server.Requests();
  // Stops here on a wrong count, so the indexing below never reads an empty list.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_EQ(seen[0].target, "/api/thing?player_id=abc&n=2");
  EXPECT_EQ(seen[0].Header("access-key"), "k2");
  // Counting both spellings catches a replacement that left the first header in place: with both
  // sent, the sum would be at least 2.
  EXPECT_EQ(seen[0].headers.count("access-key") + seen[0].headers.count("ACCESS-KEY"), 1u);
}

TEST(WebRequest, PostsTheExactBodyPlainAndChunked) {
  LoopbackServer server;
  engine::World world;
  // Larger than one upload buffer, so a chunked body arrives in several pieces.
  std::string big(200000, 'a');
  // Puts a changing letter at every 97th byte so that a lost or swapped piece shows up in the
  // comparison. Index 0 gets 'A', index 97 gets 'T' (97 % 26 = 19) and index 194 gets 'M' (194 %
  // 26 = 12).
  for (size_t i = 0; i < big.size(); i += 97) big[i] = static_cast<char>('A' + i % 26);
  const std::string bodies[] = {R"({"clientTime":1,"level":2})", big};
  for (bool chunked : {false, true}) {
    for (const auto& body : bodies) {
      SCOPED_TRACE(std::string(chunked ? "chunked " : "plain ") + std::to_string(body.size()));
      // The server is shared by the four passes, so the check is on growth: exactly one more
      // request means the body was neither lost nor sent twice.
      size_t before = server.RequestCount();
      auto req = WebRequest::Post(server.Url("/log"), body, "application/json");
      req->SetRequestHeader("Accept", "text/json");
      req->SetChunkedTransfer(chunked);
      RunToEnd(world, req);
      EXPECT_EQ(req->result(), WebRequestResult::Success) << req->error();
      auto seen = server.Requests();
      ASSERT_EQ(seen.size(), before + 1);
      const auto& r = seen.back();
      EXPECT_EQ(r.method, "POST");
      EXPECT_EQ(r.body, body);
      EXPECT_EQ(r.Header("Content-Type"), "application/json");
      EXPECT_EQ(r.Header("Accept"), "text/json");
      // An Expect header would ask the server for its consent before the body is sent, which can
      // cost a wait on large uploads.
      EXPECT_FALSE(r.HasHeader("Expect"));
      // The two ways of marking the end of a body exclude each other in HTTP/1.1, so the presence
      // of one and the absence of the other are both checked.
      if (chunked) {
        EXPECT_EQ(r.Header("Transfer-Encoding"), "chunked");
        EXPECT_FALSE(r.HasHeader("Content-Length"));
      } else {
        EXPECT_EQ(r.Header("Content-Length"), std::to_string(body.size()));
        EXPECT_FALSE(r.HasHeader("Transfer-Encoding"));
      }
    }
  }
}

TEST(WebRequest, OtherVerbsKeepTheirNameAndBody) {
  LoopbackServer server;
  engine::World world;
  for (const char* method : {"PUT", "DELETE"}) {
    auto req = WebRequest::Create(method, server.Url("/v"), std::string("body of ") + method);
    RunToEnd(world, req);
    EXPECT_EQ(req->result(), WebRequestResult::Success) << method << ": " << req->error();
    auto seen = server.Requests();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().method, method);
    EXPECT_EQ(seen.back().body, std::string("body of ") + method);
  }
}

TEST(WebRequest, DownloadsBinaryBytesUnchanged) {
  LoopbackServer server;
  // The length is given explicitly because the data contains zero bytes; built from the bare
  // literal, the string would end after 8 bytes instead of 18.
  std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\xff", 18);
  server.SetReply(LoopbackServer::Reply::Ok, png);
  engine::World world;
  auto req = RunToEnd(world, WebRequest::Get(server.Url("/icon.png")));
  ASSERT_EQ(req->result(), WebRequestResult::Success);
  EXPECT_EQ(req->data(), std::vector<uint8_t>(png.begin(), png.end()));
}

// Network errors, HTTP errors and refused responses are told apart; none blocks a frame.
TEST(WebRequest, ClassifiesFailures) {
  LoopbackServer server(std::chrono::milliseconds(2000));
  server.SetReply("/500", LoopbackServer::Reply::ServerError, R"({"err":1})");
  server.SetReply("/huge", LoopbackServer::Reply::Huge);
  server.SetReply("/hang", LoopbackServer::Reply::Hang);
  const std::string refused = "http://127.0.0.1:" + std::to_string(test_support::RefusingPort()) + "/";

  struct Case {
    std::string name, url;
    WebRequestResult result;
    // Stays 0 when no HTTP answer came. The oversized body still reports 200, since the status
    // arrives ahead of the body that is then refused.
    long code;
    // Matched as a substring. "imeout" lacks its first letter so that either capitalisation fits.
    std::string errorPart;
    std::string text;
  } cases[] = {
      {"500", server.Url("/500"), WebRequestResult::ProtocolError, 500, "HTTP/1.1 500 Internal Server Error",
       R"({"err":1})"},
      {"refused", refused, WebRequestResult::ConnectionError, 0, "connect", ""},
      {"time-out", server.Url("/hang"), WebRequestResult::ConnectionError, 0, "imeout", ""},
      {"10 MB body", server.Url("/huge"), WebRequestResult::DataProcessingError, 200, "larger than", ""},
      {"empty URL", "", WebRequestResult::ConnectionError, 0, "empty URL", ""},
      {"not http", "file:///etc/passwd", WebRequestResult::ConnectionError, 0, "", ""},
  };
  engine::World world;
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto req = WebRequest::Get(c.url);
    req->SetTimeout(0.3f);
    req->SendWebRequest();
    // Counts the checks that found the request still pending. A send or step that blocked for the
    // whole 0.3 seconds would leave this near zero.
    uint64_t framesWhileWaiting = 0;
    ASSERT_TRUE(StepUntil(world, [&] {
      if (!req->isDone()) ++framesWhileWaiting;
      return req->isDone();
    }));
    EXPECT_EQ(req->result(), c.result) << req->error();
    EXPECT_EQ(req->responseCode(), c.code);
    EXPECT_NE(req->error().find(c.errorPart), std::string::npos) << req->error();
    EXPECT_FALSE(req->error().empty());
    EXPECT_EQ(req->text(), c.text);
    // A refused body counts as a network error too, even though its status is 200; of the results
    // listed here, ProtocolError alone is an HTTP error.
    EXPECT_EQ(req->isNetworkError(), c.result != WebRequestResult::ProtocolError);
    EXPECT_EQ(req->isHttpError(), c.result == WebRequestResult::ProtocolError);
    if (c.name == "time-out") {
      EXPECT_GT(framesWhileWaiting, 3u) << "frames must keep running during a hang";
    }
  }
  // Failed requests must leave the in-flight count as well, whichever way they ended.
  EXPECT_EQ(world.GetSystem<engine::WebRequests>().inFlight(), 0u);
}

TEST(WebRequest, ResponseLimitIsPerRequest) {
  LoopbackServer server;
  server.SetReply(LoopbackServer::Reply::Ok, std::string(1000, 'z'));
  engine::World world;
  // The reply is 1000 bytes long, so these limits sit on either side of the boundary. At 999 the
  // request fails and its text is empty, not cut to 999 bytes; at 1000 the body fits exactly and
  // is kept whole.
  for (size_t limit : {999u, 1000u}) {
    auto req = WebRequest::Get(server.Url("/"));
    req->SetMaxResponseBytes(limit);
    RunToEnd(world, req);
    EXPECT_EQ(req->isNetworkError(), limit < 1000) << limit;
    EXPECT_EQ(req->text().size(), limit < 1000 ? 0u : 1000u);
  }
}

TEST(WebRequest, RefusesAnUntrustedCertificate) {
  // The process id keeps test processes running at the same time out of each other's directory.
  auto dir = std::filesystem::temp_directory_path() / ("spanfolk-tls-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  test_support::SelfSignedFiles files;
  ASSERT_TRUE(test_support::WriteSelfSigned(dir, files));
  httplib::SSLServer tls(files.cert.c_str(), files.key.c_str());
  ASSERT_TRUE(tls.is_valid());
  // Atomic because the handler writes it on the server's thread while the test owns it on this
  // one.
  std::atomic<bool> served = false;
  tls.Get("/", [&](const httplib::Request&, httplib::Response& res) {
    served = true;
    res.set_content("secret page", "text/plain");
  });
  // Binding before the thread starts makes the port known here, in time to build the URL.
  int port = tls.bind_to_any_port("127.0.0.1");
  std::thread thread([&] { tls.listen_after_bind(); });

  engine::World world;
  auto req = WebRequest::Get("https://127.0.0.1:" + std::to_string(port) + "/");
  req->SetTimeout(5);
  RunToEnd(world, req);
  // Must come before the join: listen_after_bind returns once the server is stopped, and until
  // then the join would wait.
  tls.stop();
  thread.join();
  std::filesystem::remove_all(dir);

  EXPECT_EQ(req->result(), WebRequestResult::ConnectionError);
  EXPECT_NE(req->error().find("SSL"), std::string::npos) << req->error();
  EXPECT_EQ(req->text(), "");
  // The refusal has to happen during the handshake, before the request is sent, so the handler
  // must not have run.
  EXPECT_FALSE(served);
}

TEST(WebRequest, LifetimeEdges) {
  LoopbackServer server(std::chrono::milliseconds(2000));
  server.SetReply(LoopbackServer::Reply::Hang);
  std::shared_ptr<WebRequest> kept;
  {
    engine::World world;
    auto& system = world.GetSystem<engine::WebRequests>();
    // A request nobody holds any more is dropped at the next poll.
    WebRequest::Get(server.Url("/orphan"))->SendWebRequest();
    // The temporary pointer is already gone, yet the request still counts until the next step: the
    // system tracks it without keeping it alive.
    EXPECT_EQ(system.inFlight(), 1u);
    world.Step(0.016f);
    EXPECT_EQ(system.inFlight(), 0u);

    kept = WebRequest::Get(server.Url("/kept"));
    kept->SendWebRequest();
    world.Step(0.016f);
    EXPECT_FALSE(kept->isDone());

    engine::LogCapture log;
    kept->SendWebRequest();  // twice: refused, not restarted
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "already sent"));
    // The refused second send must not add another entry or remove the transfer that is under way.
    EXPECT_EQ(system.inFlight(), 1u);
  }
  // The World went away mid-transfer: the request reads as aborted.
  ASSERT_TRUE(kept->isDone());
  EXPECT_EQ(kept->result(), WebRequestResult::ConnectionError);
  EXPECT_NE(kept->error().find("aborted"), std::string::npos);

  auto orphanless = WebRequest::Get(server.Url("/"));
  orphanless->SendWebRequest();  // no World at all
  // Nothing steps this request, so its failure must already be set when SendWebRequest returns.
  EXPECT_EQ(orphanless->result(), WebRequestResult::ConnectionError);
}

// A request that carries a key keeps to its host; no request goes from https to http.
TEST(WebRequest, RedirectsKeepKeysWithTheirHostAndNeverDowngrade) {
  auto dir = std::filesystem::temp_directory_path() / ("spanfolk-tls-redirect-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  test_support::SelfSignedFiles files;
  ASSERT_TRUE(test_support::WriteSelfSigned(dir, files));
  LoopbackServer origin, other;
  // Serves https with the generated certificate, which the World is told to accept further down.
  LoopbackServer secure(files);
  other.SetReply(LoopbackServer::Reply::Ok, R"({"data":{"from":"elsewhere"}})");
  origin.SetRedirect("/k302", 302, other.Url("/landing"));
  // A 307 keeps the method and body, whereas a 302 commonly turns a POST into a GET. Both are
  // listed because a key could travel on by either route.
  origin.SetRedirect("/k307", 307, other.Url("/landing"));
  origin.SetRedirect("/same", 302, origin.Url("/target"));
  origin.SetRedirect("/open", 302, other.Url("/landing"));
  origin.SetRedirect("/up", 302, secure.Url("/upgraded"));
  secure.SetRedirect("/down", 302, other.Url("/landing"));

  struct Case {
    const char* name;
    std::string method, url;
    // Covers the header alone. The row with the key in its query has false here and must still not
    // be followed.
    bool withKeyHeader;
    bool followed;
    LoopbackServer* landing;  // where the redirect points
    std::string landingPath;
  } cases[] = {
      {"302 with the key header", "GET", origin.Url("/k302"), true, false, &other, "/landing"},
      {"307 with the key header", "GET", origin.Url("/k307"), true, false, &other, "/landing"},
      {"POST turned into a GET by a 302", "POST", origin.Url("/k302"), true, false, &other, "/landing"},
      {"307 POST with a key in the query", "POST", origin.Url("/k307?apikey=Qw3Er5Ty"), false, false, &other, "/landing"},
      {"same host with the key", "GET", origin.Url("/same"), true, true, &origin, "/target"},
      {"another host without a key", "GET", origin.Url("/open"), false, true, &other, "/landing"},
      {"http to https", "GET", origin.Url("/up"), false, true, &secure, "/upgraded"},
      {"https to http", "GET", secure.Url("/down"), false, false, &other, "/landing"},
  };
  engine::World world;
  // Without this, the https rows would fail on the certificate and never get as far as the
  // redirect rule.
  world.GetSystem<engine::WebRequests>().SetCaBundle(files.cert.string());
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Several rows share a landing path, so earlier arrivals must be discounted. By the last row
    // the keyless redirect has already landed once, and the count must stay at 1.
    size_t landedBefore = c.landing->RequestsTo(c.landingPath).size();
    auto req = WebRequest::Create(c.method, c.url, c.method == "POST" ? R"({"clientTime":1})" : "");
    if (c.withKeyHeader) req->SetRequestHeader("access-key", "7c9e6679-7425-40de-944b-e07fc1f90ae7");
    req->SetTimeout(5);
    RunToEnd(world, req);
    if (c.followed) {
      EXPECT_EQ(req->result(), WebRequestResult::Success) << req->error();
      auto landings = c.landing->RequestsTo(c.landingPath);
      ASSERT_EQ(landings.size(), landedBefore + 1);
      const auto& landed = landings.back();
      // The same-host row must still carry its key after the redirect, and the rows without a key
      // must not gain one.
      EXPECT_EQ(landed.HasHeader("access-key"), c.withKeyHeader);
    } else {
      EXPECT_EQ(req->result(), WebRequestResult::ConnectionError);
      EXPECT_TRUE(req->isNetworkError());
      EXPECT_NE(req->error().find("edirect"), std::string::npos) << req->error();
      EXPECT_EQ(req->text(), "");
      // An error on the caller's side is not enough: the count shows that the request was stopped
      // before it was sent on, not after.
      EXPECT_EQ(c.landing->RequestsTo(c.landingPath).size(), landedBefore) << "nothing may reach the other host";
    }
  }
  std::filesystem::remove_all(dir);
}

// A name lookup that hangs: the request gives up at its time-out and the World is torn down while
// lookups are still held, without either waiting for the resolver.
TEST(WebRequest, AHeldNameLookupHoldsNeitherAFrameNorTheTeardown) {
  namespace dns = test_support::slow_dns;
  LoopbackServer server;
  dns::SetDelay(std::chrono::milliseconds(4000));
  // A baseline, because the counter may already include lookups from before this test.
  const int finishedBefore = dns::Finished();
  {
    engine::World world;
    auto req = WebRequest::Get("http://held.dns.test:" + std::to_string(server.port()) + "/");
    // Far below the 4 second delay, so the request has to end while its lookup is still held.
    req->SetTimeout(0.2f);
    RunToEnd(world, req);
    EXPECT_EQ(req->result(), WebRequestResult::ConnectionError);
    EXPECT_NE(req->error().find("esol"), std::string::npos) << req->error();
    EXPECT_EQ(dns::Finished(), finishedBefore) << "a frame waited for the held lookup";

    // Leaves a second lookup pending when the scope closes. Being declared after the World, this
    // pointer is released first, and the World is then torn down with the lookup unfinished.
    auto late = WebRequest::Get("http://late.dns.test:" + std::to_string(server.port()) + "/");
    late->SendWebRequest();
    world.Step(0.016f);
  }
  EXPECT_EQ(dns::Finished(), finishedBefore) << "the teardown waited for a held lookup";
  EXPECT_EQ(server.RequestCount(), 0u);
  // Kept until after the checks, since releasing the lookups earlier could change the count being
  // compared.
  dns::Release();
}

TEST(WebRequest, RefusesHeaderInjection) {
  auto req = WebRequest::Get("http://127.0.0.1/");
  engine::LogCapture log;
  // Written out as it stands, the line break would end this header and start a second one, Host,
  // of the value's choosing.
  req->SetRequestHeader("X-Evil", "a\r\nHost: elsewhere");
  // A colon ends a header name, so this would be read as a header "Bad" with the value "Name: v".
  req->SetRequestHeader("Bad:Name", "v");
  // Refused headers are dropped when they are set, so the check needs neither a World nor a send.
  EXPECT_TRUE(req->requestHeaders().empty());
  EXPECT_EQ(log.Count("refused header"), 2u);
}

}  // namespace
