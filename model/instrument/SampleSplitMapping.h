#pragma once

// TSampleSplitMapping: one keyzone of the sample generator's split map.
// This form holds no members yet; files read into it keep nothing of the element.

#include "document/DocumentNode.h"

class TSampleSplitMapping : public TDocumentNode {
public:
  TSampleSplitMapping() { InitTypeName(); }
};
