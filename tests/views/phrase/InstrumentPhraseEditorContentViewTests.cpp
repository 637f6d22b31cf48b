// The phrase line grid and its renderer: the rows around the cursor row, the widths, the line
// cache kept over a height resize and rebuilt over a width resize, a selection per clipboard
// slot, the renderer's answers (muted columns, highlight step), and drawing the cursor row and
// the cached rows.

#include "views/phrase/InstrumentPhraseEditorContentView.h"

#include "app/clipboard/Clipboards.h"
#include "views/pattern/PatternFont.h"
#include "views/phrase/InstrumentPhraseRenderer.h"
#include "tests/views/phrase/PhraseEditorTestSupport.h"

namespace {

class PhraseGridTest : public PhraseEditorViewTest {
protected:
  TPtr<TInstrumentPhraseEditorContentView> MakeGrid(int height = 300) {
    TPtr<TInstrumentPhraseEditorContentView> grid =
        PlaceView(new TInstrumentPhraseEditorContentView(mSong.Get(), MasterFont()), {10, 10, 300, height});
    // The 300 passed as the width is provisional: once sized, the grid is expected to be as wide
    // as its phrase's columns.
    grid->UpdateSize();
    return grid;
  }
};

}  // namespace

TEST(PhraseGridRows, TheCursorRowSitsOneThirdDown) {
  // The rows above are those that fit whole into a third of the height; below, the remainder is
  // divided by the row height and one is added for a partly visible row. For 300, 12 and 18 that
  // is 100 / 12 = 8 above and (300 - 96 - 18) / 12 = 15, plus 1, below. A height of just the
  // cursor row still gives one row below, while 10 and 0 can't hold that row and give none.
  const struct {
    int mHeight, mRow, mCursorRow, mAbove, mBelow;
  } cases[] = {{300, 12, 18, 8, 16}, {18, 12, 18, 0, 1}, {10, 12, 18, 0, 0}, {0, 12, 18, 0, 0}, {100, 10, 16, 3, 6}};
  for (const auto& c : cases) {
    const std::array<int, 2> rows =
        TInstrumentPhraseEditorContentView::RowsAroundCursor(c.mHeight, c.mRow, c.mCursorRow);
    EXPECT_EQ(rows, (std::array<int, 2>{c.mAbove, c.mBelow})) << c.mHeight << " " << c.mRow;
  }
}

TEST_F(PhraseGridTest, WidthsFollowThePartsShownAndTheNarrowestGridIsThreeCells) {
  TInstrumentPhrase& phrase = AddPhrase(16);
  phrase.SetVisibleNoteColumns(1);
  phrase.SetVisibleEffectColumns(0);
  phrase.SetVolumeColumnIsVisible(false);
  phrase.SetPanningColumnIsVisible(false);
  phrase.SetDelayColumnIsVisible(false);
  phrase.SetSampleEffectsColumnIsVisible(false);
  const TPtr<TInstrumentPhraseEditorContentView> grid = MakeGrid();
  const int a = A();
  EXPECT_EQ(grid->TotalWidth(), 3 * a);
  EXPECT_EQ(grid->Width(), grid->TotalWidthPx());
  EXPECT_EQ(grid->ColumnsWidth(0, 0), 0);

  // Two note columns with every part, two effect columns.
  phrase.SetVisibleNoteColumns(2);
  phrase.SetVisibleEffectColumns(2);
  phrase.SetInstrumentColumnIsVisible(true);
  phrase.SetVolumeColumnIsVisible(true);
  phrase.SetSampleEffectsColumnIsVisible(true);
  // Note and instrument take (3 * a + 2) + (2 * a + 6) = 5 * a + 8, followed by the volume and the
  // column's own effect. Together that is 11 * a + 22, or 110 for a = 8.
  const int noteColumn = 5 * a + 8 + (2 * a + 6) + (4 * a + 8);
  EXPECT_EQ(grid->NotePartWidth(), 3 * a + 2);
  EXPECT_EQ(grid->NoteColumnWidth(), noteColumn);
  EXPECT_EQ(grid->TotalWidth(), 2 * noteColumn + 2 * (4 * a + 8) - 6);
  // Column 1 is a note column and column 2 the first effect column. The 6 pixels of trailing space
  // come off once per range, even when the range stops before the last column, yet the empty range
  // above is 0.
  EXPECT_EQ(grid->ColumnsWidth(1, 3), noteColumn + 4 * a + 8 - 6);
  EXPECT_EQ(grid->Width(), grid->TotalWidthPx()) << "the grid follows its phrase's columns";
  // The renderer answers the grid's widths.
  const TInstrumentPhraseRenderer& renderer = grid->Renderer();
  EXPECT_EQ(renderer.TotalWidth(), grid->TotalWidth());
  EXPECT_EQ(renderer.NoteColumnWidth(), noteColumn);
  EXPECT_EQ(renderer.EffectColumnWidth(), 4 * a + 8);
  EXPECT_EQ(renderer.EffectHalfWidth(), 2 * a + 2);
  EXPECT_EQ(renderer.ValuePartWidth(), 2 * a + 6);
}

TEST_F(PhraseGridTest, AHeightResizeKeepsTheLineCacheAWidthResizeRebuildsIt) {
  AddPhrase(64);
  const TPtr<TInstrumentPhraseEditorContentView> grid = MakeGrid();
  const std::array<int, 2> rows =
      TInstrumentPhraseEditorContentView::RowsAroundCursor(300, grid->RowHeight(), grid->CursorRowHeight());
  EXPECT_EQ(grid->RowsAbove(), rows[0]);
  EXPECT_EQ(grid->RowsBelow(), rows[1]);
  ClearDirty();
  // The height check below would prove nothing if the cache were empty or already stale, so the
  // test stops here in either case.
  ASSERT_GT(grid->Renderer().BlockCount(), 0);
  ASSERT_FALSE(grid->Renderer().NeedsUpdate());

  grid->SetSize(grid->Width(), 200);
  EXPECT_FALSE(grid->Renderer().NeedsUpdate()) << "only the height changed";
  EXPECT_LT(grid->RowsBelow(), rows[1]);
  grid->SetSize(grid->Width() + 10, 200);
  EXPECT_TRUE(grid->Renderer().NeedsUpdate()) << "the width changed";
  EXPECT_EQ(grid->RenderedWidth(), grid->Width());
}

TEST_F(PhraseGridTest, EachClipboardSlotKeepsItsOwnSelection) {
  TInstrumentPhrase& phrase = AddPhrase(32);
  const TPtr<TInstrumentPhraseEditorContentView> grid = MakeGrid();
  TClipboard& clipboard = *TClipboardGlobals::Instance()->TextClipboard();
  // GetSelection answers for the slot that is active at the time of the call, so the same
  // expression means a different selection after each SelectSlot.
  clipboard.SelectSlot(0);
  grid->GetSelection().SelectColumnRows(phrase, 0, 0, 2, 5);
  clipboard.SelectSlot(1);
  EXPECT_FALSE(grid->GetSelection().IsSet());
  grid->GetSelection().SelectColumnRows(phrase, 0, 1, 7, 9);
  clipboard.SelectSlot(0);
  EXPECT_EQ(grid->GetSelection().mFirstRow, 2);
  EXPECT_EQ(grid->Renderer().Selection().mLastRow, 5);
  clipboard.SelectSlot(1);
  EXPECT_EQ(grid->GetSelection().mFirstRow, 7);
  // Shrinking the phrase clamps the active selection into it.
  phrase.SetNumberOfLines(8);
  EXPECT_EQ(grid->GetSelection().mLastRow, 7);
  clipboard.SelectSlot(0);
}

TEST_F(PhraseGridTest, TheRendererAnswersMutesAndTheHighlightStepOfThePhrase) {
  const TPtr<TInstrumentPhraseEditorContentView> grid = MakeGrid();
  EXPECT_EQ(grid->Renderer().HighlightStep(), 4) << "no phrase";
  EXPECT_FALSE(grid->Renderer().IsNoteColumnMuted(2));
  TInstrumentPhrase& phrase = AddPhrase(16);
  // The grid was made while there was no phrase, so it is bound again here. The changes to the
  // step and the mutes that follow need no further call.
  grid->RebindPhrase();
  phrase.mLinesPerBeat = 3;
  EXPECT_EQ(grid->Renderer().HighlightStep(), 3);
  phrase.ToggleNoteColumnMute(2);
  EXPECT_TRUE(grid->Renderer().IsNoteColumnMuted(2));
  EXPECT_FALSE(grid->Renderer().IsNoteColumnMuted(1));
  EXPECT_FALSE(grid->Renderer().IsMuted());
  // The grid draws lines 0, 3, 6 highlighted: the colour sets of the renderer say so.
  for (const int line : {0, 3, 6}) {
    EXPECT_EQ(grid->Renderer().ColourSetOf(line, false, false, false, true),
              grid->Renderer().ColourSetOf(0, false, false, false, true))
        << line;
  }
  // Guards against the loop above passing merely because all lines share one set.
  EXPECT_NE(grid->Renderer().ColourSetOf(1, false, false, false, true),
            grid->Renderer().ColourSetOf(0, false, false, false, true));
}

TEST_F(PhraseGridTest, AFrameAnswersFromThePhraseAsItWasWhenTheFrameBegan) {
  TInstrumentPhrase& phrase = AddPhrase(16);
  const TPtr<TInstrumentPhraseEditorContentView> grid = MakeGrid();
  TInstrumentPhraseRenderer& renderer = grid->Renderer();
  {
    // Until this object goes out of scope the renderer answers with the state it found at the
    // start, so the step of 3 and the mute show only after the closing brace. It needs a name,
    // because an unnamed temporary would end at its own semicolon.
    const TInstrumentPhraseRenderer::TFrame frame(renderer);
    phrase.mLinesPerBeat = 3;
    phrase.ToggleNoteColumnMute(1);
    EXPECT_EQ(renderer.HighlightStep(), 4);
    EXPECT_FALSE(renderer.IsNoteColumnMuted(1));
    // kMaxNoteColumns is one past the last column index and must be answered with false.
    EXPECT_FALSE(renderer.IsNoteColumnMuted(TInstrumentPhrase::kMaxNoteColumns)) << "outside the columns";
  }
  EXPECT_EQ(renderer.HighlightStep(), 3) << "the next frame sees the change";
  EXPECT_TRUE(renderer.IsNoteColumnMuted(1));
}

TEST_F(PhraseGridTest, DrawingCopiesTheCachedRowsAndDrawsOnlyTheCursorRowAnew) {
  TInstrumentPhrase& phrase = AddPhrase(64);
  const TPtr<TInstrumentPhraseEditorContentView> grid = MakeGrid();
  phrase.mCurrentLine = 10;
  const TPtr<TMemoryTestSurface> first = TMemoryTestSurface::Make(mFrame->Width(), mFrame->Height());
  // The whole frame is invalidated before each paint because only dirty areas are drawn, and both
  // surfaces need the complete picture to be comparable.
  mFrame->Invalidate();
  mFrame->PaintDirtyRects(*first);
  EXPECT_FALSE(grid->Renderer().NeedsUpdate());
  // An edit of a line below the cursor reaches the renderer through the line callback.
  TPatternLine line = phrase.GetLine(12);
  line.SetNoteColumnNote(0, 60);
  phrase.SetLine(12, line, true);
  EXPECT_TRUE(grid->Renderer().NeedsUpdate());
  const TPtr<TMemoryTestSurface> second = TMemoryTestSurface::Make(mFrame->Width(), mFrame->Height());
  mFrame->Invalidate();
  mFrame->PaintDirtyRects(*second);
  const int top = grid->AbsoluteRect().mY + grid->RowsAbove() * grid->RowHeight() + grid->CursorRowHeight() +
                  grid->RowHeight();
  bool differs = false;
  for (int x = grid->AbsoluteRect().mX; x < grid->AbsoluteRect().mX + 40; ++x) {
    for (int y = top; y < top + grid->RowHeight(); ++y) {
      differs = differs || PixelAt(*first, x, y) != PixelAt(*second, x, y);
    }
  }
  EXPECT_TRUE(differs) << "line 12's row shows the new note";
}

TEST_F(PhraseGridTest, ASelectionRangeIsDrawnAtItsOpacity) {
  TInstrumentPhrase& phrase = AddPhrase(16);
  phrase.SetVisibleNoteColumns(1);
  phrase.SetVisibleEffectColumns(0);
  const TPtr<TInstrumentPhraseEditorContentView> grid = MakeGrid();
  TPatternSelection range;
  range.SelectColumnRows(phrase, 0, 0, 0, 3);
  ASSERT_TRUE(range.IsSet());
  const TRectT<int> area = grid->AbsoluteRect();
  const int x = area.mX + 3 + grid->NotePartWidth() / 2;
  // The middle of the first row below the cursor row, at half the note part's width, which keeps
  // the sample away from the edges of the range.
  const int y = area.mY + grid->RowsAbove() * grid->RowHeight() + grid->CursorRowHeight() + grid->RowHeight() / 2;
  // Over black the blend is colour times opacity: 200 * 0.4 = 80 for red and 100 * 0.4 = 40 for
  // green, which is why green is checked against half of expected. The tolerance of 2 leaves room
  // for rounding.
  for (const auto& [opacity, expected] : {std::pair{1.0f, 200}, std::pair{0.4f, 80}}) {
    const TPtr<TMemoryTestSurface> surface = TMemoryTestSurface::Make(mFrame->Width(), mFrame->Height());
    surface->Fill(TColor(0, 0, 0));
    grid->DrawSelectionRange(*surface, range, 0, 3, TColor(200, 100, 0), opacity);
    const TColor pixel = PixelAt(*surface, x, y);
    EXPECT_NEAR(pixel.mRed, expected, 2) << opacity;
    EXPECT_NEAR(pixel.mGreen, expected / 2, 2) << opacity;
  }
}
