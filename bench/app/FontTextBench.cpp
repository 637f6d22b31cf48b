// A 2,000-character paragraph (25 lines of 80) drawn through the FreeType font's DrawText with a
// warm glyph cache, against FreeType's own rendering of the same glyphs: FT_Load_Char with
// FT_LOAD_RENDER per character and a plain row copy of each bitmap into the same pixel buffer.

#include "app/graphics/fonts/FreetypeFont.h"
#include "app/graphics/port/GraphPortPrefs.h"
#include "base/globals/GlobalStorage.h"

#include "tests/app/SurfaceTestSupport.h"

#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// An absolute path: where the file is missing, the FreeType baseline reports an error instead of
// timing anything.
const char* const kBenchFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int kBenchFontSize = 13;
constexpr int kLines = 25;
// Counts the newline, so a line has 79 visible characters, and 25 × 80 gives the 2,000.
constexpr int kLineLength = 80;
constexpr int kCanvasWidth = 800;
constexpr int kCanvasHeight = 500;

std::u16string Paragraph() {
  const std::u16string words(u"The quick brown fox jumps over the lazy dog, 0123456789; sphinx of black quartz. ");
  std::u16string text;
  for (int line = 0; line < kLines; ++line) {
    for (int column = 0; column < kLineLength - 1; ++column) {
      text.push_back(words[size_t(line * 7 + column) % words.size()]);
    }
    text.push_back(u'\n');
  }
  return text;  // 2,000 characters
}

// Google Benchmark may call a benchmark function several times while it settles the iteration
// count, so each object is created only when absent.
void EnsureBenchStorage() {
  if (!HasGlobalStorage()) {
    CreateGlobalStorage();
  }
  if (!TGraphPortPrefs::Instance()) {
    TSingleton<TGraphPortPrefs>::CreateInstance();
  }
}

void BM_FontDrawTextParagraph(benchmark::State& state) {
  EnsureBenchStorage();
  const TPtr<TFreetypeFont> font(
      new TFreetypeFont(TString(kBenchFontFile), {kBenchFontSize, kBenchFontSize}, 0.0f, true, false, false));
  const TPtr<TMemoryTestSurface> surface = TMemoryTestSurface::Make(kCanvasWidth, kCanvasHeight);
  surface->Fill(TColor(255, 255, 255));
  const TString text(Paragraph().c_str());
  font->DrawText(*surface, {0, 0}, text, TColor(0, 0, 0));  // warms the glyph cache
  for (auto _ : state) {
    font->DrawText(*surface, {0, 0}, text, TColor(0, 0, 0));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(text.Length()));
}
BENCHMARK(BM_FontDrawTextParagraph);

void BM_FreetypeRenderAndCopyParagraph(benchmark::State& state) {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  // The face is opened only if the library came up, as || stops at the first failure. The return
  // then keeps the null face from being used below.
  if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, kBenchFontFile, 0, &face) != 0) {
    state.SkipWithError("FreeType could not open the bench font");
    return;
  }
  // A width of 0 tells FreeType to use the height for both.
  FT_Set_Pixel_Sizes(face, 0, kBenchFontSize);
  const TPtr<TMemoryTestSurface> surface = TMemoryTestSurface::Make(kCanvasWidth, kCanvasHeight);
  surface->Fill(TColor(255, 255, 255));
  uint8_t* const pixels = surface->Pixels();
  const int pitch = surface->Pitch();
  const std::u16string text = Paragraph();
  // FreeType's scaled metrics are in 1/64 pixel; adding 63 before the shift rounds up, so 961
  // (just over 15 pixels) becomes 1024 >> 6 = 16.
  const int lineHeight = int((face->size->metrics.height + 63) >> 6);
  const int ascender = int((face->size->metrics.ascender + 63) >> 6);
  for (auto _ : state) {
    int penX = 0;
    int baseline = ascender;
    for (const char16_t character : text) {
      if (character == u'\n') {
        penX = 0;
        baseline += lineHeight;
        continue;
      }
      if (FT_Load_Char(face, character, FT_LOAD_RENDER) != 0) {
        // A character that fails to load draws nothing and leaves the pen where it was.
        continue;
      }
      const FT_GlyphSlot slot = face->glyph;
      const FT_Bitmap& bitmap = slot->bitmap;
      const int left = penX + slot->bitmap_left;
      // bitmap_top counts upwards from the baseline while y grows downwards, hence the
      // subtraction.
      const int top = baseline - slot->bitmap_top;
      for (int row = 0; row < int(bitmap.rows); ++row) {
        const int y = top + row;
        // Rows above or below the canvas are dropped. A glyph that starts left of the canvas is
        // skipped whole, not cut.
        if (y < 0 || y >= kCanvasHeight || left < 0) {
          continue;
        }
        // Cuts the row at the right edge: a 9-pixel glyph at 795 keeps 5. Past the edge the result
        // is zero or negative, and the test below must stop it, because as a size_t a negative
        // width would become huge.
        const int width = std::min(int(bitmap.width), kCanvasWidth - left);
        if (width > 0) {
          std::memcpy(pixels + size_t(y) * size_t(pitch) + size_t(left) * 4, bitmap.buffer + row * bitmap.pitch,
                      size_t(width));
        }
      }
      penX += int(slot->advance.x >> 6);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(text.size()));
  // The face goes first: FT_Done_FreeType also discards the library's remaining faces, so the
  // reverse order would release this one twice.
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}
BENCHMARK(BM_FreetypeRenderAndCopyParagraph);

}  // namespace
