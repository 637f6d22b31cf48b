#pragma once

// Conversions between stored samples and the program's float samples at full scale
// +-32768, sample by sample and as stereo and mono block converters. The hardware outputs of
// the audio device layer call the interleaving writers directly to fill device buffers, with
// an optional rectangular dither on the 8- and 16-bit ones; audio files are written without.
//
// Reading: unsigned 8-bit (v - 128) * 256, signed 8-bit v * 256, 16-bit v, 24-bit the value
// divided by 256, 32-bit integers and floats scaled to +-32768 and clamped to
// [-32768, 32767]. Writing truncates toward zero and clips: 8- and 16-bit at [-32768, 32767]
// (so +32768 stays the largest value instead of wrapping to the smallest), 24- and 32-bit at
// the 32-bit integer range, floats at [-1, 1].
//
// All converters run on any thread, the audio thread included: they allocate nothing and a
// count of 0 or less does nothing. The dither steps the process-wide random seed
// (base/system/RandomSeed.h) without a lock.

#include <cstdint>

// ---- stored -> float, one sample

inline float ClampReadSample(double value) {
  return static_cast<float>(value >= 32767.0 ? 32767.0 : (value > -32768.0 ? value : -32768.0));
}

inline float Unsigned8ToSample(uint8_t value) { return static_cast<float>((static_cast<int>(value) - 128) * 256); }
inline float Signed8ToSample(uint8_t value) { return static_cast<float>(static_cast<int8_t>(value) * 256); }
inline float Int16ToSample(int16_t value) { return static_cast<float>(value); }
// The three bytes go into the top of a 32-bit integer and scale like a 32-bit sample, which
// never needs the clamp.
inline float Int24ToSample(const uint8_t* bytes) {
  const int32_t value = static_cast<int32_t>((static_cast<uint32_t>(bytes[0]) << 8) |
                                             (static_cast<uint32_t>(bytes[1]) << 16) |
                                             (static_cast<uint32_t>(bytes[2]) << 24));
  return static_cast<float>(static_cast<double>(value) * (1.0 / 2147483648.0) * 32768.0);
}
// Converted to float before the clamp: 2147483647 rounds to 32768 and is clamped to 32767.
inline float Int32ToSample(int32_t value) {
  const float sample = static_cast<float>(static_cast<double>(value) * (1.0 / 2147483648.0) * 32768.0);
  return sample >= 32767.0f ? 32767.0f : (sample > -32768.0f ? sample : -32768.0f);
}
inline float Float32ToSample(float value) { return ClampReadSample(static_cast<double>(value) * 32768.0); }
inline float Float64ToSample(double value) { return ClampReadSample(value * 32768.0); }

// ---- float -> stored, one sample

// The truncated sample, clipped to the 16-bit range.
inline int32_t ClippedInt16(float sample) {
  return sample >= 32767.0f ? 32767 : (sample > -32768.0f ? static_cast<int32_t>(sample) : -32768);
}
inline uint8_t SampleToUnsigned8(float sample) { return static_cast<uint8_t>((ClippedInt16(sample) >> 8) + 128); }
inline uint8_t SampleToSigned8(float sample) { return static_cast<uint8_t>(ClippedInt16(sample) >> 8); }
inline int16_t SampleToInt16(float sample) { return static_cast<int16_t>(ClippedInt16(sample)); }
// The sample at the 32-bit integer scale (x * 2^31 / 2^15, in double), clipped.
inline int32_t SampleToInt32(float sample) {
  const double scaled = static_cast<double>(sample) * 2147483648.0 * (1.0 / 32768.0);
  return scaled >= 2147483647.0 ? INT32_MAX : (scaled > -2147483648.0 ? static_cast<int32_t>(scaled) : INT32_MIN);
}
// The top three bytes of the 32-bit value, least significant first.
inline void SampleToInt24(float sample, uint8_t* bytes) {
  const uint32_t value = static_cast<uint32_t>(SampleToInt32(sample));
  bytes[0] = static_cast<uint8_t>(value >> 8);
  bytes[1] = static_cast<uint8_t>(value >> 16);
  bytes[2] = static_cast<uint8_t>(value >> 24);
}
inline float SampleToFloat32(float sample) {
  const double scaled = static_cast<double>(sample) * (1.0 / 32768.0);
  return static_cast<float>(scaled >= 1.0 ? 1.0 : (scaled > -1.0 ? scaled : -1.0));
}

// ---- block converters: interleaving writers (left and right may be the same buffer)

void InterleaveToUnsigned8(const float* left, const float* right, uint8_t* destination, int frames, bool dither);
void InterleaveToInt16(const float* left, const float* right, int16_t* destination, int frames, bool dither);
void InterleaveToInt24(const float* left, const float* right, uint8_t* destination, int frames);
void InterleaveToInt32(const float* left, const float* right, int32_t* destination, int frames);
void InterleaveToFloat32(const float* left, const float* right, float* destination, int frames);

// ---- block converters: mono and de-interleaving readers

void Int24ToFloat(const uint8_t* source, float* destination, int frames);
void DeinterleaveInt24(const uint8_t* source, float* left, float* right, int frames);
void Int32ToFloat(const int32_t* source, float* destination, int frames);
void DeinterleaveInt32(const int32_t* source, float* left, float* right, int frames);
void Float32ToFloat(const float* source, float* destination, int frames);
void DeinterleaveFloat32(const float* source, float* left, float* right, int frames);
void Float64ToFloat(const double* source, float* destination, int frames);
