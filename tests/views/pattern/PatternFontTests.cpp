/*
 * Checks the pattern font from its settings file to the drawn cells. Settings are read when a
 * settings object is constructed, so tests arrange the user's and the skin's files before that or
 * before MakeFonts. MakeFonts then gives the master one font per size, and the pattern font paints
 * the glyphs of the current size into an atlas with one row per colour set. The atlas is built on
 * request, dropped when size, spacing or scale changes, and used as the source for drawn notes.
 * Counters for created fonts and atlas builds show that no work is repeated.
 */
#include "tests/support/GoldenImage.h"
#include "tests/views/pattern/PatternTestSupport.h"

#include "app/graphics/fonts/Font.h"
#include "app/graphics/port/GraphPortPrefs.h"

#include <cmath>
#include <filesystem>

namespace {

// The codes a bang signals after the attach call's 0.
class TCodeRecorder : public TGuiObject {
public:
  void OnSignal(TObservable*, int code) {
    if (code != 0) {
      mCodes.push_back(code);
    }
  }
  std::vector<int> mCodes;
};

class PatternFontTest : public PatternDrawingTest {
protected:
  // Works on the test's own resource folder. With no user file either, the built-in defaults are
  // what remains.
  void RemoveSkinConfig() { std::filesystem::remove(mResources + "Skin/Fonts/PatternConfig.xml"); }
  void WriteUserConfig(const std::string& text) {
    // The folder has to exist before the file can be written. Calling this when it is already
    // there does no harm.
    std::filesystem::create_directories(SettingsFolder() + "Fonts");
    WriteTextFile(SettingsFolder() + "Fonts/PatternConfig.xml", text);
  }
  // Holds just the Normal size, so a test can see what happens to the other three. The size is
  // text with the width first, such as "9,13".
  static std::string ConfigWithNormal(const std::string& fileName, const std::string& size) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PatternFontSettings doc_version=\"0\"><Normal><FileName>" +
           fileName + "</FileName><Size>" + size + "</Size><AntiAlias>true</AntiAlias></Normal></PatternFontSettings>\n";
  }
};

TEST_F(PatternFontTest, SettingsComeFromTheUserFileElseTheSkinsElseTheDefaults) {
  {
    // No user file exists yet, so the skin's is read. The braces end each settings object before
    // the files change for the next one.
    const TPtr<TPatternFontSettings> skin(new TPatternFontSettings());
    EXPECT_EQ(Utf8(TPatternFontSettings::ConfigFilePath()), mResources + "Skin/Fonts/PatternConfig.xml");
    for (int size = 0; size < 4; ++size) {
      EXPECT_EQ(Utf8(skin->Size(size).mFileName.Value()), "Fonts/DejaVuSansMono.ttf") << size;
      EXPECT_FALSE(skin->Size(size).mAntiAlias.Value());
    }
    EXPECT_LT(skin->mpSmall->mSize.Value().mY, skin->mpHuge->mSize.Value().mY);
  }
  // The user's file replaces the skin's as a whole. The big size, which it leaves out, comes back
  // with the built-in .fon name and not with the skin's DejaVuSansMono.
  WriteUserConfig(ConfigWithNormal("Fonts/DejaVuSans.ttf", "9,13"));
  {
    const TPtr<TPatternFontSettings> user(new TPatternFontSettings());
    EXPECT_EQ(Utf8(TPatternFontSettings::ConfigFilePath()), SettingsFolder() + "Fonts/PatternConfig.xml");
    EXPECT_EQ(Utf8(user->mpNormal->mFileName.Value()), "Fonts/DejaVuSans.ttf");
    EXPECT_EQ(user->mpNormal->mSize.Value(), TPointT<int>(9, 13));
    EXPECT_TRUE(user->mpNormal->mAntiAlias.Value());
    // Sizes the file leaves out keep their defaults.
    EXPECT_EQ(Utf8(user->mpBig->mFileName.Value()), "Fonts/PatternFont Big.fon");
  }
  std::filesystem::remove(SettingsFolder() + "Fonts/PatternConfig.xml");
  // With both files gone, the built-in names apply, with -1 by -1 as the size. A missing file is
  // normal and posts no status, unlike a broken one.
  RemoveSkinConfig();
  const TPtr<TPatternFontSettings> defaults(new TPatternFontSettings());
  const char* names[] = {"Fonts/PatternFont Small.fon", "Fonts/PatternFont.fon", "Fonts/PatternFont Big.fon",
                         "Fonts/PatternFont Huge.fon"};
  for (int size = 0; size < 4; ++size) {
    EXPECT_EQ(Utf8(defaults->Size(size).mFileName.Value()), names[size]);
    EXPECT_EQ(defaults->Size(size).mSize.Value(), TPointT<int>(-1, -1));
  }
  EXPECT_TRUE(mStatus.empty());
}

TEST_F(PatternFontTest, ABrokenConfigurationPostsAnErrorAndKeepsTheDefaults) {
  // The FileName element is never closed, so the XML isn't well formed. The "x" read before the
  // break must not end up in the settings: the normal size keeps its default file name.
  WriteUserConfig("<PatternFontSettings><Normal><FileName>x</Normal>");
  const TPtr<TPatternFontSettings> settings(new TPatternFontSettings());
  ASSERT_EQ(mStatus.size(), 1u);
  EXPECT_EQ(mStatus[0], "2 Failed to load the pattern font preferences file. Maybe the config file '" +
                            SettingsFolder() + "Fonts/PatternConfig.xml' is broken.\n\nPlease reinstall the "
                            "application...");
  EXPECT_EQ(Utf8(settings->mpNormal->mFileName.Value()), "Fonts/PatternFont.fon");
}

TEST_F(PatternFontTest, AFontThatDoesNotLoadGivesEverySizeTheMonospacedFontAndOneBox) {
  // Without the skin's file, the defaults name .fon files, and the first of them fails to load
  // here.
  RemoveSkinConfig();
  MakeFonts();
  // The first size fails; its size went to the engine as it stands.
  ASSERT_EQ(CountingPort().mRequestedSizes.size(), 1u);
  EXPECT_EQ(CountingPort().mRequestedSizes[0], TPointT<int>(-1, -1));
  EXPECT_TRUE(CountingPort().mRequestedScaling[0]);
  // One failure settles all four sizes: there is a single request and a single message box, not
  // one for each size.
  ASSERT_EQ(mBoxes.size(), 1u);
  EXPECT_EQ(mBoxes[0].rfind("Pattern font failed to load: The font file '", 0), 0u) << mBoxes[0];
  const TPtr<TFont> stock = CountingPort().Font(kFontRoleMonospaced);
  ASSERT_TRUE(stock);
  for (int size = 0; size < 4; ++size) {
    // The pointers are compared, so the sizes share the port's own monospaced font and not copies
    // of it.
    EXPECT_EQ(mMaster->FontOfSize(size).Get(), stock.Get()) << size;
  }
  EXPECT_EQ(mMaster->CurrentFont().Get(), stock.Get());
  EXPECT_GT(mMaster->CharWidth(), 1);
  // Still drawable.
  EXPECT_EQ(mFont->Atlas().Size().mX, 45 * A());
}

TEST_F(PatternFontTest, AtlasGeometryFollowsTheCellOfTheCurrentSize) {
  MakeFonts();
  // All four sizes are created at once, which is why changing the size later needs no new font.
  EXPECT_EQ(CountingPort().mFontCreations, 4);
  EXPECT_TRUE(mBoxes.empty());
  const TPtr<TFont> font = mMaster->CurrentFont();
  EXPECT_EQ(mMaster->CharWidth(), int(std::lround(font->MaxAdvanceWidth())));
  // The line height is rounded first and then reduced by 2. A face line height of 16.4 gives 16
  // and then 14. With the default spacing of 1 a row is 15 high, and a tall row 21.
  EXPECT_EQ(mMaster->CharHeight(), int(std::lround(font->FaceLineHeight())) - 2);
  EXPECT_EQ(A(), mMaster->CharWidth() + 1);
  EXPECT_EQ(H(), mMaster->CharHeight() + 1);
  EXPECT_FLOAT_EQ(mMaster->TallLineHeight(), float(H() + 6));
  // Must come before the first Atlas() call, since that call builds the atlas.
  EXPECT_FALSE(mFont->HasAtlas());
  const TPointT<int> size = mFont->Atlas().Size();
  // 45 glyphs across, 27 sets in normal rows and below them 6 sets in tall rows. With rows of 15
  // and 21 the height is 27 * 15 + 6 * 21 = 531.
  EXPECT_EQ(size, TPointT<int>(45 * A(), 27 * H() + 6 * (H() + 6)));
  ExpectSurfaceMatchesGoldenImage(mFont->Atlas(), "views/pattern_font_atlas");
}

TEST_F(PatternFontTest, GlyphIndexesAndNoteCells) {
  // Digits map to 0 to 9 and capitals to 10 to 35, so Z is 10 + 25. Other characters, lower case
  // included, fall back to index 0 and would draw as a zero.
  const std::pair<char16_t, int> indexes[] = {{u'0', 0}, {u'9', 9}, {u'A', 10}, {u'Z', 35},
                                              {u'a', 0}, {u'.', 0}, {u'#', 0},  {u' ', 0}};
  for (const auto& [character, index] : indexes) {
    EXPECT_EQ(TPatternFont::GlyphIndex(character), index) << char(character);
  }
  MakeFonts();
  struct TNoteCase {
    int mNote;
    int mGlyphs[3];
  };
  // A note splits into octave and semitone by 12. 63 is 5 * 12 + 3, so D, the sharp glyph 38 and
  // 5. 48 is 4 * 12, so C, the natural glyph 37 and 4. 119 is the last pitch, B in octave 9, and
  // 120 and 121 have glyphs of their own.
  const TNoteCase notes[] = {{120, {41, 42, 43}},
                             {121, {39, 39, 39}},
                             {63, {TPatternFont::GlyphIndex(u'D'), 38, 5}},
                             {48, {TPatternFont::GlyphIndex(u'C'), 37, 4}},
                             {119, {TPatternFont::GlyphIndex(u'B'), 37, 9}}};
  for (const TNoteCase& note : notes) {
    for (int set : {0, 9, 24}) {
      // A new canvas for each note and set keeps an earlier drawing from making a missing one look
      // right.
      TPtr<TSurface> canvas = Canvas(3 * A(), H());
      mFont->DrawNote(*canvas, {0, 0}, note.mNote, set);
      for (int cell = 0; cell < 3; ++cell) {
        EXPECT_EQ(Cell(*canvas, cell * A(), 0), AtlasCell(note.mGlyphs[cell], set))
            << "note " << note.mNote << " cell " << cell << " set " << set;
      }
    }
  }
  // The font drew: the cells of different glyphs differ, and the tall section holds them too.
  EXPECT_NE(AtlasCell(41, 0), AtlasCell(42, 0));
  EXPECT_NE(AtlasCell(TPatternFont::GlyphIndex(u'D'), 0), AtlasCell(5, 0));
  // Glyphs 42 and 43 look the same although they have separate indexes, so the note test can't
  // tell them apart.
  EXPECT_EQ(AtlasCell(42, 0), AtlasCell(43, 0));
  TPtr<TSurface> tall = Canvas(3 * A(), H() + 6);
  mFont->DrawTallNote(*tall, {0, 0}, 120, 4);
  // The tall rows start below the 27 normal ones, so set 4 lies four tall rows further down. The
  // middle cell of note 120 is glyph 42.
  EXPECT_EQ(Pixels(*tall, {A(), 0, A(), H() + 6}),
            Pixels(mFont->Atlas(), {42 * A(), 27 * H() + 4 * (H() + 6), A(), H() + 6}));
}

TEST_F(PatternFontTest, BackgroundsBlendTheSelectionOverlayHalfway) {
  MakeFonts();
  const TSkinColors& colours = *TSkinColors::Instance();
  EXPECT_EQ(mFont->BackgroundColour(0), colours.mPattern_Default_Back.Value());
  EXPECT_EQ(mFont->BackgroundColour(9), colours.mPattern_Highlighted_Back.Value());
  TColor selected = colours.mPattern_Highlighted_Back.Value();
  selected.Blend(colours.mPattern_Selection.Value(), 0.5f);
  EXPECT_EQ(mFont->BackgroundColour(19), selected);
  // Set 22 mixes two backgrounds. Each is scaled to whole channel values before they are added,
  // and the sum is capped at 255. Two full channels give 153 + 102 = 255.
  const TColor main = colours.mMain_Back.Value() * 0.6f;
  const TColor back = colours.mPattern_Default_Back.Value() * 0.4f;
  EXPECT_EQ(mFont->BackgroundColour(22), TColor(std::min(255, main.mRed + back.mRed),
                                                std::min(255, main.mGreen + back.mGreen),
                                                std::min(255, main.mBlue + back.mBlue)));
  EXPECT_EQ(mFont->TallBackgroundColour(4), colours.mSelection_Back.Value());
  // The atlas row of a set is filled with its visible background where no glyph is.
  EXPECT_EQ(mFont->Atlas().GetPixel({0, 19 * H()}), selected);
}

TEST_F(PatternFontTest, SizeAndSpacingChangesReselectWithoutNewFontsAndRebuildTheAtlas) {
  MakeFonts();
  const TPtr<TCodeRecorder> recorder(new TCodeRecorder());
  // Attached after MakeFonts, so the codes recorded come from the changes below and not from the
  // first creation of the fonts.
  mMaster->Changed().AddNotifier(recorder.Get(), &TCodeRecorder::OnSignal);
  std::vector<int>& codes = recorder->mCodes;
  (void)mFont->Atlas();
  const int normalWidth = mMaster->CharWidth();
  ASSERT_EQ(CountingPort().mFontCreations, 4);

  Prefs().mPatternFont.SetEnumValue(kPatternFontHuge);
  EXPECT_EQ(mMaster->CurrentSize(), 3);
  EXPECT_EQ(mMaster->CurrentFont().Get(), mMaster->FontOfSize(3).Get());
  EXPECT_GT(mMaster->CharWidth(), normalWidth);
  // The change drops the atlas at once, but the next one is built when it is asked for.
  EXPECT_FALSE(mFont->HasAtlas());
  EXPECT_EQ(mFont->Atlas().Size().mX, 45 * A());
  Prefs().mPatternHSpacing.SetValue(4);
  // Both spacings change before the atlas is requested again, so they cost one build together.
  // That makes three: the first one, one after the new size and this one.
  Prefs().mPatternVSpacing.SetValue(3);
  EXPECT_EQ(A(), mMaster->CharWidth() + 4);
  EXPECT_EQ(H(), mMaster->CharHeight() + 3);
  EXPECT_EQ(mFont->Atlas().Size().mY, 27 * H() + 6 * (H() + 6));
  EXPECT_EQ(CountingPort().mFontCreations, 4);
  EXPECT_EQ(mFont->AtlasBuilds(), 3);
  // Size, horizontal spacing and vertical spacing each signal 2 and then 3. The scale change below
  // signals just 3.
  EXPECT_EQ(codes, (std::vector<int>{2, 3, 2, 3, 2, 3}));

  codes.clear();
  TGraphPortPrefs::Instance()->mUIScaleFactor.SetEnumValue(TGraphPort::kScale200);
  // A new scale needs new fonts for all four sizes, so the count goes from 4 to 8.
  EXPECT_EQ(CountingPort().mFontCreations, 8);
  EXPECT_EQ(mMaster->Scale().mNumerator, 16);
  // At double scale the advance is half the cell width in pixels, so layout measured in unscaled
  // units keeps its proportions.
  EXPECT_FLOAT_EQ(mMaster->CharAdvance(), float(A()) / 2.0f);
  EXPECT_EQ(codes, std::vector<int>{3});
  EXPECT_FALSE(mFont->HasAtlas());
  (void)mFont->Atlas();
  EXPECT_EQ(mFont->AtlasBuilds(), 4);
  // A preference change that leaves the scale as it was makes no fonts.
  TGraphPortPrefs::Instance()->mEnableHiDPIDisplay.SetValue(!TGraphPortPrefs::Instance()->mEnableHiDPIDisplay.Value());
  EXPECT_EQ(CountingPort().mFontCreations, 8);
}

TEST_F(PatternFontTest, ALostAtlasRepaintsTheSameCells) {
  MakeFonts();
  TSurface& atlas = mFont->Atlas();
  // The pixels are copied before the surface is wiped, so the comparison doesn't read the restored
  // atlas twice.
  const std::vector<uint32_t> before = Pixels(atlas, {0, 0, atlas.Size().mX, atlas.Size().mY});
  atlas.Fill(TColor(0, 0, 0));
  mFont->RestoreAtlasContents();
  EXPECT_EQ(Pixels(atlas, {0, 0, atlas.Size().mX, atlas.Size().mY}), before);
  // Restoring repaints the existing surface, so the reference taken above still shows the result
  // and the build count stays at 1.
  EXPECT_EQ(mFont->AtlasBuilds(), 1);
}

}  // namespace
