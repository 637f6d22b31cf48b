#pragma once

// The texts a VST 2.4 effect and its host hand each other: zero-terminated UTF-8 in buffers of
// a size the opcode fixes. The effect and its editor read and write them alike.

#include "base/text/String.h"

// The UTF-8 bytes of the text in a buffer of `size` bytes: cut at a whole character to at most
// size - 1 bytes, zero-terminated.
void CopyVstText(const TString& text, char* buffer, int size);
// At most `limit` bytes of a zero-terminated UTF-8 text.
TString ReadVstText(const char* text, int limit);
