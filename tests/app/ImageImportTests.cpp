/*
 * Checks how the graph port turns image files and in-memory bytes into surfaces with alpha masks,
 * and how it caches and refuses them. A helper paints a bitmap whose colour and alpha are formulas
 * of x and y, another helper writes it as a PNG, and the tests load it through the port and
 * recompute the formulas to judge the result. The fixture registers a fresh port for each test, so
 * the decode, flush and cache counts that the tests compare start from nothing. Refusals are
 * checked by the full text of the thrown readable exception. The last test needs no port: it feeds
 * rectangles to the dirty scanline tracker and compares what it collects.
 */
#include "app/graphics/port/DirtyRects.h"
#include "app/graphics/port/GraphPortPrefs.h"
#include "app/platform/x11/GraphPortImpl.h"
#include "app/platform/x11/SurfaceImpl.h"
#include "base/text/ReadableException.h"

#include "tests/app/AppTestSupport.h"
#include "tests/base/EnvironmentSupport.h"
#include "tests/base/ThreadSystemFixture.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A test image in FreeImage's memory: alpha (x + y) * 5 where it has alpha, a colour by place.
FIBITMAP* ImportTestBitmap(int width, int height, bool withAlpha) {
  // The caller owns the bitmap and must pass it to FreeImage_Unload. Without alpha it has 24 bits
  // a pixel, so the pixel step below is 3 bytes, not 4.
  FIBITMAP* bitmap = FreeImage_Allocate(width, height, withAlpha ? 32 : 24);
  for (int y = 0; y < height; ++y) {
    BYTE* line = FreeImage_GetScanLine(bitmap, height - 1 - y);
    for (int x = 0; x < width; ++x) {
      BYTE* pixel = line + x * (withAlpha ? 4 : 3);
      // The FI_RGBA_ indices follow the platform's channel order. The casts wrap at 256: red is
      // 252 at x = 28 but 5 at x = 29, so tests that compare against the plain formula must stay
      // at small coordinates.
      pixel[FI_RGBA_RED] = BYTE(x * 9);
      pixel[FI_RGBA_GREEN] = BYTE(y * 7);
      pixel[FI_RGBA_BLUE] = 100;
      if (withAlpha) {
        // This wraps too, from x + y = 52 on (260 becomes 4). The largest sum a test reads is 46,
        // at (23, 23), which gives 230.
        pixel[FI_RGBA_ALPHA] = BYTE((x + y) * 5);
      }
    }
  }
  return bitmap;
}

// Encodes the bitmap into a byte vector by way of a FreeImage memory stream. The bitmap stays the
// caller's to unload.
std::vector<uint8_t> ImportEncoded(FIBITMAP* bitmap, FREE_IMAGE_FORMAT format) {
  FIMEMORY* memory = FreeImage_OpenMemory();
  FreeImage_SaveToMemory(format, bitmap, memory, 0);
  BYTE* data = nullptr;
  DWORD size = 0;
  // The pointer received here leads into the stream's own buffer and dies with the stream, so the
  // bytes are copied out before FreeImage_CloseMemory.
  FreeImage_AcquireMemory(memory, &data, &size);
  std::vector<uint8_t> bytes(data, data + size);
  FreeImage_CloseMemory(memory);
  return bytes;
}

class ImageImportTest : public AppFrameworkTest {
protected:
  // The DISPLAY override is in place before the graph port is registered, and TearDown undoes the
  // steps in reverse: the port goes first, while the override still holds, then the override, then
  // the base fixture.
  void SetUp() override {
    AppFrameworkTest::SetUp();
    StartWindowing();
    mNoDisplay = std::make_unique<TScopedVariable>("DISPLAY", nullptr);
    RegisterGraphPort();
    // The trailing slash matters, because the helpers and tests append bare file names to this
    // folder.
    mFolder = SettingsFolder() + "images/";
    std::filesystem::create_directories(mFolder);
  }
  void TearDown() override {
    TGraphPort::DestroyInstance();
    mNoDisplay.reset();
    AppFrameworkTest::TearDown();
  }

  // The cast gives access to the counters and cache calls of the implementation. It relies on
  // SetUp having registered a port of this type.
  TGraphPortImpl& Port() { return static_cast<TGraphPortImpl&>(*TGraphPort::Instance()); }
  // The content is PNG whatever the name says, so a test can vary the spelling of name and
  // extension without changing the format.
  std::string WriteImage(const std::string& name, int width, int height, bool withAlpha) {
    FIBITMAP* bitmap = ImportTestBitmap(width, height, withAlpha);
    const std::string path = mFolder + name;
    // EXPECT rather than ASSERT, because gtest's fatal assertions need a function that returns
    // void, and because the bitmap must still be unloaded after a failed save.
    EXPECT_TRUE(FreeImage_Save(FIF_PNG, bitmap, path.c_str(), 0));
    FreeImage_Unload(bitmap);
    return path;
  }
  void WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes) {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before a test tries to load it.
    std::ofstream(mFolder + name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                          std::streamsize(bytes.size()));
  }
  TPtr<TSurface> Load(const std::string& path, bool ignoreAlpha = false) {
    return Port().LoadImageSurface(TString(path.c_str(), TString::kEncodingUtf8), 0, nullptr, ignoreAlpha);
  }
  // Returns the text of the refusal, or "no error" if the load went through, so a comparison with
  // the expected text fails readably in that case. Other exception types are not caught and fail
  // the test.
  std::string LoadError(const std::string& path) {
    try {
      Load(path);
    } catch (const TReadableException& exception) {
      return exception.Message().ToStdString(TString::kEncodingUtf8);
    }
    return "no error";
  }

  // Holds the DISPLAY override for as long as the port lives.
  std::unique_ptr<TScopedVariable> mNoDisplay;
  std::string mFolder;
};

// Loads a 24 x 24 RGBA file with an upper-case extension, then an RGB file, then the first file
// again with its alpha ignored.
TEST_F(ImageImportTest, FilesLoadByTheirPatternsWithTheirAlphaAsMask) {
  const std::string icon = WriteImage("Icon.PNG", 24, 24, true);
  const TPtr<TSurface> surface = Load(icon);
  ASSERT_TRUE(surface);
  EXPECT_EQ(surface->Size(), TPointT<int>(24, 24));
  EXPECT_TRUE(surface->IsLocked());
  const auto* mask = dynamic_cast<const TPixelCopyAlphaMask*>(surface->AlphaMask());
  ASSERT_NE(mask, nullptr) << "an RGBA image gets a mask";
  auto& pixels = static_cast<TPixelCopySurface&>(*surface);
  // Two corners and one point off the diagonal. The point (5, 3) expects alpha 40 and colour (45,
  // 21, 100); with the rows upside down it would read row 20 and give alpha 125 and green 140.
  for (const TPointT<int>& point : {TPointT<int>(0, 0), TPointT<int>(5, 3), TPointT<int>(23, 23)}) {
    EXPECT_EQ(mask->ByteAt(point), uint8_t((point.mX + point.mY) * 5)) << point.mX << "," << point.mY;
    EXPECT_EQ(pixels.GetPixelAt(point), TColor(point.mX * 9, point.mY * 7, 100)) << "row order and channels";
    // The top byte of the pixel stays 0xFF even at (0, 0), where the mask is 0: transparency lives
    // in the mask alone.
    EXPECT_EQ(pixels.PixelCopy()->GetPixel(point) >> 24, 0xFFu) << "the pixels themselves are opaque";
  }
  EXPECT_EQ(Load(WriteImage("photo.png", 40, 40, false))->AlphaMask(), nullptr) << "an RGB image has none";
  EXPECT_EQ(Load(icon, true)->AlphaMask(), nullptr) << "ignoring alpha: no mask";
}

// Each file fails in its own way: a GIF signature with nothing behind it, no file at all, a PNG
// that breaks off, plain text under a PNG name, and a PNG with 16 bits a channel.
TEST_F(ImageImportTest, UnreadableFilesGiveReadableTextsAndLeaveTheCacheAlone) {
  WriteBytes("icon.gif", {'G', 'I', 'F', '8', '9', 'a'});
  const std::vector<uint8_t> png = [] {
    FIBITMAP* bitmap = ImportTestBitmap(20, 20, true);
    std::vector<uint8_t> bytes = ImportEncoded(bitmap, FIF_PNG);
    FreeImage_Unload(bitmap);
    return bytes;
  }();
  // The first third keeps the PNG signature, so the file is recognised as a PNG and fails for its
  // missing data. The cast to long is there because iterator offsets are signed.
  WriteBytes("cut.png", std::vector<uint8_t>(png.begin(), png.begin() + long(png.size() / 3)));
  WriteBytes("text.png", {'h', 'e', 'l', 'l', 'o'});
  FIBITMAP* deep = FreeImage_AllocateT(FIT_RGBA16, 8, 8);
  ASSERT_TRUE(FreeImage_Save(FIF_PNG, deep, (mFolder + "deep.png").c_str(), 0));
  FreeImage_Unload(deep);

  const std::string openText = "' (file failed to open or maybe no longer exists).";
  struct TCase {
    std::string mName;
    // Starts with the quote that closes the path, because the expected message is put together as
    // prefix, path, suffix.
    std::string mSuffix;
  };
  for (const TCase& testCase : std::vector<TCase>{
           {"icon.gif", "' (unsupported file format)."},
           {"missing.png", openText},
           {"cut.png", openText},
           {"text.png", openText},
           {"deep.png", "' (only 32bit RGBA images or any other format without alpha mask are supported)."}}) {
    const std::string path = mFolder + testCase.mName;
    EXPECT_EQ(LoadError(path), "Failed to load bitmap '" + path + testCase.mSuffix);
  }
  // A refused file must leave no entry behind, or a later load of the same path could be answered
  // from it.
  EXPECT_EQ(Port().CachedImageCount(), 0u);
}

// Follows the decode counter through repeated loads: it rises when a file is really decoded and
// stands still when the cache answers.
TEST_F(ImageImportTest, SmallImagesAreCachedByTheirExactPath) {
  const std::string lower = WriteImage("icon.png", 24, 24, true);
  // Same name but for the case, and without alpha. If the cache compared paths without regard to
  // case, the load of this file would come back with the other file's mask.
  const std::string upper = WriteImage("ICON.png", 24, 24, false);
  const std::string large = WriteImage("large.png", 40, 40, true);

  Load(lower);
  EXPECT_EQ(Port().CachedImageCount(), 1u);
  const TPtr<TSurface> again = Load(lower);
  EXPECT_EQ(Port().DecodeCount(), 1) << "the second load copies the cached rows";
  ASSERT_NE(again->AlphaMask(), nullptr) << "with the cached mask";
  // (3 + 4) * 5 = 35, and the colour is (3 * 9, 4 * 7, 100). A cached copy must match the decoded
  // file in mask and pixels alike.
  EXPECT_EQ(static_cast<const TPixelCopyAlphaMask*>(again->AlphaMask())->ByteAt({3, 4}), 35);
  EXPECT_EQ(static_cast<TPixelCopySurface&>(*again).GetPixelAt({3, 4}), TColor(27, 28, 100));

  EXPECT_EQ(Load(upper)->AlphaMask(), nullptr) << "another file, not the cached one";
  EXPECT_EQ(Port().DecodeCount(), 2);
  Load(large);
  Load(large);
  // Two decodes for the two small files and two more for the large one, whose second load decodes
  // again. The cache count therefore stays at 2.
  EXPECT_EQ(Port().DecodeCount(), 4) << "1600 pixels are never cached";
  EXPECT_EQ(Port().CachedImageCount(), 2u);

  Port().FlushImageCaches();
  EXPECT_EQ(Port().CachedImageCount(), 0u);
  TGraphPortPrefs::Instance()->mUIScaleFactor.SetValue(TGraphPort::kScale200);
  // The explicit flush above is the first one counted and the change of scale the second, so the
  // preference must reach the port without another call.
  EXPECT_EQ(Port().FlushCount(), 2) << "a new UI scale flushes the caches";
}

// The order of loads is the point here: the load that ignores alpha comes first, so the cache
// entry it makes has no mask to offer to the next one.
TEST_F(ImageImportTest, AnImageCachedWithoutItsAlphaIsDecodedAgainForItsMask) {
  const std::string icon = WriteImage("badge.png", 16, 16, true);
  EXPECT_EQ(Load(icon, true)->AlphaMask(), nullptr);
  const TPtr<TSurface> withMask = Load(icon, false);
  ASSERT_NE(withMask->AlphaMask(), nullptr) << "the mask is not silently dropped";
  // (2 + 2) * 5 = 20, so the mask comes from the file and is not a uniform stand-by.
  EXPECT_EQ(static_cast<const TPixelCopyAlphaMask*>(withMask->AlphaMask())->ByteAt({2, 2}), 20);
  // The second load had to decode again. The two loads after it, one of each kind, leave the
  // counter at 2.
  EXPECT_EQ(Port().DecodeCount(), 2);
  ASSERT_NE(Load(icon, false)->AlphaMask(), nullptr);
  EXPECT_EQ(Load(icon, true)->AlphaMask(), nullptr);
  EXPECT_EQ(Port().DecodeCount(), 2) << "now the cache holds the mask for both kinds of load";
}

// Covers an image without alpha, one smaller than the surface and one larger than it. Image and
// surface sizes differ in each case, so scaling the image to fit would give wrong values.
TEST_F(ImageImportTest, AlphaMasksLoadFromTheImagesMaskOrBrightnessOverTheOverlapOnly) {
  struct TCase {
    const char* mName;
    TPointT<int> mImageSize;
    bool mWithAlpha;
    TPointT<int> mSurfaceSize;
  };
  for (const TCase& c : std::vector<TCase>{{"grey.png", {24, 24}, false, {30, 20}},
                                           {"small.png", {10, 6}, true, {16, 16}},
                                           {"big.png", {40, 40}, true, {8, 8}}}) {
    SCOPED_TRACE(c.mName);
    const std::string path = WriteImage(c.mName, c.mImageSize.mX, c.mImageSize.mY, c.mWithAlpha);
    const TPtr<TSurface> surface = Port().CreateOffscreenSurface(c.mSurfaceSize, 0, nullptr);
    ASSERT_TRUE(surface);
    surface->LoadAlphaMask(TString(path.c_str(), TString::kEncodingUtf8));
    const auto* mask = dynamic_cast<const TPixelCopyAlphaMask*>(surface->AlphaMask());
    ASSERT_NE(mask, nullptr);
    ASSERT_EQ(mask->Size(), c.mSurfaceSize) << "the mask has this surface's size, not the image's";
    for (int y = 0; y < c.mSurfaceSize.mY; ++y) {
      for (int x = 0; x < c.mSurfaceSize.mX; ++x) {
        // Surface pixels that the image does not reach are fully opaque. In the first case a 24 x
        // 24 image meets a 30 x 20 surface, so columns 24 to 29 expect 255 and image rows 20 to 23
        // are never used.
        int expected = 255;
        if (x < c.mImageSize.mX && y < c.mImageSize.mY) {
          // The image's alpha, or its pixel's (r + g + b) div 3 (r = 9x, g = 7y, b = 100).
          expected = c.mWithAlpha ? (x + y) * 5 : (x * 9 + y * 7 + 100) / 3;
        }
        // For the image without alpha, (3, 2) gives (27 + 14 + 100) / 3 = 47; with alpha, (4, 5)
        // gives 45. ASSERT stops at the first wrong pixel instead of reporting hundreds.
        ASSERT_EQ(mask->ByteAt({x, y}), expected) << x << "," << y;
      }
    }
  }
}

// A failed mask load must change nothing, so the test compares both the mask object and its
// content with what was there before.
TEST_F(ImageImportTest, AnUnreadableAlphaMaskFileKeepsTheOldMask) {
  const TPtr<TSurface> surface = Port().CreateOffscreenSurface({6, 6}, 0, nullptr);
  ASSERT_TRUE(surface);
  surface->CreateAlphaMask(0.25f);
  // Kept as an address on purpose: it shows that the surface still holds the very same mask, not a
  // rebuilt equal one.
  const TAlphaMask* before = surface->AlphaMask();
  WriteBytes("mask.png", {'n', 'o', 't', ' ', 'p', 'n', 'g'});
  for (const std::string& name : {std::string("mask.png"), std::string("missing.png")}) {
    const std::string path = mFolder + name;
    try {
      surface->LoadAlphaMask(TString(path.c_str(), TString::kEncodingUtf8));
      // Reached when the load throws nothing. Without this line such a load could pass unnoticed
      // by the message check.
      ADD_FAILURE() << name << " loaded";
    } catch (const TReadableException& exception) {
      EXPECT_EQ(exception.Message().ToStdString(TString::kEncodingUtf8),
                "Failed to load bitmap '" + path + "' (file failed to open or maybe no longer exists).");
    }
    EXPECT_EQ(surface->AlphaMask(), before) << name;
    // 0.25 * 255 = 63.75, cut to 63.
    EXPECT_EQ(static_cast<const TPixelCopyAlphaMask*>(surface->AlphaMask())->ByteAt({5, 5}), 63) << name;
  }
}

// The size limits must act on what the header claims, before memory is asked for. Each refusal is
// matched against the size text, so a failure for some other reason, such as missing pixel data,
// does not count.
TEST_F(ImageImportTest, AHeaderClaimingAHugeSizeIsRefusedBeforeDecoding) {
  // 57 bytes of a BMP that claims 40,705 x 196,613 pixels (tens of gigabytes when decoded).
  const std::vector<uint8_t> bomb = {
      0x42, 0x4d, 0xc2, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x36, 0x00, 0x00, 0x00, 0x28,
      0x00, 0x00, 0x00, 0x01, 0x9f, 0x00, 0x00, 0x05, 0x00, 0x03, 0x00, 0x01, 0x00, 0x20, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x75, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0a, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x0a, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  // The second number is 8192 x 8192. Both limits apply, so an image may pass on its sides and
  // still fail on its pixel count.
  const std::string tooLarge = "' (the image is too large: more than 16384 pixels a side or 67108864 pixels).";
  try {
    Port().LoadImageSurfaceFromMemory(bomb.data(), bomb.size(), TString(u"bomb.bmp"), false);
    ADD_FAILURE() << "loaded";
  } catch (const TReadableException& exception) {
    // For a load from memory, the name passed in stands in the message where a file's path would
    // be.
    EXPECT_EQ(exception.Message().ToStdString(TString::kEncodingUtf8), "Failed to load bitmap 'bomb.bmp" + tooLarge);
  }
  WriteBytes("bomb.bmp", bomb);
  EXPECT_EQ(LoadError(mFolder + "bomb.bmp"), "Failed to load bitmap '" + mFolder + "bomb.bmp" + tooLarge);

  // The limit itself loads; one pixel more is refused, from a file as from memory.
  FIBITMAP* widest = FreeImage_Allocate(TPixelCopyGraphPort::kImageSideLimit, 1, 24);
  // One pixel wider than the limit, while its pixel count stays far below the other limit, so the
  // side check alone must refuse it.
  FIBITMAP* wider = FreeImage_Allocate(TPixelCopyGraphPort::kImageSideLimit + 1, 2, 24);
  ASSERT_TRUE(FreeImage_Save(FIF_PNG, widest, (mFolder + "widest.png").c_str(), 0));
  ASSERT_TRUE(FreeImage_Save(FIF_PNG, wider, (mFolder + "wider.png").c_str(), 0));
  // The same bitmap as a TIFF, so the limit is tried in another format as well as from another
  // source.
  const std::vector<uint8_t> widerBytes = ImportEncoded(wider, FIF_TIFF);
  FreeImage_Unload(widest);
  FreeImage_Unload(wider);
  EXPECT_EQ(Load(mFolder + "widest.png")->Size(), TPointT<int>(TPixelCopyGraphPort::kImageSideLimit, 1));
  EXPECT_EQ(LoadError(mFolder + "wider.png"), "Failed to load bitmap '" + mFolder + "wider.png" + tooLarge);
  EXPECT_THROW(Port().LoadImageSurfaceFromMemory(widerBytes.data(), widerBytes.size(), TString(u"wider.tif"), false),
               TReadableException);

  // Sides within the limit, but more pixels than 8192 x 8192: a BMP header with no pixels.
  for (const TPointT<int>& size : {TPointT<int>(8193, 8192), TPointT<int>(16384, 16384)}) {
    // A BMP begins with a 14-byte file header and a 40-byte info header, 54 bytes together. Fields
    // not set below stay zero, which includes the compression field: uncompressed.
    std::vector<uint8_t> header(54, 0);
    // Writes the value low byte first, as BMP needs, whatever the byte order of the machine: 8193
    // (0x2001) becomes 01 20 00 00.
    const auto put32 = [&header](size_t at, uint32_t value) {
      for (size_t i = 0; i < 4; ++i) {
        header[at + i] = uint8_t(value >> (8 * i));
      }
    };
    header[0] = 'B';
    header[1] = 'M';
    // File size, offset of the pixels and size of the info header, then width and height. The
    // pixel offset equals the file size, so the pixels would start where the data ends.
    put32(2, 54);
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(size.mX));
    put32(22, uint32_t(size.mY));
    // One colour plane, and 24 bits a pixel below. Both fields are 16 bits wide, but these values
    // fit their low bytes.
    header[26] = 1;
    header[28] = 24;
    try {
      Port().LoadImageSurfaceFromMemory(header.data(), header.size(), TString(u"many.bmp"), false);
      ADD_FAILURE() << size.mX << " x " << size.mY << " loaded";
    } catch (const TReadableException& exception) {
      // 8193 x 8192 is 67,117,056 pixels, 8192 over the limit, and 16384 x 16384 is four times the
      // limit with both sides just allowed.
      EXPECT_EQ(exception.Message().ToStdString(TString::kEncodingUtf8), "Failed to load bitmap 'many.bmp" + tooLarge);
    }
  }
  EXPECT_EQ(Port().CachedImageCount(), 0u);
}

// Damages valid files in repeatable ways and accepts two outcomes: a surface with a width, or a
// readable exception that names the image. Any other exception fails the test.
TEST_F(ImageImportTest, CorruptedImagesAreRefusedOrLoadedNeverMisread) {
  const std::vector<std::pair<const char*, FREE_IMAGE_FORMAT>> formats = {
      {"seed.png", FIF_PNG}, {"seed.bmp", FIF_BMP}, {"seed.jpg", FIF_JPEG}, {"seed.tif", FIF_TIFF}};
  int refused = 0;
  int loaded = 0;
  for (const auto& [name, format] : formats) {
    // Only the PNG and the TIFF carry alpha. The odd width makes a 24-bit row 51 bytes long, which
    // a BMP pads to 52, so row padding is exercised too.
    FIBITMAP* bitmap = ImportTestBitmap(17, 9, format == FIF_PNG || format == FIF_TIFF);
    const std::vector<uint8_t> valid = ImportEncoded(bitmap, format);
    FreeImage_Unload(bitmap);
    // Makes sure that the fixed lengths 0, 1 and 8 below really cut the file short.
    ASSERT_GT(valid.size(), 64u) << name;
    // The undamaged file comes first, followed by 6 truncations and 24 copies with flipped bits:
    // 31 variants for each format.
    std::vector<std::vector<uint8_t>> variants = {valid};
    for (const size_t length : {size_t(0), size_t(1), size_t(8), valid.size() / 10, valid.size() / 2,
                                valid.size() - 1}) {
      variants.emplace_back(valid.begin(), valid.begin() + long(length));
    }
    // Set anew for each format, so the flips of one format do not depend on the formats before it
    // and a failing variant number can be reproduced.
    uint32_t seed = 12345;
    for (int flip = 0; flip < 24; ++flip) {
      std::vector<uint8_t> flipped = valid;
      // One to four flips, by turns. Two flips may hit the same bit and cancel out, which merely
      // gives a less damaged file.
      for (int bit = 0; bit < 1 + flip % 4; ++bit) {
        // A linear congruential step; unsigned overflow wraps by definition. The position comes
        // from bit 8 upwards and the bit number from bits 4 to 6, leaving out the lowest bits,
        // which repeat soonest in such a generator.
        seed = seed * 1103515245u + 12345u;
        const size_t at = (seed >> 8) % flipped.size();
        flipped[at] ^= uint8_t(1u << ((seed >> 4) & 7));
      }
      variants.push_back(std::move(flipped));
    }
    for (size_t i = 0; i < variants.size(); ++i) {
      try {
        const TPtr<TSurface> surface =
            Port().LoadImageSurfaceFromMemory(variants[i].data(), variants[i].size(), TString(name), false);
        ASSERT_TRUE(surface) << name << " variant " << i;
        EXPECT_GT(surface->Size().mX, 0);
        ++loaded;
      } catch (const TReadableException& exception) {
        EXPECT_NE(exception.Message().ToStdString(TString::kEncodingUtf8).find(name), std::string::npos);
        ++refused;
      }
    }
    // After all the damaged variants the valid file must still load at its full size, so no
    // failure has upset the port.
    EXPECT_EQ(Port().LoadImageSurfaceFromMemory(valid.data(), valid.size(), TString(name), false)->Size(),
              TPointT<int>(17, 9))
        << name;
  }
  EXPECT_GT(refused, 0);
  // The four undamaged files account for 4, so at least one damaged variant must have loaded as
  // well. Otherwise the loop would have tried refusals only.
  EXPECT_GT(loaded, 4);
}

// Rectangles are x, y, width, height. The far edge counts as touched: {0, 0, 10, 4} marks columns
// 0 to 10 and rows 0 to 4, and row 4 lies in the second band, hence {0, 0, 11, 8}.
TEST(DirtyScanlinesTest, BandsOfFourRowsMergeIntoRectangles) {
  struct TCase {
    const char* mName;
    TRectT<int> mArea;
    std::vector<TRectT<int>> mAdded;
    std::deque<TRectT<int>> mCollected;
  };
  const std::vector<TCase> cases = {
      {"an edge also marks the next band", {0, 0, 100, 100}, {{0, 0, 10, 4}}, {{0, 0, 11, 8}}},
      {"cut to the area", {0, 0, 8, 6}, {{0, 0, 10, 4}}, {{0, 0, 8, 6}}},
      {"height 10 pads to 12, cut back", {0, 0, 50, 10}, {{2, 6, 3, 5}}, {{2, 4, 4, 6}}},
      {"runs of bands", {0, 0, 64, 64}, {{0, 0, 4, 2}, {30, 33, 2, 2}}, {{0, 0, 5, 4}, {30, 32, 3, 4}}},
      {"bands join, extents widen", {0, 0, 64, 64}, {{0, 0, 4, 2}, {10, 4, 2, 2}}, {{0, 0, 13, 8}}},
      {"outside the area: clamped onto its corner", {0, 0, 20, 20}, {{-50, -50, 10, 10}}, {{0, 0, 1, 4}}},
  };
  // In the padded case, {2, 6, 3, 5} marks columns 2 to 5 and rows 6 to 11, which are the bands at
  // 4 and 8. They merge into rows 4 to 11 and are cut at height 10, leaving {2, 4, 4, 6}.
  for (const TCase& testCase : cases) {
    TDirtyScanlines dirty(testCase.mArea);
    for (const TRectT<int>& rect : testCase.mAdded) {
      dirty.AddRect(rect);
    }
    // The list starts with a rectangle that no case expects, so collecting must replace the old
    // content and not append to it.
    std::deque<TRectT<int>> collected = {{1, 1, 1, 1}};
    dirty.CollectRects(collected);
    EXPECT_EQ(collected, testCase.mCollected) << testCase.mName;
  }
  TDirtyScanlines ten({0, 0, 50, 10});
  EXPECT_EQ(ten.PaddedHeight(), 12);
  // One band more than the 12 / 4 = 3 that the padded height holds.
  EXPECT_EQ(ten.BandCount(), 4);
  EXPECT_FALSE(ten.IsDirty());
  ten.AddPoint({7, 9});
  EXPECT_TRUE(ten.IsDirty());
  ten.Clear();
  EXPECT_FALSE(ten.IsDirty()) << "nothing collected, nothing dirty";
  // Points and rectangles differ here: a rectangle outside the area is clamped onto it and marks a
  // band, as the last case above shows, while this point marks nothing.
  ten.AddPoint({7, 40});
  EXPECT_FALSE(ten.IsDirty()) << "a point below the area is ignored";
}

}  // namespace
