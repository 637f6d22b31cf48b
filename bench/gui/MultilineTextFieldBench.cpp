// The multi-line text field's costs, each beside a baseline in the same run:
// - re-wrapping a 10,000-paragraph text (600,000 characters) at a new width, as a resize does,
//   against FreeType's own advance loop over the same characters (FT_Get_Char_Index,
//   FT_Load_Glyph and the sum of the advances);
// - a full redraw of a field showing 300 lines with a selection into a 32-bit pixel buffer,
//   against a memset of a buffer of the same size.

#include "app/graphics/fonts/FreetypeFont.h"
#include "app/graphics/port/GraphPortPrefs.h"
#include "base/globals/GlobalStorage.h"
#include "app/platform/headless/HeadlessSurface.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/multiline/MultilineTextField.h"

#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstring>
#include <string>
#include <vector>

namespace {

const char* const kWrapBenchFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int kWrapBenchFontSize = 13;
constexpr int kWrapBenchParagraphs = 10000;
constexpr int kWrapBenchParagraphLength = 60;

std::vector<std::u16string> WrapBenchParagraphs() {
  const std::u16string words(u"The quick brown fox jumps over the lazy dog, 0123456789; sphinx of black quartz. ");
  std::vector<std::u16string> paragraphs;
  for (int paragraph = 0; paragraph < kWrapBenchParagraphs; ++paragraph) {
    std::u16string text;
    for (int column = 0; column < kWrapBenchParagraphLength; ++column) {
      text.push_back(words[size_t(paragraph * 7 + column) % words.size()]);
    }
    paragraphs.push_back(text);
  }
  return paragraphs;
}

// What the field needs of the instance for the time of one benchmark: the graphics
// preferences (the wrap widths follow the UI scale) and the skin's colours (the defaults).
class TFieldBenchGlobals {
public:
  TFieldBenchGlobals() {
    if (!HasGlobalStorage()) {
      CreateGlobalStorage();
    }
    TSingleton<TGraphPortPrefs>::CreateInstance();
    TSkinColors::CreateInstance()->OnCreated();
  }
  ~TFieldBenchGlobals() {
    TSkinColors::DestroyInstance();
    TSingleton<TGraphPortPrefs>::DestroyInstance();
  }
  TFieldBenchGlobals(const TFieldBenchGlobals&) = delete;
  TFieldBenchGlobals& operator=(const TFieldBenchGlobals&) = delete;
};

TPtr<TFreetypeFont> WrapBenchFont() {
  return new TFreetypeFont(TString(kWrapBenchFontFile), {kWrapBenchFontSize, kWrapBenchFontSize}, 0.0f, true, false,
                           false);
}

void BM_MultilineTextFieldRewrap(benchmark::State& state) {
  const TFieldBenchGlobals globals;
  const TPtr<TFreetypeFont> font = WrapBenchFont();
  TMultilineTextField::TTextList list;
  for (const std::u16string& paragraph : WrapBenchParagraphs()) {
    list.Append(TString(paragraph.c_str()));
  }
  const TPtr<TMultilineTextField> field = new TMultilineTextField(list);
  int width = 200;
  field->SetWrapWidthAndFont(width, font.Get());  // warms the glyph cache
  for (auto _ : state) {
    width = width == 200 ? 240 : 200;
    field->SetWrapWidthAndFont(width, font.Get());
    benchmark::DoNotOptimize(field->VisualLineCount());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kWrapBenchParagraphs * kWrapBenchParagraphLength);
}
BENCHMARK(BM_MultilineTextFieldRewrap)->Unit(benchmark::kMillisecond);

void BM_FreetypeAdvanceLoop(benchmark::State& state) {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, kWrapBenchFontFile, 0, &face) != 0) {
    state.SkipWithError("FreeType could not open the bench font");
    return;
  }
  FT_Set_Pixel_Sizes(face, 0, kWrapBenchFontSize);
  const std::vector<std::u16string> paragraphs = WrapBenchParagraphs();
  for (auto _ : state) {
    long sum = 0;
    for (const std::u16string& paragraph : paragraphs) {
      for (const char16_t character : paragraph) {
        if (FT_Load_Glyph(face, FT_Get_Char_Index(face, character), FT_LOAD_DEFAULT) == 0) {
          sum += face->glyph->advance.x;
        }
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kWrapBenchParagraphs * kWrapBenchParagraphLength);
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}
BENCHMARK(BM_FreetypeAdvanceLoop)->Unit(benchmark::kMillisecond);

constexpr int kDrawBenchLines = 300;
constexpr int kDrawBenchWidth = 640;

// The field's rows plus its top and bottom insets.
int DrawBenchHeight(TMultilineTextField& field) { return kDrawBenchLines * field.RowHeight() + 4; }

void BM_MultilineTextFieldFullRedraw(benchmark::State& state) {
  const TFieldBenchGlobals globals;
  const TPtr<TFreetypeFont> font = WrapBenchFont();
  TMultilineTextField::TTextList list;
  const std::vector<std::u16string> paragraphs = WrapBenchParagraphs();
  for (int line = 0; line < kDrawBenchLines; ++line) {
    list.Append(TString(paragraphs[size_t(line)].c_str()));
  }
  const TPtr<TMultilineTextField> field = new TMultilineTextField(list);
  field->SetFont(font.Get());
  field->SetSize(kDrawBenchWidth, DrawBenchHeight(*field));
  field->SetSelection({200, 10}, {100, 30});
  const TPtr<THeadlessSurface> surface = THeadlessSurface::Make(kDrawBenchWidth, field->Height());
  field->DrawTree(*surface);  // warms the glyph cache
  for (auto _ : state) {
    field->DrawTree(*surface);
    benchmark::ClobberMemory();
  }
  state.counters["visual lines"] = double(field->VisualLineCount());
  state.SetItemsProcessed(int64_t(state.iterations()) * kDrawBenchLines);
}
BENCHMARK(BM_MultilineTextFieldFullRedraw)->Unit(benchmark::kMicrosecond);

void BM_MultilineTextFieldMemsetBuffer(benchmark::State& state) {
  const TFieldBenchGlobals globals;
  TMultilineTextField::TTextList list;
  const TPtr<TMultilineTextField> field = new TMultilineTextField(list);
  field->SetFont(WrapBenchFont().Get());
  std::vector<uint32_t> pixels(size_t(kDrawBenchWidth) * size_t(DrawBenchHeight(*field)));
  for (auto _ : state) {
    uint32_t* target = pixels.data();
    benchmark::DoNotOptimize(target);
    std::memset(target, 0x5A, pixels.size() * sizeof(uint32_t));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kDrawBenchLines);
}
BENCHMARK(BM_MultilineTextFieldMemsetBuffer)->Unit(benchmark::kMicrosecond);

}  // namespace
