// The sample effect chain: its default test, its routing names, which devices it takes, the
// references that other chains and the macros hold to its devices, copying devices in from
// another chain, and effect-chain presets with the instrument and chain selected.

#include "base/files/Path.h"
#include "base/text/ReadableException.h"
#include "document/Maneuver.h"
#include "model/devices/AudioPlugin.h"
#include "model/devices/AudioPluginDevice.h"
#include "model/devices/FilterDeviceFactory.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/MidiMapping.h"
#include "model/devices/SampleMixerDevice.h"
#include "model/hooks/DocumentFilesHook.h"
#include "model/hooks/FileHandlerHook.h"
#include "tests/model/SampleGeneratorTestSupport.h"

#include <string>
#include <vector>

// A device that links to a device of its own chain and to a chain, and records what it hears
// about other chains' devices.
class TSampleChainLinkDevice : public TEffectDevice {
public:
  // Registering the three links as members makes them part of the saved XML and of undo; mHeard is
  // left out and so is never written or restored.
  TSampleChainLinkDevice() : TEffectDevice(TString(u"SampleChainLinkDevice"), TString(), TString()) {
    AddObservableMember(mLinkedDevice, LUMBO_MEMBER_ELEMENT_NAME(mLinkedDevice), kXmlReadWrite | kUndoable);
    AddObservableMember(mLinkedChain, LUMBO_MEMBER_ELEMENT_NAME(mLinkedChain), kXmlReadWrite | kUndoable);
    AddObservableMember(mLinkedInstrument, LUMBO_MEMBER_ELEMENT_NAME(mLinkedInstrument), kXmlReadWrite | kUndoable);
    InitTypeName();
  }
  // Moves the link along with its target: a link to 2 becomes 3 for range {1,3} and delta 1. The
  // unlinked value -1 lies below every device index, so it stays put.
  void OnDevicesShifted(const TRange<int>& range, int delta) override {
    if (mLinkedDevice.Value() >= range.Min() && mLinkedDevice.Value() <= range.Max()) {
      mLinkedDevice = mLinkedDevice.Value() + delta;
    }
  }
  // A chain index means nothing reliable once the device sits in another chain, so the link goes
  // back to -1, the unlinked value. The instrument link below follows the same rule.
  void OnMovedToOtherChain() override { mLinkedChain = -1; }
  void OnMovedToOtherInstrument() override { mLinkedInstrument = -1; }
  // Chain, range and delta go into one line of text, such as "shifted 0: {1,3} 1", so a test can
  // compare whole sequences of events, their order included.
  void OnChainDevicesShifted(int chain, const TRange<int>& range, int delta) override {
    mHeard.push_back("shifted " + std::to_string(chain) + ": {" + std::to_string(range.Min()) + "," +
                     std::to_string(range.Max()) + "} " + std::to_string(delta));
  }
  void OnChainDeviceRemoved(int chain, int index) override {
    mHeard.push_back("removed " + std::to_string(chain) + ": " + std::to_string(index));
  }
  void OnChainDevicesSwapped(int chain, int first, int second) override {
    mHeard.push_back("swapped " + std::to_string(chain) + ": " + std::to_string(first) + "," +
                     std::to_string(second));
  }

  TObservableBaseType<int> mLinkedDevice{-1};
  TObservableBaseType<int> mLinkedChain{-1};
  TObservableBaseType<int> mLinkedInstrument{-1};
  // Grows with every notification and is never emptied by the device itself; tests clear it before
  // the step they look at.
  std::vector<std::string> mHeard;
};

// A registered kind with an instrument-control name.
class TSampleChainMacrosDevice : public TEffectDevice {
public:
  TSampleChainMacrosDevice() : TEffectDevice(TString(u"*Instr. Macros"), TString(), TString()) { InitTypeName(); }
};

namespace {

// An opened plug-in that plays nothing.
class TSampleChainSilentPlugin : public TAudioPlugin {
public:
  void Process(float* const* inputs, float* const* outputs, int frames) override {}
};

// Leaves mCreator unset. A test that needs the factory to make the device fills it in afterwards,
// as the Rodudi test does.
TDeviceDescription SampleChainTestKind(const char16_t* name, const char16_t* typeName) {
  TDeviceDescription kind;
  kind.mDevicePath = TString(u"Audio/Effects/Native");
  kind.mDeviceName = TString(name);
  kind.mTypeName = TString(typeName);
  return kind;
}

// Records the song's selected instrument and that instrument's selected chain while loading.
class TSampleChainFileHandler : public TFileHandlerHook {
public:
  // Registered for exactly its own lifetime, so a handler local to one test is gone from the hook
  // before the next test runs.
  TSampleChainFileHandler() { Register(this); }
  ~TSampleChainFileHandler() override { Unregister(this); }
  bool LoadFile(const TDirectory& folder, const TString& fileName, int kind, int optionsMode, bool asynchronous,
                bool intoTrackChain) override {
    // The selection has to be read during the call: LoadPreset puts the old one back before it
    // returns, and a later look would miss the change.
    const TKorvaneSong* song = TKorvaneSong::Instance();
    mCalls.push_back(SongUtf8(fileName) + "|" + std::to_string(kind) + "|" +
                     std::to_string(song->mSelectedInstrumentIndex.Value()) + "|" +
                     std::to_string(song->SelectedInstrument()->SampleGenerator().GetSelectedDeviceChainIndex()));
    return true;
  }
  TStringDeque FileExtensions(int kind) const override { return {}; }
  std::vector<std::string> mCalls;
};

}  // namespace

class SampleFilterDeviceChainTest : public SampleGeneratorTest {
protected:
  void SetUp() override {
    SampleGeneratorTest::SetUp();
    RegisterDocumentClass<TMidiMapping>(TString(u"TMidiMapping"));
    RegisterDocumentClass<TSampleChainLinkDevice>(TString(u"TSampleChainLinkDevice"));
    RegisterDocumentClass<TSampleChainMacrosDevice>(TString(u"TSampleChainMacrosDevice"));
    // TUpkeepRecordingDevice is left out of these kinds on purpose: the tests below use it as the
    // device that a chain must refuse.
    TFilterDeviceFactory::Instance()->RegisterDevices(
        {SampleChainTestKind(u"SampleChainLinkDevice", u"TSampleChainLinkDevice"),
         SampleChainTestKind(u"*Instr. Macros", u"TSampleChainMacrosDevice"), SampleChainTestKind(u"#Send", u"")},
        TString(u"Audio/Effects/Native"));
  }
  // Dereferences without a range check, so the chain must exist; tests insert chains 1 and 2
  // before they ask for them.
  TSampleFilterDeviceChain& Chain(int index) const { return *Generator().DeviceChains().At(index); }
  // Puts a device with its links already set at the end of a chain. The returned pointer is
  // borrowed: the local TPtr ends here, and from then on the chain keeps the device alive, so it
  // must not be used after the device was removed.
  TSampleChainLinkDevice* Append(int chain, int linkedDevice = -1) const {
    const TPtr<TSampleChainLinkDevice> device(new TSampleChainLinkDevice());
    device->mLinkedDevice = linkedDevice;
    device->mLinkedChain = 1;
    device->mLinkedInstrument = 1;
    Chain(chain).InsertDevice(device.Get(), Chain(chain).DeviceCount(), true);
    return device.Get();
  }
};

TEST_F(SampleFilterDeviceChainTest, OnlyTheMixerAtItsDefaultsAndNoOutputPastTheFirstIsDefault) {
  EXPECT_TRUE(Chain(0).IsDefault());
  // Both -1 and 0 count as default routing; 1 is the first index that makes the chain, and with it
  // the instrument, non-default.
  Chain(0).mRoutingIndex = 0;
  EXPECT_TRUE(Chain(0).IsDefault());
  EXPECT_TRUE(mInstrument->IsEmpty());
  Chain(0).mRoutingIndex = 1;
  EXPECT_FALSE(Chain(0).IsDefault());
  EXPECT_FALSE(mInstrument->IsEmpty());
  // Routing goes back to default first, so that the volume alone decides the next result. The
  // volume is restored in the same way before a device is added.
  Chain(0).mRoutingIndex = -1;
  Chain(0).GetMixerDevice()->Volume().mValue = 0.99f;
  EXPECT_FALSE(Chain(0).IsDefault());
  EXPECT_FALSE(mInstrument->IsEmpty());
  Chain(0).GetMixerDevice()->Volume().mValue = 1.0f;
  Append(0);
  EXPECT_FALSE(Chain(0).IsDefault());
  // A chain read without its mixer is no default chain.
  const TPtr<TSampleFilterDeviceChain> headless(new TSampleFilterDeviceChain());
  EXPECT_FALSE(headless->IsDefault());
}

TEST_F(SampleFilterDeviceChainTest, RoutingNamesListTracksOrTheOutputPairs) {
  const TPtr<TKorvaneSong> tracked(new TKorvaneSong(8));
  InsertTrack(*tracked, 0, u"Drums");
  InsertTrack(*tracked, 1, u"Bass");
  const TPtr<TKorvaneInstrument> instrument(new TKorvaneInstrument());
  // The chain finds its song through the instrument. Appended to the song with tracks, it lists
  // those, with "Current Track" ahead of them, so track n of the song stands at entry n + 1.
  tracked->Instruments().AppendNode(instrument.Get());
  std::vector<std::string> names;
  for (const TString& name : instrument->SampleGenerator().DeviceChains().At(0)->GetRoutingNames()) {
    names.push_back(SongUtf8(name));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Current Track", "01: Drums", "02: Bass"}));

  // The plug-in's song: the engine's pairs, unless an audio device runs.
  EXPECT_TRUE(Chain(0).GetRoutingNames().empty());
  // The fake is never passed to the chain; constructing it is enough for the names, empty a line
  // earlier, to come from it.
  TFakePlayerEngine engine;
  engine.mOutputPairCount = 2;
  // The loop only appends, so the track names must go first.
  names.clear();
  for (const TString& name : Chain(0).GetRoutingNames()) {
    names.push_back(SongUtf8(name));
  }
  // Pair i, counted from 0, is named after outputs 2i + 1 and 2i + 2: pair 1 gives "Output 3 + 4".
  EXPECT_EQ(names, (std::vector<std::string>{"Output 1 + 2", "Output 3 + 4"}));
  TFakeAudioAndMidiDevices devices;
  // An open device is not enough to take over the names. Only with mAudioDeviceRunning set does
  // the list change from the engine's pairs to the device's own.
  devices.mAudioDeviceOpen = true;
  devices.mOutputPairNames = {TString(u"Main"), TString(u"Aux")};
  EXPECT_EQ(Chain(0).GetRoutingNames().size(), 2u) << "not running: still the engine's";
  devices.mAudioDeviceRunning = true;
  ASSERT_EQ(Chain(0).GetRoutingNames().size(), 2u);
  EXPECT_EQ(SongUtf8(Chain(0).GetRoutingNames()[1]), "Aux");
}

TEST_F(SampleFilterDeviceChainTest, ItTakesRegisteredEffectsButNoInstrumentControls) {
  const TPtr<TSampleChainLinkDevice> known(new TSampleChainLinkDevice());
  const TPtr<TSampleChainMacrosDevice> macros(new TSampleChainMacrosDevice());
  const TPtr<TUpkeepRecordingDevice> unknown(new TUpkeepRecordingDevice());
  EXPECT_TRUE(Chain(0).AcceptsDevice(known.Get()));
  // This kind is registered as well, so registration cannot be what refuses it; being an
  // instrument control is. The next device is refused because no kind was registered for it.
  EXPECT_FALSE(Chain(0).AcceptsDevice(macros.Get()));
  EXPECT_FALSE(Chain(0).AcceptsDevice(unknown.Get()));
  EXPECT_TRUE(Chain(0).IsMixerDevice(Chain(0).GetDevice(0)));
  EXPECT_EQ(SongUtf8(Chain(0).PresetTypeName()), "Effect Chain");
  EXPECT_EQ(SongUtf8(Chain(0).PresetFileFilter()), "*.xkvt");
  // A chain made now reads the classes registered now, the mixer and the hosted plug-ins'
  // device among them (whether a plug-in host registered any plug-in or not), sorted, once.
  const TPtr<TSampleFilterDeviceChain> fresh(new TSampleFilterDeviceChain());
  std::vector<std::string> classes;
  for (const TString& name : fresh->Devices().AllowedClasses()) {
    classes.push_back(SongUtf8(name));
  }
  EXPECT_EQ(classes, (std::vector<std::string>{"TAudioPluginDevice", "TSampleChainLinkDevice",
                                               "TSampleChainMacrosDevice", "TSampleMixerDevice"}));
}

TEST_F(SampleFilterDeviceChainTest, OtherChainsAndTheMacrosFollowThisChainsDevices) {
  // Chains 1 and 2 each get a device that listens; chain 0 is the one edited. Two listeners show
  // that a change reaches every other chain and not just the next.
  Generator().InsertDeviceChain(1);
  Generator().InsertDeviceChain(2);
  TSampleChainLinkDevice* listeners[2] = {Append(1), Append(2)};
  // Chain 0 now holds the mixer at 0 and two devices at 1 and 2, which the first two mappings
  // below point to.
  Append(0);
  Append(0);
  // Building the chains may already have been heard, so both records start afresh.
  listeners[0]->mHeard.clear();
  listeners[1]->mHeard.clear();
  const int kChain = TInstrumentParameterMapping::kTargetChainSampleDsp;
  MapMacro(0, kChain, 0, 1);
  MapMacro(0, kChain, 0, 2);
  // Points to device 1 of chain 1, not of chain 0. It must keep its 1 through all the edits below,
  // which shows that mappings are matched by chain as well as by device.
  MapMacro(0, kChain, 1, 1);
  const auto deviceIndices = [this] {
    std::vector<int> devices;
    for (const TInstrumentParameterMapping* mapping : mInstrument->GlobalProperties().GetMacro(0)->GetMappings()) {
      devices.push_back(mapping->mDestDeviceIndex.Value());
    }
    return devices;
  };

  const TPtr<TSampleChainLinkDevice> inserted(new TSampleChainLinkDevice());
  // Inserting at 1 pushes the devices at 1 and 2 to 2 and 3. The range heard is {1,3}: it runs up
  // to the last index after the insertion. The mappings go from {1, 2, 1} to {2, 3, 1}.
  Chain(0).InsertDevice(inserted.Get(), 1, true);
  EXPECT_EQ(listeners[0]->mHeard, (std::vector<std::string>{"shifted 0: {1,3} 1"}));
  EXPECT_EQ(listeners[1]->mHeard, listeners[0]->mHeard);
  EXPECT_EQ(deviceIndices(), (std::vector<int>{2, 3, 1}));
  listeners[0]->mHeard.clear();
  // A device added at the end moves no other device, so nothing is sent. Chain 0 then holds
  // indices 0 to 4.
  Append(0);
  EXPECT_TRUE(listeners[0]->mHeard.empty());

  // The removal is heard before the shift, and the shift's range {2,4} uses the indices from
  // before the removal. The mapping to device 2 goes with its device, the one to 3 becomes 2, and
  // chain 1's stays, which leaves {2, 1}.
  Chain(0).RemoveDevice(Chain(0).GetDevice(2), true);
  EXPECT_EQ(listeners[0]->mHeard, (std::vector<std::string>{"removed 0: 2", "shifted 0: {2,4} -1"}));
  EXPECT_EQ(deviceIndices(), (std::vector<int>{2, 1}));
  listeners[0]->mHeard.clear();
  // Removing the last device still sends a shift, here over {3,3}, although no device stands
  // behind it. Appending at the end, by contrast, was silent.
  Chain(0).RemoveDevice(Chain(0).GetDevice(3), true);
  EXPECT_EQ(listeners[0]->mHeard, (std::vector<std::string>{"removed 0: 3", "shifted 0: {3,3} -1"}));
  listeners[0]->mHeard.clear();
  Chain(0).SwapDevices(Chain(0).GetDevice(1), Chain(0).GetDevice(2));
  // The devices' indices after the swap, in the order the chain passes them.
  EXPECT_EQ(listeners[0]->mHeard, (std::vector<std::string>{"swapped 0: 2,1"}));
  // The mapping that pointed to 2 follows its device to 1; the other 1 belongs to chain 1 and is
  // unchanged.
  EXPECT_EQ(deviceIndices(), (std::vector<int>{1, 1}));
}

TEST_F(SampleFilterDeviceChainTest, AppendedCopiesLoseMappingsAndLinksAndKeepLinksToEachOther) {
  const TPtr<TSampleFilterDeviceChain> source(new TSampleFilterDeviceChain());
  // A chain constructed on its own starts without a mixer, so one goes in at 0 before the effects.
  // The effects then stand at 1 and 2, as in a chain of an instrument.
  source->InsertDevice(new TSampleMixerDevice(), 0, true);
  // The first device links to 2 and the second to 1, so each points to the other and both links
  // must survive the copy.
  for (const int link : {2, 1}) {
    const TPtr<TSampleChainLinkDevice> device(new TSampleChainLinkDevice());
    device->mLinkedDevice = link;
    device->mLinkedChain = 3;
    device->mLinkedInstrument = 2;
    device->ParameterAt(0)->AddMidiMapping(TMidiMapping::TMappingMode(0), 1, 7);
    source->InsertDevice(device.Get(), source->DeviceCount(), true);
  }
  Chain(0).AppendDevicesFrom(source.Get());
  // Two effects join the chain's own mixer; the source's mixer is not appended as a further
  // device.
  ASSERT_EQ(Chain(0).DeviceCount(), 3);
  auto* first = static_cast<TSampleChainLinkDevice*>(Chain(0).GetDevice(1));
  // The copies land at 1 and 2, the same places as in the source, so the link keeps its number.
  // Links to chains and instruments are reset, as they would point to places of the source.
  EXPECT_EQ(first->mLinkedDevice.Value(), 2);
  EXPECT_EQ(first->mLinkedChain.Value(), -1);
  EXPECT_EQ(first->mLinkedInstrument.Value(), -1);
  EXPECT_EQ(first->ParameterAt(0)->GetMidiMapping(), nullptr);

  // One more device in between makes the second round start at 4 instead of 1. Links must then
  // grow by 3: 2 becomes 5 and 1 becomes 4.
  Append(0);
  Chain(0).AppendDevicesFrom(source.Get());
  ASSERT_EQ(Chain(0).DeviceCount(), 6);
  EXPECT_EQ(static_cast<TSampleChainLinkDevice*>(Chain(0).GetDevice(4))->mLinkedDevice.Value(), 5);
  EXPECT_EQ(static_cast<TSampleChainLinkDevice*>(Chain(0).GetDevice(5))->mLinkedDevice.Value(), 4);

  // A refused copy moves the links of those behind it one place less.
  const TPtr<TSampleFilterDeviceChain> mixed(new TSampleFilterDeviceChain());
  mixed->InsertDevice(new TSampleMixerDevice(), 0, true);
  // InsertDevice itself takes a device of an unregistered kind; it is the copy into another chain
  // that leaves it out.
  mixed->InsertDevice(new TUpkeepRecordingDevice(), 1, true);
  const TPtr<TSampleChainLinkDevice> linked(new TSampleChainLinkDevice());
  // Links to its own index, 2. With the device at 1 refused, the copy lands at 1 and the link must
  // become 1 too.
  linked->mLinkedDevice = 2;
  mixed->InsertDevice(linked.Get(), 2, true);
  // Moved away from the default so that the 1.0 at the end shows that replacing, unlike appending,
  // also affects the mixer's settings.
  Chain(0).GetMixerDevice()->Volume().mValue = 0.5f;
  Chain(0).ReplaceDevicesWith(mixed.Get());
  ASSERT_EQ(Chain(0).DeviceCount(), 2);
  EXPECT_EQ(static_cast<TSampleChainLinkDevice*>(Chain(0).GetDevice(1))->mLinkedDevice.Value(), 1);
  EXPECT_EQ(Chain(0).GetMixerDevice()->Volume().mValue.Value(), 1.0f);
}

TEST_F(SampleFilterDeviceChainTest, PresetsLoadWithTheChainAndItsInstrumentSelectedAndPutTheSelectionBack) {
  // No file handler is registered yet, so there is nothing to load the preset and the call reports
  // failure.
  EXPECT_FALSE(Chain(0).LoadPreset(TString(u"/presets/Echoes.xkvt")));
  const TPtr<TKorvaneInstrument> second(new TKorvaneInstrument());
  mSong->Instruments().AppendNode(second.Get());
  second->SampleGenerator().InsertDeviceChain(1);
  // The selection is set up to differ from the target in both parts: the song has instrument 0
  // selected and the second instrument has chain 0, while the preset goes to chain 1 of instrument
  // 1.
  second->SampleGenerator().SelectDeviceChain(0);
  mSong->SetSelectedInstrumentIndex(0);
  TSampleChainFileHandler handler;
  EXPECT_TRUE(second->SampleGenerator().DeviceChains().At(1)->LoadPreset(TString(u"/presets/Echoes.xkvt")));
  // The handler gets the bare file name without its folder, and at that moment sees instrument 1
  // and chain 1 selected.
  EXPECT_EQ(handler.mCalls, (std::vector<std::string>{"Echoes.xkvt|4|1|1"}));
  EXPECT_EQ(mSong->mSelectedInstrumentIndex.Value(), 0);
  EXPECT_EQ(second->SampleGenerator().GetSelectedDeviceChainIndex(), 0);
}

TEST_F(SampleFilterDeviceChainTest, MissingPluginsAreCountedInChainOrder) {
  Generator().InsertDeviceChain(1);
  const auto appendPlugin = [this](int chain, const char16_t* name, bool loaded) {
    const TPtr<TAudioPluginDevice> device(new TAudioPluginDevice());
    device->mPluginDisplayName = TString(name);
    // Without an instance the device counts as missing, and only its display name is left to
    // report.
    if (loaded) {
      device->SetPluginInstance(new TSampleChainSilentPlugin());
    }
    Chain(chain).InsertDevice(device.Get(), Chain(chain).DeviceCount(), false);
  };
  // The device in chain 1 is added first, yet must be listed last: the order comes from the chains
  // and not from the time of insertion.
  appendPlugin(1, u"Late", false);
  appendPlugin(0, u"Early", false);
  appendPlugin(0, u"Open", true);
  TString text;
  int missing = 0;
  int loaded = 0;
  mInstrument->ListMissingPlugins(text, missing, loaded);
  EXPECT_EQ(SongUtf8(text), "'Early', 'Late'");
  EXPECT_EQ(missing, 2);
  EXPECT_EQ(loaded, 1);
}

TEST_F(SampleFilterDeviceChainTest, CombiningAppendsARodudiFromTheFactoryAndSelectsIt) {
  TDeviceDescription rodudi = SampleChainTestKind(u"Rodudi", u"TSampleChainLinkDevice");
  rodudi.mDevicePath = TString(u"Audio/Effects/Routing");
  // The creator returns a plain link device, which is enough here: the test looks at where the
  // device goes and whether it is selected, not at what it does.
  rodudi.mCreator = [] { return TPtr<TFilterDevice>(new TSampleChainLinkDevice()); };
  TFilterDeviceFactory::Instance()->RegisterDevices({rodudi}, TString(u"Audio/Effects/Routing"));
  Append(0);
  {
    // The scope gathers the change into one undo step and must close before UndoName is read,
    // hence the inner braces.
    const TManeuverScope step(mSong.Get());
    Chain(0).CombineIntoRodudi();
  }
  EXPECT_EQ(UndoName(), "Combine devicechain into Rodudi");
  // The mixer and the existing device stay where they are and the new one follows at index 2.
  ASSERT_EQ(Chain(0).DeviceCount(), 3);
  EXPECT_EQ(Chain(0).GetSelectedDevice(), Chain(0).GetDevice(2));
}

TEST_F(SampleFilterDeviceChainTest, AReadChainRefusesADeviceOfAKindItDoesNotAdmit) {
  const TPtr<TSampleFilterDeviceChain> written(new TSampleFilterDeviceChain());
  written->InsertDevice(new TSampleMixerDevice(), 0, true);
  // Neither inserting nor saving checks the kind, which is how text with a foreign device can be
  // produced at all. The refusal comes only on reading.
  written->InsertDevice(new TUpkeepRecordingDevice(), 1, true);
  const std::string text = SavedText(*written, 0);
  // Without the device in the text, the read below would have nothing to refuse and the test would
  // prove nothing.
  ASSERT_NE(text.find("UpkeepRecordingDevice"), std::string::npos);
  const TPtr<TSampleFilterDeviceChain> read(new TSampleFilterDeviceChain());
  // Caught by hand because the message matters too: it must name the refused device.
  try {
    LoadText(*read, text);
    ADD_FAILURE() << "the foreign device was read";
  } catch (const TReadableException& exception) {
    EXPECT_NE(SongUtf8(exception.Message()).find("UpkeepRecordingDevice"), std::string::npos)
        << SongUtf8(exception.Message());
  }
}
