// The "ruRozera 2" engine's Process over 256 frames, with its low, colour and width sections
// on, against a plain loop of the same pre-delay, five series all-passes, six lowpassed combs
// and output all-pass per channel, without smoothing and without the sections.

#include "devices/delay_reverb/VelkoVerb2.h"
#include "dsp/audio/ScopedFlushToZero.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// Compares the reverb engine with a reduced model of its signal path. In the model each channel
// owns its delay lines and turns one input sample into one wet sample, which the benchmark adds to
// the dry signal. Both benchmarks build their reverb afresh in each call and restore the same sine
// input before each block, so the output of one block never becomes the input of the next.
constexpr int kReverb3BenchFrames = 256;

struct TPlainVelkoChannel {
  // One delay line, for an all-pass or a comb; mY and mLowpass serve the combs alone. The delay is
  // the lead of mWrite over mRead, which stays constant because both advance by one per frame. It
  // has to be shorter than the buffer, whose size is mMask + 1.
  struct TLine {
    std::vector<float> mBuffer;
    unsigned mRead = 0;
    unsigned mWrite = 0;
    unsigned mMask = 0;
    float mGain = 0.0f;
    float mY = 0.0f;
    float mLowpass = 0.0f;
  };
  TPlainVelkoChannel(const float* allpasses, const float* combs) : mPreDelay(16384, 0.0f) {
    for (int a = 0; a < 6; ++a) {
      mAllpasses[a].mBuffer.assign(1024, 0.0f);
      mAllpasses[a].mMask = 1023;
      // The times are in seconds: 0.00212 gives 93 frames, and the longest, 0.01279, gives 564 of
      // the 1024 available.
      mAllpasses[a].mWrite = static_cast<unsigned>(44100.0f * allpasses[a]);
      // Chosen so that repeated passes fall by 60 dB (a factor of 10^-3) in 0.42 s; a 0.00212 s
      // line gets about 0.966.
      mAllpasses[a].mGain = std::pow(10.0f, allpasses[a] / 0.42f * -3.0f);
    }
    for (int c = 0; c < 6; ++c) {
      mCombs[c].mBuffer.assign(16384, 0.0f);
      mCombs[c].mMask = 16383;
      mCombs[c].mWrite = static_cast<unsigned>(44100.0f * combs[c]);
      // The same rule with a decay of 3 s, as 10^(-3t / 3) is 10^-t: a 0.04175 s comb gets about
      // 0.908.
      mCombs[c].mGain = std::pow(10.0f, -1.0f * combs[c]);
    }
  }
  // Stores x + g * v and returns the delayed value minus g * x, which passes all frequencies at
  // equal level. With an empty line, g = 0.966 and x = 1, it returns -0.966 and stores about
  // 0.067.
  static float Allpass(TLine& line, float x) {
    const float v = line.mBuffer[line.mRead] - line.mGain * x;
    line.mBuffer[line.mWrite] = v * line.mGain + x;
    line.mRead = (line.mRead + 1) & line.mMask;
    line.mWrite = (line.mWrite + 1) & line.mMask;
    return v;
  }
  float Run(float input) {
    // Writing 441 frames ahead of the read position delays the input by 10 ms at 44100 Hz.
    mPreDelay[(mPosition + 441) & 16383] = input * 0.4f;
    float x = mPreDelay[mPosition];
    mPosition = (mPosition + 1) & 16383;
    for (int a = 0; a < 5; ++a) {
      x = Allpass(mAllpasses[a], x);
    }
    const float c = x * (1.0f / 6.0f);
    float s = 0.0f;
    for (TLine& comb : mCombs) {
      // mY still holds the previous frame's output, so the feedback loop is one frame longer than
      // the line: 1842 frames for the first left comb, whose line is 1841.
      const float f = comb.mGain * comb.mY + c;
      // The low-pass sits inside the loop, so high frequencies lose more on each round, while a
      // constant signal loses only mGain.
      comb.mLowpass = comb.mLowpass + (f - comb.mLowpass) * 0.57f;
      comb.mBuffer[comb.mWrite] = comb.mLowpass;
      comb.mY = comb.mBuffer[comb.mRead];
      comb.mRead = (comb.mRead + 1) & comb.mMask;
      comb.mWrite = (comb.mWrite + 1) & comb.mMask;
      s += comb.mY;
    }
    // The sixth all-pass is kept out of the series above and diffuses the sum of the combs.
    return Allpass(mAllpasses[5], s);
  }
  std::vector<float> mPreDelay;
  unsigned mPosition = 0;
  TLine mAllpasses[6];
  TLine mCombs[6];
};

// At 0.05 radians per frame the block holds about two cycles, near 351 Hz at 44100 Hz. A negative
// level inverts the sine, which is how the right channel gets its input.
std::vector<float> Reverb3BenchInput(float level) {
  std::vector<float> samples(kReverb3BenchFrames);
  for (int i = 0; i < kReverb3BenchFrames; ++i) {
    samples[static_cast<std::size_t>(i)] = level * std::sin(0.05f * static_cast<float>(i));
  }
  return samples;
}

void BM_Reverb3PlainAllpassCombLoop(benchmark::State& state) {
  // Delays in seconds. The order matters: the first five all-passes run before the combs and the
  // last one after them.
  constexpr float kLeftAllpasses[6] = {0.00212f, 0.00349f, 0.00699f, 0.00895f, 0.00923f, 0.01087f};
  constexpr float kRightAllpasses[6] = {0.00267f, 0.00477f, 0.00699f, 0.00931f, 0.00963f, 0.01279f};
  constexpr float kLeftCombs[6] = {0.04175f, 0.05375f, 0.06235f, 0.07421f, 0.07984f, 0.09865f};
  constexpr float kRightCombs[6] = {0.04299f, 0.05523f, 0.06488f, 0.07623f, 0.08099f, 0.09995f};
  TPlainVelkoChannel leftChannel(kLeftAllpasses, kLeftCombs);
  TPlainVelkoChannel rightChannel(kRightAllpasses, kRightCombs);
  const std::vector<float> inLeft = Reverb3BenchInput(1000.0f);
  const std::vector<float> inRight = Reverb3BenchInput(-1000.0f);
  std::vector<float> left = inLeft;
  std::vector<float> right = inRight;
  const TScopedFlushToZero flushToZero;
  for (auto _ : state) {
    left = inLeft;
    right = inRight;
    for (int i = 0; i < kReverb3BenchFrames; ++i) {
      left[static_cast<std::size_t>(i)] += leftChannel.Run(left[static_cast<std::size_t>(i)]);
      right[static_cast<std::size_t>(i)] += rightChannel.Run(right[static_cast<std::size_t>(i)]);
    }
    benchmark::DoNotOptimize(left.data());
    benchmark::DoNotOptimize(right.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kReverb3BenchFrames);
}
BENCHMARK(BM_Reverb3PlainAllpassCombLoop);

void BM_Reverb3Process(benchmark::State& state) {
  TVelkoVerb2 engine(44100);
  engine.SetPreDelay(10.0f);
  engine.SetDecayIndex(30.0f);
  engine.SetLowpassIndex(4000.0f);
  engine.SetLowGain(6.0f);
  engine.SetColor(0.3f);
  engine.SetWidth(0.8f);
  // The same 0.4 that the plain loop applies to its input.
  engine.WetGain().SetImmediately(0.4f);
  const std::vector<float> inLeft = Reverb3BenchInput(1000.0f);
  const std::vector<float> inRight = Reverb3BenchInput(-1000.0f);
  std::vector<float> left = inLeft;
  std::vector<float> right = inRight;
  const TScopedFlushToZero flushToZero;
  float sumLeft = 0.0f;
  float sumRight = 0.0f;
  for (auto _ : state) {
    left = inLeft;
    right = inRight;
    engine.Process(left.data(), right.data(), kReverb3BenchFrames, sumLeft, sumRight);
    benchmark::DoNotOptimize(sumLeft);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kReverb3BenchFrames);
}
BENCHMARK(BM_Reverb3Process);

}  // namespace
