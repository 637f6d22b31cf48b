/*
 * Converts blocks between separate float channels and stored samples, leaving the scaling and
 * clipping of each value to the one-sample functions in the header. Most writers share one
 * interleaving loop that takes the store step as a callable; whole-value readers share two loops
 * that take the conversion as a template argument. The 24-bit converters have their own loops
 * because their samples are three loose bytes. Stereo buffers hold two samples per frame, left
 * first.
 */
#include "formats/audio/SampleConversion.h"

#include "base/system/RandomSeed.h"

namespace {

// Rectangular noise of one step of the 16-bit scale, added before the truncation: uniform in
// [0, 1] from the local seed, less 0.5 after the addition.
inline float Dithered(float sample, uint32_t& seed) {
  // The caller's seed advances with each call, so left and right get successive noise values even
  // when both channels are the same buffer.
  seed = NextRandomSeed(seed);
  const float noise = static_cast<float>(static_cast<double>(seed) * (1.0 / 2147483647.0));
  return sample + noise - 0.5f;
}

template <class TWrite>
void InterleaveWithDither(const float* left, const float* right, int frames, bool dither, TWrite write) {
  if (frames <= 0) {
    return;
  }
  if (!dither) {
    for (int i = 0; i < frames; ++i) {
      write(2 * i, left[i]);
      write(2 * i + 1, right[i]);
    }
    return;
  }
  // The shared seed is read once, stepped twice per frame in a local copy and stored back after
  // the loop, so a later block carries on from there instead of repeating the noise.
  uint32_t seed = RandomSeed();
  for (int i = 0; i < frames; ++i) {
    write(2 * i, Dithered(left[i], seed));
    write(2 * i + 1, Dithered(right[i], seed));
  }
  SetRandomSeed(seed);
}

// The mono and de-interleaving readers of the formats stored as whole values, by their
// one-sample conversion.
template <class TStored, float (*ToSample)(TStored)>
void StoredToFloat(const TStored* source, float* destination, int frames) {
  for (int i = 0; i < frames; ++i) {
    destination[i] = ToSample(source[i]);
  }
}

template <class TStored, float (*ToSample)(TStored)>
void DeinterleaveStored(const TStored* source, float* left, float* right, int frames) {
  for (int i = 0; i < frames; ++i) {
    left[i] = ToSample(source[2 * i]);
    right[i] = ToSample(source[2 * i + 1]);
  }
}

}  // namespace

// Without dither, 1000 is stored as (1000 >> 8) + 128 = 131, and -1 as 127 because the shift
// rounds down.
void InterleaveToUnsigned8(const float* left, const float* right, uint8_t* destination, int frames, bool dither) {
  InterleaveWithDither(left, right, frames, dither,
                       [destination](int index, float sample) { destination[index] = SampleToUnsigned8(sample); });
}

void InterleaveToInt16(const float* left, const float* right, int16_t* destination, int frames, bool dither) {
  InterleaveWithDither(left, right, frames, dither,
                       [destination](int index, float sample) { destination[index] = SampleToInt16(sample); });
}

// A frame takes six bytes, the right sample starting at the fourth. A sample of 1.0 is 65536 at
// the 32-bit scale and is stored as the bytes 0, 1, 0.
void InterleaveToInt24(const float* left, const float* right, uint8_t* destination, int frames) {
  for (int i = 0; i < frames; ++i) {
    SampleToInt24(left[i], destination + 6 * i);
    SampleToInt24(right[i], destination + 6 * i + 3);
  }
}

void InterleaveToInt32(const float* left, const float* right, int32_t* destination, int frames) {
  InterleaveWithDither(left, right, frames, false,
                       [destination](int index, float sample) { destination[index] = SampleToInt32(sample); });
}

// 16384 becomes 0.5 and 40000 is clipped to 1.
void InterleaveToFloat32(const float* left, const float* right, float* destination, int frames) {
  InterleaveWithDither(left, right, frames, false,
                       [destination](int index, float sample) { destination[index] = SampleToFloat32(sample); });
}

// The bytes 0, 1, 0 read back as 1.0, the reverse of the 24-bit writer.
void Int24ToFloat(const uint8_t* source, float* destination, int frames) {
  for (int i = 0; i < frames; ++i) {
    destination[i] = Int24ToSample(source + 3 * i);
  }
}

void DeinterleaveInt24(const uint8_t* source, float* left, float* right, int frames) {
  for (int i = 0; i < frames; ++i) {
    left[i] = Int24ToSample(source + 6 * i);
    right[i] = Int24ToSample(source + 6 * i + 3);
  }
}

void Int32ToFloat(const int32_t* source, float* destination, int frames) {
  StoredToFloat<int32_t, Int32ToSample>(source, destination, frames);
}

void DeinterleaveInt32(const int32_t* source, float* left, float* right, int frames) {
  DeinterleaveStored<int32_t, Int32ToSample>(source, left, right, frames);
}

// 0.5 becomes 16384, while 1.0 would be 32768 and is clamped to 32767. A NaN fails both
// comparisons of the clamp and comes out as -32768.
void Float32ToFloat(const float* source, float* destination, int frames) {
  StoredToFloat<float, Float32ToSample>(source, destination, frames);
}

void DeinterleaveFloat32(const float* source, float* left, float* right, int frames) {
  DeinterleaveStored<float, Float32ToSample>(source, left, right, frames);
}

void Float64ToFloat(const double* source, float* destination, int frames) {
  StoredToFloat<double, Float64ToSample>(source, destination, frames);
}
