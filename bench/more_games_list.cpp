// The main-thread work of the cross-promotion list: reading the largest document the game takes
// (256 KiB, 100 apps with 2048-character members) with its XPath query. The icon decoding runs on a
// thread of its own and is timed beside it for scale.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/log.h"
#include "engine/render/downloaded_sprites.h"
#include "game/services/cc_push_more_games.h"

namespace {

std::string LargestDocument() {
  std::string doc = "<?xml version=\"1.0\"?><moregames>";
  const std::string filler(600, 'n');
  for (size_t i = 0; doc.size() + 1200 < CC_PushMoreGames::kMaxDocumentBytes; ++i)
    doc += "<app><link>https://play.google.com/store/apps/details?id=com.spanfolk.app" + std::to_string(i) +
           "</link><icon>https://cdn.spanfolk.invalid/icons/" + std::to_string(i) + ".png</icon><name>" + filler +
           "</name></app>";
  return doc + "</moregames>";
}

void BM_ParseLargestMoreGamesList(benchmark::State& state) {
  engine::SetLogToStderr(false);
  const std::string doc = LargestDocument();
  size_t apps = 0;
  for (auto _ : state) {
    auto list = CC_PushMoreGames::ParseMoreGames(doc, "com.spanfolk.bridges");
    apps = list ? list->link.size() : 0;
    benchmark::DoNotOptimize(apps);
  }
  state.counters["doc_kb"] = static_cast<double>(doc.size()) / 1024;
  state.counters["apps"] = static_cast<double>(apps);
}
BENCHMARK(BM_ParseLargestMoreGamesList)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_DecodeSvgIcon(benchmark::State& state) {
  const std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 256 256">)"
                          R"(<rect x="8" y="8" width="240" height="240" rx="44" fill="#7A4FD6"/>)"
                          R"(<circle cx="128" cy="128" r="80" fill="#FFCE3D"/></svg>)";
  for (auto _ : state) {
    std::string why;
    SDL_Surface* s = engine::DownloadedSprites::Decode(svg, &why);
    benchmark::DoNotOptimize(s);
    if (s) SDL_FreeSurface(s);
  }
}
BENCHMARK(BM_DecodeSvgIcon)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
