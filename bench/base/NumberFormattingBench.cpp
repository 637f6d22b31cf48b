// Number texts: the constant fast paths (0, 1, 0.5) against the printf path for other values,
// and the printf path against a bare snprintf into a std::string, as a baseline of what the
// format check, the thread's "C" locale and the UTF-16 result cost.

#include "base/text/ConstantStrings.h"
#include "base/text/NumberFormatting.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

// The table as the process-wide start-up builds it.
struct TConstantTable {
  TConstantTable() { InitConstantStrings(); }
  ~TConstantTable() { ReleaseConstantStrings(); }
};

void BM_FloatToStringFastPath(benchmark::State& state) {
  const TConstantTable table;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FloatToString(0.5f));
  }
}
BENCHMARK(BM_FloatToStringFastPath);

void BM_FloatToStringPrintf(benchmark::State& state) {
  const TConstantTable table;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FloatToString(0.123f));
  }
}
BENCHMARK(BM_FloatToStringPrintf);

void BM_SnprintfFloatBaseline(benchmark::State& state) {
  for (auto _ : state) {
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%.9g", static_cast<double>(0.123f));
    std::string text(buffer);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_SnprintfFloatBaseline);

void BM_IntToStringFastPath(benchmark::State& state) {
  const TConstantTable table;
  for (auto _ : state) {
    benchmark::DoNotOptimize(IntToString(1));
  }
}
BENCHMARK(BM_IntToStringFastPath);

void BM_IntToStringPrintf(benchmark::State& state) {
  const TConstantTable table;
  for (auto _ : state) {
    benchmark::DoNotOptimize(IntToString(12345));
  }
}
BENCHMARK(BM_IntToStringPrintf);

void BM_StringToFloatFastPath(benchmark::State& state) {
  const TConstantTable table;
  const TString text(u"0.5");
  const TString format = DefaultFloatPrintFormat();
  for (auto _ : state) {
    float value = 0;
    benchmark::DoNotOptimize(StringToFloat(value, text, format));
  }
}
BENCHMARK(BM_StringToFloatFastPath);

void BM_StringToFloatScanf(benchmark::State& state) {
  const TConstantTable table;
  const TString text(u"0.123000003");
  for (auto _ : state) {
    float value = 0;
    benchmark::DoNotOptimize(StringToFloat(value, text));
  }
}
BENCHMARK(BM_StringToFloatScanf);

}  // namespace
