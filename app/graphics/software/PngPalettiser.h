#pragma once

// The PNG palettiser: turns a true-colour PNG into an 8-bit palettised one with transparency,
// for surfaces saved as palettised PNGs (small screenshots for the web and the manual).
//
// The source is decoded with libpng into 8-bit RGBA, a 256-colour palette is learnt with the
// NeuQuant neural-network quantiser in its four-channel form (red, green, blue and alpha
// together), every pixel is mapped to its nearest entry and the result is encoded again.
// Translucent entries take the lowest palette indices so that the tRNS chunk stays short.
//
// The whole result is encoded in memory before the destination is opened: a failure leaves
// the destination (the source itself, when both paths are the same) as it was.
//
// Failures are TReadableException texts ("Cannot open file for reading", "Failed to read the
// source PNG image for conversion.", "Can not open access the PNG dest file for writing.",
// "Can not open the PNG dest file for writing.", "Failed to write the PNG image.",
// "Libpng error: '%s'") or TOutOfMemoryException.

#include "base/text/String.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Converts the PNG file at sourcePath into a palettised PNG at destinationPath (the same path
// converts in place). Fills SetPngPalettiser at graphics start-up.
void ConvertPngToPalette(const TString& sourcePath, const TString& destinationPath);

// The same conversion from encoded bytes to encoded bytes. Sources with more than maxPixels
// pixels are refused like unreadable ones (the fuzz target keeps its memory bounded).
std::vector<uint8_t> ConvertPngBytesToPalette(const uint8_t* bytes, std::size_t size,
                                              uint64_t maxPixels = UINT64_C(1) << 28);

// How many pixels the quantiser skips per sample: one in min(pixels / 262144 + 1, 10).
int PngQuantiserSampleFactor(uint64_t pixelCount);
