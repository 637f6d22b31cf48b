/*
 * Checks the conversion of PNG images to 8-bit palette images. Sources are encoded in memory with
 * libpng, converted, and decoded again without expanding the palette, so that colours,
 * transparency table and indices can be inspected. Unusable input must surface as a
 * TReadableException. The last test takes the route of a surface that saves itself: it installs
 * the converter as a hook, writes a file and compares the picture loaded by FreeImage with the
 * surface.
 */
#include "app/graphics/software/PngPalettiser.h"
#include "app/graphics/surface/PixelCopySurface.h"
#include "SurfaceTestSupport.h"
#include "base/text/ReadableException.h"
#include "base/text/String.h"

#include <FreeImage.h>
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Encodes rows of samples (bit depth 8 or 16, big-endian) as a PNG in memory.
std::vector<uint8_t> EncodeTestPng(uint32_t width, uint32_t height, int colourType, int bitDepth,
                                   const std::vector<uint8_t>& samples) {
  // Filled by the write callback below, which receives its address through libpng's io pointer, so
  // no file is involved.
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t length) {
        auto* bytes = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
        bytes->insert(bytes->end(), data, data + length);
      },
      nullptr);
  png_set_IHDR(png, info, width, height, bitDepth, colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // The row length comes from the sample count, so the samples must fill the image exactly: 40 ×
  // 30 RGBA pixels are 4800 bytes, or 160 per row.
  const std::size_t rowBytes = samples.size() / height;
  for (uint32_t y = 0; y < height; ++y) {
    png_write_row(png, samples.data() + rowBytes * y);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// The defaults describe an image in which nothing was found: -1 is no PNG colour type, and the
// counts stay 0 when a chunk is absent.
struct TPalettisedPng {
  int mColourType = -1;
  int mBitDepth = 0;
  int mPaletteCount = 0;
  int mTransparentCount = 0;
  std::vector<png_color> mPalette;
  std::vector<uint8_t> mAlphas;
  std::vector<uint8_t> mIndices;
};

// Reads rows without any transformation, so the bytes are raw palette indices. It expects 8-bit
// palette images, with one byte per pixel.
TPalettisedPng DecodePalettised(const std::vector<uint8_t>& bytes) {
  struct TSource {
    const std::vector<uint8_t>* mBytes;
    std::size_t mPosition;
  } source{&bytes, 0};
  TPalettisedPng result;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_read_fn(png, &source, [](png_structp p, png_bytep data, png_size_t length) {
    // The position moves on with each request, since libpng asks for the stream in consecutive
    // pieces.
    auto* s = static_cast<TSource*>(png_get_io_ptr(p));
    std::copy_n(s->mBytes->data() + s->mPosition, length, data);
    s->mPosition += length;
  });
  png_read_info(png, info);
  result.mColourType = png_get_color_type(png, info);
  result.mBitDepth = png_get_bit_depth(png, info);
  png_colorp palette = nullptr;
  if (png_get_PLTE(png, info, &palette, &result.mPaletteCount)) {
    // Copied because the pointer leads into memory owned by the info struct, which is destroyed
    // before this function returns. The same holds for the alphas below.
    result.mPalette.assign(palette, palette + result.mPaletteCount);
  }
  png_bytep alphas = nullptr;
  if (png_get_tRNS(png, info, &alphas, &result.mTransparentCount, nullptr)) {
    result.mAlphas.assign(alphas, alphas + result.mTransparentCount);
  }
  const uint32_t width = png_get_image_width(png, info);
  const uint32_t height = png_get_image_height(png, info);
  result.mIndices.resize(static_cast<std::size_t>(width) * height);
  for (uint32_t y = 0; y < height; ++y) {
    png_read_row(png, result.mIndices.data() + static_cast<std::size_t>(width) * y, nullptr);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return result;
}

// A gradient over RGBA with a given alpha rule.
std::vector<uint8_t> Gradient(uint32_t width, uint32_t height, bool transparentLeft) {
  std::vector<uint8_t> samples;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      // Scales the column to a byte without reaching 255: in a width of 40 the last column gives
      // 39 · 255 / 40 = 248.
      samples.push_back(static_cast<uint8_t>(x * 255 / width));
      samples.push_back(static_cast<uint8_t>(y * 255 / height));
      samples.push_back(static_cast<uint8_t>(128));
      // Only whole columns of the left quarter turn transparent; in a width of 64 these are
      // columns 0 to 15.
      samples.push_back(transparentLeft && x < width / 4 ? 0 : 255);
    }
  }
  return samples;
}

}  // namespace

TEST(PngPalettiserTest, OpaqueImageGetsAFullPaletteWithoutTransparency) {
  // 40 reds times 30 greens make 1200 distinct colours, well above 256, so the palette has to be
  // filled completely.
  const auto source = EncodeTestPng(40, 30, PNG_COLOR_TYPE_RGB_ALPHA, 8, Gradient(40, 30, false));
  const TPalettisedPng result = DecodePalettised(ConvertPngBytesToPalette(source.data(), source.size()));
  EXPECT_EQ(result.mColourType, PNG_COLOR_TYPE_PALETTE);
  EXPECT_EQ(result.mBitDepth, 8);
  EXPECT_EQ(result.mPaletteCount, 256);
  EXPECT_EQ(result.mTransparentCount, 0);
}

TEST(PngPalettiserTest, TranslucentEntriesComeFirstInTheTransparencyTable) {
  const auto source = EncodeTestPng(64, 64, PNG_COLOR_TYPE_RGB_ALPHA, 8, Gradient(64, 64, true));
  const TPalettisedPng result = DecodePalettised(ConvertPngBytesToPalette(source.data(), source.size()));
  ASSERT_EQ(result.mColourType, PNG_COLOR_TYPE_PALETTE);
  // The table must be neither empty nor full. PNG applies it to the first palette entries and
  // treats those beyond it as opaque, so sorting translucent entries to the front keeps it short.
  ASSERT_GT(result.mTransparentCount, 0);
  ASSERT_LT(result.mTransparentCount, 256);
  for (uint8_t alpha : result.mAlphas) {
    EXPECT_LT(alpha, 255);
  }
  // The transparent quarter maps into the table, the rest beyond it.
  for (uint32_t y = 0; y < 64; ++y) {
    // Column 2 lies in the transparent quarter and column 50 in the opaque part.
    EXPECT_LT(result.mIndices[y * 64 + 2], result.mTransparentCount);
    EXPECT_GE(result.mIndices[y * 64 + 50], result.mTransparentCount);
  }
}

TEST(PngPalettiserTest, SixteenBitGreyConvertsLikeEightBitRgb) {
  // The same picture in two encodings: each grey sample is written high byte first, and its high
  // byte is repeated for the three RGB channels.
  std::vector<uint8_t> grey16;
  std::vector<uint8_t> rgb8;
  for (int i = 0; i < 32 * 8; ++i) {
    const uint8_t value = static_cast<uint8_t>((i % 32) * 8);
    grey16.push_back(value);
    grey16.push_back(0x5A);  // the low byte is stripped
    rgb8.insert(rgb8.end(), {value, value, value});
  }
  // The image is encoded twice, once for the pointer and once for the length; equal input gives
  // equal length. Both temporaries live until the full expression ends, so the pointer is valid
  // during the call.
  const auto fromGrey = ConvertPngBytesToPalette(EncodeTestPng(32, 8, PNG_COLOR_TYPE_GRAY, 16, grey16).data(),
                                                 EncodeTestPng(32, 8, PNG_COLOR_TYPE_GRAY, 16, grey16).size());
  const auto rgbSource = EncodeTestPng(32, 8, PNG_COLOR_TYPE_RGB, 8, rgb8);
  const auto fromRgb = ConvertPngBytesToPalette(rgbSource.data(), rgbSource.size());
  const TPalettisedPng grey = DecodePalettised(fromGrey);
  const TPalettisedPng rgb = DecodePalettised(fromRgb);
  EXPECT_EQ(grey.mColourType, PNG_COLOR_TYPE_PALETTE);
  EXPECT_EQ(grey.mIndices, rgb.mIndices);
  // Sizes are asserted first because the loop indexes both palettes by the length of one.
  ASSERT_EQ(grey.mPalette.size(), rgb.mPalette.size());
  for (std::size_t i = 0; i < grey.mPalette.size(); ++i) {
    EXPECT_EQ(grey.mPalette[i].red, rgb.mPalette[i].red);
    EXPECT_EQ(grey.mPalette[i].green, rgb.mPalette[i].green);
  }
}

TEST(PngPalettiserTest, SampleFactorGrowsWithTheImage) {
  // The expected factors fit 1 + pixels / 262144 with a ceiling of 10: 1024 · 1024 is 4 · 262144
  // and gives 5, while 100 · 262144 stays at 10. Small images get 1.
  const struct {
    uint64_t mPixels;
    int mFactor;
  } cases[] = {{300 * 300, 1}, {1024 * 1024, 5}, {9 * 262144, 10}, {100 * 262144, 10}, {1, 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(PngQuantiserSampleFactor(c.mPixels), c.mFactor) << c.mPixels;
  }
}

TEST(PngPalettiserTest, NonPngIsRefusedAndLeftUnchanged) {
  const std::string path = ::testing::TempDir() + "/not-a-png.png";
  const std::string text = "just some text, not an image\n";
  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // conversion opens the file.
  std::ofstream(path, std::ios::binary) << text;
  const TString widePath(path.c_str(), TString::kEncodingUtf8);
  try {
    // Source and destination are the same path, so a refused conversion must not have begun to
    // write over it.
    ConvertPngToPalette(widePath, widePath);
    // Without this a conversion that throws nothing would let the test pass.
    FAIL() << "converted a text file";
  } catch (const TReadableException& exception) {
    EXPECT_EQ(exception.Message(), TString(u"Failed to read the source PNG image for conversion."));
  }
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);

  try {
    // A file that cannot be opened is reported with a message of its own, distinct from one that
    // opens but holds no PNG.
    ConvertPngToPalette(TString((::testing::TempDir() + "/missing.png").c_str(), TString::kEncodingUtf8), widePath);
    FAIL() << "converted a missing file";
  } catch (const TReadableException& exception) {
    EXPECT_EQ(exception.Message(), TString(u"Cannot open file for reading"));
  }
}

TEST(PngPalettiserTest, TruncatedAndOversizedSourcesAreRefused) {
  const auto source = EncodeTestPng(40, 30, PNG_COLOR_TYPE_RGB_ALPHA, 8, Gradient(40, 30, false));
  // 8 bytes are just the PNG signature, 33 are the signature and the complete header chunk (8 +
  // 25), and half the file stops midway.
  const std::size_t sizes[] = {8, 33, source.size() / 2};
  for (std::size_t size : sizes) {
    EXPECT_THROW(ConvertPngBytesToPalette(source.data(), size), TReadableException) << size;
  }
  // The third argument limits the pixel count: the image has 1200 pixels, one more than the 1199
  // allowed here.
  EXPECT_THROW(ConvertPngBytesToPalette(source.data(), source.size(), 40 * 30 - 1), TReadableException);
}

TEST(PngPalettiserTest, SurfaceSavedAsPalettisedPngLoadsWithTheSamePicture) {
  // The hook is global, so it is reset right after the save, ahead of any assertion that could
  // leave the test early.
  SetPngPalettiser(&ConvertPngToPalette);
  constexpr int kWidth = 96;
  constexpr int kHeight = 64;
  const TString path = TString(::testing::TempDir().c_str(), TString::kEncodingUtf8) + u"/palettised.png";
  auto surface = TMemoryTestSurface::Make(kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      // Two ramps and a hard step in blue at x = 48 give both smooth areas and an edge to
      // reproduce.
      surface->SetPixel({x, y}, TColor(x * 255 / kWidth, y * 255 / kHeight, x < kWidth / 2 ? 200 : 30), 1.0f);
    }
  }
  surface->SaveRectToFile(path, {0, 0, kWidth, kHeight}, kImageFilePalettisedPng);
  SetPngPalettiser(nullptr);
  const std::string narrow = path.ToStdString(TString::kEncodingUtf8);
  FIBITMAP* loaded = FreeImage_Load(FIF_PNG, narrow.c_str());
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(FreeImage_GetColorType(loaded), FIC_PALETTE);
  EXPECT_EQ(FreeImage_GetBPP(loaded), 8u);
  // A separate bitmap with the palette resolved to colours; it and the loaded one are each
  // unloaded at the end.
  FIBITMAP* rgb = FreeImage_ConvertTo24Bits(loaded);
  int largestError = 0;
  long totalError = 0;
  for (int y = 0; y < kHeight; ++y) {
    // FreeImage stores scanlines from the bottom up, so row y of the surface is line kHeight - 1 -
    // y.
    const BYTE* line = FreeImage_GetScanLine(rgb, kHeight - 1 - y);
    for (int x = 0; x < kWidth; ++x, line += 3) {
      const TColor expected = surface->GetPixel({x, y});
      // The FI_RGBA constants give each channel's place within the three bytes, whatever order the
      // platform uses.
      largestError = std::max({largestError, std::abs(line[FI_RGBA_RED] - expected.mRed),
                               std::abs(line[FI_RGBA_GREEN] - expected.mGreen),
                               std::abs(line[FI_RGBA_BLUE] - expected.mBlue)});
      totalError += std::abs(line[FI_RGBA_RED] - expected.mRed) + std::abs(line[FI_RGBA_GREEN] - expected.mGreen) +
                    std::abs(line[FI_RGBA_BLUE] - expected.mBlue);
    }
  }
  // Averaged over single channels: 3 · 96 · 64 = 18432 differences.
  const double meanError = static_cast<double>(totalError) / (3.0 * kWidth * kHeight);
  EXPECT_LE(meanError, 6.0);
  // 6144 colours in 256 entries: a smooth two-dimensional ramp loses a few steps of each channel.
  EXPECT_LE(largestError, 40);
  // An exact match would mean that the colours were never reduced, so some error is required.
  EXPECT_GT(largestError, 0);
  FreeImage_Unload(rgb);
  FreeImage_Unload(loaded);
}
