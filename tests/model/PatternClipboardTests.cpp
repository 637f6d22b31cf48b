// The pattern clipboard: its buffers as document nodes, track, column and block copies and
// pastes between phrases and pattern tracks, instrument remapping, mix pastes, the row limit,
// and the exchange with the application clipboard.

#include "document/DocumentRoot.h"
#include "model/pattern/PatternClipboard.h"
#include "model/phrase/InstrumentPhrase.h"
#include "model/phrase/InstrumentPhraseGenerator.h"
#include "tests/document/XmllintSupport.h"
#include "tests/model/ClipboardTestSupport.h"
#include "tests/model/PatternTrackSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

using TMask = TPatternSubColumnMask;
using TColumnBuffer = TPatternClipboard::TColumnBuffer;

// These names serve twice: as the types registered with the application clipboard and as the
// document type names of the buffers, which become the root elements of their XML.
const char kBlockKind[] = "PatternClipboard.BlockBuffer";
const char kColumnKind[] = "PatternClipboard.ColumnBuffer";
const char kTrackKind[] = "PatternClipboard.TrackBuffer";

// Note, instrument, volume of note column `column` as "C-4 03 40"-like numbers.
std::string NoteText(const TPatternLine& line, int column) {
  // Note and instrument appear as decimal numbers, the volume as its two characters, as in
  // "48/3/40". Empty parts show as 121, 255 and "FF", and a note-off as 120.
  const TPatternLineNoteColumn& c = line.NoteColumn(column);
  return std::to_string(c.mNote) + "/" + std::to_string(c.mInstrument) + "/" + PairText(c.mVolume);
}

}  // namespace

// A song of two normal tracks, the master and one pattern, six instruments, a phrase of
// instrument 3 without its default note, and the application clipboards of the three kinds.
class PatternClipboardTest : public PatternTrackTest {
protected:
  // The clipboard types have to be registered before a test copies, because owned buffers publish
  // to them. Setup may leave status messages behind, so these are taken at the end and tests see
  // just their own.
  void SetUp() override {
    PatternTrackTest::SetUp();
    mClipboards.emplace();
    for (const char* kind : {kBlockKind, kColumnKind, kTrackKind}) {
      mClipboards->RegisterClipboardType(TString(kind, TString::kEncodingUtf8));
    }
    BuildSong(2, 1);
    // Six instruments make indices 0 to 5 valid; the tests select 4 and 5 as targets for
    // remapping.
    for (int i = 0; i < 6; ++i) {
      AppendInstrument(*mSong, u"I");
    }
    // The phrase belongs to instrument 3, which is the source index a track buffer records when it
    // copies from it.
    mpPhrase = mSong->Instruments().At(3)->PhraseGenerator().InsertPhrase(0);
    mpPhrase->ClearLines();
    TakeStatusMessages();
  }
  // The phrase pointer and the clipboards are given up before the base class tears down what it
  // set up, in the reverse order of SetUp().
  void TearDown() override {
    mpPhrase = nullptr;
    mClipboards.reset();
    PatternTrackTest::TearDown();
  }

  TPatternClipboard& Clipboard() const { return Pool().TempClipboard(); }
  TInstrumentPhrase& Phrase() const { return *mpPhrase; }
  TMemoryClipboard& Application(const char* kind) const { return *mClipboards->Find(kind); }

  static void Put(TPatternLineContainer& container, int row, int column, const TPatternLineNoteColumn& note) {
    PutNoteColumn(container, row, column, note);
  }
  static void PutEffect(TPatternLineContainer& container, int row, int column, const char* number,
                        uint8_t value) {
    PutEffectColumn(container, row, column, number, value);
  }
  // All rows the container can hold are scanned, not just those within its length, so stray writes
  // past the end show up as well. The row number is part of the text, so comparing two lists
  // compares positions too.
  static std::vector<std::string> RowTexts(const TPatternLineContainer& container) {
    std::vector<std::string> texts;
    for (int row = 0; row < TPatternLineContainer::kNumberOfRows; ++row) {
      if (!container.IsLineEmpty(row)) {
        texts.push_back(std::to_string(row) + ": " + SongUtf8(container.GetLine(row).ToString()));
      }
    }
    return texts;
  }

  // Optional, so that the hook is made in SetUp() after the base class is ready and can be ended
  // in TearDown() ahead of it.
  std::optional<TMemoryClipboardHook> mClipboards;
  // Not owned: the phrase lives in the song's instrument 3.
  TInstrumentPhrase* mpPhrase = nullptr;
};

TEST_F(PatternClipboardTest, NewClipboardsHoldEmptyOwnedBuffers) {
  const TPatternClipboard& clipboard = Clipboard();
  EXPECT_EQ(clipboard.EditMask(), TMask::All());
  EXPECT_TRUE(clipboard.BlockBuffer().IsOwned());
  EXPECT_TRUE(clipboard.TrackBuffer().IsOwned());
  EXPECT_TRUE(clipboard.PatternSequenceBuffer().IsOwned());
  EXPECT_FALSE(clipboard.PatternSequenceBuffer().MatrixBuffer().IsOwned()) << "made inside another buffer";
  EXPECT_EQ(clipboard.TrackBuffer().mNumberOfVisibleNoteColumns.Value(), 1);
  EXPECT_EQ(clipboard.TrackBuffer().mNumberOfVisibleEffectColumns.Value(), 1);
  // The value -1 means that the content does not come from a phrase. Pastes into pattern tracks
  // then leave instruments as the mask says.
  EXPECT_EQ(clipboard.TrackBuffer().mSrcInstrumentIndex.Value(), -1);
  EXPECT_EQ(clipboard.TrackBuffer().Track().GetPatternIndex(), -1);
  EXPECT_EQ(clipboard.BlockBuffer().DocumentTypeName(), TString(kBlockKind, TString::kEncodingUtf8));

  // A private block never reaches the application clipboard.
  TPatternClipboard::TBlockBuffer dragged;
  EXPECT_FALSE(dragged.IsOwned());
  Put(Phrase(), 0, 0, NoteColumnOf(48));
  TPatternSelection selection;
  // No rows are given, so the selection covers the column over the phrase's full length, which is
  // the 32 lines counted below.
  selection.SelectColumn(Phrase(), 0, 0);
  dragged.Copy(Phrase(), selection, TMask::All());
  EXPECT_EQ(dragged.NumberOfLines(), 32);
  EXPECT_EQ(Application(kBlockKind).mWrites, 0);
}

TEST_F(PatternClipboardTest, TrackPastesRemapPhraseNotesToTheSelectedInstrument) {
  Put(Phrase(), 0, 0, NoteColumnOf(48, 3, "40"));
  Put(Phrase(), 1, 0, NoteColumnOf(TPatternLineNoteColumn::kNoteOff, 3));
  Put(Phrase(), 2, 1, NoteColumnOf(60, 0xFF));
  mSong->SetSelectedInstrumentIndex(5);
  TPatternTrack& slot = Slot(0, 0);
  // The volume column is hidden first, so that the later check can tell that the paste showed it.
  Track(0).SetVolumeColumnVisible(false);
  ASSERT_FALSE(slot.VolumeColumnIsVisible());

  TPatternClipboard::TTrackBuffer& buffer = Clipboard().TrackBuffer();
  buffer.Copy(Phrase(), TMask::All());
  EXPECT_EQ(buffer.mSrcInstrumentIndex.Value(), 3);
  EXPECT_EQ(buffer.mNumberOfVisibleNoteColumns.Value(), 4);
  EXPECT_EQ(Application(kTrackKind).mWrites, 1);
  // With instrument 5 selected, row 0 changes from 48/3/40 to 48/5/40. The note in row 2 came
  // without an instrument (255) and gets 5 as well, while the note-off in row 1 keeps its 3.
  buffer.Paste(slot, TMask::All(), false);

  EXPECT_EQ(NoteText(slot.GetLine(0), 0), "48/5/40");
  EXPECT_EQ(NoteText(slot.GetLine(1), 0), "120/3/FF") << "note-offs keep their instrument";
  EXPECT_EQ(NoteText(slot.GetLine(2), 1), "60/5/FF");
  EXPECT_TRUE(slot.VolumeColumnIsVisible()) << "a pasted volume shows its column";
  EXPECT_EQ(slot.VisibleNoteColumns(), 4);

  // Back into a phrase the instruments stay as copied.
  TInstrumentPhrase& other = *mSong->Instruments().At(1)->PhraseGenerator().InsertPhrase(0);
  // Instrument 5 is still selected, but the target is a phrase, so the copied 3 must arrive
  // unchanged.
  buffer.Paste(other, TMask::All(), false);
  EXPECT_EQ(NoteText(other.GetLine(0), 0), "48/3/40");
}

TEST_F(PatternClipboardTest, MixPastesSkipEmptySourceValues) {
  struct TCase {
    const char* mWhat;
    bool mMix;
    TPatternLineNoteColumn mSource;
    const char* mExpected;
  };
  // The target row starts as 48/1/20 in each case. With mix, a source value that is empty leaves
  // the target's value: 121/255/40 changes just the volume and gives 48/1/40. Without mix the
  // empty values are written too, and the result is 121/255/40.
  const std::vector<TCase> cases = {
      {"mix keeps the note, takes the volume", true, NoteColumnOf(121, 0xFF, "40"), "48/1/40"},
      {"without mix the empty note clears", false, NoteColumnOf(121, 0xFF, "40"), "121/255/40"},
      {"without mix an empty row clears the masked parts", false, NoteColumnOf(121), "121/255/FF"},
      {"mix with an empty row changes nothing", true, NoteColumnOf(121), "48/1/20"},
  };
  TPatternTrack& source = Slot(0, 1);
  TPatternTrack& target = Slot(0, 0);
  for (const TCase& c : cases) {
    // Both slots are cleared for each case, so that neither the last source nor the last result
    // can affect the next.
    source.ClearLines();
    target.ClearLines();
    Put(target, 4, 0, NoteColumnOf(48, 1, "20"));
    Put(target, 5, 0, NoteColumnOf(50));
    Put(source, 4, 0, c.mSource);
    Put(source, 5, 0, NoteColumnOf(50));  // keeps the source's row 4 apart from an empty track
    Clipboard().TrackBuffer().Copy(source, TMask::All());
    Clipboard().TrackBuffer().Paste(target, TMask::All(), c.mMix);
    EXPECT_EQ(NoteText(target.GetLine(4), 0), c.mExpected) << c.mWhat;
  }
}

TEST_F(PatternClipboardTest, ColumnPastesStopAtTheLastRow) {
  TPatternTrack& slot = Slot(0, 0);
  // The slot is made as long as a pattern can be, 512 lines, which makes 511 the last row.
  slot.SetNumberOfLines(512);
  for (int row = 4; row <= 7; ++row) {
    // The note tells its source row: rows 4 to 7 hold 44 to 47.
    Put(slot, row, 0, NoteColumnOf(static_cast<uint8_t>(40 + row)));
  }
  TColumnBuffer& buffer = Clipboard().ColumnBuffer();
  buffer.Copy(slot, 4, 7, TColumnBuffer::kNoteColumn, 0, NoteColumnMaskForRange(slot, 0, slot.NoteColumnWidth()),
              TMask::All());
  ASSERT_EQ(buffer.mLines.Count(), 4);
  for (int i = 0; i < 4; ++i) {
    // The buffer numbers its lines from 0 and not from the source row 4, so a paste can simply add
    // its own start row.
    EXPECT_EQ(buffer.mLines.At(i)->LineIndex(), i);
  }
  TPatternTrack& target = Slot(0, 1);
  // The four lines would go to rows 510 to 513. The first two, notes 44 and 45, fit; the others
  // are dropped, and the line table does not grow past 512.
  buffer.Paste(target, 510, TColumnBuffer::kNoteColumn, 0, TMask::All(), false);
  EXPECT_EQ(RowTexts(target).size(), 2u);
  EXPECT_EQ(target.GetLine(510).NoteColumn(0).mNote, 44);
  EXPECT_EQ(target.GetLine(511).NoteColumn(0).mNote, 45);
  EXPECT_EQ(target.LineTableLength(), 512);
}

TEST_F(PatternClipboardTest, ColumnsOfOneKindPasteIntoTheOther) {
  TInstrumentPhrase& phrase = Phrase();
  // The two kinds are kept in separate rows: row 0 has just an effect column command, row 1 just a
  // note with a sample effect. Each copy below therefore takes one filled row and one empty one.
  PutEffect(phrase, 0, 0, "0A", 0x20);
  Put(phrase, 1, 0, NoteColumnOf(48, 0xFF, "FF", "FF", 0, "0V", 0x30));
  TColumnBuffer& effects = Clipboard().ColumnBuffer();
  effects.Copy(phrase, 0, 1, TColumnBuffer::kEffectColumn, 0, EffectColumnMaskForRange(0, 3), TMask::All());

  TInstrumentPhrase& target = *mSong->Instruments().At(2)->PhraseGenerator().InsertPhrase(0);
  target.ClearLines();
  // Effect commands pasted into a note column land in its sample effect, so the paste depends on
  // that column being visible. Here it is refused and not shown automatically, unlike the volume
  // column in a track paste.
  target.SetSampleEffectsColumnIsVisible(false);
  effects.Paste(target, 0, TColumnBuffer::kNoteColumn, 1, TMask::All(), false);
  EXPECT_TRUE(RowTexts(target).empty()) << "a hidden sample effects column takes nothing";
  target.SetSampleEffectsColumnIsVisible(true);
  effects.Paste(target, 0, TColumnBuffer::kNoteColumn, 1, TMask::All(), false);
  EXPECT_EQ(PairText(target.GetLine(0).NoteColumn(1).mEffectNumber), "0A");
  EXPECT_EQ(target.GetLine(0).NoteColumn(1).mEffectValue, 0x20);

  TColumnBuffer& notes = Clipboard().ColumnBuffer();
  // This is the same buffer object as above, so the copy replaces the effect column it held.
  notes.Copy(phrase, 0, 1, TColumnBuffer::kNoteColumn, 0, NoteColumnMaskForRange(phrase, 0, 12), TMask::All());
  target.ClearLines();
  // Now the sample effects go into an effect column. Row 0 of the copied note column is empty and
  // is skipped in mix; row 1 brings 0V with 0x30.
  notes.Paste(target, 0, TColumnBuffer::kEffectColumn, 0, TMask::All(), true);
  EXPECT_EQ(RowTexts(target).size(), 1u) << "in mix the row without a sample effect is skipped";
  EXPECT_EQ(PairText(target.GetLine(1).EffectColumn(0).mNumber), "0V");
  EXPECT_EQ(target.GetLine(1).EffectColumn(0).mValue, 0x30);
}

TEST_F(PatternClipboardTest, ColumnBuffersFromPhrasesAlwaysWriteInstruments) {
  TColumnBuffer& buffer = Clipboard().ColumnBuffer();
  // The buffer is filled by hand instead of by a copy, so that the line, the stored mask and the
  // source instrument can be set independently.
  buffer.mLines.Clear();
  TPatternLine line;
  line.SetNoteColumn(0, NoteColumnOf(48, 7), false);
  buffer.mLines.Append(line);
  buffer.mSubColumnMask.FromString(TString(u"true true true true true true true false"));
  // Any index from 0 up marks the content as coming from a phrase; the tests below depend on that
  // and not on the 2 itself.
  buffer.mSrcInstrumentIndex = 2;
  const TMask withoutInstrument = SubColumnMaskOf("10111110");

  mSong->SetSelectedInstrumentIndex(4);
  TPatternTrack& slot = Slot(0, 0);
  // Three different instruments make the outcome readable: 1 is the target's own, 7 is the copied
  // one and 4 is the selected one.
  Put(slot, 0, 0, NoteColumnOf(30, 1));
  // The stored content is this buffer's own: keep the application clipboard out of it.
  Application(kColumnKind).mBytes.clear();
  // The mask leaves out the instrument, yet 4 is written. Phrase content going into a pattern
  // track takes the selected instrument whatever the mask says.
  buffer.Paste(slot, 0, TColumnBuffer::kNoteColumn, 0, withoutInstrument, false);
  EXPECT_EQ(NoteText(slot.GetLine(0), 0), "48/4/FF") << "remapped into a pattern track";

  Put(Phrase(), 0, 0, NoteColumnOf(30, 1));
  // The instrument is written here as well despite the mask, but as the copied 7, and its column
  // is shown so that the value can be seen.
  buffer.Paste(Phrase(), 0, TColumnBuffer::kNoteColumn, 0, withoutInstrument, false);
  EXPECT_EQ(NoteText(Phrase().GetLine(0), 0), "48/7/FF") << "unchanged into a phrase";
  EXPECT_TRUE(Phrase().InstrumentColumnIsVisible());

  // Without a phrase as source the mask decides again: the instrument part is off, so the target
  // keeps its 1 while the note becomes 48.
  buffer.mSrcInstrumentIndex = -1;
  Put(slot, 0, 0, NoteColumnOf(30, 1));
  buffer.Paste(slot, 0, TColumnBuffer::kNoteColumn, 0, withoutInstrument, false);
  EXPECT_EQ(NoteText(slot.GetLine(0), 0), "48/1/FF") << "a pattern source follows the mask";
}

TEST_F(PatternClipboardTest, BlockPastesPlaceColumnsByKind) {
  TInstrumentPhrase& phrase = Phrase();
  // With three note columns and one effect column, selection columns 0 to 2 are notes and column 3
  // is the effect column. The selections below use these indices.
  phrase.SetVisibleNoteColumns(3);
  phrase.SetVisibleEffectColumns(1);
  for (int column = 0; column < 3; ++column) {
    Put(phrase, 2, column, NoteColumnOf(static_cast<uint8_t>(50 + column), 0xFF, "FF", "FF", 0, "0A", 0x10));
  }
  PutEffect(phrase, 2, 0, "0D", 0x44);
  TPatternClipboard::TBlockBuffer& block = Clipboard().BlockBuffer();
  TPatternSelection notesOnly;
  notesOnly.Begin(phrase, 0, 2, 0, -1);
  notesOnly.Extend(phrase, 0, 3, 2, -1);
  block.Copy(phrase, notesOnly, TMask::All());
  EXPECT_EQ(block.NumberOfLines(), 2);

  TInstrumentPhrase& target = *mSong->Instruments().At(2)->PhraseGenerator().InsertPhrase(0);
  target.ClearLines();
  target.SetVisibleNoteColumns(11);
  // Starting at column 10, notes 50 and 51 go to columns 10 and 11. Note 52 would need column 12,
  // beyond the twelve a track has, and is dropped. The visible count grows from 11 to 12 to show
  // what was pasted.
  block.Paste(target, 10, 0, TMask::All(), false);
  EXPECT_EQ(target.GetLine(0).NoteColumn(10).mNote, 50);
  EXPECT_EQ(target.GetLine(0).NoteColumn(11).mNote, 51);
  EXPECT_EQ(target.VisibleNoteColumns(), 12);

  // Note columns with the cursor in an effect column give their sample effects.
  target.ClearLines();
  // With two note columns visible, cursor column 2 is the first effect column. The three copied
  // note columns put their sample effects into effect columns 0 to 2, so the visible effect
  // columns grow from 1 to 3.
  target.SetVisibleNoteColumns(2);
  target.SetVisibleEffectColumns(1);
  block.Paste(target, 2, 0, TMask::All(), false);
  EXPECT_EQ(PairText(target.GetLine(0).EffectColumn(2).mNumber), "0A");
  EXPECT_EQ(target.GetLine(0).NoteColumn(0).mNote, TPatternLineNoteColumn::kEmptyNote);
  EXPECT_EQ(target.VisibleEffectColumns(), 3);

  // Effect columns alone with the cursor in a note column land as sample effects.
  TPatternSelection effectsOnly;
  // Column 3 is the phrase's effect column, taken for row 2 alone, so the command lands in row 0
  // of the target.
  effectsOnly.SelectColumnRows(phrase, 0, 3, 2, 2);
  block.Copy(phrase, effectsOnly, TMask::All());
  target.ClearLines();
  block.Paste(target, 1, 0, TMask::All(), false);
  EXPECT_EQ(PairText(target.GetLine(0).NoteColumn(1).mEffectNumber), "0D");
  EXPECT_EQ(target.GetLine(0).NoteColumn(1).mEffectValue, 0x44);

  // A master slot has no note columns: only the block's effect columns go in.
  TPatternSelection both;
  // Columns 2 and 3 lie on both sides of the border between kinds: the last note column and the
  // first effect column.
  both.Begin(phrase, 0, 2, 2, -1);
  both.Extend(phrase, 0, 2, 3, -1);
  block.Copy(phrase, both, TMask::All());
  TPatternTrack& master = Slot(0, 2);
  ASSERT_EQ(master.MaxNoteColumns(), 0);
  // The note column finds no place and is left out without using up a position, so the effect
  // command still goes into effect column 0, at row 8.
  block.Paste(master, 0, 8, TMask::All(), false);
  EXPECT_EQ(RowTexts(master).size(), 1u);
  EXPECT_EQ(master.GetLine(8).NoteColumnCount(), 0);
  EXPECT_EQ(PairText(master.GetLine(8).EffectColumn(0).mNumber), "0D");
}

TEST_F(PatternClipboardTest, BlocksTravelBetweenSongsThroughTheApplicationClipboard) {
  TInstrumentPhrase& phrase = Phrase();
  phrase.SetVolumeColumnIsVisible(true);
  Put(phrase, 3, 0, NoteColumnOf(48, 0xFF, "40"));
  Put(phrase, 4, 1, NoteColumnOf(TPatternLineNoteColumn::kNoteOff));
  PutEffect(phrase, 5, 0, "0A", 0x12);
  TPatternSelection selection;
  selection.SelectTrack(phrase, 0);
  Clipboard().BlockBuffer().Copy(phrase, selection, TMask::All());

  const std::string text = Application(kBlockKind).Text();
  const std::string path = ::testing::TempDir() + "/pattern-clipboard-block.xml";
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // before xmllint reads it.
  std::ofstream(path) << text;
  ExpectXmllintAccepts(path);
  // The XPath expression gives the name of the root element, which has to be the clipboard kind;
  // xmllint adds the line break.
  EXPECT_EQ(XmllintOutput({"--xpath", "name(/*)", path}), std::string(kBlockKind) + "\n");
  std::remove(path.c_str());

  // A second song with a clipboard of its own pastes what the first one published.
  const TPtr<TKorvaneSong> second = NewSong();
  InsertTrack(*second, 0, u"Other");
  TKorvaneInstrument* instrument = AppendInstrument(*second, u"Other");
  TInstrumentPhrase& target = *instrument->PhraseGenerator().InsertPhrase(0);
  target.ClearLines();
  TPatternClipboard::TBlockBuffer& secondBlock = second->PatternPool().TempClipboard().BlockBuffer();
  EXPECT_EQ(secondBlock.Columns().Count(), 0);
  // The second song's buffer was empty just before, so whatever arrives must have been read from
  // the application clipboard by the paste itself.
  secondBlock.Paste(target, 0, 0, TMask::All(), false);
  EXPECT_EQ(RowTexts(target), RowTexts(phrase));
  EXPECT_TRUE(TakeStatusMessages().empty());
}

TEST_F(PatternClipboardTest, UnreadableClipboardContentLeavesTargetAndBufferAlone) {
  Put(Phrase(), 0, 0, NoteColumnOf(48));
  TPatternSelection selection;
  selection.SelectColumnRows(Phrase(), 0, 0, 0, 0);
  TPatternClipboard::TBlockBuffer& block = Clipboard().BlockBuffer();
  block.Copy(Phrase(), selection, TMask::All());
  // The valid text is kept so that half of it can stand in for damaged content: cut in the middle,
  // the XML has no closing root element and cannot be read.
  const std::string good = Application(kBlockKind).Text();
  TPatternTrack& slot = Slot(0, 0);
  Put(slot, 0, 0, NoteColumnOf(30));
  const std::vector<std::string> before = RowTexts(slot);

  Application(kBlockKind).SetText(good.substr(0, good.size() / 2));
  // The failed read gives one status message and leaves the buffer as it was, so the paste still
  // puts note 48 from the earlier copy over the 30.
  block.Paste(slot, 0, 0, TMask::All(), false);
  const std::vector<TRecordedStatus> status = TakeStatusMessages();
  ASSERT_EQ(status.size(), 1u);
  EXPECT_EQ(status[0].mSeverity, 2);
  EXPECT_FALSE(status[0].mText.empty());
  // The paste goes on with the buffer as it was: the block copied before.
  EXPECT_EQ(slot.GetLine(0).NoteColumn(0).mNote, 48);

  // The row is emptied and gets note 30 again, which restores the state recorded in "before".
  slot.SetLine(0, TPatternLine(), false);
  Put(slot, 0, 0, NoteColumnOf(30));
  // A block without columns, written elsewhere, replaces the stale one and pastes nothing.
  Application(kBlockKind).SetText("<?xml version=\"1.0\"?>\n<PatternClipboard.BlockBuffer/>\n");
  // Unlike the damaged text, this document is valid and simply empty. It is loaded without a
  // message, replaces the copied block, and the paste then has no columns to write.
  block.Paste(slot, 0, 0, TMask::All(), false);
  EXPECT_TRUE(TakeStatusMessages().empty());
  EXPECT_EQ(block.Columns().Count(), 0);
  EXPECT_EQ(RowTexts(slot), before);
}

TEST_F(PatternClipboardTest, SubColumnMaskTextReadsBack) {
  TColumnBuffer& buffer = Clipboard().ColumnBuffer();
  const TString text(u"true false true true true false false false");
  // The list reads its elements from text separated by spaces, here one for each of the eight
  // flags of a mask.
  buffer.mSubColumnMask.FromString(text);
  ASSERT_EQ(buffer.mSubColumnMask.Count(), 8);
  EXPECT_FALSE(buffer.mSubColumnMask.At(1).Value());
  EXPECT_TRUE(buffer.mSubColumnMask.At(4).Value());
  EXPECT_EQ(buffer.mSubColumnMask.ToString(), text);

  // Saved and read back with the buffer.
  std::vector<uint8_t> bytes;
  buffer.SaveToXmlMemory(bytes, 0);
  TColumnBuffer copy;
  copy.LoadFromXmlMemory(bytes.data(), bytes.size());
  EXPECT_EQ(copy.mSubColumnMask.ToString(), text);

  // Spaces inside elements survive as backslash-space.
  TSerializableList<TObservableBaseType<TString>> texts;
  texts.Append(TString(u"a b"));
  texts.Append(TString(u"c"));
  // A space separates elements, so one inside an element has to be escaped; otherwise "a b" and
  // "c" would read back as three elements.
  EXPECT_EQ(SongUtf8(texts.ToString()), "a\\ b c");
  texts.FromString(texts.ToString());
  ASSERT_EQ(texts.Count(), 2);
  EXPECT_EQ(SongUtf8(texts.At(0).Value()), "a b");
  texts.FromString(TString());
  EXPECT_EQ(texts.Count(), 0);
}

TEST_F(PatternClipboardTest, TrackCopiesCarryColourAndAutomationWithTheirFlag) {
  for (int track = 0; track < 2; ++track) {
    // Both tracks get the same two devices, so an envelope for device 1 means the same in the
    // source and in the target.
    AddDevice(track, u"TrackVolPan", u"Mixer");
    AddDevice(track, u"Delay", u"Delay");
  }
  TPatternTrack& source = Slot(0, 0);
  Put(source, 2, 0, NoteColumnOf(48));
  source.mColorEnabled = true;
  source.mColor = TColor(10, 20, 30);
  source.Automation().CreateEnvelope(1, 1, TEnvelope::kUnipolar, 0.0f, 1, {{0, 0.5f}});
  TPatternTrack& target = Slot(0, 1);
  // The target's envelope is for another parameter than the source's (2 instead of 1), so a
  // replacement can be told from a merge.
  target.Automation().CreateEnvelope(1, 2, TEnvelope::kUnipolar, 0.0f, 1, {{0, 0.25f}});

  TPatternClipboard::TTrackBuffer& buffer = Clipboard().TrackBuffer();
  // The last flag is off for both copy and paste: the colour still travels with the lines, but the
  // target's envelopes are not touched.
  buffer.Copy(source, SubColumnMaskOf("11111110"));
  buffer.Paste(target, SubColumnMaskOf("11111110"), false);
  EXPECT_TRUE(target.mColorEnabled.Value());
  EXPECT_TRUE(target.Automation().HasEnvelope(1, 2)) << "without flag 7 the envelopes stay";

  buffer.Copy(source, TMask::All());
  buffer.Paste(target, TMask::All(), false);
  // A count of 1 shows that the target's own envelope for parameter 2 went away and the two sets
  // were not joined.
  EXPECT_EQ(target.Automation().EnvelopeCount(), 1);
  EXPECT_TRUE(target.Automation().HasEnvelope(1, 1));
  EXPECT_EQ(target.GetLine(2).NoteColumn(0).mNote, 48);
}

TEST_F(PatternClipboardTest, BlocksWithColumnsOfUnknownKindPasteNothing) {
  // A block of its own publishes nothing, so the application clipboard holds no intact copy that
  // could replace the altered one at the paste.
  TPatternClipboard::TBlockBuffer block;
  Put(Phrase(), 0, 0, NoteColumnOf(48));
  TPatternSelection selection;
  selection.SelectColumnRows(Phrase(), 0, 0, 0, 3);
  block.Copy(Phrase(), selection, TMask::All());
  // The value 7 belongs to neither the note nor the effect columns. The paste has to skip such a
  // column, although its lines still hold note 48.
  block.Columns().At(0)->At(0)->mColumnType.SetValue(7);
  TPatternTrack& slot = Slot(0, 0);
  block.Paste(slot, 0, 0, TMask::All(), false);
  EXPECT_TRUE(RowTexts(slot).empty());
}
