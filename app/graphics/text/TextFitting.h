#pragma once

// Texts shortened to a pixel width, for views that show names, paths and values in a fixed
// space. A text fits when its measured width (TFont::TextWidth without a surface: the widest
// line) is strictly less than the maximum width; widths are the font's logical pixels.
//
//   AbbreviateTextToWidth     "Instrument name"        ->  "Instrum."
//   AbbreviatePathToWidth     "/home/user/a/kick.wav"  ->  "/ho...a/kick.wav"
//   AbbreviateLeadingComponentsToWidth, '/'  "a/b/c/name"  ->  ".../c/name"
//
// The dot rule of AbbreviateTextToWidth: a cut text of 5 or more characters ends its last two
// in one ".", of 3 or 4 its last one, and 2 or fewer keep what fitted. The separator of the
// path functions is the caller's ('/' for paths of this system).
//
// The overloads with a font role measure with the graph port's font of that role; without a
// graph port or font nothing can be measured and the text comes back unchanged.
//
// GUI thread only (the fonts are).

#include "base/text/String.h"

class TFont;

TString AbbreviateTextToWidth(const TString& text, int maxWidth, TFont& font);
TString AbbreviateTextToWidth(const TString& text, int maxWidth, int fontRole);

// The longest prefix of the text from the start index that fits, without dots.
TString FitTextToWidth(const TString& text, int startIndex, int maxWidth, TFont& font);
TString FitTextToWidth(const TString& text, int startIndex, int maxWidth, int fontRole);

// Cuts a path in its middle: its first three characters, "..." and as much of its end as
// fits. A text of fewer than three characters gives an empty text.
TString AbbreviatePathToWidth(const TString& text, int maxWidth, TFont& font);
TString AbbreviatePathToWidth(const TString& text, int maxWidth, int fontRole);

// Drops leading components: "..." + separator + the last components that fit; when even the
// last one does not fit, that text cut at its end with dots.
TString AbbreviateLeadingComponentsToWidth(const TString& text, char16_t separator, int maxWidth,
                                           TFont& font);
TString AbbreviateLeadingComponentsToWidth(const TString& text, char16_t separator, int maxWidth,
                                           int fontRole);
