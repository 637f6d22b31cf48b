// The phrase editor's keyboard entry driven by synthetic key events as the plug-in's keyboard
// handler hands them on: notes with the octave and the keyboard velocity, chords that grow and
// shrink the note columns while Shift is held, two-digit values with and without the Shift
// chain, effect characters, edit mode off, and Shift and Shift+Alt navigation selections.

#include "app/keyboard/KeyCodes.h"
#include "app/keyboard/KeyboardKey.h"
#include "document/DocumentRoot.h"
#include "document/UndoChain.h"
#include "tests/views/phrase/PhraseEditorTestSupport.h"
#include "views/phrase/InstrumentPhraseEditorContentView.h"
#include "views/phrase/InstrumentPhraseEditorView.h"

#include <string>

namespace {

// The tests put the cursor in a cell, feed keys to one of the editor's three entry points (notes,
// values, selection) and read the outcome from the phrase, the cursor and the undo chain. Shift
// carries state from one key to the next, so a chain that is to be closed from outside ends with
// ReleaseShift. The line numbers and notes expected below follow from the fixture's octave 4 and
// edit step 1 unless a test changes them.
constexpr int kShift = TKeyboardKey::kShiftModifier;
constexpr int kAlt = TKeyboardKey::kAltModifier;
constexpr int kLeftShiftKey = 105;
constexpr int kDownKey = 94;
constexpr int kRightKey = 96;

class PhraseEditorKeyboardTest : public PhraseEditorViewTest {
protected:
  void SetUp() override {
    PhraseEditorViewTest::SetUp();
    BuildScanCodeTables();
    mPhrase = &AddPhrase(32);
    mPhrase->ClearLines();
    mPhrase->SetVisibleNoteColumns(1);
    mPhrase->SetVisibleEffectColumns(1);
    mEditor = PlaceView(new TInstrumentPhraseEditorView(mSong.Get()), {10, 10, 380, 280});
    // HandleSelectionKey answers false without the keyboard focus, so the selection test depends
    // on this call.
    mEditor->TakeFocus();
    EditMode() = true;
    Song().GlobalSongData().GetOctave() = 4;
    TPatternEditorPrefs::Instance()->mPatternEditStep = 1;
    // Runs last so that the preparation leaves nothing to undo: the tests expect one step after
    // one note and none after rejected keys.
    mSong->ClearUndoHistory();
  }
  void TearDown() override {
    mEditor = nullptr;
    PhraseEditorViewTest::TearDown();
  }
  static TKeyboardKey Character(char16_t character, int modifiers = 0) {
    return TKeyboardKey(KeyCodeForCharacter(character), modifiers);
  }
  static TKeyboardKey Scan(TScanCode scan, int modifiers = 0) {
    return TKeyboardKey(KeyCodeForScanCode(scan), modifiers);
  }
  // A press and its release through the value path, as the keyboard handler sends them.
  bool TypeValue(const TKeyboardKey& key) {
    const bool used = mEditor->HandleValueKey(key, false);
    mEditor->HandleValueKey(key, true);
    return used;
  }
  // True means the key was consumed, not that a note was written: the first test gets false and
  // still finds note 48 in the phrase.
  bool TypeNote(const TKeyboardKey& key) {
    const bool consumed = mEditor->HandleNoteKey(key, false);
    mEditor->HandleNoteKey(key, true);
    return consumed;
  }
  // Shift going up: the next event carries no Shift.
  void ReleaseShift() {
    // The key code names Shift itself while the modifiers are already 0, which is how the end of a
    // chain shows. Note, value and selection entry get the event alike, since the helper does not
    // know which of them has a chain pending.
    const TKeyboardKey shift(kLeftShiftKey, 0);
    mEditor->HandleValueKey(shift, true);
    mEditor->HandleNoteKey(shift, true);
    mEditor->HandleSelectionKey(shift);
  }
  const TPatternLineNoteColumn& Note(int row, int column = 0) const {
    return mPhrase->GetLine(row).NoteColumn(column);
  }
  int VolumeStart() const { return mPhrase->NoteColumnPartStart(TPatternLineContainer::kPartVolume); }

  TInstrumentPhrase* mPhrase = nullptr;
  TPtr<TInstrumentPhraseEditorView> mEditor;
};

}  // namespace

TEST_F(PhraseEditorKeyboardTest, NoteKeysWriteTheOctaveAndAdvance) {
  TPatternEditorPrefs::Instance()->mPatternEditStep = 2;
  mPhrase->SetCursorInNoteColumn(0, 0);
  EXPECT_FALSE(TypeNote(Scan(kScanZ))) << "a phrase that does not play: the live input plays the key too";
  // Octave 4 times 12 plus 0 for the Z key gives 48; the Q key lies one octave higher and gives 60
  // further down.
  EXPECT_EQ(Note(0).mNote, 48);
  EXPECT_EQ(mEditor->CurrentLine(), 2);
  EXPECT_EQ(Note(0).mVolume, TPatternLineNoteColumn::kEmptyVolPan) << "keyboard velocity off";
  EXPECT_EQ(mSong->UndoChain().Count(), 1);

  TPlayerPrefs::Instance()->mComputerKeyboardVelocityEnabled = true;
  TPlayerPrefs::Instance()->mComputerKeyboardVelocity = 0x64;
  TypeNote(Scan(kScanQ));
  EXPECT_EQ(Note(2).mNote, 60);
  EXPECT_EQ(Note(2).mVolume, MakeCharacterPair('6', '4'));

  // At octave 9 the Q key would give (9 + 1) * 12 = 120, one past the highest note this test sees
  // written, so there is neither a note nor a cursor step. The M key, 11 semitones above Z, gives
  // 119 and is still taken.
  Song().GlobalSongData().GetOctave() = 9;
  mEditor->SetCurrentLine(10, 2);
  TypeNote(Scan(kScanQ));
  EXPECT_TRUE(mPhrase->IsLineEmpty(10)) << "note 120 is not written";
  EXPECT_EQ(mEditor->CurrentLine(), 10);
  TypeNote(Scan(kScanM));
  EXPECT_EQ(Note(10).mNote, 108 + 11);

  mSong->Undo();
  EXPECT_TRUE(mPhrase->IsLineEmpty(10)) << "one undo step per note";
  EXPECT_EQ(Note(2).mNote, 60);
}

TEST_F(PhraseEditorKeyboardTest, NoteKeysNeedEditModeTheNoteSubColumnAndNoModifiers) {
  mPhrase->SetCursorInNoteColumn(0, 0);
  EXPECT_FALSE(TypeNote(Scan(kScanZ, TKeyboardKey::kControlModifier)));
  EXPECT_FALSE(TypeNote(TKeyboardKey(kDownKey, 0))) << "not a note key";
  mPhrase->SetCursorInNoteColumn(0, VolumeStart());
  EXPECT_FALSE(TypeNote(Scan(kScanZ)));
  EditMode() = false;
  mPhrase->SetCursorInNoteColumn(0, 0);
  EXPECT_FALSE(TypeNote(Scan(kScanZ))) << "edit mode off: played by the live input";
  EXPECT_FALSE(TypeValue(Character(u'4')));
  // Checked once at the end for the attempts above together: a rejected key must leave neither
  // content nor an undo step.
  EXPECT_FALSE(mPhrase->HasContent());
  EXPECT_FALSE(mSong->CanUndo());
}

TEST_F(PhraseEditorKeyboardTest, ShiftChordsAddColumnsAndReleasingShiftRemovesTheLast) {
  mPhrase->SetCursorInNoteColumn(0, 0);
  const TScanCode keys[] = {kScanZ, kScanX, kScanC};
  for (int i = 0; i < 3; ++i) {
    TypeNote(Scan(keys[i], kShift));
    // Each Shift note opens a column on the right and moves into it on the same line: the first
    // leaves 2 columns with the cursor in 1, the third 4 columns with the cursor in 3.
    EXPECT_EQ(mPhrase->VisibleNoteColumns(), i + 2);
    EXPECT_EQ(mPhrase->CursorNoteColumn(), i + 1);
    EXPECT_EQ(mEditor->CurrentLine(), 0);
  }
  EXPECT_EQ(Note(0, 0).mNote, 48);
  EXPECT_EQ(Note(0, 1).mNote, 50);
  EXPECT_EQ(Note(0, 2).mNote, 52);
  // The cursor returns to the column where the chord began and makes the line step that Shift held
  // back. The fourth column, opened for a note that never came, is closed, so 4 becomes 3.
  ReleaseShift();
  EXPECT_EQ(mEditor->CurrentLine(), 1);
  EXPECT_EQ(mPhrase->CursorNoteColumn(), 0);
  EXPECT_EQ(mPhrase->VisibleNoteColumns(), 3) << "the column the chord opened last goes again";

  // With twelve columns there is none left to open: the note is written, the cursor stays, and the
  // release has no column to take away.
  mPhrase->SetVisibleNoteColumns(12);
  mPhrase->SetCursorInNoteColumn(11, 0);
  TypeNote(Scan(kScanZ, kShift));
  EXPECT_EQ(Note(1, 11).mNote, 48);
  EXPECT_EQ(mPhrase->VisibleNoteColumns(), 12);
  EXPECT_EQ(mPhrase->CursorNoteColumn(), 11) << "no column beyond the twelfth";
  ReleaseShift();
  EXPECT_EQ(mPhrase->VisibleNoteColumns(), 12);
}

TEST_F(PhraseEditorKeyboardTest, ValuesFillTwoDigitsThenStep) {
  // Without Shift every digit steps down.
  mPhrase->SetCursorInNoteColumn(0, VolumeStart());
  EXPECT_TRUE(TypeValue(Character(u'3')));
  EXPECT_EQ(FirstCharacter(Note(0).mVolume), '3');
  EXPECT_EQ(mEditor->CurrentLine(), 1);
  EXPECT_EQ(mPhrase->CursorNoteSubColumn(), VolumeStart());

  // With Shift the first digit keeps the line, the second returns to the first and steps.
  EXPECT_TRUE(TypeValue(Character(u'4', kShift)));
  EXPECT_EQ(mEditor->CurrentLine(), 1);
  EXPECT_EQ(mPhrase->CursorNoteSubColumn(), VolumeStart() + 1);
  EXPECT_TRUE(TypeValue(Character(u'0', kShift)));
  EXPECT_EQ(Note(1).mVolume, MakeCharacterPair('4', '0'));
  EXPECT_EQ(mEditor->CurrentLine(), 2);
  EXPECT_EQ(mPhrase->CursorNoteSubColumn(), VolumeStart());
  ReleaseShift();
  EXPECT_EQ(mEditor->CurrentLine(), 2) << "nothing pending";

  // A chain left after its first digit comes back and steps when Shift goes up.
  TypeValue(Character(u'2', kShift));
  ReleaseShift();
  EXPECT_EQ(mEditor->CurrentLine(), 3);
  EXPECT_EQ(mPhrase->CursorNoteSubColumn(), VolumeStart());

  EXPECT_FALSE(TypeValue(TKeyboardKey(KeyCodeForScanCode(kScanNumpad4), 0))) << "keypad digits are no values";
  EXPECT_FALSE(TypeValue(Character(u'4', TKeyboardKey::kControlModifier)));
}

TEST_F(PhraseEditorKeyboardTest, EffectCharactersAndTheEffectChain) {
  mPhrase->SetCursorInEffectColumn(0, 0);
  EXPECT_TRUE(TypeValue(Character(u'A')));
  EXPECT_EQ(FirstCharacter(mPhrase->GetLine(0).EffectColumn(0).mNumber), 'A');
  EXPECT_EQ(mEditor->CurrentLine(), 1);

  // The Shift chain in an effect column walks all four digits, then returns and steps.
  for (const char16_t digit : {u'0', u'S', u'1', u'F'}) {
    // Checked before each digit, so the line must hold still until the fourth one. 0 and S make up
    // the number as characters, 1 and F the value 0x1F.
    EXPECT_EQ(mEditor->CurrentLine(), 1);
    TypeValue(Character(digit, kShift));
  }
  EXPECT_EQ(mPhrase->GetLine(1).EffectColumn(0).mNumber, MakeCharacterPair('0', 'S'));
  EXPECT_EQ(mPhrase->GetLine(1).EffectColumn(0).mValue, 0x1F);
  EXPECT_EQ(mEditor->CurrentLine(), 2);
  EXPECT_EQ(mPhrase->CursorEffectSubColumn(), 0);

  // Takes back only the F: the low digit returns to 0 while the 1 typed before it stays.
  mSong->Undo();
  EXPECT_EQ(mPhrase->GetLine(1).EffectColumn(0).mValue, 0x10) << "each digit is one step";
}

TEST_F(PhraseEditorKeyboardTest, ShiftNavigationSelectsRowsThenCells) {
  mEditor->SetCurrentLine(4, 2);
  mPhrase->SetCursorInNoteColumn(0, 0);
  // Shift alone goes in first, so that row 4 is known as the anchor before the cursor leaves it.
  mEditor->HandleSelectionKey(TKeyboardKey(kLeftShiftKey, kShift));
  const TKeyboardKey shiftDown(kDownKey, kShift);
  mEditor->MoveToNextRow();
  EXPECT_TRUE(mEditor->HandleSelectionKey(shiftDown));
  const TPatternSelection& selection = mEditor->GetSelection();
  EXPECT_EQ(selection.mFirstRow, 4);
  // The first step selects just the row that was left, although the cursor is already on 5; the
  // second reaches the cursor row and gives 4 to 6.
  EXPECT_EQ(selection.mLastRow, 4);
  EXPECT_EQ(selection.mFirstColumn, 0);
  EXPECT_EQ(selection.mLastColumn, 1) << "the whole row: note and effect columns";
  EXPECT_EQ(selection.mLastPosition, 3);
  mEditor->MoveToNextRow();
  EXPECT_TRUE(mEditor->HandleSelectionKey(shiftDown));
  EXPECT_EQ(mEditor->GetSelection().mFirstRow, 4);
  EXPECT_EQ(mEditor->GetSelection().mLastRow, 6);

  EXPECT_FALSE(mEditor->HandleSelectionKey(Character(u'A')));
  // The cell selection starts afresh on row 6, where the cursor stands, instead of extending the
  // block from 4 to 6. Again the first step holds the anchor only and the second takes in the
  // cursor's position.
  const TKeyboardKey shiftAltRight(kRightKey, kShift | kAlt);
  mEditor->MoveToNextColumn();
  EXPECT_TRUE(mEditor->HandleSelectionKey(shiftAltRight));
  EXPECT_EQ(mEditor->GetSelection().mFirstRow, 6);
  EXPECT_EQ(mEditor->GetSelection().mLastRow, 6);
  EXPECT_EQ(mEditor->GetSelection().mFirstPosition, 0) << "the anchor cell alone";
  EXPECT_EQ(mEditor->GetSelection().mLastPosition, 0);
  mEditor->MoveToNextColumn();
  EXPECT_TRUE(mEditor->HandleSelectionKey(shiftAltRight));
  EXPECT_EQ(mEditor->GetSelection().mFirstPosition, 0);
  EXPECT_EQ(mEditor->GetSelection().mLastPosition, 2) << "extended cell by cell";

  mEditor->ReleaseFocus();
  EXPECT_FALSE(mEditor->HandleSelectionKey(shiftDown)) << "only with the keyboard focus";
}
