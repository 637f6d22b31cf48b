/*
 * Converts colours to raw pixel values and back, choosing the channel layout by format code alone,
 * never by bit depth.
 */
#include "app/graphics/surface/PixelFormat.h"

TPixelFormat PixelFormatForBitDepth(int32_t bitDepth) {
  switch (bitDepth) {
    case 32:
      return {32, kPixelFormatBgra32};
    case 24:
      return {24, kPixelFormatBgr24};
    case 15:
      // The depth becomes 16 because the pixel fills two bytes; only the format code tells it from
      // RGB565.
      return {16, kPixelFormatRgb555};
    default:
      return {16, kPixelFormatRgb565};
  }
}

uint32_t NativeFromColorInFormat(const TPixelFormat& format, const TColor& colour) {
  // The mask stops an out-of-range channel spilling into its neighbour's bits; it wraps, so 256
  // becomes 0.
  const auto red = static_cast<uint32_t>(colour.mRed) & 0xFFu;
  const auto green = static_cast<uint32_t>(colour.mGreen) & 0xFFu;
  const auto blue = static_cast<uint32_t>(colour.mBlue) & 0xFFu;
  switch (format.mFormatCode) {
    case kPixelFormatRgb555:
      return ((red >> 3) << 10) | ((green >> 3) << 5) | (blue >> 3);
    case kPixelFormatRgb565:
      // For example, (255, 128, 8) packs as 31, 32 and 1, giving 0xFC01.
      return ((red >> 3) << 11) | ((green >> 2) << 5) | (blue >> 3);
    case kPixelFormatBgr24:
      return (red << 16) | (green << 8) | blue;
    case kPixelFormatBgra32:
    default:
      return 0xFF000000u | (red << 16) | (green << 8) | blue;
  }
}

TColor ColorFromNativeInFormat(const TPixelFormat& format, uint32_t native) {
  switch (format.mFormatCode) {
    case kPixelFormatRgb555:
      return TColor(int32_t((native >> 10) & 0x1Fu) << 3, int32_t((native >> 5) & 0x1Fu) << 3,
                    int32_t(native & 0x1Fu) << 3);
    case kPixelFormatRgb565:
      // Dropped low bits return as zeros: 0xFC01 gives (248, 128, 8), and white comes back as
      // (248, 252, 248).
      return TColor(int32_t((native >> 11) & 0x1Fu) << 3, int32_t((native >> 5) & 0x3Fu) << 2,
                    int32_t(native & 0x1Fu) << 3);
    case kPixelFormatBgr24:
    case kPixelFormatBgra32:
    default:
      // Any alpha byte in the top bits is ignored.
      return TColor(int32_t((native >> 16) & 0xFFu), int32_t((native >> 8) & 0xFFu), int32_t(native & 0xFFu));
  }
}
