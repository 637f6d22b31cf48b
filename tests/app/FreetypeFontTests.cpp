/*
 * Checks how font files are found, opened and sized, and how glyphs are rendered and cached. The
 * fixture points fontconfig at a configuration holding the DejaVu folder alone, so family lookups
 * and fallback faces do not depend on the other fonts of the machine. Because a loaded
 * configuration is kept, it must be forgotten after each switch of the environment variable. Files
 * are damaged on purpose to show that loading ends in a readable error or a usable font. The glyph
 * tests look at cached entries, the rasterised count and the log to tell a fresh rendering from a
 * reused one.
 */
#include "app/graphics/fonts/FontResolution.h"
#include "app/graphics/fonts/FreetypeFont.h"
#include "app/graphics/fonts/FreetypeLibrary.h"
#include "app/graphics/port/GraphPortPrefs.h"
#include "base/folders/KnownFolders.h"
#include "base/text/ReadableException.h"

#include "tests/app/AppTestSupport.h"
#include "tests/app/FakeGraphPort.h"
#include "tests/base/EnvironmentSupport.h"
#include "tests/base/ThreadSystemFixture.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The closing slash matters, since file names are appended directly. The next constant is built
// from this one at start-up, so this one has to be defined first.
const std::string kDejaVuFolder = "/usr/share/fonts/truetype/dejavu/";
const std::string kDejaVuSans = kDejaVuFolder + "DejaVuSans.ttf";
// In DejaVu Sans Mono, not in DejaVu Sans.
constexpr char16_t kMonoOnlyCharacter = 0x2312;
// In no DejaVu font.
constexpr char16_t kCjkCharacter = 0x4E2D;

std::string FontUtf8(const TString& text) { return text.ToStdString(TString::kEncodingUtf8); }

// A fixed font configuration: the DejaVu fonts alone, with a cache of the test's own.
class FreetypeFontTest : public AppFrameworkTest {
protected:
  void SetUp() override {
    AppFrameworkTest::SetUp();
    StartWindowing();
    mFolder = SettingsFolder() + "fonts/";
    // Creates the fonts folder along with its cache folder, so it must come before the two
    // configuration files are written there.
    std::filesystem::create_directories(mFolder + "cache");
    WriteTextFile(mFolder + "fonts.conf", "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                                          "<fontconfig><dir>" + kDejaVuFolder + "</dir><cachedir>" + mFolder +
                                              "cache</cachedir></fontconfig>\n");
    WriteTextFile(mFolder + "empty.conf",
                  "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig></fontconfig>\n");
    // The variable is set first and the old configuration dropped second, so that the next lookup
    // reads the new file.
    mConfigFile = std::make_unique<TScopedVariable>("FONTCONFIG_FILE", mFolder + "fonts.conf");
    ForgetFontConfiguration();
  }
  void TearDown() override {
    TGraphPort::DestroyInstance();
    // Drops the configuration read from this test's folder, so that the next test does not go on
    // resolving fonts with it.
    ForgetFontConfiguration();
    mConfigFile.reset();
    AppFrameworkTest::TearDown();
  }

  static TPtr<TFreetypeFont> FromFile(const std::string& path, TPointT<int> size, bool scalesWithUI = false) {
    return TPtr<TFreetypeFont>(
        new TFreetypeFont(TString(path.c_str(), TString::kEncodingUtf8), size, 0.0f, true, false, scalesWithUI));
  }
  // Turns a refused font into its message, so that a test can compare the whole text. A font that
  // loads gives "no error", which then shows up in the failed comparison; other exception types
  // pass through and fail the test.
  static std::string ConstructionError(const std::string& path) {
    try {
      FromFile(path, {12, 12});
    } catch (const TReadableException& exception) {
      return FontUtf8(exception.Message());
    }
    return "no error";
  }
  void CopyBytes(const std::string& from, const std::string& to, size_t count) {
    std::ifstream in(from, std::ios::binary);
    std::vector<char> bytes(count);
    in.read(bytes.data(), std::streamsize(count));
    // Writes as many bytes as were really read, so a source shorter than count is copied whole
    // without a tail of zeros.
    std::ofstream(to, std::ios::binary).write(bytes.data(), in.gcount());
  }

  std::string mFolder;
  std::unique_ptr<TScopedVariable> mConfigFile;
};

TEST_F(FreetypeFontTest, FamiliesResolveThroughFontconfig) {
  struct TCase {
    const char* mFamily;
    bool mBold;
    bool mItalic;
    const char* mFile;  // null: any existing file
  };
  // The first four must land on exact files, bold and italic picking their own. No Arial lies in
  // the configured folder, so that lookup can only end in a substitute, and which one is left
  // open.
  for (const TCase& testCase : std::vector<TCase>{{"DejaVu Sans", false, false, "DejaVuSans.ttf"},
                                                  {"DejaVu Sans", true, false, "DejaVuSans-Bold.ttf"},
                                                  {"DejaVu Sans", false, true, "DejaVuSans-Oblique.ttf"},
                                                  {"DejaVu Sans Mono", false, false, "DejaVuSansMono.ttf"},
                                                  {"Arial", false, false, nullptr}}) {
    const TFontFileLocation location =
        ResolveFontFile({TString(testCase.mFamily), TString(testCase.mFamily), TString(), testCase.mBold,
                         testCase.mItalic});
    const std::string path = FontUtf8(location.mPath);
    if (testCase.mFile) {
      EXPECT_EQ(path, kDejaVuFolder + testCase.mFile) << testCase.mFamily;
    } else {
      EXPECT_TRUE(std::filesystem::exists(path)) << "a substitute is accepted: '" << path << "'";
    }
    EXPECT_EQ(location.mFaceIndex, 0);
  }

  const TScopedVariable empty("FONTCONFIG_FILE", mFolder + "empty.conf");
  // Without this the DejaVu configuration would still answer, and the lookup would succeed instead
  // of giving an empty path.
  ForgetFontConfiguration();
  const TLogRecorder log;
  EXPECT_TRUE(ResolveFontFile({TString(u"DejaVu Sans"), TString(u"DejaVu Sans"), TString(), false, false})
                  .mPath.IsEmpty());
  // Stops the test if the count is off, since the next line reads the first entry. Exactly one
  // line also means that a failed lookup is reported once.
  ASSERT_EQ(log.Recorded().size(), 1u);
  EXPECT_EQ(log.Recorded()[0].second, u"EnumFontFamilies for font family 'DejaVu Sans' failed");
  ForgetFontConfiguration();
}

TEST_F(FreetypeFontTest, SizesFollowTheRequestAndTheUiScale) {
  TFakeGraphPort::Create();
  TGraphPortPrefs::Instance()->mUIScaleFactor.SetValue(TGraphPort::kScale150);

  const TPtr<TFreetypeFont> scaled = FromFile(kDejaVuSans, {10, 10}, true);
  // The face is set to 10 * 1.5 = 15 pixels per em, while Width() and Height() still report the 10
  // that was asked for.
  EXPECT_EQ(scaled->MainFace()->size->metrics.x_ppem, 15);
  EXPECT_EQ(scaled->MainFace()->size->metrics.y_ppem, 15);
  EXPECT_EQ(scaled->Width(), 10.0f) << "the unscaled size";
  EXPECT_EQ(scaled->Height(), 10.0f);

  const TPtr<TFreetypeFont> unscaled = FromFile(kDejaVuSans, {10, 10}, false);
  EXPECT_EQ(unscaled->MainFace()->size->metrics.y_ppem, 10);

  // A negative width counts as not given and takes over the height, so {-1, 12} becomes 12 by 12.
  const TPtr<TFreetypeFont> oneGiven = FromFile(kDejaVuSans, {-1, 12});
  EXPECT_EQ(oneGiven->Width(), 12.0f);
  EXPECT_EQ(oneGiven->MainFace()->size->metrics.x_ppem, 12);
  EXPECT_EQ(oneGiven->MainFace()->size->metrics.y_ppem, 12);

  // Neither given: the face's own size, which a scalable face does not have before one is set
  // (its line height is 0): refused instead of a font of no pixels.
  try {
    FromFile(kDejaVuSans, {-1, -1});
    ADD_FAILURE() << "a font of no pixels was made";
  } catch (const TReadableException& exception) {
    EXPECT_EQ(FontUtf8(exception.Message()), "Failed to set the font size for font: '" + kDejaVuSans + "'!");
  }
  EXPECT_EQ(FontUtf8(oneGiven->FontFilePath()), kDejaVuSans);
}

TEST_F(FreetypeFontTest, RelativePathsAreBelowTheSkinFolder) {
  const std::string resources = mFolder + "resources/";
  std::filesystem::create_directories(resources + "Skin/Fonts");
  std::filesystem::copy_file(kDejaVuSans, resources + "Skin/Fonts/DejaVuSans.ttf");
  // Put in place before the font is made, because relative paths are looked up in the Skin folder
  // below this directory.
  const TScopedVariable resourceFolder(kResourceDirectoryVariable, resources);

  const TPtr<TFreetypeFont> font = FromFile("Fonts/DejaVuSans.ttf", {12, 12});
  EXPECT_EQ(FontUtf8(font->FontFilePath()), "Fonts/DejaVuSans.ttf") << "the path as given";
  // The message names the full path that was tried, whereas FontFilePath() above returns the short
  // one it was given.
  EXPECT_EQ(ConstructionError("Fonts/Missing.ttf"),
            "The font file '" + resources + "Skin/Fonts/Missing.ttf' does not exist.");
}

TEST_F(FreetypeFontTest, BrokenFontFilesGiveFreetypesTextAndNoFont) {
  WriteTextFile(mFolder + "notes.ttf", "these are notes, not a font\n");
  // The first 600 bytes keep the file's signature but lose most of its tables, so this copy fails
  // later in loading than the plain text file does.
  CopyBytes(kDejaVuSans, mFolder + "cut.ttf", 600);
  EXPECT_EQ(ConstructionError(mFolder + "notes.ttf"),
            "Failed to initialize the font file: '" + mFolder + "notes.ttf' (Error: unknown file format)!");
  const std::string cut = ConstructionError(mFolder + "cut.ttf");
  // rfind with position 0 is a test for the beginning of the text. FreeType's own wording after
  // "Error: " is left open for this file.
  EXPECT_EQ(cut.rfind("Failed to initialize the font file: '" + mFolder + "cut.ttf' (Error: ", 0), 0u) << cut;
  EXPECT_EQ(ConstructionError(kDejaVuSans + ".missing"), "The font file '" + kDejaVuSans + ".missing' does not exist.");

  // Corrupted copies of a real font: refused with a text, or a font that renders; never a crash.
  std::ifstream in(kDejaVuSans, std::ios::binary);
  const std::vector<char> original((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A fixed start value makes the damage the same in each run, so a failing variant can be
  // repeated.
  uint32_t seed = 99;
  int refused = 0;
  for (int variant = 0; variant < 24; ++variant) {
    std::vector<char> bytes = original;
    // Every third variant is cut short as well. Variant 0 keeps 99 bytes, as the seed is still 99,
    // and then gets one flipped bit.
    if (variant % 3 == 0) {
      bytes.resize(size_t(seed % bytes.size()));
    }
    for (int flip = 0; flip < 1 + variant % 5; ++flip) {
      seed = seed * 1664525u + 1013904223u;
      // Mostly in the tables' directory and the first tables, where a flip matters most.
      const size_t span = variant % 2 ? bytes.size() : std::min<size_t>(bytes.size(), 4096);
      // A cut can leave no bytes at all, and the modulo below would then divide by zero.
      if (span > 0) {
        // Bits 3 to 5 of the seed choose the bit to flip and the bits from 7 up choose the byte,
        // so the two choices do not share any bits.
        bytes[(seed >> 7) % span] ^= char(1 << ((seed >> 3) & 7));
      }
    }
    const std::string path = mFolder + "corrupt" + std::to_string(variant) + ".ttf";
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    try {
      const TPtr<TFreetypeFont> font = FromFile(path, {12, 12});
      // Damage in the glyph data may not show while the font is opened, so a font that loads must
      // also render a few characters, both filled and outlined.
      for (const char16_t character : std::u16string(u"Ag%\u00e9")) {
        font->CachedGlyph(character, 0);
        font->CachedGlyph(character, 1);
      }
    } catch (const TReadableException& exception) {
      EXPECT_NE(FontUtf8(exception.Message()).find(path), std::string::npos);
      ++refused;
    }
  }
  EXPECT_GT(refused, 0);
}

TEST_F(FreetypeFontTest, AMissingCharacterComesFromAFallbackFaceOnTheMainBaseline) {
  const TPtr<TFreetypeFont> font = FromFile(kDejaVuSans, {14, 14});
  const TLogRecorder log;
  // This reference is read again after another glyph has been added, so the cache must not move
  // its entries as it grows.
  const TFreetypeFont::TCachedGlyph& letter = font->CachedGlyph(u'A', 0);
  EXPECT_EQ(letter.mFace, font->MainFace());
  const TFreetypeFont::TCachedGlyph& arc = font->CachedGlyph(kMonoOnlyCharacter, 0);
  ASSERT_NE(arc.mFace, nullptr);
  EXPECT_NE(arc.mFace, font->MainFace()) << "rendered by a fallback face";
  EXPECT_STREQ(arc.mFace->family_name, "DejaVu Sans Mono");
  EXPECT_EQ(arc.mBaseline, letter.mBaseline) << "on the main face's baseline";
  EXPECT_FALSE(arc.mPixels.empty());
  EXPECT_EQ(font->FallbackFaceCount(), 1u);
  bool tried = false;
  // Arial Unicode MS is not in the configured folder, so the log is the only trace that it was
  // tried before DejaVu Sans Mono took over.
  for (const auto& [category, text] : log.Recorded()) {
    tried = tried || text == u"Trying to load Fallbackfont: 'Arial Unicode MS' (PS-Name: '')...";
  }
  EXPECT_TRUE(tried) << "the preferred families come first";

  // Another outline width asks for a new glyph, so the fallback face is needed again, and it must
  // not be loaded a second time.
  font->CachedGlyph(kMonoOnlyCharacter, 2);
  EXPECT_EQ(font->FallbackFaceCount(), 1u) << "the loaded fallback face serves again";
}

TEST_F(FreetypeFontTest, ACharacterInNoFaceIsTheMainFacesMissingGlyphBoxCachedOncePerOutlineWidth) {
  // Width and height differ so that the advance of 11 expected below can only come from the width.
  const TPtr<TFreetypeFont> font = FromFile(kDejaVuSans, {11, 13});
  const TFreetypeFont::TCachedGlyph& missing = font->CachedGlyph(kCjkCharacter, 0);
  EXPECT_EQ(missing.mFace, font->MainFace());
  EXPECT_FALSE(missing.mPixels.empty()) << "the box is drawn";
  // Glyph index 0 is the face's box for missing characters. Loading it directly gives the advance
  // to compare with, in 64ths of a pixel: 448 would mean 7.0.
  ASSERT_EQ(FT_Load_Glyph(font->MainFace(), 0, FT_LOAD_DEFAULT), 0);
  EXPECT_EQ(missing.mAdvanceX, float(font->MainFace()->glyph->advance.x) / 64.0f)
      << "advances as the box does";
  const TFreetypeFont::TCachedGlyph& other = font->CachedGlyph(char16_t(0xFFFF), 0);
  EXPECT_EQ(other.mPixels, missing.mPixels) << "every such character draws the same box";
  const TFreetypeFont::TCachedGlyph& control = font->CachedGlyph(u'\r', 0);
  EXPECT_TRUE(control.mPixels.empty()) << "a control character draws nothing";
  EXPECT_EQ(control.mAdvanceX, 11.0f) << "and advances by the font's width";
  // Taken after all three characters above were requested, so from here on only a new pair of
  // character and outline width may raise it.
  const int rendered = font->RasterisedGlyphCount();
  font->CachedGlyph(kCjkCharacter, 0);
  EXPECT_EQ(font->RasterisedGlyphCount(), rendered) << "cached";
  font->CachedGlyph(kCjkCharacter, 1);
  EXPECT_EQ(font->RasterisedGlyphCount(), rendered + 1) << "another outline width is another glyph";
}

// A copy of DejaVu Sans whose header claims 16 units per em instead of 2048: every glyph comes
// out 128 times its size (a 12-pixel "A" over a thousand pixels high).
std::string DamagedFontFile(const std::string& folder) {
  std::ifstream in(kDejaVuSans, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto word = [&](std::size_t at) {
    // Font files store numbers with the high byte first. The cast to uint8_t comes before widening
    // because char may be signed, and a byte of 0x80 or more would otherwise turn negative.
    return (unsigned(uint8_t(bytes[at])) << 8) | uint8_t(bytes[at + 1]);
  };
  const auto longWord = [&](std::size_t at) { return (word(at) << 16) | word(at + 2); };
  // The header holds the table count at byte 4 and is 12 bytes long. Records of 16 bytes follow,
  // each with a four-letter tag first and the table's offset at byte 8.
  const unsigned tables = word(4);
  for (unsigned table = 0; table < tables; ++table) {
    const std::size_t record = 12 + 16 * std::size_t(table);
    if (bytes.compare(record, 4, "head") == 0) {
      // The units per em lie 18 bytes into the "head" table. If "head" were the third record, it
      // would start at 12 + 16 * 2 = 44 and its offset would be read from byte 52.
      const std::size_t unitsPerEm = longWord(record + 8) + 18;
      // Writes 0 and 16, which is 16 with the high byte first. The table's checksum is left as it
      // was.
      bytes[unitsPerEm] = 0;
      bytes[unitsPerEm + 1] = 16;
    }
  }
  const std::string path = folder + "Damaged.ttf";
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

TEST_F(FreetypeFontTest, GlyphsOfADamagedFaceFarBeyondTheFontSizeAreNeitherRenderedNorDrawn) {
  const TPtr<TFreetypeFont> font = FromFile(DamagedFontFile(mFolder), {12, 12});
  // Makes sure that the damaged file still loads with the false value. Otherwise the empty glyphs
  // below could have some other cause.
  ASSERT_EQ(font->MainFace()->units_per_EM, 16);
  const TLogRecorder log;
  // Filled and outlined glyphs must both be refused, each with one log line, which makes the two
  // refusals counted below. Character 65 is the "A".
  for (const int outline : {0, 2}) {
    const TFreetypeFont::TCachedGlyph& glyph = font->CachedGlyph(u'A', outline);
    EXPECT_TRUE(glyph.mPixels.empty()) << outline;
    EXPECT_EQ(glyph.mRows, 0) << outline;
    EXPECT_EQ(glyph.mAdvanceX, 12.0f) << outline << ": the preset advance, not the damaged one";
  }
  int refused = 0;
  for (const auto& [category, text] : log.Recorded()) {
    refused += category == u"GraphPort" &&
               text == u"Refused a glyph far larger than the font's size (character 65).";
  }
  EXPECT_EQ(refused, 2);
  // The sound face at the same size keeps its glyphs.
  const TPtr<TFreetypeFont> sound = FromFile(kDejaVuSans, {12, 12});
  // The counterpart: the size limit must not catch an ordinary glyph, with or without an outline
  // of 2.
  EXPECT_FALSE(sound->CachedGlyph(u'A', 0).mPixels.empty());
  EXPECT_FALSE(sound->CachedGlyph(u'A', 2).mPixels.empty());
}

TEST_F(FreetypeFontTest, EveryGlyphIsRasterisedOncePerOutlineWidthAndCharacter) {
  const TPtr<TFreetypeFont> font = FromFile(kDejaVuSans, {12, 12});
  const std::u16string text = u"Hello, hello world";
  for (int redraw = 0; redraw < 3; ++redraw) {
    for (const char16_t character : text) {
      font->CachedGlyph(character, 0);
    }
  }
  // The text has 18 characters, so three rounds make 54 requests, but only 10 different
  // characters. The shortened string lists each of them once, with "H" and "h" apart.
  EXPECT_EQ(font->RasterisedGlyphCount(), int(std::u16string(u"Helo, hwrd").size()));
  const TFreetypeFont::TCachedGlyph& outlined = font->CachedGlyph(u'H', 1);
  const TFreetypeFont::TCachedGlyph& filled = font->CachedGlyph(u'H', 0);
  EXPECT_EQ(outlined.mOutline, 1);
  EXPECT_GT(outlined.mColumns, filled.mColumns) << "the stroke widens the glyph";
  // A stroke of 1 adds a row above the letter, which moves the baseline down by one within the
  // bitmap.
  EXPECT_EQ(outlined.mBaseline, filled.mBaseline + 1);
  // 2 is FreeType's FT_PIXEL_MODE_GRAY; a one-bit glyph would have mode 1.
  EXPECT_EQ(filled.mPixelMode, 2) << "grey levels when anti-aliased";
  EXPECT_GT(filled.mAdvanceX, 0.0f);
}

}  // namespace
