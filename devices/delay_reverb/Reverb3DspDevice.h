#pragma once

// TReverb3DspDevice: the audio side of the "ruRozera 2": maps the document's nine parameters
// into its TVelkoVerb2 and runs it in place. Asleep after two seconds of silence; a block whose
// output sums beyond +-2.5, or to no number, counts as output. Not processed while bypassed.
//
// Audio role: the document's notifications, the rate changes and every processing call. The
// engine's buffers are sized with the device and on a rate change only.

#include "base/core/Ptr.h"
#include "player/chains/DspDevice.h"

class TReverb3Device;
class TVelkoVerb2;

class TReverb3DspDevice : public TDspDevice {
public:
  explicit TReverb3DspDevice(TReverb3Device* document);
  ~TReverb3DspDevice() override;

  void Process(float* left, float* right, int frames) override;
  void SetSampleRate(int rate) override;
  void Reset() override;

  // The engine, for the device's tests.
  TVelkoVerb2& Engine() const { return *mpEngine; }

private:
  void OnParameterChanged(TObservable* sender);

  TReverb3Device* mpReverb;
  TPtr<TVelkoVerb2> mpEngine;
};
