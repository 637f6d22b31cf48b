// The script editor's colouring of one redraw, beside a baseline in the same run:
// - colouring the 40 visible rows of a 20,000-row Lua file scrolled to its end, which first
//   re-scans every row above the view for long comments and long strings (nothing is cached
//   between redraws);
// - a plain byte-class loop over the same characters (every row's units classed through a
//   table and counted), which does no colouring.

#include "gui/text/SyntaxColouring.h"

#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <vector>

namespace {

constexpr int kColourBenchRows = 20000;
constexpr int kColourBenchVisibleRows = 40;

// Lua of the usual mix: code, line comments, strings, an occasional long comment and long
// string that open and close again.
std::vector<TString> ColourBenchParagraphs() {
  const char16_t* const lines[] = {
      u"local function step(notes, index) -- picks the next note",
      u"  local note = notes[(index % #notes) + 1]",
      u"  if note.volume > 0x40 and note.key ~= nil then",
      u"    emit(note.key, note.volume * 0.5, 'arp \\'x\\'')",
      u"  end",
      u"--[[ a long comment that",
      u"     closes on its second row ]]",
      u"  local text = [==[ a long string ]] still ]==]",
      u"  return ::continue:: UPPER_LIMIT",
      u"end",
  };
  std::vector<TString> paragraphs;
  paragraphs.reserve(kColourBenchRows);
  for (int row = 0; row < kColourBenchRows; ++row) {
    paragraphs.emplace_back(lines[row % 10]);
  }
  return paragraphs;
}

int64_t CharacterCount(const std::vector<TString>& paragraphs) {
  int64_t count = 0;
  for (const TString& paragraph : paragraphs) {
    count += paragraph.Length();
  }
  return count;
}

void BM_SyntaxColouringLastPage(benchmark::State& state) {
  const std::vector<TString> paragraphs = ColourBenchParagraphs();
  TSyntaxColouring colouring(kScriptKindLuaScript);
  const int first = kColourBenchRows - kColourBenchVisibleRows;
  std::vector<TColouredRun> runs;
  for (auto _ : state) {
    colouring.BeginRedraw(first, [&paragraphs](int index) -> const TString& {
      return paragraphs[static_cast<size_t>(index)];
    });
    for (int row = first; row < kColourBenchRows; ++row) {
      runs.clear();
      colouring.ColourRow(row, paragraphs[static_cast<size_t>(row)], TTextPosition::None(), runs);
      benchmark::DoNotOptimize(runs.data());
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * CharacterCount(paragraphs));
}
BENCHMARK(BM_SyntaxColouringLastPage)->Unit(benchmark::kMicrosecond);

void BM_SyntaxColouringByteClassLoop(benchmark::State& state) {
  const std::vector<TString> paragraphs = ColourBenchParagraphs();
  std::array<uint8_t, 128> classes{};
  for (const char16_t separator : std::u16string(u".,:;+-*%^[]<>(){}=~'/\\#\"@ ")) {
    classes[separator] = 1;
  }
  for (auto _ : state) {
    int64_t separators = 0;
    for (const TString& paragraph : paragraphs) {
      const char16_t* units = paragraph.Chars();
      const int length = paragraph.Length();
      for (int index = 0; index < length; ++index) {
        const char16_t unit = units[index];
        separators += unit < 128 ? classes[unit] : 0;
      }
    }
    benchmark::DoNotOptimize(separators);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * CharacterCount(paragraphs));
}
BENCHMARK(BM_SyntaxColouringByteClassLoop)->Unit(benchmark::kMicrosecond);

}  // namespace
