#pragma once

// TSampleModulationSet: a modulation set of an instrument's sample generator.

#include "document/DocumentNode.h"

class TSampleModulationSet : public TDocumentNode {
public:
  TSampleModulationSet() { InitTypeName(); }
};
