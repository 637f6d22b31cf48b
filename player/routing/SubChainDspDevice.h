#pragma once

// TSubChainDspDevice: the audio base of the devices that hold inner device chains (the Rodudi
// with one chain and 8 macros, the Splitter with two chains and 16). It builds and owns the
// audio-side inner chains on its first attachment to a chain, passes engine notifications on
// to every inner device (chains in order, devices in chain order), aligns its chains to the
// largest latency sum (which it reports as its own latency) and gives every inner device its
// latency offset. Its macros (TSubChainPlayerMacroParameter) turn macro values into parameter
// changes of the mapped parameters. The kinds supply Process and ProcessBypassed.
//
// Threads: made, attached and notified on the Audio role; processing, the notifications
// passed on and the mapping application run on the thread that processes the enclosing chain.
// Nothing here takes a lock, and nothing in the per-block path allocates.

#include "base/core/Ptr.h"
#include "dsp/audio/AudioObject.h"
#include "dsp/audio/AudioValue.h"
#include "dsp/audio/StereoSampleDelayLine.h"
#include "player/chains/DspDevice.h"
#include "player/chains/PlayerDspDeviceChain.h"

#include <memory>
#include <utility>
#include <vector>

class TFilterDevice;
class TSubChainDevice;
class TSubChainDeviceMacroMapping;
class TSubChainDeviceMacroParameter;
class TSubChainDspDevice;

// The audio side of one macro of a sub-chain device.
class TSubChainPlayerMacroParameter : public TAudioObject {
public:
  // The audio side of one of the macro's mappings; any change of its target (but the chain),
  // range or curve makes it dirty, and the device's next tick applies it.
  class TMapping : public TAudioObject {
  public:
    explicit TMapping(TSubChainDeviceMacroMapping* document);
    ~TMapping() override;

    TAudioValue<int> mDestChainIndex;
    TAudioValue<int> mDestDeviceIndex;
    TAudioValue<int> mDestParameterIndex;
    TAudioValue<float> mMin;
    TAudioValue<float> mMax;
    bool mDirty = true;
    // TAudioTypes::TSignalScaling.
    int Scaling() const;

  private:
    void FollowShape();

    TPtr<TSubChainDeviceMacroMapping> mpDocument;
  };

  TSubChainPlayerMacroParameter(TSubChainDspDevice* owner, TSubChainDeviceMacroParameter* macro);
  ~TSubChainPlayerMacroParameter() override;

  int MappingCount() const { return static_cast<int>(mMappings.size()); }
  TMapping& Mapping(int index) const { return *mMappings[static_cast<std::size_t>(index)]; }
  // Macro value 0..100 (the audio value).
  float Value() const;
  // Sends the macro value through mapping `index` to its target; nothing while the device is
  // not active or the target is out of reach.
  void ApplyMapping(int index);
  void ApplyAllMappings();
  // The dirty mappings, each once; their flags are cleared also when they had no effect.
  void ApplyDirtyMappings();

private:
  void OnMappingInserted(TObservable* sender, int code);
  void OnMappingRemoved(TObservable* sender, int code);

  TSubChainDspDevice* mpOwner;
  TPtr<TSubChainDeviceMacroParameter> mpMacro;
  std::vector<TPtr<TMapping>> mMappings;
};

class TSubChainDspDevice : public TDspDevice {
public:
  explicit TSubChainDspDevice(TSubChainDevice* document);
  ~TSubChainDspDevice() override;

  int ChainCount() const { return static_cast<int>(mChains.size()); }
  TPlayerDspDeviceChain* Chain(int index) const {
    return index >= 0 && index < ChainCount() ? mChains[static_cast<std::size_t>(index)].Get() : nullptr;
  }
  // -1 when the chain is not one of this device's.
  int ChainIndexOf(const TPlayerDspDeviceChain* chain) const;
  // The delay that aligns chain `index` to the slowest one.
  int ChainAlignment(int index) const { return mAlignments[static_cast<std::size_t>(index)]->Latency(); }
  int MacroCount() const { return static_cast<int>(mMacros.size()); }
  TSubChainPlayerMacroParameter& Macro(int index) const { return *mMacros[static_cast<std::size_t>(index)]; }
  int RegisteredDeviceCount() const { return static_cast<int>(mRegister.size()); }
  TSubChainDevice& SubChainDocument() const { return *mpSubChainDocument; }

  // ---- own steps (Audio role)
  void BuildInnerChains();
  void UpdateChainAlignment();
  void UpdateLatencyOffsets();

  // ---- TDspDevice
  int InnerDeviceCount() const override;
  TObservable* SendTargetsChangedObservable() override { return &mSendTargetsRelay; }
  void CollectSendTargetTracks(std::vector<int>& tracks) override;
  TObservable* ModulationTargetsChangedObservable() override { return &mModulationTargetsRelay; }
  void CollectAffectedTracks(std::pmr::vector<TDspDevice*>& devices, std::pmr::vector<int32_t>& tracks) override;
  int LatencyInSamples() const override;
  bool RunsWhileBypassed() const override { return true; }
  bool IsRamping() const override { return true; }
  void OnAttachedToChain() override { BuildInnerChains(); }
  void OnLatencyOffsetChanged(int latencyOffset) override { UpdateLatencyOffsets(); }
  void SetMaxBlockSize(int frames) override;
  void SetSampleRate(int rate) override;
  void Reset() override;
  void OnWakeUp() override;
  void OnProcessingStopped() override;
  void OnFlushed() override;
  void OnPlaybackStarted(double position) override;
  void ResendAllOutputs() override;
  void OnTick() override;
  void OnTempoChanged(double beatsPerMinute) override;
  void OnTickTimingChanged(int linesPerBeat, int ticksPerLine) override;
  void OnLineStarted() override;
  void OnPlaybackStopped() override;
  void OnPlayPositionChanged(double position) override;
  void OnMidiIoReenabled() override;
  void OnNoteOn(int source, int note, int velocity, int lineDelay) override;
  void OnNoteOff(int source, int releaseVelocity, int lineDelay) override;
  void OnAftertouch(int source, int pressure, int lineDelay) override;

protected:
  // Chain `index`'s output through its alignment delay; the chain's output flag.
  bool AlignChainOutput(int index, bool signal, float* left, float* right, int frames);
  // Every device of every inner chain, in order.
  template <class TVisit>
  void ForEachInnerDevice(TVisit&& visit) const;

private:
  struct TRegisteredDevice {
    TPtr<TFilterDevice> mDocument;
    TPtr<TDspDevice> mDevice;
  };

  void RegisterInnerDevice(TFilterDevice* document);
  void UnregisterDevice(std::size_t entry);
  void OnInnerDeviceInserted(TObservable* sender, int code);
  void DropRemovedInnerDevice();
  void OnInnerSendTargetsChanged(TObservable* sender, int code);
  void OnInnerModulationTargetsChanged(TObservable* sender, int code);
  void FollowInnerLatency();
  void UpdateAlignmentAndOffsets();
  // The structure changed: alignment, offsets, both relays and the own latency-changed.
  void AfterStructureChange();

  TPtr<TSubChainDevice> mpSubChainDocument;
  std::vector<std::unique_ptr<TStereoSampleDelayLine>> mAlignments;
  std::vector<TPtr<TPlayerDspDeviceChain>> mChains;
  std::vector<TPtr<TSubChainPlayerMacroParameter>> mMacros;
  TObservableBang mSendTargetsRelay;
  TObservableBang mModulationTargetsRelay;
  std::vector<TRegisteredDevice> mRegister;
};

template <class TVisit>
void TSubChainDspDevice::ForEachInnerDevice(TVisit&& visit) const {
  for (const TPtr<TPlayerDspDeviceChain>& chain : mChains) {
    for (int index = 0; index < chain->DeviceCount(); ++index) {
      visit(*chain->Device(index));
    }
  }
}
