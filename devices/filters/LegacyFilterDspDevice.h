#pragma once

// TLegacyFilterDspDevice<TBank>: the audio side shared by the first two generations of the basic
// filter ("Filter" with TFilterBank1, "Filter 2" with TFilterBank2): one bank per channel,
// filtered in place, with a cutoff and a resonance ramp (cutoff first in the ramp list; both
// jump to their targets when playback starts and when the device wakes). The ramps' coefficient
// is the Inertia value: one step covers that fraction of the distance at 44.1 kHz, the same
// time in seconds at other rates.
//
// While neither ramp moves each bank filters its whole block with the ramps' values; otherwise
// the left bank advances the device's ramps frame by frame and the right bank copies of them
// taken before, so both channels see the same sequence of values.
//
// Audio role; nothing allocates after construction.

#include "base/core/Ptr.h"
#include "dsp/audio/Rampable.h"
#include "player/chains/DspDevice.h"

class TFilterDeviceParameter;

template <class TBank>
class TLegacyFilterDspDevice : public TDspDevice {
public:
  ~TLegacyFilterDspDevice() override;

  void Process(float* left, float* right, int frames) override;
  // Clears both banks' state; kinds, limit flag and ramps stay.
  void Reset() override;

  const TRampable<float>& CutoffRamp() const { return mCutoff; }
  const TRampable<float>& ResonanceRamp() const { return mResonance; }
  TBank& LeftBank() const { return *mpLeft; }
  TBank& RightBank() const { return *mpRight; }

protected:
  TLegacyFilterDspDevice(TFilterDevice* document, TSleepMode sleepMode);

  // Follows the cutoff, resonance or inertia value when one of them is the sender (a ramp's
  // target, or both ramps' coefficient); false for any other sender.
  bool FollowRampParameter(TObservable* sender, TFilterDeviceParameter& cutoff,
                           TFilterDeviceParameter& resonance, TFilterDeviceParameter& inertia);
  void SetInertia(float coefficient);

  TRampable<float> mCutoff;
  TRampable<float> mResonance;
  TPtr<TBank> mpLeft;
  TPtr<TBank> mpRight;
};

class TFilterBank1;
class TFilterBank2;
extern template class TLegacyFilterDspDevice<TFilterBank1>;
extern template class TLegacyFilterDspDevice<TFilterBank2>;
