#pragma once

// TSubChainDeviceMacroMapping: where a sub-chain device's macro reaches a parameter inside its inner chains.
// This form holds no members yet; files read into it keep nothing of the element.

#include "document/DocumentNode.h"

class TSubChainDeviceMacroMapping : public TDocumentNode {
public:
  TSubChainDeviceMacroMapping() { InitTypeName(); }
};
