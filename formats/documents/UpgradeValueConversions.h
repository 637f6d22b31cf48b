#pragma once

// The value conversions of document upgrade steps: each turns the text of an old value into
// the text of the new one and never fails. Texts are read and written in the "C" forms of the
// number formatting ("%d", "%g", "%lg"; floats written with "%.9g", doubles with "%.17lg", so
// 0, 0.5 and 1 come out as "0.0", "0.5" and "1.0"); booleans are "true", "yes", "1" and "false",
// "no", "0" in any letter case. Each comment says what becomes of a text that does not parse.

#include "base/text/String.h"

// "false" for a true value, "true" for a false one; unparsable counts as true.
void InvertBoolText(TString& result, const TString& text);
// "1.0" for true, "0.0" for false; unparsable (a number such as "1.0" too) stays.
void BoolTextToParameterValue(TString& result, const TString& text);
// "ParameterBag" for true, "VstChunk" for false; unparsable counts as true.
void ByteBagFlagToChunkType(TString& result, const TString& text);
// "Chunk" for exactly "VstChunk"; anything else stays.
void VstChunkToChunk(TString& result, const TString& text);
// Milliseconds 0..1000 to sqrt(v / 1000) in single precision; not above 0 (and unparsable)
// gives "0.0".
void ChorusDelayToNormalized(TString& result, const TString& text);
// 2 "Relative signed bit", 3 "Relative bin offset", 4 "Relative signed bit 2", 5 "Relative
// two's comp", anything else (unparsable too) "Absolute 7 bit".
void MidiModeToControllerMode(TString& result, const TString& text);
// Hertz 32..11037 to log10(99 x + 1) / 2 with x = (v - 32) / 11005; x not above 0 gives "0.0",
// no upper clamp; unparsable stays.
void CombFrequencyToNormalized(TString& result, const TString& text);
// "1" for true, "2" for false; unparsable stays.
void UseOldFiltersToFilterBankVersion(TString& result, const TString& text);
// Hertz to log10(99 x + 1) / 2 with x = (v - 45/32768) / (460755/32768) clamped to 0..1;
// unparsable stays.
void LfoFrequencyToNormalized(TString& result, const TString& text);
// 48 - n; unparsable counts as 48: "0".
void BaseNoteToTranspose(TString& result, const TString& text);
// "Keymap" for true, "Off" for false; unparsable counts as true.
void MappingsEnabledToPlaybackMode(TString& result, const TString& text);
// n - 1 and n + 1; unparsable stays.
void DecrementIntText(TString& result, const TString& text);
void IncrementIntText(TString& result, const TString& text);
// Times to the cube root of t / 30720, t / 4096 and t / 16384 (the power is the double nearest
// to one third); unparsable stays. A negative time gives "0.0": its power is no number, which
// must not reach the audio side.
void AhdsrTimeToNormalized(TString& result, const TString& text);
void LfoDelayToNormalized(TString& result, const TString& text);
void FaderTimeToNormalized(TString& result, const TString& text);
