// The "Phrase Editor" key bindings on a real view over an in-memory phrase, driven through the
// bindings' dispatch: the three defaults that a "Pattern Editor" category changes, row and edit
// step arithmetic, the edit-mode guards, the phrase limit, selections and the scopes of the
// operation topics, and one undo step per editing row that restores the phrase exactly.

#include "app/keyboard/KeyboardBindings.h"
#include "app/keyboard/KeyboardKey.h"
#include "base/desktop/StatusMessages.h"
#include "document/DocumentRoot.h"
#include "document/UndoChain.h"
#include "tests/model/ClipboardTestSupport.h"
#include "tests/views/phrase/PhraseEditorTestSupport.h"
#include "views/phrase/InstrumentPhraseEditorEditOnOffBoxView.h"
#include "views/phrase/InstrumentPhraseEditorView.h"
#include "views/phrase/PhraseEditorKeyBindings.h"

#include <string>
#include <typeindex>
#include <vector>

namespace {

// The fixture tests open the editor on a phrase and fire bindings by key, through Press(), or by
// topic and name, through Run(), which reaches a row whatever key it has. Results are read back
// from the phrase, the editor's selection and the shared prefs. Editor() has to be called before a
// binding is fired, because it builds the view and gives it the focus. The test of the default
// keys needs neither view nor song and works on bare binding tables.
constexpr int kBoundShift = TKeyboardKey::kShiftModifier;
constexpr int kBoundControl = TKeyboardKey::kControlModifier;
constexpr int kBoundAlt = TKeyboardKey::kAltModifier;
// Function key codes are consecutive, so F5 is 72 + 4 = 76 and F12 is 72 + 11 = 83; the tests
// write some of them inline.
constexpr int kBoundF1 = 72;
constexpr int kBoundF2 = 73;
constexpr int kBoundUp = 93;
constexpr int kBoundPrior = 97;
constexpr int kBoundNext = 98;
constexpr int kBoundInsert = 101;
constexpr int kBoundDelete = 102;
constexpr int kBoundBack = 103;

class PhraseEditorKeyBindingsTest : public PhraseEditorViewTest {
protected:
  void SetUp() override {
    PhraseEditorViewTest::SetUp();
    SetStatusHandler(&RecordStatus, this);
    mBindings = mWindow->KeyBindings();
    RegisterPhraseEditorKeyBindings(*mBindings);
  }
  // The handler points at this fixture and the editor at the song, so both are let go before the
  // base takes its objects down.
  void TearDown() override {
    SetStatusHandler(nullptr, nullptr);
    mEditor = nullptr;
    PhraseEditorViewTest::TearDown();
  }
  static void RecordStatus(void* context, const TString& text, int severity) {
    static_cast<PhraseEditorKeyBindingsTest*>(context)->mStatus.push_back(
        {text.ToStdString(TString::kEncodingUtf8), severity});
  }
  // Placing and focusing happen once, on the first call. A test that later moves the focus
  // elsewhere does not get it back by calling this.
  TInstrumentPhraseEditorView& Editor() {
    if (!mEditor) {
      mEditor = PlaceView(new TInstrumentPhraseEditorView(mSong.Get()), {10, 10, 380, 280});
      mEditor->TakeFocus();
    }
    return *mEditor;
  }
  // Looked up anew at each call, so it follows the selected phrase. The pointer is not checked: a
  // phrase must be selected before any helper uses it.
  TInstrumentPhrase& Phrase() const { return *Generator().GetSelectedPhrase(); }
  // Kind 0 is a press and 1 a release. True means that a binding took the key, even if the edit
  // was refused; a held key whose binding does not repeat gives false.
  bool Press(int code, int modifiers, uint32_t kind = 0, bool repeat = false) {
    return mBindings->InvokeBindings(std::type_index(typeid(TInstrumentPhraseEditorView)),
                                     TKeyboardKey(code, modifiers), kind, repeat);
  }
  // Runs a binding by its topic and name, as a menu runs it: a press.
  void Run(const char16_t* topic, const char16_t* name, uint32_t kind = 0) {
    const TKeyboardCategory* category = mBindings->FindCategory(TString(u"Phrase Editor"));
    TKeyBinding* binding = category->FindBinding(TString(topic), TString(name));
    // The assertion leaves this helper, not the test, so after a misspelt name the caller goes on
    // and its own checks fail too.
    ASSERT_NE(binding, nullptr) << TString(name).ToStdString(TString::kEncodingUtf8);
    // Calls the action directly, past the key lookup, and never as a repeat.
    binding->mAction(kind, false);
  }
  // The step is a preference of the pattern editor that the phrase editor's rows change as well,
  // so it outlasts a single phrase.
  int EditStep() const { return TPatternEditorPrefs::Instance()->mPatternEditStep.Value(); }
  // Reads the line, changes one note and writes the whole line back, so the other columns keep
  // their values.
  void PutNote(int row, int column, int note) const {
    TPatternLine line = Phrase().GetLine(row);
    line.SetNoteColumnNote(column, static_cast<uint8_t>(note));
    Phrase().SetLine(row, line, false);
  }
  int NoteAt(int row, int column) const { return Phrase().GetLine(row).NoteColumn(column).mNote; }
  // The complete saved form, so a comparison notices a change in any part of the phrase that is
  // saved.
  std::string Xml() const {
    std::vector<uint8_t> bytes;
    Phrase().SaveToXmlMemory(bytes, 0);
    return std::string(bytes.begin(), bytes.end());
  }

  TKeyboardBindings* mBindings = nullptr;
  TPtr<TInstrumentPhraseEditorView> mEditor;
  struct TShown {
    std::string mText;
    int mSeverity;
  };
  std::vector<TShown> mStatus;
};

// A row without a key gives an empty text, which is how the table below expects an unbound
// default.
std::string KeyText(TKeyboardBindings& bindings, const char16_t* topic, const char16_t* name) {
  return bindings.KeyOf(TString(u"Phrase Editor"), TString(topic), TString(name))
      .ToString()
      .ToStdString(TString::kEncodingUtf8);
}

}  // namespace

TEST(PhraseEditorKeyDefaults, APatternEditorCategoryChoosesThreeDefaultKeys) {
  // A null category stands for a table without any. With "Pattern Editor" present, mute moves to a
  // longer combination and the other two rows start without a key. The name counts only in this
  // exact case: "pattern editor" leaves the defaults alone.
  const struct {
    const char16_t* mCategory;
    const char* mMute;
    const char* mSolo;
    const char* mRename;
  } cases[] = {{nullptr, "Backslash", "Control + Backslash", "Control + R"},
               {u"Pattern Editor", "Shift + Control + Backslash", "", ""},
               {u"pattern editor", "Backslash", "Control + Backslash", "Control + R"}};
  for (const auto& c : cases) {
    // Needs a fresh table in each pass, as the defaults are chosen while the rows are registered.
    // The category therefore has to be added before the registration.
    const TPtr<TKeyboardBindings> bindings(new TKeyboardBindings());
    if (c.mCategory) {
      bindings->AddCategory(TString(c.mCategory), std::type_index(typeid(int)));
    }
    RegisterPhraseEditorKeyBindings(*bindings);
    EXPECT_EQ(KeyText(*bindings, u"Columns", u"Mute/Unmute Selected Column"), c.mMute);
    EXPECT_EQ(KeyText(*bindings, u"Columns", u"Solo/Unsolo Selected Column"), c.mSolo);
    EXPECT_EQ(KeyText(*bindings, u"Phrase Operations", u"Rename Phrase"), c.mRename);
    // The category changes keys, not rows, so the count is the same in all three cases. Adding or
    // removing a binding means adjusting this number.
    EXPECT_EQ(bindings->FindCategory(TString(u"Phrase Editor"))->mpKeyBindings->Count(), 174);
  }
}

TEST_F(PhraseEditorKeyBindingsTest, RowJumpsAndEditStepArithmetic) {
  AddPhrase(20);
  TInstrumentPhraseEditorView& editor = Editor();
  // The F12 jump divides before it multiplies, in whole numbers: 20 lines give 20 / 4 * 3 = 15,
  // and 3 lines give 0. F11 goes to the middle, 32 of 64.
  const struct {
    int mLines, mFrom, mCode, mModifiers, mExpected;
  } rows[] = {
      {20, 0, kBoundUp, 0, 19},         // previous row wraps to the last line
      {20, 5, kBoundPrior, 0, 0},       // 16 up clamps
      {20, 10, kBoundNext, 0, 19},      // 16 down clamps
      {3, 2, 83 /* F12 */, 0, 0},  // row "48" of 3 lines: 3 / 4 * 3
      {20, 1, 83, 0, 15},
      {64, 3, 82 /* F11 */, 0, 32},
  };
  for (const auto& r : rows) {
    // The length is set first, so that the starting line exists when the cursor is put on it.
    Phrase().SetNumberOfLines(r.mLines);
    editor.SetCurrentLine(r.mFrom, 2);
    EXPECT_TRUE(Press(r.mCode, r.mModifiers));
    EXPECT_EQ(editor.CurrentLine(), r.mExpected) << r.mLines << " lines from " << r.mFrom;
  }

  // Halving rounds down, 5 to 2, but keeps 1 at 1, so a step never gets switched off by halving; 0
  // stays 0. Doubling and increasing stop at 64: 40 * 2 = 80 becomes 64.
  const struct {
    const char16_t* mName;
    int mFrom, mExpected;
  } steps[] = {{u"Halve EditStep", 1, 1},      {u"Halve EditStep", 0, 0},      {u"Halve EditStep", 5, 2},
               {u"Double EditStep", 40, 64},   {u"Double EditStep", 0, 0},     {u"Increase EditStep", 64, 64},
               {u"Decrease EditStep", 0, 0},   {u"Decrease EditStep", 7, 6},   {u"Set EditStep To 18", 3, 18}};
  for (const auto& s : steps) {
    TPatternEditorPrefs::Instance()->mPatternEditStep = s.mFrom;
    Run(u"Edit Step", s.mName);
    EXPECT_EQ(EditStep(), s.mExpected) << TString(s.mName).ToStdString(TString::kEncodingUtf8) << " at " << s.mFrom;
  }
  EXPECT_TRUE(Press(5 /* 4 */, kBoundControl));
  EXPECT_EQ(EditStep(), 4);
  // A value other than 4, so that a repeat that still set the step would be noticed.
  TPatternEditorPrefs::Instance()->mPatternEditStep = 9;
  EXPECT_FALSE(Press(5, kBoundControl, 0, true)) << "a held Set EditStep To 4 sets once";
  EXPECT_EQ(EditStep(), 9);
  // Adding Shift to the same key sets the record quantization in the player prefs instead of the
  // edit step.
  EXPECT_TRUE(Press(5, kBoundShift | kBoundControl));
  EXPECT_EQ(TPlayerPrefs::Instance()->mRecordQuantizationAmount.Value(), 4);
  TPlayerPrefs::Instance()->mRecordQuantizationAmount = 1;
  // Decreasing stops at 1 and does not reach 0.
  Run(u"Record", u"Decrease Quantization");
  EXPECT_EQ(TPlayerPrefs::Instance()->mRecordQuantizationAmount.Value(), 1);

  // A phrase has 1 to 512 lines, and the length rows stay put at either end.
  Phrase().SetNumberOfLines(512);
  Run(u"Insert/Delete", u"Increase Phrase Length");
  EXPECT_EQ(Phrase().NumberOfLines(), 512);
  Phrase().SetNumberOfLines(1);
  Run(u"Insert/Delete", u"Decrease Phrase Length");
  EXPECT_EQ(Phrase().NumberOfLines(), 1);
}

TEST_F(PhraseEditorKeyBindingsTest, EditModeGuardsTheRowEditsButNotTheLength) {
  TInstrumentPhrase& phrase = AddPhrase(16);
  TInstrumentPhraseEditorView& editor = Editor();
  editor.SetCurrentLine(0, 2);
  phrase.SetCursorInNoteColumn(0, 0);
  const std::string before = Xml();
  // The key is still taken while edit mode is off; only the edit is left out.
  EXPECT_TRUE(Press(kBoundDelete, 0));
  EXPECT_TRUE(Press(kBoundInsert, 0));
  EXPECT_TRUE(Press(kBoundBack, 0));
  EXPECT_EQ(Xml(), before) << "edit mode off: nothing changes";
  // A refused edit must not leave an empty step behind that the user would have to undo.
  EXPECT_FALSE(mSong->CanUndo());
  // Changing the length needs no edit mode: 16 lines become 17.
  Run(u"Insert/Delete", u"Increase Phrase Length");
  EXPECT_EQ(phrase.NumberOfLines(), 17);

  // Turns edit mode on and must leave the focus in the editor, since the next keys depend on it.
  Press(91 /* Escape */, 0);
  EXPECT_TRUE(EditMode().Value()) << "Toggle Edit Mode";
  EXPECT_TRUE(editor.HasFocus());
  EXPECT_TRUE(Press(kBoundDelete, 0));
  EXPECT_EQ(NoteAt(0, 0), TPatternLineNoteColumn::kEmptyNote) << "the C-4 a new phrase starts with is cleared";

  // The value keys find the clear key in the window's bindings.
  PutNote(1, 0, 50);
  TPatternLine line = phrase.GetLine(1);
  // Two volume digits, with the cursor then placed on the first digit of the volume part.
  line.SetNoteColumnVolume(0, MakeCharacterPair('4', '0'));
  phrase.SetLine(1, line, false);
  editor.SetCurrentLine(1, 2);
  phrase.SetCursorInNoteColumn(0, phrase.NoteColumnPartStart(TPatternLineContainer::kPartVolume));
  // Calls the view's own handler instead of the dispatch, so the view itself has to recognise
  // Delete as the clear key. The cleared digit then reads as 'F'.
  EXPECT_TRUE(editor.HandleValueKey(TKeyboardKey(kBoundDelete, 0), false));
  EXPECT_EQ(FirstCharacter(phrase.GetLine(1).NoteColumn(0).mVolume), 'F') << "the digit is cleared";
}

TEST_F(PhraseEditorKeyBindingsTest, DuplicatePhraseStopsAt126WithAWarning) {
  // One phrase short of the limit, so the first Duplicate below still succeeds and the second is
  // refused.
  for (int i = 0; i < 125; ++i) {
    Generator().InsertPhrase(i);
  }
  Generator().SelectPhrase(0);
  Editor();
  Run(u"Navigation", u"Duplicate Phrase");
  EXPECT_EQ(Generator().Phrases().Count(), 126);
  // Drops whatever the successful call may have reported, so the size check counts the refusal
  // alone.
  mStatus.clear();
  Run(u"Navigation", u"Duplicate Phrase");
  EXPECT_EQ(Generator().Phrases().Count(), 126);
  ASSERT_EQ(mStatus.size(), 1u);
  EXPECT_EQ(mStatus[0].mText,
            "Sorry, only up to 126 phrases are supported per instrument. Please remove a phrase first.");
  EXPECT_EQ(mStatus[0].mSeverity, 1);
}

TEST_F(PhraseEditorKeyBindingsTest, SelectionsAndTheScopesOfTheOperationTopics) {
  TInstrumentPhrase& phrase = AddPhrase(64);
  // A new phrase starts with a note; clearing it leaves just the notes placed below.
  phrase.ClearLines();
  phrase.SetVisibleNoteColumns(2);
  TInstrumentPhraseEditorView& editor = Editor();

  // Without a selection the block transpose takes the cursor's note.
  PutNote(4, 0, 40);
  // Three equal notes tell the scopes apart: this one shares the cursor's column but not its line,
  // the next one its line but not its column.
  PutNote(5, 0, 40);
  PutNote(4, 1, 40);
  editor.SetCurrentLine(4, 2);
  phrase.SetCursorInNoteColumn(0, 0);
  EXPECT_TRUE(Press(kBoundF2, kBoundAlt));
  EXPECT_EQ(NoteAt(4, 0), 41);
  EXPECT_EQ(NoteAt(5, 0), 40);
  EXPECT_EQ(NoteAt(4, 1), 40);
  // The cursor's column over all lines.
  EXPECT_TRUE(Press(kBoundF2, kBoundShift | kBoundControl));
  EXPECT_EQ(NoteAt(4, 0), 42);
  EXPECT_EQ(NoteAt(5, 0), 41);
  EXPECT_EQ(NoteAt(4, 1), 40);
  // The whole phrase, under both keys.
  EXPECT_TRUE(Press(kBoundF2, kBoundControl));
  EXPECT_TRUE(Press(kBoundF2, kBoundShift));
  // Two transposes of the whole phrase raise each note by 2: 42 to 44 in the first column and 40
  // to 42 in the second.
  EXPECT_EQ(NoteAt(4, 0), 44);
  EXPECT_EQ(NoteAt(4, 1), 42);
  EXPECT_TRUE(Press(kBoundF1, kBoundAlt, 0, true)) << "transposing repeats";
  EXPECT_EQ(NoteAt(4, 0), 43);

  // Flexible marks cycle value, column, phrase, value.
  const int width = phrase.NoteColumnWidth();
  phrase.SetCursorInNoteColumn(1, 2);
  // Repeated presses widen the mark. First it ends at the cursor's value, position 2 of column 1,
  // then at the end of that column, then in column 2, behind the two note columns. The fourth
  // press starts over at the value.
  const int expectedLast[] = {2, width - 1, 3, 2};
  const int expectedColumns[] = {1, 1, 2, 1};
  for (int press = 0; press < 4; ++press) {
    Run(u"Selection", u"Flexible Mark Whole Phrase");
    EXPECT_EQ(editor.GetSelection().mLastPosition, expectedLast[press]) << press;
    EXPECT_EQ(editor.GetSelection().mLastColumn, expectedColumns[press]) << press;
  }

  // The block-loop range of line 21 with coefficient 4.
  mSong->GlobalSongData().mLoopCoeff = 4;
  editor.SetCurrentLine(21, 2);
  EXPECT_TRUE(Press(33 /* W */, kBoundAlt));
  EXPECT_EQ(editor.GetSelection().mFirstRow, 16);
  EXPECT_EQ(editor.GetSelection().mLastRow, 31);
  EXPECT_EQ(editor.GetSelection().mLastColumn, 2);
  EXPECT_TRUE(Press(31 /* U */, kBoundControl));
  EXPECT_FALSE(editor.GetSelection().IsSet()) << "Deselect";
}

TEST_F(PhraseEditorKeyBindingsTest, QuantizeGridFollowsTheAmount) {
  TInstrumentPhrase& phrase = AddPhrase(32);
  phrase.ClearLines();
  Editor();
  PutNote(5, 0, 48);
  TPlayerPrefs::Instance()->mRecordQuantizationAmount = 4;
  Run(u"Phrase Operations", u"Quantize Notes");
  EXPECT_EQ(NoteAt(4, 0), 48) << "a grid of 1024 units: every fourth line";
  // The note is moved and not copied, so its old line ends up empty.
  EXPECT_TRUE(phrase.IsLineEmpty(5));

  TPatternLine line = phrase.GetLine(4);
  line.SetNoteColumnDelay(0, 0x40);
  phrase.SetLine(4, line, false);
  // An amount of 0 still quantizes, with a grid of one line.
  TPlayerPrefs::Instance()->mRecordQuantizationAmount = 0;
  Run(u"Phrase Operations", u"Quantize Notes");
  EXPECT_EQ(NoteAt(4, 0), 48) << "a grid of 256 units: the line itself";
  EXPECT_EQ(phrase.GetLine(4).NoteColumn(0).mDelay, 0);
}

TEST_F(PhraseEditorKeyBindingsTest, ReleaseActionsActOnTheRelease) {
  TInstrumentPhrase& phrase = AddPhrase(16);
  Editor();
  // Menus and keys send a press and a release. This row waits for the release, and the phrase's
  // playback mode shows whether it has run.
  Run(u"Navigation", u"Open Script Editor", 0);
  EXPECT_EQ(phrase.mPlaybackMode.Value(), TInstrumentPhrase::kPlaybackModePattern) << "nothing on the press";
  Run(u"Navigation", u"Open Script Editor", 1);
  EXPECT_EQ(phrase.mPlaybackMode.Value(), TInstrumentPhrase::kPlaybackModeScript);
}

// Every row that edits the phrase, on a filled phrase in edit mode: one undo step that gives
// the phrase back exactly.
TEST_F(PhraseEditorKeyBindingsTest, EveryEditingRowIsOneUndoStep) {
  const struct {
    const char16_t* mTopic;
    const char16_t* mName;
  } rows[] = {
      {u"Insert/Delete", u"Clear Current Note or Effect"},  {u"Insert/Delete", u"Clear Whole Note or Effect"},
      {u"Insert/Delete", u"Clear Whole Row"},               {u"Insert/Delete", u"Insert New Row"},
      {u"Insert/Delete", u"Delete Current Row"},            {u"Insert/Delete", u"Delete Previous Row"},
      {u"Insert/Delete", u"Insert New Row in Column"},      {u"Insert/Delete", u"Delete Current Row in Column"},
      {u"Insert/Delete", u"Delete Previous Row in Column"}, {u"Block Operations", u"Transpose One Note Up"},
      {u"Block Operations", u"Clear"},                      {u"Block Operations", u"Copy and Clear"},
      {u"Block Operations", u"Flip"},                       {u"Block Operations", u"Shrink"},
      {u"Block Operations", u"Expand"},                     {u"Block Operations", u"Randomize"},
      {u"Block Operations", u"Interpolate Linear"},         {u"Block Operations", u"Humanize"},
      {u"Block Operations", u"Quantize Notes"},             {u"Column Operations", u"Transpose One Octave Down"},
      {u"Column Operations", u"Clear and Copy"},            {u"Column Operations", u"Flip"},
      {u"Column Operations", u"Shrink"},                    {u"Column Operations", u"Expand"},
      {u"Column Operations", u"Interpolate Exponential"},   {u"Phrase Operations", u"Transpose One Octave Up"},
      {u"Phrase Operations", u"Clear and Copy"},            {u"Phrase Operations", u"Flip"},
      {u"Phrase Operations", u"Shrink"},                    {u"Phrase Operations", u"Expand"},
      {u"Phrase Operations", u"Quantize Notes (Preserve Lengths)"},
  };
  TInstrumentPhrase& phrase = AddPhrase(32);
  TInstrumentPhraseEditorView& editor = Editor();
  // Without edit mode the row edits would be refused and the check for a change would fail.
  EditMode() = true;
  // The filled lines include some that are not multiples of 4, so the quantize rows have notes to
  // move. On a grid of single lines these undelayed notes would stay where they are.
  TPlayerPrefs::Instance()->mRecordQuantizationAmount = 4;
  for (const auto& r : rows) {
    const std::string name = TString(r.mName).ToStdString(TString::kEncodingUtf8);
    SCOPED_TRACE(name);
    // Each row starts from the same content, whatever the previous one left behind.
    phrase.ClearLines();
    // The interpolations need values at both ends of their lines.
    for (const int row : {0, 1, 4, 7, 10, 13, 15, 19, 25, 31}) {
      PutNote(row, 0, 30 + row);
      TPatternLine line = phrase.GetLine(row);
      line.SetNoteColumnVolume(0, HexByteCharacterPair(row * 4));
      phrase.SetLine(row, line, false);
    }
    editor.SetCurrentLine(4, 2);
    phrase.SetCursorInNoteColumn(0, 0);
    editor.GetSelection().SelectColumnRows(phrase, 0, 0, 0, 15);
    // Comes after the filling and just before the run, so the count of 1 belongs to the row alone.
    mSong->ClearUndoHistory();
    const std::string before = Xml();
    Run(r.mTopic, r.mName);
    // Compared as a bool, so a failure does not print two complete XML texts.
    EXPECT_TRUE(Xml() != before) << "the row changed the phrase";
    EXPECT_EQ(mSong->UndoChain().Count(), 1);
    mSong->Undo();
    EXPECT_TRUE(Xml() == before) << "the undo restores the phrase";
  }
}

// A block on the application clipboard that does not read: the paste says so and leaves the
// phrase as it was.
TEST_F(PhraseEditorKeyBindingsTest, AMalformedClipboardBlockLeavesThePhrase) {
  TMemoryClipboardHook clipboards;
  // The clipboard type has to be registered before Find() can hand out a clipboard under this
  // name.
  clipboards.RegisterClipboardType(TString(u"PatternClipboard.BlockBuffer"));
  AddPhrase(16);
  Editor();
  EditMode() = true;
  const std::string before = Xml();
  // The outer element has the right name but the text breaks off inside a tag, so the paste starts
  // on a plausible block and fails while reading it.
  clipboards.Find("PatternClipboard.BlockBuffer")->SetText("<PatternClipboard.BlockBuffer><Columns><Broken");
  mStatus.clear();
  // The key counts as handled even though the paste fails; the failure shows in the status
  // message.
  EXPECT_TRUE(Press(76 /* F5 */, kBoundAlt));
  EXPECT_TRUE(Xml() == before);
  ASSERT_FALSE(mStatus.empty());
  // Accepts severity 1 or higher and leaves the wording open, adding the message to the output if
  // the check fails.
  EXPECT_GE(mStatus.back().mSeverity, 1) << mStatus.back().mText;
}

TEST_F(PhraseEditorKeyBindingsTest, TheEditBoxTooltipNamesTheToggleEditModeKey) {
  AddPhrase(16);
  // The key is looked up and not written out, so the test still holds when the default changes.
  const TKeyboardKey key = mBindings->KeyOf(TString(u"Phrase Editor"), TString(u"Record"), TString(u"Toggle Edit Mode"));
  // A code of -1 would mean that the row has no key, and then there would be nothing to name in
  // the tooltip.
  ASSERT_NE(key.KeyCode(), -1);
  const TString tooltip = Editor().EditBox().ResolveTooltipText();
  const TString suffix = TString(u" (") + key.ToString() + TString(u")");
  // Keeps the start position for SubString above zero; a shorter tooltip ends the test here.
  ASSERT_GT(tooltip.Length(), suffix.Length());
  EXPECT_EQ(tooltip.SubString(tooltip.Length() - suffix.Length()), suffix);
  // The first 13 characters are the sentence's beginning, so the key is added to the description
  // and does not replace it.
  EXPECT_EQ(tooltip.SubString(0, 13), TString(u"When enabled,"));
}
