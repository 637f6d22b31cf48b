#pragma once

// TInstrumentParameterMapping: one target that a macro drives. This form is the node that a
// macro's mapping list holds; the target's position and the curve come with the macros'
// parameter mappings.

#include "document/DocumentNode.h"

class TInstrumentParameterMapping : public TDocumentNode {
public:
  TInstrumentParameterMapping();
  ~TInstrumentParameterMapping() override;
};
