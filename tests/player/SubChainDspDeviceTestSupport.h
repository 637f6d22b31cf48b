/*
 * Builds a sub-chain device from a document and lets a test drive it by hand. A test makes a
 * document, fills its chains with latency spies and macro mappings, then calls Attach, which puts
 * the device into an outer chain under the audio thread role. The spy devices read their latency
 * and name live from their documents through raw pointers, so the documents have to outlive the
 * devices, and TearDown keeps that order. Document edits are followed by PumpUntilIdle, while
 * macro and parameter values are written straight to their audio side.
 */
#pragma once

// What the sub-chain device tests share: a spy kind with a latency of its own and a name that
// logs the broadcasts it receives, sub-chain documents made to measure, and an outer chain the
// devices are attached to (which builds their inner chains).

#include "model/devices/FilterDeviceContainer.h"
#include "model/devices/SubChainDevice.h"
#include "model/devices/SubChainDeviceChain.h"
#include "model/devices/SubChainDeviceMacroMapping.h"
#include "model/devices/SubChainDeviceMacroParameter.h"
#include "player/chains/PlayerDspDeviceChain.h"
#include "player/chains/PlayerDspDeviceFactory.h"
#include "player/routing/SubChainDspDevice.h"
#include "tests/player/DspDeviceTestSupport.h"
#include "tests/player/PlayerEngineTestSupport.h"

#include <string>
#include <vector>

// The broadcasts the latency spies received, in order ("tick 0.1": the chain 0 device 1).
inline std::vector<std::string>& SubChainTestCallLog() {
  static std::vector<std::string> log;
  return log;
}

class TLatencySpyDocument : public TSpyDspDocument {
public:
  TLatencySpyDocument(int latency, std::string name) : mLatency(latency), mName(std::move(name)) { InitTypeName(); }
  int mLatency;
  std::string mName;
};

class TLatencySpyDevice : public TSpyDspDevice {
public:
  explicit TLatencySpyDevice(TLatencySpyDocument* document)
      : TSpyDspDevice(document, kSleepAtOnce), mpLatencyDocument(document) {}
  int LatencyInSamples() const override { return mpLatencyDocument->mLatency; }
  // A spy with latency keeps running while bypassed, because its delay must go on: otherwise
  // bypassing it would shift its chain in time.
  bool RunsWhileBypassed() const override { return mpLatencyDocument->mLatency > 0; }
  void ProcessBypassed(float* left, float* right, int frames) override {
    TSpyDspDevice::ProcessBypassed(left, right, frames);
    DelayBy(left, right, frames);
  }
  // Replaces the base processing with the bare delay, so this override has to keep the call count
  // itself.
  void Process(float* left, float* right, int frames) override {
    ++mProcessCalls;
    DelayBy(left, right, frames);
  }
  void OnTick() override { SubChainTestCallLog().push_back("tick " + mpLatencyDocument->mName); }
  void OnLineStarted() override { SubChainTestCallLog().push_back("line " + mpLatencyDocument->mName); }

private:
  // A plain delay by the latency: the device's own processing.
  void DelayBy(float* left, float* right, int frames) {
    const int latency = mpLatencyDocument->mLatency;
    if (latency <= 0) {
      return;
    }
    // Two floats per frame, left then right. A latency changed in the document shows up here as a
    // size mismatch; the delay then restarts from silence and drops what it held.
    if (mDelay.size() != static_cast<std::size_t>(2 * latency)) {
      mDelay.assign(static_cast<std::size_t>(2 * latency), 0.0f);
      mPosition = 0;
    }
    for (int frame = 0; frame < frames; ++frame) {
      // The slot is read before it is overwritten, so a sample comes out exactly one trip round
      // the ring later. With latency 64 the first 64 frames are silent and frame 64 returns input
      // frame 0.
      float* slot = &mDelay[static_cast<std::size_t>(2 * mPosition)];
      const float outLeft = slot[0];
      const float outRight = slot[1];
      slot[0] = left[frame];
      slot[1] = right[frame];
      left[frame] = outLeft;
      right[frame] = outRight;
      mPosition = (mPosition + 1) % latency;
    }
  }

  TLatencySpyDocument* mpLatencyDocument;
  std::vector<float> mDelay;
  int mPosition = 0;
};

inline TDspDevice* CreateLatencySpyDspDevice(TFilterDevice* document, int flag) {
  // The cast is unchecked, so this creator may be registered for TLatencySpyDocument alone.
  return new TLatencySpyDevice(static_cast<TLatencySpyDocument*>(document));
}

class TSubChainTestContainer : public TFilterDeviceContainer {
public:
  TSubChainTestContainer() { InitTypeName(); }
};

class SubChainDspDeviceTestBase : public PlayerEngineTest {
protected:
  static constexpr int kSpyAmount = TSpyDspDocument::kAmountIndex;

  void SetUp() override {
    PlayerEngineTest::SetUp();
    SubChainTestCallLog().clear();
    // Room made up front keeps the log's vector from growing during the broadcasts until 256
    // entries are in it.
    SubChainTestCallLog().reserve(256);
    TPlayerDspDeviceFactory::Instance()->RegisterCreators(
        {{TString(u"TLatencySpyDocument"), &CreateLatencySpyDspDevice}});
    mpOuterDocument = TPtr<TSubChainTestContainer>(new TSubChainTestContainer());
    const TScopedThreadRole audio(kThreadRoleAudio);
    mpOuter = TPtr<TPlayerDspDeviceChain>(new TPlayerDspDeviceChain(nullptr, nullptr, nullptr, nullptr, nullptr));
  }
  void TearDown() override {
    {
      const TScopedThreadRole audio(kThreadRoleAudio);
      // Devices leave and the chain is released under the audio role, before the documents that
      // the spies point to are cleared below.
      while (mpOuter->DeviceCount() > 0) {
        mpOuter->RemoveDevice(0);
      }
      mpOuter = nullptr;
    }
    PumpUntilIdle();
    mDocuments.clear();
    mpOuterDocument = nullptr;
    PlayerEngineTest::TearDown();
  }

  TSubChainDevice& MakeDocument(int chains, int macros) {
    // The vector holds pointers, so references to earlier documents stay good when a later call
    // makes it grow.
    mDocuments.emplace_back(new TSubChainDevice(chains, macros, TString(u"Sub"), TString(u"Sub"), TString()));
    return *mDocuments.back();
  }
  void AddLatencyDevice(TSubChainDevice& document, int chain, int latency) {
    AddLatencyDeviceTo(document.Chain(chain), chain, latency);
  }
  void AddLatencyDeviceTo(TFilterDeviceContainer& inner, int chain, int latency) {
    // The count is taken before the insertion, so it is the new device's own index: the second
    // device of chain 0 becomes "0.1".
    const std::string name = std::to_string(chain) + "." + std::to_string(inner.DeviceCount());
    inner.Devices().InsertNode(new TLatencySpyDocument(latency, name), inner.DeviceCount());
    PumpUntilIdle();
  }
  TSubChainDeviceMacroMapping& AddMapping(TSubChainDevice& document, int macro, int chain, int device, int parameter) {
    TPtr<TSubChainDeviceMacroMapping> mapping(new TSubChainDeviceMacroMapping());
    mapping->mDestChainIndex = chain;
    mapping->mDestDeviceIndex = device;
    mapping->mDestParameterIndex = parameter;
    document.Macro(macro).AddMapping(mapping.Get());
    PumpUntilIdle();
    // The local pointer ends here, so the returned reference relies on the macro holding the
    // mapping.
    return *mapping;
  }
  // The device goes into the outer chain, which builds its inner chains.
  template <class TDevice>
  TDevice& Attach(TDevice* device) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    mpOuter->InsertDevice(device, mpOuter->DeviceCount());
    return *device;
  }
  static void SetMacro(TSubChainDevice& document, int macro, float value) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    document.Macro(macro).AudioValue().SetValue(value);
  }
  static void SetParameter(TFilterDeviceParameter& parameter, float value) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    parameter.AudioValue().SetValue(value);
  }
  static TLatencySpyDevice& Inner(TSubChainDspDevice& device, int chain, int index) {
    // Unchecked cast: it holds as long as the chains contain nothing but latency spies.
    return static_cast<TLatencySpyDevice&>(*device.Chain(chain)->Device(index));
  }
  static float InnerAmount(TSubChainDspDevice& device, int chain, int index) {
    return Inner(device, chain, index).Parameter(kSpyAmount)->AudioValue().Value();
  }
  static const std::vector<std::string>& CallLog() { return SubChainTestCallLog(); }

  TPtr<TSubChainTestContainer> mpOuterDocument;
  TPtr<TPlayerDspDeviceChain> mpOuter;
  std::vector<TPtr<TSubChainDevice>> mDocuments;
};
