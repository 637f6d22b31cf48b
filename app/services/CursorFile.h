#pragma once

// The reader of the skin's cursor files (".cur"): the cursor directory, the hotspot of the
// chosen entry and its image, 32-bit BGRA (alpha, or the AND mask when every alpha is 0) or
// 1-bit with its two-colour palette and AND mask. Of several entries the one whose width is
// nearest to 32 pixels is taken (the first of equally near ones).
//
// Cursor files are outside input: every length and offset is checked against the bytes, and a
// file is refused when any reaches past them, when the image is 0 or more than 256 pixels wide
// or high, or when it holds another kind of image (compressed, PNG, other bit depths). 1-bit
// pixels that invert the screen have no counterpart in a colour cursor and show black.

#include <cstddef>
#include <cstdint>
#include <vector>

struct TCursorImage {
  int mWidth = 0;
  int mHeight = 0;
  // Inside the image (a hotspot beyond it is moved onto its last column or row).
  int mHotspotX = 0;
  int mHotspotY = 0;
  // Premultiplied ARGB (alpha in the top byte), the top row first.
  std::vector<uint32_t> mPixels;
};

// False (and the image left empty) when the bytes are no cursor file this reader takes.
bool ReadCursorFile(const uint8_t* data, std::size_t size, TCursorImage& image);
