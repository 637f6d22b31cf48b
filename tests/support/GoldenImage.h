#pragma once

// Golden images: a surface's pixels compared with a PNG under tests/data/golden/ (read and
// written with libpng, 8-bit RGB). With LUMBO_UPDATE_GOLDEN_FILES=1 the PNG is rewritten from
// the surface instead (tests/base/GoldenFiles.h). On a mismatch the actual image and a diff
// image (differing pixels red on a grey copy of the expected image) are written to the test's
// output folder and named in the failure. Programs that include this link libpng.

#include "tests/base/GoldenFiles.h"
#include "app/graphics/surface/Surface.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

struct TGoldenImage {
  int mWidth = 0;
  int mHeight = 0;
  std::vector<uint8_t> mRgb;  // row after row, three bytes a pixel

  bool operator==(const TGoldenImage&) const = default;
};

inline bool WriteGoldenPng(const std::filesystem::path& path, const TGoldenImage& image) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool written = false;
  if (info && !setjmp(png_jmpbuf(png))) {
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(image.mWidth), png_uint_32(image.mHeight), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.mHeight; ++y) {
      png_write_row(png, image.mRgb.data() + size_t(y) * size_t(image.mWidth) * 3);
    }
    png_write_end(png, nullptr);
    written = true;
  }
  png_destroy_write_struct(&png, info ? &info : nullptr);
  std::fclose(file);
  return written;
}

inline bool ReadGoldenPng(const std::filesystem::path& path, TGoldenImage& image) {
  png_image reader{};
  reader.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&reader, path.c_str())) {
    return false;
  }
  reader.format = PNG_FORMAT_RGB;
  image.mWidth = int(reader.width);
  image.mHeight = int(reader.height);
  image.mRgb.assign(PNG_IMAGE_SIZE(reader), 0);
  const bool read = png_image_finish_read(&reader, nullptr, image.mRgb.data(), 0, nullptr) != 0;
  png_image_free(&reader);
  return read;
}

// The surface's pixels, read in pixel units (its scale and clip are restored afterwards).
inline TGoldenImage CaptureSurfaceImage(TSurface& surface) {
  const TRatio ratio = surface.ScaleRatio();
  const TRectT<int> clip = surface.ClipRect();
  surface.ResetScale();
  TGoldenImage image{surface.Size().mX, surface.Size().mY, {}};
  // Sized once and written in place: a golden view test captures a few hundred thousand pixels.
  image.mRgb.resize(size_t(std::max(image.mWidth, 0)) * size_t(std::max(image.mHeight, 0)) * 3);
  uint8_t* rgb = image.mRgb.data();
  for (int y = 0; y < image.mHeight; ++y) {
    for (int x = 0; x < image.mWidth; ++x) {
      const TColor colour = surface.GetPixel({x, y});
      rgb[0] = uint8_t(colour.mRed);
      rgb[1] = uint8_t(colour.mGreen);
      rgb[2] = uint8_t(colour.mBlue);
      rgb += 3;
    }
  }
  surface.SetScaleAndClip(ratio, clip);
  return image;
}

// Compares the surface with tests/data/golden/<name>.png; `note` is added to a failure (such as
// the library version the golden image was made with).
inline void ExpectSurfaceMatchesGoldenImage(TSurface& surface, const std::string& name, const std::string& note = {}) {
  const TGoldenImage actual = CaptureSurfaceImage(surface);
  const std::filesystem::path path = std::filesystem::path(LUMBO_TEST_DATA_DIR) / "golden" / (name + ".png");
  if (IsUpdatingGoldenFiles()) {
    std::filesystem::create_directories(path.parent_path());
    ASSERT_TRUE(WriteGoldenPng(path, actual)) << "cannot write " << path;
    return;
  }
  TGoldenImage expected;
  ASSERT_TRUE(ReadGoldenPng(path, expected))
      << "missing golden image " << path << " (LUMBO_UPDATE_GOLDEN_FILES=1 writes it)";
  if (actual == expected) {
    return;
  }
  const std::filesystem::path output = std::filesystem::path(::testing::TempDir());
  const std::filesystem::path actualPath = output / (name + "-actual.png");
  const std::filesystem::path diffPath = output / (name + "-diff.png");
  WriteGoldenPng(actualPath, actual);
  if (expected.mWidth == actual.mWidth && expected.mHeight == actual.mHeight) {
    TGoldenImage diff = expected;
    for (size_t i = 0; i + 2 < diff.mRgb.size(); i += 3) {
      const bool differs = expected.mRgb[i] != actual.mRgb[i] || expected.mRgb[i + 1] != actual.mRgb[i + 1] ||
                           expected.mRgb[i + 2] != actual.mRgb[i + 2];
      const uint8_t grey = uint8_t((expected.mRgb[i] + expected.mRgb[i + 1] + expected.mRgb[i + 2]) / 6);
      diff.mRgb[i] = differs ? 255 : grey;
      diff.mRgb[i + 1] = differs ? 0 : grey;
      diff.mRgb[i + 2] = differs ? 0 : grey;
    }
    WriteGoldenPng(diffPath, diff);
  }
  ADD_FAILURE() << "differs from the golden image " << path << " (" << expected.mWidth << "x" << expected.mHeight
                << " expected, " << actual.mWidth << "x" << actual.mHeight << " drawn); actual image " << actualPath
                << ", diff image " << diffPath << (note.empty() ? "" : "; ") << note;
}
