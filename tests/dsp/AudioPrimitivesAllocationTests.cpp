/*
 * Runs the small building blocks of audio processing inside a realtime scope and checks that the
 * thread's allocation count does not move. A player copies an observable gain into its output, the
 * ramps and pan ramps are set and advanced, and the buffer statistics are taken. Objects and
 * buffers are made before the count is read.
 */
#include "base/core/Ptr.h"
#include "document/ObservableValue.h"
#include "dsp/audio/AudioPlayer.h"
#include "dsp/audio/AudioValue.h"
#include "dsp/audio/BufferStatistics.h"
#include "dsp/audio/LinearPanRampable.h"
#include "dsp/audio/LinearRampable.h"
#include "dsp/audio/PanRampable.h"
#include "dsp/audio/Rampable.h"
#include "dsp/audio/StereoBuffer.h"
#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// A player whose block mixes a copied gain into its output, as an engine does.
class TGainPlayer : public TAudioPlayer {
public:
  explicit TGainPlayer(TObservableBaseType<float>* gain) : TAudioPlayer(44100, 64), mGain(this, gain) {}

  bool IsOutputActive(int) override { return true; }
  void SetNumInputs(int) override {}
  void SetNumOutputs(int) override {}
  void SetSampleRate(int) override {}
  void SetBlockSize(int) override {}
  void Process(TBufferList, TBufferList, TBufferList outputsLeft, TBufferList outputsRight, int frames,
               const THostTimeInfo*) override {
    for (int i = 0; i < frames; ++i) {
      // Reads the copy for each sample, not the observable, which belongs to the GUI side.
      outputsLeft.mChannels[0][i] = mGain;
      outputsRight.mChannels[0][i] = mGain;
    }
  }
  void PostCommand(TCommand*, int) override {}

  TAudioValue<float> mGain;
};

TEST(AudioPrimitivesAllocationTest, TheAudioPathsAllocateNothing) {
  TObservableBaseType<float> gain(0.5f);
  TPtr<TGainPlayer> player(new TGainPlayer(&gain));
  TStereoBuffer buffer;
  buffer.SetNumFrames(64);
  // The pointers are taken after the buffer has its 64 frames, since setting the size may replace
  // the storage.
  float* left[1] = {buffer.Left()};
  float* right[1] = {buffer.Right()};
  TRampable<float> ramp;
  TLinearRampable<float> linear(0.0f, 0.01f);
  TPanRampable<float> pan;
  TLinearPanRampable<float> linearPan;
  float statistic = 0.0f;

  const AllocationTrap::TScopedRealtimeThread realtime;
  const int64_t before = AllocationTrap::ThreadAllocationCount();

  player->ProcessWithoutDenormals({}, {}, {left, 1}, {right, 1}, 64, nullptr);
  gain.SetValueSilently(0.25f);
  // Calls the handler directly on this thread, with no queue in between. Updating the copy is thus
  // part of what is measured, and the next block already plays 0.25.
  player->OnAudioValueChanged(&gain, TObservable::kDidChange);
  player->ProcessWithoutDenormals({}, {}, {left, 1}, {right, 1}, 64, nullptr);

  ramp.SetTarget(1.0f);
  ramp.Advance();
  ramp.SetImmediately(0.5f);
  ramp.SnapToTarget();
  linear.SetTarget(1.0f, -1);
  linear.SetTarget(0.0f, 16);
  linear.Advance();
  linear.SetStepSize(0.02f);
  linear.SetImmediately(0.5f);
  linear.SnapToTarget();
  pan.SetPanning(0.2f);
  pan.mLeftGain.Advance();
  pan.SetPanningImmediately(0.8f);
  linearPan.SetPanning(0.3f, 8);
  linearPan.mRightGain.Advance();
  linearPan.SnapToTarget();

  MeanValue(buffer.Left(), 64, &statistic);
  RmsValue(buffer.Left(), 64, &statistic);
  PeakValue(buffer.Left(), 64, &statistic);
  // The buffer is accumulated onto itself, so sources and destinations overlap completely.
  AccumulateStereo(buffer.Left(), buffer.Right(), buffer.Left(), buffer.Right(), 64);
  buffer.Clear();

  // The count is compared first. The two checks after it show that the calls had an effect: the
  // buffer was cleared and the copy took the new gain.
  EXPECT_EQ(AllocationTrap::ThreadAllocationCount(), before);
  EXPECT_EQ(buffer.Left()[0], 0.0f);
  EXPECT_EQ(player->mGain.Value(), 0.25f);
}

}  // namespace
