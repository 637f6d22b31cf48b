#pragma once

// TVivuzDspDevice: the audio side of the "*Vivuz": its nine outputs all curve the one "Input",
// as TMetaOutputDspDevice says.
//
// Audio role; sends allocate nothing.

#include "devices/meta/MetaOutputDspDevice.h"

class TVivuzDevice;

class TVivuzDspDevice : public TMetaOutputDspDevice {
public:
  explicit TVivuzDspDevice(TVivuzDevice* document);

private:
  float OutputInput(int) const override { return mInput; }
  void OnInputChanged(TObservable* sender, int code);

  TVivuzDevice* mpVivuz;
  float mInput = 0.0f;
};
