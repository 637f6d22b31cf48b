#pragma once

// TInstrumentPhraseScriptDevice: the document side of a phrase's script. This form holds no
// members yet.

#include "document/DocumentNode.h"

class TInstrumentPhraseScriptDevice : public TDocumentNode {
public:
  TInstrumentPhraseScriptDevice() { InitTypeName(); }
};
