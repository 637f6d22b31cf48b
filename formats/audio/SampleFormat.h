#pragma once

// Sample format codes: how raw frames are stored, wherever they are exchanged. The numbers
// are the stored ones.
enum ESampleFormat : int {
  kSampleFormatUnsigned8 = 0,  // silence at 128
  kSampleFormatSigned8 = 1,
  kSampleFormatInt16 = 2,
  kSampleFormatInt24 = 3,  // 3 bytes, least significant first
  kSampleFormatInt32 = 4,
  kSampleFormatFloat32 = 5,
  kSampleFormatFloat64 = 6,
};

// 2 -> 16, 3 -> 24, 4 and 5 -> 32, 6 -> 64, every other code -> 8.
int BitsPerSampleOfFormat(ESampleFormat sampleFormat);
inline int BytesPerSampleOfFormat(ESampleFormat sampleFormat) { return BitsPerSampleOfFormat(sampleFormat) / 8; }
