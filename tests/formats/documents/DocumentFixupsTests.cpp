/*
 * Builds instruments, phrases, device chains and presets in memory in the state an older document
 * would leave them, calls the version fixups on them directly and checks the model values that
 * result. Marker values that differ from the expected outcome show whether a fixup acted, and
 * neighbouring cases show what it has to leave alone. Links between devices come from test devices
 * that store a device position and a parameter index, which the fixups renumber. The modulation
 * tests share a second fixture that holds a song with one instrument and one modulation set.
 */
#include "document/DocumentTypeRegistry.h"
#include "document/xml/DocumentTranslator.h"
#include "formats/documents/DocumentFixups.h"
#include "formats/documents/DocumentTranslators.h"
#include "model/devices/FilterDevicePreset.h"
#include "model/devices/KorvaneDeviceChain.h"
#include "model/instrument/SampleSplitMapping.h"
#include "model/modulation/SampleModulationDeviceParameter.h"
#include "model/tracks/SequencerTrack.h"
#include "model/tracks/TrackFilterDeviceChain.h"
#include "model/phrase/InstrumentPhrase.h"
#include "model/phrase/InstrumentPhraseGenerator.h"
#include "model/phrase/InstrumentPhraseTriggerOptions.h"
#include "tests/formats/documents/DocumentFilesTestSupport.h"
#include "tests/formats/documents/FixupTestDevices.h"
#include "tests/model/ModulationTestSupport.h"

#include <functional>

namespace {

class DocumentFixupsTest : public DocumentFilesTest {
protected:
  // The loop end of 7 matches none of the line counts the tests pass, so a loop end that was never
  // updated stands out. The returned raw pointer relies on the instrument's phrase list to keep
  // the phrase alive after the local TPtr is gone.
  static TInstrumentPhrase* AddPhrase(TKorvaneInstrument& instrument, int lines) {
    const TPtr<TInstrumentPhrase> phrase(new TInstrumentPhrase());
    phrase->mNumberOfLines = lines;
    phrase->TriggerOptions().mLoopEnd = 7;
    instrument.PhraseGenerator().Phrases().AppendNode(phrase.Get());
    return phrase.Get();
  }
};

// The maps are plain functions from an old parameter index to a new one, so they are checked here
// without a device or a chain. They must be applied once per link: delay 7 becomes 10, and a
// second pass would turn that 10 into 5.
TEST(DeviceParameterIndexMapTest, MovedParametersFindTheirNewIndex) {
  struct TMapCase {
    const char* mName;
    int (*mMap)(int);
    int mOld;
    int mNew;
  };
  // Some maps shift and others reorder. Vivuz indices drift further apart the higher they are (1
  // to 2, 5 to 7, 9 to 12), while cabinet 1 and 2 swap places. The "stays" rows pin indices that
  // come back unchanged, such as delay 11.
  const TMapCase cases[] = {
      {"vivuz 0", &MapVivuzParameterIndex, 0, 0},         {"vivuz 1", &MapVivuzParameterIndex, 1, 2},
      {"vivuz 5", &MapVivuzParameterIndex, 5, 7},         {"vivuz 9", &MapVivuzParameterIndex, 9, 12},
      {"lfo 0", &MapTrackerParameterIndex, 0, 1},         {"delay 0", &MapDelayParameterIndex, 0, 4},
      {"delay 7", &MapDelayParameterIndex, 7, 10},        {"delay 10", &MapDelayParameterIndex, 10, 5},
      {"delay 11 stays", &MapDelayParameterIndex, 11, 11}, {"cabinet 1", &MapCabinetParameterIndex, 1, 2},
      {"cabinet 2", &MapCabinetParameterIndex, 2, 1},     {"cabinet 3", &MapCabinetParameterIndex, 3, 3},
      {"follower 6", &MapSignalFollowerParameterIndex, 6, 0},
      {"follower 12", &MapSignalFollowerParameterIndex, 12, 3},
      {"follower 13 stays", &MapSignalFollowerParameterIndex, 13, 13},
      {"send 0", &MapSendParameterIndex, 0, 0},           {"send 1", &MapSendParameterIndex, 1, 2},
      {"send 2", &MapSendParameterIndex, 2, 3},
  };
  for (const TMapCase& test : cases) {
    EXPECT_EQ(test.mMap(test.mOld), test.mNew) << test.mName;
  }
}

TEST_F(DocumentFixupsTest, AnOldNoteTableBecomesTheSamplesKeyzones) {
  const TPtr<TKorvaneSong> song = NewSong();
  TKorvaneInstrument* instrument = AddInstrumentWithSamples(*song, u"Old", {10, 20, 30});
  int table[TKorvaneInstrument::kLegacySplitMapSize];
  for (int key = 0; key < TKorvaneInstrument::kLegacySplitMapSize; ++key) {
    // Gives four runs: keys 0 to 47 play sample 0, 48 to 59 play sample 1, 60 to 99 play nothing
    // (-1), and from 100 on sample 0 plays again. Index 2 never appears, which makes the third
    // sample unused.
    table[key] = key < 48 ? 0 : key < 60 ? 1 : key < 100 ? -1 : 0;
  }
  instrument->SetLegacySplitMap(table);
  FixUpInstrumentV8a(*instrument);
  // Sample 0 plays two runs: it is copied for the second; sample 2 plays none and goes.
  TDocumentList<TSample>& samples = instrument->SampleGenerator().Samples();
  // Stops the test on a wrong count, since the loop below reads three samples by index. Three went
  // in and three come out, but they are not the same three.
  ASSERT_EQ(samples.Count(), 3);
  // The zones are expected in key order. The silent run from 60 to 99 yields no zone, so the third
  // range starts at 100 and ends at 119, the last key of the table.
  const std::vector<std::pair<int, int>> ranges = {{0, 47}, {48, 59}, {100, 119}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const TSampleSplitMapping& zone = samples.At(i)->Mapping();
    EXPECT_EQ(zone.mLayer.Value(), static_cast<int>(TInstrumentTypes::kSampleSplitNoteOnLayer));
    EXPECT_EQ(zone.mNoteStart.Value(), ranges[static_cast<std::size_t>(i)].first);
    EXPECT_EQ(zone.mNoteEnd.Value(), ranges[static_cast<std::size_t>(i)].second);
  }
  // The frame count tells whose data the third sample holds: 10 frames belong to sample 0, so this
  // is its copy. Had the unused sample 2 been kept in this place, the count would be 30.
  EXPECT_EQ(samples.At(2)->FrameCount(), 10);
  // Without a table nothing changes.
  TKorvaneInstrument* plain = AddInstrumentWithSamples(*song, u"Plain", {10});
  // A start of 5 serves as a marker: a fixup that rebuilt the zones without a table would
  // overwrite it.
  plain->SampleGenerator().Samples().At(0)->Mapping().mNoteStart = 5;
  FixUpInstrumentV8a(*plain);
  EXPECT_EQ(plain->SampleGenerator().Samples().At(0)->Mapping().mNoteStart.Value(), 5);
}

// Covers two fixups that choose the active page by different rules. V8b looks for a MIDI device
// name and for sample data and otherwise leaves the page alone; V20 turns the plugin page into the
// samples page unless the instrument has its MIDI device name set.
TEST_F(DocumentFixupsTest, TheGeneratorPageFollowsWhatTheInstrumentPlays) {
  const TPtr<TKorvaneSong> song = NewSong();
  TKorvaneInstrument* withData = AddInstrumentWithSamples(*song, u"Data", {10});
  TKorvaneInstrument* empty = AddInstrumentWithSamples(*song, u"Empty", {0});
  TKorvaneInstrument* midi = AddInstrumentWithSamples(*song, u"Midi", {10});
  // This instrument has sample data as well, so its result shows that for V8b a MIDI device name
  // outranks samples.
  midi->MidiGenerator().mDeviceName = TString(u"Port");
  for (TKorvaneInstrument* instrument : {withData, empty, midi}) {
    instrument->mActiveGeneratorTab.SetEnumValue(TKorvaneInstrument::kActiveGeneratorPlugin);
  }
  FixUpInstrumentV8b(*withData);
  FixUpInstrumentV8b(*empty);
  FixUpInstrumentV8b(*midi);
  EXPECT_EQ(withData->GetActiveGeneratorTab(), TKorvaneInstrument::kActiveGeneratorSamples);
  // Without sample frames and without a MIDI device name V8b finds nothing to switch to, and the
  // plugin page stays.
  EXPECT_EQ(empty->GetActiveGeneratorTab(), TKorvaneInstrument::kActiveGeneratorPlugin);
  EXPECT_EQ(midi->GetActiveGeneratorTab(), TKorvaneInstrument::kActiveGeneratorExtMidi);

  for (TKorvaneInstrument* instrument : {withData, empty, midi}) {
    // V8b has already changed two of the pages, so the plugin page is set again to give V20 the
    // same starting point for the three instruments.
    instrument->mActiveGeneratorTab.SetEnumValue(TKorvaneInstrument::kActiveGeneratorPlugin);
    FixUpInstrumentV20(*instrument);
  }
  EXPECT_EQ(withData->GetActiveGeneratorTab(), TKorvaneInstrument::kActiveGeneratorSamples);
  EXPECT_EQ(empty->GetActiveGeneratorTab(), TKorvaneInstrument::kActiveGeneratorSamples);
  EXPECT_EQ(midi->GetActiveGeneratorTab(), TKorvaneInstrument::kActiveGeneratorPlugin);
}

TEST_F(DocumentFixupsTest, UsedPhraseColumnsBecomeVisible) {
  const TPtr<TKorvaneSong> song = NewSong();
  TKorvaneInstrument* instrument = AddInstrumentWithSamples(*song, u"Phrases", {});
  TInstrumentPhrase* used = AddPhrase(*instrument, 16);
  TInstrumentPhrase* unused = AddPhrase(*instrument, 16);
  // Volume is hidden in both phrases before the fixup, so the checks can tell a column that stayed
  // hidden from one that was visible from the start.
  used->SetVolumeColumnIsVisible(false);
  unused->SetVolumeColumnIsVisible(false);
  TPatternLine line;
  line.SetNoteColumnNote(1, 48);
  // This is a local copy of the column; the changes below reach the line only through
  // SetNoteColumn, and the line reaches the phrase only through SetLine.
  TPatternLineNoteColumn column = line.NoteColumn(1);
  column.mPanning = MakeCharacterPair('4', '0');
  column.mDelay = 3;
  line.SetNoteColumn(1, column, false);
  used->SetLine(5, line, false);

  FixUpInstrumentV27(*instrument);

  // The line holds no volume value, so the fixup must not show that column merely because the
  // phrase has notes.
  EXPECT_FALSE(used->VolumeColumnIsVisible());
  EXPECT_TRUE(used->PanningColumnIsVisible());
  EXPECT_TRUE(used->DelayColumnIsVisible());
  EXPECT_FALSE(unused->PanningColumnIsVisible());
  EXPECT_FALSE(unused->DelayColumnIsVisible());
}

TEST_F(DocumentFixupsTest, PhraseLoopsEndWithThePhrase) {
  const TPtr<TKorvaneSong> song = NewSong();
  TKorvaneInstrument* instrument = AddInstrumentWithSamples(*song, u"Loops", {});
  TInstrumentPhrase* first = AddPhrase(*instrument, 24);
  TInstrumentPhrase* second = AddPhrase(*instrument, 64);
  // Both phrases start with a loop end of 7 and different lengths, which shows that the fixup
  // takes the value from the phrase itself and visits more than the first one.
  FixUpInstrumentV28(*instrument);
  EXPECT_EQ(first->TriggerOptions().mLoopEnd.Value(), 24);
  EXPECT_EQ(second->TriggerOptions().mLoopEnd.Value(), 64);

  const TPtr<TInstrumentPhrase> alone(new TInstrumentPhrase());
  alone->mNumberOfLines = 48;
  // A phrase that belongs to no instrument has its own fixup with the same result: the loop end
  // becomes its 48 lines.
  FixUpPhraseV1(*alone);
  EXPECT_EQ(alone->TriggerOptions().mLoopEnd.Value(), 48);
}

// Puts a linking device and a named device side by side in a chain, points the link at a stored
// position and runs one chain fixup. A link is renumbered only if its position, less the offset,
// names a device the map belongs to. For "vivuz 5" the stored position 2 less offset 1 gives index
// 1, the *Vivuz device, so parameter 5 becomes 7.
TEST_F(DocumentFixupsTest, LinksIntoMovedDeviceParametersFollowTheirParameter) {
  struct TChainCase {
    const char* mName;
    void (*mFixup)(TFilterDeviceContainer&, int);
    const char16_t* mDevice;
    // What the stored position is ahead of the device's index in the chain. With offset 0 the
    // position is the index itself.
    int mOffset;
    // The stored position names the device at index 1 when it is 1 + offset.
    int mStoredEffect;
    // Puts the devices into a track's chain instead of a chain on its own. The delay rows need
    // both, because the same link moves from 7 to 10 inside a song and stays 7 outside one.
    bool mInSong;
    int mOld;
    int mNew;
  };
  // The rows with equal old and new values are the guards. "vivuz other device at the position"
  // gives 1 - 1 = 0, which is the linking device itself, and "send beyond the chain" gives 3 - 1 =
  // 2, behind the last device. In the Reverb row the position is right but the device's name has
  // no map.
  const TChainCase cases[] = {
      {"vivuz 5", &FixUpChainTrackerDevices, u"*Vivuz", 1, 2, false, 5, 7},
      {"vivuz 9", &FixUpChainTrackerDevices, u"*Vivuz", 1, 2, false, 9, 12},
      {"vivuz offset 0", &FixUpChainTrackerDevices, u"*Vivuz", 0, 1, false, 5, 7},
      {"vivuz other device at the position", &FixUpChainTrackerDevices, u"*Vivuz", 1, 1, false, 5, 5},
      {"key tracker", &FixUpChainTrackerDevices, u"*Key Tracker", 1, 2, false, 3, 4},
      {"delay in a song 7", &FixUpChainDelayDevices, u"Delay", 1, 2, true, 7, 10},
      {"delay in a song 11 stays", &FixUpChainDelayDevices, u"Delay", 1, 2, true, 11, 11},
      {"delay outside a song", &FixUpChainDelayDevices, u"Delay", 1, 2, false, 7, 7},
      {"delay offset 0", &FixUpChainDelayDevices, u"Delay", 0, 1, true, 0, 4},
      {"cabinet", &FixUpChainDelayDevices, u"Cabinet Simulator", 1, 2, true, 1, 2},
      {"follower", &FixUpChainDelayDevices, u"*Signal Follower", 1, 2, true, 6, 0},
      {"send", &FixUpChainSendDevices, u"#Send", 1, 2, false, 1, 2},
      {"send beyond the chain", &FixUpChainSendDevices, u"#Send", 1, 3, false, 1, 1},
      {"delay map on another name", &FixUpChainDelayDevices, u"Reverb", 1, 2, true, 7, 7},
  };
  for (const TChainCase& test : cases) {
    SCOPED_TRACE(test.mName);
    const TPtr<TKorvaneSong> song = NewSong();
    const TPtr<TKorvaneDeviceChain> alone(new TKorvaneDeviceChain());
    TFilterDeviceContainer& chain = test.mInSong ? static_cast<TFilterDeviceContainer&>(
                                                       InsertTrack(*song, 0, u"Track")->FilterDevices())
                                                 : *alone;
    // A track's chain may already hold devices, so the test devices go behind them and the stored
    // position is counted from here.
    const int first = chain.DeviceCount();
    // Held by a TPtr because the link is read back after the fixup; the named device is only
    // needed as a target.
    const TPtr<TFixupMetaDevice> meta(new TFixupMetaDevice());
    chain.InsertDevice(meta.Get(), first, true);
    chain.InsertDevice(new TFixupNamedDevice(test.mDevice), first + 1, true);
    meta->Point(first + test.mStoredEffect, test.mOld);
    test.mFixup(chain, test.mOffset);
    EXPECT_EQ(meta->StoredParameter(), test.mNew);
  }
}

// Runs the fixups for whole chain documents, which take no offset from the caller. The stored
// positions are one ahead of the index: 3 names *Vivuz at index 2, and 4 names #Send at index 3.
TEST_F(DocumentFixupsTest, ChainDocumentsShiftTheirLinksByTheDocumentOffset) {
  const TPtr<TKorvaneDeviceChain> chain(new TKorvaneDeviceChain());
  const TPtr<TFixupMetaDevice> vivuz(new TFixupMetaDevice());
  const TPtr<TFixupMetaDevice> send(new TFixupMetaDevice());
  chain->InsertDevice(vivuz.Get(), 0, true);
  chain->InsertDevice(send.Get(), 1, true);
  chain->InsertDevice(new TFixupNamedDevice(u"*Vivuz"), 2, true);
  chain->InsertDevice(new TFixupNamedDevice(u"#Send"), 3, true);
  vivuz->Point(3, 5);
  send->Point(4, 1);
  // Three fixups run in a row over the same two links, yet each link may move only once. The send
  // link goes from 1 to 2; a second pass through the send map would make it 3.
  FixUpDeviceChainV8(*chain);
  FixUpDeviceChainV9(*chain);
  FixUpDeviceChainV15(*chain);
  EXPECT_EQ(vivuz->StoredParameter(), 7);
  EXPECT_EQ(send->StoredParameter(), 2);
  // Every stored parameter index moves up by one; "none" stays.
  const TPtr<TFixupMetaDevice> none(new TFixupMetaDevice());
  chain->InsertDevice(none.Get(), 4, true);
  none->Point(-1, -1);
  // Works on the values the earlier fixups left, so 7 becomes 8 and 2 becomes 3, whichever device
  // the link names. The -1 must not be raised, as it would turn into 0, a real parameter index.
  FixUpDeviceChainV17(*chain);
  EXPECT_EQ(vivuz->StoredParameter(), 8);
  EXPECT_EQ(send->StoredParameter(), 3);
  EXPECT_EQ(none->StoredParameter(), -1);
}

TEST_F(DocumentFixupsTest, RodudiMacrosAndTheirInnerLinksMoveUpOneParameter) {
  // In a chain, in a preset and in an instrument's sample effect chain.
  const auto build = [](TFixupSubChainDevice& rodudi, TFixupMetaDevice*& inner) {
    const TPtr<TFixupMetaDevice> meta(new TFixupMetaDevice());
    rodudi.Chain(0).InsertDevice(meta.Get(), 0, true);
    rodudi.Chain(0).InsertDevice(new TFixupNamedDevice(), 1, true);
    meta->Point(1, 2);
    inner = meta.Get();
    rodudi.AddMapping(0, 3);
    rodudi.AddMapping(7, 0);
  };
  const auto mappedParameters = [](const TFixupSubChainDevice& rodudi) {
    return std::vector<int>{rodudi.Macro(0).GetMappings()[0]->mDestParameterIndex.Value(),
                            rodudi.Macro(7).GetMappings()[0]->mDestParameterIndex.Value()};
  };

  const TPtr<TKorvaneDeviceChain> chain(new TKorvaneDeviceChain());
  const TPtr<TFixupSubChainDevice> inChain(new TFixupSubChainDevice());
  const TPtr<TFixupSubChainDevice> splitter(new TFixupSubChainDevice(u"Splitter"));
  chain->InsertDevice(inChain.Get(), 0, true);
  chain->InsertDevice(splitter.Get(), 1, true);
  TFixupMetaDevice* chainInner = nullptr;
  TFixupMetaDevice* splitterInner = nullptr;
  build(*inChain, chainInner);
  build(*splitter, splitterInner);
  // One call has to reach two levels: the macro mappings of the device in the chain and the link
  // stored inside that device's own chain, which goes from 2 to 3.
  FixUpDeviceChainV17(*chain);
  EXPECT_EQ(mappedParameters(*inChain), (std::vector<int>{4, 1}));
  EXPECT_EQ(chainInner->StoredParameter(), 3);
  // Old files knew no other sub-chain device: it keeps its indices.
  EXPECT_EQ(mappedParameters(*splitter), (std::vector<int>{3, 0}));
  EXPECT_EQ(splitterInner->StoredParameter(), 2);

  const TPtr<TFilterDevicePreset> preset(new TFilterDevicePreset());
  const TPtr<TFixupSubChainDevice> inPreset(new TFixupSubChainDevice());
  // A preset holds its device in a slot rather than in a chain, so its fixup has to get to the
  // macros and the inner link by another route.
  preset->DeviceSlot().SetNode(inPreset.Get());
  TFixupMetaDevice* presetInner = nullptr;
  build(*inPreset, presetInner);
  FixUpDevicePresetV9(*preset);
  EXPECT_EQ(mappedParameters(*inPreset), (std::vector<int>{4, 1}));
  EXPECT_EQ(presetInner->StoredParameter(), 3);

  const TPtr<TKorvaneSong> song = NewSong();
  TKorvaneInstrument* instrument = AddInstrumentWithSamples(*song, u"Macros", {});
  TSampleFilterDeviceChain* effects = instrument->SampleGenerator().InsertDeviceChain(0);
  const TPtr<TFixupSubChainDevice> inInstrument(new TFixupSubChainDevice());
  // Appended behind whatever devices the new effect chain already has.
  effects->InsertDevice(inInstrument.Get(), effects->DeviceCount(), true);
  TFixupMetaDevice* instrumentInner = nullptr;
  build(*inInstrument, instrumentInner);
  FixUpInstrumentV22(*instrument);
  EXPECT_EQ(mappedParameters(*inInstrument), (std::vector<int>{4, 1}));
  EXPECT_EQ(instrumentInner->StoredParameter(), 3);
}

// Gives each test a fresh song whose instrument has one empty modulation set, and helpers to fill
// the set and to read what the fixup left in it.
class DocumentFixupsModulationTest : public DocumentFixupsTest {
protected:
  void SetUp() override {
    DocumentFixupsTest::SetUp();
    // Done before any test asks the set to create a device by its kind name.
    RegisterModulationTestKinds();
    mpSong = NewSong();
    mpInstrument = AddInstrumentWithSamples(*mpSong, u"Old", {10});
    mpSet = mpInstrument->SampleGenerator().InsertModulationSet(0);
    // A marker other than 0, since the fixup resets the filter type in some cases and keeps it in
    // others.
    mpSet->mFilterType = 3;
  }
  void TearDown() override {
    // Releases the song before the base fixture is taken down. The instrument and set pointers
    // refer into that song and must not be used after this.
    mpSong = TPtr<TKorvaneSong>();
    DocumentFixupsTest::TearDown();
  }
  template <class TDevice>
  TDevice* Add(const char16_t* kind, int target, bool active) {
    // Devices are created by kind name, so the result is cast to the expected type; a mismatch
    // fails the test and returns null. The active state is a float parameter, with 1 for on and 0
    // for off.
    auto* device = dynamic_cast<TDevice*>(mpSet->CreateAndInsertDevice(TString(kind), target));
    EXPECT_NE(device, nullptr);
    if (device) {
      device->IsActiveParameter()->mValue = active ? 1.0f : 0.0f;
    }
    return device;
  }
  // The set's devices besides its mixer, in list order.
  std::vector<TFilterDevice*> OwnDevices() const {
    std::vector<TFilterDevice*> devices;
    for (int i = 0; i < mpSet->DeviceCount(); ++i) {
      if (!mpSet->IsMixerDevice(mpSet->GetDevice(i))) {
        devices.push_back(mpSet->GetDevice(i));
      }
    }
    return devices;
  }
  // Their kinds and targets.
  std::vector<std::pair<std::string, int>> Devices() const {
    std::vector<std::pair<std::string, int>> devices;
    for (TFilterDevice* device : OwnDevices()) {
      devices.emplace_back(SongUtf8(device->DeviceName()),
                           dynamic_cast<const TSampleModulationDevice*>(device)->mTarget.Value());
    }
    return devices;
  }
  // The index counts the set's own devices without the mixer. Null means either that the index is
  // past the end or that the device there is of another kind, so tests assert on it before reading
  // values.
  TSampleCompatibilityModulationDevice* Compatibility(int index) const {
    const std::vector<TFilterDevice*> devices = OwnDevices();
    return index < static_cast<int>(devices.size())
               ? dynamic_cast<TSampleCompatibilityModulationDevice*>(devices[static_cast<std::size_t>(index)])
               : nullptr;
  }

  static constexpr int kVolume = TInstrumentTypes::kModulationTargetVolume;
  static constexpr int kPitch = TInstrumentTypes::kModulationTargetPitch;
  static constexpr int kCutoff = TInstrumentTypes::kModulationTargetCutoff;
  TPtr<TKorvaneSong> mpSong;
  TKorvaneInstrument* mpInstrument = nullptr;
  TSampleModulationSet* mpSet = nullptr;
};

// Only the pitch LFO is active, so only the pitch target gets a compatibility device. The inactive
// volume envelope and cutoff LFO disappear without a replacement.
TEST_F(DocumentFixupsModulationTest, AnActivePitchLfoAloneEndsAsOneCompatibilityDevice) {
  Add<TSampleEnvelopeModulationDevice>(u"Envelope", kVolume, false);
  auto* lfo = Add<TSampleLfoModulationDevice>(u"LFO", kPitch, true);
  lfo->Frequency().mValue = 0.25f;
  // The handed-over devices leave the set.
  const int mode = lfo->mMode.Value();
  Add<TSampleLfoModulationDevice>(u"LFO", kCutoff, false);
  FixUpInstrumentV15(*mpInstrument);
  EXPECT_EQ(Devices(), (std::vector<std::pair<std::string, int>>{{"Modulation", kPitch}}));
  ASSERT_NE(Compatibility(0), nullptr);
  EXPECT_EQ(Compatibility(0)->mLfo1Mode.Value(), mode);
  EXPECT_FLOAT_EQ(Compatibility(0)->Lfo1Frequency().mValue.Value(), 0.25f);
  // There was a single LFO on this target, so the second LFO slot has to be switched off
  // explicitly.
  EXPECT_EQ(Compatibility(0)->mLfo2Mode.Value(), TSampleCompatibilityModulationDevice::kLfoOff);
  // The only cutoff device was inactive, so the marker 3 is reset to 0. The next test has active
  // cutoff devices and keeps it.
  EXPECT_EQ(mpSet->mFilterType.Value(), 0);
}

// The volume target has two envelopes and two LFOs: the last envelope and both LFOs merge into one
// device, the LFOs filling its slots in list order. The cutoff target merges an envelope and a
// follower into a second device.
TEST_F(DocumentFixupsModulationTest, TargetsFoldTheirLastEnvelopeTheirLfosAndTheFiltersFollower) {
  Add<TSampleEnvelopeModulationDevice>(u"Envelope", kVolume, false);
  auto* volumeEnvelope = Add<TSampleEnvelopeModulationDevice>(u"Envelope", kVolume, true);
  // The distinct values 0.5 and 0.75 show which source device ended up in which slot of the merged
  // one.
  volumeEnvelope->Decay().mValue = 0.5f;
  Add<TSampleLfoModulationDevice>(u"LFO", kVolume, true);
  auto* secondLfo = Add<TSampleLfoModulationDevice>(u"LFO", kVolume, true);
  secondLfo->Amplitude().mValue = 0.75f;
  Add<TSampleEnvelopeModulationDevice>(u"Envelope", kCutoff, true);
  auto* follower = Add<TSampleAutoAmpModulationDevice>(u"Follower", kCutoff, true);
  follower->Amount().mValue = 0.5f;
  FixUpInstrumentV15(*mpInstrument);
  // The first volume envelope was no handed-over device: it stays.
  EXPECT_EQ(Devices(), (std::vector<std::pair<std::string, int>>{
                           {"Envelope", kVolume}, {"Modulation", kVolume}, {"Modulation", kCutoff}}));
  ASSERT_NE(Compatibility(1), nullptr);
  EXPECT_TRUE(Compatibility(1)->mEnvelopeIsActive.Value());
  EXPECT_FLOAT_EQ(Compatibility(1)->EnvelopeDecay().mValue.Value(), 0.5f);
  EXPECT_FLOAT_EQ(Compatibility(1)->Lfo2Amplitude().mValue.Value(), 0.75f);
  ASSERT_NE(Compatibility(2), nullptr);
  EXPECT_TRUE(Compatibility(2)->mAutoAmpIsActive.Value());
  EXPECT_FLOAT_EQ(Compatibility(2)->AutoAmpAmount().mValue.Value(), 0.5f);
  EXPECT_EQ(mpSet->mFilterType.Value(), 3);
}

// An inactive device is removed even when nothing replaces it, and the filter type goes from 3 to
// 0.
TEST_F(DocumentFixupsModulationTest, ASetWithoutActiveDevicesIsEmptiedAndLosesItsFilter) {
  Add<TSampleLfoModulationDevice>(u"LFO", kPitch, false);
  FixUpInstrumentV15(*mpInstrument);
  EXPECT_TRUE(Devices().empty());
  EXPECT_EQ(mpSet->mFilterType.Value(), 0);
}

TEST_F(DocumentFixupsTest, AFixupGivenANodeOfAnotherKindChangesNothing) {
  const TPtr<TKorvaneSong> song = NewSong();
  TKorvaneInstrument* instrument = AddInstrumentWithSamples(*song, u"Kind", {10});
  // With sample data and the plugin page, V8b and V20 would change this instrument if they were
  // given it. The song passed in its place must not lead them down to it.
  instrument->mActiveGeneratorTab.SetEnumValue(TKorvaneInstrument::kActiveGeneratorPlugin);
  const TPtr<TInstrumentPhrase> phrase(new TInstrumentPhrase());
  phrase->mNumberOfLines = 40;
  const TPtr<TKorvaneDeviceChain> chain(new TKorvaneDeviceChain());
  const std::vector<std::pair<const char*, void (*)(TDocumentNode&)>> fixups = {
      {"V8a", &FixUpInstrumentV8a}, {"V8b", &FixUpInstrumentV8b}, {"V19", &FixUpInstrumentV19}, {"V20", &FixUpInstrumentV20}, {"V22", &FixUpInstrumentV22}, {"V27", &FixUpInstrumentV27},
      {"V28", &FixUpInstrumentV28}, {"V15", &FixUpInstrumentV15}, {"phrase V1", &FixUpPhraseV1},
      {"chain V8", &FixUpDeviceChainV8}, {"chain V9", &FixUpDeviceChainV9}, {"chain V15", &FixUpDeviceChainV15},
      {"chain V17", &FixUpDeviceChainV17}, {"preset V9", &FixUpDevicePresetV9},
  };
  // Comparing the saved text covers whatever the documents store, not just a few chosen fields.
  const std::string songBefore = SavedText(*song, 0);
  const std::string chainBefore = SavedText(*chain, 0);
  const std::string phraseBefore = SavedText(*phrase, 0);
  for (const auto& [name, fixup] : fixups) {
    SCOPED_TRACE(name);
    fixup(*song);
    // A chain is the right kind for the chain fixups, but no devices were added to this one, so
    // they find no link to move.
    fixup(*chain);
    // The phrase is a valid target for this one fixup, which would set its loop end to 40 lines.
    // It gets the instrument below instead, whose state is part of the song's saved text.
    if (fixup != &FixUpPhraseV1) {
      fixup(*phrase);
    }
  }
  FixUpPhraseV1(*instrument);
  EXPECT_EQ(SavedText(*song, 0), songBefore);
  EXPECT_EQ(SavedText(*chain, 0), chainBefore);
  EXPECT_EQ(SavedText(*phrase, 0), phraseBefore);
}

}  // namespace
