#pragma once

// Note numbers as note names with octave and back: 0 is "C-0", 61 "C#5", 119 "B-9" (twelve
// semitones per octave, sharps only). Shared by the note converters and the filter converters
// that show a frequency as a note.

#include "base/values/Range.h"

class TString;

// The pitch-class names, indexed by note modulo 12: with dash ("C-", "C#", … "B-") as the
// note texts show them, and plain ("C", "C#", … "B") as the scale keys and typed texts use them.
const char* DashedNoteName(int pitchClass);
const char* PlainNoteName(int pitchClass);

// offValue gives "OFF"; -1 gives "---" and any other negative note "???"; a note inside
// validRange (both ends included) its dashed name and octave; anything else "???".
TString NoteNumberToText(int note, const TRange<int>& validRange, int offValue);
// The same for a whole-number note held as a float (compared as a float with offValue and the
// range's ends).
TString NoteNumberToText(float note, const TRange<float>& validRange, float offValue);

// Tabs count as blanks and white space at both ends is dropped; "off" (any case) gives offValue.
// Otherwise the first name the text begins with (any case; the dashed names first, then the
// plain ones, each from C to B) decides, and the rest must read as an octave with "%d":
// "c#4" and "C#4" give 49, "C4" and "C-4" 48, "G#-1" -4; "Db4" and "H4" fail. The note is not
// checked against any range, but a note beyond the int range fails. On false `note` is
// untouched.
bool NoteTextToNumber(int& note, const TString& text, int offValue);
bool NoteTextToNumber(float& note, const TString& text, float offValue);
