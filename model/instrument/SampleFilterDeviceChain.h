#pragma once

// TSampleFilterDeviceChain: an effect chain ("FX chain") of an instrument's sample generator;
// the samples that select it by index play through it. Index 0 holds the chain's fixed
// TSampleMixerDevice. The chain admits the effects registered under "Audio/Effects" except
// the instrument-control kinds, and its output goes where mRoutingIndex says (GetRoutingNames).
//
// Devices of the other chains of the generator and the instrument's macros name this chain's
// devices by (chain index, device index) and follow them (TEffectDeviceChain).
//
// The members that read the generator and instrument holding the chain (its presets, the
// macro mappings that follow its devices, its place among the generator's chains, the lookups below) are defined in
// SampleChainInGenerator.cpp, so that the chain's own source includes neither.
//
// GUI thread.

#include "document/ObservableValue.h"
#include "model/devices/EffectDeviceChain.h"
#include "model/devices/MeterBlock.h"

#include <vector>

class TInstrumentSampleGenerator;
struct TDeviceDescription;
class TSongContext;
class TSampleMixerDevice;

class TSampleFilterDeviceChain : public TEffectDeviceChain {
public:
  TSampleFilterDeviceChain();

  // ---- the chain's rules
  bool IsMixerDeviceType(const TFilterDevice* device) const override;
  // "Combine devicechain into Rodudi": a Rodudi from the device factory appended and selected.
  void CombineIntoRodudi() override;

  // Among its generator's effects chains, named by its own name.
  TChainPlace ChainPlace() const override { return kChainPlaceSampleEffects; }
  TFilterDeviceContainer* PlaceChainAt(int index) const override;
  TObservableBaseType<TString>* ChainNameValue(TDocumentNode*& owner) override;

  // ---- queries
  // Only the mixer, at its defaults, and no output pair past the first.
  bool IsDefault() const;
  // The choices of mRoutingIndex: "Current Track" and the sequencer tracks where tracks can be
  // played to (or outside a song), else the output pairs of the running audio device or of
  // the engine.
  TStringDeque GetRoutingNames() const;
  TSampleMixerDevice* GetMixerDevice() const;

  TObservableBaseType<TString> mName;
  // Where the output goes: with tracks, -1 the current track and k the sequencer track k;
  // else the output pair (-1 shows as the first).
  TObservableBaseType<int> mRoutingIndex{-1};

  // The chain's level meters (MeterBlock.h).
  TMeterBlock& MeterBlock() const { return mMeterBlock; }

protected:
  // No instrument-control kinds (IsSampleFxChainDevice).
  bool TakesEffect(const TFilterDevice& device) const override;
  // The generator's effects chains, the chain itself its entry there.
  TPlaceList PlaceList() const override;
  // The song's selected instrument and its generator's selected chain are the chain's own.
  bool WithPlaceSelected(const std::function<bool()>& step) override;
  // Copies come without their MIDI mappings (and, as every moved copy, without their links to
  // tracks and instruments).
  void PrepareMovedCopy(TFilterDevice& copy) override;
  // The instrument's macro mappings of this chain's devices follow them.
  void OnPlaceDevicesShifted(int place, const TRange<int>& moved, int delta) override;
  void OnPlaceDeviceWillBeRemoved(int place, int index) override;
  void OnPlaceDevicesSwapped(int place, int first, int second) override;

private:
  TSongContext* Song() const;

  mutable TMeterBlock mMeterBlock;
};

// The sample generator above a node (its first ancestor that is no list), or null.
TInstrumentSampleGenerator* GetOwningSampleGenerator(const TDocumentNode* node);
// Whether a device kind may go into a sample FX chain at all: no instrument-control kinds.
bool IsSampleFxChainDevice(const TDeviceDescription& description);
// The chain's index in its generator's chain list; -1 without one.
int GetSampleFxChainIndex(const TSampleFilterDeviceChain* chain);
