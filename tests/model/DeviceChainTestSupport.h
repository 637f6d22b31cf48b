/*
 * Builds the fixtures on which device and chain tests check notification order. A device or chain
 * hook turns its arguments into a short text and appends it to one process-wide journal, and the
 * chain also listens to its own device list, so hook calls and list events end up interleaved in
 * call order. A test fills a chain, drops the set-up lines with TakeDeviceSpyJournal, makes one
 * change and compares what the next take returns. The fixture registers the spy classes with the
 * document registry and empties the journal around each test, because the journal outlives the
 * test objects.
 */
#pragma once

// Spy devices and a spy chain for the device and chain tests: every hook writes one line into
// a shared journal ("B Shifted 2..2 -1", "chain Inserted C@0"), and so do the chain's list
// events, so that a test compares the exact order of what a change tells whom. Devices are
// labelled; a device inside a compare preset is labelled after its owner ("A.A", "A.B").

#include "base/text/NumberFormatting.h"
#include "document/DocumentClassRegistry.h"
#include "document/DocumentListEvents.h"
#include "document/DocumentRoot.h"
#include "document/NamingRules.h"
#include "model/devices/FilterDevice.h"
#include "model/devices/FilterDeviceContainer.h"
#include "model/devices/FilterDevicePreset.h"
#include "tests/model/DeviceParameterTestSupport.h"

#include <string>
#include <vector>

// The static sits inside an inline function, so every source file that includes this header shares
// the same journal, and it is created on first use.
inline std::vector<std::string>& DeviceSpyJournal() {
  static std::vector<std::string> journal;
  return journal;
}
// The exchange empties the journal as it returns it, so two takes in a row give the lines and then
// an empty vector.
inline std::vector<std::string> TakeDeviceSpyJournal() { return std::exchange(DeviceSpyJournal(), {}); }

// Only a positive delta gets an explicit plus, since to_string already writes the minus: the range
// 3 to 5 gives "3..5 +1" for delta 1 and "3..5 -1" for delta -1.
inline std::string SpyRange(const TRange<int>& range, int delta) {
  return std::to_string(range.Min()) + ".." + std::to_string(range.Max()) + (delta > 0 ? " +" : " ") +
         std::to_string(delta);
}

// A "Delay" with one ramped parameter "Time" (0 to 1, default 0.25).
class TSpyDevice : public TFilterDevice {
public:
  TSpyDevice() : TSpyDevice(TString(u"Delay"), TString(u"Delay"), TString(u"Dly")) {}
  TSpyDevice(const TString& deviceName, const TString& displayName, const TString& shortName)
      : TFilterDevice(deviceName, displayName, shortName),
        mpTime(new TFilterDeviceParameter(TString(u"Time"), TRange<float>(0.0f, 1.0f), 0.25f,
                                          TFilterDeviceParameter::kRamped, TFilterDeviceParameter::kUnipolar,
                                          TFilterDeviceParameter::kMixerAndDevice)) {
    AddParameterMember(mpTime.Get(), TString(u"mpTime"));
    // While this constructor runs, the object's dynamic type is still TSpyDevice, even inside a
    // derived spy. That is why each derived spy calls InitTypeName again in its own constructor.
    InitTypeName();
  }
  TString PresetTypeName() const override { return TString(u"DSP Device"); }

  void OnDevicesShifted(const TRange<int>& range, int delta) override {
    Log("Shifted " + SpyRange(range, delta));
  }
  void OnDeviceRemoved(int index) override { Log("Removed " + std::to_string(index)); }
  void OnDevicesSwapped(int first, int second) override {
    Log("Swapped " + std::to_string(first) + "," + std::to_string(second));
  }
  void OnChainDevicesShifted(int chain, const TRange<int>& range, int delta) override {
    Log("ChainShifted " + std::to_string(chain) + " " + SpyRange(range, delta));
  }
  void OnChainDeviceRemoved(int chain, int index) override {
    Log("ChainRemoved " + std::to_string(chain) + " " + std::to_string(index));
  }
  void OnChainDevicesSwapped(int chain, int first, int second) override {
    Log("ChainSwapped " + std::to_string(chain) + " " + std::to_string(first) + "," + std::to_string(second));
  }
  void OnTrackRemoved(int index) override { Log("TrackRemoved " + std::to_string(index)); }
  void ResetPropertiesToDefaults() override { Log("ResetProperties"); }

  // A device without a label stays silent. The default constructor leaves the label empty, so
  // helper devices can exist without adding lines a test would have to expect.
  void Log(const std::string& line) {
    if (!mLabel.empty()) {
      DeviceSpyJournal().push_back(mLabel + " " + line);
    }
  }

  TPtr<TFilterDeviceParameter> mpTime;
  // A plain string that is not added as a parameter member. It marks one particular object, so a
  // test can tell an original from a copy built by the constructor.
  std::string mLabel;
};

// Another kind of device.
class TChorusSpyDevice : public TSpyDevice {
public:
  TChorusSpyDevice() : TSpyDevice(TString(u"Chorus"), TString(u"Chorus"), TString(u"Chr")) { InitTypeName(); }
};

// The kind of device that chains with a mixer hold at index 0.
class TMixerSpyDevice : public TSpyDevice {
public:
  TMixerSpyDevice() : TSpyDevice(TString(u"Mixer"), TString(u"Mixer"), TString(u"Mix")) { InitTypeName(); }
};

// A chain that logs its hooks and its list's events; with a mixer, the device labelled "M" or
// of the kind "Mixer" is its mixer. It refuses devices of the kind mRefusedDeviceName.
class TSpyChain : public TFilterDeviceContainer {
public:
  // The list observers are attached during construction, so even the first insertion is logged.
  // Added, removed and swapped events each get their own handler because the sender's type differs
  // between them.
  TSpyChain() {
    Devices().AddedObservable().AddNotifier(this, &TSpyChain::OnListAdded);
    Devices().RemovedObservable().AddNotifier(this, &TSpyChain::OnListRemoved);
    Devices().SwappedObservable().AddNotifier(this, &TSpyChain::OnListSwapped);
    InitTypeName();
  }

  bool HasMixerDevice() const override { return mHasMixer; }
  // Either mark is enough: a "Delay" labelled "M" counts as the mixer, and so does an unlabelled
  // device whose name is "Mixer".
  bool IsMixerDeviceType(const TFilterDevice* device) const override {
    return static_cast<const TSpyDevice*>(device)->mLabel == "M" || device->DeviceName() == u"Mixer";
  }
  // Compares the device name, not the C++ class, and holds one refused kind at a time; setting the
  // field again replaces the earlier refusal.
  bool AcceptsDevice(const TFilterDevice* device) const override {
    return !(device->DeviceName() == mRefusedDeviceName);
  }
  void OnWillInsertDevice(TFilterDevice* device, int index) override {
    Log("WillInsert " + At(device, index));
  }
  void OnDeviceInserted(TFilterDevice* device, int index) override { Log("Inserted " + At(device, index)); }
  void OnWillRemoveDevice(TFilterDevice* device, int index) override {
    Log("WillRemove " + At(device, index));
  }
  void OnDeviceRemoved(TFilterDevice* device, int index) override { Log("Removed " + At(device, index)); }
  void OnWillSwapDevices(TFilterDevice* first, TFilterDevice* second) override {
    Log("WillSwap " + Label(first) + "," + Label(second));
  }
  void OnDevicesSwapped(TFilterDevice* first, TFilterDevice* second) override {
    Log("Swapped " + Label(first) + "," + Label(second));
  }
  void OnDevicesChanged() override { Log("DevicesChanged"); }
  void OnDeviceIndicesShifted(const TRange<int>& range, int delta) override {
    Log("IndicesShifted " + SpyRange(range, delta));
  }
  void OnDeviceIndexRemoved(int index) override { Log("IndexRemoved " + std::to_string(index)); }
  void OnDeviceIndicesSwapped(int first, int second) override {
    Log("IndicesSwapped " + std::to_string(first) + "," + std::to_string(second));
  }

  // Read on each HasMixerDevice call. Set it before filling the chain, so that the insertions
  // already see a chain with a mixer.
  bool mHasMixer = false;
  TString mRefusedDeviceName;

private:
  // The cast is unchecked, so a chain of this class may hold only TSpyDevice objects or objects
  // derived from it.
  static std::string Label(TFilterDevice* device) { return static_cast<TSpyDevice*>(device)->mLabel; }
  static std::string At(TFilterDevice* device, int index) {
    return Label(device) + "@" + std::to_string(index);
  }
  // The prefix is the same for every spy chain, so lines from two chains in one test cannot be
  // told apart.
  void Log(const std::string& line) { DeviceSpyJournal().push_back("chain " + line); }
  // Logs the phases before and after a change and drops other codes. The numeric code is part of
  // the line, so one insertion gives two distinct lines. The cast fits the added and removed
  // events only.
  void OnListEvent(const char* kind, TObservable* sender, int code) {
    if (code == TObservable::kWillChange || code == TObservable::kDidChange) {
      const auto* event = static_cast<TDocumentListElementEvent*>(sender);
      DeviceSpyJournal().push_back(std::string("list ") + kind + " " + std::to_string(code) + " @" +
                                   std::to_string(event->Index()));
    }
  }
  void OnListAdded(TObservable* sender, int code) { OnListEvent("added", sender, code); }
  void OnListRemoved(TObservable* sender, int code) { OnListEvent("removed", sender, code); }
  // A swap event carries two indices in a class of its own, so it cannot go through OnListEvent.
  void OnListSwapped(TObservable* sender, int code) {
    if (code == TObservable::kWillChange || code == TObservable::kDidChange) {
      const auto* event = static_cast<TDocumentListElementsSwappedObservable*>(sender);
      DeviceSpyJournal().push_back("list swapped " + std::to_string(code) + " " +
                                   std::to_string(event->FirstIndex()) + "," +
                                   std::to_string(event->SecondIndex()));
    }
  }
};

// A document root holding one spy chain.
class TChainTestRoot : public TDocumentRoot {
public:
  // Registering the chain as saved and undoable lets a test open a step on the root, edit the
  // chain inside it and undo the edit there.
  TChainTestRoot() : mpChain(new TSpyChain()) {
    AddNodeMember(mpChain.Get(), MemberNameToElementName(TString(u"mpChain")), kXmlReadWrite | kUndoable);
    InitTypeName();
  }
  TPtr<TSpyChain> mpChain;
};

class DeviceChainTest : public DeviceParameterTest {
protected:
  void SetUp() override {
    DeviceParameterTest::SetUp();
    RegisterDocumentClass<TSpyDevice>(TString(u"TSpyDevice"));
    RegisterDocumentClass<TChorusSpyDevice>(TString(u"TChorusSpyDevice"));
    RegisterDocumentClass<TMixerSpyDevice>(TString(u"TMixerSpyDevice"));
    RegisterDocumentClass<TSpyChain>(TString(u"TSpyChain"));
    RegisterDocumentClass<TFilterDevicePreset>(TString(u"TFilterDevicePreset"));
    // Comes last, so that nothing logged during set-up reaches the test.
    DeviceSpyJournal().clear();
  }
  void TearDown() override {
    DeviceSpyJournal().clear();
    DeviceParameterTest::TearDown();
  }

  static TPtr<TSpyDevice> Spy(const char* label) {
    TPtr<TSpyDevice> device(new TSpyDevice());
    device->mLabel = label;
    return device;
  }

  // Gives the device a compare preset A whose device is labelled "<label>.A".
  static void GiveComparePresetA(TSpyDevice& device) {
    // The ASSERT leaves only this helper when storing fails; the calling test runs on, with the
    // device's preset A not set. The label is written last because the preset's device exists only
    // after the store.
    const TPtr<TFilterDevicePreset> preset(new TFilterDevicePreset());
    ASSERT_TRUE(device.StoreToPreset(preset.Get(), TFilterDevice::kStripForCompare));
    device.RunTimePresetA().SetNode(preset.Get());
    static_cast<TSpyDevice*>(preset->Device())->mLabel = device.mLabel + ".A";
  }
};
