#include "dsp/audio/AudioPlayer.h"

#include "dsp/audio/RampRateFactor.h"
#include "dsp/audio/ScopedFlushToZero.h"

namespace {

constexpr float kRampRateReferenceRate = 44100.0f;

}  // namespace

TAudioPlayer::TAudioPlayer(int sampleRate, int blockSize) : mSampleRate(sampleRate), mBlockSize(blockSize) {}

TAudioPlayer::~TAudioPlayer() = default;

void TAudioPlayer::ApplySampleRate(int rate) {
  if (rate == mSampleRate) {
    return;
  }
  mSampleRate = rate;
  // A rate of 0 or less is a device fault; an infinite or negative factor would make every
  // smoothed value diverge, so the factor keeps its value then.
  if (rate > 0) {
    SetRampRateFactor(kRampRateReferenceRate / static_cast<float>(rate));
  }
  SetSampleRate(rate);
}

void TAudioPlayer::ProcessWithoutDenormals(TBufferList inputsLeft, TBufferList inputsRight, TBufferList outputsLeft,
                                           TBufferList outputsRight, int frames, const THostTimeInfo* transport) {
  const TScopedFlushToZero flushToZero;
  Process(inputsLeft, inputsRight, outputsLeft, outputsRight, frames, transport);
}
