#pragma once

// TInstrumentPhrase: a phrase of an instrument, lines of note data that a note plays.

#include "document/DocumentNode.h"

class TInstrumentPhrase : public TDocumentNode {
public:
  TInstrumentPhrase() { InitTypeName(); }
};
