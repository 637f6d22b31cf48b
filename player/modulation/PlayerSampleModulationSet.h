#pragma once

// TPlayerSampleModulationSet: the audio side of one modulation set of an instrument's sample
// generator. It mirrors the document's device list as audio-side devices in document order (the
// mixer first) and the set's filter type and filter bank version; every voice playing a sample
// of the set reads these and keeps its own running state (TPlayerSampleModulationState).
//
// The device list follows the document's insertions, removals and swaps at once (Audio role,
// between blocks); devices that voices still hold stay alive through their counted references.
// A document device of a kind without an audio side adds nothing. The audio side of an inserted
// device is made on the editing thread when the insertion is told (it reads the document there)
// and linked in on the Audio role, so that following an insertion allocates nothing there; the
// song's voices get room for the set's processors there too (ModulationSlotStock.h), before the
// Audio role sees the device.

#include "base/core/Ptr.h"
#include "base/threads/PendingCommandList.h"
#include "dsp/audio/AudioObject.h"
#include "dsp/audio/AudioValue.h"

#include <vector>

class TPlayerInstrumentSampleGenerator;
class TPlayerSampleMixerModulationDevice;
class TPlayerSampleModulationDevice;
class TPlayerVoiceContext;
class TSampleModulationDevice;
class TSampleModulationSet;

class TPlayerSampleModulationSet : public TAudioObject {
public:
  TPlayerSampleModulationSet(TPlayerVoiceContext* context, TPlayerInstrumentSampleGenerator* generator,
                             TSampleModulationSet* document);
  ~TPlayerSampleModulationSet() override;

  TSampleModulationSet& Document() const { return *mpDocument; }
  // Null for a set outside a generator (previews, tests).
  TPlayerInstrumentSampleGenerator* Generator() const { return mpGenerator; }
  // The song that plays the set; null with the generator.
  TPlayerVoiceContext* Context() const { return mpContext; }

  int DeviceCount() const { return static_cast<int>(mDevices.size()); }
  TPlayerSampleModulationDevice* Device(int index) const { return mDevices[static_cast<std::size_t>(index)].Get(); }
  // The first device when it is the mixer; null for a set read without one.
  TPlayerSampleMixerModulationDevice* Mixer() const;
  // 0: no filter.
  int FilterType() const { return mFilterType; }
  // 1, 2 or 3.
  int FilterBankVersion() const { return mFilterBankVersion; }

  // The audio side of the document device, inserted at the index (clamped into the list).
  void InsertDevice(TSampleModulationDevice* device, int index);

private:
  // Asks the song's modulation slot stock for room for the document's processors in every
  // voice (off the audio thread).
  void EnsureVoiceRoom();
  void OnDeviceInsertedPrepare(TObservable* sender, int code);
  void OnDeviceInserted(TObservable* sender, int code);
  void LinkDevice(TPtr<TPlayerSampleModulationDevice> device, int index);
  void OnDeviceRemoved(TObservable* sender, int code);
  void OnDevicesSwapped(TObservable* sender, int code);

  TPlayerVoiceContext* mpContext;
  TPlayerInstrumentSampleGenerator* mpGenerator;
  TPtr<TSampleModulationSet> mpDocument;
  std::vector<TPtr<TPlayerSampleModulationDevice>> mDevices;
  // The audio sides the editing thread made for insertions, keyed by their events.
  TPendingCommandList mPreparedDevices;
  TAudioValue<int> mFilterType;
  TAudioValue<int> mFilterBankVersion;
};
