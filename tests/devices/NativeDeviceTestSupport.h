#pragma once

// What the native device tests share: a class triple for every row of the native device
// table (the document named as the row's class, an audio device and a view that keep their
// document and tell their kind), the instance's device factory, audio device factory,
// preferences and registry, a view hook that records what it is handed, and a recorder of
// log entries.

#include "base/core/LogEntry.h"
#include "devices/native/KorvaneTrackDevicePrefs.h"
#include "devices/native/KorvaneTrackDspsFactory.h"
#include "devices/native/KorvaneTrackDspsPrefs.h"
#include "devices/native/NativeDeviceBindings.h"
#include "devices/native/NativeDeviceTable.h"
#include "devices/native/NativeDevicesModule.h"
#include "model/devices/EffectDevice.h"
#include "model/devices/Envelope.h"
#include "model/devices/FilterDeviceFactory.h"
#include "model/devices/PresetLibraries.h"
#include "player/chains/PlayerDspDeviceFactory.h"
#include "tests/model/DeviceParameterTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

// Counts the documents the test classes build.
inline int& NativeTestDocumentsBuilt() {
  static int count = 0;
  return count;
}

// Kinds count from 1 and table rows from 0, so kind 1 takes its names from row 0. An N of 0 would
// index before the table.
template <int N>
class TNativeTestDevice : public TEffectDevice {
public:
  TNativeTestDevice()
      : TEffectDevice(TString(NativeDeviceRows()[N - 1].mDeviceName), TString(NativeDeviceRows()[N - 1].mDisplayName),
                      TString()) {
    ++NativeTestDocumentsBuilt();
    InitTypeName();
  }
};

// Not a template, so a test can read the document and the kind of a device without knowing its N.
class TNativeTestDspBase : public TDspDevice {
public:
  TNativeTestDspBase(TFilterDevice* device, int kind)
      : TDspDevice(device, kSleepAtOnce), mpDocument(device), mKind(kind) {}
  TPtr<TFilterDevice> mpDocument;
  int mKind;
};

template <int N>
class TNativeTestDspDevice : public TNativeTestDspBase {
public:
  // Takes the document class of the same N, so pairing a device with another kind's document does
  // not compile.
  explicit TNativeTestDspDevice(TNativeTestDevice<N>* device) : TNativeTestDspBase(device, N) {}
};

class TNativeTestViewBase : public TReferenceCountable {
public:
  TNativeTestViewBase(TFilterDevice* device, int kind) : mpDocument(device), mKind(kind) {}
  TPtr<TFilterDevice> mpDocument;
  int mKind;
};

template <int N>
class TNativeTestView : public TNativeTestViewBase {
public:
  // Takes the base class, unlike the audio device, which gives Create the same signature for each
  // N.
  explicit TNativeTestView(TFilterDevice* device) : TNativeTestViewBase(device, N) {}
  // The view creator of the kind, as the view layer binds it.
  static TReferenceCountable* Create(TFilterDevice* device) { return new TNativeTestView(device); }
};

template <int N>
TNativeDeviceCreators NativeTestCreators() {
  return NativeDeviceCreatorsOf<TNativeTestDevice<N>, TNativeTestDspDevice<N>, TNativeTestView<N>>();
}

// Each document class is stored under its row's class name.
template <int... N>
void DeclareNativeTestClassNames(std::integer_sequence<int, N...>) {
  (DeclareClassName(typeid(TNativeTestDevice<N + 1>), TString(NativeDeviceRows()[N].mClassName)), ...);
}

// The sequence runs from 0, hence N + 1: three kinds would bind 1, 2 and 3. The fold stops at the
// first kind that fails to bind, and the later ones then stay unbound.
template <int... N>
bool BindNativeTestKinds(std::integer_sequence<int, N...>) {
  return (BindNativeDevice(N + 1, NativeTestCreators<N + 1>()) && ...);
}

// The hook is a free function with no object to store into, so what it receives is kept here.
inline std::vector<TNativeDeviceViewCreatorEntry>& HandedNativeViewCreators() {
  static std::vector<TNativeDeviceViewCreatorEntry> entries;
  return entries;
}
inline int& NativeViewHookCalls() {
  static int calls = 0;
  return calls;
}
// Appends to what earlier calls left, so entries add up over several calls. The counter also shows
// a call that handed over an empty list.
inline void RecordNativeViewCreators(const std::vector<TNativeDeviceViewCreatorEntry>& entries) {
  ++NativeViewHookCalls();
  HandedNativeViewCreators().insert(HandedNativeViewCreators().end(), entries.begin(), entries.end());
}

inline std::vector<std::string>& NativeLogLines() {
  static std::vector<std::string> lines;
  return lines;
}
inline void RecordNativeLogEntry(const TString& category, const TString& text) {
  NativeLogLines().push_back(PresetUtf8(category) + ": " + PresetUtf8(text));
}

class NativeDeviceTest : public DeviceParameterTest {
protected:
  // The recorders are emptied before the hooks go in, and the hooks go in before the singletons
  // are created. Whatever is logged or handed over during that creation is therefore already on
  // record when the test body starts.
  void SetUp() override {
    DeviceParameterTest::SetUp();
    DeclareNativeTestClassNames(std::make_integer_sequence<int, kNativeDeviceKindCount>());
    RegisterNativeDeviceDocumentTypes();
    RegisterDocumentClass<TEnvelope>(TString(u"TEnvelope"));
    NativeTestDocumentsBuilt() = 0;
    HandedNativeViewCreators().clear();
    NativeViewHookCalls() = 0;
    NativeLogLines().clear();
    SetLogEntryObserver(&RecordNativeLogEntry);
    SetNativeDeviceViewCreatorsHook(&RecordNativeViewCreators);
    // Both library paths point into the sandbox before the factories are created, so nothing
    // created below starts with the paths of an earlier state.
    SetConfiguredUserLibraryPath(SandboxFolder("User/"));
    SetConfiguredInstalledLibrariesPath(SandboxFolder("Installed/"));
    TFilterDeviceFactory::CreateInstance()->OnCreated();
    TPlayerDspDeviceFactory::CreateInstance()->OnCreated();
    CreateNativeDevicePrefs();
    CreateNativeDeviceRegistry();
  }
  // Singletons go in the reverse order of their creation. Pending work is pumped while the hooks
  // and sandbox paths are still in place, and the recorders are emptied only once their hook is
  // gone, so no late entry can refill them.
  void TearDown() override {
    ReleaseNativeDeviceSingletons();
    TPlayerDspDeviceFactory::DestroyInstance();
    TFilterDeviceFactory::DestroyInstance();
    PumpUntilIdle();
    SetConfiguredUserLibraryPath(TDirectory());
    SetConfiguredInstalledLibrariesPath(TDirectory());
    SetNativeDeviceViewCreatorsHook(nullptr);
    HandedNativeViewCreators().clear();
    // clear() keeps the buffer, and a static vector outlives the test, so the memory is asked back
    // as well.
    HandedNativeViewCreators().shrink_to_fit();
    SetLogEntryObserver(nullptr);
    NativeLogLines().clear();
    NativeLogLines().shrink_to_fit();
    UnbindNativeDevices();
    DeviceParameterTest::TearDown();
  }

  // A failed ASSERT_TRUE leaves only this function; the calling test records the failure but runs
  // on.
  static void BindEveryKind() {
    ASSERT_TRUE(BindNativeTestKinds(std::make_integer_sequence<int, kNativeDeviceKindCount>()));
  }
  // Dereferenced without a check, so it may be used only between SetUp and TearDown. The same
  // holds for Prefs().
  static TKorvaneTrackDspsFactory& Registry() { return *TKorvaneTrackDspsFactory::Instance(); }
  static TKorvaneTrackDspsPrefs& Prefs() { return *TKorvaneTrackDspsPrefs::Instance(); }
  static std::vector<TDeviceDescription> NativeDescriptions() {
    return TFilterDeviceFactory::Instance()->GetDevices(TString(u"Audio/Effects/Native"));
  }
  // The stored description of the native kind; an empty one (no path) when there is none.
  static TDeviceDescription NativeDescription(const char* deviceName) {
    for (const TDeviceDescription& description : NativeDescriptions()) {
      if (PresetUtf8(description.mDeviceName) == deviceName) {
        return description;
      }
    }
    return TDeviceDescription();
  }
  // Appends without looking for an entry of the same identifier, so two calls with one identifier
  // add two entries.
  static void AddPrefsEntry(const char* identifier, bool favorite, const char* favoriteName,
                            const char* presetName = "", const char* presetLibrary = "") {
    const TPtr<TKorvaneTrackDevicePrefs> entry(new TKorvaneTrackDevicePrefs());
    entry->mIdentifier.SetValue(PresetText(identifier));
    entry->mIsFavorite.SetValue(favorite);
    entry->mFavoriteDisplayName.SetValue(PresetText(favoriteName));
    entry->mPresetDisplayName.SetValue(PresetText(presetName));
    entry->mPresetLibrary.SetValue(PresetText(presetLibrary));
    Prefs().NativeDevicePrefs().AppendNode(entry.Get());
  }
  // Counts whole lines only, in the recorder's "category: text" form; a part of a line does not
  // match.
  static int LogCount(const std::string& line) {
    return static_cast<int>(std::count(NativeLogLines().begin(), NativeLogLines().end(), line));
  }
};
