/*
 * Runs a signal through a chain of biquads: a low shelf, bells and a high shelf, each with gliding
 * gain, frequency and bandwidth. The setters only move ramp targets. Process lists the bands that
 * matter for the block, recalculates coefficients sample by sample while a ramp moves, then hands
 * the remaining samples to ProcessSettled, which uses the coefficients as they stand. Whatever
 * moves a ramp's current value outside that loop must therefore also refresh the coefficients, as
 * SnapToTargets does.
 */
#include "devices/eq/MultiBandFilter.h"

#include "dsp/audio/RampRateFactor.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <utility>

namespace {

constexpr double kMultiBandTwoPi = 6.283185307179586;
// Half the natural logarithm of 2, which turns a bandwidth in octaves into the argument of sinh
// for the bell.
constexpr double kMultiBandHalfLn2 = 0.34657359027997264;
// The two scales are reciprocal powers of two, so they cancel out and the chain's overall gain is
// unaffected.
constexpr double kMultiBandInputScale = 1.0 / 65536.0;
constexpr double kMultiBandOutputScale = 65536.0;
// A band flatter than this at rest is skipped.
constexpr float kMultiBandFlatGain = 0.000001f;

// The frequency the coefficients use: at most fs/2 - 1, at least 1 Hz.
float CoefficientFrequency(float frequency, float sampleRate) {
  // At 44100 Hz the top is 22049, so 30000 Hz is designed as 22049 and 0 Hz as 1. Staying off both
  // ends keeps sin(w0) away from 0, by which the bell's design divides.
  const float top = sampleRate / 2.0f - 1.0f;
  return frequency > top ? top : std::max(frequency, 1.0f);
}

// What both shelf designs share: the amplitude, the cosine of the corner frequency, and the slope
// term that is added or subtracted in the outer coefficients.
struct TShelfTerms {
  double mA;
  double mCos;
  double mBeta;
};

// The bandwidth serves as the shelf's slope here, not as a width in octaves: a smaller value gives
// a larger mBeta and a gentler shelf.
TShelfTerms ShelfTerms(float frequency, float gain, float bandwidth, float sampleRate) {
  const double a = MultiBandFilterAmplitude(gain);
  const double w0 = static_cast<double>(CoefficientFrequency(frequency, sampleRate)) * kMultiBandTwoPi / sampleRate;
  const double sn = std::sin(w0);
  // A slope beyond what the root allows takes 0 (the devices keep slopes at most 1).
  const double radicand = (a * a + 1.0) / bandwidth - (a - 1.0) * (a - 1.0);
  // With a = 2 and a slope of 10 the radicand is 5 / 10 - 1 = -0.5. Its root would be NaN and
  // spoil every coefficient, so it counts as 0.
  return {a, std::cos(w0), sn * std::sqrt(radicand > 0.0 ? radicand : 0.0)};
}

// A ramp has settled once another step would leave the stored float unchanged. Comparing bits also
// lets a NaN that stays the same count as settled, where != would call it moving forever.
bool MultiBandRampMoves(const TRampable<float>& ramp, float factor) {
  const float next = ramp.NextValueWithFactor(factor);
  return std::bit_cast<uint32_t>(next) != std::bit_cast<uint32_t>(ramp.mCurrent);
}

}  // namespace

// Approximates 10^(dB / 40), the square root of the linear gain, by building the bits of a float:
// the exponent and mantissa come from a base-2 logarithm times 2^23. 0 dB gives about 127 * 2^23,
// the bits of about 1.0, and 40 dB gives about 10.
float MultiBandFilterAmplitude(float gainDb) {
  const float p = gainDb / 40.0f * 3.3218646f;
  // Truncation rounds towards zero, so negative values need 1 added to bring the fraction back
  // into range: -0.25 gives 0.75.
  const float offset = p < 0.0f ? 1.0f : 0.0f;
  // Exponents below -126 would leave the range of normal floats.
  const float c = std::max(p, -126.0f);
  const float z = c - std::trunc(c) + offset;
  const float v = (c + 121.274055f + 27.728024f / (4.8425255f - z) - 1.4901291f * z) * 8388608.0f;
  // Values beyond the 64-bit range (huge gains, NaN) give 0 rather than undefined bits.
  const int64_t bits = v > -9.2e18f && v < 9.2e18f ? static_cast<int64_t>(v) : 0;
  return std::bit_cast<float>(static_cast<uint32_t>(bits));
}

// ---- bands

void TMultiBandFilter::TBiquad::SetParameters(float frequency, float gain, float bandwidth, float sampleRate) {
  // A NaN leaves the last coefficients in use.
  if (std::isnan(frequency) || std::isnan(gain) || std::isnan(bandwidth) || std::isnan(sampleRate)) {
    return;
  }
  const auto differs = [](float a, float b) { return a < b || a > b; };
  // The members hold the parameters behind the present coefficients. Equal values end here, which
  // spares bands at rest the trigonometry while another band glides.
  if (!differs(frequency, mFrequency) && !differs(gain, mGain) && !differs(bandwidth, mBandwidth) &&
      !differs(sampleRate, mSampleRate)) {
    return;
  }
  mFrequency = frequency;
  mGain = gain;
  mBandwidth = bandwidth;
  mSampleRate = sampleRate;
  CalculateCoefficients(frequency, gain, bandwidth, sampleRate);
}

void TMultiBandFilter::TBiquad::StoreCoefficients(double a0, double a1, double a2, double b0, double b1, double b2) {
  // Feedback terms are stored negated, so the filter can add them all; Magnitude turns the signs
  // back.
  mFeedback1 = -a1 / a0;
  mFeedback2 = -a2 / a0;
  mFeedforward0 = b0 / a0;
  mFeedforward1 = b1 / a0;
  mFeedforward2 = b2 / a0;
}

// Evaluates the transfer function on the unit circle from the stored coefficients, so it shows the
// band as last calculated, not its targets. 0 Hz is allowed here, as nothing divides by the sine.
float TMultiBandFilter::TBiquad::Magnitude(float frequency) const {
  const float top = mSampleRate / 2.0f - 1.0f;
  const float f = frequency > top ? top : std::max(frequency, 0.0f);
  const double omega = static_cast<double>(f) * kMultiBandTwoPi / mSampleRate;
  const std::complex<double> z1 = std::polar(1.0, -omega);
  const std::complex<double> z2 = std::polar(1.0, -2.0 * omega);
  const std::complex<double> d = 1.0 + (-mFeedback1) * z1 + (-mFeedback2) * z2;
  const std::complex<double> n = mFeedforward0 + mFeedforward1 * z1 + mFeedforward2 * z2;
  const double denominator = std::norm(d);
  // Written this way round so that NaN also returns 0.
  if (!(denominator > 0.0)) {
    return 0.0f;
  }
  // |n * conj(d)| / |d|^2 equals |n / d|.
  return static_cast<float>(std::sqrt(std::norm(n * std::conj(d))) / denominator);
}

void TMultiBandFilter::TLowShelfBiquad::CalculateCoefficients(float frequency, float gain, float bandwidth,
                                                               float sampleRate) {
  // The gain is a^2 at 0 Hz and 1 at half the sample rate: a = 2 lifts the lows by a factor of 4,
  // about 12 dB. At a = 1 numerator and denominator are equal and the band passes the signal
  // unchanged.
  const auto [a, cs, beta] = ShelfTerms(frequency, gain, bandwidth, sampleRate);
  StoreCoefficients((a + 1.0) + (a - 1.0) * cs + beta, -2.0 * ((a - 1.0) + (a + 1.0) * cs),
                    (a + 1.0) + (a - 1.0) * cs - beta, a * ((a + 1.0) - (a - 1.0) * cs + beta),
                    2.0 * a * ((a - 1.0) - (a + 1.0) * cs), a * ((a + 1.0) - (a - 1.0) * cs - beta));
}

void TMultiBandFilter::THighShelfBiquad::CalculateCoefficients(float frequency, float gain, float bandwidth,
                                                                float sampleRate) {
  // The mirror image of the low shelf: gain 1 at 0 Hz and a^2 at half the sample rate.
  const auto [a, cs, beta] = ShelfTerms(frequency, gain, bandwidth, sampleRate);
  StoreCoefficients((a + 1.0) - (a - 1.0) * cs + beta, 2.0 * ((a - 1.0) - (a + 1.0) * cs),
                    (a + 1.0) - (a - 1.0) * cs - beta, a * ((a + 1.0) + (a - 1.0) * cs + beta),
                    -2.0 * a * ((a - 1.0) + (a + 1.0) * cs), a * ((a + 1.0) + (a - 1.0) * cs - beta));
}

void TMultiBandFilter::TBandBiquad::CalculateCoefficients(float frequency, float gain, float bandwidth,
                                                           float sampleRate) {
  const double a = MultiBandFilterAmplitude(gain);
  const double w0 = static_cast<double>(CoefficientFrequency(frequency, sampleRate)) * kMultiBandTwoPi / sampleRate;
  const double cs = std::cos(w0);
  const double sn = std::sin(w0);
  // The narrowest bell is 0.01 octaves at 44100 Hz.
  const float octaves = std::max(441.0f / sampleRate, bandwidth);
  // w0 / sn grows steeply near half the sample rate, so the cap keeps sinh from exploding there.
  // At a quarter of the rate, one octave gives x = 1.571 and alpha of about 0.57.
  const double x = std::min(octaves * w0 / sn, kMultiBandTwoPi);
  const double alpha = sn * std::sinh(x * kMultiBandHalfLn2);
  StoreCoefficients(1.0 + alpha / a, -2.0 * cs, 1.0 - alpha / a, 1.0 + alpha * a, -2.0 * cs, 1.0 - alpha * a);
}

// ---- the engine

TMultiBandFilter::TMultiBandFilter(const float* frequencies, const float* bandwidths, int bandCount, int sampleRate)
    : mBandCount(std::max(bandCount, 1)), mSampleRate(static_cast<float>(sampleRate)) {
  const auto count = static_cast<std::size_t>(mBandCount);
  mGains.resize(count);
  mFrequencies.resize(count);
  mBandwidths.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    // Gains and bandwidths get four times the ramp coefficient of the frequencies.
    mGains[i].mCoefficient = 0.03125f;
    mFrequencies[i].mCoefficient = 0.0078125f;
    mBandwidths[i].mCoefficient = 0.03125f;
    // The last band is tested first, so a single band becomes a high shelf. Five bands give a low
    // shelf, three bells and a high shelf.
    if (i + 1 == count) {
      mBands.emplace_back(new THighShelfBiquad());
    } else if (i == 0) {
      mBands.emplace_back(new TLowShelfBiquad());
    } else {
      mBands.emplace_back(new TBandBiquad());
    }
  }
  // Process adds each band at most once, so with this room reserved its push_back never allocates.
  mActive.reserve(count);
  Restart(frequencies, bandwidths, sampleRate);
}

// Reuses the existing bands and ramps, so nothing is allocated. Both arrays must hold one value
// per band.
void TMultiBandFilter::Restart(const float* frequencies, const float* bandwidths, int sampleRate) {
  mSampleRate = static_cast<float>(sampleRate);
  for (std::size_t i = 0; i < mBands.size(); ++i) {
    mGains[i].SetImmediately(0.0f);
    mFrequencies[i].SetImmediately(frequencies[i]);
    mBandwidths[i].SetImmediately(bandwidths[i]);
    TBiquad& band = *mBands[i];
    band.mFeedback1 = band.mFeedback2 = 0.0;
    band.mFeedforward0 = band.mFeedforward1 = band.mFeedforward2 = 0.0;
    band.ClearState();
    // The coefficients are now zero, and these placeholders stand for that state. The next
    // SetParameters call with other values calculates real ones.
    band.mFrequency = 22050.0f;
    band.mGain = 1.0f;
    band.mBandwidth = 0.0f;
    band.mSampleRate = 44100.0f;
  }
  mActive.clear();
}

void TMultiBandFilter::SetGains(const float* gainsDb) {
  // Reads one value per band, so the caller's array must be at least that long. The coefficients
  // follow later, in Process or SnapToTargets.
  for (std::size_t i = 0; i < mGains.size(); ++i) {
    mGains[i].SetTarget(gainsDb[i]);
  }
}

void TMultiBandFilter::SetFrequencies(const float* frequenciesHz) {
  for (std::size_t i = 0; i < mFrequencies.size(); ++i) {
    mFrequencies[i].SetTarget(frequenciesHz[i]);
  }
}

void TMultiBandFilter::SetBandwidths(const float* bandwidths) {
  for (std::size_t i = 0; i < mBandwidths.size(); ++i) {
    mBandwidths[i].SetTarget(bandwidths[i]);
  }
}

void TMultiBandFilter::SnapToTargets() {
  for (std::size_t i = 0; i < mBands.size(); ++i) {
    mGains[i].SnapToTarget();
    mFrequencies[i].SnapToTarget();
    mBandwidths[i].SnapToTarget();
  }
  for (std::size_t i = 0; i < mBands.size(); ++i) {
    // Needed because a snapped ramp no longer moves: Process would go straight to the settled
    // path, which never calls SetParameters, and filter with outdated coefficients.
    mBands[i]->SetParameters(mFrequencies[i].mCurrent, mGains[i].mCurrent, mBandwidths[i].mCurrent, mSampleRate);
  }
}

void TMultiBandFilter::ClearState() {
  for (const TPtr<TBiquad>& band : mBands) {
    band->ClearState();
  }
}

void TMultiBandFilter::Process(float* samples, int count) {
  const float factor = RampRateFactor();
  mActive.clear();
  bool smoothing = false;
  for (std::size_t i = 0; i < mBands.size(); ++i) {
    const bool moves = MultiBandRampMoves(mGains[i], factor) || MultiBandRampMoves(mFrequencies[i], factor) ||
                       MultiBandRampMoves(mBandwidths[i], factor);
    // A gain gliding from 6 to 0 dB has a flat target but still moves, so the band stays in the
    // chain until it arrives. Bands at rest with a flat target drop out.
    if (moves || std::fabs(mGains[i].mTarget) > kMultiBandFlatGain) {
      mActive.push_back({mBands[i].Get(), static_cast<int32_t>(i)});
      smoothing |= moves;
    }
  }
  int done = 0;
  if (smoothing) {
    // One moving ramp puts all active bands on this slower path, until the first sample after
    // which nothing moves.
    while (done < count) {
      double x = samples[done] * kMultiBandInputScale;
      bool stillMoving = false;
      for (const TActiveBand& active : mActive) {
        const auto i = static_cast<std::size_t>(active.mIndex);
        TRampable<float>& gain = mGains[i];
        TRampable<float>& frequency = mFrequencies[i];
        TRampable<float>& bandwidth = mBandwidths[i];
        gain.AdvanceWithFactor(factor);
        frequency.AdvanceWithFactor(factor);
        bandwidth.AdvanceWithFactor(factor);
        // The short circuit may skip these checks because they only look ahead; the ramps have
        // already advanced above.
        stillMoving = stillMoving || MultiBandRampMoves(gain, factor) || MultiBandRampMoves(frequency, factor) ||
                      MultiBandRampMoves(bandwidth, factor);
        active.mBand->SetParameters(frequency.mCurrent, gain.mCurrent, bandwidth.mCurrent, mSampleRate);
        x = active.mBand->Filter(x);
      }
      samples[done] = static_cast<float>(x * kMultiBandOutputScale);
      ++done;
      // The sample is already counted. If everything settles at the tenth of 64 samples, done is
      // 10 and the settled path takes the other 54 with the coefficients just set.
      if (!stillMoving) {
        break;
      }
    }
  }
  if (done < count) {
    ProcessSettled(samples + done, count - done);
  }
}

namespace {

// A fixed number of bands, unrolled by the compiler.
template <int N>
void ProcessMultiBandSettled(TMultiBandFilter::TBiquad* const* bands, float* samples, int count) {
  for (int s = 0; s < count; ++s) {
    double x = samples[s] * kMultiBandInputScale;
    // The comma fold runs left to right, so each band filters the previous band's output in list
    // order.
    [&]<int... I>(std::integer_sequence<int, I...>) { ((x = bands[I]->Filter(x)), ...); }
    (std::make_integer_sequence<int, N>());
    samples[s] = static_cast<float>(x * kMultiBandOutputScale);
  }
}

using TMultiBandSettledKernel = void (*)(TMultiBandFilter::TBiquad* const*, float*, int);

// Indexed by the number of active bands. Entry 0 is never called, as ProcessSettled returns first.
constexpr TMultiBandSettledKernel kMultiBandSettledKernels[] = {
    nullptr,
    &ProcessMultiBandSettled<1>,
    &ProcessMultiBandSettled<2>,
    &ProcessMultiBandSettled<3>,
    &ProcessMultiBandSettled<4>,
    &ProcessMultiBandSettled<5>,
    &ProcessMultiBandSettled<6>,
    &ProcessMultiBandSettled<7>,
    &ProcessMultiBandSettled<8>,
    &ProcessMultiBandSettled<9>,
    &ProcessMultiBandSettled<10>,
};

// Must match the table's last index; it also sizes the pointer list in ProcessSettled.
constexpr int kMultiBandLongestStraightLine = 10;

}  // namespace

void TMultiBandFilter::ProcessSettled(float* samples, int count) const {
  const int bands = static_cast<int>(mActive.size());
  if (bands == 0) {
    // With no active band the samples are not even scaled, so they stay bit for bit the same.
    return;
  }
  if (bands <= kMultiBandLongestStraightLine) {
    TBiquad* list[kMultiBandLongestStraightLine];
    for (int i = 0; i < bands; ++i) {
      list[i] = mActive[static_cast<std::size_t>(i)].mBand;
    }
    kMultiBandSettledKernels[bands](list, samples, count);
    return;
  }
  const TActiveBand* list = mActive.data();
  for (int s = 0; s < count; ++s) {
    double x = samples[s] * kMultiBandInputScale;
    int i = 0;
    // Longer chains go four bands at a time, then singly: 11 bands make two groups and three
    // single steps. The order of the bands stays the same.
    for (; i + 4 <= bands; i += 4) {
      x = list[i].mBand->Filter(x);
      x = list[i + 1].mBand->Filter(x);
      x = list[i + 2].mBand->Filter(x);
      x = list[i + 3].mBand->Filter(x);
    }
    for (; i < bands; ++i) {
      x = list[i].mBand->Filter(x);
    }
    samples[s] = static_cast<float>(x * kMultiBandOutputScale);
  }
}
