#pragma once

// TReverb2DspDevice: the audio side of the "reVoduri": the left buffer through the left
// TVelkoVerb engine (side 0), the right one through the right engine (side 1). A quality
// change or a new rate clears both; Duration, LP Filter and the gains act at the next sample;
// Predelay moves the pre-delay's write position without clearing. Processes while its input
// or its own output shows signal (a block whose output sums beyond +-2.5, or to no number).
//
// Audio role: the document's notifications and every processing call.

#include "base/core/Ptr.h"
#include "player/chains/DspDevice.h"

class TReverb2Device;
class TVelkoVerb;

class TReverb2DspDevice : public TDspDevice {
public:
  explicit TReverb2DspDevice(TReverb2Device* document);
  ~TReverb2DspDevice() override;

  void Process(float* left, float* right, int frames) override;
  void SetSampleRate(int rate) override;
  void Reset() override;

  // Whole milliseconds, limited to the parameter's 0 .. 249.
  void SetPredelay(int ms);
  void SetDryGain(float gain);
  void SetWetGain(float gain);

  // The engines, for the device's tests.
  const TVelkoVerb& LeftEngine() const { return *mpLeft; }
  const TVelkoVerb& RightEngine() const { return *mpRight; }

private:
  void OnParameterChanged(TObservable* sender);

  TReverb2Device* mpReverb;
  TPtr<TVelkoVerb> mpLeft;
  TPtr<TVelkoVerb> mpRight;
};
