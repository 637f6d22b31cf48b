/*
 * Keeps meter levels that jump up to louder input and otherwise fall exponentially: two peak
 * levels with different decay speeds and an RMS level judged per block. The caller owns the levels
 * and passes them in again with the next block. Track functions follow samples, while Decay
 * functions let the levels fall over `count` samples without reading any. TrackStereoLevels
 * combines the RMS and peak work for both channels in one pass and hands short blocks to the
 * separate functions. The decay factors all come from GetMeterDecayCoefficients, which caches them
 * per thread.
 */
#include "dsp/audio/LevelFollowers.h"

#include "dsp/audio/BufferStatistics.h"

#include <xmmintrin.h>

#include <cmath>

namespace {

// Below it a level counts as silence.
constexpr float kLevelFollowerSilence = 0.001f;
// Peaks that are no number or beyond 40 x full scale are taken as full scale.
constexpr float kLevelFollowerCeiling = 1310680.0f;
constexpr float kLevelFollowerFullScale = 32767.0f;
// Peaks below this become exactly 0, so a falling level ends there instead of shrinking into
// denormal numbers.
constexpr float kLevelFollowerFloor = 0.0001f;

// Factors for the sample rate they were last computed for; the initial rate 0 differs from any
// real rate, so the first call fills them.
struct TLevelFollowerCoefficients {
  float mSampleRate = 0.0f;
  float mSlow = 0.0f;
  float mFast = 0.0f;
};

// One cache per thread: threads metering at different rates need no lock and do not overwrite each
// other's factors.
thread_local TLevelFollowerCoefficients tLevelFollowerCoefficients;

// c^n by repeated squaring in double precision, rounded to float; 1 for n <= 0.
float LevelFollowerPower(float coefficient, int n) {
  double result = 1.0;
  double base = coefficient;
  // Each round handles one bit of n: for 5 (binary 101) the result takes c and c^4. Testing the
  // sign before the cast keeps a negative n from turning into a huge exponent.
  for (unsigned e = n > 0 ? static_cast<unsigned>(n) : 0u; e != 0; e >>= 1) {
    if ((e & 1u) != 0) {
      result *= base;
    }
    base *= base;
  }
  return static_cast<float>(result);
}

// Applied before a peak level is handed back, because the next block starts from it and
// multiplying by a decay factor would leave a NaN or an infinity in place.
float SanitisedPeak(float level) {
  if (!std::isfinite(level) || level > kLevelFollowerCeiling) {
    return kLevelFollowerFullScale;
  }
  return level < kLevelFollowerFloor ? 0.0f : level;
}

// From this count on the peak levels follow four interleaved strands (TrackPeakLevels) and
// RmsValue sums the squares in four lanes first.
constexpr int kLevelFollowerStrandThreshold = 16;

// One step of four strands: the sample's magnitude where it exceeds the strand, else the strand
// decayed by the fourth power (a NaN magnitude never exceeds).
inline __m128 LevelFollowerStrandStep(__m128 strands, __m128 magnitudes, __m128 decay4) {
  // The comparison gives all ones or all zeros per lane, so the and/andnot pair picks one of the
  // two values without a branch.
  const __m128 exceeds = _mm_cmplt_ps(strands, magnitudes);
  return _mm_or_ps(_mm_and_ps(exceeds, magnitudes), _mm_andnot_ps(exceeds, _mm_mul_ps(strands, decay4)));
}

// fmax returns the other operand when one is NaN, so a NaN strand loses against a number.
inline float LevelFollowerStrandMaximum(__m128 strands) {
  float values[4];
  _mm_storeu_ps(values, strands);
  return std::fmax(std::fmax(values[0], values[1]), std::fmax(values[2], values[3]));
}

}  // namespace

// Both factors are per sample. The slow level halves in one second and the fast one in a tenth: at
// 48000 Hz, 4800 multiplications by the fast factor give 0.5. The powers are computed only when
// the rate differs from the thread's last one.
void GetMeterDecayCoefficients(float* fast, float* slow, float sampleRate) {
  TLevelFollowerCoefficients& cache = tLevelFollowerCoefficients;
  if (sampleRate != cache.mSampleRate) {
    cache.mSampleRate = sampleRate;
    cache.mSlow = std::pow(0.5f, 1.0f / sampleRate);
    cache.mFast = std::pow(0.5f, 10.0f / sampleRate);
  }
  *fast = cache.mFast;
  *slow = cache.mSlow;
}

void TrackPeakLevels(const float* samples, int count, float sampleRate, float* fast, float* slow) {
  float fastCoefficient = 0.0f;
  float slowCoefficient = 0.0f;
  GetMeterDecayCoefficients(&fastCoefficient, &slowCoefficient, sampleRate);
  int i = 0;
  if (count >= 16) {
    // Four interleaved strands per level, each decaying by the fourth power per step.
    const float fast4 = LevelFollowerPower(fastCoefficient, 4);
    const float slow4 = LevelFollowerPower(slowCoefficient, 4);
    // All strands start from the incoming level. Strand j sees samples j, j + 4, j + 8 and so on,
    // so one decay by the fourth power covers the distance between its visits. The strands'
    // maximum can therefore lie up to three samples' decay above the plain loop's result: after a
    // peak at sample 1 of 16, strand 1 decays by c^12, the plain loop by c^14.
    float fastStrands[4] = {*fast, *fast, *fast, *fast};
    float slowStrands[4] = {*slow, *slow, *slow, *slow};
    const int grouped = count - count % 4;
    for (; i < grouped; i += 4) {
      for (int j = 0; j < 4; ++j) {
        const float v = std::fabs(samples[i + j]);
        fastStrands[j] = fastStrands[j] < v ? v : fastStrands[j] * fast4;
        slowStrands[j] = slowStrands[j] < v ? v : slowStrands[j] * slow4;
      }
    }
    *fast = std::fmax(std::fmax(fastStrands[0], fastStrands[1]), std::fmax(fastStrands[2], fastStrands[3]));
    *slow = std::fmax(std::fmax(slowStrands[0], slowStrands[1]), std::fmax(slowStrands[2], slowStrands[3]));
  }
  // Handles short blocks whole and, after the strands, the up to three samples left over: 37
  // samples leave one.
  for (; i < count; ++i) {
    const float v = std::fabs(samples[i]);
    *slow = v > *slow ? v : *slow * slowCoefficient;
    *fast = v > *fast ? v : *fast * fastCoefficient;
  }
  *fast = SanitisedPeak(*fast);
  *slow = SanitisedPeak(*slow);
}

void TrackStereoPeakLevels(const float* left, const float* right, int count, float sampleRate, float* fastLeft,
                           float* fastRight, float* slowLeft, float* slowRight) {
  TrackPeakLevels(left, count, sampleRate, fastLeft, slowLeft);
  TrackPeakLevels(right, count, sampleRate, fastRight, slowRight);
}

void DecayPeakLevels(int count, float sampleRate, float* fast, float* slow) {
  // Leaves early only when both levels are silent, which spares the powers. With one still above
  // the threshold, the other is set to 0 further down.
  if (*fast <= kLevelFollowerSilence && *slow <= kLevelFollowerSilence) {
    *fast = 0.0f;
    *slow = 0.0f;
    return;
  }
  float fastCoefficient = 0.0f;
  float slowCoefficient = 0.0f;
  // The whole gap is one multiplication per level: 4800 samples at 48000 Hz halve the fast level
  // and take the slow one to about 0.93 of its value.
  GetMeterDecayCoefficients(&fastCoefficient, &slowCoefficient, sampleRate);
  *fast = *fast > kLevelFollowerSilence ? *fast * LevelFollowerPower(fastCoefficient, count) : 0.0f;
  *slow = *slow > kLevelFollowerSilence ? *slow * LevelFollowerPower(slowCoefficient, count) : 0.0f;
  *fast = SanitisedPeak(*fast);
  *slow = SanitisedPeak(*slow);
}

void DecayStereoPeakLevels(int count, float sampleRate, float* fastLeft, float* fastRight, float* slowLeft,
                           float* slowRight) {
  DecayPeakLevels(count, sampleRate, fastLeft, slowLeft);
  DecayPeakLevels(count, sampleRate, fastRight, slowRight);
}

void TrackRmsLevel(const float* samples, int count, float sampleRate, float* level) {
  // An empty block changes nothing, not even by a decay.
  if (count <= 0) {
    return;
  }
  float rms = 0.0f;
  RmsValue(samples, count, &rms);
  if (rms >= *level) {
    *level = rms;
    return;
  }
  // A quieter block only lets the old level fall by its length; the block's own RMS is not mixed
  // in.
  DecayRmsLevel(count, sampleRate, level);
}

void TrackStereoRmsLevels(const float* left, const float* right, int count, float sampleRate, float* levelLeft,
                          float* levelRight) {
  TrackRmsLevel(left, count, sampleRate, levelLeft);
  TrackRmsLevel(right, count, sampleRate, levelRight);
}

void DecayRmsLevel(int count, float sampleRate, float* level) {
  if (*level <= kLevelFollowerSilence) {
    *level = 0.0f;
    return;
  }
  // The call yields both factors, but an RMS level falls with the fast one alone, by half in a
  // tenth of a second.
  float fastCoefficient = 0.0f;
  float slowCoefficient = 0.0f;
  GetMeterDecayCoefficients(&fastCoefficient, &slowCoefficient, sampleRate);
  *level *= LevelFollowerPower(fastCoefficient, count);
}

void DecayStereoRmsLevels(int count, float sampleRate, float* levelLeft, float* levelRight) {
  DecayRmsLevel(count, sampleRate, levelLeft);
  DecayRmsLevel(count, sampleRate, levelRight);
}

// Index 0 of each array is the left channel, 1 the right.
void TrackStereoLevels(const float* left, const float* right, int count, float sampleRate, float (&rms)[2],
                       float (&fast)[2], float (&slow)[2]) {
  // The threshold equals the count from which TrackPeakLevels uses strands, so a block gets the
  // same kind of peak tracking on either route. It also keeps counts of 0 or less away from the
  // division by `count` below.
  if (count < kLevelFollowerStrandThreshold) {
    TrackStereoRmsLevels(left, right, count, sampleRate, &rms[0], &rms[1]);
    TrackStereoPeakLevels(left, right, count, sampleRate, &fast[0], &fast[1], &slow[0], &slow[1]);
    return;
  }
  float fastCoefficient = 0.0f;
  float slowCoefficient = 0.0f;
  GetMeterDecayCoefficients(&fastCoefficient, &slowCoefficient, sampleRate);
  const __m128 fast4 = _mm_set1_ps(LevelFollowerPower(fastCoefficient, 4));
  const __m128 slow4 = _mm_set1_ps(LevelFollowerPower(slowCoefficient, 4));
  // -0.0f has only the sign bit set; andnot with it clears the sign and leaves the magnitude.
  const __m128 signBit = _mm_set1_ps(-0.0f);
  // Named registers rather than arrays, so that the twelve chains stay in registers.
  __m128 squaresLeft = _mm_setzero_ps();
  __m128 squaresRight = _mm_setzero_ps();
  __m128 fastLeft = _mm_set1_ps(fast[0]);
  __m128 fastRight = _mm_set1_ps(fast[1]);
  __m128 slowLeft = _mm_set1_ps(slow[0]);
  __m128 slowRight = _mm_set1_ps(slow[1]);
  const int grouped = count - count % 4;
  for (int i = 0; i < grouped; i += 4) {
    // Unaligned loads, so the sample buffers may start at any float.
    const __m128 x = _mm_loadu_ps(left + i);
    const __m128 y = _mm_loadu_ps(right + i);
    squaresLeft = _mm_add_ps(squaresLeft, _mm_mul_ps(x, x));
    squaresRight = _mm_add_ps(squaresRight, _mm_mul_ps(y, y));
    const __m128 magnitudesLeft = _mm_andnot_ps(signBit, x);
    const __m128 magnitudesRight = _mm_andnot_ps(signBit, y);
    fastLeft = LevelFollowerStrandStep(fastLeft, magnitudesLeft, fast4);
    fastRight = LevelFollowerStrandStep(fastRight, magnitudesRight, fast4);
    slowLeft = LevelFollowerStrandStep(slowLeft, magnitudesLeft, slow4);
    slowRight = LevelFollowerStrandStep(slowRight, magnitudesRight, slow4);
  }
  const float* channels[2] = {left, right};
  const __m128 squares[2] = {squaresLeft, squaresRight};
  const __m128 fastStrands[2] = {fastLeft, fastRight};
  const __m128 slowStrands[2] = {slowLeft, slowRight};
  for (int c = 0; c < 2; ++c) {
    const float* samples = channels[c];
    // RmsValue's sum: the lanes in double precision, then the rest in order.
    float lanes[4];
    _mm_storeu_ps(lanes, squares[c]);
    double sum = static_cast<double>(lanes[0]) + static_cast<double>(lanes[1]) + static_cast<double>(lanes[2]) +
                 static_cast<double>(lanes[3]);
    // The strands are merged before the leftover samples, which then continue with the per-sample
    // factors: of 18 frames, 16 go through the strands and 2 through this loop.
    float fastLevel = LevelFollowerStrandMaximum(fastStrands[c]);
    float slowLevel = LevelFollowerStrandMaximum(slowStrands[c]);
    for (int i = grouped; i < count; ++i) {
      const double x = samples[i];
      sum += x * x;
      const float v = std::fabs(samples[i]);
      slowLevel = v > slowLevel ? v : slowLevel * slowCoefficient;
      fastLevel = v > fastLevel ? v : fastLevel * fastCoefficient;
    }
    const auto value = static_cast<float>(std::sqrt(sum / count));
    // A NaN sample makes the sum NaN, which fails this comparison, so the old level decays instead
    // of being replaced by it.
    if (value >= rms[c]) {
      rms[c] = value;
    } else {
      DecayRmsLevel(count, sampleRate, &rms[c]);
    }
    fast[c] = SanitisedPeak(fastLevel);
    slow[c] = SanitisedPeak(slowLevel);
  }
}
