#pragma once

// The parameter index shift of documents from before every device got its "IsActive"
// parameter at index 0: stored parameter indices of links into devices move up by one.
//
// This form shifts what the instrument model holds: the mappings of the eight macros. Links
// of meta devices and macros of sub-chain devices inside the sample effect chains join it
// with those devices.

class TKorvaneInstrument;

void ShiftLegacyInstrumentLinkIndices(TKorvaneInstrument& instrument);
