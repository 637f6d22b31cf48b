#pragma once

// TReverbDspDevice: the audio side of the "Reverb": maps the document's parameters into its
// TReverbImpl and runs it in place. Processes while its input or its own output shows signal
// (a block whose output sums beyond +-2.5, or to no number, counts as output).
//
// Audio role: the document's notifications and every processing call. The room is allocated
// once with the device; nothing allocates afterwards.

#include "base/core/Ptr.h"
#include "player/chains/DspDevice.h"

class TReverbDevice;
class TReverbImpl;

class TReverbDspDevice : public TDspDevice {
public:
  explicit TReverbDspDevice(TReverbDevice* document);
  ~TReverbDspDevice() override;

  void Process(float* left, float* right, int frames) override;
  void Reset() override;

  // The room, for the device's tests.
  const TReverbImpl& Impl() const { return *mpImpl; }

private:
  void OnParameterChanged(TObservable* sender);

  TReverbDevice* mpReverb;
  TPtr<TReverbImpl> mpImpl;
};
