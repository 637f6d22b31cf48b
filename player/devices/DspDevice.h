#pragma once

// TDspDevice: the audio side of one document device in a device chain. The chain that owns it
// processes it; the playing song passes it the lines and ticks, asks it which other tracks it
// depends on and watches its send targets, modulation targets and latency.
//
// This form holds the document device and the operations the playing song calls, each doing
// nothing (or answering "none") until a device class overrides it. Audio thread, except
// construction and destruction.

#include "base/core/Ptr.h"
#include "document/Observable.h"
#include "dsp/audio/AudioObject.h"

#include <cstdint>
#include <memory_resource>
#include <vector>

class TFilterDevice;

class TDspDevice : public TAudioObject {
public:
  explicit TDspDevice(TFilterDevice* device);
  ~TDspDevice() override;

  // The document device it plays; null for a device without one.
  TFilterDevice* Document() const { return mpDocument.Get(); }

  // An upper bound of the dependency entries CollectLinkedTracks may visit below this device:
  // 0 for plain devices, the inner devices and their bounds for sub-chains.
  virtual int NestedDeviceCount() const { return 0; }
  // Send devices: told when the send targets change; null without.
  virtual TObservable* SendTargetsObservable() { return nullptr; }
  // Meta and side-chain devices: told when what they modulate or listen to changes; null
  // without.
  virtual TObservable* ModulationTargetsObservable() { return nullptr; }
  // Told when the device's latency changes.
  TObservableBang& LatencyObservable() { return mLatencyChanged; }
  // Appends the indices of the tracks the device takes signal from or controls, each once;
  // `visited` holds the meta devices already walked (so that loops end).
  virtual void CollectLinkedTracks(std::pmr::vector<TDspDevice*>& visited, std::pmr::vector<int32_t>& out) {}

  virtual void OnLine() {}
  virtual void OnTick() {}
  // The latency of the devices ahead of it in the chain, in samples.
  virtual void SetLatencyOffset(int samples) {}

private:
  TPtr<TFilterDevice> mpDocument;
  TObservableBang mLatencyChanged;
};
