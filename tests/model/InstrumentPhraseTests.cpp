/*
 * Tests the phrase model: default layout, display names, clamping of loops and cursor, column
 * states, note conversion, copying, resetting, XML and presets. Phrases from AddPhrases belong to
 * the fixture's instrument and so have a number, while some tests build a phrase on its own to see
 * how it behaves without an owner. The cursor is one flat position that runs through the note
 * columns and then the effect columns, so the cursor tests change the visible columns and read
 * back which column it is in. For presets, a handler registers itself with the file hooks and logs
 * what was selected at the time of each call.
 */
#include "tests/model/PhraseTestSupport.h"

#include "document/DocumentRoot.h"
#include "model/hooks/DocumentFilesHook.h"
#include "model/hooks/FileHandlerHook.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using InstrumentPhraseTest = PhraseTest;

}  // namespace

TEST_F(InstrumentPhraseTest, ANewPhraseHasTheDefaultLayout) {
  const TPtr<TInstrumentPhrase> phrase(new TInstrumentPhrase());
  EXPECT_EQ(SongUtf8(phrase->DocumentTypeName()), "InstrumentPhrase");
  EXPECT_EQ(phrase->NumberOfLines(), 32);
  EXPECT_EQ(phrase->VisibleNoteColumns(), 4);
  EXPECT_EQ(phrase->VisibleEffectColumns(), 1);
  EXPECT_FALSE(phrase->InstrumentColumnIsVisible());
  EXPECT_TRUE(phrase->VolumeColumnIsVisible());
  EXPECT_FALSE(phrase->PanningColumnIsVisible());
  EXPECT_FALSE(phrase->DelayColumnIsVisible());
  EXPECT_TRUE(phrase->SampleEffectsColumnIsVisible());
  EXPECT_EQ(phrase->mShuffleAmounts.Count(), 4);
  // Names and states exist for all 12 note columns, though just 4 of them are visible.
  EXPECT_EQ(phrase->mNoteColumnNames.Count(), 12);
  EXPECT_EQ(phrase->mNoteColumnStates.Count(), 12);
  EXPECT_EQ(phrase->mPlaybackMode.EnumValue(), TInstrumentPhrase::kPlaybackModePattern);
  EXPECT_EQ(SongUtf8(phrase->mPlaybackMode.ToString()), "Pattern");
  // The loop end equals the number of lines, so a new phrase loops over its full length.
  EXPECT_EQ(phrase->TriggerOptions().mLoopEnd.Value(), 32);
  // The phrase belongs to no instrument, so its index is -1. The display name shows the index plus
  // one, hence "00".
  EXPECT_EQ(phrase->GetIndex(), -1);
  EXPECT_EQ(SongUtf8(phrase->GetDisplayName()), "00");
}

TEST_F(InstrumentPhraseTest, DisplayNamesShowTheNumberUnlessTheNameIsADefaultOne) {
  // Ten phrases, because the tenth is the first whose hexadecimal number, 0A, differs from the
  // decimal one.
  std::vector<TInstrumentPhrase*> phrases = AddPhrases({u"", u"", u"", u"", u"", u"", u"", u"", u"", u""});
  struct TNameCase {
    const char16_t* mName;
    const char* mDisplay;
    const char* mShort;
  };
  // A name counts as a default one if it is "Phrase", a space and two hexadecimal digits, with the
  // case as written. The digits need not match the phrase's place: "Phrase 1F" on the first phrase
  // still qualifies and is shown without a number in front, and its short form is the real number
  // 01. "0G" is not hexadecimal and "phrase" starts in lower case, so both are treated as names of
  // the user's own.
  const TNameCase cases[] = {
      {u"", "01", "01"},
      {u"Bass", "01 - Bass", "01 - Bass"},
      {u"Phrase", "01 - Phrase", "01 - Phrase"},
      {u"Phrase 0A", "Phrase 0A", "01"},
      {u"Phrase 1F", "Phrase 1F", "01"},
      {u"Phrase 0G", "01 - Phrase 0G", "01 - Phrase 0G"},
      {u"phrase 0A", "01 - phrase 0A", "01 - phrase 0A"},
  };
  for (const TNameCase& nameCase : cases) {
    SCOPED_TRACE(SongUtf8(TString(nameCase.mName)));
    // Assigned directly to the field, so the empty name stays empty here and the display falls
    // back to the bare number.
    phrases[0]->mName = TString(nameCase.mName);
    EXPECT_EQ(SongUtf8(phrases[0]->GetDisplayName()), nameCase.mDisplay);
    EXPECT_EQ(SongUtf8(phrases[0]->GetShortDisplayName()), nameCase.mShort);
  }
  // Added without a name, the tenth phrase was given the default name for its place.
  EXPECT_EQ(SongUtf8(phrases[9]->mName.Value()), "Phrase 0A");
  EXPECT_EQ(SongUtf8(phrases[9]->GetShortDisplayName()), "0A");
}

TEST_F(InstrumentPhraseTest, ShorterPhrasesClampTheirLoopsAndTheCursorLine) {
  TInstrumentPhrase& phrase = *AddPhrases({u"Loop"})[0];
  // The mapping has trigger options of its own, so a change of the line count has to clamp two
  // sets, the phrase's and the mapping's.
  TInstrumentPhraseMapping* mapping = AddMapping(0, 0, 119);
  mapping->TriggerOptions().mLoopStart = 8;
  phrase.TriggerOptions().mLoopStart = 8;
  phrase.mCurrentLine = 20;

  phrase.SetNumberOfLines(16);
  for (const TInstrumentPhraseTriggerOptions* options : {&phrase.TriggerOptions(), &mapping->TriggerOptions()}) {
    EXPECT_EQ(options->mLoopStart.Value(), 8);
    EXPECT_EQ(options->mLoopEnd.Value(), 16);
  }
  EXPECT_EQ(phrase.mCurrentLine.Value(), 15);

  // With 4 lines the loop start of 8 no longer fits. It becomes 3, one below the new loop end of
  // 4, so the loop keeps one line instead of becoming empty.
  phrase.SetNumberOfLines(4);
  for (const TInstrumentPhraseTriggerOptions* options : {&phrase.TriggerOptions(), &mapping->TriggerOptions()}) {
    EXPECT_EQ(options->mLoopStart.Value(), 3);
    EXPECT_EQ(options->mLoopEnd.Value(), 4);
  }
  EXPECT_EQ(phrase.mCurrentLine.Value(), 3);
}

TEST_F(InstrumentPhraseTest, HidingColumnsKeepsTheCursorOnItsColumn) {
  TInstrumentPhrase& phrase = *AddPhrases({u"Cursor"})[0];
  // S = 1 + 2 (volume) + 4 (sample effects) = 7.
  ASSERT_EQ(phrase.NoteColumnSubColumns(), 7);
  // Four note columns of 7 positions and one effect column of 4 make 32 positions.
  EXPECT_EQ(phrase.CursorPositionCount(), 4 * 7 + 4);

  phrase.SetCursorInNoteColumn(1, 2);  // the second volume digit of column 1
  EXPECT_TRUE(phrase.IsCursorInNoteColumn());
  EXPECT_FALSE(phrase.IsCursorOnNote());
  EXPECT_EQ(phrase.CursorNoteColumn(), 1);
  EXPECT_EQ(phrase.CursorNoteSubColumn(), 2);
  EXPECT_EQ(phrase.CursorEffectColumn(), -1);
  // The instrument takes one position in front of the volume, so sub column 2 becomes 3 while the
  // cursor stays on the same digit.
  phrase.SetInstrumentColumnIsVisible(true);
  EXPECT_EQ(phrase.CursorNoteColumn(), 1);
  EXPECT_EQ(phrase.CursorNoteSubColumn(), 3);  // the volume moved behind the instrument
  // The cursor stood on the volume that is now hidden, so it steps back to what lies before it.
  phrase.SetVolumeColumnIsVisible(false);
  EXPECT_EQ(phrase.CursorNoteSubColumn(), 1);  // on the instrument
  // With the instrument hidden too, the note itself is the nearest position left.
  phrase.SetInstrumentColumnIsVisible(false);
  EXPECT_TRUE(phrase.IsCursorOnNote());

  phrase.SetCursorInEffectColumn(0, 3);
  EXPECT_TRUE(phrase.IsCursorInEffectColumn());
  EXPECT_EQ(phrase.CursorEffectSubColumn(), 3);
  // The delay widens the four visible note columns, which shifts the flat position of the effect
  // column. The cursor has to shift along to stay in effect column 0, though its sub column goes
  // from 3 to 2.
  phrase.SetDelayColumnIsVisible(true);
  EXPECT_EQ(phrase.CursorEffectColumn(), 0);
  EXPECT_EQ(phrase.CursorEffectSubColumn(), 2);  // the amount keeps its first digit

  // A cursor beyond the last position moves onto it.
  phrase.SetVisibleEffectColumns(0);
  EXPECT_EQ(phrase.mCursorPosition.Value(), phrase.CursorPositionCount() - 1);
  EXPECT_TRUE(phrase.IsCursorInNoteColumn());
}

TEST_F(InstrumentPhraseTest, CountsReadOutsideTheirRangesNeverIndexPastTheLists) {
  TInstrumentPhrase& phrase = *AddPhrases({u"Odd"})[0];
  // Written straight to the fields, past the setters, to get counts outside the ranges.
  phrase.mVisibleNoteColumns = 40;
  phrase.mVisibleEffectColumns = -3;
  // 40 counts as 12 note columns and -3 as no effect column, so note positions are all that
  // remain.
  EXPECT_EQ(phrase.CursorPositionCount(), 12 * phrase.NoteColumnSubColumns());
  // With 7 positions in a column there are 84 in all. 200 lies past them, so both queries answer
  // -1 instead of a column number.
  phrase.mCursorPosition = 200;
  EXPECT_EQ(phrase.CursorNoteColumn(), -1);
  EXPECT_EQ(phrase.CursorEffectColumn(), -1);
  // There is no column 40; the answer is a plain active state rather than a read past the list of
  // 12.
  EXPECT_EQ(phrase.NoteColumnState(40), TSequencerTrackTypes::kTrackStateActive);

  const TPtr<TInstrumentPhrase> copy(new TInstrumentPhrase());
  // Replaces the negative count, so that the copy meets both counts above their upper limits.
  phrase.mVisibleEffectColumns = 30;
  copy->CopyFrom(phrase);
  EXPECT_EQ(copy->VisibleNoteColumns(), 12);
  EXPECT_EQ(copy->VisibleEffectColumns(), 8);
}

TEST_F(InstrumentPhraseTest, MuteAndSoloOfNoteColumns) {
  TInstrumentPhrase& phrase = *AddPhrases({u"Mix"})[0];
  // Empties the history so that the undo names read below come from the toggles in this test.
  mpSong->ClearUndoHistory();
  {
    // The scope groups the change into one undo step. It closes with the block, and the name is
    // read after that.
    const TManeuverScope step(mpSong.Get());
    phrase.ToggleNoteColumnMute(1);
  }
  EXPECT_EQ(phrase.NoteColumnState(1), TSequencerTrackTypes::kTrackStateOff);
  EXPECT_EQ(SongUtf8(mpSong->UndoChain().UndoName()), "Mute Note Column");
  {
    const TManeuverScope step(mpSong.Get());
    phrase.ToggleNoteColumnMute(1);
  }
  EXPECT_EQ(phrase.NoteColumnState(1), TSequencerTrackTypes::kTrackStateActive);
  EXPECT_EQ(SongUtf8(mpSong->UndoChain().UndoName()), "Unmute Note Column");

  phrase.ToggleNoteColumnSolo(2);
  EXPECT_EQ(phrase.SoloNoteColumn(), 2);
  // Solo is expressed through the column states: the other 11 columns, hidden ones included, are
  // off.
  for (int c = 0; c < 12; ++c) {
    EXPECT_EQ(phrase.NoteColumnState(c),
              c == 2 ? TSequencerTrackTypes::kTrackStateActive : TSequencerTrackTypes::kTrackStateOff)
        << c;
  }
  // A second toggle of the same column ends the solo and makes all 12 columns active again.
  phrase.ToggleNoteColumnSolo(2);
  EXPECT_EQ(phrase.SoloNoteColumn(), -1);
  for (int c = 0; c < 12; ++c) {
    EXPECT_EQ(phrase.NoteColumnState(c), TSequencerTrackTypes::kTrackStateActive) << c;
  }
}

TEST_F(InstrumentPhraseTest, SwappingNoteColumnsTakesStatesNamesSoloAndCursorAlong) {
  TInstrumentPhrase& phrase = *AddPhrases({u"Swap"})[0];
  SetNote(phrase, 3, 0, 40);
  phrase.mNoteColumnNames.At(0)->SetValue(TString(u"Kick"));
  // Soloing column 0 leaves it active and switches the others off, so the two columns have
  // different states and the swap can be seen in them.
  phrase.ToggleNoteColumnSolo(0);
  phrase.SetCursorInNoteColumn(0, 1);
  // Both columns trade their contents: the note and the name "Kick" arrive in column 2, while
  // column 0 gets the empty name and the off state. The solo index and the cursor follow the
  // column they belonged to, and the cursor keeps its sub column.
  phrase.SwapNoteColumns(0, 2);
  EXPECT_EQ(phrase.GetLine(3).NoteColumn(2).mNote, 40);
  EXPECT_EQ(SongUtf8(phrase.NoteColumnName(2)), "Kick");
  EXPECT_EQ(SongUtf8(phrase.NoteColumnName(0)), "");
  EXPECT_EQ(phrase.NoteColumnState(0), TSequencerTrackTypes::kTrackStateOff);
  EXPECT_EQ(phrase.NoteColumnState(2), TSequencerTrackTypes::kTrackStateActive);
  EXPECT_EQ(phrase.SoloNoteColumn(), 2);
  EXPECT_EQ(phrase.CursorNoteColumn(), 2);
  EXPECT_EQ(phrase.CursorNoteSubColumn(), 1);
}

TEST_F(InstrumentPhraseTest, TheInstrumentColumnConvertsNotesThroughTheKeyzones) {
  TInstrumentPhrase& phrase = *AddPhrases({u"Zones"})[0];
  // Sample 2 gets the base note 48 and a zone from 36 to 59, which takes in the note 40 set next.
  TSample& sample = SampleWithZone(2, 48, 36, 59);
  SetNote(phrase, 0, 0, 40);
  SetNote(phrase, 1, 0, TPatternLineNoteColumn::kNoteOff);

  // Showing the column fills in the sample whose zone contains the note and shifts the pitch by 48
  // minus the base note. Here that is 48 - 48 = 0, so the note stays 40.
  phrase.SetInstrumentColumnWithConversion(true);
  EXPECT_TRUE(phrase.InstrumentColumnIsVisible());
  EXPECT_EQ(phrase.GetLine(0).NoteColumn(0).mNote, 40);
  EXPECT_EQ(phrase.GetLine(0).NoteColumn(0).mInstrument, 2);
  // A note-off has no pitch to look up in the zones, so its instrument stays empty.
  EXPECT_EQ(phrase.GetLine(1).NoteColumn(0).mInstrument, TPatternLineNoteColumn::kEmptyInstrument);
  // Hiding the column reverses the conversion: the pitch shift is undone and the instrument number
  // is cleared.
  phrase.SetInstrumentColumnWithConversion(false);
  EXPECT_EQ(phrase.GetLine(0).NoteColumn(0).mNote, 40);
  EXPECT_EQ(phrase.GetLine(0).NoteColumn(0).mInstrument, TPatternLineNoteColumn::kEmptyInstrument);

  // With base note 36 the shift is 48 - 36 = 12, so 40 becomes 52, and hiding the column brings it
  // back to 40.
  sample.Mapping().mBaseNote = 36;
  phrase.SetInstrumentColumnWithConversion(true);
  EXPECT_EQ(phrase.GetLine(0).NoteColumn(0).mNote, 52);
  phrase.SetInstrumentColumnWithConversion(false);
  EXPECT_EQ(phrase.GetLine(0).NoteColumn(0).mNote, 40);

  // Pushed past the top, a note becomes a note-off.
  SampleWithZone(2, 0, 100, 119);
  SetNote(phrase, 0, 0, 110);
  // The base note 0 gives a shift of 48, so 110 would become 158, beyond the highest note.
  phrase.SetInstrumentColumnWithConversion(true);
  EXPECT_EQ(phrase.GetLine(0).NoteColumn(0).mNote, TPatternLineNoteColumn::kNoteOff);
}

TEST_F(InstrumentPhraseTest, OnlyTheStandardCommandsOfFourGroupsAreAllowed) {
  const TPtr<TInstrumentPhrase> phrase(new TInstrumentPhrase());
  for (const char* allowed : {"0A", "0B", "0C", "0D", "0E", "0G", "0I", "0M", "0N", "0O", "0Q", "0R", "0S", "0T",
                              "0U", "0V", "0Y"}) {
    EXPECT_TRUE(phrase->IsAllowedEffectNumber(MakeCharacterPair(allowed[0], allowed[1]))) << allowed;
  }
  // The refused ones include other letters after "0", commands that start with another character,
  // and "00". Both queries have to turn them down.
  for (const char* refused : {"0L", "0P", "0W", "0Z", "0J", "0X", "ZT", "ZB", "1A", "00"}) {
    EXPECT_FALSE(phrase->IsAllowedEffectNumber(MakeCharacterPair(refused[0], refused[1]))) << refused;
    EXPECT_FALSE(phrase->IsValidEffectColumnCommand(MakeCharacterPair(refused[0], refused[1]))) << refused;
  }
}

TEST_F(InstrumentPhraseTest, CopyFromCopiesEverythingButThePlaybackMode) {
  TInstrumentPhrase& source = *AddPhrases({u"Source"})[0];
  TInstrumentPhrase& target = *AddPhrases({u"Target"})[0];
  // The source has no script text yet, so the switch writes the template and gives the copy below
  // some text to carry over.
  source.SetPlaybackMode(TInstrumentPhrase::kPlaybackModeScript);
  ASSERT_TRUE(source.ScriptDevice().HasScriptText());
  // Initialising the script named the phrase after its place.
  EXPECT_EQ(SongUtf8(source.mName.Value()), "Phrase 01");
  // Set again after the switch, because the template replaced the name given at creation.
  source.mName = TString(u"Source");
  source.mLinesPerBeat = 8;
  source.SetNumberOfLines(64);
  source.SetDelayColumnIsVisible(true);
  source.mShuffleAmounts.At(2)->SetValue(30);
  source.mNoteColumnNames.At(3)->SetValue(TString(u"Hat"));
  source.TriggerOptions().mBaseNote = 60;
  SetNote(source, 500, 1, 70);

  target.CopyFrom(source);
  EXPECT_EQ(SongUtf8(target.mName.Value()), "Source");
  // The source plays its script, but the target stays in pattern mode even though it received the
  // script text.
  EXPECT_EQ(target.mPlaybackMode.EnumValue(), TInstrumentPhrase::kPlaybackModePattern);
  EXPECT_EQ(target.ScriptDevice().CommittedScriptText(), source.ScriptDevice().CommittedScriptText());
  EXPECT_EQ(target.mLinesPerBeat.Value(), 8);
  EXPECT_EQ(target.NumberOfLines(), 64);
  EXPECT_TRUE(target.DelayColumnIsVisible());
  EXPECT_EQ(target.mShuffleAmounts.At(2)->Value(), 30);
  EXPECT_EQ(SongUtf8(target.NoteColumnName(3)), "Hat");
  EXPECT_EQ(target.TriggerOptions().mBaseNote.Value(), 60);
  EXPECT_EQ(target.GetLine(500).NoteColumn(1).mNote, 70);
}

TEST_F(InstrumentPhraseTest, ResetToDefaultsLeavesOneC4AndTheSongsLinesPerBeat) {
  // The reset takes the lines per beat from the song, so the phrase is expected to end up with 6.
  mpSong->GlobalSongData().mLinesPerBeat = 6;
  // The second place gives the name "Phrase 02" after the reset.
  TInstrumentPhrase& phrase = *AddPhrases({u"", u"Edited"})[1];
  phrase.SetNumberOfLines(12);
  phrase.SetVisibleNoteColumns(7);
  // Autoseek is the one setting here that survives the reset; the loop switch, changed next,
  // returns to on.
  phrase.mAutoseek = false;
  phrase.TriggerOptions().mLoop = false;
  SetNote(phrase, 5, 3, 60);
  phrase.ResetToDefaults();
  EXPECT_EQ(SongUtf8(phrase.mName.Value()), "Phrase 02");
  EXPECT_EQ(phrase.mLinesPerBeat.Value(), 6);
  EXPECT_EQ(phrase.NumberOfLines(), 32);
  EXPECT_EQ(phrase.VisibleNoteColumns(), 4);
  EXPECT_FALSE(phrase.mAutoseek.Value());
  EXPECT_TRUE(phrase.TriggerOptions().mLoop.Value());
  // The loop end, which the shorter length had pulled down, is back at the full 32 lines.
  EXPECT_EQ(phrase.TriggerOptions().mLoopEnd.Value(), 32);
  EXPECT_TRUE(phrase.IsLineEmpty(5));
  EXPECT_EQ(phrase.GetLine(0).NoteColumn(0).mNote, 48);
}

TEST_F(InstrumentPhraseTest, LoadingClearsTheColumnNamesAFileLeavesOut) {
  TInstrumentPhrase& phrase = *AddPhrases({u"Named"})[0];
  phrase.mNoteColumnNames.At(4)->SetValue(TString(u"Snare"));
  std::vector<uint8_t> bytes;
  phrase.SaveToXmlMemory(bytes, 0);
  const std::string xml(bytes.begin(), bytes.end());
  EXPECT_NE(xml.find("<Name>Named</Name>"), std::string::npos);
  EXPECT_NE(xml.find("<PlaybackMode>Pattern</PlaybackMode>"), std::string::npos);
  // The cursor position is not part of the saved document.
  EXPECT_EQ(xml.find("CursorPosition"), std::string::npos);

  const TPtr<TInstrumentPhrase> read(new TInstrumentPhrase());
  // Puts a name into a slot that the next document does not mention. If loading skipped missing
  // elements without clearing them, "stale" would remain.
  read->mNoteColumnNames.At(4)->SetValue(TString(u"stale"));
  const std::string withoutNames = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                   "<InstrumentPhrase doc_version=\"3\"><Name>Read</Name></InstrumentPhrase>";
  read->LoadFromXmlMemory(withoutNames.data(), withoutNames.size());
  EXPECT_EQ(SongUtf8(read->mName.Value()), "Read");
  EXPECT_EQ(SongUtf8(read->NoteColumnName(4)), "");

  read->LoadFromXmlMemory(bytes.data(), bytes.size());
  EXPECT_EQ(SongUtf8(read->NoteColumnName(4)), "Snare");
  // The loaded names fill the existing 12 slots; appending them would make the list longer.
  EXPECT_EQ(read->mNoteColumnNames.Count(), 12);
}

TEST_F(InstrumentPhraseTest, SwitchingToScriptWithoutTextInitialisesTheScript) {
  std::vector<TInstrumentPhrase*> phrases = AddPhrases({u"", u"", u"Mine"});
  TInstrumentPhrase& phrase = *phrases[2];
  phrase.SetPlaybackMode(TInstrumentPhrase::kPlaybackModeScript);
  EXPECT_EQ(phrase.mPlaybackMode.EnumValue(), TInstrumentPhrase::kPlaybackModeScript);
  // The template has five lines.
  EXPECT_EQ(phrase.ScriptDevice().mParagraphs.Count(), 5);
  // Writing the template replaced even the name "Mine" with the one for the third place.
  EXPECT_EQ(SongUtf8(phrase.mName.Value()), "Phrase 03");
  // With text, switching back and forth keeps it and the name.
  phrase.mName = TString(u"Kept");
  // The script has text by now, so returning to script mode does not initialise it again and the
  // new name stays.
  phrase.SetPlaybackMode(TInstrumentPhrase::kPlaybackModePattern);
  phrase.SetPlaybackMode(TInstrumentPhrase::kPlaybackModeScript);
  EXPECT_EQ(SongUtf8(phrase.mName.Value()), "Kept");
}

// ---- presets

namespace {

// A file handler that records which instrument and phrase were selected when it was asked.
class TPhraseFileHandler : public TFileHandlerHook, public TDocumentFilesHook {
public:
  // Registration lasts as long as the object: the destructor takes it out of both hooks in reverse
  // order. The song is held by reference and has to outlive the handler.
  explicit TPhraseFileHandler(TKorvaneSong& song) : mSong(song) {
    TFileHandlerHook::Register(this);
    TDocumentFilesHook::Register(this);
  }
  ~TPhraseFileHandler() override {
    TDocumentFilesHook::Unregister(this);
    TFileHandlerHook::Unregister(this);
  }
  bool LoadFile(const TDirectory& folder, const TString& fileName, int kind, int optionsMode, bool asynchronous,
                bool intoTrackChain) override {
    // Logs the call before answering, so a load that is set to fail still leaves an entry. The
    // folder is ignored.
    Record("load " + SongUtf8(fileName) + " kind " + std::to_string(kind));
    return mAnswer;
  }
  TStringDeque FileExtensions(int kind) const override {
    // Other kinds get an empty list, so a query with the wrong kind would show up as missing
    // extensions.
    return kind == kFileKindPhrase ? TStringDeque{TString(u"*.xkvz")} : TStringDeque{};
  }
  bool WriteInstrumentFile(const TDirectory& folder, const TString& fileName) override { return false; }
  bool WritePhraseFile(const TDirectory& folder, const TString& fileName) override {
    Record("save " + SongUtf8(fileName));
    return mAnswer;
  }
  // Reads the selection at the moment of the call, which is the one time when a temporary switch
  // can be seen. Without a selected instrument the phrase is logged as -9, which no real index can
  // match.
  void Record(const std::string& what) {
    const TKorvaneInstrument* instrument = mSong.SelectedInstrument();
    mCalls.push_back(what + " at instrument " + std::to_string(mSong.mSelectedInstrumentIndex.Value()) + " phrase " +
                     std::to_string(instrument ? instrument->PhraseGenerator().mSelectedPhraseIndex.Value() : -9));
  }

  TKorvaneSong& mSong;
  bool mAnswer = true;
  std::vector<std::string> mCalls;
};

}  // namespace

TEST_F(InstrumentPhraseTest, PresetsGoThroughTheFileHooksWithThePhraseSelected) {
  AppendInstrument(*mpSong, u"Other");
  std::vector<TInstrumentPhrase*> phrases = AddPhrases({u"First", u"Second"});
  // Selects the other instrument, and phrase 0 in the first one, while the presets concern phrase
  // 1 of instrument 0. Both selections must therefore change for the file call and be restored
  // afterwards.
  mpSong->SetSelectedInstrumentIndex(1);
  Generator().SelectPhrase(0);
  TPhraseFileHandler files(*mpSong);
  EXPECT_EQ(phrases[1]->PresetFileExtensions(), (TStringDeque{TString(u"*.xkvz")}));

  // A failed load keeps the name.
  files.mAnswer = false;
  // The handler answers false, and the name must change after a successful load but not after this
  // one.
  EXPECT_FALSE(phrases[1]->LoadPreset(TString(u"/somewhere/Groove.xkvz")));
  EXPECT_EQ(SongUtf8(phrases[1]->mName.Value()), "Second");
  files.mAnswer = true;
  EXPECT_TRUE(phrases[1]->LoadPreset(TString(u"/somewhere/Groove.xkvz")));
  EXPECT_EQ(SongUtf8(phrases[1]->mName.Value()), "Groove");
  // Written outside the user's phrase folder, the name stays.
  EXPECT_TRUE(phrases[1]->SavePreset(TString(u"/somewhere/Else.xkvz")));
  EXPECT_EQ(SongUtf8(phrases[1]->mName.Value()), "Groove");
  // Built from the phrase's own preset folder, so this save counts as being inside it and renames
  // the phrase after the file.
  const TString userFile = phrases[1]->PresetFolderName().Path() + TString(u"Mine.xkvz");
  EXPECT_TRUE(phrases[1]->SavePreset(userFile));
  EXPECT_EQ(SongUtf8(phrases[1]->mName.Value()), "Mine");
  // Two equal load entries, since the failed attempt reached the handler too. All four calls saw
  // instrument 0 and phrase 1 selected.
  EXPECT_EQ(files.mCalls, (std::vector<std::string>{"load Groove.xkvz kind 7 at instrument 0 phrase 1",
                                                    "load Groove.xkvz kind 7 at instrument 0 phrase 1",
                                                    "save Else.xkvz at instrument 0 phrase 1",
                                                    "save Mine.xkvz at instrument 0 phrase 1"}));
  // The selection is back.
  EXPECT_EQ(mpSong->mSelectedInstrumentIndex.Value(), 1);
  EXPECT_EQ(Generator().mSelectedPhraseIndex.Value(), 0);

  // A phrase without an instrument cannot be selected, so loading and saving fail although the
  // handler would answer true.
  const TPtr<TInstrumentPhrase> loose(new TInstrumentPhrase());
  EXPECT_FALSE(loose->LoadPreset(TString(u"/somewhere/Groove.xkvz")));
  EXPECT_FALSE(loose->SavePreset(TString(u"/somewhere/Groove.xkvz")));
}
