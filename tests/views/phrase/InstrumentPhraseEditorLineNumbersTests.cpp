// The phrase editor's line numbers: the digits in both formats, the colour sets of beat and
// loop rows, the empty rows around the phrase as drawn, and the redraws and resizes that the
// format and font preferences cause.

#include "views/phrase/InstrumentPhraseEditorLineNumbers.h"

#include "gui/skin/SkinColors.h"
#include "model/phrase/InstrumentPhraseTriggerOptions.h"
#include "tests/views/phrase/PhraseEditorTestSupport.h"
#include "views/pattern/PatternFont.h"
#include "views/phrase/InstrumentPhraseEditorContentView.h"
#include "views/phrase/InstrumentPhraseEditorView.h"

namespace {

// Places a full editor and takes the line numbers from it, because their rows, heights and cursor
// position come from the editor's grid and phrase. The tests change the phrase or the shared
// pattern preferences and read back glyphs, colour sets, pixels or the dirty state.
class PhraseLineNumbersTest : public PhraseEditorViewTest {
protected:
  TPtr<TInstrumentPhraseEditorView> MakeEditor() {
    return PlaceView(new TInstrumentPhraseEditorView(mSong.Get()), {10, 10, 380, 280});
  }
};

constexpr int kBlank = TInstrumentPhraseEditorLineNumbers::kBlankDigit;

// Only the last three digits are kept, and only a zero in the hundreds is blanked. So 1234 gives
// 2, 3, 4, while 5 gives blank, 0, 5 and 1000 gives blank, 0, 0. In hex a digit may reach 15:
// 0x1A3 gives 1, 10, 3.
TEST_F(PhraseLineNumbersTest, NumbersHaveThreeDigitsWithALeadingZeroLeftBlank) {
  const struct {
    int mLine;
    bool mHex;
    std::array<int, 3> mDigits;
  } cases[] = {{5, false, {kBlank, 0, 5}},   {0x1F, true, {kBlank, 1, 15}}, {1234, false, {2, 3, 4}},
               {0, false, {kBlank, 0, 0}},   {0x1A3, true, {1, 10, 3}},     {100, false, {1, 0, 0}},
               {1000, false, {kBlank, 0, 0}}};
  for (const auto& c : cases) {
    EXPECT_EQ(TInstrumentPhraseEditorLineNumbers::DigitGlyphs(c.mLine, c.mHex), c.mDigits) << c.mLine;
  }
}

TEST_F(PhraseLineNumbersTest, BeatAndLoopRowsUseTheirColourSets) {
  TInstrumentPhrase& phrase = AddPhrase(32);
  const TPtr<TInstrumentPhraseEditorView> editor = MakeEditor();
  TInstrumentPhraseEditorLineNumbers& numbers = editor->LeftLineNumbers();
  phrase.mLinesPerBeat = 4;
  TInstrumentPhraseTriggerOptions& options = phrase.TriggerOptions();
  options.mLoop = false;
  const std::pair<int, int> plain[] = {{0, 9}, {1, 0}, {4, 9}, {8, 9}, {13, 0}};
  for (const auto& [line, set] : plain) {
    EXPECT_EQ(numbers.ColourSetOfLine(line), set) << line;
  }
  options.mLoop = true;
  options.mLoopStart = 8;
  options.mLoopEnd = 16;
  EXPECT_TRUE(numbers.IsLoopShown());
  const std::pair<int, int> looped[] = {{12, 19}, {13, 18}, {8, 19}, {15, 18}, {16, 9}, {7, 0}};
  for (const auto& [line, set] : looped) {
    EXPECT_EQ(numbers.ColourSetOfLine(line), set) << line;
  }
  options.mLoopStart = 0;
  options.mLoopEnd = 32;
  EXPECT_FALSE(numbers.IsLoopShown()) << "a loop over the whole phrase is not shown";
  EXPECT_EQ(numbers.ColourSetOfLine(13), 0);
}

TEST_F(PhraseLineNumbersTest, RowsOutsideThePhraseAreEmpty) {
  TInstrumentPhrase& phrase = AddPhrase(4);
  phrase.mCurrentLine = 0;
  const TPtr<TInstrumentPhraseEditorView> editor = MakeEditor();
  TInstrumentPhraseEditorLineNumbers& numbers = editor->LeftLineNumbers();
  const TInstrumentPhraseEditorContentView& grid = editor->ContentView();
  ASSERT_GT(grid.RowsAbove(), 0);
  ASSERT_GT(grid.RowsBelow(), 6);
  const TPtr<TMemoryTestSurface> surface = TMemoryTestSurface::Make(mFrame->Width(), mFrame->Height());
  mFrame->Invalidate();
  mFrame->PaintDirtyRects(*surface);
  const TRectT<int> rect = numbers.AbsoluteRect();
  const int h = grid.RowHeight();
  const TColor back = TSkinColors::Instance()->mMain_Back.Value();
  // The rightmost pixel column of the numbers shows a row's background.
  const int x = rect.mX + rect.mWidth - 1;
  EXPECT_EQ(PixelAt(*surface, x, rect.mY + h / 2), back) << "above line 0";
  const int belowTop = rect.mY + grid.RowsAbove() * h + grid.CursorRowHeight();
  EXPECT_EQ(PixelAt(*surface, x, belowTop + h / 2), numbers.Font().BackgroundColour(0)) << "line 1";
  EXPECT_EQ(PixelAt(*surface, x, belowTop + 4 * h + h / 2), back) << "line 5 is past the end";
}

TEST_F(PhraseLineNumbersTest, FormatAndFontChangesRedrawAndResizeAtOnce) {
  AddPhrase(16);
  const TPtr<TInstrumentPhraseEditorView> editor = MakeEditor();
  TInstrumentPhraseEditorLineNumbers& numbers = editor->RightLineNumbers();
  EXPECT_EQ(numbers.Width(), numbers.PreferredWidth());
  ClearDirty();
  // Flips the current format rather than setting a fixed one, so the value changes whatever it was
  // before.
  TPatternEditorPrefs::Instance()->mPatternNrFormatIsHex =
      !TPatternEditorPrefs::Instance()->mPatternNrFormatIsHex.Value();
  EXPECT_TRUE(Dirty(numbers));
  const int width = numbers.Width();
  // Clears the mark left by the format change, so that the last check can only be met by the font
  // change.
  ClearDirty();
  TPatternEditorPrefs::Instance()->mPatternFont.SetEnumValue(kPatternFontHuge);
  EXPECT_GT(numbers.Width(), width);
  EXPECT_EQ(numbers.Width(), numbers.PreferredWidth());
  EXPECT_TRUE(Dirty(numbers));
}

}  // namespace
