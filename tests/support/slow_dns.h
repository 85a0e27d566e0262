#pragma once
// A slow name server for tests and benchmarks, without leaving the process: this executable's own
// getaddrinfo() stands in front of the C library's. Names ending in ".dns.test" resolve to 127.0.0.1,
// but only after the set delay or when Release() is called, whichever comes first; every other name
// goes straight to the C library. libcurl's resolver thread calls getaddrinfo(), so a held lookup is
// exactly what a stalled DNS server looks like to it.
//
// Exactly one source file per executable defines SPANFOLK_SLOW_DNS_IMPLEMENTATION before including
// this header (the test binary: tests/support/slow_dns.cpp).
#include <chrono>
#include <string>

namespace test_support::slow_dns {

inline constexpr const char* kSuffix = ".dns.test";

// How long a lookup of a *.dns.test name is held (0: answered at once). Also re-arms Release().
void SetDelay(std::chrono::milliseconds delay);
// Answers every held lookup now, and every later one at once until SetDelay is called again.
void Release();
// Lookups of *.dns.test names begun and ended so far.
int Started();
int Finished();

}  // namespace test_support::slow_dns

#ifdef SPANFOLK_SLOW_DNS_IMPLEMENTATION
#include <dlfcn.h>
#include <netdb.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>

namespace test_support::slow_dns {
namespace {
struct State {
  std::mutex mutex;
  std::condition_variable wake;
  std::chrono::milliseconds delay{0};
  bool released = false;
  std::atomic<int> started{0};
  std::atomic<int> finished{0};
};
State& S() {
  static State s;
  return s;
}
bool IsSlowName(const char* node) {
  if (!node) return false;
  size_t n = std::strlen(node), k = std::strlen(kSuffix);
  return n > k && strcasecmp(node + n - k, kSuffix) == 0;
}
using GetAddrInfo = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
GetAddrInfo Real() {
  static GetAddrInfo real = reinterpret_cast<GetAddrInfo>(dlsym(RTLD_NEXT, "getaddrinfo"));
  return real;
}
}  // namespace

void SetDelay(std::chrono::milliseconds delay) {
  std::lock_guard lock(S().mutex);
  S().delay = delay;
  S().released = false;
}
void Release() {
  {
    std::lock_guard lock(S().mutex);
    S().released = true;
  }
  S().wake.notify_all();
}
int Started() { return S().started.load(); }
int Finished() { return S().finished.load(); }

}  // namespace test_support::slow_dns

extern "C" int getaddrinfo(const char* node, const char* service, const struct addrinfo* hints,
                           struct addrinfo** res) {
  using namespace test_support::slow_dns;
  if (!IsSlowName(node)) return Real()(node, service, hints, res);
  State& s = S();
  ++s.started;
  {
    std::unique_lock lock(s.mutex);
    s.wake.wait_for(lock, s.delay, [&] { return s.released; });
  }
  int rc = Real()("127.0.0.1", service, hints, res);
  ++s.finished;
  return rc;
}
#endif  // SPANFOLK_SLOW_DNS_IMPLEMENTATION
