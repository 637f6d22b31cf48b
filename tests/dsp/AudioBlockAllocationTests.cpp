// The block-level helpers of the audio side allocate nothing once they are set up: the buffer
// arithmetic, the delay lines' processing, the load meter's measurement and read-out and the
// mixer EQ's processing and settings.

#include "dsp/audio/BufferArithmetic.h"
#include "dsp/audio/DelayRingBuffer.h"
#include "dsp/audio/DspLoadMeter.h"
#include "dsp/audio/FadingDelayLine.h"
#include "dsp/audio/MixerEQ.h"
#include "dsp/audio/SampleDelayLine.h"
#include "dsp/audio/StereoSampleDelayLine.h"
#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Whatever may allocate is done before the counter is read: the vectors are filled and the delay
// lines get their lengths. After that the helpers run one after another on the same four buffers,
// and the thread's count has to stay at its starting value. A helper added here needs its set-up
// above the realtime scope.
TEST(AudioBlockAllocationTest, BlockProcessingAllocatesNothing) {
  constexpr int kFrames = 128;
  std::vector<float> a(kFrames, 0.5f), b(kFrames, -0.25f), c(kFrames, 0.0f), d(kFrames, 1.0f);

  // Set-up, where allocation is allowed.
  TSampleDelayLine sampleLine;
  sampleLine.SetDelay(40, false);
  TStereoSampleDelayLine stereoLine;
  stereoLine.SetLatency(20, false);
  TFadingDelayLine fadingLine;
  // The maximum of 300 covers both delays that the blocks below ask for, 100 and 200.
  fadingLine.SetMaxDelay(300);
  TDelayRingBuffer ring;
  ring.SetLength(500);
  TDspLoadMeter meter;
  TMixerEQ eq;
  eq.SetSampleRate(48000);

  // The scope lasts to the end of the test, so the expectations in between run inside it, and
  // anything they allocated would show in the count too.
  const AllocationTrap::TScopedRealtimeThread realtime;
  const int64_t before = AllocationTrap::ThreadAllocationCount();

  CopyStereoBuffers(a.data(), b.data(), c.data(), d.data(), kFrames);
  CopyStereoBuffersWithGain(a.data(), b.data(), c.data(), d.data(), kFrames, 0.7f);
  MixToMonoBuffer(a.data(), b.data(), c.data(), kFrames, 1.0f);
  ClampFloatBuffer(c.data(), kFrames, -1.0f, 1.0f);
  ClampStereoBuffers(c.data(), d.data(), kFrames, -1.0f, 1.0f);
  ScaleFloatBuffer(c.data(), kFrames, 0.9f);
  ScaleStereoBuffers(c.data(), d.data(), kFrames, 0.9f);
  MixStereoBuffers(a.data(), b.data(), c.data(), d.data(), kFrames, 0.5f);
  MixStereoBuffersWithGains(a.data(), b.data(), c.data(), d.data(), kFrames, 1.0f, 0.5f);
  ClearStereoBuffers(c.data(), d.data(), kFrames);
  EncodeMidSide(a.data(), b.data(), c.data(), d.data(), kFrames);
  // Source and destination are the same pair here, which takes the in-place path on the mid and
  // side that the encoder has just written.
  DecodeMidSide(c.data(), d.data(), c.data(), d.data(), kFrames);

  sampleLine.Process(a.data(), c.data(), kFrames);
  sampleLine.ProcessSilence(a.data(), c.data(), kFrames);
  sampleLine.Clear();
  stereoLine.Process(true, c.data(), d.data(), kFrames);
  stereoLine.Process(false, c.data(), d.data(), kFrames);
  stereoLine.Clear();
  fadingLine.Process(a.data(), c.data(), kFrames, 100);
  // The delay moves from 100 to 200 between two blocks, so this call has a change of delay to
  // handle and not just a steady one.
  fadingLine.Process(a.data(), c.data(), kFrames, 200);

  for (int block = 0; block < 4; ++block) {
    meter.Start();
    meter.Stop(kFrames, 48000, 0.1f);
  }
  EXPECT_GE(meter.GetLoadPercent(0.1f), 0.0f);
  meter.Reset();

  // The new settings come before the processing calls, so the blocks run with gains, frequency and
  // width that have just changed.
  eq.SetLowGain(6.0f);
  eq.SetHighGain(-6.0f);
  eq.SetMidGain(3.0f);
  eq.SetMidFrequency(0.7f);
  eq.SetMidWidth(0.3f);
  eq.ProcessStereo(c.data(), d.data(), kFrames);
  eq.ProcessMono(c.data(), kFrames);
  EXPECT_NE(eq.ProcessSample(0.5), 0.0);
  eq.SetLowGainImmediately(-3.0f);
  eq.SetHighGainImmediately(3.0f);
  eq.SetMidGainImmediately(-2.0f);
  eq.SetMidFrequencyImmediately(0.1f);
  eq.SetMidWidthImmediately(0.9f);
  eq.Reset();

  EXPECT_EQ(AllocationTrap::ThreadAllocationCount(), before);
}

}  // namespace
