/*
 * Checks how a pattern line is drawn by comparing small canvases with cells of the font's atlas,
 * where the column is a glyph and the row a colour set. Tests build one fixed phrase with
 * MakeFixture, then either draw single lines directly or run Update to fill the renderer's line
 * cache and read back which lines that drew. Colours are asked for as plain set numbers and
 * confirmed as pixels. The two routes meet further down: rows blitted from the cache must equal
 * rows drawn directly, and golden images hold a whole block.
 */
#include "tests/support/GoldenImage.h"
#include "tests/support/RoleAssertionChecks.h"
#include "tests/views/pattern/PatternTestSupport.h"

#include "model/pattern/PatternLineNoteColumn.h"

#include <numeric>

namespace {

// Both ends are included, so Range(2, 5) gives 2, 3, 4, 5. The count is worked out before the cast
// to size_t, so last must be at least first - 1.
std::vector<int> Range(int first, int last) {
  std::vector<int> lines(size_t(last - first + 1));
  std::iota(lines.begin(), lines.end(), first);
  return lines;
}

class PatternLineRendererTest : public PatternDrawingTest {
protected:
  void SetUp() override {
    PatternDrawingTest::SetUp();
    MakeFonts();
  }

  void MakeFixture(bool anyEffect = false) {
    MakePhrase(anyEffect);
    MakeRenderer();
    Edit(0, [](TPatternLine& line) {
      line.SetNoteColumnNote(0, 48);
      line.SetNoteColumnInstrument(0, 0x01);
      line.SetNoteColumnVolume(0, MakeCharacterPair('4', '0'));
      line.SetNoteColumnPanning(0, MakeCharacterPair('8', '0'));
      line.SetNoteColumnDelay(0, 0x10);
      line.SetNoteColumnEffectNumber(0, MakeCharacterPair('0', 'A'));
      line.SetNoteColumnEffectValue(0, 0x12);
      line.SetNoteColumnNote(1, 120);
      line.SetEffectColumnNumber(0, MakeCharacterPair('0', 'S'));
      line.SetEffectColumnValue(0, 0x20);
      line.SetEffectColumnNumber(1, MakeCharacterPair('Z', 'T'));
      line.SetEffectColumnValue(1, 0x80);
    });
    // A MIDI command in the last note column: effect column 0 carries its value.
    Edit(4, [](TPatternLine& line) {
      line.SetNoteColumnNote(0, 63);
      line.SetNoteColumnInstrument(1, 0x02);
      line.SetNoteColumnPanning(1, MakeCharacterPair('M', '1'));
      line.SetEffectColumnNumber(0, MakeCharacterPair('1', '2'));
      line.SetEffectColumnValue(0, 0x40);
    });
    // "M2" without an instrument is no MIDI command.
    Edit(5, [](TPatternLine& line) {
      line.SetNoteColumnPanning(1, MakeCharacterPair('M', '2'));
      line.SetEffectColumnNumber(0, MakeCharacterPair('0', 'V'));
      line.SetEffectColumnValue(0, 0x30);
    });
    Edit(9, [](TPatternLine& line) {
      line.SetEffectColumnNumber(1, MakeCharacterPair('1', 'A'));
      line.SetEffectColumnValue(1, 0x7F);
    });
    Edit(13, [](TPatternLine& line) { line.SetEffectColumnValue(0, 0x05); });
    Edit(63, [](TPatternLine& line) { line.SetNoteColumnNote(1, 119); });
  }

  int W() const { return mRenderer->NoteColumnWidth(); }
  // x of the first cell of a note column's part (0 note, 1 instrument, 2 volume, 3 panning,
  // 4 delay, 5 effect number, 6 effect amount), every part shown, the line drawn at x = 3.
  int PartX(int column, int part) const {
    // Each offset sums the parts before it: 3 * A() + 2 for the note, 2 * A() + 6 per value part,
    // 2 * A() + 2 for the first half of the effect. With A() = 8 the panning starts at 7 * 8 + 14
    // = 70. The numbers hold only while the instrument and all other parts are shown.
    const int offsets[] = {0, 3 * A() + 2, 5 * A() + 8, 7 * A() + 14, 9 * A() + 20, 11 * A() + 26, 13 * A() + 28};
    return 3 + column * W() + offsets[part];
  }
  int EffectX(int effect) const { return 3 + 2 * W() + effect * (4 * A() + 8); }

  // The canvas is 6 pixels wider than the line, 3 on either side, to match the x of 3 that PartX
  // and EffectX count from. The flags after play mean selection enabled, not muted, not collapsed,
  // focused.
  TPtr<TSurface> DrawnLine(int line, bool play = false) {
    TPtr<TSurface> canvas = Canvas(mRenderer->TotalWidth() + 6, H());
    mRenderer->DrawLine(*canvas, *mPhrase, {3, 0}, line, play, true, false, false, true);
    return canvas;
  }
  void ExpectCells(const TSurface& canvas, int x, const std::vector<int>& glyphs, int set, int step) {
    for (size_t cell = 0; cell < glyphs.size(); ++cell) {
      EXPECT_EQ(Cell(canvas, x + int(cell) * step, 0), AtlasCell(glyphs[cell], set))
          << "x " << x << " cell " << cell << " glyph " << glyphs[cell] << " set " << set;
    }
  }
  // The defaults span both note columns and both effect columns. firstSub belongs to the first
  // column and lastSub to the last, so lastSub may be the smaller of the two. The anchor is put on
  // the first corner, so a test that wants it elsewhere must set it after this call.
  void Select(int firstRow, int lastRow, int firstColumn = 0, int lastColumn = 3, int firstSub = 0, int lastSub = 3) {
    TPatternSelection& selection = mRenderer->mSelection;
    selection.mFirstTrack = selection.mLastTrack = 0;
    selection.mFirstRow = firstRow;
    selection.mLastRow = lastRow;
    selection.mFirstColumn = firstColumn;
    selection.mLastColumn = lastColumn;
    selection.mFirstPosition = firstSub;
    selection.mLastPosition = lastSub;
    selection.mAnchorRow = firstRow;
    selection.mAnchorColumn = firstColumn;
    selection.mAnchorPosition = firstSub;
  }
  // The log is cleared just before Update, so lines a test drew directly don't count. Asking
  // NeedsUpdate on both sides shows that the change was noticed and that one Update settles it,
  // even when the argument stops the drawing short of the phrase's end.
  std::vector<int> UpdateAndTakeDrawn(int lines = 512) {
    EXPECT_TRUE(mRenderer->NeedsUpdate());
    mRenderer->mDrawnLines.clear();
    mRenderer->Update(lines);
    EXPECT_FALSE(mRenderer->NeedsUpdate());
    std::vector<int> drawn;
    drawn.swap(mRenderer->mDrawnLines);
    return drawn;
  }
};

TEST_F(PatternLineRendererTest, ColourSetsOfLinesAndTheCentreBar) {
  MakeFixture();
  struct TCase {
    int mLine;
    bool mPlay, mSelected, mDimmed, mFocus;
    int mSet;
  };
  const TCase cases[] = {
      {1, true, false, false, true, 24},  {0, true, true, false, true, 25},  {0, true, true, true, false, 26},
      {1, false, true, false, true, 18},  {4, false, true, false, true, 19}, {1, false, true, false, false, 20},
      {4, false, true, true, false, 21},  {1, false, false, true, true, 22}, {8, false, false, true, false, 23},
      {3, false, false, false, true, 0},  {0, false, false, false, true, 9},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(mRenderer->ColourSetOf(c.mLine, c.mPlay, c.mSelected, c.mDimmed, c.mFocus), c.mSet)
        << "line " << c.mLine << " play " << c.mPlay << " selected " << c.mSelected << " dimmed " << c.mDimmed;
  }
  mRenderer->mHighlightStep = 3;
  EXPECT_EQ(mRenderer->ColourSetOf(3, false, false, false, true), 9);
  EXPECT_EQ(mRenderer->ColourSetOf(4, false, false, false, true), 0);

  // Only row 2, column 0, sub-columns 0 to 2 are selected. The expected set is 0 with focus or 1
  // without, plus 2 inside the selection, so sub-column 3 gives 0 and row 3 gives 1.
  Select(2, 2, 0, 0, 0, 2);
  EXPECT_EQ(mRenderer->CenterBarSetOf(2, 0, 1, true), 2);
  EXPECT_EQ(mRenderer->CenterBarSetOf(2, 0, 1, false), 3);
  EXPECT_EQ(mRenderer->CenterBarSetOf(2, 0, 3, true), 0);
  EXPECT_EQ(mRenderer->CenterBarSetOf(3, 0, 1, false), 1);

  // Each row holds a base set, a kind and the expected set. On bases 0 and 9 a kind from 0 to 7
  // gives base + 1 + kind, so 9 with kind 7 is 17. Other kinds, and the bases 18 and 24, come back
  // unchanged.
  const int syntax[][3] = {{0, 0, 1}, {9, 0, 10}, {0, 7, 8},  {9, 7, 17}, {0, -1, 0},
                           {9, -1, 9}, {0, 8, 0}, {9, 99, 9}, {18, 1, 18}, {24, 2, 24}};
  for (const auto& row : syntax) {
    EXPECT_EQ(TPatternLineRenderer::SyntaxSet(row[0], row[1]), row[2]) << row[0] << " kind " << row[1];
  }
}

TEST_F(PatternLineRendererTest, SelectionTestsByColumnAndSubColumn) {
  MakeFixture();
  // From column 1 sub-column 3 to effect column 2 (column 3) sub-column 1, rows 2-5.
  Select(2, 5, 1, 3, 3, 1);
  EXPECT_TRUE(mRenderer->IsInSelection(mRenderer->mSelection, 3, -1, -1));
  EXPECT_FALSE(mRenderer->IsInSelection(mRenderer->mSelection, 6, -1, -1));
  EXPECT_FALSE(mRenderer->IsInSelection(mRenderer->mSelection, 3, 0, -1));
  EXPECT_TRUE(mRenderer->IsInSelection(mRenderer->mSelection, 3, 1, -1));
  EXPECT_TRUE(mRenderer->IsInSelection(mRenderer->mSelection, 3, 3, -1));
  // The first sub-column limits the first column and the last one the last column: column 1 begins
  // at 3, so 1 is outside, and column 3 ends at 1, so 2 is outside.
  EXPECT_FALSE(mRenderer->IsInSelection(mRenderer->mSelection, 3, 1, 1));
  EXPECT_TRUE(mRenderer->IsInSelection(mRenderer->mSelection, 3, 1, 3));
  EXPECT_TRUE(mRenderer->IsInSelection(mRenderer->mSelection, 3, 3, 1));
  EXPECT_FALSE(mRenderer->IsInSelection(mRenderer->mSelection, 3, 3, 2));
  EXPECT_FALSE(mRenderer->IsInSelection(TPatternSelection(), 3, -1, -1));
}

TEST_F(PatternLineRendererTest, SyntaxColoursFollowTheEffectKinds) {
  MakeFixture();
  Prefs().mSyntaxHighlightingInPattern.SetValue(true);
  {
    // Line 0 is highlighted (a multiple of 4): sets 9 and 10-17.
    TPtr<TSurface> line = DrawnLine(0);
    ExpectCells(*line, PartX(0, 0), {TPatternFont::GlyphIndex(u'C'), 37, 4}, 9, A());
    ExpectCells(*line, PartX(0, 1), {0, 1}, 9, A());
    ExpectCells(*line, PartX(0, 2), {4, 0}, 10, A());                  // volume "40"
    ExpectCells(*line, PartX(0, 4), {1, 0}, 13, A());                  // delay: always kind 3
    ExpectCells(*line, PartX(0, 5), {39, TPatternFont::GlyphIndex(u'A')}, 12, A());  // "0A": pitch
    ExpectCells(*line, PartX(0, 6), {1, 2}, 12, A());
    ExpectCells(*line, PartX(1, 0), {41, 42, 43}, 9, A());
    ExpectCells(*line, EffectX(0), {39, TPatternFont::GlyphIndex(u'S')}, 13, A());   // "0S": kind 3
    ExpectCells(*line, EffectX(1), {TPatternFont::GlyphIndex(u'Z'), TPatternFont::GlyphIndex(u'T')}, 17, A());
    ExpectCells(*line, EffectX(1) + 2 * A() + 2, {8, 0}, 17, A());    // not allowed in a phrase: unused
  }
  {
    // The MIDI command's value keeps the plain set, as does its panning.
    TPtr<TSurface> line = DrawnLine(4);
    ExpectCells(*line, PartX(1, 3), {TPatternFont::GlyphIndex(u'M'), 1}, 9, A());
    ExpectCells(*line, EffectX(0), {1, 2}, 9, A());
    ExpectCells(*line, EffectX(0) + 2 * A() + 2, {4, 0}, 9, A());
  }
  {
    TPtr<TSurface> line = DrawnLine(5);
    ExpectCells(*line, EffectX(0), {39, TPatternFont::GlyphIndex(u'V')}, 3, A());    // "0V": pitch
  }
  {
    // Empty effects hide behind placeholders; a "00" with an amount shows its digits.
    TPtr<TSurface> line = DrawnLine(13);
    ExpectCells(*line, EffectX(1), {39, 39}, 0, A());
    ExpectCells(*line, EffectX(1) + 2 * A() + 2, {39, 39}, 0, A());
    ExpectCells(*line, EffectX(0), {39, 0}, 0, A());
    ExpectCells(*line, EffectX(0) + 2 * A() + 2, {0, 5}, 0, A());
    ExpectCells(*line, PartX(0, 1), {40, 40}, 0, A());
    // Volume and delay placeholders still carry their kind's colour, set 1 for kind 0 and set 4
    // for kind 3, while the instrument's placeholder above stays in the plain set.
    ExpectCells(*line, PartX(0, 2), {36, 36}, 1, A());
    ExpectCells(*line, PartX(0, 4), {37, 37}, 4, A());
  }
  // The placeholder checks above need this preference on. With it off an empty effect shows its
  // zeros, except that the leading one remains glyph 39.
  Prefs().mHideZeroPatternEffects.SetValue(false);
  {
    TPtr<TSurface> line = DrawnLine(13);
    ExpectCells(*line, EffectX(1), {39, 0}, 0, A());
    ExpectCells(*line, EffectX(1) + 2 * A() + 2, {0, 0}, 0, A());
    ExpectCells(*line, PartX(0, 5), {39, 0}, 0, A());
  }
  Prefs().mSyntaxHighlightingInPattern.SetValue(false);
  {
    TPtr<TSurface> line = DrawnLine(0);
    ExpectCells(*line, PartX(0, 2), {4, 0}, 9, A());
    ExpectCells(*line, EffectX(1), {TPatternFont::GlyphIndex(u'Z'), TPatternFont::GlyphIndex(u'T')}, 9, A());
  }
}

TEST_F(PatternLineRendererTest, DeviceEffectsAreColouredOnlyWhenTheyResolve) {
  MakeFixture(true);
  const std::vector<int> glyphs{1, TPatternFont::GlyphIndex(u'A')};
  ExpectCells(*DrawnLine(9), EffectX(1), glyphs, 8, A());
  mRenderer->mResolvable.insert(MakeCharacterPair('1', 'A'));
  ExpectCells(*DrawnLine(9), EffectX(1), glyphs, 7, A());
  // The play line and dimmed columns are never syntax coloured.
  ExpectCells(*DrawnLine(9, true), EffectX(1), glyphs, 24, A());
  mRenderer->mMuted = true;
  TPtr<TSurface> canvas = Canvas(mRenderer->TotalWidth() + 6, H());
  mRenderer->DrawLine(*canvas, *mPhrase, {3, 0}, 9, false, true, true, false, true);
  ExpectCells(*canvas, EffectX(1), glyphs, 22, A());
}

TEST_F(PatternLineRendererTest, SeparatorsFollowNoteColumnsUnlessOnlyOneStandsAlone) {
  MakeFixture();
  const TColor background = mFont->BackgroundColour(0);
  const auto separatorDrawn = [&](int column) {
    TPtr<TSurface> line = DrawnLine(1);
    return !(line->GetPixel({3 + (column + 1) * W() - 4, 0}) == background);
  };
  EXPECT_TRUE(separatorDrawn(0));
  EXPECT_TRUE(separatorDrawn(1));
  mPhrase->SetVisibleNoteColumns(1);
  mPhrase->SetSampleEffectsColumnIsVisible(false);
  EXPECT_FALSE(separatorDrawn(0));
  // A play line has none.
  mPhrase->SetVisibleNoteColumns(2);
  TPtr<TSurface> play = DrawnLine(1, true);
  EXPECT_EQ(play->GetPixel({3 + W() - 4, 0}), mFont->BackgroundColour(24));
}

TEST_F(PatternLineRendererTest, EmptyAndCollapsedLines) {
  MakeFixture();
  const TColor outside(10, 20, 30);
  TPtr<TSurface> empty = Canvas(mRenderer->TotalWidth() + 6, H());
  mRenderer->DrawEmptyLine(*empty, {3, 0}, mRenderer->TotalWidth(), outside);
  EXPECT_EQ(empty->GetPixel({3, 0}), outside);
  EXPECT_FALSE(empty->GetPixel({3 + W() - 4, 0}) == outside);
  EXPECT_EQ(empty->GetPixel({3 + W() - 5, 0}), outside);

  // A collapsed line is one cell at the centre of a note column's width: a box when the line
  // holds something, else the placeholder; a selected line in the selection's set.
  Select(0, 0, 0, 3, 0, 3);
  for (const auto& [line, glyph, set] : {std::tuple{0, 44, 19}, std::tuple{1, 44, 0}, std::tuple{2, 39, 0}}) {
    if (line == 1) {
      Edit(1, [](TPatternLine& row) { row.SetNoteColumnNote(0, 30); });
    }
    TPtr<TSurface> canvas = Canvas(W(), H());
    mRenderer->DrawLine(*canvas, *mPhrase, {0, 0}, line, false, true, false, true, true);
    EXPECT_EQ(Cell(*canvas, (W() - A()) / 2, 0), AtlasCell(glyph, set)) << "line " << line;
  }
}

TEST_F(PatternLineRendererTest, TheCacheRedrawsOnlyWhatChanged) {
  MakeFixture();
  EXPECT_EQ(UpdateAndTakeDrawn(), Range(0, 63));
  // The counts in this test agree with lines / 64 + 1: 64 lines give 2, 200 give 3 + 1 = 4 and 10
  // give 1. An exact multiple of 64 therefore ends in a block without lines, which has no surface.
  EXPECT_EQ(mRenderer->BlockCount(), 2);
  EXPECT_TRUE(mRenderer->BlockSurface(0));
  EXPECT_FALSE(mRenderer->BlockSurface(1));

  Edit(10, [](TPatternLine& line) { line.SetNoteColumnNote(0, 50); });
  mRenderer->SetLinesChanged();
  EXPECT_EQ(UpdateAndTakeDrawn(), std::vector<int>{10});
  // A change notice without a changed line draws nothing.
  mRenderer->SetLinesChanged();
  EXPECT_TRUE(UpdateAndTakeDrawn().empty());

  Select(2, 5);
  EXPECT_EQ(UpdateAndTakeDrawn(), Range(2, 5));
  // The redraw has to cover the old rows 2 to 5 as well as the new rows 4 to 8, or rows 2 and 3
  // would stay in the cache looking selected.
  Select(4, 8);
  mRenderer->mSelection.mAnchorRow = 8;
  EXPECT_EQ(UpdateAndTakeDrawn(), Range(2, 8));
  // Only the anchor moved: the selected lines are drawn again.
  mRenderer->mSelection.mAnchorRow = 4;
  EXPECT_EQ(UpdateAndTakeDrawn(), Range(4, 8));

  mRenderer->mColumnMutes[1] = true;
  EXPECT_EQ(UpdateAndTakeDrawn(), Range(0, 63));
  mRenderer->ClearCache();
  EXPECT_EQ(mRenderer->BlockCount(), 0);
  EXPECT_EQ(UpdateAndTakeDrawn(), Range(0, 63));
  mRenderer->InvalidateAll();
  EXPECT_EQ(UpdateAndTakeDrawn(40), Range(0, 39));
  mRenderer->OnBlockSurfaceLost();
  EXPECT_EQ(UpdateAndTakeDrawn(), Range(0, 63));

  // Growing keeps the 64 cached lines and draws only the new ones; shrinking draws nothing and
  // just drops blocks.
  mPhrase->SetNumberOfLines(200);
  EXPECT_EQ(UpdateAndTakeDrawn(), Range(64, 199));
  EXPECT_EQ(mRenderer->BlockCount(), 4);
  mPhrase->SetNumberOfLines(10);
  EXPECT_TRUE(UpdateAndTakeDrawn().empty());
  EXPECT_EQ(mRenderer->BlockCount(), 1);

  TPtr<TInstrumentPhrase> other(new TInstrumentPhrase());
  other->SetNumberOfLines(10);
  mRenderer->SetContainer(other.Get());
  EXPECT_TRUE(mRenderer->NeedsUpdate());
  mRenderer->SetContainer(nullptr);
  EXPECT_FALSE(mRenderer->NeedsUpdate());
}

TEST_F(PatternLineRendererTest, BlittingAcrossABlockBoundaryEqualsDrawingTheLines) {
  MakeFixture();
  mPhrase->SetNumberOfLines(100);
  for (int row : {60, 62, 64, 66, 70}) {
    Edit(row, [row](TPatternLine& line) { line.SetNoteColumnNote(1, uint8_t(row)); });
  }
  Select(61, 66, 0, 1, 1, 2);
  mRenderer->Update(100);
  const int width = mRenderer->TotalWidth();
  TPtr<TSurface> blitted = Canvas(width, 10 * H());
  mRenderer->BlitLines({0, 60 * H(), width, 10 * H()}, *blitted, {0, 0});
  TPtr<TSurface> drawn = Canvas(width, 10 * H());
  for (int line = 60; line < 70; ++line) {
    // These flags must match what the renderer's fields answered during Update: no play line, not
    // muted, not collapsed, focus on. Otherwise the two canvases would differ for reasons
    // unrelated to the cache.
    mRenderer->DrawLine(*drawn, *mPhrase, {0, (line - 60) * H()}, line, false, true, false, false, true);
  }
  // The last 3 pixels lie outside every column's background.
  EXPECT_EQ(Pixels(*blitted, {0, 0, width - 3, 10 * H()}), Pixels(*drawn, {0, 0, width - 3, 10 * H()}));
}

class PatternLineRendererGoldenTest : public PatternLineRendererTest,
                                      public ::testing::WithParamInterface<std::tuple<bool, bool>> {};

// The fixture's 64 lines from the cache, then a play line and the centre bar with the cursor
// on line 4's second note column's panning.
TEST_P(PatternLineRendererGoldenTest, ABlockOfTheFixturePhrase) {
  const auto [syntax, hideZero] = GetParam();
  Prefs().mSyntaxHighlightingInPattern.SetValue(syntax);
  Prefs().mHideZeroPatternEffects.SetValue(hideZero);
  MakeFixture();
  Select(2, 6, 0, 2, 1, 2);
  mRenderer->mSelection.mAnchorRow = 6;
  // Focus goes along with syntax, so the two looks also cover a focused and an unfocused
  // selection.
  mRenderer->mFocus = syntax;
  mRenderer->Update(64);
  const int width = mRenderer->TotalWidth() + 6;
  TPtr<TSurface> canvas = Canvas(width, 65 * H() + H() + 6);
  mRenderer->BlitLines({0, 0, width - 6, 64 * H()}, *canvas, {3, 0});
  mRenderer->DrawLine(*canvas, *mPhrase, {3, 64 * H()}, 5, true, true, false, false, mRenderer->mFocus);
  const int panning = mPhrase->NoteColumnPartStart(TPatternLineContainer::kPartPanning);
  mRenderer->DrawCenterBarLine(*canvas, {3, 65 * H()}, 4, 4, mPhrase->NoteColumnWidth() + panning,
                               mRenderer->mFocus);
  // The two instantiated looks compare with pattern_block_syntax_hidden_zeros and
  // pattern_block_plain_shown_zeros.
  ExpectSurfaceMatchesGoldenImage(*canvas, std::string("views/pattern_block_") + (syntax ? "syntax" : "plain") +
                                               (hideZero ? "_hidden_zeros" : "_shown_zeros"));
}

INSTANTIATE_TEST_SUITE_P(Looks, PatternLineRendererGoldenTest,
                         ::testing::Values(std::make_tuple(true, true), std::make_tuple(false, false)));

}  // namespace

namespace {

// GoogleTest runs suites whose names end in DeathTest before the others, so the ending matters.
class PatternLineRendererDeathTest : public PatternLineRendererTest {};

TEST_F(PatternLineRendererDeathTest, DrawingStopsOutsideTheGuiRole) {
  MakeFixture();
  ExpectEachStopsOutsideItsRole(
      {{"Update", [this] { mRenderer->Update(64); }},
       {"BlitLines",
        [this] {
          TPtr<TSurface> target = Canvas(8, 8);
          mRenderer->BlitLines({0, 0, 8, 8}, *target, {0, 0});
        }},
       {"ReloadFonts", [this] { mMaster->ReloadFonts(); }},
       {"Atlas", [this] { (void)TPtr<TPatternFont>(new TPatternFont(mMaster))->Atlas(); }}},
      kThreadRoleGui, kThreadRoleAudio);
}

}  // namespace
