/*
 * Exercises the Rodudi device: its fresh state, its short name, its XML round trip and the step
 * that combines a surrounding chain into it. Spy devices with one-letter labels stand for ordinary
 * devices, and the fixture turns a chain into a list of labels so that a whole layout can be
 * compared at once. The combine tests append the Rodudi to the end of a filled chain before
 * calling CombineChainIntoRodudi. The link test uses a chain inside another Rodudi and lets
 * pending work finish before it checks the result.
 */
#include "model/devices/MetaDevice.h"
#include "model/devices/MetaDeviceLink.h"
#include "model/devices/RodudiDevice.h"
#include "model/devices/SideChainDevice.h"
#include "model/devices/SubChainDeviceChain.h"
#include "model/devices/SubChainDeviceMacroMapping.h"
#include "model/devices/SubChainDeviceMacroParameter.h"
#include "model/devices/MultiSendDevice.h"
#include "tests/model/DeviceChainTestSupport.h"
#include "tests/model/MetaDeviceTestSupport.h"
#include "tests/model/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

// Supplies a device that combining leaves outside the Rodudi; its "#Send" name is the label
// expected in the layout.
class TRodudiTestSendDevice : public TMultiSendDevice {
public:
  TRodudiTestSendDevice() : TMultiSendDevice(TString(u"#Send"), 1) { InitTypeName(); }
};

// A chain whose first device, the spy "M", is its mixer.
class TRodudiTestChain : public TFilterDeviceContainer {
public:
  TRodudiTestChain() { InitTypeName(); }
  bool HasMixerDevice() const override { return mHasMixer; }
  // A device that is not a spy makes the cast yield null and so never counts as the mixer.
  bool IsMixerDeviceType(const TFilterDevice* device) const override {
    const auto* spy = dynamic_cast<const TSpyDevice*>(device);
    return spy && spy->mLabel == "M";
  }
  // Starts false, so a new chain reports no mixer until Combine sets the flag and inserts "M".
  bool mHasMixer = false;
};

std::string RodudiUtf8(const TString& text) { return text.ToStdString(TString::kEncodingUtf8); }

// The string is built from the byte range, so its length is exactly that of the saved document and
// no terminator is needed.
std::string RodudiSavedText(TDocumentNode& node) {
  std::vector<uint8_t> bytes;
  node.SaveToXmlMemory(bytes, 0);
  return std::string(bytes.begin(), bytes.end());
}

// The text in a file of the test program's temporary folder, for xmllint.
std::string RodudiWrittenFile(const std::string& name, const std::string& text) {
  const std::string path = testing::TempDir() + name;
  // The stream is a temporary that is destroyed at the end of this statement, which flushes and
  // closes the file before its path is handed on. Binary mode keeps the bytes as they were saved.
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

class RodudiDeviceTest : public DeviceChainTest {
protected:
  void SetUp() override {
    // The base fixture is set up first, then the document classes used here are registered under
    // their own names, before any test body runs.
    DeviceChainTest::SetUp();
    RegisterDocumentClass<TRodudiDevice>(TString(u"TRodudiDevice"));
    RegisterDocumentClass<TRodudiTestChain>(TString(u"TRodudiTestChain"));
    RegisterDocumentClass<TSubChainDeviceChain>(TString(u"TSubChainDeviceChain"));
    RegisterDocumentClass<TSubChainDeviceMacroMapping>(TString(u"TSubChainDeviceMacroMapping"));
  }

  // The labels of the chain's devices ("R" for a Rodudi, followed by its inner labels).
  static std::vector<std::string> Labels(const TFilterDeviceContainer& chain) {
    std::vector<std::string> labels;
    for (int index = 0; index < chain.DeviceCount(); ++index) {
      const TFilterDevice* device = chain.GetDevice(index);
      if (const auto* rodudi = dynamic_cast<const TRodudiDevice*>(device)) {
        std::string label = "R(";
        for (int inner = 0; inner < rodudi->Chain(0).DeviceCount(); ++inner) {
          // The comma goes before every inner label but the first, so spies A and B give "R(A,B)"
          // and an empty chain gives "R()". Only chain 0 is read, and a Rodudi nested in it would
          // show by its device name.
          label += (inner ? "," : "") + LabelOf(rodudi->Chain(0).GetDevice(inner));
        }
        labels.push_back(label + ")");
      } else {
        labels.push_back(LabelOf(device));
      }
    }
    return labels;
  }
  static std::string LabelOf(const TFilterDevice* device) {
    if (const auto* spy = dynamic_cast<const TSpyDevice*>(device)) {
      return spy->mLabel;
    }
    // Uses the device name and not the display name, so a renamed device keeps the same label in
    // the expected lists.
    return RodudiUtf8(device->DeviceName());
  }
  // A chain with a mixer "M" and the devices given, and a Rodudi appended, then combined.
  static void Combine(TRodudiTestChain& chain, const std::vector<TPtr<TFilterDevice>>& devices) {
    // The flag is set before "M" goes in at index 0, so the chain already reports a mixer while
    // the other devices are added.
    chain.mHasMixer = true;
    chain.InsertDevice(Spy("M").Get(), 0, false);
    for (const TPtr<TFilterDevice>& device : devices) {
      chain.InsertDevice(device.Get(), chain.DeviceCount(), false);
    }
    const TPtr<TRodudiDevice> rodudi(new TRodudiDevice());
    // Appending puts the Rodudi behind all the devices given. For A, side chain and B the chain
    // reads M, A, #Sidechain, B, Rodudi just before the combine.
    chain.InsertDevice(rodudi.Get(), chain.DeviceCount(), false);
    TRodudiDevice::CombineChainIntoRodudi(rodudi.Get(), &chain);
  }
};

TEST_F(RodudiDeviceTest, AFreshRodudiHasEightMacrosFourActiveAndAnEmptyChain) {
  const TPtr<TRodudiDevice> rodudi(new TRodudiDevice());
  ASSERT_EQ(rodudi->MacroCount(), 8);
  for (int index = 0; index < 8; ++index) {
    EXPECT_EQ(RodudiUtf8(rodudi->Macro(index).GetShownName()), "Macro " + std::to_string(index + 1));
    // The active switch first, then the macros.
    EXPECT_EQ(rodudi->ParameterAt(index + 1), &rodudi->Macro(index));
  }
  EXPECT_EQ(rodudi->mNumActiveMacros.Value(), 4);
  EXPECT_TRUE(rodudi->mShowDevices.Value());
  EXPECT_EQ(rodudi->ChainCount(), 1);
  EXPECT_EQ(rodudi->Chain(0).DeviceCount(), 0);
  EXPECT_EQ(RodudiUtf8(rodudi->DeviceName()), "Rodudi");
  EXPECT_EQ(RodudiUtf8(rodudi->CppTypeName()), "TRodudiDevice");
}

TEST_F(RodudiDeviceTest, ASelectedPresetShowsItsNameAfterD) {
  const TPtr<TRodudiDevice> rodudi(new TRodudiDevice());
  // The name is recorded before a preset is chosen, so the last check can show that clearing the
  // preset brings it back, whatever it was.
  const std::string plain = RodudiUtf8(rodudi->ShortName());
  rodudi->SetSelectedPreset(TString(u"Bass"), TString(u"User"));
  EXPECT_EQ(RodudiUtf8(rodudi->ShortName()), "D:Bass");
  rodudi->SetSelectedPreset(TString(), TString());
  EXPECT_EQ(RodudiUtf8(rodudi->ShortName()), plain);
}

TEST_F(RodudiDeviceTest, TheMembersPassXmllintReadBackAndFlagTheMappedParameter) {
  const TPtr<TRodudiDevice> rodudi(new TRodudiDevice());
  rodudi->Chain(0).InsertDevice(Spy("A").Get(), 0, false);
  // Both values differ from the fresh state of 4 and true, so finding them after loading shows
  // that they came from the XML.
  rodudi->mNumActiveMacros = 6;
  rodudi->mShowDevices = false;
  const TPtr<TSubChainDeviceMacroMapping> mapping(new TSubChainDeviceMacroMapping());
  // The mapping ties macro 0 to the "Time" parameter of the spy in chain 0. The static cast holds
  // because that spy is the only device inserted.
  mapping->SetDestination(&rodudi->Macro(0), static_cast<TSpyDevice*>(rodudi->Chain(0).GetDevice(0))->mpTime.Get());
  rodudi->Macro(0).AddMapping(mapping.Get());
  const std::string text = RodudiSavedText(*rodudi);
  const std::string path = RodudiWrittenFile("Rodudi.xml", text);
  std::vector<std::string> expected;
  for (int index = 0; index < 8; ++index) {
    expected.push_back("Macros" + std::to_string(index));
  }
  for (const char* name : {"NumActiveMacros", "ShowDevices", "DeviceChain"}) {
    expected.push_back(name);
  }
  const std::vector<std::string> names = XmllintElementNames(path, "/*/*");
  std::vector<std::string> members;
  for (const std::string& name : names) {
    // Elements outside the expected list are skipped, but the document order of the rest is kept.
    // The comparison thus demands Macros0 to Macros7, then NumActiveMacros, ShowDevices and
    // DeviceChain, each exactly once.
    if (std::find(expected.begin(), expected.end(), name) != expected.end()) {
      members.push_back(name);
    }
  }
  EXPECT_EQ(members, expected);
  EXPECT_EQ(XmllintValue(path, "string(/*/NumActiveMacros)"), "6");

  const TPtr<TRodudiDevice> loaded(new TRodudiDevice());
  loaded->LoadFromXmlMemory(text.data(), text.size());
  EXPECT_EQ(loaded->mNumActiveMacros.Value(), 6);
  EXPECT_FALSE(loaded->mShowDevices.Value());
  // Must stop the test on failure, because the next line dereferences device 0.
  ASSERT_EQ(loaded->Chain(0).DeviceCount(), 1);
  const TFilterDeviceParameter& time = *static_cast<TSpyDevice*>(loaded->Chain(0).GetDevice(0))->mpTime;
  EXPECT_TRUE(time.IsMacroMapped());
  EXPECT_EQ(time.MacroIndex(), 0);
}

TEST_F(RodudiDeviceTest, CombiningMovesTheChainInsideAndRefusedDevicesBehindInReverse) {
  const TPtr<TRodudiTestChain> first(new TRodudiTestChain());
  // The side chain device stands between A and B, so the result shows that a refused device does
  // not stop later ones from moving inside. The mixer keeps its place at the front.
  Combine(*first, {Spy("A"), TPtr<TFilterDevice>(new TSideChainDevice()), Spy("B")});
  EXPECT_EQ(Labels(*first), (std::vector<std::string>{"M", "R(A,B)", "#Sidechain"}));

  const TPtr<TRodudiTestChain> second(new TRodudiTestChain());
  const TPtr<TFilterDevice> send(new TRodudiTestSendDevice());
  send->SetDisplayName(TString(u"X"));
  // Both devices are refused, which leaves the Rodudi empty. They went in as send, then side
  // chain, and come out behind it as side chain, then send.
  Combine(*second, {send, TPtr<TFilterDevice>(new TSideChainDevice())});
  EXPECT_EQ(Labels(*second), (std::vector<std::string>{"M", "R()", "#Sidechain", "#Send"}));
}

TEST_F(RodudiDeviceTest, AMetaLinkFollowsItsDestinationIntoTheRodudi) {
  // Links reach only chains that hang in a document: the chain is another Rodudi's.
  const TPtr<TRodudiDevice> holder(new TRodudiDevice());
  TFilterDeviceContainer* chain = &holder->Chain(0);
  const TPtr<TTestMetaDevice> meta(new TTestMetaDevice());
  const TPtr<TSpyDevice> target = Spy("B");
  chain->InsertDevice(meta.Get(), 0, false);
  chain->InsertDevice(Spy("A").Get(), 1, false);
  chain->InsertDevice(target.Get(), 2, false);
  meta->Link(0).SetDestination(target->mpTime.Get());
  // Confirms the link before the move, so a later mismatch can be put down to the combine and not
  // to the setup.
  ASSERT_EQ(meta->Link(0).GetDestinationParameter(), target->mpTime.Get());
  const TPtr<TRodudiDevice> rodudi(new TRodudiDevice());
  chain->InsertDevice(rodudi.Get(), chain->DeviceCount(), false);
  TRodudiDevice::CombineChainIntoRodudi(rodudi.Get(), chain);
  // Runs the pending work before the link is read again.
  PumpUntilIdle();
  // The meta device moved inside as well and still drives B's "Time".
  ASSERT_EQ(rodudi->Chain(0).DeviceCount(), 3);
  // No mixer was inserted here, so all three devices move and keep their order: meta at 0, A at 1
  // and B at 2. Comparing pointers shows that B itself moved and was not replaced by a copy.
  EXPECT_EQ(rodudi->Chain(0).GetDevice(2), target.Get());
  EXPECT_EQ(meta->Link(0).GetDestinationParameter(), target->mpTime.Get())
      << meta->Link(0).Track().mValue.Value() << " " << meta->Link(0).Effect().mValue.Value() << " "
      << meta->Link(0).Parameter().mValue.Value();
}

}  // namespace
