#pragma once

// TInstrumentPhraseMapping: the key and velocity range over which an instrument plays a phrase.
// This form holds no members yet; files read into it keep nothing of the element.

#include "document/DocumentNode.h"

class TInstrumentPhraseMapping : public TDocumentNode {
public:
  TInstrumentPhraseMapping() { InitTypeName(); }
};
