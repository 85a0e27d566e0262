// The longest frame while network work runs against loopback servers. Frames are paced at 60 Hz
// like the game's, and each frame's World::Step is timed; the counters give the longest frame of all
// iterations and the number of frames. The cases:
//   SlowLookup   a name lookup that takes 3 s while the request gives up after 0.5 s; the World is
//                torn down while the lookup still runs (teardown_ms)
//   NewHttps     four requests on fresh HTTPS connections in a fresh World (the system's CA store
//                is loaded and the handshake done; the loopback certificate is then refused)
//   Chunked10MB  a 10 MB answer without a length, refused after the 4 MiB response limit
//   GzipBomb     a 400 KB gzip body that inflates to 64 MB, refused after the limit
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/net/web_request.h"
#include "support/loopback_server.h"
#include "support/self_signed.h"
#define SPANFOLK_SLOW_DNS_IMPLEMENTATION
#include "support/slow_dns.h"

namespace {

using Clock = std::chrono::steady_clock;
using test_support::LoopbackServer;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Frames {
  double longestMs = 0;
  int frames = 0;
};

// Steps the World at 60 Hz until `done` holds (or 20 s pass), timing every step.
template <class Done>
void RunFrames(engine::World& world, Frames& out, Done done) {
  const auto frame = std::chrono::microseconds(16667);
  const auto bound = Clock::now() + std::chrono::seconds(20);
  while (!done() && Clock::now() < bound) {
    auto start = Clock::now();
    world.Step(1.0f / 60.0f);
    out.longestMs = std::max(out.longestMs, Ms(Clock::now() - start));
    ++out.frames;
    std::this_thread::sleep_until(start + frame);
  }
}

void Report(benchmark::State& state, const Frames& f) {
  state.counters["longest_ms"] = f.longestMs;
  state.counters["frames"] = f.frames;
}

void BM_SlowLookup(benchmark::State& state) {
  LoopbackServer server;
  Frames f;
  double teardownMs = 0;
  for (auto _ : state) {
    test_support::slow_dns::SetDelay(std::chrono::milliseconds(3000));
    auto world = std::make_unique<engine::World>();
    auto req = engine::WebRequest::Get("http://slow.dns.test:" + std::to_string(server.port()) + "/");
    req->SetTimeout(0.5f);
    req->SendWebRequest();
    RunFrames(*world, f, [&] { return req->isDone(); });
    // A second lookup is still held when the World goes.
    auto late = engine::WebRequest::Get("http://late.dns.test:" + std::to_string(server.port()) + "/");
    late->SendWebRequest();
    world->Step(1.0f / 60.0f);
    auto start = Clock::now();
    world.reset();
    teardownMs = std::max(teardownMs, Ms(Clock::now() - start));
    test_support::slow_dns::Release();
  }
  Report(state, f);
  state.counters["teardown_ms"] = teardownMs;
}
BENCHMARK(BM_SlowLookup)->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_NewHttps(benchmark::State& state) {
  auto dir = std::filesystem::temp_directory_path() / ("spanfolk-bench-tls-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  test_support::SelfSignedFiles files;
  if (!test_support::WriteSelfSigned(dir, files)) {
    state.SkipWithError("cannot make a certificate");
    return;
  }
  LoopbackServer server(files);
  Frames f;
  for (auto _ : state) {
    engine::World world;
    for (int i = 0; i < 4; ++i) {
      auto req = engine::WebRequest::Get(server.Url("/"));
      req->SetTimeout(5);
      req->SendWebRequest();
      RunFrames(world, f, [&] { return req->isDone(); });
    }
  }
  Report(state, f);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_NewHttps)->Iterations(5)->Unit(benchmark::kMillisecond);

void RunReply(benchmark::State& state, LoopbackServer::Reply reply) {
  LoopbackServer server;
  server.SetReply(reply);
  Frames f;
  for (auto _ : state) {
    engine::World world;
    auto req = engine::WebRequest::Get(server.Url("/"));
    req->SetTimeout(10);
    req->SendWebRequest();
    RunFrames(world, f, [&] { return req->isDone(); });
    if (!req->isNetworkError()) state.SkipWithError("the answer was not refused");
  }
  Report(state, f);
}

void BM_Chunked10MB(benchmark::State& state) { RunReply(state, LoopbackServer::Reply::HugeChunked); }
BENCHMARK(BM_Chunked10MB)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_GzipBomb(benchmark::State& state) { RunReply(state, LoopbackServer::Reply::GzipBomb); }
BENCHMARK(BM_GzipBomb)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  engine::SetLogToStderr(false);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
