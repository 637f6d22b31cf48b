#pragma once

// TSendDspDevice: the audio side of the "#Send" device: the multi-send base with its one slot.

#include "player/routing/MultiSendDspDevice.h"

class TSendDevice;

class TSendDspDevice : public TMultiSendDspDevice {
public:
  explicit TSendDspDevice(TSendDevice* document);
};

// The audio device factory's creator for send documents: the device follows its document's
// output from the start.
TDspDevice* CreateSendDspDevice(TFilterDevice* document, int flag);
