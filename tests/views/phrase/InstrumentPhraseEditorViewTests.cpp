// The phrase editor view: the globally reachable instance, the line cursor's wrap and clamp,
// what it shows for no phrases, no selected phrase, a narrow view and a script phrase, the
// length box's number format, and synthetic clicks on "Create Phrase" and wheel turns with
// their model changes and undo.

#include "views/phrase/InstrumentPhraseEditorView.h"

#include "app/platform/headless/HeadlessSurface.h"
#include "dsp/converters/ValueConverter.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/scrolling/ScrollerView.h"
#include "gui/widgets/values/ValueBox.h"
#include "model/phrase/InstrumentPhraseMap.h"
#include "model/phrase/InstrumentPhraseMapping.h"
#include "model/phrase/InstrumentPhraseTriggerOptions.h"
#include "player/live/NoteOnOffInputHandler.h"
#include "tests/support/GoldenImage.h"
#include "tests/views/EditorDoorsTestSupport.h"
#include "tests/views/phrase/PhraseEditorTestSupport.h"
#include "views/phrase/InstrumentPhraseEditorContentView.h"
#include "views/phrase/InstrumentPhraseEditorEditOnOffBoxView.h"
#include "views/phrase/InstrumentPhraseEditorPropertiesView.h"
#include "views/phrase/PhraseScriptEditorView.h"

#include <set>

namespace {

// Drives the whole editor through mouse events, focus changes and direct changes to the phrase,
// and checks three things: which children are visible and where they stand, what the generator and
// the undo history hold, and what is drawn. Most editors are placed at (10, 10) in the frame, so
// pixels read from a frame surface are offset by that, while those from DrawEditor start at the
// editor's own corner.
class PhraseEditorTest : public PhraseEditorViewTest {
protected:
  TPtr<TInstrumentPhraseEditorView> MakeEditor(int width = 380, int height = 280) {
    return PlaceView(new TInstrumentPhraseEditorView(mSong.Get(), RegisteredEditorDoors()),
                     {10, 10, width, height});
  }
  // In absolute coordinates, which is what the synthetic mouse expects.
  static TPointT<int> Centre(const TView& view) {
    const TRectT<int> rect = view.AbsoluteRect();
    return {rect.mX + rect.mWidth / 2, rect.mY + rect.mHeight / 2};
  }
  // The editor's own rectangle of the drawn frame.
  TPtr<TSurface> DrawEditor(const TInstrumentPhraseEditorView& editor) {
    // Linked values are refreshed before drawing, so the picture shows the model's present state.
    // The frame is drawn whole and the editor's part copied out, which puts the editor's top left
    // corner at (0, 0).
    mFrame->RefreshLinkedValues();
    const TPtr<TSurface> full = THeadlessSurface::Make(mFrame->Width(), mFrame->Height());
    mFrame->DrawTree(*full);
    const TRectT<int> rect = editor.AbsoluteRect();
    const TPtr<TSurface> surface = THeadlessSurface::Make(rect.mWidth, rect.mHeight);
    surface->DrawSurface({0, 0}, *full, rect, 1.0f, false);
    return surface;
  }
  // Only the release carries the modifiers, so a test with kMouseAlt also proves that Alt is read
  // when the button goes up.
  void Click(const TView& view, int releaseModifiers = 0) {
    const TPointT<int> at = Centre(view);
    Press(at.mX, at.mY);
    mMouse->Send(at.mX, at.mY, kMouseLeftUp, releaseModifiers);
  }
};

}  // namespace

TEST_F(PhraseEditorTest, TheNewestEditorIsTheInstanceUntilItDies) {
  TPtr<TInstrumentPhraseEditorView> first = MakeEditor();
  EXPECT_EQ(TInstrumentPhraseEditorView::Instance(), first.Get());
  {
    // Never placed in the frame: being constructed is enough to become the instance, and leaving
    // the block destroys it.
    const TPtr<TInstrumentPhraseEditorView> second(new TInstrumentPhraseEditorView(mSong.Get()));
    EXPECT_EQ(TInstrumentPhraseEditorView::Instance(), second.Get());
  }
  // The instance falls back to the editor that is still alive, not to null.
  EXPECT_EQ(TInstrumentPhraseEditorView::Instance(), first.Get());
}

TEST_F(PhraseEditorTest, SetCurrentLineWrapsClampsOrStores) {
  const TPtr<TInstrumentPhraseEditorView> editor = MakeEditor();
  editor->SetCurrentLine(5, 0);
  EXPECT_EQ(editor->CurrentLine(), 0) << "no phrase: nothing";
  // Mode 0 wraps, so with 64 lines -3 becomes 61 and 130 becomes 2. Mode 1 clamps to 0 or 63. Mode
  // 2 stores the line as given, even 70, which lies past the end. A phrase of one line sends every
  // wrapped line to 0.
  const struct {
    int mLines, mLine, mMode, mExpected;
  } cases[] = {{1, -1, 0, 0}, {1, 5, 0, 0}, {64, -3, 0, 61}, {64, 130, 0, 2}, {64, 130, 1, 63}, {64, -9, 1, 0},
               {64, 70, 2, 70}};
  TInstrumentPhrase& phrase = AddPhrase(1);
  for (const auto& c : cases) {
    phrase.SetNumberOfLines(c.mLines);
    editor->SetCurrentLine(c.mLine, c.mMode);
    EXPECT_EQ(editor->CurrentLine(), c.mExpected) << c.mLines << " " << c.mLine << " " << c.mMode;
  }
}

TEST_F(PhraseEditorTest, WithoutPhrasesOnlyTheCreateButtonShows) {
  const TPtr<TInstrumentPhraseEditorView> editor = MakeEditor();
  EXPECT_TRUE(editor->CreateButton().IsVisible());
  EXPECT_FALSE(editor->Scroller().IsVisible());
  EXPECT_FALSE(editor->LengthBox().IsVisible());
  // The button of 88 by 22 is centred and then moved down by 18, which puts it at (146, 147).
  EXPECT_EQ(editor->CreateButton().Position(), TPointT<int>((380 - 88) / 2, (280 - 22) / 2 + 18));

  AddPhrase(16);
  EXPECT_FALSE(editor->CreateButton().IsVisible());
  EXPECT_TRUE(editor->Scroller().IsVisible());
  EXPECT_TRUE(editor->EditBox().IsVisible());
  // Measured from the right edge, as the editor is 380 wide.
  EXPECT_EQ(editor->EditBox().Position(), TPointT<int>(380 - 30, 1));
  EXPECT_EQ(editor->Properties().Position(), TPointT<int>(0, 280 - 8 - TInstrumentPhraseEditorPropertiesView::kHeight + 6));

  // Phrases, none selected: the children hide and the notice is drawn in their place.
  Generator().SelectPhrase(-1);
  EXPECT_EQ(editor->GetPhrase(), nullptr);
  EXPECT_FALSE(editor->Scroller().IsVisible());
  EXPECT_FALSE(editor->CreateButton().IsVisible());
}

TEST_F(PhraseEditorTest, ANarrowViewShowsNoChildrenAndAScriptPhraseShowsTheScriptEditor) {
  TInstrumentPhrase& phrase = AddPhrase(16);
  // At a width of 7 there is no room for any child; growing the view afterwards must bring them
  // back without a new editor.
  const TPtr<TInstrumentPhraseEditorView> editor = MakeEditor(7, 200);
  EXPECT_FALSE(editor->Scroller().IsVisible());
  EXPECT_FALSE(editor->EditBox().IsVisible());
  editor->SetSize(300, 200);
  EXPECT_TRUE(editor->Scroller().IsVisible());
  EXPECT_FALSE(editor->ScriptEditor().IsVisible());

  phrase.SetPlaybackMode(TInstrumentPhrase::kPlaybackModeScript);
  EXPECT_TRUE(editor->ScriptEditor().IsVisible());
  EXPECT_EQ(editor->ScriptEditor().Position(), TPointT<int>(2, 2));
  // A margin of 2 on every side takes 4 from both the width and the height.
  EXPECT_EQ(editor->ScriptEditor().Size(), TPointT<int>(296, 196));
  // The script editor covers the grid, so a point in the middle of the view no longer counts as a
  // grid position.
  EXPECT_FALSE(editor->IsPointInGrid(150, 150));
  phrase.SetPlaybackMode(TInstrumentPhrase::kPlaybackModePattern);
  EXPECT_FALSE(editor->ScriptEditor().IsVisible());
}

TEST_F(PhraseEditorTest, TheHexPreferenceShowsTheLengthInHex) {
  AddPhrase(32);
  const TPtr<TInstrumentPhraseEditorView> editor = MakeEditor();
  const TRange<int> range{1, 512};
  EXPECT_EQ(editor->LengthBox().ValueConverter()->ValueToString(32, range), TString(u"32"));
  TPatternEditorPrefs::Instance()->mPatternNrFormatIsHex = true;
  // The converter is asked for again after the change, and the same 32 now reads as hex 20.
  EXPECT_EQ(editor->LengthBox().ValueConverter()->ValueToString(32, range), TString(u"20"));
  // The preferences are a shared instance, so the format is put back for whoever reads it next.
  TPatternEditorPrefs::Instance()->mPatternNrFormatIsHex = false;
}

TEST_F(PhraseEditorTest, CreatePhraseAppendsAPatternOrWithAltAScriptPhraseAsOneUndoStep) {
  const TPtr<TInstrumentPhraseEditorView> editor = MakeEditor();
  ASSERT_TRUE(editor->CreateButton().IsVisible());
  Click(editor->CreateButton());
  ASSERT_EQ(Generator().Phrases().Count(), 1);
  EXPECT_EQ(Generator().mSelectedPhraseIndex.Value(), 0);
  // Creating the first phrase also turns phrase playback to selective.
  EXPECT_EQ(Generator().mPlaybackMode.Value(), TInstrumentTypes::kPhrasePlaybackSelective);
  EXPECT_EQ(Generator().Phrases().At(0)->mPlaybackMode.Value(), TInstrumentPhrase::kPlaybackModePattern);
  EXPECT_FALSE(editor->CreateButton().IsVisible());
  EXPECT_TRUE(Song().CanUndo());
  // One undo removes the phrase, and nothing must be left to undo: the phrase, its selection and
  // the playback mode belong to the same step.
  Song().Undo();
  EXPECT_EQ(Generator().Phrases().Count(), 0);
  EXPECT_FALSE(Song().CanUndo());
  EXPECT_TRUE(editor->CreateButton().IsVisible());

  Click(editor->CreateButton(), kMouseAlt);
  ASSERT_EQ(Generator().Phrases().Count(), 1);
  EXPECT_EQ(Generator().Phrases().At(0)->mPlaybackMode.Value(), TInstrumentPhrase::kPlaybackModeScript);
  EXPECT_TRUE(editor->ScriptEditor().IsVisible());
}

TEST_F(PhraseEditorTest, CreatePhraseInKeymapModeMapsTheOctaveFromC4) {
  const TPtr<TInstrumentPhraseEditorView> editor = MakeEditor();
  Generator().mPlaybackMode.SetEnumValue(TInstrumentTypes::kPhrasePlaybackKeymap);
  // Drops the step of setting the mode, so that the last check counts the click alone.
  Song().ClearUndoHistory();
  Click(editor->CreateButton(), kMouseAlt);
  ASSERT_EQ(Generator().Phrases().Count(), 1);
  ASSERT_EQ(Generator().PhraseMap().Mappings().Count(), 1);
  const TInstrumentPhraseMapping& mapping = *Generator().PhraseMap().Mappings().At(0);
  // 48 to 59 are the twelve notes of the octave that starts at C-4. The base note equals the
  // lowest one, so that key plays the phrase untransposed.
  EXPECT_EQ(mapping.LowNote(), 48);
  EXPECT_EQ(mapping.HighNote(), 59);
  EXPECT_EQ(mapping.TriggerOptions().mBaseNote.Value(), 48);
  EXPECT_EQ(Generator().Phrases().At(0)->mPlaybackMode.Value(), TInstrumentPhrase::kPlaybackModePattern)
      << "Alt plays no part in Keymap mode";
  Song().Undo();
  EXPECT_EQ(Generator().Phrases().Count(), 0);
  EXPECT_EQ(Generator().PhraseMap().Mappings().Count(), 0);
  EXPECT_FALSE(Song().CanUndo()) << "one step";
}

TEST_F(PhraseEditorTest, TheWheelMovesTheCursorWithWrapAndAltWheelScrolls) {
  TInstrumentPhrase& phrase = AddPhrase(8);
  // Eight note columns are wider than a view of 260, which gives the Alt wheel something to
  // scroll.
  phrase.SetVisibleNoteColumns(8);
  const TPtr<TInstrumentPhraseEditorView> editor = MakeEditor(260, 280);
  const TPointT<int> grid = Centre(editor->Scroller());
  ASSERT_TRUE(editor->IsPointInGrid(grid.mX, 150));
  mMouse->Send(grid.mX, 150, kMouseWheelUp, 0);
  EXPECT_EQ(phrase.mCurrentLine.Value(), 7) << "wraps at the start";
  mMouse->Send(grid.mX, 150, kMouseWheelDown, 0);
  EXPECT_EQ(phrase.mCurrentLine.Value(), 0);
  const int before = editor->Scroller().HorizontalPosition();
  mMouse->Send(grid.mX, 150, kMouseWheelDown, kMouseAlt);
  EXPECT_GT(editor->Scroller().HorizontalPosition(), before);
  // Scrolling sideways must not move the line cursor as well.
  EXPECT_EQ(phrase.mCurrentLine.Value(), 0);
}

TEST_F(PhraseEditorTest, EditModeRedrawsTheViewWithARedBorder) {
  AddPhrase(16);
  const TPtr<TInstrumentPhraseEditorView> editor = MakeEditor();
  const TPtr<TMemoryTestSurface> off = TMemoryTestSurface::Make(mFrame->Width(), mFrame->Height());
  mFrame->Invalidate();
  mFrame->PaintDirtyRects(*off);
  // Taken before edit mode is switched on, so the later match can't come from a colour that was
  // there all along.
  EXPECT_NE(PixelAt(*off, 12, 100), TColor(180, 30, 0));
  ClearDirty();
  EditMode().SetValue(true);
  EXPECT_TRUE(Dirty(*editor));
  const TPtr<TMemoryTestSurface> on = TMemoryTestSurface::Make(mFrame->Width(), mFrame->Height());
  mFrame->Invalidate();
  mFrame->PaintDirtyRects(*on);
  // The editor starts at x = 10, so 11 and 12 are its own columns 1 and 2.
  EXPECT_EQ(PixelAt(*on, 11, 100), TColor(180, 30, 0));
  EXPECT_EQ(PixelAt(*on, 12, 100), TColor(180, 30, 0));
}

TEST_F(PhraseEditorTest, TheCursorColumnStaysInViewAndFollowsTheScroll) {
  TInstrumentPhrase& phrase = AddPhrase(16);
  phrase.SetVisibleNoteColumns(8);
  const TPtr<TInstrumentPhraseEditorView> editor = MakeEditor(260, 280);
  TScrollerView& scroller = editor->Scroller();
  const TInstrumentPhraseEditorContentView& grid = editor->ContentView();
  // With all columns in view nothing would ever scroll, and the checks below would prove nothing.
  ASSERT_LT(scroller.VisibleWidth(), grid.TotalWidthPx());
  EXPECT_EQ(scroller.HorizontalPosition(), 0);

  // A column right of the view: its right edge meets the view's right edge.
  phrase.SetCursorInNoteColumn(6, 0);
  // Note column 6 is the seventh, so its right edge is the width of columns 0 to 6; the second
  // argument is an exclusive end.
  EXPECT_EQ(scroller.HorizontalPosition() + scroller.VisibleWidth(), grid.ColumnsWidthPx(0, 7));
  // Column 0 scrolls the grid back to its start.
  phrase.SetCursorInNoteColumn(0, 0);
  EXPECT_EQ(scroller.HorizontalPosition(), 0);

  // Scrolling the cursor's column out of view moves the cursor into the visible columns.
  phrase.SetCursorInNoteColumn(1, 0);
  // Six pixels into column 3: columns 0 to 2 are out of view and column 3 is slightly cut, yet it
  // is the one the cursor moves to.
  const int position = grid.ColumnsWidthPx(0, 3) + 6;
  scroller.SetHorizontalPosition(position, false);
  // Moving the cursor must not scroll the grid back, or the two would work against each other.
  ASSERT_EQ(scroller.HorizontalPosition(), position);
  EXPECT_EQ(phrase.CursorNoteColumn(), 3);
}

TEST_F(PhraseEditorTest, TheEditorMatchesItsGoldenImagesWithAPhraseInEditModeAndWithNoneSelected) {
  TInstrumentPhrase& phrase = AddPhrase(16);
  phrase.SetVisibleNoteColumns(2);
  phrase.SetVisibleEffectColumns(1);
  for (const auto& [line, note] : {std::pair{0, 48}, std::pair{4, 52}, std::pair{8, 55}, std::pair{12, 60}}) {
    TPatternLine row = phrase.GetLine(line);
    row.SetNoteColumnNote(line % 8 == 0 ? 0 : 1, note);
    phrase.SetLine(line, row, true);
  }
  phrase.mCurrentLine = 4;
  const TPtr<TInstrumentPhraseEditorView> editor = MakeEditor(420, 300);
  EditMode().SetValue(true);
  ExpectSurfaceMatchesGoldenImage(*DrawEditor(*editor), "views/PhraseEditorEditMode",
                                  "a 16-line phrase with four notes in two note columns and one effect column, "
                                  "the cursor on line 4, edit mode on (red border), in the skin's faces (DejaVu)");
  // Switched off so that the second image shows the notice without the red border.
  EditMode().SetValue(false);
  Generator().SelectPhrase(-1);
  ExpectSurfaceMatchesGoldenImage(*DrawEditor(*editor), "views/PhraseEditorNoneSelected",
                                  "phrases present but none selected: the notice alone");
}

TEST_F(PhraseEditorTest, ALongPhraseTurnedToItsMiddleDrawsEveryVisibleRow) {
  TInstrumentPhrase& phrase = AddPhrase(TInstrumentPhrase::kMaxLines);
  phrase.SetVisibleNoteColumns(1);
  phrase.SetVisibleEffectColumns(1);
  for (int line = 0; line < phrase.NumberOfLines(); ++line) {
    TPatternLine row = phrase.GetLine(line);
    // The notes run from 36 to 83 and then repeat, so neighbouring rows differ and every line has
    // something to draw.
    row.SetNoteColumnNote(0, 36 + line % 48);
    phrase.SetLine(line, row, true);
  }
  const TPtr<TInstrumentPhraseEditorView> editor = MakeEditor(420, 300);
  const TInstrumentPhraseEditorContentView& grid = editor->ContentView();
  DrawEditor(*editor);  // the first frame fills the line cache, as the host's first paint does
  // Of the 512 lines this is 256, far enough from both ends that all rows of the window belong to
  // the phrase.
  const int middle = phrase.NumberOfLines() / 2;
  const TPointT<int> wheel = Centre(editor->Scroller());
  // Turned one line at a time on purpose: each step moves the cursor by one, so the picture is the
  // result of 256 moves and not of a single jump.
  for (int turn = 0; turn < middle; ++turn) {
    mMouse->Send(wheel.mX, wheel.mY, kMouseWheelDown, 0);
  }
  ASSERT_EQ(phrase.mCurrentLine.Value(), middle);
  const TPtr<TSurface> drawn = DrawEditor(*editor);

  // Each row of the grid's window shows its note: more than the row's background colour in the
  // note part, which sits left of the grid's first column edge.
  const TRectT<int> area = grid.AbsoluteRect();
  const TRectT<int> shown = editor->Scroller().AbsoluteRect();
  // The areas are absolute, but the drawn surface starts at the editor's corner, so this is
  // subtracted before a pixel is read.
  const TPointT<int> origin = editor->AbsolutePosition();
  const int rowHeight = grid.RowHeight();
  const int cursorTop = area.mY + grid.RowsAbove() * rowHeight;
  int checked = 0;
  for (int line = middle - grid.RowsAbove(); line < middle + grid.RowsBelow(); ++line) {
    if (line == middle) {
      continue;  // the cursor row is drawn anew in every frame
    }
    const int top = line < middle ? cursorTop + (line - middle) * rowHeight
                                  : cursorTop + grid.CursorRowHeight() + (line - middle - 1) * rowHeight;
    // Rows cut by the window's edge are left out, since their note may be only partly drawn.
    if (top < shown.mY || top + rowHeight > shown.mY + shown.mHeight) {
      continue;
    }
    // Gathers the distinct colours of the note part, packed into 24 bits. A row without its note
    // would give only its background colour.
    std::set<uint32_t> colours;
    for (int y = top; y < top + rowHeight; ++y) {
      for (int x = area.mX + 3; x < area.mX + 3 + grid.NotePartWidth(); ++x) {
        const TColor pixel = PixelAt(*drawn, x - origin.mX, y - origin.mY);
        colours.insert(uint32_t(pixel.mRed) << 16 | uint32_t(pixel.mGreen) << 8 | pixel.mBlue);
      }
    }
    EXPECT_GT(colours.size(), 1u) << "line " << line << " is drawn";
    ++checked;
  }
  // Guards the loop itself: if every row were skipped, the checks inside would never run and the
  // test would pass without proving anything.
  EXPECT_GT(checked, 10) << "the window shows rows on both sides of the cursor";
  ExpectSurfaceMatchesGoldenImage(*drawn, "views/PhraseEditorLongPhraseMiddle",
                                  "a 512-line phrase with a note on every line, wheeled down to line 256: every "
                                  "row of the window holds its note, the left line numbers show three digits");
}

TEST_F(PhraseEditorTest, TheLeftLineNumbersAreThreeDigitAdvancesWideAsTheRightOnes) {
  // More than 99 lines, so that the numbers really use their third digit.
  AddPhrase(300);
  const TPtr<TInstrumentPhraseEditorView> editor = MakeEditor(420, 300);
  // Three digits step by the font's advance, the cell and its spacing together.
  const int width = editor->RightLineNumbers().PreferredWidth();
  EXPECT_EQ(editor->LeftLineNumbers().Width(), width);
  EXPECT_EQ(editor->RightLineNumbers().Width(), width);
  EXPECT_EQ(editor->Scroller().Position().mX, width + 17) << "the grid starts right of the numbers";
}

TEST_F(PhraseEditorTest, TheLiveNoteInputKnowsWhetherTheShownEditorHoldsTheKeyboard) {
  // The test creates the handler itself and needs to start without one; the last line destroys it
  // again for the same reason.
  ASSERT_EQ(TNoteOnOffInputHandler::Instance(), nullptr);
  TNoteOnOffInputHandler::CreateInstance()->OnCreated();
  TNoteOnOffInputHandler& input = *TNoteOnOffInputHandler::Instance();
  AddPhrase(16);
  const TPtr<TInstrumentPhraseEditorView> editor = MakeEditor();
  EXPECT_FALSE(input.mPhraseEditorFocused);
  editor->TakeFocus();
  EXPECT_TRUE(input.mPhraseEditorFocused);
  editor->SetVisible(false);
  EXPECT_FALSE(input.mPhraseEditorFocused) << "a hidden editor holds no keys";
  editor->SetVisible(true);
  // Showing the editor again is followed by a fresh request for the focus, since hiding it gave
  // the keyboard up.
  editor->TakeFocus();
  EXPECT_TRUE(input.mPhraseEditorFocused);
  // Another editor takes the keyboard and gives it back.
  const TPtr<TInstrumentPhraseEditorView> other = MakeEditor(200, 100);
  other->TakeFocus();
  EXPECT_FALSE(editor->HasFocus());
  // The flag stands for any shown phrase editor, not a particular one, so it stays set while the
  // keyboard passes from one editor to the other.
  EXPECT_TRUE(input.mPhraseEditorFocused);
  // Releasing returns the keyboard to the editor that held it before, whereas SetFocus(false)
  // below leaves nobody with it.
  other->ReleaseFocus();
  EXPECT_TRUE(editor->HasFocus());
  EXPECT_TRUE(input.mPhraseEditorFocused);
  editor->SetFocus(false);
  EXPECT_FALSE(input.mPhraseEditorFocused) << "nobody holds the keyboard";
  TNoteOnOffInputHandler::DestroyInstance();
}
