#pragma once

// FindOwningInstrument, declared apart from the instrument (KorvaneInstrument.cpp defines it),
// so that the parts inside an instrument that only hand on the instrument above them (its global
// properties, macros and mappings) do not include the instrument that holds them.

class TDocumentNode;
class TKorvaneInstrument;

// The instrument above a node, walking up its parents past document lists; null when there is
// none.
TKorvaneInstrument* FindOwningInstrument(const TDocumentNode* node);
