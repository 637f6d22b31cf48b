/*
 * Maps a format code to its stored width; unknown codes count as 8 bits, so the width is never
 * zero.
 */
#include "formats/audio/SampleFormat.h"

int BitsPerSampleOfFormat(ESampleFormat sampleFormat) {
  switch (sampleFormat) {
    case kSampleFormatInt16:
      return 16;
    case kSampleFormatInt24:
      return 24;
    case kSampleFormatInt32:
    case kSampleFormatFloat32:
      return 32;
    case kSampleFormatFloat64:
      return 64;
    default:
      return 8;
  }
}
