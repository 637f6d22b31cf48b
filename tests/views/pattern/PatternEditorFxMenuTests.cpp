// The effect command menus on a phrase: the three command lists with their texts and defaults,
// what choosing an entry writes and shows, the sample lists without the phrase trigger, the
// MIDI panning that a first effect column command clears, and the status descriptions of the
// value under the cursor.

#include "app/application/MenuEntry.h"
#include "base/desktop/StatusMessages.h"
#include "document/DocumentRoot.h"
#include "document/UndoChain.h"
#include "tests/views/phrase/PhraseEditorTestSupport.h"
#include "views/pattern/PatternEditorFxMenu.h"

#include <functional>
#include <string>
#include <vector>

namespace {

class PatternEditorFxMenuTest : public PhraseEditorViewTest {
protected:
  void SetUp() override {
    PhraseEditorViewTest::SetUp();
    // The handler gets this fixture as its context, so TearDown has to unset it before the fixture
    // goes away.
    SetStatusHandler(&RecordStatus, this);
    mPhrase = &AddPhrase(16);
    mPhrase->ClearLines();
    mPhrase->SetVisibleNoteColumns(2);
    mPhrase->SetVolumeColumnIsVisible(false);
    mPhrase->SetSampleEffectsColumnIsVisible(false);
    mPhrase->mCurrentLine = 3;
    mMenu = new TPatternEditorFxMenu(mPhrase);
    // Building the phrase may leave undo steps behind. With the history emptied here, a count of 1
    // later belongs to the command under test alone.
    mSong->ClearUndoHistory();
  }
  void TearDown() override {
    // The menu works on the phrase, so it is let go before the base class tears the document down.
    mMenu = nullptr;
    SetStatusHandler(nullptr, nullptr);
    PhraseEditorViewTest::TearDown();
  }
  static void RecordStatus(void* context, const TString& text, int severity) {
    // The severity is dropped: tests here compare the posted texts and how many there are.
    static_cast<PatternEditorFxMenuTest*>(context)->mStatus.push_back(text.ToStdString(TString::kEncodingUtf8));
  }
  static std::string Utf8(const char16_t* text) { return TString(text).ToStdString(TString::kEncodingUtf8); }
  static std::string Utf8(const TString& text) { return text.ToStdString(TString::kEncodingUtf8); }
  const TPatternLineNoteColumn& Column(int column = 1) const { return mPhrase->GetLine(3).NoteColumn(column); }
  // The entry of the menu whose text starts with the prefix.
  static TMenuEntry* Entry(const TMenuEntry& menu, const char* prefix) {
    for (const TPtr<TMenuEntry>& entry : menu.mSubEntries) {
      // A match at position 0 is required, so a prefix found later in a text doesn't count. The
      // first match wins, and null means that there is none, which the test for the left-out
      // phrase trigger relies on.
      if (Utf8(entry->mName).rfind(prefix, 0) == 0) {
        return entry.Get();
      }
    }
    return nullptr;
  }
  void SetPart(int column, int part) {
    // A part's first sub column depends on which columns are visible: volume starts at 1 without
    // the instrument column and at 3 with it. Set the visibility first, then call this.
    mPhrase->SetCursorInNoteColumn(column, mPhrase->NoteColumnPartStart(part));
  }
  void PutPanning(int row, int column, char first, char second) {
    TPatternLine line = mPhrase->GetLine(row);
    line.SetNoteColumnPanning(column, MakeCharacterPair(first, second));
    // The instrument is part of what makes an M pair a MIDI command. In the descriptions test, M0
    // without an instrument gets the "Unknown" text, while M2 with instrument 0 is described.
    line.SetNoteColumnInstrument(column, 0);
    mPhrase->SetLine(row, line, false);
  }

  TInstrumentPhrase* mPhrase = nullptr;
  TPtr<TPatternEditorFxMenu> mMenu;
  std::vector<std::string> mStatus;
};

}  // namespace

TEST_F(PatternEditorFxMenuTest, ListsHoldTheirRowsInMenuOrder) {
  // Joining the letters lets one string comparison check the order, the count and the absence of
  // extra commands: 10 for volume, 12 for panning and 18 for samples.
  const auto letters = [](const std::vector<TPatternEditorFxMenu::TCommand>& commands) {
    std::string text;
    for (const auto& command : commands) {
      text += command.mLetter;
    }
    return text;
  };
  EXPECT_EQ(letters(TPatternEditorFxMenu::VolumeCommandList()), "GUDIOBQRYC");
  EXPECT_EQ(letters(TPatternEditorFxMenu::PanningCommandList()), "GUDIOJKBQRYC");
  EXPECT_EQ(letters(TPatternEditorFxMenu::SampleCommandList()), "AUDGIOCQMSBRYZVTNE");
  // Counting from 0 in the string above, index 5 of the panning list is J and index 13 of the
  // sample list is Z. An entry moved within its list shifts these as well.
  EXPECT_EQ(Utf8(TPatternEditorFxMenu::PanningCommandList()[5].mName), "Pan Left");
  EXPECT_EQ(Utf8(TPatternEditorFxMenu::SampleCommandList()[13].mText),
            "0Zxx: Trigger phrase xx (00 = none, 7F = keymap) for a specific note");

  // Volume and panning commands have room for a single digit, so their defaults are characters,
  // while the sample default is a whole byte. Some letters are missing from a list and still have
  // an answer: A isn't a volume command and gives '0', and J gives '0' for volume but '8' for
  // panning.
  const struct {
    char mLetter;
    char mVolume, mPanning;
    int mSample;
  } defaults[] = {{'G', '8', '8', 0xA0}, {'B', '0', '0', 0x00}, {'Q', '6', '6', 0x06}, {'R', '3', '3', 0x03},
                  {'C', '6', '6', 0xA3}, {'J', '0', '8', 0x00}, {'A', '0', '0', 0x5C}, {'L', '0', '0', 0xC0},
                  {'P', '0', '0', 0x80}, {'X', '0', '0', 0x01}, {'V', '0', '0', 0xFA}, {'W', '0', '0', 0x00}};
  for (const auto& d : defaults) {
    EXPECT_EQ(TPatternEditorFxMenu::DefaultVolumeCommandDigit(d.mLetter), d.mVolume) << d.mLetter;
    EXPECT_EQ(TPatternEditorFxMenu::DefaultPanningCommandDigit(d.mLetter), d.mPanning) << d.mLetter;
    EXPECT_EQ(TPatternEditorFxMenu::DefaultSampleCommandAmount(d.mLetter, false), d.mSample) << d.mLetter;
  }
  // The flag changes the result for Z: 0 without it, 1 with it. The later tests see the same two
  // values, 0 when Z is written to a note column and 1 in an effect column.
  EXPECT_EQ(TPatternEditorFxMenu::DefaultSampleCommandAmount('Z', false), 0x00);
  EXPECT_EQ(TPatternEditorFxMenu::DefaultSampleCommandAmount('Z', true), 0x01);
}

TEST_F(PatternEditorFxMenuTest, ChoosingVolumeAndPanningEntriesWritesTheDefaults) {
  SetPart(1, TPatternLineContainer::kPartNote);
  const TPtr<TMenuEntry> volumes = mMenu->VolumeCommandsMenu();
  EXPECT_EQ(Utf8(volumes->mName), "Volume Commands");
  ASSERT_EQ(volumes->mSubEntries.size(), 10u);
  // The entry writes its letter and that letter's default digit, so Q with '6' becomes Q6. It also
  // shows the volume column and moves the cursor there.
  Entry(*volumes, "Qx: Delay note by x ticks (0 - TPL)")->Invoke();
  EXPECT_EQ(Column().mVolume, MakeCharacterPair('Q', '6'));
  EXPECT_TRUE(mPhrase->VolumeColumnIsVisible());
  EXPECT_EQ(mPhrase->CursorNoteColumn(), 1);
  EXPECT_EQ(mPhrase->CursorNoteSubColumn(), 1) << "the volume part without an instrument column";
  ASSERT_FALSE(mStatus.empty());
  EXPECT_EQ(mStatus.back(), "Qx: Delay note by x ticks (0 - TPL)");
  ASSERT_EQ(mSong->UndoChain().Count(), 1) << "value and shown column in one step";
  // One undo has to take back both the value and the visibility. Were they separate steps, the
  // column would stay visible or the value would stay written.
  mSong->Undo();
  EXPECT_EQ(Column().mVolume, TPatternLineNoteColumn::kEmptyVolPan);
  EXPECT_FALSE(mPhrase->VolumeColumnIsVisible());
  mSong->Redo();
  EXPECT_EQ(Column().mVolume, MakeCharacterPair('Q', '6'));

  // With the instrument column shown, the note takes sub column 0, the instrument 1 and 2, and the
  // volume, visible again through the redo, 3 and 4. Panning therefore starts at 5, as checked
  // below.
  mPhrase->SetInstrumentColumnIsVisible(true);
  const TPtr<TMenuEntry> pannings = mMenu->PanningCommandsMenu();
  EXPECT_EQ(Utf8(pannings->mName), "Panning Commands");
  ASSERT_EQ(pannings->mSubEntries.size(), 12u);
  Entry(*pannings, "Qx:")->Invoke();
  EXPECT_EQ(Column().mPanning, MakeCharacterPair('Q', '6'));
  EXPECT_TRUE(mPhrase->PanningColumnIsVisible());
  EXPECT_EQ(mPhrase->CursorNoteSubColumn(), 5) << "after instrument and volume";
}

TEST_F(PatternEditorFxMenuTest, SampleCommandsLeaveOutThePhraseTrigger) {
  mPhrase->SetCursorInNoteColumn(1, 0);
  const TPtr<TMenuEntry> samples = mMenu->SampleCommandsMenu();
  EXPECT_EQ(Utf8(samples->mName), "Sample Commands");
  // The list has 18 commands and the menu 17, because Z has no entry. The effect column menu on a
  // phrase has the same 17.
  EXPECT_EQ(samples->mSubEntries.size(), 17u);
  EXPECT_EQ(Entry(*samples, "0Zxx"), nullptr);
  Entry(*samples, "0Axy")->Invoke();
  EXPECT_EQ(Column().mEffectNumber, MakeCharacterPair('0', 'A'));
  EXPECT_EQ(Column().mEffectValue, 0x5C);
  EXPECT_TRUE(mPhrase->SampleEffectsColumnIsVisible());
  // The cursor goes to the second character of the effect number, one past the start of the part,
  // so the command letter is under it.
  EXPECT_EQ(mPhrase->CursorNoteSubColumn(), mPhrase->NoteColumnPartStart(TPatternLineContainer::kPartEffectNumber) + 1);
  EXPECT_EQ(mMenu->EffectColumnCommandsMenu()->mSubEntries.size(), 17u);

  // Calling the setter directly gets past the menu, which has no entry for Z. The command is still
  // written, with the note column default of 0.
  mMenu->SetSampleEffect(MakeCharacterPair('0', 'Z'));
  EXPECT_EQ(Column().mEffectValue, 0x00);
  // The default lookup needs a leading '0'. 1A shares its letter with 0A but must not pick up that
  // command's 0x5C.
  mMenu->SetSampleEffect(MakeCharacterPair('1', 'A'));
  EXPECT_EQ(Column().mEffectValue, 0x00) << "not a sample command: amount 0";
}

TEST_F(PatternEditorFxMenuTest, EffectColumnCommandsClearAMidiPanningOfTheFirstColumn) {
  // No effect column is visible at first, so the command has to show one before the cursor can
  // stand in it.
  mPhrase->SetVisibleEffectColumns(0);
  mPhrase->SetPanningColumnIsVisible(true);
  PutPanning(3, 1, 'M', '1');
  PutPanning(4, 1, 'M', '1');
  // The cursor is in note column 0, but the panning that gets cleared is in column 1, the last
  // visible one. That panning and the first effect column together form the MIDI command, so a new
  // effect number there ends it.
  mPhrase->SetCursorInNoteColumn(0, 0);
  mMenu->SetEffectColumnCommand(MakeCharacterPair('0', 'Z'));
  // The line is fetched after the command has run, so the checks read the stored result.
  const TPatternLine& line = mPhrase->GetLine(3);
  EXPECT_EQ(line.EffectColumn(0).mNumber, MakeCharacterPair('0', 'Z'));
  EXPECT_EQ(line.EffectColumn(0).mValue, 0x01);
  EXPECT_EQ(line.NoteColumn(1).mPanning, TPatternLineNoteColumn::kEmptyVolPan);
  EXPECT_EQ(mPhrase->VisibleEffectColumns(), 1) << "the column is shown";
  EXPECT_EQ(mPhrase->CursorEffectColumn(), 0);
  EXPECT_EQ(mPhrase->CursorEffectSubColumn(), 1);

  mPhrase->mCurrentLine = 4;
  mPhrase->SetVisibleEffectColumns(2);
  mPhrase->SetCursorInEffectColumn(1, 0);
  mMenu->SetEffectColumnCommand(MakeCharacterPair('0', 'V'));
  EXPECT_EQ(mPhrase->GetLine(4).NoteColumn(1).mPanning, MakeCharacterPair('M', '1')) << "only for column 0";
  EXPECT_EQ(mPhrase->GetLine(4).EffectColumn(1).mValue, 0xFA);
}

TEST_F(PatternEditorFxMenuTest, DescriptionsFollowThePartUnderTheCursor) {
  // All the columns are shown first, so that each part in the table has a place for the cursor.
  mPhrase->SetVolumeColumnIsVisible(true);
  mPhrase->SetPanningColumnIsVisible(true);
  mPhrase->SetInstrumentColumnIsVisible(true);
  mPhrase->SetDelayColumnIsVisible(true);
  mPhrase->SetSampleEffectsColumnIsVisible(true);
  mPhrase->SetVisibleEffectColumns(1);
  // The line is copied, edited and stored back, so edits pile up from case to case. This does no
  // harm, since a description depends on the part under the cursor and each case sets what its own
  // part needs.
  const auto put = [&](const std::function<void(TPatternLine&)>& edit) {
    TPatternLine line = mPhrase->GetLine(3);
    edit(line);
    mPhrase->SetLine(3, line, false);
  };
  // The cases cover plain values, known commands and unknown ones for each list. J8 is unknown as
  // a volume although J is a panning command, and 0Z is unknown in a note column. An emptied
  // volume and the note part give an empty text.
  const struct {
    int mPart;
    std::function<void(TPatternLine&)> mEdit;
    const char* mExpected;
  } cases[] = {
      {TPatternLineContainer::kPartVolume, [](TPatternLine& l) { l.SetNoteColumnVolume(0, MakeCharacterPair('8', '0')); },
       "Set volume/velocity (00 - 7F, 80) or polyphonic aftertouch for MIDI/VST instruments"},
      {TPatternLineContainer::kPartVolume, [](TPatternLine& l) { l.SetNoteColumnVolume(0, MakeCharacterPair('J', '8')); },
       "Unknown volume command. Available commands are: 0-80: SetVolume, G|U|D|I|O|B|Q|R|Y|C: Volume and sample "
       "commands."},
      {TPatternLineContainer::kPartVolume, [](TPatternLine& l) { l.SetNoteColumnVolume(0, MakeCharacterPair('R', '3')); },
       "Rx: Retrigger note every x ticks"},
      {TPatternLineContainer::kPartVolume,
       [](TPatternLine& l) { l.SetNoteColumnVolume(0, TPatternLineNoteColumn::kEmptyVolPan); }, ""},
      {TPatternLineContainer::kPartPanning, [](TPatternLine& l) { l.SetNoteColumnPanning(0, MakeCharacterPair('4', '0')); },
       "Set pan, 00 = full left, 40 = center, 80 = full right"},
      {TPatternLineContainer::kPartPanning, [](TPatternLine& l) { l.SetNoteColumnPanning(0, MakeCharacterPair('K', '2')); },
       "Kx: Slide panning right with step x"},
      {TPatternLineContainer::kPartPanning, [](TPatternLine& l) { l.SetNoteColumnPanning(0, MakeCharacterPair('M', '0')); },
       "Unknown Send MIDI or VSTi Effect Number. Specify an instrument and try M0 (CC), M1 (PB), M2 (PC) or M3 (CP)."},
      {TPatternLineContainer::kPartPanning, [](TPatternLine& l) { l.SetNoteColumnPanning(0, MakeCharacterPair('X', '0')); },
       "Unknown panning command. Available commands are: 0 - 80: SetPanning, G|U|D|J|K|B|Q|R|Y|C: Panning and sample "
       "commands, M: MIDI commands."},
      {TPatternLineContainer::kPartInstrument, [](TPatternLine&) {}, "Set instrument (00 - FE)"},
      {TPatternLineContainer::kPartDelay, [](TPatternLine&) {}, "Set note delay in steps of 1/256ths of a line (00 - FF)"},
      {TPatternLineContainer::kPartEffectNumber,
       [](TPatternLine& l) { l.SetNoteColumnEffectNumber(0, MakeCharacterPair('0', 'E')); },
       "0Exx: Set active envelopes' position to offset xx"},
      {TPatternLineContainer::kPartEffectNumber,
       [](TPatternLine& l) { l.SetNoteColumnEffectNumber(0, MakeCharacterPair('0', 'Z')); }, "Unknown effect number."},
      {TPatternLineContainer::kPartNote, [](TPatternLine&) {}, ""},
  };
  for (const auto& c : cases) {
    // The edit goes in before the cursor moves, and the description is asked for last, because it
    // reads both the line and the cursor at the time of the call.
    put(c.mEdit);
    SetPart(0, c.mPart);
    EXPECT_EQ(Utf8(mMenu->ValueDescription()), c.mExpected);
  }

  // The last note column's MIDI panning describes the first effect column and itself.
  put([](TPatternLine& l) {
    l.SetNoteColumnPanning(1, MakeCharacterPair('M', '2'));
    l.SetNoteColumnInstrument(1, 0);
  });
  // The panning is in note column 1 and the cursor in effect column 0, yet both places give the
  // ProgramChange text: M2 names the message and the effect column carries its value.
  mPhrase->SetCursorInEffectColumn(0, 2);
  EXPECT_EQ(Utf8(mMenu->ValueDescription()), "Send MIDI or VSTi ProgramChange, 00xx: xx = Program 00-7F");
  SetPart(1, TPatternLineContainer::kPartPanning);
  EXPECT_EQ(Utf8(mMenu->ValueDescription()), "Send MIDI or VSTi ProgramChange, 00xx: xx = Program 00-7F");

  mStatus.clear();
  mMenu->ShowValueDescription();
  ASSERT_EQ(mStatus.size(), 1u);
  // The raw pointer is dropped first because the phrase is about to be deleted. The menu outlives
  // it, and its calls must then do nothing, neither posting a status nor writing a value.
  mPhrase = nullptr;
  Generator().DeletePhrase(0);
  mStatus.clear();
  mMenu->ShowValueDescription();
  mMenu->SetVolumeCommand(MakeCharacterPair('Q', '0'));
  EXPECT_TRUE(mStatus.empty()) << "the phrase is gone: nothing";
}
