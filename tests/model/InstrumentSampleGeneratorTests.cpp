// The sample generator: its defaults and selections, the sample, modulation-set and effect
// chain edits with their undo names, and the index upkeep of samples, macros and devices.

#include "document/Maneuver.h"
#include "tests/document/ObservationTestSupport.h"
#include "model/devices/SampleMixerDevice.h"
#include "model/modulation/SampleMixerModulationDevice.h"
#include "tests/model/SampleGeneratorTestSupport.h"

#include <algorithm>

TEST_F(SampleGeneratorTest, ANewGeneratorHoldsOneSetAndOneChainEachWithItsMixerBothSelected) {
  const TInstrumentSampleGenerator& generator = Generator();
  ASSERT_EQ(generator.GetModulationSetCount(), 1);
  ASSERT_EQ(generator.GetDeviceChainCount(), 1);
  EXPECT_EQ(SetNames(), (std::vector<std::string>{"Set 01"}));
  EXPECT_EQ(ChainNames(), (std::vector<std::string>{"FX Chain 01"}));
  EXPECT_NE(dynamic_cast<TSampleMixerModulationDevice*>(generator.ModulationSets().At(0)->GetDevice(0)), nullptr);
  EXPECT_NE(dynamic_cast<TSampleMixerDevice*>(generator.DeviceChains().At(0)->GetDevice(0)), nullptr);
  EXPECT_EQ(generator.GetSelectedModulationSetIndex(), 0);
  EXPECT_EQ(generator.GetSelectedDeviceChainIndex(), 0);
  EXPECT_EQ(generator.GetSelectedModulationSet(), generator.ModulationSets().At(0));
  // Unlike the set and the chain, no sample exists at the start, so this selection begins at -1
  // with a null sample.
  EXPECT_EQ(generator.GetSelectedSampleIndex(), -1);
  EXPECT_EQ(generator.GetSelectedSample(), nullptr);
  // The default set and chain do not count as content, so an instrument that holds just these is
  // still empty.
  EXPECT_TRUE(mInstrument->IsEmpty());
}

TEST_F(SampleGeneratorTest, SelectionFollowsInsertionsAndDeletionsAndFiresOnlyOnRealChanges) {
  TRecordingObserver observer(kThreadRoleGui);
  Generator().SelectedSampleChangedObservable().AddNotifier(&observer, &TRecordingObserver::OnNotify);
  // Counts only kDidChange, because one change can deliver other codes as well, which would
  // inflate a plain count of notifications.
  const auto selectedEvents = [&observer] {
    const std::vector<int> codes = observer.Codes();
    return static_cast<int>(std::count(codes.begin(), codes.end(), TObservable::kDidChange));
  };
  // The first sample is selected by its insertion, which moves the selection from -1 to 0 and
  // fires once. Filling up to three samples afterwards leaves it at 0 and fires nothing.
  Generator().InsertSample(0);
  EXPECT_EQ(Generator().GetSelectedSampleIndex(), 0);
  EXPECT_EQ(selectedEvents(), 1);
  FillSamples(3);
  EXPECT_EQ(selectedEvents(), 1);
  Generator().SelectSample(2);
  // Selecting the same index again must stay silent, hence two events in total and not three.
  Generator().SelectSample(2);
  EXPECT_EQ(selectedEvents(), 2);
  // Deletes the selected last sample, so the selection falls back to the new last one, 1. The two
  // deletions that follow empty the list and bring it back to -1.
  Generator().DeleteSample(2, true, false);
  EXPECT_EQ(Generator().GetSelectedSampleIndex(), 1);
  EXPECT_EQ(Generator().GetSelectedSample(), Generator().GetSample(1));
  Generator().DeleteSample(0, true, false);
  Generator().DeleteSample(0, true, false);
  EXPECT_EQ(Generator().GetSelectedSampleIndex(), -1);
  // The observer lives on the stack, so it is detached before it goes out of scope.
  Generator().SelectedSampleChangedObservable().RemoveNotifier(&observer, &TRecordingObserver::OnNotify);
}

TEST_F(SampleGeneratorTest, ANewSampleIsANoteOnZoneOverEveryKeyOnTheFirstSetAndChain) {
  // The last argument picks the layer: 0 gives a note-on zone, and the insertion with 1 further
  // down gives a note-off zone.
  TSample* sample = Generator().InsertSample(0, false, false, 0);
  EXPECT_EQ(sample->Mapping().mLayer.Value(), TInstrumentTypes::kSampleSplitNoteOnLayer);
  EXPECT_EQ(sample->Mapping().mBaseNote.Value(), 48);
  EXPECT_EQ(sample->Mapping().mNoteStart.Value(), 0);
  EXPECT_EQ(sample->Mapping().mNoteEnd.Value(), 119);
  EXPECT_EQ(sample->Mapping().mVelocityStart.Value(), 0);
  EXPECT_EQ(sample->Mapping().mVelocityEnd.Value(), 127);
  EXPECT_EQ(sample->mModulationSetIndex.Value(), 0);
  EXPECT_EQ(sample->mDeviceChainIndex.Value(), 0);
  EXPECT_EQ(Generator().InsertSample(1, false, false, 1)->Mapping().mLayer.Value(),
            TInstrumentTypes::kSampleSplitNoteOffLayer);

  // Without sets and chains there is nothing for index 0 to refer to, so a new sample must get -1
  // for both.
  Generator().ModulationSets().Clear();
  Generator().DeviceChains().Clear();
  TSample* bare = Generator().InsertSample(0);
  EXPECT_EQ(bare->mModulationSetIndex.Value(), -1);
  EXPECT_EQ(bare->mDeviceChainIndex.Value(), -1);
}

TEST_F(SampleGeneratorTest, SampleEditsTellTheChainDevicesWhichSampleNumbersMoved) {
  Generator().InsertDeviceChain(1);
  TUpkeepRecordingDevice* first = AppendRecorder(0);
  TUpkeepRecordingDevice* second = AppendRecorder(1);
  FillSamples(3);
  // Filling the list already caused calls, which are dropped so that the checks see only the edits
  // below.
  first->mCalls.clear();
  second->mCalls.clear();

  // Inserting at 3 behind three samples moves no existing number, so the devices hear nothing.
  Generator().InsertSample(3, true, false, 0);
  EXPECT_TRUE(first->mCalls.empty());
  // Four samples move up by one, and the reported range ends at 4, the new last index. The devices
  // of both chains get the same call, as a sample number means the same in either.
  Generator().InsertSample(0, true, false, 0);
  EXPECT_EQ(first->mCalls, (std::vector<std::string>{"sample {0,4} +1"}));
  EXPECT_EQ(second->mCalls, first->mCalls);
  first->mCalls.clear();

  // Five samples; deleting 1 clears its references, then moves 2 .. 4 down to 1 .. 3.
  Generator().DeleteSample(1, true, false);
  EXPECT_EQ(first->mCalls, (std::vector<std::string>{"sample removed 1", "sample {2,4} -1"}));
  first->mCalls.clear();
  // Four samples are left and the last one goes, so its references are cleared but no shift
  // follows.
  Generator().DeleteSample(3, true, false);
  EXPECT_EQ(first->mCalls, (std::vector<std::string>{"sample removed 3"}));
  first->mCalls.clear();
  // With false as the second argument the deletion reports no removal, yet the numbers behind it
  // still move: three samples, so 1 and 2 shift down.
  Generator().DeleteSample(0, false, false);
  EXPECT_EQ(first->mCalls, (std::vector<std::string>{"sample {1,2} -1"}));
  first->mCalls.clear();
  Generator().SwapSamples(0, 1, true);
  EXPECT_EQ(first->mCalls, (std::vector<std::string>{"samples swapped 0,1"}));
}

TEST_F(SampleGeneratorTest, SampleEditsNameTheirUndoStepsAndUndoBringsTheListBack) {
  const struct {
    const char* mName;
    void (*mEdit)(TInstrumentSampleGenerator&);
  } edits[] = {
      {"Insert Sample", [](TInstrumentSampleGenerator& g) { g.InsertSample(0, true, true, 0); }},
      {"Delete Sample", [](TInstrumentSampleGenerator& g) { g.DeleteSample(0, true, true); }},
      {"Swap Samples", [](TInstrumentSampleGenerator& g) { g.SwapSamples(0, 1, true); }},
      {"Remove all samples", [](TInstrumentSampleGenerator& g) { g.RemoveAllSamples(); }},
      {"Insert Modulation Set", [](TInstrumentSampleGenerator& g) { g.InsertModulationSet(1); }},
      {"Duplicate Modulation Set", [](TInstrumentSampleGenerator& g) { g.DuplicateModulationSet(0, 1); }},
      {"Insert sample DSP chain", [](TInstrumentSampleGenerator& g) { g.InsertDeviceChain(0); }},
      {"Duplicate sample DSP chain", [](TInstrumentSampleGenerator& g) { g.DuplicateDeviceChain(0, 1); }},
  };
  for (const auto& edit : edits) {
    SCOPED_TRACE(edit.mName);
    FillSamples(2);
    // Different names make a swap visible in the saved text, which the comparison with the earlier
    // text depends on.
    Generator().GetSample(0)->mName = TString(u"A");
    Generator().GetSample(1)->mName = TString(u"B");
    // Leaves the edit as the only step in the history, so that the count of one and the undo name
    // below refer to it alone.
    mSong->ClearUndoHistory();
    const std::string before = SavedText(Generator(), 0);
    {
      const TManeuverScope step(mSong.Get());
      edit.mEdit(Generator());
    }
    ASSERT_EQ(UndoStepCount(*mSong), 1);
    EXPECT_EQ(UndoName(), edit.mName);
    // Compares inside EXPECT_TRUE, so that a failure does not print two whole documents.
    EXPECT_TRUE(SavedText(Generator(), 0) != before);
    // The rounds share one generator, so this undo also restores the starting state that the next
    // edit relies on, such as the single set and the single chain.
    mSong->Undo();
    EXPECT_TRUE(SavedText(Generator(), 0) == before);
  }
}

TEST_F(SampleGeneratorTest, CopiesOfSamplesSetsAndChainsAreNamedWithAHashOnce) {
  FillSamples(3);
  Generator().GetSample(0)->mName = TString(u"Kick");
  // Copying writes over the sample at the target index instead of inserting a new one, which is
  // why the count is still 3 at the end.
  Generator().CopySample(0, 1);
  EXPECT_EQ(SongUtf8(Generator().GetSample(1)->mName.Value()), "#Kick");
  // The source is already called "#Kick" and gets no second hash. An empty name, copied below,
  // stays empty and does not turn into a lone "#".
  Generator().CopySample(1, 2);
  EXPECT_EQ(SongUtf8(Generator().GetSample(2)->mName.Value()), "#Kick");
  Generator().GetSample(0)->mName = TString();
  Generator().CopySample(0, 2);
  EXPECT_EQ(SongUtf8(Generator().GetSample(2)->mName.Value()), "");
  EXPECT_EQ(Generator().GetSampleCount(), 3);

  // The duplicate goes to position 1 and the new chain then to 0, pushing both back. The original
  // is renumbered from 01 to 02, while the copy keeps "#FX Chain 01", because the hash takes it
  // out of the default form.
  Generator().DuplicateDeviceChain(0, 1);
  Generator().InsertDeviceChain(0);
  EXPECT_EQ(ChainNames(), (std::vector<std::string>{"FX Chain 01", "FX Chain 02", "#FX Chain 01"}));
  // A second chain is more than a new instrument has.
  EXPECT_FALSE(mInstrument->IsEmpty());
}

TEST_F(SampleGeneratorTest, ACopiedSampleHoldsTheDataAsItsOwnAndUndoBringsTheOldOneBack) {
  FillSamples(2);
  TSample& source = *Generator().GetSample(0);
  ASSERT_TRUE(source.CreateSampleBuffer(500, 2, 16, 44100));
  for (int i = 0; i < 500; ++i) {
    // Every frame has its own value and the second channel is the negative of the first, so a
    // shifted frame or a swapped channel would show: frame 123 must read 123 on the left and frame
    // 499 must read -499 on the right.
    source.ChannelData(0)[i] = static_cast<float>(i);
    source.ChannelData(1)[i] = static_cast<float>(-i);
  }
  source.mLoopMode.SetEnumValue(TAudioTypes::kLoopModeForward);
  source.mLoopStart = 20;
  source.mLoopEnd = 300;
  // Forgets how the source was filled, so that the undo below takes back the copy and leaves the
  // 500 source frames alone.
  mSong->ClearUndoHistory();
  {
    const TManeuverScope step(mSong.Get());
    Generator().CopySample(0, 1);
  }
  TSample& copy = *Generator().GetSample(1);
  ASSERT_EQ(copy.FrameCount(), 500);
  ASSERT_EQ(copy.ChannelCount(), 2);
  EXPECT_FLOAT_EQ(copy.ChannelData(0)[123], 123.0f);
  EXPECT_FLOAT_EQ(copy.ChannelData(1)[499], -499.0f);
  EXPECT_EQ(copy.mLoopStart.Value(), 20u);
  EXPECT_EQ(copy.mLoopEnd.Value(), 300u);
  // Each names a temporary file of its own: deleting one sample's never loses the other's data.
  ASSERT_TRUE(source.mFileName.Value().StartsWith(TString(u"//Temp:")));
  ASSERT_TRUE(copy.mFileName.Value().StartsWith(TString(u"//Temp:")));
  EXPECT_NE(SongUtf8(copy.mFileName.Value()), SongUtf8(source.mFileName.Value()));
  // Writing into the copy would change the source as well if the two shared one buffer.
  copy.ChannelData(0)[123] = 0.0f;
  EXPECT_FLOAT_EQ(source.ChannelData(0)[123], 123.0f) << "the copy's data is its own";

  mSong->Undo();
  EXPECT_FALSE(Generator().GetSample(1)->HasSampleData()) << "undo brings back the empty sample";
  EXPECT_EQ(Generator().GetSample(0)->FrameCount(), 500);
}

TEST_F(SampleGeneratorTest, DeletingASetClearsAndShiftsSampleIndicesAndMacroMappings) {
  Generator().InsertModulationSet(1);
  Generator().InsertModulationSet(2);
  FillSamples(3);
  for (int i = 0; i < 3; ++i) {
    // Puts sample i on set i, so that deleting set 1 shows all three outcomes: one index before
    // it, one on it and one behind it.
    Generator().GetSample(i)->mModulationSetIndex = i;
  }
  const int kSet = TInstrumentParameterMapping::kTargetChainModulationSet;
  const int kChain = TInstrumentParameterMapping::kTargetChainSampleDsp;
  MapMacro(0, kSet, 1, 1);
  MapMacro(0, kSet, 2, 1);
  // Points at index 2 of the other kind of chain. It has to stay at 2 while the set mappings
  // change, which shows that the kind is checked as well as the index.
  MapMacro(0, kChain, 2, 1);
  {
    const TManeuverScope step(mSong.Get());
    Generator().DeleteModulationSet(1);
  }
  EXPECT_EQ(UndoName(), "Delete Modulation Set");
  EXPECT_EQ(Generator().GetSample(0)->mModulationSetIndex.Value(), 0);
  EXPECT_EQ(Generator().GetSample(1)->mModulationSetIndex.Value(), -1);
  EXPECT_EQ(Generator().GetSample(2)->mModulationSetIndex.Value(), 1);
  // The mapping to set 1 is gone and the one to set 2 now reads 1. The names follow the same way:
  // "Set 03" has become "Set 02".
  EXPECT_EQ(MappedChains(0), (std::vector<std::pair<int, int>>{{kSet, 1}, {kChain, 2}}));
  EXPECT_EQ(SetNames(), (std::vector<std::string>{"Set 01", "Set 02"}));

  // A swap exchanges references in both directions: sample 0 goes from set 0 to 1, sample 2 from 1
  // to 0, and the macro mapping from 1 to 0.
  Generator().SwapModulationSets(0, 1);
  EXPECT_EQ(Generator().GetSample(0)->mModulationSetIndex.Value(), 1);
  EXPECT_EQ(Generator().GetSample(2)->mModulationSetIndex.Value(), 0);
  EXPECT_EQ(MappedChains(0), (std::vector<std::pair<int, int>>{{kSet, 0}, {kChain, 2}}));
}

TEST_F(SampleGeneratorTest, RenumberingRenamesOnlyNamesOfTheDefaultForm) {
  Generator().InsertModulationSet(1);
  Generator().InsertModulationSet(2);
  Generator().ModulationSets().At(2)->mName = TString(u"Bass");
  // The former "Set 02" moves to the front and becomes "Set 01", while "Bass" keeps its name at
  // any position.
  Generator().DeleteModulationSet(0);
  EXPECT_EQ(SetNames(), (std::vector<std::string>{"Set 01", "Bass"}));
  // The "x" behind the digit takes this name out of the default form, so it is kept when the
  // insertion moves it to position 1.
  Generator().ModulationSets().At(0)->mName = TString(u"Set 7x");
  Generator().InsertModulationSet(0);
  EXPECT_EQ(SetNames(), (std::vector<std::string>{"Set 01", "Set 7x", "Bass"}));
  // Three digits still count as the default form, so the name is rewritten to "Set 01".
  Generator().ModulationSets().At(0)->mName = TString(u"Set 099");
  Generator().RenumberModulationSetNames();
  EXPECT_EQ(SetNames()[0], "Set 01");
}

TEST_F(SampleGeneratorTest, ChainEditsTellEveryDeviceOfEveryChainAndMoveSamplesMacrosAndRoutings) {
  Generator().InsertDeviceChain(1);
  Generator().InsertDeviceChain(2);
  // One recorder per chain, since an edit of one chain has to reach the devices of the others too:
  // they may refer to a chain by its number.
  TUpkeepRecordingDevice* recorders[3] = {AppendRecorder(0), AppendRecorder(1), AppendRecorder(2)};
  FillSamples(3);
  for (int i = 0; i < 3; ++i) {
    Generator().GetSample(i)->mDeviceChainIndex = i;
  }
  const int kChain = TInstrumentParameterMapping::kTargetChainSampleDsp;
  MapMacro(1, kChain, 0, 1);
  MapMacro(1, kChain, 1, 1);
  MapMacro(1, kChain, 2, 1);

  // The deleted chain's recorder outlives its chain.
  const TPtr<TUpkeepRecordingDevice> deletedRecorder(recorders[1]);
  {
    const TManeuverScope step(mSong.Get());
    Generator().DeleteDeviceChain(1);
  }
  EXPECT_EQ(UndoName(), "Delete sample DSP chain");
  // The removal is reported before the shift. In the reverse order the former chain 2 would
  // already be called 1, and its references would be cleared by mistake.
  EXPECT_EQ(recorders[0]->mCalls, (std::vector<std::string>{"chain removed 1", "chain {2,2} -1"}));
  // The device of the deleted chain hears of the removal but not of the shift that follows it.
  EXPECT_EQ(recorders[1]->mCalls, (std::vector<std::string>{"chain removed 1"}));
  EXPECT_EQ(recorders[2]->mCalls, recorders[0]->mCalls);
  EXPECT_EQ(Generator().GetSample(1)->mDeviceChainIndex.Value(), -1);
  EXPECT_EQ(Generator().GetSample(2)->mDeviceChainIndex.Value(), 1);
  // Of the mappings to chains 0, 1 and 2 the middle one is dropped and the last becomes 1.
  EXPECT_EQ(MappedChains(1), (std::vector<std::pair<int, int>>{{kChain, 0}, {kChain, 1}}));
  EXPECT_EQ(ChainNames(), (std::vector<std::string>{"FX Chain 01", "FX Chain 02"}));
  recorders[0]->mCalls.clear();

  Generator().InsertDeviceChain(0);
  // Two chains move up, and the range ends at 2, the new last index.
  EXPECT_EQ(recorders[0]->mCalls, (std::vector<std::string>{"chain {0,2} +1"}));
  EXPECT_EQ(Generator().GetSample(0)->mDeviceChainIndex.Value(), 1);
  recorders[0]->mCalls.clear();
  Generator().SwapDeviceChains(1, 2);
  EXPECT_EQ(recorders[0]->mCalls, (std::vector<std::string>{"chains swapped 1,2"}));
  EXPECT_EQ(Generator().GetSample(0)->mDeviceChainIndex.Value(), 2);
  // The insertion moved the mappings to 1 and 2, and the swap then exchanged them, so the list
  // keeps its order while the numbers read 2 and 1.
  EXPECT_EQ(MappedChains(1), (std::vector<std::pair<int, int>>{{kChain, 2}, {kChain, 1}}));

  Generator().DeviceChains().At(0)->mRoutingIndex = 3;
  Generator().DeviceChains().At(1)->mRoutingIndex = 1;
  // Only a routing inside 2 to 10 moves, so 3 becomes 4 and 1 stays. Chain 2 was given no routing,
  // and its -1 must not be shifted either.
  Generator().ShiftDeviceChainRoutings(TRange<int>(2, 10), +1);
  EXPECT_EQ(Generator().DeviceChains().At(0)->mRoutingIndex.Value(), 4);
  EXPECT_EQ(Generator().DeviceChains().At(1)->mRoutingIndex.Value(), 1);
  EXPECT_EQ(Generator().DeviceChains().At(2)->mRoutingIndex.Value(), -1);
}

TEST_F(SampleGeneratorTest, DeletingTheLastSampleOfAnInstrumentWithoutPluginClearsItsName) {
  mInstrument->mName = TString(u"Drums");
  FillSamples(2);
  Generator().GetSample(0)->CreateSampleBuffer(100, 1, 16, 44100);
  EXPECT_TRUE(Generator().HasSampleDataObservable().Value());
  // One sample is left, so the name stays. It is cleared by the deletion that empties the list,
  // even though "Drums" was set by hand.
  Generator().DeleteSample(1, true, false);
  EXPECT_EQ(SongUtf8(mInstrument->mName.Value()), "Drums");
  Generator().DeleteSample(0, true, false);
  EXPECT_EQ(SongUtf8(mInstrument->mName.Value()), "");
  EXPECT_FALSE(Generator().HasSampleDataObservable().Value());
}

TEST_F(SampleGeneratorTest, SortingSwapsNeighboursStablyByTheKey) {
  FillSamples(4);
  const int starts[] = {40, 10, 40, 20};
  for (int i = 0; i < 4; ++i) {
    Generator().GetSample(i)->Mapping().mNoteStart = starts[i];
    // The name holds the original position, because the two samples that start at key 40 could not
    // be told apart by their key.
    Generator().GetSample(i)->mName = TString(std::to_string(i).c_str());
  }
  Generator().SortSamplesByNoteStart();
  std::string order;
  for (int i = 0; i < 4; ++i) {
    order += SongUtf8(Generator().GetSample(i)->mName.Value());
  }
  // Sorted by key, 10, 20, 40 and 40 belong to samples 1, 3, 0 and 2. Sample 0 stays ahead of
  // sample 2, as equal keys keep their order.
  EXPECT_EQ(order, "1302");
}

TEST_F(SampleGeneratorTest, ADetectedDrumKitIsLaidOutAgainWhenASampleJoinsIt) {
  FillSamples(3);
  // Lays the three samples out one per key from 36 on, which is the pattern the insertion has to
  // recognise.
  Generator().SplitMap().GenerateDrumkitSampleMap(36, false, false);
  Generator().InsertSample(3, false, true, 0);
  for (int i = 0; i < 4; ++i) {
    // The fourth sample must land on key 39. Without the new layout it would keep the zone of a
    // new sample, which starts at key 0.
    EXPECT_EQ(Generator().GetSample(i)->Mapping().mNoteStart.Value(), 36 + i);
    EXPECT_EQ(Generator().GetSample(i)->Mapping().mBaseNote.Value(), 36 + i);
  }
}

TEST_F(SampleGeneratorTest, LegacyKeyzonesMoveIntoTheSamplesCopyingASampleNamedTwice) {
  FillSamples(2);
  Generator().GetSample(0)->mName = TString(u"Piano");
  TDocumentList<TSampleSplitMapping>& legacy = Generator().SplitMap().LegacyNoteOnMappings();
  // Both entries name sample 0: the first covers keys 0 to 59 with base note 12, the second 60 to
  // 119 with base note 72.
  for (const int start : {0, 60}) {
    const TPtr<TSampleSplitMapping> entry(new TSampleSplitMapping());
    entry->mLegacySampleIndex = 0;
    entry->mNoteStart = start;
    entry->mNoteEnd = start + 59;
    entry->mBaseNote = start + 12;
    legacy.AppendNode(entry.Get());
  }
  Generator().ConvertLegacySplitMappings();
  // Sample 1 was named by no entry and is gone; sample 0 plays twice.
  ASSERT_EQ(Generator().GetSampleCount(), 2);
  EXPECT_EQ(Generator().GetSample(0)->Mapping().mNoteEnd.Value(), 59);
  // The first entry goes into sample 0 itself, and the second needs a copy, because a sample holds
  // just one mapping. The copy therefore carries the hash in its name.
  EXPECT_EQ(Generator().GetSample(1)->Mapping().mNoteStart.Value(), 60);
  EXPECT_EQ(Generator().GetSample(1)->Mapping().mBaseNote.Value(), 72);
  EXPECT_EQ(Generator().GetSample(1)->Mapping().mLayer.Value(), TInstrumentTypes::kSampleSplitNoteOnLayer);
  EXPECT_EQ(SongUtf8(Generator().GetSample(1)->mName.Value()), "#Piano");
  // The old list is emptied, so converting again would find no entries to apply.
  EXPECT_EQ(legacy.Count(), 0);
}

TEST_F(SampleGeneratorTest, ThePlayingSampleQueryAnswersThroughTheInstalledFunction) {
  EXPECT_EQ(Generator().QueryPlayingSample(), -1);
  int playing = 4;
  // The context is a pointer to a local variable, so the callback has to be taken out again before
  // the test returns.
  Generator().SetPlayingSampleCallback([](void* context) { return *static_cast<int*>(context); }, &playing);
  EXPECT_EQ(Generator().QueryPlayingSample(), 4);
  // A null function restores the answer given without a callback, -1, and the context is then not
  // needed.
  Generator().SetPlayingSampleCallback(nullptr, nullptr);
  EXPECT_EQ(Generator().QueryPlayingSample(), -1);
}
