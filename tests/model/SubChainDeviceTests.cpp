/*
 * Covers the device that holds inner chains and macros: its defaults, what its chains accept, how
 * mappings and sibling chains follow changes, reset, loading, mapping queries, missing plugins and
 * forwarded events. Each test builds its own holder from small concrete classes, fills chains with
 * spy devices and adds mappings with Map(). Events are read as lines of a journal that the spies
 * share. TakeDeviceSpyJournal() hands the lines over and starts afresh, so it is emptied before
 * the step being watched.
 */
#include "model/devices/AudioPluginDevice.h"
#include "model/devices/MultiSendDevice.h"
#include "model/devices/SideChainDevice.h"
#include "model/devices/SubChainDevice.h"
#include "model/devices/SubChainDeviceChain.h"
#include "model/devices/SubChainDeviceMacroMapping.h"
#include "model/devices/SubChainDeviceMacroParameter.h"
#include "tests/model/DeviceChainTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class TOneChainTestDevice : public TSubChainDevice {
public:
  TOneChainTestDevice() : TSubChainDevice(1, 8, TString(u"Rodudi"), TString(u"Rodudi"), TString()) {
    RegisterSubChainMembers(TString(u"DeviceChain"));
    InitTypeName();
  }
};

class TTwoChainTestDevice : public TSubChainDevice {
public:
  TTwoChainTestDevice() : TSubChainDevice(2, 16, TString(u"Splitter"), TString(u"Splitter"), TString()) {
    RegisterSubChainMembers(TString(u"DeviceChains"));
    InitTypeName();
  }
};

class TMultiSendTestDevice : public TMultiSendDevice {
public:
  TMultiSendTestDevice() : TMultiSendDevice(TString(u"#Send"), 1) { InitTypeName(); }
};

// A chain that refuses "Chorus" devices, to hold sub-chain devices.
class TChorusRefusingTestChain : public TFilterDeviceContainer {
public:
  TChorusRefusingTestChain() { InitTypeName(); }
  // Judges by device name alone. Inner chains pass their question outwards, so this answer also
  // decides for a holder's chain in here, and for that of a holder within that holder.
  bool AcceptsDevice(const TFilterDevice* device) const override { return !(device->DeviceName() == u"Chorus"); }
};

std::string SubChainUtf8(const TString& text) { return text.ToStdString(TString::kEncodingUtf8); }

class SubChainDeviceTest : public DeviceChainTest {
protected:
  // The loading test creates devices, chains and mappings from XML, so their classes are
  // registered by name beforehand. No holder is built here; each test makes its own.
  void SetUp() override {
    DeviceChainTest::SetUp();
    RegisterDocumentClass<TOneChainTestDevice>(TString(u"TOneChainTestDevice"));
    RegisterDocumentClass<TTwoChainTestDevice>(TString(u"TTwoChainTestDevice"));
    RegisterDocumentClass<TSubChainDeviceChain>(TString(u"TSubChainDeviceChain"));
    RegisterDocumentClass<TSubChainDeviceMacroMapping>(TString(u"TSubChainDeviceMacroMapping"));
    RegisterDocumentClass<TSideChainDevice>(TString(u"TSideChainDevice"));
    RegisterDocumentClass<TAudioPluginDevice>(TString(u"TAudioPluginDevice"));
  }

  // A mapping of the macro to the parameter, added as the mapping views add one.
  static TSubChainDeviceMacroMapping* Map(TSubChainDeviceMacroParameter& macro, TFilterDeviceParameter& parameter) {
    const TPtr<TSubChainDeviceMacroMapping> mapping(new TSubChainDeviceMacroMapping());
    mapping->SetDestination(&macro, &parameter);
    macro.AddMapping(mapping.Get());
    return mapping.Get();
  }
  // "chain/device/parameter" of every mapping of the macro.
  static std::vector<std::string> Destinations(const TSubChainDeviceMacroParameter& macro) {
    std::vector<std::string> destinations;
    for (const TPtr<TSubChainDeviceMacroMapping>& mapping : macro.GetMappings()) {
      destinations.push_back(std::to_string(mapping->mDestChainIndex.Value()) + "/" +
                             std::to_string(mapping->mDestDeviceIndex.Value()) + "/" +
                             std::to_string(mapping->mDestParameterIndex.Value()));
    }
    return destinations;
  }
  // A chain of spy devices labelled with the prefix and their first index.
  static void FillChain(TFilterDeviceContainer& chain, const std::string& prefix, int count) {
    for (int i = 0; i < count; ++i) {
      chain.InsertDevice(Spy((prefix + std::to_string(i)).c_str()).Get(), chain.DeviceCount(), false);
    }
  }
  // The cast is unchecked. In chains that also hold nested or plugin devices, only the positions
  // of spies may be asked for.
  static TSpyDevice& SpyAt(const TFilterDeviceContainer& chain, int index) {
    return *static_cast<TSpyDevice*>(chain.GetDevice(index));
  }
};

TEST_F(SubChainDeviceTest, ANewDeviceHasItsMacrosAndEmptyChains) {
  const TPtr<TOneChainTestDevice> one(new TOneChainTestDevice());
  ASSERT_EQ(one->MacroCount(), 8);
  ASSERT_EQ(one->ChainCount(), 1);
  for (int i = 0; i < one->MacroCount(); ++i) {
    EXPECT_EQ(SubChainUtf8(one->Macro(i).GetShownName()), "Macro " + std::to_string(i + 1));
    EXPECT_EQ(one->Macro(i).GetMacroIndex(), i);
    EXPECT_EQ(one->Macro(i).MappingCount(), 0);
  }
  // Four of the 8 macros are active at first; after loading, this count decides which macros flag
  // their targets.
  EXPECT_EQ(one->mNumActiveMacros.Value(), 4);
  EXPECT_TRUE(one->mShowDevices.Value());
  EXPECT_EQ(one->mMonitorVisibleChain.Value(), -1);
  EXPECT_EQ(one->Chain(0).DeviceCount(), 0);
  EXPECT_EQ(one->Chain(0).GetChainIndex(), 0);
  EXPECT_EQ(one->IndexOfChain(&one->Chain(0)), 0);

  const TPtr<TTwoChainTestDevice> two(new TTwoChainTestDevice());
  EXPECT_EQ(two->MacroCount(), 16);
  EXPECT_EQ(two->ChainCount(), 2);
  EXPECT_EQ(SubChainUtf8(two->Macro(15).GetShownName()), "Macro 16");
  EXPECT_EQ(two->Chain(1).GetChainIndex(), 1);
  const TPtr<TSubChainDeviceChain> loose(new TSubChainDeviceChain());
  EXPECT_EQ(loose->GetChainIndex(), -1);
  EXPECT_EQ(two->IndexOfChain(loose.Get()), -1);
}

TEST_F(SubChainDeviceTest, InnerChainsRefuseSideChainsSendsThemselvesAndWhatSurroundingChainsRefuse) {
  const TPtr<TChorusRefusingTestChain> around(new TChorusRefusingTestChain());
  // Each level is put into the chain around it before anything is asked, because the answers
  // depend on the surrounding containers. The chains hold the devices, so the raw pointers stay
  // usable while the outermost container lives.
  auto* outer = new TOneChainTestDevice();
  around->InsertDevice(outer, 0, false);
  auto* inner = new TOneChainTestDevice();
  outer->Chain(0).InsertDevice(inner, 0, false);

  const TPtr<TSideChainDevice> sideChain(new TSideChainDevice());
  const TPtr<TMultiSendTestDevice> send(new TMultiSendTestDevice());
  const TPtr<TChorusSpyDevice> chorus(new TChorusSpyDevice());
  const TPtr<TSpyDevice> delay = Spy("D");
  struct TAcceptCase {
    const char* mName;
    TSubChainDeviceChain* mChain;
    const TFilterDevice* mDevice;
    bool mAccepted;
  };
  // A holder is refused at both depths below itself, as it would otherwise end up containing
  // itself. The chorus is turned down for the innermost chain by the container two levels up: the
  // question travels from inner's chain through outer's to around.
  const TAcceptCase cases[] = {
      {"side-chain", &outer->Chain(0), sideChain.Get(), false},
      {"multi-send", &outer->Chain(0), send.Get(), false},
      {"itself", &outer->Chain(0), outer, false},
      {"refused around", &outer->Chain(0), chorus.Get(), false},
      {"plain", &outer->Chain(0), delay.Get(), true},
      {"nested: the outer holder", &inner->Chain(0), outer, false},
      {"nested: itself", &inner->Chain(0), inner, false},
      {"nested: refused two chains up", &inner->Chain(0), chorus.Get(), false},
      {"nested: side-chain", &inner->Chain(0), sideChain.Get(), false},
      {"nested: plain", &inner->Chain(0), delay.Get(), true},
  };
  for (const TAcceptCase& acceptCase : cases) {
    EXPECT_EQ(acceptCase.mChain->AcceptsDevice(acceptCase.mDevice), acceptCase.mAccepted) << acceptCase.mName;
  }
}

TEST_F(SubChainDeviceTest, RemovingAnInnerDeviceDropsItsMappingsAndMovesThoseBehindIt) {
  const TPtr<TOneChainTestDevice> device(new TOneChainTestDevice());
  TSubChainDeviceChain& chain = device->Chain(0);
  FillChain(chain, "C", 5);
  TSubChainDeviceMacroParameter& macro = device->Macro(0);
  TSubChainDeviceMacroParameter& other = device->Macro(6);
  for (int i : {1, 2, 3, 4}) {
    Map(macro, *SpyAt(chain, i).mpTime);
  }
  Map(other, *SpyAt(chain, 2).mpTime);
  // The holder's own parameter: the first parameter after the macros.
  TFilterDeviceParameter* own = device->IsActiveParameter();
  Map(other, *own);
  EXPECT_EQ(Destinations(macro), (std::vector<std::string>{"0/1/1", "0/2/1", "0/3/1", "0/4/1"}));
  EXPECT_EQ(Destinations(other), (std::vector<std::string>{"0/2/1", "-2/-2/0"}));
  // Keeps the parameter alive past its device, so that its flag can be read after the removal.
  const TPtr<TFilterDeviceParameter> removedTime = SpyAt(chain, 2).mpTime;
  EXPECT_TRUE(removedTime->IsMacroMapped());

  chain.RemoveDevice(chain.GetDevice(2), false);
  // The mapping to device 2 is gone, and those to 3 and 4 now say 2 and 3. In the other macro only
  // the holder's own mapping is left, since -2 is no position that moves.
  EXPECT_EQ(Destinations(macro), (std::vector<std::string>{"0/1/1", "0/2/1", "0/3/1"}));
  EXPECT_EQ(Destinations(other), (std::vector<std::string>{"-2/-2/0"}));
  EXPECT_FALSE(removedTime->IsMacroMapped());
  // The moved mappings still reach the devices they reached.
  EXPECT_EQ(macro.GetMappings()[1]->GetDestinationDevice(), chain.GetDevice(2));
  EXPECT_EQ(SpyAt(chain, 2).mLabel, "C3");

  chain.SwapDevices(chain.GetDevice(0), chain.GetDevice(3));
  // Positions 0 and 3 trade places, so 0/3/1 becomes 0/0/1. The insertion at the front then raises
  // each chain position by one, giving 2, 3 and 1.
  EXPECT_EQ(Destinations(macro), (std::vector<std::string>{"0/1/1", "0/2/1", "0/0/1"}));
  EXPECT_EQ(Destinations(other), (std::vector<std::string>{"-2/-2/0"}));
  chain.InsertDevice(Spy("N").Get(), 0, false);
  EXPECT_EQ(Destinations(macro), (std::vector<std::string>{"0/2/1", "0/3/1", "0/1/1"}));
  EXPECT_EQ(other.GetMappings()[0]->GetDestinationParameter(), own);
}

TEST_F(SubChainDeviceTest, SiblingChainsHearOfEachOthersDevicesAsOfATracksChain) {
  const TPtr<TTwoChainTestDevice> device(new TTwoChainTestDevice());
  FillChain(device->Chain(0), "A", 3);
  FillChain(device->Chain(1), "B", 2);
  TakeDeviceSpyJournal();

  device->Chain(0).InsertDevice(Spy("X").Get(), 1, false);
  std::vector<std::string> chainLines;
  for (const std::string& line : TakeDeviceSpyJournal()) {
    // With position 0, rfind() matches only at the start of the line, so this picks the lines
    // logged by the spies of chain 1.
    if (line.rfind("B", 0) == 0) {
      chainLines.push_back(line);
    }
  }
  // A line names the changed chain, the affected range and the offset: X at position 1 pushes the
  // devices behind it on by one. Both devices of the other chain are told.
  EXPECT_EQ(chainLines, (std::vector<std::string>{"B0 ChainShifted 0 1..3 +1", "B1 ChainShifted 0 1..3 +1"}));

  device->Chain(0).InsertDevice(Spy("Y").Get(), device->Chain(0).DeviceCount(), false);
  for (const std::string& line : TakeDeviceSpyJournal()) {
    EXPECT_NE(line.rfind("B", 0), 0u) << line;
  }

  device->Chain(1).RemoveDevice(device->Chain(1).GetDevice(0), false);
  std::vector<std::string> removalLines;
  for (const std::string& line : TakeDeviceSpyJournal()) {
    if (line.rfind("A0 Chain", 0) == 0) {
      removalLines.push_back(line);
    }
  }
  // The removal is told before the shift it causes, so a listener can drop what pointed at
  // position 0 and then renumber the rest. The other way round, an entry just moved from 1 to 0
  // would be dropped by mistake.
  EXPECT_EQ(removalLines, (std::vector<std::string>{"A0 ChainRemoved 1 0", "A0 ChainShifted 1 0..1 -1"}));

  device->Chain(0).SwapDevices(device->Chain(0).GetDevice(0), device->Chain(0).GetDevice(2));
  std::vector<std::string> swapLines;
  for (const std::string& line : TakeDeviceSpyJournal()) {
    if (line.rfind("B1 Chain", 0) == 0) {
      swapLines.push_back(line);
    }
  }
  // B1 is the one device left in chain 1. A swap arrives as a single line with both positions, not
  // as two shifts.
  EXPECT_EQ(swapLines, (std::vector<std::string>{"B1 ChainSwapped 0 0,2"}));

  // One chain: nobody to tell.
  const TPtr<TOneChainTestDevice> one(new TOneChainTestDevice());
  FillChain(one->Chain(0), "S", 2);
  TakeDeviceSpyJournal();
  // Devices of the changed chain itself are not told through the chain events, so no line may hold
  // "Chain"; the labels S and Z cannot cause a false match.
  one->Chain(0).InsertDevice(Spy("Z").Get(), 0, false);
  for (const std::string& line : TakeDeviceSpyJournal()) {
    EXPECT_EQ(line.find("Chain"), std::string::npos) << line;
  }
}

TEST_F(SubChainDeviceTest, ResettingEmptiesTheChainsAndTheMacros) {
  const TPtr<TTwoChainTestDevice> device(new TTwoChainTestDevice());
  FillChain(device->Chain(0), "A", 2);
  FillChain(device->Chain(1), "B", 1);
  Map(device->Macro(3), *SpyAt(device->Chain(1), 0).mpTime);
  // From here on each value is set to something other than its default, so the checks fail if the
  // reset leaves it out.
  device->Macro(3).DisplayName().SetValue(TString(u"Cutoff"));
  device->mNumActiveMacros = 9;
  device->mShowDevices = false;
  device->mCurrentlyVisibleChain = 1;
  device->mMonitorVisibleChain = 1;

  device->ResetPropertiesToDefaults();
  EXPECT_EQ(device->Chain(0).DeviceCount(), 0);
  EXPECT_EQ(device->Chain(1).DeviceCount(), 0);
  EXPECT_EQ(device->Macro(3).MappingCount(), 0);
  EXPECT_EQ(SubChainUtf8(device->Macro(3).GetShownName()), "Macro 4");
  EXPECT_EQ(device->mNumActiveMacros.Value(), 4);
  EXPECT_TRUE(device->mShowDevices.Value());
  EXPECT_EQ(device->mCurrentlyVisibleChain.Value(), 0);
  EXPECT_EQ(device->mMonitorVisibleChain.Value(), -1);
}

TEST_F(SubChainDeviceTest, AfterLoadingOnlyActiveMacrosFlagTheirTargets) {
  const TPtr<TOneChainTestDevice> source(new TOneChainTestDevice());
  FillChain(source->Chain(0), "", 3);
  // With the default of 4 active macros, macro 1 is active and macro 6 is not.
  Map(source->Macro(1), *SpyAt(source->Chain(0), 0).mpTime);
  Map(source->Macro(6), *SpyAt(source->Chain(0), 2).mpTime);
  std::vector<uint8_t> bytes;
  source->SaveToXmlMemory(bytes, 0);

  const TPtr<TOneChainTestDevice> loaded(new TOneChainTestDevice());
  // Loading must replace this device, not add to it: the count afterwards is 3, not 4.
  FillChain(loaded->Chain(0), "", 1);
  loaded->LoadFromXmlMemory(bytes.data(), bytes.size());
  ASSERT_EQ(loaded->Chain(0).DeviceCount(), 3);
  EXPECT_EQ(Destinations(loaded->Macro(1)), (std::vector<std::string>{"0/0/1"}));
  EXPECT_EQ(Destinations(loaded->Macro(6)), (std::vector<std::string>{"0/2/1"}));
  const TFilterDeviceParameter& active = *SpyAt(loaded->Chain(0), 0).mpTime;
  const TFilterDeviceParameter& inactive = *SpyAt(loaded->Chain(0), 2).mpTime;
  EXPECT_TRUE(active.IsMacroMapped());
  EXPECT_EQ(active.MacroIndex(), 1);
  // Macro 6 keeps its loaded mapping, as checked above, but leaves no flag on its target.
  EXPECT_FALSE(inactive.IsMacroMapped());
  EXPECT_FALSE(SpyAt(loaded->Chain(0), 1).mpTime->IsMacroMapped());
}

TEST_F(SubChainDeviceTest, MappingQueriesCountTheMacrosThatReachAParameter) {
  const TPtr<TOneChainTestDevice> device(new TOneChainTestDevice());
  FillChain(device->Chain(0), "", 2);
  auto* nested = new TOneChainTestDevice();
  device->Chain(0).InsertDevice(nested, 2, false);
  FillChain(nested->Chain(0), "", 1);
  TFilterDeviceParameter& time = *SpyAt(device->Chain(0), 1).mpTime;
  // Macro 2 maps the parameter twice, so there are three mappings but two macros. The macro list
  // follows macro order, not the order of adding, and names each macro once.
  Map(device->Macro(2), time);
  Map(device->Macro(0), time);
  Map(device->Macro(2), time);
  device->Macro(0).DisplayName().SetValue(TString(u"Drive"));
  EXPECT_EQ(device->CountMappingsOf(&time), 3);
  EXPECT_EQ(device->MacrosMapping(&time), (std::vector<TSubChainDeviceMacroParameter*>{&device->Macro(0), &device->Macro(2)}));
  EXPECT_EQ(SubChainUtf8(device->MacroNamesMapping(&time)), "Drive, Macro 3");
  EXPECT_EQ(SubChainUtf8(device->MacroNamesMapping(SpyAt(device->Chain(0), 0).mpTime.Get())), "");

  struct TMappableCase {
    const char* mName;
    const TFilterDeviceParameter* mParameter;
    bool mMappable;
  };
  const TPtr<TFilterDeviceParameter> loose = MakeParameter(0.0f, 1.0f, 0.5f, TFilterDeviceParameter::kRamped);
  // A parameter is mappable if its device sits directly in one of the holder's chains. The nested
  // device's macro belongs to such a device, while the spy inside it is one level too deep; the
  // holder's own macro and on/off parameter are refused.
  const TMappableCase cases[] = {
      {"inner device", &time, true},
      {"deeper device", SpyAt(nested->Chain(0), 0).mpTime.Get(), false},
      {"own macro", &device->Macro(0), false},
      {"own on/off", device->IsActiveParameter(), false},
      {"nested device's own macro", &nested->Macro(0), true},
      {"no device", loose.Get(), false},
  };
  for (const TMappableCase& mappableCase : cases) {
    EXPECT_EQ(device->IsMappableParameter(mappableCase.mParameter), mappableCase.mMappable) << mappableCase.mName;
  }
}

TEST_F(SubChainDeviceTest, MissingPluginsAreListedWithTheNestedDevicesThatHoldThem) {
  const TPtr<TOneChainTestDevice> device(new TOneChainTestDevice());
  auto* synth = new TAudioPluginDevice();
  synth->mPluginDisplayName = TString(u"Synth");
  device->Chain(0).InsertDevice(synth, 0, false);
  device->Chain(0).InsertDevice(Spy("plain").Get(), 1, false);
  auto* inner = new TOneChainTestDevice();
  inner->mCustomDeviceName = TString(u"Inner");
  device->Chain(0).InsertDevice(inner, 2, false);
  auto* pad = new TAudioPluginDevice();
  pad->mPluginDisplayName = TString(u"Pad");
  inner->Chain(0).InsertDevice(pad, 0, false);
  // A nested device with nothing missing is not named.
  device->Chain(0).InsertDevice(new TOneChainTestDevice(), 3, false);

  TString text;
  int missing = 0;
  int loaded = 0;
  // Plugins inside nested holders count too: Synth and Pad make 2, and Inner appears only as the
  // holder of Pad. The plain spy adds to neither total.
  device->ListMissingPlugins(text, missing, loaded);
  EXPECT_EQ(SubChainUtf8(text), "'Synth', 'Inner'('Pad')");
  EXPECT_EQ(missing, 2);
  EXPECT_EQ(loaded, 0);
}

TEST_F(SubChainDeviceTest, DevicesInInnerChainsHearOfTrackDevicesAndSamplesButNotOfTracks) {
  const TPtr<TTwoChainTestDevice> device(new TTwoChainTestDevice());
  FillChain(device->Chain(0), "A", 1);
  FillChain(device->Chain(1), "B", 1);
  TakeDeviceSpyJournal();
  // Both chain events reach the spies with their numbers unchanged, chain 0 first and then chain
  // 1, before the next event is passed on. The track removal adds no line to the journal.
  device->OnChainDevicesShifted(4, TRange<int>(2, 3), 1);
  device->OnChainDeviceRemoved(4, 2);
  device->OnTrackRemoved(1);
  EXPECT_EQ(TakeDeviceSpyJournal(),
            (std::vector<std::string>{"A0 ChainShifted 4 2..3 +1", "B0 ChainShifted 4 2..3 +1", "A0 ChainRemoved 4 2",
                                      "B0 ChainRemoved 4 2"}));
}

}  // namespace
