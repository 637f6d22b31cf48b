/*
 * Checks how pixels are written, blended, stretched, copied and converted in the 16, 24 and 32-bit
 * formats. The tests work on surfaces or plain memory and then read back native values or single
 * bytes, so that packing and rounding are pinned exactly and not just roughly. Expected values
 * follow integer arithmetic with truncation, which is why a blend at half alpha ends slightly
 * below the middle.
 */
#include "SurfaceTestSupport.h"
#include "app/graphics/surface/PixelCopy.h"
#include "app/graphics/surface/PixelCopyAggRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Depth and code go together because two of the formats share 16 bits and differ only in the code.
struct TFormatCase {
  int mBitDepth;
  TPixelFormatCode mCode;
};
constexpr TFormatCase kEveryFormat[] = {
    {16, kPixelFormatRgb555}, {16, kPixelFormatRgb565}, {24, kPixelFormatBgr24}, {32, kPixelFormatBgra32}};

// Fills source column x with a colour whose red channel is 8·(x + 1), so the column read back.
int SourceColumnOf(const TMemoryTestSurface& surface, int x, int y) {
  // Undoes the fill rule: a red of 24 gives 24 / 8 - 1 = column 2. Steps of 8 are used because
  // five bits of red, all that the 16-bit formats hold, can tell them apart.
  return surface.GetPixel({x, y}).mRed / 8 - 1;
}

}  // namespace

TEST(PixelCopyTest, FactoriesChooseByBitDepthAndFormatCode) {
  uint8_t memory[64] = {};
  // Depths 8, 15 and 16 all get the copy that works on 16-bit words.
  for (int depth : {8, 15, 16}) {
    SCOPED_TRACE(depth);
    TPtr<TPixelCopy> copy = CreatePixelCopy({depth, kPixelFormatRgb565}, memory, 8);
    copy->SetPixel({1, 1}, 0xABCD);
    // The 16-bit copy: pitch 8 bytes is 4 words, so (1, 1) is word 5.
    EXPECT_EQ(memory[10] | memory[11] << 8, 0xABCD);
    EXPECT_EQ(copy->GetPixel({1, 1}), 0xABCDu);
    // Cleared so that the next depth cannot pass on bytes left by this one.
    std::fill(std::begin(memory), std::end(memory), 0);
  }
  // With a pitch of 9 bytes, pixel (1, 1) starts at 9 + 3 = 12. Blue is stored first and red last,
  // hence 0x33 at 12 and 0x11 at 14.
  TPtr<TPixelCopy> copy24 = CreatePixelCopy({24, kPixelFormatBgr24}, memory, 9);
  copy24->SetPixel({1, 1}, 0x112233);
  EXPECT_EQ(memory[12], 0x33);
  EXPECT_EQ(memory[14], 0x11);
  EXPECT_EQ(copy24->GetPixel({1, 1}), 0x112233u);
}

TEST(PixelCopyTest, RendererFactoryChoosesByFormatCodeAndFallsBackTo555) {
  // Pure green tells the 16-bit layouts apart: 565 keeps six green bits (0x07E0), 555 five
  // bits one place higher, with the top bit that its renderer sets (0x83E0).
  struct TCase {
    int mCode;
    uint32_t mNative;
  };
  for (const TCase& c : {TCase{kPixelFormatRgb555, 0x83E0u}, TCase{kPixelFormatRgb565, 0x07E0u},
                         TCase{7, 0x83E0u}, TCase{-1, 0x83E0u}}) {
    SCOPED_TRACE(c.mCode);
    // The surface is 565 in every case, so the value read back depends only on the code given to
    // the renderer. The unknown codes 7 and -1 end up at 555.
    auto surface = TMemoryTestSurface::Make(6, 6, 16, kPixelFormatRgb565);
    surface->PixelCopy()->FillRect({0, 0, 6, 6}, 0);
    const TPtr<TPixelCopyAggRenderer> renderer =
        CreateRenderer({16, static_cast<TPixelFormatCode>(c.mCode)}, *surface);
    ASSERT_NE(renderer, nullptr);
    // The polygon covers the whole surface, so pixel (3, 3) lies well inside it and no edge
    // smoothing can alter its value.
    renderer->FillPolygon({{0.0f, 0.0f}, {6.0f, 0.0f}, {6.0f, 6.0f}, {0.0f, 6.0f}}, TColor(0, 255, 0), 1.0f);
    EXPECT_EQ(surface->NativeAt(3, 3), c.mNative);
  }
}

TEST(PixelCopyTest, FillsWriteOpaqueAlphaAndBlendsMixByTheTruncatedAlpha) {
  auto surface32 = TMemoryTestSurface::Make(4, 2);
  // The colour comes with a fourth byte of 0, yet the fill stores 0xFF there.
  surface32->PixelCopy()->FillRect({0, 0, 4, 2}, 0x00102030);
  EXPECT_EQ(surface32->NativeAt(3, 1), 0xFF102030u);

  auto surface565 = TMemoryTestSurface::Make(2, 2, 16, kPixelFormatRgb565);
  surface565->PixelCopy()->FillRect({0, 0, 2, 2}, 0);
  // Alpha 0.5 becomes 127. White in 565 has red 248 and green 252: (248 · 127) >> 8 = 123 narrows
  // to 15 in five bits, and (252 · 127) >> 8 = 125 narrows to 31 in six.
  surface565->PixelCopy()->BlendRect({0, 0, 1, 1}, 0xFFFF, 0.5f);
  const uint32_t blended = surface565->NativeAt(0, 0);
  EXPECT_EQ(blended >> 11, 15u);
  EXPECT_EQ((blended >> 5) & 0x3F, 31u);
  EXPECT_EQ(blended & 0x1F, 15u);
  EXPECT_EQ(surface565->NativeAt(1, 0), 0u);

  auto surface555 = TMemoryTestSurface::Make(1, 1, 16, kPixelFormatRgb555);
  surface555->PixelCopy()->FillRect({0, 0, 1, 1}, 0);
  surface555->PixelCopy()->BlendRect({0, 0, 1, 1}, 0xFFFF, 1.0f);
  // (248 · 255) >> 8 = 247 narrows to 30 in every channel; bit 15 ends clear.
  EXPECT_EQ(surface555->NativeAt(0, 0), (30u << 10) | (30u << 5) | 30u);

  for (int depth : {24, 32}) {
    SCOPED_TRACE(depth);
    auto surface = TMemoryTestSurface::Make(2, 1, depth, depth == 24 ? kPixelFormatBgr24 : kPixelFormatBgra32);
    surface->Fill(TColor(0, 0, 0));
    surface->PixelCopy()->BlendRect({0, 0, 1, 1}, surface->NativeFromColor({255, 255, 255}), 0.5f);
    EXPECT_EQ(surface->GetPixel({0, 0}), TColor(126, 126, 126));  // (255 · 127) >> 8
    EXPECT_EQ(surface->GetPixel({1, 0}), TColor(0, 0, 0));
    surface->Fill(TColor(200, 100, 0));
    // At alpha 0 the kept part is (200 · 255 + 127) / 255 = 200, so rounding must not disturb the
    // pixel.
    surface->PixelCopy()->BlendRect({0, 0, 2, 1}, surface->NativeFromColor({0, 0, 0}), 0.0f);
    EXPECT_EQ(surface->GetPixel({1, 0}), TColor(200, 100, 0));
  }
}

// Every byte value under a few alphas, in rows of a length that leaves pixels past the last
// group of four and in areas small and large: the 32-bit mix (p · (255 − a) + 127) / 255 +
// (c · a) >> 8, saturated, with the fourth byte opaque; the 24-bit one alike.
TEST(PixelCopyTest, BlendsMixEveryByteValueAlikeInRowsOfAnyLength) {
  const uint32_t colours[] = {0x00FFFFFFu, 0x00000000u, 0x0080C010u};
  for (int depth : {24, 32}) {
    SCOPED_TRACE(depth);
    for (const int height : {1, 9}) {
      // A row of 259 pixels holds all 256 byte values and ends with three pixels beyond 64 groups
      // of four.
      auto surface = TMemoryTestSurface::Make(259, height, depth, depth == 24 ? kPixelFormatBgr24 : kPixelFormatBgra32);
      for (const uint32_t colour : colours) {
        for (const float alpha : {0.25f, 0.5f, 0.93f}) {
          for (int y = 0; y < height; ++y) {
            for (int x = 0; x < 259; ++x) {
              const uint32_t v = uint32_t(x + y) & 0xFF;
              // Refilled for every colour and alpha because the blend works in place. The three
              // channels run differently, so swapped channels would show.
              surface->SetPixel({x, y}, TColor(int(v), int(255 - v), int((v * 7) & 0xFF)), 1.0f);
            }
          }
          surface->PixelCopy()->BlendRect({0, 0, 259, height}, colour, alpha);
          // Truncated as the blend does it: 0.25 gives 63, 0.5 gives 127 and 0.93 gives 237.
          const uint32_t a = uint32_t(std::trunc(alpha * 255.0f));
          const auto mix = [&](uint32_t pixel, uint32_t channel) {
            // For a pixel of 200, a channel of 255 and an alpha of 127: (200 · 128 + 127) / 255 =
            // 100, plus (255 · 127) >> 8 = 126, makes 226.
            return std::min(255u, (pixel * (255u - a) + 127u) / 255u + ((channel * a) >> 8));
          };
          for (int y = 0; y < height; ++y) {
            for (int x = 0; x < 259; ++x) {
              const uint32_t v = uint32_t(x + y) & 0xFF;
              const uint32_t expected = mix((v * 7) & 0xFF, colour & 0xFF) | mix(255 - v, (colour >> 8) & 0xFF) << 8 |
                                        mix(v, (colour >> 16) & 0xFF) << 16 | (depth == 32 ? 0xFF000000u : 0u);
              // ASSERT stops at the first wrong pixel, so a failure does not report thousands of
              // them.
              ASSERT_EQ(surface->NativeAt(x, y), expected) << x << "," << y << " alpha " << alpha;
            }
          }
        }
      }
    }
  }
}

TEST(PixelCopyTest, StretchPicksNearestSourceColumnsPerBitDepth) {
  struct TCase {
    int mBitDepth;
    TPixelFormatCode mCode;
    std::vector<int> mColumns;
  };
  // The 24-bit columns equal x · 4 / 7 rounded down, so x = 1 reads column 0. The other depths are
  // one column ahead at odd x, where x = 1 reads column 1. Even x agree.
  const TCase cases[] = {
      {16, kPixelFormatRgb565, {0, 1, 1, 2, 2, 3, 3}},
      {32, kPixelFormatBgra32, {0, 1, 1, 2, 2, 3, 3}},
      {24, kPixelFormatBgr24, {0, 0, 1, 1, 2, 2, 3}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.mBitDepth);
    auto source = TMemoryTestSurface::Make(4, 1, c.mBitDepth, c.mCode);
    for (int x = 0; x < 4; ++x) {
      source->SetPixel({x, 0}, TColor(8 * (x + 1), 0, 0), 1.0f);
    }
    auto destination = TMemoryTestSurface::Make(7, 2, c.mBitDepth, c.mCode);
    destination->PixelCopy()->StretchRect({0, 0, 7, 2}, *source, {0, 0, 4, 1});
    std::vector<int> columns;
    for (int x = 0; x < 7; ++x) {
      // Read from the second row, so the single source row must also have been stretched
      // downwards.
      columns.push_back(SourceColumnOf(*destination, x, 1));
    }
    EXPECT_EQ(columns, c.mColumns);
    if (c.mBitDepth != 24) {
      destination->PixelCopy()->StretchRect({0, 0, 1, 1}, *source, {1, 0, 3, 1});
      EXPECT_EQ(SourceColumnOf(*destination, 0, 0), 1);  // one pixel wide reads the first column
    }
  }
}

TEST(PixelCopyTest, KeyedCopySkipsKeyPixelsAndIgnoresTheAlphaByteAt32Bits) {
  for (const TFormatCase& format : kEveryFormat) {
    SCOPED_TRACE(format.mCode);
    auto source = TMemoryTestSurface::Make(3, 1, format.mBitDepth, format.mCode);
    // The values 0 and 248 survive narrowing to five bits, so key and colours compare exactly in
    // every format.
    source->SetColorKey(TColor(248, 0, 248));
    source->Fill(TColor(248, 0, 248));
    source->SetPixel({1, 0}, TColor(0, 248, 0), 1.0f);
    if (format.mBitDepth == 32) {
      source->SetNativePixelAt({2, 0}, 0x00F800F8);  // the key with another fourth byte
    }
    auto destination = TMemoryTestSurface::Make(3, 1, format.mBitDepth, format.mCode);
    destination->Fill(TColor(0, 0, 0));
    destination->PixelCopy()->CopyRectKeyed({0, 0}, *source, {0, 0, 3, 1});
    EXPECT_EQ(destination->GetPixel({0, 0}), TColor(0, 0, 0));
    EXPECT_EQ(destination->GetPixel({1, 0}), TColor(0, 248, 0));
    EXPECT_EQ(destination->GetPixel({2, 0}), TColor(0, 0, 0));
    // The plain copy pays no heed to the source's key and writes key pixels like the rest.
    destination->PixelCopy()->CopyRect({0, 0}, *source, {0, 0, 3, 1});
    EXPECT_EQ(destination->GetPixel({0, 0}), TColor(248, 0, 248));
  }
}

TEST(PixelCopyTest, NativeValuesRoundTripPerFormat) {
  for (const TFormatCase& format : kEveryFormat) {
    SCOPED_TRACE(format.mCode);
    const TPixelFormat pixelFormat{format.mBitDepth, format.mCode};
    const TColor colour(248, 252, 8);
    // 252 is 63 · 4 and fits the six green bits of 565, but the five bits of 555 cut it to 31 · 8
    // = 248.
    const TColor expected = format.mCode == kPixelFormatRgb555 ? TColor(248, 248, 8) : colour;
    EXPECT_EQ(ColorFromNativeInFormat(pixelFormat, NativeFromColorInFormat(pixelFormat, colour)), expected);
  }
  // Depth alone settles the 16-bit layout here: 15 means 555 and 16 means 565.
  EXPECT_EQ(PixelFormatForBitDepth(15).mFormatCode, kPixelFormatRgb555);
  EXPECT_EQ(PixelFormatForBitDepth(16).mFormatCode, kPixelFormatRgb565);
}
