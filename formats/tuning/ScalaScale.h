#pragma once

// Scala scale files (".scl"): the text form in which tunings are exchanged.
//
// A scale is the list of frequency ratios of degrees 1 to n relative to degree 0, whose own
// ratio 1 is implicit; the last ratio is the period (2 for a scale that repeats at the
// octave). A pitch line that cannot be read gives the ratio -1: it still counts as an entry,
// so that the file's own count stays the check of its shape.
//
// A file is: comment lines starting with '!' (anywhere, after white space), a description
// line (the first line that is no comment, blank or not), the count of pitches on the next
// non-blank line, and one pitch per non-blank line after it, either cents (the first field
// holds a '.') or a ratio "n/d" or a plain integer "n"; text behind the pitch ("3/2 fifth",
// "2 ! octave") is ignored.

#include <vector>

class TString;

using TScaleRatios = std::vector<double>;

// The scale of the file. Every failure throws TReadableException: "Failed to open scale file
// '<path>' for reading.", "Failed to read scale file. Scale entry contains an invalid size.",
// "Failed to read scale file. No scale entries present in file." and "Failed to read scale
// file. Mismatch in scale count and actual scales in file.".
TScaleRatios ReadScaleFile(const TString& path);

// The ratio of one pitch line, or -1 when it cannot be read.
double ParseScalePitch(const TString& line);

// Twelve-tone equal temperament: 2^(i/12) for i = 1 .. 12.
TScaleRatios EqualTemperedScale();
