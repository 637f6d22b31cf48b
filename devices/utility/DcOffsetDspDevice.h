#pragma once

// TDcOffsetDspDevice: the audio side of "DC Offset". While "Auto DC" is off, the offset ramp's
// value is added to every sample (gliding by 1/256 of the distance per sample at 44.1 kHz,
// jumping on playback start and wake-up); while it is on, a one-pole blocker with
// R = 1 - 2π·5 / rate removes the DC instead and the ramp stands still. The blocker keeps its
// double-precision state across rate changes and Auto DC switches; Reset clears it.
//
// The constructor sets the ramp up and registers it, puts the blocker at rest with the pole of
// the base's rate, then attaches the notifiers of "DC Offset" and "Auto DC". Audio role; allocates nothing after construction.

#include "dsp/DcBlocker.h"
#include "dsp/audio/Rampable.h"
#include "player/chains/DspDevice.h"

class TDcOffsetDevice;

class TDcOffsetDspDevice : public TDspDevice {
public:
  explicit TDcOffsetDspDevice(TDcOffsetDevice* document);

  void Process(float* left, float* right, int frames) override;
  void SetSampleRate(int rate) override;
  void Reset() override;

  const TRampable<float>& OffsetRamp() const { return mOffset; }
  const TDcBlocker& Blocker() const { return mBlocker; }
  bool AutoDc() const { return mAutoDc; }

private:
  void OnParameterChanged(TObservable* sender);

  TDcOffsetDevice* mpDcOffset;
  TRampable<float> mOffset;
  bool mAutoDc = false;
  TDcBlocker mBlocker{44100.0};
};
