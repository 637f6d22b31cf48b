/*
 * Install wires everything up in two stages: the plug-in and the document devices come first,
 * then, once pending work is pumped, the audio devices are built under the audio thread role. A
 * test then writes slots through SetOnAudio, and the plug-in's mValues and mSets show what
 * arrived. TearDown takes the wiring apart from the audio side inwards, so documents outlive the
 * devices built from them.
 */
#pragma once

// What the instrument automation tests share: a synth plug-in with parameters and an editor
// of its own, and an engine whose instrument 1 plays it, with the automation device in track
// 0's chain.

#include "devices/meta/InstrumentAutomationDspDevice.h"
#include "model/devices/AudioPluginDevice.h"
#include "model/devices/AudioPluginEditor.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/meta/InstrumentAutomationDevice.h"
#include "tests/player/AudioPluginTestSupport.h"
#include "tests/player/PlayerSongRoutingTestSupport.h"

#include <array>
#include <atomic>
#include <functional>
#include <string>

// An editor without a window. Open and Close both go through SetOpen, so a test that flips the
// state directly raises the same notifications.
class TAutomationTestEditor : public TAudioPluginEditor {
public:
  bool IsOpen() const override { return mOpen; }
  void Open(const TPointT<int>&, void*) override { SetOpen(true); }
  void Close() override { SetOpen(false); }
  void SetOpen(bool open) {
    // At kWillChange observers still read the old state, at kDidChange the new one. Both are sent
    // even when the state stays the same.
    OpenStateObservable().Notify(TObservable::kWillChange);
    mOpen = open;
    OpenStateObservable().Notify(TObservable::kDidChange);
  }
  bool mOpen = false;
};

// A synth with 20 parameters "Knob 0" .. "Knob 19" that counts the values set on it.
class TAutomationTestPlugin : public TFakeAudioPlugin {
public:
  static constexpr int kParameters = 20;

  TAutomationTestPlugin() {
    mSynth = true;
    mInputBuses = {};
    mOutputBuses = {2};
    // Before C++20 a default-constructed std::atomic holds no defined value, so each one gets its
    // start value here.
    for (std::atomic<float>& value : mValues) {
      value = 0.0f;
    }
  }
  // Opened for playing, its values cached.
  void OpenForPlaying() {
    TAudioPlugin::Open(TString(u"automation-test"), TString(), nullptr, 1, 44100, 256);
    Open();
    UpdateParameterValues(true, false);
  }
  bool Instantiate(const TString&, const TString&, int) override { return true; }
  int ParameterCount() const override { return kParameters; }
  TAudioPluginParameterInfo ParameterInfo(int index) const override {
    TAudioPluginParameterInfo info;
    info.mName = TString(u"Knob ") + TString(std::to_string(index).c_str());
    info.mValue = ParameterValue(index);
    return info;
  }
  // The index is not checked, so callers must stay within 0 to 19.
  float ParameterValue(int index) const override { return mValues[static_cast<std::size_t>(index)].load(); }
  void ApplyParameterValue(int index, float value) override {
    mValues[static_cast<std::size_t>(index)] = value;
    // Counts calls, not changes: setting the same value twice adds two.
    ++mSets;
  }
  TAudioPluginEditor* Editor() const override { return &mEditor; }

  std::array<std::atomic<float>, kParameters> mValues;
  std::atomic<int> mSets{0};
  // Mutable because the const Editor() hands out a non-const pointer to it.
  mutable TAutomationTestEditor mEditor;
};

class InstrumentAutomationAudioTest : public PlayerSongRoutingTest {
protected:
  void TearDown() override {
    {
      const TScopedThreadRole audio(kThreadRoleAudio);
      // Null when the test never called Install.
      if (mpEngine) {
        mpEngine->PlayerSong().Instrument(1)->PluginGenerator().AttachDevice(nullptr);
      }
      if (mpChain) {
        while (mpChain->DeviceCount() > 0) {
          mpChain->RemoveDevice(0);
        }
      }
    }
    // The audio objects are dropped before the base fixture shuts down, their documents and the
    // plug-in only afterwards.
    mpChain = nullptr;
    mpTarget = nullptr;
    PlayerSongRoutingTest::TearDown();
    mpTargetDocument = nullptr;
    mpAutomation = nullptr;
    mpTestPlugin = nullptr;
  }
  // Instrument 1 plays a plug-in with parameters; the device sits in track 0's chain.
  TInstrumentAutomationDspDevice& Install(int linked) {
    TPlayerEngine& engine = Build();
    mpEngine = &engine;
    mpTestPlugin = TPtr<TAutomationTestPlugin>(new TAutomationTestPlugin());
    mpTestPlugin->OpenForPlaying();
    mpTargetDocument = TPtr<TAudioPluginDevice>(new TAudioPluginDevice());
    mpTargetDocument->SetPluginInstance(mpTestPlugin.Get());
    mpTargetDocument->SetOutputBusConnected(0, true);
    mpAutomation = TPtr<TInstrumentAutomationDevice>(new TInstrumentAutomationDevice());
    // Linked before the audio device exists, so that device is built against the final link.
    mpAutomation->mLinkedInstrument.SetValue(linked);
    PumpUntilIdle();
    const TScopedThreadRole audio(kThreadRoleAudio);
    mpTarget = TPtr<TAudioPluginInstrumentDspDevice>(new TAudioPluginInstrumentDspDevice(mpTargetDocument.Get()));
    mpTarget->ChangeMaxBlockSize(kRoutingTestFrames);
    engine.PlayerSong().Instrument(1)->PluginGenerator().AttachDevice(mpTarget.Get());
    TPlayerSong& song = engine.PlayerSong();
    mpChain = TPtr<TPlayerDspDeviceChain>(
        new TPlayerDspDeviceChain(&song, song.Track(0), nullptr, nullptr, &Song().Tracks().At(0)->FilterDevices()));
    mpChain->Build();
    song.Track(0)->SetDeviceChain(mpChain.Get());
    auto* device = new TInstrumentAutomationDspDevice(mpAutomation.Get());
    // Inserting at the current count appends the device behind whatever Build created.
    mpChain->InsertDevice(device, mpChain->DeviceCount());
    return *device;
  }
  void SetOnAudio(int slot, float value, int lineDelay = 0) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    // The delay must be pending before the value is written, as it is picked up during the change.
    // Resetting it keeps later writes from inheriting it.
    mpChain->SetPendingLineDelay(lineDelay);
    mpAutomation->ParameterValue(slot).AudioValue().SetValue(value);
    mpChain->SetPendingLineDelay(0);
  }
  float SlotValue(int slot) const { return mpAutomation->ParameterValue(slot).AudioValue().Value(); }
  // Runs the step under the audio thread role, which ends when the step returns.
  static void Run(const std::function<void()>& step) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    step();
  }

  TPlayerEngine* mpEngine = nullptr;
  TPtr<TAutomationTestPlugin> mpTestPlugin;
  TPtr<TAudioPluginDevice> mpTargetDocument;
  TPtr<TAudioPluginInstrumentDspDevice> mpTarget;
  TPtr<TInstrumentAutomationDevice> mpAutomation;
  TPtr<TPlayerDspDeviceChain> mpChain;
};

