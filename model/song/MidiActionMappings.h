#pragma once

// TMidiActionMappings: the song's bindings of MIDI messages to script actions.

#include "document/DocumentNode.h"

class TMidiActionMappings : public TDocumentNode {
public:
  TMidiActionMappings() { InitTypeName(); }
};
