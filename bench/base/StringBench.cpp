// TString against std::u16string: copying (a shared buffer against a deep copy), appending
// piece by piece (both grow their buffers geometrically) and searching a long text.

#include "base/text/String.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Runs the same copy, append and search work on TString and on std::u16string, in pairs that
// differ just in the string type. Sources, pieces and search texts are built before the timed
// loops, while the copies and the growing texts are made inside them, so their allocation and
// release count.
const char16_t kSentence[] = u"The quick brown fox jumps over the lazy dog and keeps on running. ";

// Puts the only "needle" at the very end, so a search has to pass over the whole text. The
// sentence has 66 characters: 4 repeats give 270 characters with the match at index 264, and 100
// repeats put it at index 6600.
std::u16string LongText(int repeats) {
  std::u16string text;
  for (int i = 0; i < repeats; ++i) {
    text += kSentence;
  }
  return text + u"needle";
}

void BM_TStringCopy(benchmark::State& state) {
  const TString source(kSentence);
  for (auto _ : state) {
    TString copy(source);
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_TStringCopy);

void BM_StdU16StringCopy(benchmark::State& state) {
  const std::u16string source(kSentence);
  for (auto _ : state) {
    std::u16string copy(source);
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_StdU16StringCopy);

void BM_TStringAppend(benchmark::State& state) {
  const TString piece(u"piece ");
  for (auto _ : state) {
    // Starts empty in each iteration, so buffer growth is part of the measurement: 16 pieces of 6
    // characters end at 96 characters, 256 pieces at 1536.
    TString text;
    for (int i = 0; i < state.range(0); ++i) {
      text.Append(piece);
    }
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_TStringAppend)->Arg(16)->Arg(256);

void BM_StdU16StringAppend(benchmark::State& state) {
  const std::u16string piece(u"piece ");
  for (auto _ : state) {
    std::u16string text;
    for (int i = 0; i < state.range(0); ++i) {
      text.append(piece);
    }
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_StdU16StringAppend)->Arg(16)->Arg(256);

void BM_TStringFind(benchmark::State& state) {
  const std::u16string text = LongText(static_cast<int>(state.range(0)));
  const TString haystack(text.c_str());
  const TString needle(u"needle");
  for (auto _ : state) {
    benchmark::DoNotOptimize(haystack.Find(needle));
  }
}
BENCHMARK(BM_TStringFind)->Arg(4)->Arg(100);

void BM_StdU16StringFind(benchmark::State& state) {
  const std::u16string haystack = LongText(static_cast<int>(state.range(0)));
  const std::u16string needle(u"needle");
  for (auto _ : state) {
    benchmark::DoNotOptimize(haystack.find(needle));
  }
}
BENCHMARK(BM_StdU16StringFind)->Arg(4)->Arg(100);

}  // namespace
