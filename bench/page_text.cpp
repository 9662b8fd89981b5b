// A web page's text as the printout reads it, for pages of one megabyte: plain
// text, a page of nothing but '&' (each one a reference that is not there, with
// no ';' anywhere after it), and a page of real references ("&amp;"). Each
// '&' looks only as far as the longest reference reads, so the three take
// time in proportion to their size, and the page of '&'s costs about what
// plain text does.
#include <benchmark/benchmark.h>

#include <string>

#include "client/PageText.h"

namespace {

constexpr std::size_t kPageBytes = 1 << 20;

std::string page(const std::string& unit) {
  std::string html;
  html.reserve(kPageBytes + unit.size());
  while (html.size() < kPageBytes) html += unit;
  return "<p>" + html + "</p>";
}

void readPage(benchmark::State& state, const std::string& html) {
  for (auto _ : state) {
    auto lines = haldren::pageTextLines(html);
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(html.size()));
}

void BM_PlainText(benchmark::State& state) {
  readPage(state, page("text "));
}
void BM_Ampersands(benchmark::State& state) {
  readPage(state, page("&"));
}
void BM_References(benchmark::State& state) {
  readPage(state, page("&amp; "));
}

BENCHMARK(BM_PlainText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ampersands)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_References)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
