#pragma once

// TSampleModulationDevice: the base of the devices of a modulation set. This form is a plain
// document node; the devices' parameters and domains come with the modulation devices.

#include "document/DocumentNode.h"

class TSampleModulationDevice : public TDocumentNode {
public:
  TSampleModulationDevice() { InitTypeName(); }
};
