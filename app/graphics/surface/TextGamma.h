#pragma once

// The text gamma table: coverage curves that anti-aliased text and shapes are drawn with, so
// that light colours on dark ground get boosted coverage ((i/1024)^0.65) and dark colours
// reduced coverage ((i/1024)^1.25). 1025 entries, entry i for coverage i/1024. Built once on
// first use; the tables live for the process and are only read afterwards.

#include "base/values/Color.h"

inline constexpr int kTextGammaTableSize = 1025;

// The light table when ((r + g + b) div 3) / 255 is above 0.3, else the dark table.
const float* TextGammaTable(const TColor& colour);
