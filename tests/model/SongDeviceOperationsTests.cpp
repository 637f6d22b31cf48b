// The song's device operations: moving devices within and across track chains with every
// reference to them carried over, and undoing it in one step; copies; the link highlights;
// plug-in devices following renamed descriptions; and the parameter-index rewriting of
// document upgrades across chains, effect columns and envelopes.

#include "base/desktop/MessageBoxes.h"
#include "base/text/ReadableException.h"
#include "model/devices/Envelope.h"
#include "model/devices/FilterDevicePreset.h"
#include "model/devices/MetaDevice.h"
#include "model/devices/MetaDeviceLink.h"
#include "model/devices/SideChainDevice.h"
#include "model/instrument/InstrumentGlobalProperties.h"
#include "model/instrument/InstrumentMacroParameter.h"
#include "model/instrument/InstrumentParameterMapping.h"
#include "model/instrument/InstrumentPluginGenerator.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/SampleFilterDeviceChain.h"
#include "model/pattern/PatternLineCommands.h"
#include "model/pattern/PatternTrackEnvelope.h"
#include "tests/model/MetaDeviceTestSupport.h"
#include "tests/model/PatternTrackSupport.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

// A device with the parameters "P1" to "P3" after its on/off parameter, of the kind given.
class TSongOpsTargetDevice : public TEffectDevice {
public:
  // The kind serves as both of the first two names, so RemapDeviceParameters can be given it later
  // to pick out devices. The on/off parameter has index 0, which puts P1 to P3 at the indices 1 to
  // 3.
  explicit TSongOpsTargetDevice(const char16_t* kind = u"Target") : TEffectDevice(TString(kind), TString(kind), TString()) {
    for (int i = 1; i <= 3; ++i) {
      const TPtr<TFilterDeviceParameter> parameter(new TFilterDeviceParameter(
          TString(("P" + std::to_string(i)).c_str()), TRange<float>(0.0f, 1.0f), 0.0f,
          TFilterDeviceParameter::kRamped, TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly));
      // The members are registered as "mpP1" to "mpP3", names made at run time since there are no
      // real fields behind them. The vector keeps its own reference to each parameter for as long
      // as the device lives.
      AddParameterMember(parameter.Get(), TString(("mpP" + std::to_string(i)).c_str()));
      mParameters.push_back(parameter);
    }
    // While this constructor runs, the object's dynamic type is still this class, even when a
    // derived device is being built. The device derived below therefore calls InitTypeName once
    // more in its own constructor.
    InitTypeName();
  }

private:
  std::vector<TPtr<TFilterDeviceParameter>> mParameters;
};

// Its copies fail as a broken document would.
class TSongOpsUncopyableDevice : public TSongOpsTargetDevice {
public:
  TSongOpsUncopyableDevice() { InitTypeName(); }
  // Construction works as usual, so the device can stand in a chain; cloning it is what throws.
  // The text of the exception is looked for in the status messages later.
  void OnClonedFrom(TFilterDevice*) override { throw TReadableException(TString(u"broken copy")); }
};

// With the defaulted comparison a whole vector of boxes can be checked in one expectation, which
// covers their number and order as well as both texts.
struct TRecordedBox {
  std::string mText;
  std::string mCaption;
  bool operator==(const TRecordedBox&) const = default;
};

class SongDeviceOperationsTest : public PatternTrackTest {
protected:
  // The base fixture comes first, then the classes are registered under their own names, and last
  // the message box handler is replaced, so that a box raised by an operation is recorded in
  // mBoxes.
  void SetUp() override {
    PatternTrackTest::SetUp();
    RegisterDocumentClass<TSongOpsTargetDevice>(TString(u"TSongOpsTargetDevice"));
    RegisterDocumentClass<TTestMetaDevice>(TString(u"TTestMetaDevice"));
    RegisterDocumentClass<TSongOpsUncopyableDevice>(TString(u"TSongOpsUncopyableDevice"));
    RegisterDocumentClass<TSideChainDevice>(TString(u"TSideChainDevice"));
    RegisterDocumentClass<TFilterDevicePreset>(TString(u"TFilterDevicePreset"));
    RegisterDocumentClass<TMidiMapping>(TString(u"TMidiMapping"));
    RegisterDocumentClass<TAudioPluginDevice>(TString(u"TAudioPluginDevice"));
    SetMessageBoxHandler([this](TString&, int, const TString& text, const TString& caption,
                                const std::vector<TString>&, const TString&) {
      mBoxes.push_back({SongUtf8(text), SongUtf8(caption)});
    });
  }
  void TearDown() override {
    // The handler captured this fixture, so it has to go before the fixture does; a box shown
    // later would otherwise write to a destroyed vector.
    SetMessageBoxHandler(nullptr);
    PatternTrackTest::TearDown();
  }

  TFilterDeviceContainer& Chain(int track) const { return Track(track).FilterDevices(); }
  // A device appended to the track's chain, labelled by its custom name.
  template <class TDevice = TSongOpsTargetDevice>
  TDevice* Append(int track, const char16_t* label) const {
    // The returned pointer is for access only and doesn't keep the device alive; it stays usable
    // while the device is held by the chain. The position passed is the current device count,
    // which means the end.
    auto* device = new TDevice();
    device->mCustomDeviceName = TString(label);
    Chain(track).InsertDevice(device, Chain(track).DeviceCount(), false);
    return device;
  }
  // The labels come in chain order, so one comparison checks order, count and identity of the
  // devices. The tests give each device of a chain a different label.
  std::vector<std::string> Labels(int track) const {
    std::vector<std::string> labels;
    for (int i = 0; i < Chain(track).DeviceCount(); ++i) {
      labels.push_back(SongUtf8(Chain(track).GetDevice(i)->mCustomDeviceName.Value()));
    }
    return labels;
  }
  static std::string LabelOf(const TFilterDevice* device) {
    return device ? SongUtf8(device->mCustomDeviceName.Value()) : "none";
  }
  // The label of the device the link's parameter belongs to, and the parameter's name.
  static std::string LinkTarget(const TMetaDeviceLink& link) {
    // An unset link has no destination parameter and reads "none". Otherwise the result looks like
    // "D1.P2", which stays comparable after an undo, when pointers taken earlier may not.
    const TFilterDeviceParameter* parameter = link.GetDestinationParameter();
    return parameter ? LabelOf(TFilterDeviceParameter::GetOwningFilterDevice(parameter)) + "." +
                           SongUtf8(parameter->KeyName())
                     : "none";
  }
  // Taking the boxes also empties the record, so the next check sees just the boxes raised since
  // this call.
  std::vector<TRecordedBox> TakeBoxes() { return std::exchange(mBoxes, {}); }

  std::vector<TRecordedBox> mBoxes;
};

// ---- moves

struct TMoveWithinCase {
  int mFrom;
  // The insertion position in the chain as it was with the device still in it, from 0 up to the
  // device count.
  int mTo;
  std::vector<std::string> mOrder;
};

// Moving C from 2 to 5 means "before F", which had index 5. Once C is gone F has index 4, so C
// ends up at 4. The targets 2 and 3 are the places just before and just after C, so both leave the
// order alone. Moving up, as from 4 to 1, needs no such correction, and 6 is the end of the six
// devices.
TEST_F(SongDeviceOperationsTest, MovingWithinAChainCountsPositionsBeforeTheDeviceLeft) {
  const TMoveWithinCase cases[] = {
      {2, 5, {"A", "B", "D", "E", "C", "F"}},
      {2, 0, {"C", "A", "B", "D", "E", "F"}},
      {2, 2, {"A", "B", "C", "D", "E", "F"}},
      {2, 3, {"A", "B", "C", "D", "E", "F"}},
      {4, 1, {"A", "E", "B", "C", "D", "F"}},
      {1, 6, {"A", "C", "D", "E", "F", "B"}},
  };
  BuildSong(1, 1);
  for (const TMoveWithinCase& test : cases) {
    // Each case starts from a fresh A to F, as the order left by the case before would make the
    // positions mean other devices.
    while (Chain(0).DeviceCount() > 0) {
      Chain(0).RemoveDevice(Chain(0).GetDevice(0), false);
    }
    for (const char16_t* label : {u"A", u"B", u"C", u"D", u"E", u"F"}) {
      Append(0, label);
    }
    TFilterDevice* device = Chain(0).GetDevice(test.mFrom);
    // Within one chain the device itself is moved and returned. A move to another chain returns a
    // new object instead, as the next test shows.
    EXPECT_EQ(mSong->MoveDeviceInSong(device, &Chain(0), test.mTo), device);
    EXPECT_EQ(Labels(0), test.mOrder) << test.mFrom << " to " << test.mTo;
  }
}

// D1 is referred to in three ways before the move: by the meta device's link to P2, by the side
// chain through track and device index, and by a MIDI mapping on P3. The referring devices stand
// on tracks the move doesn't touch, so a change in them can come only from references being
// carried over.
TEST_F(SongDeviceOperationsTest, MovingToAnotherTrackCarriesEveryReferenceAndUndoesInOneStep) {
  BuildSong(4, 1);
  auto* sideChain = Append<TSideChainDevice>(0, u"S");
  Append(1, u"D0");
  TFilterDevice* moved = Append(1, u"D1");
  Append(1, u"D2");
  Append(2, u"E0");
  auto* meta = Append<TTestMetaDevice>(3, u"M");
  meta->Link(0).SetDestination(moved->FindParameterByName(TString(u"P2")));
  sideChain->SetDestTrack(1);
  sideChain->SetDestEffect(1);
  moved->FindParameterByName(TString(u"P3"))->AddMidiMapping(TMidiMapping::kControllers, 2, 20);
  ASSERT_EQ(LinkTarget(meta->Link(0)), "D1.P2");
  ASSERT_EQ(sideChain->GetTargetDevice(), moved);
  // Building the song left steps of its own in the history. Without them the single Undo below can
  // take back nothing but the move.
  mSong->ClearUndoHistory();

  TFilterDevice* clone = nullptr;
  {
    // The scope joins the removal, the insertion and the reference changes into one undo step. It
    // has to close before the undo name is read and before Undo is called, hence the block around
    // it.
    const TManeuverScope step(mSong.Get());
    clone = mSong->MoveDeviceInSong(moved, &Chain(2), 1);
  }
  ASSERT_NE(clone, nullptr);
  // Between chains the device is cloned and the source removed. From here on the old pointer is
  // used only as an address to compare with, and the chains are read through the clone.
  EXPECT_NE(clone, moved);
  EXPECT_EQ(Labels(1), (std::vector<std::string>{"D0", "D2"}));
  EXPECT_EQ(Labels(2), (std::vector<std::string>{"E0", "D1"}));
  EXPECT_EQ(meta->Link(0).GetDestinationParameter(), clone->FindParameterByName(TString(u"P2")));
  // D1 was at index 1 of track 1 and lands at index 1 of track 2, after E0. So the side chain's
  // track goes from 1 to 2 while its device index stays the same.
  EXPECT_EQ(sideChain->GetDestTrack(), 2);
  EXPECT_EQ(sideChain->GetDestEffect(), 1);
  EXPECT_EQ(sideChain->GetTargetDevice(), clone);
  const TMidiMapping* mapping = clone->FindParameterByName(TString(u"P3"))->GetMidiMapping();
  ASSERT_NE(mapping, nullptr);
  EXPECT_EQ(mapping->mChannel.Value(), 2);
  EXPECT_EQ(mapping->mCCNumberOrNote.Value(), 20);
  EXPECT_TRUE(TakeBoxes().empty());

  EXPECT_EQ(SongUtf8(mSong->UndoChain().UndoName()), "Move DSP Device in Song");
  mSong->Undo();
  EXPECT_EQ(Labels(1), (std::vector<std::string>{"D0", "D1", "D2"}));
  EXPECT_EQ(Labels(2), (std::vector<std::string>{"E0"}));
  // After the undo the devices are fetched from their chains again, so the checks don't depend on
  // the same objects coming back. The links are compared by label for that reason.
  auto* restoredMeta = dynamic_cast<TTestMetaDevice*>(Chain(3).GetDevice(0));
  ASSERT_NE(restoredMeta, nullptr);
  EXPECT_EQ(LinkTarget(restoredMeta->Link(0)), "D1.P2");
  auto* restoredSideChain = dynamic_cast<TSideChainDevice*>(Chain(0).GetDevice(0));
  ASSERT_NE(restoredSideChain, nullptr);
  EXPECT_EQ(LabelOf(restoredSideChain->GetTargetDevice()), "D1");
  EXPECT_NE(Chain(1).GetDevice(1)->FindParameterByName(TString(u"P3"))->GetMidiMapping(), nullptr);
}

// The same move inside one instrument. Here the side chain's track number is an index into the
// instrument's sample device chains, and the macro's mapping takes the place of the meta device's
// link.
TEST_F(SongDeviceOperationsTest, MovingBetweenSampleChainsCarriesMacroMappingsAndSideChains) {
  BuildSong(1, 1);
  TKorvaneInstrument* instrument = AppendInstrument(*mSong, u"Keys");
  TDocumentList<TSampleFilterDeviceChain>& chains = instrument->SampleGenerator().DeviceChains();
  while (chains.Count() < 3) {
    // The temporary pointer lives until the end of the statement and so holds the new chain until
    // the list has it.
    chains.AppendNode(TPtr<TSampleFilterDeviceChain>(new TSampleFilterDeviceChain()).Get());
  }
  const auto append = [&](int chain, TFilterDevice* device, const char16_t* label) {
    device->mCustomDeviceName = TString(label);
    chains.At(chain)->InsertDevice(device, chains.At(chain)->DeviceCount(), false);
    return device;
  };
  auto* sideChain = static_cast<TSideChainDevice*>(append(0, new TSideChainDevice(), u"S"));
  TFilterDevice* moved = append(1, new TSongOpsTargetDevice(), u"D");
  append(2, new TSongOpsTargetDevice(), u"E");
  sideChain->SetDestTrack(1);
  sideChain->SetDestEffect(0);
  TInstrumentMacroParameter& macro = *instrument->GlobalProperties().GetMacro(3);
  const TPtr<TInstrumentParameterMapping> mapping(new TInstrumentParameterMapping());
  mapping->SetTarget(moved->FindParameterByName(TString(u"P1")));
  macro.AddMapping(mapping.Get());
  ASSERT_EQ(mapping->GetTargetDevice(), moved);

  // D goes from chain 1, index 0, to chain 2, index 1, behind E. Unlike in the track test, both
  // numbers of the side chain have to change, so a device index left as it was would show here.
  TFilterDevice* clone = mSong->MoveDeviceInSong(moved, chains.At(2), 1);
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(chains.At(1)->DeviceCount(), 0);
  EXPECT_EQ(sideChain->GetDestTrack(), 2) << "the sample FX chain's index";
  EXPECT_EQ(sideChain->GetDestEffect(), 1);
  ASSERT_EQ(macro.GetMappings().size(), 1u);
  // The mapping is read from the macro again rather than through the local pointer, since what
  // counts is the one entry the macro now holds.
  EXPECT_EQ(macro.GetMappings()[0]->GetTargetParameter(), clone->FindParameterByName(TString(u"P1")));
}

// This is the opposite direction: the device that moves is the one that holds the link. Cloning it
// must bring along the destination, which stays where it is.
TEST_F(SongDeviceOperationsTest, AMovedMetaDeviceKeepsItsTargets) {
  BuildSong(3, 1);
  Append(0, u"T0");
  TFilterDevice* target = Append(0, u"T1");
  auto* meta = Append<TTestMetaDevice>(0, u"M");
  meta->Link(0).SetDestination(target->FindParameterByName(TString(u"P1")));
  auto* clone = dynamic_cast<TTestMetaDevice*>(mSong->MoveDeviceInSong(meta, &Chain(1), 0));
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(LinkTarget(clone->Link(0)), "T1.P1") << "the same parameter, now in another track";
  // The link stores the track as an absolute index, so it still says 0 although the meta device
  // now stands on track 1.
  EXPECT_EQ(clone->Link(0).TrackValue(), 0);
}

// The clone is what throws, and both chains must still have their devices afterwards. This holds
// only if the source is removed after the copy has succeeded.
TEST_F(SongDeviceOperationsTest, AFailedCopyLeavesBothChainsAsTheyWere) {
  BuildSong(2, 1);
  Append(0, u"A");
  TFilterDevice* broken = Append<TSongOpsUncopyableDevice>(0, u"X");
  Append(1, u"B");
  // Clears the status messages gathered while building, so that the first message read below
  // belongs to the failed move.
  TakeStatusMessages();

  EXPECT_EQ(mSong->MoveDeviceInSong(broken, &Chain(1), 0), nullptr);
  EXPECT_EQ(Labels(0), (std::vector<std::string>{"A", "X"}));
  EXPECT_EQ(Labels(1), (std::vector<std::string>{"B"}));
  // The box carries a general text, while the exception's own words go to the status message. The
  // caller learns of the failure from the null result, as the exception doesn't leave the song's
  // method.
  EXPECT_EQ(TakeBoxes(), (std::vector<TRecordedBox>{{"Unknown error while copying a DSP device.", "Copy DSP device failed"}}));
  const std::vector<TRecordedStatus> status = TakeStatusMessages();
  ASSERT_FALSE(status.empty());
  EXPECT_NE(status.front().mText.find("broken copy"), std::string::npos);
  EXPECT_EQ(status.front().mSeverity, 2);

  // A failed copy takes the same course but has its own text and caption. Because the boxes were
  // taken after the move, the single expected entry shows that the copy raised exactly one.
  EXPECT_EQ(mSong->CopyDeviceInSong(broken, &Chain(1), 0), nullptr);
  EXPECT_EQ(TakeBoxes(),
            (std::vector<TRecordedBox>{{"Unknown error while copying a Track DSP device.", "Copy Track DSP failed"}}));
  EXPECT_EQ(Labels(1), (std::vector<std::string>{"B"}));
}

// A move carries references over to the clone; a copy must not. The meta device's link tells the
// two apart, as it has to stay on the source's parameter and not follow the new device.
TEST_F(SongDeviceOperationsTest, ACopyIsIndependentOfItsSource) {
  BuildSong(2, 1);
  TFilterDevice* source = Append(0, u"A");
  auto* meta = Append<TTestMetaDevice>(1, u"M");
  meta->Link(0).SetDestination(source->FindParameterByName(TString(u"P1")));
  {
    const TManeuverScope step(mSong.Get());
    // The copy goes in at index 0 and pushes M to index 1. The scope closes before the undo name
    // is read, as in the test of moves.
    TFilterDevice* copy = mSong->CopyDeviceInSong(source, &Chain(1), 0);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, source);
  }
  EXPECT_EQ(SongUtf8(mSong->UndoChain().UndoName()), "Copy DSP Device in Song");
  EXPECT_EQ(Labels(0), (std::vector<std::string>{"A"}));
  EXPECT_EQ(Labels(1), (std::vector<std::string>{"A", "M"}));
  EXPECT_EQ(meta->Link(0).GetDestinationParameter(), source->FindParameterByName(TString(u"P1")));
}

// ---- link highlights

TEST_F(SongDeviceOperationsTest, HighlightsMarkWhatLinksToTheSelectedDeviceAndItsTargets) {
  // X on track 1 is the target of both S, by track and device index, and M, by its link. P has no
  // links, and N gets one later.
  BuildSong(2, 1);
  auto* sideChain = Append<TSideChainDevice>(0, u"S");
  auto* meta = Append<TTestMetaDevice>(0, u"M");
  TFilterDevice* plain = Append(0, u"P");
  TFilterDevice* target = Append(1, u"X");
  auto* linksBack = Append<TTestMetaDevice>(1, u"N");
  sideChain->SetDestTrack(1);
  sideChain->SetDestEffect(0);
  meta->Link(0).SetDestination(target->FindParameterByName(TString(u"P1")));
  const std::vector<TFilterDeviceContainer*> chains = {&Chain(0), &Chain(1)};
  // Gives the marks in the fixed order S, M, P, X, N. The expectations read them as 0 for no mark,
  // 1 for a target of the selected device and 2 for a device that links to it. The casts give the
  // braced list a single element type.
  const auto types = [&] {
    std::vector<int> values;
    for (const TFilterDevice* device : {static_cast<TFilterDevice*>(sideChain), static_cast<TFilterDevice*>(meta), plain,
                                        target, static_cast<TFilterDevice*>(linksBack)}) {
      values.push_back(device->mLinkType.Value());
    }
    return values;
  };

  // An old mark is set by hand first, so the check proves that a call without a selection clears
  // marks and doesn't just return early.
  plain->mLinkType.SetEnumValue(TFilterDevice::kLinkOutgoing);
  HighlightLinkedDevices(chains, nullptr);
  EXPECT_EQ(types(), (std::vector<int>{0, 0, 0, 0, 0})) << "nothing selected";

  HighlightLinkedDevices(chains, target);
  EXPECT_EQ(types(), (std::vector<int>{2, 2, 0, 0, 0})) << "a side chain and a meta device in one chain";

  // M and N now link to each other, so with M selected N qualifies both as a target and as a
  // source. The expected 1 shows that being a target wins. S still points to X and gets no mark.
  linksBack->Link(0).SetDestination(meta->FindParameterByName(TString(u"Dest. Track")));
  meta->Link(0).SetDestination(linksBack->FindParameterByName(TString(u"Dest. Effect")));
  HighlightLinkedDevices(chains, meta);
  EXPECT_EQ(types(), (std::vector<int>{0, 0, 0, 0, 1})) << "a target that links back shows as a target";

  // The song marks the track chains when a device of the selected track is selected.
  meta->Link(0).SetDestination(target->FindParameterByName(TString(u"P2")));
  mSong->SetSelectedTrackIndex(1);
  Chain(1).SelectDevice(target);
  EXPECT_EQ(types(), (std::vector<int>{2, 2, 0, 0, 0}));
  Chain(1).SelectDevice(nullptr);
  EXPECT_EQ(types(), (std::vector<int>{0, 0, 0, 0, 0}));
}

// ---- plug-in descriptions

TEST_F(SongDeviceOperationsTest, RenamedPluginsRenameTheirDevicesOnly) {
  BuildSong(2, 1);
  const TString fooPath(u"Audio/Effects/VST/Foo");
  const TString otherPath(u"Audio/Effects/VST/Other");
  // The display name "Foo" is the same for each device made here. Only the path tells them apart,
  // so matching by name would rename the wrong device as well.
  const auto plugin = [](const TString& path) {
    return new TAudioPluginDevice(TAudioPlugin::kVST, path, TString(u"Foo"), TString(u"F"), false);
  };
  TAudioPluginDevice* first = plugin(fooPath);
  TAudioPluginDevice* second = plugin(fooPath);
  TAudioPluginDevice* other = plugin(otherPath);
  Chain(0).InsertDevice(first, 0, false);
  Chain(1).InsertDevice(second, 0, false);
  // This device stands at index 1 of track 1, the position the FX alias {1, 1} uses near the end
  // of the test.
  Chain(1).InsertDevice(other, 1, false);
  const TPtr<TKorvaneInstrument> instrument(new TKorvaneInstrument());
  mSong->Instruments().AppendNode(instrument.Get());
  TAudioPluginDevice* generator = new TAudioPluginDevice(TAudioPlugin::kVST, TString(u"Audio/Generators/VST/Synth"),
                                                         TString(u"Synth"), TString(u"S"), false);
  instrument->PluginGenerator().PluginDevice().SetNode(generator);

  TFilterDeviceFactory& factory = *TFilterDeviceFactory::Instance();
  std::vector<TDeviceDescription> descriptions(3);
  descriptions[0].mDevicePath = fooPath;
  descriptions[1].mDevicePath = otherPath;
  descriptions[2].mDevicePath = TString(u"Audio/Generators/VST/Synth");
  for (TDeviceDescription& description : descriptions) {
    // Even the synth's description is called "Foo", while its device was made as "Synth". The
    // rename of the generator can thus succeed only through the path they share.
    description.mDeviceName = TString(u"Foo");
    description.mDisplayName = TString(u"Foo");
    // The handler accepts whatever name it is given; the checks below are about what the song's
    // devices do once a rename went through.
    factory.SetNameHandler(description.mDevicePath, [](const TDeviceDescription&, int, const TString&) { return true; });
  }
  factory.RegisterDevices({descriptions[0], descriptions[1]}, TString(u"Audio/Effects/VST"));
  factory.RegisterDevices({descriptions[2]}, TString(u"Audio/Generators/VST"));

  ASSERT_TRUE(factory.ChangeName(descriptions[0], 0, TString(u"VST: Bar")));
  for (const TAudioPluginDevice* device : {first, second}) {
    EXPECT_EQ(SongUtf8(device->DisplayName()), "Bar") << "the type prefix is not the plug-in's name";
    EXPECT_EQ(SongUtf8(device->mPluginDisplayName.Value()), "Bar");
  }
  EXPECT_EQ(SongUtf8(other->DisplayName()), "Foo") << "another path with the same names";
  EXPECT_EQ(SongUtf8(other->mPluginDisplayName.Value()), "Foo");

  // A name without a type prefix is taken whole. The device here is an instrument's own plug-in
  // and not in a track chain, so renames have to reach the instruments too.
  ASSERT_TRUE(factory.ChangeName(descriptions[2], 0, TString(u"Synth 2")));
  EXPECT_EQ(SongUtf8(generator->mPluginDisplayName.Value()), "Synth 2");
  EXPECT_EQ(SongUtf8(generator->DisplayName()), "Synth 2");

  // An instrument playing a track's plug-in through its FX alias follows that device.
  instrument->PluginGenerator().PluginDevice().SetNode(nullptr);
  instrument->PluginGenerator().mAliasFxIndices = TInstrumentPluginFxAlias{1, 1};
  ASSERT_EQ(instrument->PluginGenerator().GetEffectivePluginDevice(), other);
  ASSERT_TRUE(factory.ChangeName(descriptions[1], 0, TString(u"Other")));
  EXPECT_EQ(SongUtf8(other->mPluginDisplayName.Value()), "Other");
  EXPECT_EQ(SongUtf8(first->mPluginDisplayName.Value()), "Bar");
}

// ---- upgrade rewriting

int MapDelayParameter(int parameter) { return parameter == 3 ? 15 : parameter + 3; }

// The mapping adds 3 to a parameter index, except that 3 becomes 15, which no longer fits the
// column's parameter digit. The "Chorus" at index 1 stands among the "Delay" devices to show that
// the kind is checked device by device.
TEST_F(SongDeviceOperationsTest, RemappingRewritesLinksColumnsAndEnvelopesOfTheKind) {
  BuildSong(2, 1);
  // Track 0: "Delay" devices at 0 and 2 to 15, a "Chorus" at 1.
  for (int i = 0; i < 16; ++i) {
    auto* device = new TSongOpsTargetDevice(i == 1 ? u"Chorus" : u"Delay");
    Chain(0).InsertDevice(device, i, false);
  }
  auto* linked = Append<TTestMetaDevice>(1, u"L");
  auto* unset = Append<TTestMetaDevice>(1, u"U");
  // The raw values are set one at a time, so the second link can name a "Delay" device and still
  // have no parameter. Its parameter keeps the value -1, which a remapping without a check would
  // turn into 2.
  linked->Link(0).Track().mValue = 0.0f;
  linked->Link(0).Effect().mValue = 2.0f;
  linked->Link(0).Parameter().mValue = 1.0f;
  unset->Link(0).Track().mValue = 0.0f;
  unset->Link(0).Effect().mValue = 2.0f;

  struct TColumnCase {
    // Two characters: the first is the device's index in the chain, the second the parameter's
    // index. "E1" is thus parameter 1 of device 14, and a leading 0 marks a standard command.
    const char* mBefore;
    uint8_t mValue;
    const char* mAfter;
    uint8_t mValueAfter;
  };
  const TColumnCase cases[] = {
      {"22", 0x10, "25", 0x10},  // mapped
      {"E1", 0x20, "E4", 0x20},  // the last device digit rewritten
      {"F1", 0x30, "F1", 0x30},  // device digit 'F': left alone
      {"2F", 0x40, "2F", 0x40},  // parameter digit 'F': left alone
      {"23", 0x50, "00", 0x00},  // maps to 15: cleared
      {"12", 0x60, "12", 0x60},  // another kind
      {"0A", 0x70, "0A", 0x70},  // a standard command
  };
  // Each case gets a line of its own, so the row number is also the index of the case in the
  // checks below.
  for (int row = 0; row < static_cast<int>(std::size(cases)); ++row) {
    Slot(0, 0).SetLine(row, LineWith("00", cases[row].mBefore, cases[row].mValue), true);
  }
  // Both envelopes are for parameter 1, one on the "Delay" at 2 and one on the "Chorus" at 1. Only
  // the first may move, to index 1 + 3 = 4.
  Slot(0, 0).Automation().CreateEnvelope(2, 1, TEnvelope::kUnipolar, 0.0f, 1, {{0, 0.5f}});
  Slot(0, 0).Automation().CreateEnvelope(1, 1, TEnvelope::kUnipolar, 0.0f, 1, {{0, 0.5f}});

  mSong->RemapDeviceParameters(TString(u"Delay"), &MapDelayParameter);
  for (int row = 0; row < static_cast<int>(std::size(cases)); ++row) {
    const TPatternLineEffectColumn& column = Slot(0, 0).GetLine(row).EffectColumn(0);
    EXPECT_EQ(std::string({FirstCharacter(column.mNumber), SecondCharacter(column.mNumber)}), cases[row].mAfter)
        << cases[row].mBefore;
    EXPECT_EQ(column.mValue, cases[row].mValueAfter) << cases[row].mBefore;
  }
  EXPECT_NE(Slot(0, 0).Automation().FindEnvelope(2, 4), nullptr);
  EXPECT_NE(Slot(0, 0).Automation().FindEnvelope(1, 1), nullptr) << "the chorus keeps its index";
  // The envelope was given a new index, not duplicated: nothing is left under the old one.
  EXPECT_EQ(Slot(0, 0).Automation().FindEnvelope(2, 1), nullptr);
  EXPECT_EQ(linked->Link(0).Parameter().mValue.Value(), 4.0f);
  EXPECT_EQ(unset->Link(0).Parameter().mValue.Value(), -1.0f);
}

TEST_F(SongDeviceOperationsTest, ShiftingEveryParameterIndexLeavesUnsetLinks) {
  BuildSong(1, 1);
  Append(0, u"T");
  auto* linked = Append<TTestMetaDevice>(0, u"L");
  auto* unset = Append<TTestMetaDevice>(0, u"U");
  // Parameter 2 of the device at index 0 becomes 3. There is no filter by kind here; each index
  // goes up by one, while the -1 of an unset link must not become 0, a valid index.
  linked->Link(0).Effect().mValue = 0.0f;
  linked->Link(0).Parameter().mValue = 2.0f;
  Slot(0, 0).Automation().CreateEnvelope(0, 2, TEnvelope::kUnipolar, 0.0f, 1, {{0, 0.5f}});

  mSong->ShiftAllParameterIndexes();
  EXPECT_EQ(linked->Link(0).Parameter().mValue.Value(), 3.0f);
  EXPECT_EQ(unset->Link(0).Parameter().mValue.Value(), -1.0f);
  // The envelope is fetched by its position in the list, as its parameter index is the very thing
  // that changed.
  EXPECT_EQ(Slot(0, 0).Automation().EnvelopeAt(0)->mParameterIndex.Value(), 3);
}

TEST_F(SongDeviceOperationsTest, ShiftingLinkParameterValuesMovesPatternValuesUpOneStep) {
  BuildSong(1, 1);
  Append(0, u"T");
  auto* meta = Append<TTestMetaDevice>(0, u"M");
  // The upgrade concerns patterns that automate a link's destination parameter. The link's Min
  // parameter on the same device serves as the control, which must stay as it is.
  const int destination = meta->Link(0).Parameter().IndexInDevice();
  const int minimum = meta->Link(0).Min().IndexInDevice();
  ASSERT_GE(destination, 0);
  // The meta device comes after T and so has index 1, the device number used in both the columns
  // and the envelopes here.
  const TCharacterPair number = MakeDeviceEffectNumber(1, destination);
  const std::string text = {FirstCharacter(number), SecondCharacter(number)};
  const TCharacterPair other = MakeDeviceEffectNumber(1, minimum);
  const std::string otherText = {FirstCharacter(other), SecondCharacter(other)};
  Slot(0, 0).SetLine(0, LineWith("00", text.c_str(), 0x10), true);
  // 0xFF is the highest value a column can hold; adding one would wrap it round to 0.
  Slot(0, 0).SetLine(1, LineWith("00", text.c_str(), 0xFF), true);
  Slot(0, 0).SetLine(2, LineWith("00", otherText.c_str(), 0x10), true);
  TPatternTrackEnvelope* shifted =
      Slot(0, 0).Automation().CreateEnvelope(1, destination, TEnvelope::kUnipolar, 0.0f, 1, {{0, 0.0f}, {256, 1.0f}});
  TPatternTrackEnvelope* kept =
      Slot(0, 0).Automation().CreateEnvelope(1, minimum, TEnvelope::kUnipolar, 0.0f, 1, {{0, 0.0f}});

  mSong->ShiftMetaLinkParameterValues();
  EXPECT_EQ(Slot(0, 0).GetLine(0).EffectColumn(0).mValue, 0x11);
  EXPECT_EQ(Slot(0, 0).GetLine(1).EffectColumn(0).mValue, 0xFF) << "255 stays";
  EXPECT_EQ(Slot(0, 0).GetLine(2).EffectColumn(0).mValue, 0x10) << "not a destination parameter";
  ASSERT_EQ(shifted->Envelope().PointCount(), 2);
  // One step of a column is 1/255 of an envelope's range, so 0 rises to 1/255 just as 0x10 rises
  // to 0x11. The point at 1.0 is already at the top and stays, like 0xFF.
  EXPECT_FLOAT_EQ(shifted->Envelope().PointAt(0).mValue, 1.0f / 255.0f);
  EXPECT_FLOAT_EQ(shifted->Envelope().PointAt(1).mValue, 1.0f);
  EXPECT_FLOAT_EQ(kept->Envelope().PointAt(0).mValue, 0.0f);
}

}  // namespace
