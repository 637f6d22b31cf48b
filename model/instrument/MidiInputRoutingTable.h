#pragma once

// TMidiInputRoutingTable: which instrument and track receive which MIDI input; the song
// rebuilds it whole from its instruments' MIDI input properties.

#include "document/DocumentNode.h"

class TMidiInputRoutingTable : public TDocumentNode {
public:
  TMidiInputRoutingTable() { InitTypeName(); }
};
