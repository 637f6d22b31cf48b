#pragma once

// TInstrumentPluginRouting: one row of the plug-in generator's routing of MIDI channels to plug-in outputs.
// This form holds no members yet; files read into it keep nothing of the element.

#include "document/DocumentNode.h"

class TInstrumentPluginRouting : public TDocumentNode {
public:
  TInstrumentPluginRouting() { InitTypeName(); }
};
