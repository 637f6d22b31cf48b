/*
 * Renders lists of script events into the pattern of a phrase and checks where the notes land and
 * what the phrase looks like afterwards. EventAt turns line positions into sample times,
 * RenderScriptToPattern turns those back into lines and delays and returns how many notes were
 * lost to another note in the same slot. The phrase is made in script mode before each test and
 * ends up in pattern mode. Some tests render several times into the same phrase, so a later result
 * must not depend on what an earlier call left behind.
 */
#include "tests/model/PhraseTestSupport.h"

#include "model/phrase/MotivixTypes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// 6000 samples per line: 48 kHz, 120 BPM, 4 lines per beat.
constexpr double kSamplesPerLine = 6000.0;

// Filled by position, so the order of the struct's fields matters here. These values leave the
// instrument, volume, panning and delay columns hidden when the note starts exactly on a line.
TMotivixNoteEvent PlainNote(uint8_t note) { return TMotivixNoteEvent{note, {0, 0, 0}, -1, 1.0f, 0.0f, 0.0f}; }

// An event at the line (and fraction of it) with the notes at positions 0, 1, ...
TMotivixRenderedEvent EventAt(double line, std::vector<TMotivixNoteEvent> notes, double lengthInLines = 1.0) {
  TMotivixRenderedEvent event{};
  event.mTime = static_cast<uint64_t>(line * kSamplesPerLine);
  event.mLength = static_cast<uint64_t>(lengthInLines * kSamplesPerLine);
  event.mNoteCount = notes.size();
  // Copying stops at the 12 entries the record holds, while the count above keeps the full size of
  // the list.
  for (std::size_t i = 0; i < notes.size() && i < 12; ++i) {
    event.mNotes[i] = notes[i];
  }
  return event;
}

class PhraseScriptRenderToPatternTest : public PhraseTest {
protected:
  void SetUp() override {
    PhraseTest::SetUp();
    mpPhrase = AddPhrases({u"Render"})[0];
    // Starts in script mode, so the check for pattern mode after rendering proves that the
    // renderer switched it.
    mpPhrase->mPlaybackMode.SetEnumValue(TInstrumentPhrase::kPlaybackModeScript);
  }
  const TPatternLineNoteColumn& At(int line, int column) const { return mpPhrase->GetLine(line).NoteColumn(column); }

  TInstrumentPhrase* mpPhrase = nullptr;
};

}  // namespace

TEST_F(PhraseScriptRenderToPatternTest, EventsLandOnTheirLinesWithTheirDelays) {
  const int lost = mpPhrase->RenderScriptToPattern(
      {EventAt(3.99, {PlainNote(60)}), EventAt(6.5, {PlainNote(62)})}, kSamplesPerLine, 4);
  EXPECT_EQ(lost, 0);
  EXPECT_TRUE(mpPhrase->IsLineEmpty(3));
  EXPECT_EQ(At(4, 0).mNote, 60);
  EXPECT_EQ(At(4, 0).mDelay, 0);
  // The note-off written for the first note had the second note's delay (50 % of a line is
  // 0x80): the second note takes its place.
  EXPECT_EQ(At(6, 0).mNote, 62);
  EXPECT_EQ(At(6, 0).mDelay, 0x80);
  EXPECT_TRUE(mpPhrase->DelayColumnIsVisible());
  EXPECT_EQ(mpPhrase->mPlaybackMode.EnumValue(), TInstrumentPhrase::kPlaybackModePattern);
}

TEST_F(PhraseScriptRenderToPatternTest, TheLaterOfTwoNotesInOneSlotWins) {
  // Both events start at sample 12000 and use position 0, so they compete for one slot. The one
  // further back in the list stays and the other is counted as lost.
  const int lost = mpPhrase->RenderScriptToPattern({EventAt(2, {PlainNote(60)}), EventAt(2, {PlainNote(64)})},
                                                   kSamplesPerLine, 4);
  EXPECT_EQ(lost, 1);
  EXPECT_EQ(At(2, 0).mNote, 64);
}

TEST_F(PhraseScriptRenderToPatternTest, ANoteOffMakesWayForTheNextNoteOfItsPosition) {
  const int lost = mpPhrase->RenderScriptToPattern({EventAt(0, {PlainNote(60)}), EventAt(4, {PlainNote(67)})},
                                                   kSamplesPerLine, 4);
  EXPECT_EQ(lost, 0);
  EXPECT_EQ(At(0, 0).mNote, 60);
  // The note-off written for the first note is replaced by the second, which gets none.
  EXPECT_EQ(At(4, 0).mNote, 67);
  // Goes up to the 512 lines a phrase can have and not just to its current length, so a stray
  // note-off below the visible end would be found too.
  for (int line = 5; line < 512; ++line) {
    EXPECT_TRUE(mpPhrase->IsLineEmpty(line)) << line;
  }
  EXPECT_EQ(mpPhrase->VisibleNoteColumns(), 1);
}

TEST_F(PhraseScriptRenderToPatternTest, TheLengthFollowsTheLastLineInBeats) {
  struct TLengthCase {
    int mLines;
    int mExpected;
  };
  for (const TLengthCase& lengthCase : {TLengthCase{13, 16}, TLengthCase{1000, 512}, TLengthCase{16, 16}}) {
    SCOPED_TRACE(lengthCase.mLines);
    std::vector<TMotivixRenderedEvent> events;
    for (int line = 0; line < lengthCase.mLines; ++line) {
      events.push_back(EventAt(line, {PlainNote(60)}));
    }
    EXPECT_EQ(mpPhrase->RenderScriptToPattern(events, kSamplesPerLine, 4), 0);
    EXPECT_EQ(mpPhrase->NumberOfLines(), lengthCase.mExpected);
    EXPECT_EQ(mpPhrase->mLinesPerBeat.Value(), 4);
  }
}

TEST_F(PhraseScriptRenderToPatternTest, PlainNotesHideTheOptionalColumnsAndRichOnesShowThem) {
  // The columns are switched on first, so finding them hidden below proves that rendering turned
  // them off.
  mpPhrase->SetInstrumentColumnIsVisible(true);
  mpPhrase->SetPanningColumnIsVisible(true);
  mpPhrase->SetDelayColumnIsVisible(true);
  mpPhrase->RenderScriptToPattern({EventAt(0, {PlainNote(60), PlainNote(64)})}, kSamplesPerLine, 4);
  EXPECT_FALSE(mpPhrase->InstrumentColumnIsVisible());
  EXPECT_FALSE(mpPhrase->VolumeColumnIsVisible());
  EXPECT_FALSE(mpPhrase->PanningColumnIsVisible());
  EXPECT_FALSE(mpPhrase->DelayColumnIsVisible());
  EXPECT_EQ(mpPhrase->VisibleNoteColumns(), 2);

  TMotivixNoteEvent rich = PlainNote(200);  // counts as 119
  // Only the low byte fits the column, so 0x102 arrives as 0x02. The volume 0.5 is written as
  // hexadecimal 40, half of 80, and the panning 1.0 as 80.
  rich.mInstrument = 0x102;
  rich.mVolume = 0.5f;
  rich.mPanning = 1.0f;
  mpPhrase->RenderScriptToPattern({EventAt(1, {rich, PlainNote(kMotivixNoteOff), PlainNote(kMotivixEmptyNote)})},
                                  kSamplesPerLine, 4);
  EXPECT_EQ(At(1, 0).mNote, 119);
  EXPECT_EQ(At(1, 0).mInstrument, 0x02);
  EXPECT_EQ(At(1, 0).mVolume, MakeCharacterPair('4', '0'));
  EXPECT_EQ(At(1, 0).mPanning, MakeCharacterPair('8', '0'));
  EXPECT_EQ(At(1, 1).mNote, TPatternLineNoteColumn::kNoteOff);
  // The empty note may leave the line with just two columns, so the count is checked before the
  // third one is read.
  EXPECT_EQ(mpPhrase->GetLine(1).NoteColumnCount() > 2 ? At(1, 2).mNote : TPatternLineNoteColumn::kEmptyNote,
            TPatternLineNoteColumn::kEmptyNote);
  EXPECT_TRUE(mpPhrase->InstrumentColumnIsVisible());
  EXPECT_TRUE(mpPhrase->VolumeColumnIsVisible());
  EXPECT_TRUE(mpPhrase->PanningColumnIsVisible());
}

TEST_F(PhraseScriptRenderToPatternTest, EventsPastTheLastLineAndThirteenthNotesAreDropped) {
  std::vector<TMotivixNoteEvent> thirteen(13, PlainNote(60));
  TMotivixRenderedEvent wide = EventAt(0, {});
  wide.mNoteCount = 13;  // the record holds 12: the rest never reaches it
  for (int i = 0; i < 12; ++i) {
    wide.mNotes[i] = thirteen[static_cast<std::size_t>(i)];
  }
  const int lost = mpPhrase->RenderScriptToPattern({wide, EventAt(511.5, {PlainNote(62)}), EventAt(512, {PlainNote(64)})},
                                                   kSamplesPerLine, 4);
  EXPECT_EQ(lost, 0);
  EXPECT_EQ(mpPhrase->GetLine(0).NoteColumnCount(), 12);
  EXPECT_EQ(mpPhrase->VisibleNoteColumns(), 12);
  EXPECT_EQ(At(511, 0).mNote, 62);
  EXPECT_EQ(mpPhrase->NumberOfLines(), 512);
}

// A loud script note keeps the loudest volume the column can hold instead of wrapping to silence.
TEST_F(PhraseScriptRenderToPatternTest, VolumesAboveTheRangeAreHeldAtTheTop) {
  // At 128 steps for 1.0, a volume of 2.0 would be 256, or hexadecimal 100, whose low byte is 00.
  // It is held at FF instead, and a negative volume is held at 00.
  TMotivixNoteEvent loud = PlainNote(60);
  loud.mVolume = 2.0f;
  TMotivixNoteEvent quiet = PlainNote(62);
  quiet.mVolume = -0.5f;
  mpPhrase->RenderScriptToPattern({EventAt(0, {loud, quiet})}, kSamplesPerLine, 4);
  EXPECT_EQ(At(0, 0).mVolume, MakeCharacterPair('F', 'F'));
  EXPECT_EQ(At(0, 1).mVolume, MakeCharacterPair('0', '0'));
}
