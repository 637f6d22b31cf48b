// The phrase editor's mouse, driven by synthetic events: block drags that move or copy with
// one undo step, drops outside the phrase, whole-width drags, column drops from the header,
// single-click navigation and double clicks; and the context menu's entries, their enabled
// states, labels and actions.

#include "app/application/MenuEntry.h"
#include "base/desktop/StatusMessages.h"
#include "document/DocumentRoot.h"
#include "document/UndoChain.h"
#include "gui/core/GuiInputState.h"
#include "model/pattern/PatternClipboard.h"
#include "model/song/InstrumentPhraseEditor.h"
#include "tests/views/phrase/PhraseEditorTestSupport.h"
#include "views/phrase/InstrumentPhraseDragContents.h"
#include "views/phrase/InstrumentPhraseEditorContentView.h"
#include "views/phrase/InstrumentPhraseEditorHeaderView.h"
#include "views/phrase/InstrumentPhraseEditorView.h"
#include "views/phrase/PhraseEditorKeyBindings.h"

#include <string>

namespace {

// Fills a phrase with recognisable notes, turns line and column numbers into screen points, and
// plays presses, moves and drops at those points against the editor. A block drag runs from Select
// through DragBlock, whose events must start a drag, to DropAt, which plays the part of the drop
// target's caller. Outcomes are read as note numbers, as the selection, as the undo name, or as
// the phrase's whole XML where nothing may have changed. The menu tests skip the mouse and work on
// the entry list the editor returns, asking for a new list after the state has changed.
class PhraseEditorMouseTest : public PhraseEditorViewTest {
protected:
  void SetUp() override {
    PhraseEditorViewTest::SetUp();
    SetStatusHandler([](void*, const TString&, int) {}, nullptr);
    mFrame->SetSize(720, 460);
    mEditor = PlaceView(new TInstrumentPhraseEditorView(mSong.Get()), {10, 10, 700, 440});
    TInstrumentPhrase& phrase = AddPhrase(32);
    // Four note columns and one effect column are numbered 0 to 4, so a selection from column 0 to
    // 4 spans the full width.
    phrase.SetVisibleNoteColumns(4);
    phrase.SetVisibleEffectColumns(1);
    for (int row = 0; row < 32; ++row) {
      for (int column = 0; column < 4; ++column) {
        TPatternLine line = phrase.GetLine(row);
        line.SetNoteColumnNote(column, static_cast<uint8_t>(column * 32 + row % 32 + 1));
        phrase.SetLine(row, line, false);
      }
    }
    mSong->ClearUndoHistory();
  }
  void TearDown() override {
    // Comes first because some tests end with a drag under way or a content still set, and a
    // column content is built with a pointer to the editor released below.
    SetCurrentDragContent(nullptr);
    SetStatusHandler(nullptr, nullptr);
    mEditor = nullptr;
    PhraseEditorViewTest::TearDown();
  }
  TInstrumentPhrase& Phrase() const { return *Generator().GetSelectedPhrase(); }
  TInstrumentPhraseEditorContentView& Grid() const { return mEditor->ContentView(); }
  // A point inside the line's row, in the middle of the column.
  TPointT<int> At(int line, int column) const {
    const TInstrumentPhraseEditorContentView& grid = Grid();
    // Rows are laid out around the current line, so a point holds only as long as that line stays.
    // Ask for it again after the cursor has moved.
    const int current = mEditor->CurrentLine();
    const int top = grid.RowsAbove() * grid.RowHeight() +
                    (line <= current ? (line - current) * grid.RowHeight()
                                     : grid.CursorRowHeight() + (line - current - 1) * grid.RowHeight());
    // Column numbers run on from note to effect columns, so the first one past the visible note
    // columns takes the effect width. Here that is column 4.
    const int width =
        column < Phrase().VisibleNoteColumns() ? grid.NoteColumnWidthPx() : grid.EffectColumnWidthPx();
    return {grid.AbsolutePosition().mX + grid.ColumnLeftPx(column) + width / 2,
            grid.AbsolutePosition().mY + top + grid.RowHeight() / 2};
  }
  // Each event inside its own maneuver, as the application delivers them.
  void Send(const TPointT<int>& at, int code, int modifiers) {
    const TManeuverScope step(mSong.Get());
    // The pointer is placed before the event goes out, so that code asking for the pointer
    // position and code reading the event see the same point.
    PlacePointer(at.mX, at.mY);
    mMouse->Send(at.mX, at.mY, code, modifiers);
  }
  // What the window's drag loop does on the release over the editor.
  void DropAt(const TPointT<int>& at, int operation) {
    // Holds its own reference, because the current content is set to null before the helper ends.
    // A failing ASSERT leaves only this helper, not the test that called it.
    const TPtr<TDragContent> content = CurrentDragContent();
    ASSERT_TRUE(content);
    ASSERT_TRUE(mEditor->AcceptsDrop(at.mX, at.mY, content.Get(), operation));
    {
      // Move and drop share one maneuver, which closes before OnDragCompleted is told, so the edit
      // of the phrase is complete by then.
      const TManeuverScope step(mSong.Get());
      mEditor->OnDragMove(at.mX, at.mY, content.Get());
      mEditor->OnDrop(at.mX, at.mY, content.Get(), operation);
    }
    mEditor->OnDragCompleted(content.Get(), operation);
    SetCurrentDragContent(nullptr);
    ReleaseMouseCapture(at.mX, at.mY, 0);
  }
  void Select(int firstLine, int lastLine, int firstColumn, int lastColumn) {
    TPatternSelection& selection = mEditor->GetSelection();
    selection.Begin(Phrase(), 0, firstLine, firstColumn, -1);
    selection.Extend(Phrase(), 0, lastLine, lastColumn, -1);
  }
  // Grabs the block at the point and drags it to the target, as a user does.
  void DragBlock(const TPointT<int>& grab, const TPointT<int>& target, int modifiers = 0) {
    // The point must lie inside the selection, since a press elsewhere begins a new one. Without
    // Control the short move of 6 pixels starts a drag only while instant dragging is on in the
    // preferences.
    Send(grab, kMouseLeftDown, kMouseLeftHeld | modifiers);
    Send({grab.mX, grab.mY + 6}, kMouseMove, kMouseLeftHeld | modifiers);
    ASSERT_TRUE(IsDragAndDropRunning());
    // The same Control flag that went with the mouse events picks the operation, so events and
    // drop agree on copy or move.
    DropAt(target, (modifiers & kMouseControl) ? kDragCopy : kDragMove);
  }
  // Both rows are included and a space follows each number, the last one too, which is why the
  // expected strings end in a space.
  std::string Notes(int column, int first, int last) const {
    std::string text;
    for (int row = first; row <= last; ++row) {
      text += std::to_string(int(Phrase().GetLine(row).NoteColumn(column).mNote)) + " ";
    }
    return text;
  }
  // The complete serialised phrase, so that comparing two of them also catches changes outside the
  // cells a test looks at.
  std::string Xml() {
    std::vector<uint8_t> bytes;
    Phrase().SaveToXmlMemory(bytes, 0);
    return std::string(bytes.begin(), bytes.end());
  }
  std::string UndoName() const { return mSong->UndoChain().UndoName().ToStdString(TString::kEncodingUtf8); }

  TPtr<TInstrumentPhraseEditorView> mEditor;
};

constexpr int kEmpty = TPatternLineNoteColumn::kEmptyNote;

TEST_F(PhraseEditorMouseTest, ABlockDraggedByItsThirdLineLandsWhereThatLineIsDropped) {
  const std::string before = Xml();
  Select(4, 7, 0, 0);
  DragBlock(At(6, 0), At(10, 0));
  EXPECT_EQ(Notes(0, 8, 11), "5 6 7 8 ");
  EXPECT_EQ(Notes(0, 4, 7), std::to_string(kEmpty) + " " + std::to_string(kEmpty) + " " +
                                std::to_string(kEmpty) + " " + std::to_string(kEmpty) + " ")
      << "a move clears the source";
  EXPECT_EQ(mEditor->GetSelection().mFirstRow, 8);
  EXPECT_EQ(mEditor->GetSelection().mLastRow, 11);
  EXPECT_EQ(UndoName(), "Drag&Drop Selection in Phrase");
  EXPECT_FALSE(mEditor->DropHighlight().IsSet()) << "the feedback ends with the drop";
  mSong->Undo();
  EXPECT_EQ(Xml(), before) << "one step restores the phrase exactly";
  EXPECT_FALSE(mSong->CanUndo());
}

TEST_F(PhraseEditorMouseTest, ControlCopiesTheBlockAndKeepsTheSource) {
  Select(4, 7, 0, 0);
  DragBlock(At(6, 0), At(10, 1), kMouseControl);
  EXPECT_EQ(Notes(0, 4, 7), "5 6 7 8 ");
  // These cells held 41 to 44 before the drop (32 + 8 + 1 for the first), so the copy overwrites
  // what it lands on.
  EXPECT_EQ(Notes(1, 8, 11), "5 6 7 8 ") << "dropped one column to the right";
  EXPECT_EQ(Notes(0, 8, 11), "9 10 11 12 ");
  EXPECT_EQ(UndoName(), "Drag&Drop Selection in Phrase");
}

TEST_F(PhraseEditorMouseTest, WithoutInstantDragsABlockMovesOnlyAfterALongPress) {
  TPatternEditorPrefs::Instance()->mInstantDragAndDropInPatternEditor = false;
  const TPointT<int> grab = At(5, 0);
  Select(4, 7, 0, 0);
  Send(grab, kMouseLeftDown, kMouseLeftHeld);
  Send(At(9, 0), kMouseMove, kMouseLeftHeld);
  EXPECT_FALSE(IsDragAndDropRunning()) << "moving at once is no drag";
  EXPECT_EQ(mEditor->GetSelection().mLastRow, 9) << "it changes the selection instead";
  Send(At(9, 0), kMouseLeftUp, 0);

  Select(4, 7, 0, 0);
  Send(grab, kMouseLeftDown, kMouseLeftHeld);
  // Advances the fake clock in place of waiting. After this pause a move of 2 pixels is enough,
  // while the long move above, made with no pause, only changed the selection.
  TFakeStopwatchClock::sMilliseconds += 200;
  Send({grab.mX, grab.mY + 2}, kMouseMove, kMouseLeftHeld);
  EXPECT_TRUE(IsDragAndDropRunning()) << "held still for a moment, then moved";
  CancelDragAndDrop();

  Select(4, 7, 0, 0);
  Send(grab, kMouseLeftDown, kMouseLeftHeld | kMouseControl);
  Send(At(9, 0), kMouseMove, kMouseLeftHeld | kMouseControl);
  EXPECT_TRUE(IsDragAndDropRunning()) << "Control drags at once";
}

TEST_F(PhraseEditorMouseTest, ADropBelowTheLastLineClearsTheSelectionAndChangesNothing) {
  const std::string before = Xml();
  Select(0, 3, 0, 0);
  Send(At(0, 0), kMouseLeftDown, kMouseLeftHeld);
  Send(At(1, 0), kMouseMove, kMouseLeftHeld);
  ASSERT_TRUE(IsDragAndDropRunning());
  // Only the horizontal position comes from At, so the point stays valid when the current line
  // changes next. The height is taken from the grid's lower edge.
  const TPointT<int> below{At(0, 0).mX, Grid().AbsolutePosition().mY + Grid().Height() - 2};
  // Puts the last of the 32 lines on the cursor row, which leaves the bottom of the grid without a
  // line to drop on.
  mEditor->SetCurrentLine(31, 1);
  DropAt(below, kDragMove);
  EXPECT_FALSE(mEditor->GetSelection().IsSet());
  EXPECT_EQ(Xml(), before);
  EXPECT_FALSE(mSong->CanUndo());
}

TEST_F(PhraseEditorMouseTest, AWholeWidthBlockKeepsItsColumnsWhereverItIsDropped) {
  Select(2, 3, 0, 4);
  DragBlock(At(2, 0), At(20, 3));
  EXPECT_EQ(mEditor->GetSelection().mFirstColumn, 0);
  EXPECT_EQ(mEditor->GetSelection().mLastColumn, 4);
  EXPECT_EQ(Notes(0, 20, 21), "3 4 ");
  EXPECT_EQ(Notes(3, 20, 21), "99 100 ");
}

TEST_F(PhraseEditorMouseTest, HeaderColumnsDropInPlaceOfOtherColumnsOfTheSamePhrase) {
  // A column goes in before the one it is dropped on. Taking column 0 out first moves the target 3
  // down to 2, so it ends at 2, whereas 3 onto 0 has nothing removed to its left and ends at 0.
  const struct { int mFrom, mOnto, mEndsAt; } cases[] = {{0, 3, 2}, {3, 0, 0}, {1, 1, 1}};
  for (const auto& c : cases) {
    const int first = int(Phrase().GetLine(0).NoteColumn(c.mFrom).mNote);
    const std::string unchanged = Xml();
    const TPtr<TDragContent> content =
        new TInstrumentPhraseColumnDragContent(mEditor.Get(), &Phrase(), c.mFrom, 1);
    SetCurrentDragContent(content.Get());
    const TPointT<int> onto = At(0, c.mOnto);
    {
      const TManeuverScope step(mSong.Get());
      mEditor->OnDragMove(onto.mX, onto.mY, content.Get());
      EXPECT_EQ(mEditor->CurrentColumnDropIndex(), c.mOnto);
      mEditor->OnDrop(onto.mX, onto.mY, content.Get(), kDragMove);
    }
    SetCurrentDragContent(nullptr);
    EXPECT_EQ(int(Phrase().GetLine(0).NoteColumn(c.mEndsAt).mNote), first) << c.mFrom << " onto " << c.mOnto;
    if (c.mFrom == c.mOnto) {
      EXPECT_EQ(Xml(), unchanged) << "a column dropped onto itself changes nothing";
    } else {
      EXPECT_EQ(Phrase().CursorNoteColumn(), c.mEndsAt) << "the cursor follows the column";
    }
  }

  // A column of another phrase is not this editor's to move.
  const std::string before = Xml();
  const TPtr<TInstrumentPhrase> other = new TInstrumentPhrase();
  const TPtr<TDragContent> foreign = new TInstrumentPhraseColumnDragContent(mEditor.Get(), other.Get(), 0, 1);
  // Must be current before the question below, because ColumnDropIndex is handed a position but no
  // content.
  SetCurrentDragContent(foreign.Get());
  const TPointT<int> onto = At(0, 3);
  EXPECT_EQ(mEditor->ColumnDropIndex(onto.mX), -1);
  mEditor->OnDrop(onto.mX, onto.mY, foreign.Get(), kDragMove);
  EXPECT_EQ(Xml(), before);
  EXPECT_FALSE(mEditor->AcceptsDrop(onto.mX, onto.mY, foreign.Get(), kDragCopy)) << "columns only move";
}

TEST_F(PhraseEditorMouseTest, DraggingATitleBoxStartsAColumnDrag) {
  TInstrumentPhraseColumnHeaderView& title = mEditor->Header().NoteTitle(1);
  const TPointT<int> at = CentreOf(title);
  Send(at, kMouseLeftDown, kMouseLeftHeld);
  Send({at.mX + 10, at.mY}, kMouseMove, kMouseLeftHeld);
  // The cast gives null for no drag as well as for a drag of another kind, so the assertion covers
  // both before the content is read.
  const auto* content = dynamic_cast<TInstrumentPhraseColumnDragContent*>(CurrentDragContent());
  ASSERT_NE(content, nullptr);
  EXPECT_EQ(content->ColumnIndex(), 1);
  EXPECT_EQ(content->IsNoteColumn(), 1);
  EXPECT_EQ(content->Phrase(), &Phrase());
  EXPECT_TRUE(title.HasDragHighlight());
  CancelDragAndDrop();
  EXPECT_FALSE(title.HasDragHighlight()) << "the highlight ends with the capture";
}

TEST_F(PhraseEditorMouseTest, SingleClickNavigationMovesOnlyTheColumnCursorOutsideEditMode) {
  TPatternEditorPrefs::Instance()->mSingleClickNavigationInPatternEditor = true;
  EditMode() = false;
  mEditor->SetCurrentLine(3, 1);
  Send(At(9, 2), kMouseLeftDown, kMouseLeftHeld);
  Send(At(9, 2), kMouseLeftUp, 0);
  EXPECT_EQ(Phrase().CursorNoteColumn(), 2);
  EXPECT_EQ(mEditor->CurrentLine(), 3) << "the line stays outside edit mode";
  EXPECT_EQ(mEditor->GetSelection().mFirstRow, 9) << "the click collapses the selection to the cell";
  EXPECT_EQ(mEditor->GetSelection().mLastRow, 9);

  EditMode() = true;
  // The point for the release is worked out anew, because in edit mode the click moves the current
  // line and the rows shift with it.
  Send(At(12, 1), kMouseLeftDown, kMouseLeftHeld);
  Send(At(12, 1), kMouseLeftUp, 0);
  EXPECT_EQ(Phrase().CursorNoteColumn(), 1);
  EXPECT_EQ(mEditor->CurrentLine(), 12) << "edit mode moves the line too";
}

TEST_F(PhraseEditorMouseTest, ADraggedSelectionGrowsAndADoubleClickClearsWithoutANewOne) {
  Send(At(5, 0), kMouseLeftDown, kMouseLeftHeld);
  Send(At(8, 2), kMouseMove, kMouseLeftHeld);
  EXPECT_FALSE(IsDragAndDropRunning()) << "a fresh press selects, it does not drag";
  Send(At(8, 2), kMouseLeftUp, 0);
  const TPatternSelection& selection = mEditor->GetSelection();
  EXPECT_EQ(selection.mFirstRow, 5);
  EXPECT_EQ(selection.mLastRow, 8);
  EXPECT_EQ(selection.mFirstColumn, 0);
  EXPECT_EQ(selection.mLastColumn, 2);

  // Starts with the selection from the drag still set, so the next check shows that the double
  // click removes it.
  Send(At(14, 1), kMouseLeftDoubleClick, kMouseLeftHeld);
  EXPECT_FALSE(mEditor->GetSelection().IsSet());
  EXPECT_EQ(mEditor->CurrentLine(), 14) << "a double click places line and column";
  Send(At(14, 1), kMouseLeftUp, 0);
  EXPECT_FALSE(mEditor->GetSelection().IsSet()) << "its release starts no new selection";
}

// ---- the context menu

const TMenuEntry* FindEntry(const std::vector<TPtr<TMenuEntry>>& entries, const std::string& name) {
  // Looks through one level only and gives null when no name matches; entries of a submenu are
  // found by passing its mSubEntries. The result belongs to the list, so it must not be used after
  // the list is gone.
  for (const TPtr<TMenuEntry>& entry : entries) {
    if (entry->mName.ToStdString(TString::kEncodingUtf8) == name) {
      return entry.Get();
    }
  }
  return nullptr;
}

TEST_F(PhraseEditorMouseTest, MenuEntriesFollowTheSelectionTheClipboardAndTheCursor) {
  // Selection and clipboard are both emptied, since Cut and Copy hang on the one and Paste on the
  // other.
  mEditor->GetSelection().Clear();
  mEditor->GetPhraseEditor().CurrentClipboard().BlockBuffer().Columns().Clear();
  std::vector<TPtr<TMenuEntry>> root = mEditor->ContextMenuEntries();
  std::vector<std::string> names;
  for (const TPtr<TMenuEntry>& entry : root) {
    names.push_back(entry->mName.ToStdString(TString::kEncodingUtf8));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Cut", "Copy", "Paste", "Paste Continuously", "Selection",
                                             "Column", "Phrase"}));
  for (const char* name : {"Cut", "Copy", "Paste", "Paste Continuously", "Selection"}) {
    EXPECT_FALSE(FindEntry(root, name)->IsEnabled()) << name;
  }
  EXPECT_TRUE(FindEntry(root, "Selection")->mBeginsGroup);
  EXPECT_TRUE(FindEntry(root, "Column")->IsEnabled());
  // Compares the action objects themselves, so an entry with the right label but another binding
  // fails.
  EXPECT_EQ(FindEntry(root, "Cut")->KeyBindingAction(),
            PhraseEditorBindingFunction(u"Block Operations", u"Copy and Clear (2nd)"))
      << "entries run, and show the key of, the bound action";
  for (const TPtr<TMenuEntry>& entry : FindEntry(root, "Phrase")->mSubEntries) {
    EXPECT_NE(entry->KeyBindingAction(), nullptr) << entry->mName.ToStdString(TString::kEncodingUtf8);
  }

  Select(1, 2, 0, 0);
  mEditor->GetPhraseEditor().CopyInPhrase(TInstrumentPhraseEditor::kScopeSelection, mEditor->GetSelection(),
                                          TPatternSubColumnMask::All());
  Phrase().SetCursorInEffectColumn(0, 0);
  root = mEditor->ContextMenuEntries();
  for (const char* name : {"Cut", "Copy", "Paste", "Paste Continuously", "Selection"}) {
    EXPECT_TRUE(FindEntry(root, name)->IsEnabled()) << name;
  }
  // Refers into root, so root must not be assigned again while this is in use.
  const std::vector<TPtr<TMenuEntry>>& column = FindEntry(root, "Column")->mSubEntries;
  for (const char* name : {"Transpose Notes Up 1", "Transpose Notes Down 1", "Transpose Notes Up 12",
                           "Transpose Notes Down 12"}) {
    EXPECT_FALSE(FindEntry(column, name)->IsEnabled()) << "cursor in an effect column: " << name;
  }
  EXPECT_TRUE(FindEntry(column, "Flip")->IsEnabled());
}

TEST_F(PhraseEditorMouseTest, TheVolumeEntryIsLabelledByItsStateAndTogglesIt) {
  ASSERT_TRUE(Phrase().VolumeColumnIsVisible());
  std::vector<TPtr<TMenuEntry>> root = mEditor->ContextMenuEntries();
  // The label names what a click will do, not the present state: the visible volume column offers
  // Hide, the hidden panning column View.
  TMenuEntry* hide =
      const_cast<TMenuEntry*>(FindEntry(FindEntry(root, "Column")->mSubEntries, "Hide Volume Column"));
  ASSERT_NE(hide, nullptr);
  EXPECT_NE(FindEntry(FindEntry(root, "Column")->mSubEntries, "View Panning Column"), nullptr);
  {
    // The scope ends before the checks, so the toggle is a finished step that the Undo below can
    // take back.
    const TManeuverScope step(mSong.Get(), true);
    hide->Invoke();
  }
  EXPECT_FALSE(Phrase().VolumeColumnIsVisible());
  root = mEditor->ContextMenuEntries();
  EXPECT_NE(FindEntry(FindEntry(root, "Column")->mSubEntries, "View Volume Column"), nullptr);
  mSong->Undo();
  EXPECT_TRUE(Phrase().VolumeColumnIsVisible());
}

}  // namespace
