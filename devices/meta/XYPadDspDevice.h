#pragma once

// TXYPadDspDevice: the audio side of the "*XY Pad": output 0 curves X, output 1 Y; a change of
// either axis sends both (X first), as TMetaOutputDspDevice says.
//
// Audio role; sends allocate nothing.

#include "devices/meta/MetaOutputDspDevice.h"

class TXYPadDevice;

class TXYPadDspDevice : public TMetaOutputDspDevice {
public:
  explicit TXYPadDspDevice(TXYPadDevice* document);

private:
  float OutputInput(int output) const override { return output == 0 ? mX : mY; }
  void OnXChanged(TObservable* sender, int code);
  void OnYChanged(TObservable* sender, int code);

  TXYPadDevice* mpPad;
  float mX = 0.5f;
  float mY = 0.5f;
};
