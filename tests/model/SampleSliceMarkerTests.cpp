// Slice markers: their order, the slice samples they make and name, the alias frames of a
// slice, and the "0S" values and notes of the instrument's phrases that follow added, deleted
// and moved markers.

#include "document/Maneuver.h"
#include "model/instrument/SampleBuffers.h"
#include "model/instrument/SampleSliceMarkerList.h"
#include "model/pattern/PatternLine.h"
#include "model/pattern/PatternLineEffectColumn.h"
#include "model/pattern/PatternLineNoteColumn.h"
#include "model/phrase/InstrumentPhraseGenerator.h"
#include "tests/model/SampleGeneratorTestSupport.h"

namespace {
// Cuts a sample into slices by markers and checks what follows from it in the instrument: the
// slice samples after the master, their notes, and the slice commands in phrases. Slice sets up
// the master and adds markers one by one; SlicePhrase then writes notes and commands that point at
// those slices, and SliceValues and Notes read them back after an edit. The master is sample 0, so
// marker index i belongs to sample i + 1 and to command value i + 1. Edits whose undo step is
// checked run in a TManeuverScope that ends before the check.
constexpr TCharacterPair kMarkerSliceCommand = MakeCharacterPair('0', 'S');
}

class SampleSliceMarkerTest : public SampleGeneratorTest {
protected:
  TSample& Master() const { return *Generator().GetSample(0); }
  TSampleSliceMarkerList& Markers() const { return Master().SliceMarkers(); }
  // Adds the markers in the order given, which need not be ascending. The buffer is created first
  // so that the positions lie within its frames.
  void Slice(const std::vector<uint32_t>& positions, uint32_t frames = 3000) {
    FillSamples(1);
    Master().mName = TString(u"Loop");
    Master().CreateSampleBuffer(frames, 1, 16, 44100);
    for (const uint32_t position : positions) {
      Markers().AddMarker(new TSampleSliceMarker(position), true);
    }
  }
  // A phrase without instrument column: row k holds note 36 + k with "0S" k (no note for k 0).
  TInstrumentPhrase& SlicePhrase(int slices) {
    const TPtr<TInstrumentPhrase> phrase(new TInstrumentPhrase());
    mInstrument->PhraseGenerator().Phrases().AppendNode(phrase.Get());
    for (int k = 1; k <= slices; ++k) {
      TPatternLine line = phrase->GetLine(k);
      TPatternLineNoteColumn note;
      note.mNote = static_cast<uint8_t>(36 + k);
      // The line is a copy, so a change reaches the phrase only when it is set back.
      line.SetNoteColumn(0, note, false);
      phrase->SetLine(k, line, false);
      // Effect-only lines play nothing but the master.
      TPatternLine effect = phrase->GetLine(16 + k);
      TPatternLineEffectColumn column;
      column.mNumber = kMarkerSliceCommand;
      column.mValue = static_cast<uint8_t>(k);
      effect.SetEffectColumn(0, column, false);
      phrase->SetLine(16 + k, effect, false);
    }
    return *phrase;
  }
  // Reports 0 for a line whose command is gone; that cannot be confused with a slice, as their
  // values start at 1.
  static std::vector<int> SliceValues(TInstrumentPhrase& phrase, int slices) {
    std::vector<int> values;
    for (int k = 1; k <= slices; ++k) {
      const TPatternLineEffectColumn& column = phrase.GetLine(16 + k).EffectColumn(0);
      values.push_back(column.mNumber == kMarkerSliceCommand ? column.mValue : 0);
    }
    return values;
  }
  static std::vector<int> Notes(TInstrumentPhrase& phrase, int slices) {
    std::vector<int> notes;
    for (int k = 1; k <= slices; ++k) {
      notes.push_back(phrase.GetLine(k).NoteColumn(0).mNote);
    }
    return notes;
  }
  std::vector<std::string> SampleNames() const {
    std::vector<std::string> names;
    for (int i = 0; i < Generator().GetSampleCount(); ++i) {
      names.push_back(SongUtf8(Generator().GetSample(i)->mName.Value()));
    }
    return names;
  }
};

TEST_F(SampleSliceMarkerTest, MarkersKeepTheirOrderAndMakeNamedSlicesLaidOutAsADrumKit) {
  // The second marker goes in front of the first, and the repeated position gets a marker and a
  // slice of its own, so there are three slices.
  Slice({1000, 0, 1000});
  ASSERT_EQ(Markers().Count(), 3);
  const TSampleSliceMarker* second = Markers().At(1);
  EXPECT_EQ(Markers().At(0)->mSamplePosition.Value(), 0u);
  EXPECT_EQ(Markers().At(2)->mSamplePosition.Value(), 1000u);
  EXPECT_NE(second, Markers().At(2)) << "the marker at an existing position went after it";
  EXPECT_EQ(SampleNames(), (std::vector<std::string>{"Loop", "Loop (S#01)", "Loop (S#02)", "Loop (S#03)"}));
  EXPECT_TRUE(Generator().IsSliced());
  for (int i = 0; i < 4; ++i) {
    // The master takes note 36 and the slices follow one note apart, up to 39 for the third.
    EXPECT_EQ(Generator().GetSample(i)->Mapping().mNoteStart.Value(), 36 + i);
  }
  EXPECT_TRUE(Generator().GetSample(3)->IsAlias());
}

TEST_F(SampleSliceMarkerTest, TheFirstMarkerOfALaterSampleLeavesItFirstWithOneSlice) {
  FillSamples(4);
  Generator().GetSample(2)->mName = TString(u"Third");
  Generator().GetSample(2)->CreateSampleBuffer(3000, 1, 16, 44100);
  Generator().GetSample(2)->SliceMarkers().AddMarker(new TSampleSliceMarker(0), true);
  // The other three samples are gone: slicing leaves the sliced sample, moved to index 0, and its
  // slice.
  EXPECT_EQ(SampleNames(), (std::vector<std::string>{"Third", "Third (S#01)"}));
  EXPECT_EQ(Generator().GetSample(0)->Mapping().mNoteStart.Value(), 36);
  EXPECT_EQ(Generator().GetSample(1)->Mapping().mNoteStart.Value(), 37);
}

TEST_F(SampleSliceMarkerTest, ASliceShowsTheFramesUpToTheNextMarkerOrTheEnd) {
  Slice({0, 1000, 2000});
  // Sample 2 belongs to the marker at 1000, so it shows 2000 - 1000 = 1000 frames.
  TSample& second = *Generator().GetSample(2);
  EXPECT_EQ(second.FrameCount(), 1000);
  EXPECT_EQ(second.mLoopEnd.Value(), 1000u);
  Master().mSingleSliceTriggerEnabled = false;
  // With the flag off the slice runs on to the end of the master: 3000 - 1000 = 2000 frames.
  EXPECT_EQ(second.FrameCount(), 2000);
}

TEST_F(SampleSliceMarkerTest, AMarkerBetweenSlicesRaisesTheLaterSliceCommandsAndMovesTheirNotes) {
  Slice({0, 1000, 2000});
  TInstrumentPhrase& phrase = SlicePhrase(3);
  {
    const TManeuverScope step(mSong.Get());
    Markers().AddMarker(new TSampleSliceMarker(500), true);
  }
  EXPECT_EQ(UndoName(), "Add Marker");
  // The new marker becomes slice 2, so old slices 2 and 3 are now 3 and 4. Commands and notes move
  // with them and still play the same audio; slice 1 lies before the marker and stays.
  EXPECT_EQ(SliceValues(phrase, 3), (std::vector<int>{1, 3, 4}));
  EXPECT_EQ(Notes(phrase, 3), (std::vector<int>{37, 39, 40}));
  EXPECT_EQ(SampleNames(),
            (std::vector<std::string>{"Loop", "Loop (S#01)", "Loop (S#02)", "Loop (S#03)", "Loop (S#04)"}));
}

TEST_F(SampleSliceMarkerTest, DeletingTheFirstMarkerRemovesItsCommandsLowersTheRestAndEmptiesItsNotes) {
  Slice({0, 1000, 2000});
  TInstrumentPhrase& phrase = SlicePhrase(3);
  {
    const TManeuverScope step(mSong.Get());
    Markers().DeleteMarker(0, true);
  }
  EXPECT_EQ(UndoName(), "Delete Marker");
  // Slice 1 no longer exists, so its command is removed and its note emptied; the later ones drop
  // by one, for example note 38 to 37.
  EXPECT_EQ(SliceValues(phrase, 3), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(Notes(phrase, 3), (std::vector<int>{TPatternLineNoteColumn::kEmptyNote, 37, 38}));
  EXPECT_EQ(Generator().GetSampleCount(), 3);
}

TEST_F(SampleSliceMarkerTest, MovingAMarkerSwapsTheSliceCommandsStepByStep) {
  Slice({0, 1000, 2000, 2500});
  TInstrumentPhrase& phrase = SlicePhrase(4);
  // The position is changed first and leaves the list out of order until MoveMarker puts the
  // marker at the index that fits 500.
  Markers().At(3)->mSamplePosition = 500u;
  {
    const TManeuverScope step(mSong.Get());
    // Takes indexes from zero: the fourth slice becomes the second. The swaps turn 1 2 3 4 into 1
    // 2 4 3 and then 1 3 4 2, so each command still means the audio it meant before.
    Markers().MoveMarker(3, 1);
  }
  EXPECT_EQ(UndoName(), "Move Marker");
  // 4 <-> 3, then 3 <-> 2.
  EXPECT_EQ(SliceValues(phrase, 4), (std::vector<int>{1, 3, 4, 2}));
  EXPECT_EQ(Markers().At(1)->mSamplePosition.Value(), 500u);
}

TEST_F(SampleSliceMarkerTest, DeletingAllMarkersEndsTheSlicingAndAnEmptyListMakesNoStep) {
  Slice({0, 1000});
  {
    const TManeuverScope step(mSong.Get());
    Markers().DeleteAllMarkers(false);
  }
  EXPECT_EQ(UndoName(), "Delete All Markers");
  EXPECT_EQ(Generator().GetSampleCount(), 1);
  EXPECT_FALSE(Generator().IsSliced());
  // The master gives up the drum kit note 36 and starts at note 0 again.
  EXPECT_EQ(Master().Mapping().mNoteStart.Value(), 0);
  // Drops the step of the first deletion, so the count below shows what the second one adds.
  mSong->ClearUndoHistory();
  {
    const TManeuverScope step(mSong.Get());
    Markers().DeleteAllMarkers(false);
  }
  EXPECT_EQ(UndoStepCount(*mSong), 0);
}

TEST_F(SampleSliceMarkerTest, ClearingASliceLeavesItAnEmptyBufferOfItsOwn) {
  Slice({0, 1000, 2000});
  TSample& slice = *Generator().GetSample(2);
  ASSERT_EQ(slice.FrameCount(), 1000);
  slice.ClearSampleData();
  EXPECT_EQ(slice.FrameCount(), 0);
  EXPECT_FALSE(slice.Buffer().IsAlias());
  EXPECT_EQ(Master().FrameCount(), 3000) << "the master keeps its data";
  // The master's later changes no longer reach the cleared slice.
  Master().mSingleSliceTriggerEnabled = false;
  // A slice still tied to the master would now show 5000 - 1000 = 4000 frames.
  ASSERT_TRUE(Master().CreateSampleBuffer(5000, 1, 16, 44100));
  EXPECT_EQ(slice.FrameCount(), 0);
}

TEST_F(SampleSliceMarkerTest, MarkersOfAReadDocumentAreSortedAndLimited) {
  struct TCase {
    const char* name;
    std::vector<uint32_t> written;
    std::vector<uint32_t> read;
  };
  std::vector<uint32_t> many;
  std::vector<uint32_t> kept;
  for (uint32_t i = 0; i < 300; ++i) {
    // Descending from 2990 to 299, so the markers are both unsorted and over the limit.
    many.push_back(2990 - i * 9);
  }
  for (uint32_t i = 0; i < 255; ++i) {
    // The 255 lowest positions remain, 299 to 2585, which shows that sorting comes before cutting;
    // cutting first would have kept 704 to 2990.
    kept.push_back(2990 - 299 * 9 + i * 9);
  }
  const std::vector<TCase> cases{
      {"sorted", {0, 1000, 2000}, {0, 1000, 2000}},
      {"unsorted", {2000, 500, 1000, 500}, {500, 500, 1000, 2000}},
      {"too many", many, kept},
  };
  for (const TCase& test : cases) {
    const TPtr<TSample> written(new TSample());
    ASSERT_TRUE(written->CreateSampleBuffer(3000, 1, 16, 44100));
    for (const uint32_t position : test.written) {
      // Appending the node directly bypasses the ordering of AddMarker, so the saved document
      // holds the positions as listed. A repeated position, like 500, survives the reading.
      written->SliceMarkers().AppendNode(TPtr<TSampleSliceMarker>(new TSampleSliceMarker(position)).Get());
    }
    const TPtr<TSample> read(new TSample());
    LoadText(*read, SavedText(*written, 0));
    std::vector<uint32_t> positions;
    for (int i = 0; i < read->SliceMarkers().Count(); ++i) {
      positions.push_back(read->SliceMarkers().At(i)->mSamplePosition.Value());
    }
    EXPECT_EQ(positions, test.read) << test.name;
  }
}

TEST_F(SampleSliceMarkerTest, RenderingTheSlicesGivesEachItsOwnDataAndEndsTheSlicing) {
  Slice({0, 1000, 2000});
  for (int i = 0; i < 3000; ++i) {
    // Each frame holds its own index, so a rendered value tells which master frame it came from.
    Master().ChannelData(0)[i] = static_cast<float>(i);
  }
  // Makes each slice end at the next marker; otherwise the first two would run to the end of the
  // master and exceed 1000 frames.
  Master().mSingleSliceTriggerEnabled = true;
  mSong->ClearUndoHistory();
  {
    const TManeuverScope step(mSong.Get());
    Generator().RenderSlicesToSamples();
  }
  EXPECT_EQ(SongUtf8(mSong->UndoChain().UndoName()), "Destructively Render Sliced Instrument");
  EXPECT_FALSE(Generator().IsSliced());
  EXPECT_EQ(Markers().Count(), 0);
  // Rendering keeps the master at index 0 and turns the three slices into ordinary samples behind
  // it.
  ASSERT_EQ(Generator().GetSampleCount(), 4);
  for (int slice = 1; slice <= 3; ++slice) {
    TSample& rendered = *Generator().GetSample(slice);
    EXPECT_FALSE(rendered.IsAlias()) << slice;
    EXPECT_FALSE(rendered.Buffer().IsAlias()) << slice;
    ASSERT_EQ(rendered.FrameCount(), 1000) << slice;
    EXPECT_FLOAT_EQ(rendered.ChannelData(0)[0], static_cast<float>((slice - 1) * 1000)) << slice;
    EXPECT_FLOAT_EQ(rendered.ChannelData(0)[999], static_cast<float>((slice - 1) * 1000 + 999)) << slice;
    EXPECT_EQ(rendered.mLoopEnd.Value(), 1000u) << slice;
    EXPECT_EQ(rendered.Mapping().mNoteStart.Value(), 36 + slice) << "still laid out as a drum kit";
  }
  // The rendered data is the samples' own: the master's later changes reach none of it.
  Master().ChannelData(0)[1500] = -1.0f;
  ASSERT_TRUE(Master().CreateSampleBuffer(10, 1, 16, 44100));
  EXPECT_EQ(Generator().GetSample(2)->FrameCount(), 1000);
  // Frame 500 of the second slice was master frame 1500, the one overwritten above, and must still
  // hold its old value.
  EXPECT_FLOAT_EQ(Generator().GetSample(2)->ChannelData(0)[500], 1500.0f);
}

TEST_F(SampleSliceMarkerTest, SettingAllMarkersIsOneStepThatUndoTakesBackWholly) {
  // The sample has data but no markers, which is the state undo has to return to.
  Slice({});
  mSong->ClearUndoHistory();
  {
    const TManeuverScope step(mSong.Get());
    // The markers come unsorted and are handed over in one call, so the samples made for them
    // belong to the same step.
    Markers().SetMarkers({new TSampleSliceMarker(2000), new TSampleSliceMarker(0), new TSampleSliceMarker(1000)});
  }
  EXPECT_EQ(UndoName(), "Set Markers");
  ASSERT_EQ(Markers().Count(), 3);
  EXPECT_EQ(Generator().GetSampleCount(), 4);
  mSong->Undo();
  // A single undo removes the three markers together with their slice samples.
  EXPECT_EQ(Markers().Count(), 0);
  EXPECT_EQ(Generator().GetSampleCount(), 1);
  EXPECT_FALSE(Generator().IsSliced());
  mSong->Redo();
  EXPECT_EQ(Markers().Count(), 3);
  // Redo must rebuild the slices as well as the markers: the master and three slices make four
  // samples.
  EXPECT_EQ(Generator().GetSampleCount(), 4);
}
