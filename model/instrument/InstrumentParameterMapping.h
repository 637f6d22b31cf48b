#pragma once

// TInstrumentParameterMapping: a mapping of a macro onto a device parameter of the instrument.
// This form holds no members yet; files read into it keep nothing of the element.

#include "document/DocumentNode.h"

class TInstrumentParameterMapping : public TDocumentNode {
public:
  TInstrumentParameterMapping() { InitTypeName(); }
};
