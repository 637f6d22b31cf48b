#pragma once

// The computer-keyboard piano: the letter rows of the keyboard play notes, by the keys'
// physical positions. The lower row starts at offset 0 (Z C, S C#, X D, ... M B, then Comma,
// L, Period, Semicolon and Slash continue into the next octave); the upper row starts at 12
// (Q C, 2 C#, W D, ... U B, then I, 9, O, 0, P, [, = and ]). A key binding document with the
// note-keys flag clears bindings on these keys.

#include <cstdint>

class TKeyboardKey;

// The note offset of the key, or -1 for a key with modifiers and a key that plays no note.
int32_t KeyToPianoNote(const TKeyboardKey& key);
