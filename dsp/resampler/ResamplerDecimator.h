#pragma once

// TResamplerDecimator: brings a voice rendered at four times the output rate back down. A
// 64-tap linear-phase low-pass (a 63-tap Kaiser design, pass band up to 0.115 of the
// oversampled rate, that is 0.46 of the output rate, 96 dB, normalised to unity gain at DC)
// runs over every fourth frame, with a history per channel that carries over from one render
// call to the next so the filter runs continuously over a note.
//
// The history is a 128-float ring per channel: a value written at position P goes to entries P
// and P + 64, so the 64 values up to the newest always lie in one run without a wrap. Both
// rings start on a 32-byte boundary inside the object (which itself needs no more than the
// usual alignment: voices are allocated by the framework allocator), and a copy re-points its
// own rings.
//
// The coefficients are process-wide, built once by the first decimator constructed (however
// many threads construct at once) and only read afterwards. A decimator belongs to one voice
// and is used by one thread at a time; filtering allocates nothing.

#include <cstdint>

inline constexpr int kDecimatorTaps = 64;
inline constexpr int kDecimatorFactor = 4;

class TResamplerDecimator {
public:
  TResamplerDecimator();
  TResamplerDecimator(const TResamplerDecimator& other);
  TResamplerDecimator& operator=(const TResamplerDecimator& other);

  // Filters the buffer in place: n / 4 output frames from the first 4 * (n / 4) values; the
  // rest are not consumed. Each input goes into both histories, so that a later stereo call
  // finds a consistent right history. Output g is the sum of c[k] times the k-th value before
  // the group's first value (4g), that first value included: the group's other three values
  // enter only the later outputs.
  void ProcessMono(float* buffer, int n);
  // The same for two channels, each with its own history, from the same positions.
  void ProcessStereo(float* left, float* right, int n);
  // Write position 0 and both histories zero.
  void Clear();

  const float* Coefficients() const { return mpCoefficients; }
  int WritePosition() const { return mWritePos; }
  // The 128 entries of a ring (channel 0 left, 1 right).
  const float* History(int channel) const { return channel == 0 ? mpLeftHistory : mpRightHistory; }

private:
  static constexpr int kRingSize = 2 * kDecimatorTaps;
  // Room for a ring at the first 32-byte boundary inside the area.
  static constexpr int kAreaSize = kRingSize + 8;

  void PointAtOwnAreas();
  // Mono when right is null.
  void ProcessGroups(float* left, float* right, int n);
  void Write(float* ring, float value) const {
    ring[mWritePos] = value;
    ring[mWritePos + kDecimatorTaps] = value;
  }
  void AdvanceWritePosition() { mWritePos = (mWritePos + 1) & (kDecimatorTaps - 1); }
  // Sum of c[k] * ring[newest - k] with newest the entry of the value just written at p.
  float Sum(const float* ring, int p) const;

  const float* mpCoefficients;
  float mLeftArea[kAreaSize];
  float mRightArea[kAreaSize];
  float* mpLeftHistory;
  float* mpRightHistory;
  int mWritePos = 0;
};

// The shared coefficients (built on first use) and how often they were built: once per process.
const float* ResamplerDecimatorCoefficients();
int ResamplerDecimatorCoefficientBuilds();
