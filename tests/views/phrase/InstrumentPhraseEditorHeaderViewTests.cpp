// The phrase editor's column header, driven by synthetic mouse and key events: the column
// buttons at the limits, the title boxes' names and renaming, the cursor click, the mute and
// solo buttons with their undo steps, the header without a phrase, the visible window of a
// scrolled header, and the drawn header against its golden image.

#include "views/phrase/InstrumentPhraseEditorHeaderView.h"

#include "app/keyboard/KeyboardKey.h"
#include "app/platform/headless/HeadlessSurface.h"
#include "base/desktop/StatusMessages.h"
#include "document/DocumentRoot.h"
#include "document/UndoChain.h"
#include "gui/widgets/bitmaps/BitmapViews.h"
#include "gui/widgets/scrolling/ScrollableContentView.h"
#include "gui/widgets/scrolling/ScrollerView.h"
#include "gui/widgets/text/TextField.h"
#include "tests/support/GoldenImage.h"
#include "tests/views/phrase/PhraseEditorTestSupport.h"
#include "views/phrase/InstrumentPhraseEditorContentView.h"
#include "views/phrase/InstrumentPhraseEditorView.h"

namespace {

// Goes in as the first argument of TKeyboardKey to end an edit in Type; typed characters instead
// leave that argument at 0 and travel as the third one.
constexpr int kReturnKey = 104;

// Builds a whole editor in the frame and reaches the header through it, so clicks take the same
// route through frame, scroller and header as a user's. A test then compares two sides: what the
// header shows, and what the phrase and the undo chain hold. The editor may be made before the
// phrase is added, since the header follows the selected phrase.
class PhraseHeaderTest : public PhraseEditorViewTest {
protected:
  // The frame is sized before the view is placed, 20 pixels larger each way, which leaves a margin
  // of 10 around the editor at (10, 10). An editor of 600 by 280 gets a frame of 620 by 300.
  TPtr<TInstrumentPhraseEditorView> MakeEditor(int width, int height = 280) {
    mFrame->SetSize(width + 20, height + 20);
    return PlaceView(new TInstrumentPhraseEditorView(mSong.Get()), {10, 10, width, height});
  }
  // Each event in its own maneuver, as the application delivers them.
  void Click(const TView& view, int code = kMouseLeftDown) {
    // Taken once before the press, so the release lands on the same point even if the press
    // changes the layout.
    const TPointT<int> at = CentreOf(view);
    const bool right = code == kMouseRightDown;
    {
      // The inner block ends this maneuver before the one for the release begins; without the
      // braces the two scopes would nest and the click would no longer be two separate events.
      const TManeuverScope step(mSong.Get());
      right ? RightPress(at.mX, at.mY) : Press(at.mX, at.mY);
    }
    const TManeuverScope step(mSong.Get());
    // The release has to name the button that was pressed: kMouseRightDown pairs with
    // kMouseRightUp, and any other code counts as the left button.
    Release(at.mX, at.mY, right ? kMouseRightUp : kMouseLeftUp);
  }
  std::string UndoName() const { return mSong->UndoChain().UndoName().ToStdString(TString::kEncodingUtf8); }
  static std::string Title(const TInstrumentPhraseColumnHeaderView& box) {
    return box.TitleText().ToStdString(TString::kEncodingUtf8);
  }
  // Replaces the field's whole text and ends the edit with Return. The field must already be
  // editing; the callers check that first.
  void Type(TTextField& field, const std::u16string& text) {
    // With everything selected, the first typed character replaces the old text instead of being
    // added to it.
    field.SelectAll();
    for (char16_t c : text) {
      field.OnKeyDown(TKeyboardKey(0, 0, c), 0, 0);
    }
    // With an empty text the loop sends no key at all and the old text would stay selected but
    // present, so it is cleared directly.
    if (text.empty()) {
      field.SetText(TString());
    }
    // Only the Return runs in a maneuver, because ending the edit is what writes the name into the
    // document. The rename is therefore a single undo step, whatever the number of characters.
    const TManeuverScope step(mSong.Get());
    field.OnKeyDown(TKeyboardKey(kReturnKey, 0), 0, 0);
  }
};

// The limits are 1 to 12 note columns and 0 to 8 effect columns. At a limit, the button that would
// step past it is hidden.
TEST_F(PhraseHeaderTest, ColumnButtonsHideAtTheLimitsAndStepTheCountsWithUndo) {
  const TPtr<TInstrumentPhraseEditorView> editor = MakeEditor(1300);
  TInstrumentPhrase& phrase = AddPhrase(16);
  TInstrumentPhraseEditorHeaderView& header = editor->Header();
  // The last row steps back from the upper limits, so it also proves that a hidden plus button
  // returns, not just that it goes away.
  const struct {
    int mNotes, mEffects;
    bool mNotePlus, mNoteMinus, mEffectPlus, mEffectMinus;
  } cases[] = {{1, 0, true, false, true, false},
               {2, 1, true, true, true, true},
               {12, 8, false, true, false, true},
               {11, 7, true, true, true, true}};
  // Nothing refreshes the header between setting a count and checking it: the buttons and the
  // width must follow the phrase on their own.
  for (const auto& c : cases) {
    phrase.SetVisibleNoteColumns(c.mNotes);
    phrase.SetVisibleEffectColumns(c.mEffects);
    EXPECT_EQ(header.NotePlus().IsVisible(), c.mNotePlus) << c.mNotes;
    EXPECT_EQ(header.NoteMinus().IsVisible(), c.mNoteMinus) << c.mNotes;
    EXPECT_EQ(header.EffectPlus().IsVisible(), c.mEffectPlus) << c.mEffects;
    EXPECT_EQ(header.EffectMinus().IsVisible(), c.mEffectMinus) << c.mEffects;
    // The titles stand over the grid's columns only as long as header and grid have the same
    // width.
    EXPECT_EQ(header.Width(), editor->ContentView().TotalWidthPx());
  }

  // Both counts at their minimum hide both minus buttons, which leaves each plus button alone in
  // its place.
  phrase.SetVisibleNoteColumns(1);
  phrase.SetVisibleEffectColumns(0);
  EXPECT_EQ(header.NotePlus().Position().mX, header.VisibleWindow().mX + 10)
      << "a lone note plus stands where it would beside a minus button";
  // Drops whatever the direct changes above recorded, so that the undo calls at the end count back
  // from the clicks alone.
  mSong->ClearUndoHistory();
  // The four clicks take the note columns from 1 to 2, the effect columns from 0 to 1 and back to
  // 0, then the note columns back to 1.
  Click(header.NotePlus());
  EXPECT_EQ(phrase.VisibleNoteColumns(), 2);
  EXPECT_TRUE(header.NoteMinus().IsVisible());
  Click(header.EffectPlus());
  EXPECT_EQ(phrase.VisibleEffectColumns(), 1);
  Click(header.EffectMinus());
  EXPECT_EQ(phrase.VisibleEffectColumns(), 0);
  Click(header.NoteMinus());
  EXPECT_EQ(phrase.VisibleNoteColumns(), 1);
  // Undo runs through the clicks backwards: the first call brings back the second note column, the
  // next one the effect column that was removed before it.
  mSong->Undo();
  EXPECT_EQ(phrase.VisibleNoteColumns(), 2);
  mSong->Undo();
  EXPECT_EQ(phrase.VisibleEffectColumns(), 1);
}

TEST_F(PhraseHeaderTest, TitlesShowNamesAndADoubleClickRenamesOnlyNoteColumns) {
  const TPtr<TInstrumentPhraseEditorView> editor = MakeEditor(600);
  TInstrumentPhrase& phrase = AddPhrase(16);
  phrase.SetVisibleNoteColumns(2);
  phrase.SetVisibleEffectColumns(1);
  TInstrumentPhraseEditorHeaderView& header = editor->Header();
  // Indices count from 0, so with two visible note columns 1 is the last shown title. Titles of
  // hidden columns can still be asked for, as NoteTitle(2) is below.
  TInstrumentPhraseColumnHeaderView& note = header.NoteTitle(1);
  TInstrumentPhraseColumnHeaderView& effect = header.EffectTitle(0);
  EXPECT_EQ(Title(note), "Note");
  EXPECT_EQ(Title(effect), "FX");
  EXPECT_TRUE(note.IsVisible());
  EXPECT_FALSE(header.NoteTitle(2).IsVisible());

  const TPointT<int> fx = CentreOf(effect);
  DoubleClick(fx.mX, fx.mY);
  Release(fx.mX, fx.mY);
  EXPECT_FALSE(effect.IsRenaming()) << "effect columns have no names";

  // The same point serves the second double click further down, after the title's text has
  // changed.
  const TPointT<int> at = CentreOf(note);
  DoubleClick(at.mX, at.mY);
  Release(at.mX, at.mY);
  // Fatal on purpose: the next line dereferences the rename field, which goes away when no rename
  // is running.
  ASSERT_TRUE(note.IsRenaming());
  ASSERT_TRUE(note.RenameField()->IsEditing());
  Type(*note.RenameField(), u"Kick");
  EXPECT_FALSE(note.IsRenaming()) << "the field goes once the edit ended";
  EXPECT_EQ(phrase.NoteColumnName(1), TString(u"Kick"));
  header.RefreshLinkedValues();
  EXPECT_EQ(Title(note), "Kick");

  DoubleClick(at.mX, at.mY);
  Release(at.mX, at.mY);
  ASSERT_TRUE(note.IsRenaming());
  Type(*note.RenameField(), u"");
  EXPECT_EQ(phrase.NoteColumnName(1), TString());
  EXPECT_EQ(Title(note), "Note") << "an empty name shows the default again";
  // Takes back only the emptying. The two renames are separate steps, so the name returns to
  // "Kick" and not to the default.
  mSong->Undo();
  EXPECT_EQ(phrase.NoteColumnName(1), TString(u"Kick"));
}

TEST_F(PhraseHeaderTest, AClickOnATitleMovesTheCursorIntoItsColumnAndARightPressDoesNot) {
  const TPtr<TInstrumentPhraseEditorView> editor = MakeEditor(900);
  TInstrumentPhrase& phrase = AddPhrase(16);
  phrase.SetVisibleNoteColumns(3);
  phrase.SetVisibleEffectColumns(2);
  TInstrumentPhraseEditorHeaderView& header = editor->Header();
  Click(header.NoteTitle(2));
  // The cursor position counts sub-columns from the left, so the third note column begins after
  // two full note columns.
  EXPECT_EQ(phrase.mCursorPosition.Value(), 2 * phrase.NoteColumnSubColumns());
  Click(header.EffectTitle(1));
  // Effect columns follow the note columns in the same count. Three note columns come first, then
  // effect column 0 with 4 positions, so effect column 1 starts at offset 4.
  EXPECT_EQ(phrase.mCursorPosition.Value(), 3 * phrase.NoteColumnSubColumns() + 4);
  Click(header.NoteTitle(0), kMouseRightDown);
  EXPECT_EQ(phrase.mCursorPosition.Value(), 3 * phrase.NoteColumnSubColumns() + 4);
  // A capture left over from the right click would draw the following left events to the wrong
  // view.
  EXPECT_EQ(MouseCaptureView(), nullptr);
  const TPointT<int> at = CentreOf(header.NoteTitle(0));
  // Sent one by one because Click has no place for a repeated release between press and release.
  // The cursor must stay through the first two events and move with the real release only.
  mMouse->Send(at.mX, at.mY, kMouseLeftDown, kMouseLeftHeld);
  mMouse->Send(at.mX, at.mY, kMouseLeftUp, kMouseAutoRepeat);
  EXPECT_EQ(phrase.mCursorPosition.Value(), 3 * phrase.NoteColumnSubColumns() + 4) << "a repeated release";
  mMouse->Send(at.mX, at.mY, kMouseLeftUp, 0);
  EXPECT_EQ(phrase.mCursorPosition.Value(), 0);
}

TEST_F(PhraseHeaderTest, MuteButtonsMuteOneColumnOrAllOthersWithNamedUndoSteps) {
  const TPtr<TInstrumentPhraseEditorView> editor = MakeEditor(1300);
  TInstrumentPhrase& phrase = AddPhrase(16);
  phrase.SetVisibleNoteColumns(12);
  phrase.SetVisibleEffectColumns(0);
  TInstrumentPhraseEditorHeaderView& header = editor->Header();
  ASSERT_TRUE(header.MuteButton(3).IsVisibleInTree());
  // Writes one character per column, 'm' for any state other than 0. The phrase is captured by
  // reference, so each call reads the current states.
  const auto states = [&phrase] {
    std::string text;
    for (int column = 0; column < 12; ++column) {
      text += phrase.NoteColumnState(column) != 0 ? 'm' : '.';
    }
    return text;
  };
  mSong->ClearUndoHistory();
  Click(header.MuteButton(3).Button());
  EXPECT_EQ(states(), "...m........");
  EXPECT_EQ(UndoName(), "Mute Note Column");
  // The button's picture is checked after a refresh of the linked values; the mute state itself
  // was already read from the phrase above.
  header.RefreshLinkedValues();
  EXPECT_EQ(header.MuteButton(3).ShownIndex(), 1);
  Click(header.MuteButton(3).Button());
  EXPECT_EQ(UndoName(), "Unmute Note Column");
  EXPECT_EQ(states(), "............");

  // A right click mutes every column except the clicked one, so column 3 keeps its dot. A second
  // right click on the same button unmutes them all.
  Click(header.MuteButton(3).Button(), kMouseRightDown);
  EXPECT_EQ(states(), "mmm.mmmmmmmm");
  Click(header.MuteButton(3).Button(), kMouseRightDown);
  EXPECT_EQ(states(), "............");
  // One undo restores all eleven mutes, which shows that the change of many columns is recorded as
  // one step.
  mSong->Undo();
  EXPECT_EQ(states(), "mmm.mmmmmmmm");

  EXPECT_FALSE(header.MuteButton(3).Button().Tooltip().IsEmpty());
}

TEST_F(PhraseHeaderTest, WithoutAPhraseTheHeaderIsEmptyAndInert) {
  const TPtr<TInstrumentPhraseEditorView> editor = MakeEditor(600);
  TInstrumentPhraseEditorHeaderView& header = editor->Header();
  EXPECT_EQ(header.Width(), 0);
  EXPECT_FALSE(header.BeginNameEditing());
  // The actions are called directly because a header of width 0 offers no point to click. With no
  // phrase to change they must simply return.
  header.NotePlus().mLeftReleaseAction();
  header.EffectMinus().mLeftReleaseAction();
  EXPECT_EQ(Title(header.NoteTitle(0)), "Note");

  // Adding the phrase also selects it, and that alone must give the existing header its width.
  TInstrumentPhrase& phrase = AddPhrase(8);
  EXPECT_GT(header.Width(), 0) << "the selected phrase attaches the header";
  editor->RenamePhrase();
  EXPECT_TRUE(header.NameField().IsEditing()) << "\"Rename Phrase\" edits the name field";
  Type(header.NameField(), u"Lead");
  EXPECT_EQ(phrase.mName.Value(), TString(u"Lead"));
}

TEST_F(PhraseHeaderTest, AScrolledHeaderKeepsItsFieldAndButtonsInTheVisiblePart) {
  const TPtr<TInstrumentPhraseEditorView> editor = MakeEditor(380);
  TInstrumentPhrase& phrase = AddPhrase(16);
  phrase.SetVisibleNoteColumns(6);
  phrase.SetVisibleEffectColumns(2);
  TInstrumentPhraseEditorHeaderView& header = editor->Header();
  const int viewport = editor->Scroller().Width();
  ASSERT_GT(header.Width(), viewport) << "the phrase is wider than the view";
  // Compares in the header's own coordinates, in which both the child's position and the window
  // are given. A child that is cut at either edge counts as outside.
  const auto inside = [&header](const TView& child) {
    const TRectT<int>& window = header.VisibleWindow();
    return child.Position().mX >= window.mX &&
           child.Position().mX + child.Width() <= window.mX + window.mWidth;
  };
  // 0 is the left end, 150 a place in between, and 100000 lies far beyond the content, so it
  // stands for the right end.
  for (const int scroll : {0, 150, 100000}) {
    editor->Scroller().ScrollableContent()->ScrollTo({scroll, 0});
    const TRectT<int>& window = header.VisibleWindow();
    const TRectT<int>& clip = header.ClipRect();
    // The clip rectangle is absolute; subtracting the header's absolute position turns it into
    // header coordinates. As the content scrolls left, the window moves right within the header.
    EXPECT_EQ(window.mX, clip.mX - header.AbsolutePosition().mX) << scroll;
    EXPECT_EQ(window.mWidth, clip.mWidth) << scroll;
    EXPECT_TRUE(inside(header.NameField())) << scroll;
    EXPECT_EQ(header.NameField().Width(), window.mWidth - 4);
    for (const TView* button :
         {&header.NotePlus(), &header.NoteMinus(), &header.EffectPlus(), &header.EffectMinus()}) {
      // A plus or minus button may be hidden at its limit, but one that shows must be whole.
      EXPECT_TRUE(!button->IsVisible() || inside(*button)) << scroll;
    }
    for (int column = 0; column < 6; ++column) {
      // Mute buttons scroll with their columns instead of staying in the window, so each one shows
      // exactly when it fits completely.
      EXPECT_EQ(header.MuteButton(column).IsVisible(), inside(header.MuteButton(column)))
          << scroll << " " << column;
    }
  }
}

TEST_F(PhraseHeaderTest, AMissingIconIsAReadableErrorAndTheHeaderStillWorks) {
  // Has to happen before the editor is built, since the error is expected while it is being made.
  std::filesystem::remove(mResources + "Skin/Icons/PlusSmall.bmp");
  std::vector<std::string> errors;
  // The handler captures nothing, which lets it convert to a plain function pointer; the list of
  // errors reaches it through the context pointer.
  SetStatusHandler(
      [](void* context, const TString& text, int severity) {
        if (severity == 2) {
          static_cast<std::vector<std::string>*>(context)->push_back(
              text.ToStdString(TString::kEncodingUtf8));
        }
      },
      &errors);
  const TPtr<TInstrumentPhraseEditorView> editor = MakeEditor(600);
  // Taken off again as soon as the editor exists. The handler holds the address of a local vector
  // and must not outlive it.
  SetStatusHandler(nullptr, nullptr);
  ASSERT_FALSE(errors.empty());
  EXPECT_NE(errors.front().find("PlusSmall.bmp"), std::string::npos) << errors.front();
  TInstrumentPhrase& phrase = AddPhrase(16);
  const TPtr<TSurface> surface = THeadlessSurface::Make(mFrame->Width(), mFrame->Height());
  // The picture is not compared here; drawing only has to get through with the icon absent.
  mFrame->DrawTree(*surface);
  mSong->ClearUndoHistory();
  Click(editor->Header().NotePlus());
  // A new phrase starts with four visible note columns, so one click gives five.
  EXPECT_EQ(phrase.VisibleNoteColumns(), 5) << "the button works without its picture";
}

TEST_F(PhraseHeaderTest, TheHeaderMatchesItsGoldenImage) {
  const TPtr<TInstrumentPhraseEditorView> editor = MakeEditor(700);
  TInstrumentPhrase& phrase = AddPhrase(16);
  phrase.SetVisibleNoteColumns(3);
  phrase.SetVisibleEffectColumns(2);
  phrase.mName = TString(u"Arpeggio");
  phrase.mNoteColumnNames.At(1)->SetValue(TString(u"Bass"));
  phrase.ToggleNoteColumnMute(2);
  TInstrumentPhraseEditorHeaderView& header = editor->Header();
  // Brings the name, the titles and the mute pictures up to date with the values set above before
  // anything is drawn.
  mFrame->RefreshLinkedValues();
  const TRectT<int> rect = header.AbsoluteRect();
  // The whole frame is drawn first and the header's rectangle copied out of it, so the image holds
  // the header as it looks in its parents, and nothing around it.
  const TPtr<TSurface> full = THeadlessSurface::Make(mFrame->Width(), mFrame->Height());
  mFrame->DrawTree(*full);
  const TPtr<TSurface> surface = THeadlessSurface::Make(rect.mWidth, rect.mHeight);
  surface->DrawSurface({0, 0}, *full, rect, 1.0f, false);
  ExpectSurfaceMatchesGoldenImage(
      *surface, "views/PhraseEditorHeader",
      "3 note columns (the second named \"Bass\", the third muted) and 2 effect columns, "
      "the phrase named \"Arpeggio\", in the skin's faces (DejaVu)");
}

}  // namespace
