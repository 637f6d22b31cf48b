/*
 * Records the input and mixes it with replays of the start of the current window. Process copies
 * the time information, settles the two gain ramps and picks one of four ProcessFrames variants.
 * That loop calls StartCycle whenever the read position reaches the repeat length, and StartCycle
 * begins either another repeat or a new window. Positions, lengths and the crossfade counter are
 * members, so a window runs on across blocks. Buffer changes wait for the next window, while a
 * restart forces a new one on the next frame.
 */
#include "devices/delay_reverb/StutterDspDevice.h"

#include "dsp/audio/RampRateFactor.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/delay_reverb/StutterDevice.h"
#include "player/HostTimeInfo.h"
#include "player/PlayerSongEngine.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kStutterRampCoefficient = 1.0f / 256.0f;
constexpr int kStutterSnapFlags = TDspDevice::kSnapOnPlaybackStart | TDspDevice::kSnapOnWakeUp;
constexpr double kStutterCaptureSeconds = 3.0;

bool StutterRampMoves(const TRampable<float>& value, float factor) {
  return value.NextValueWithFactor(factor) != value.mCurrent;
}

}  // namespace

TStutterDspDevice::TStutterDspDevice(TStutterDevice* document)
    : TDspDevice(document, kSleepAfterTail), mpStutter(document) {
  mDry.SetImmediately(1.0f);
  mWet.SetImmediately(1.0f);
  mDry.mCoefficient = kStutterRampCoefficient;
  mWet.mCoefficient = kStutterRampCoefficient;
  RegisterRampable(&mDry, kStutterSnapFlags);
  RegisterRampable(&mWet, kStutterSnapFlags);
  // Creates the captures and sets the tail length before the first block.
  SetSampleRate(SampleRate());
  for (TFilterDeviceParameter* parameter : {&document->Divisor(), static_cast<TFilterDeviceParameter*>(&document->Buffer()),
                                            &document->Wet(), &document->Dry(), &document->Mode()}) {
    AddParameterNotifier<&TStutterDspDevice::OnParameterChanged>(parameter->AudioValue());
  }
}

void TStutterDspDevice::OnParameterChanged(TObservable* sender) {
  TStutterDevice& document = *mpStutter;
  const auto valueOf = [](TFilterDeviceParameter& parameter) { return parameter.AudioValue().Value(); };
  if (sender == &document.Divisor().AudioValue()) {
    const float value = valueOf(document.Divisor());
    // A value that is no number fails both comparisons and becomes 1. At 1 the restart puts the
    // read and write positions level, so the replay equals the live input.
    mRepeatValue = value > 16.0f ? 16.0f : value > 1.0f ? value : 1.0f;
    if (mRepeatValue <= 1.0f) {
      Restart();
    }
  } else if (sender == &document.Buffer().AudioValue()) {
    const float value = valueOf(document.Buffer());
    mBufferValue = value > 1.0f ? 1.0f : value > 0.0f ? value : 0.0f;
  } else if (sender == &document.Dry().AudioValue()) {
    mDry.SetTarget(valueOf(document.Dry()));
  } else if (sender == &document.Wet().AudioValue()) {
    mWet.SetTarget(valueOf(document.Wet()));
  } else if (sender == &document.Mode().AudioValue()) {
    const float value = valueOf(document.Mode());
    // Rounds halves away from zero: 0.5 selects Sync, 0.4 Free. A value that is no number also
    // selects Free.
    const float rounded = value >= 0.0f ? std::trunc(value + 0.5f) : -std::trunc(-value + 0.5f);
    mMode = rounded >= 1.0f ? TStutterDevice::kModeSync : TStutterDevice::kModeFree;
    Restart();
  }
}

// With all four counters at 1, both the repeat and the window count as finished, so the next frame
// opens a new window. StartCycle then sees a previous repeat as long as its window and skips the
// crossfade. Old capture samples may stay, since each frame is written before it is read.
void TStutterDspDevice::Restart() {
  mWindowLength = 1;
  mWriteCount = 1;
  mReadPosition = 1;
  mRepeatLength = 1;
  mPreviousRepeatLength = 0;
  mCrossfadeCount = 0;
}

void TStutterDspDevice::OnResumed() { Restart(); }

void TStutterDspDevice::OnPlaybackStarted(double position) { Restart(); }

void TStutterDspDevice::OnPlaybackStopped() { Restart(); }

void TStutterDspDevice::SetSampleRate(int rate) {
  Restart();
  const int length =
      std::max(static_cast<int>(static_cast<double>(rate) * kStutterCaptureSeconds), static_cast<int>(static_cast<float>(rate)));
  // An unchanged length keeps the buffers, which avoids an allocation.
  if (length != mCaptureLength) {
    mCaptureLength = length;
    mLeftCapture.assign(static_cast<std::size_t>(std::max(length, 0)) + 1, 0.0f);
    mRightCapture.assign(static_cast<std::size_t>(std::max(length, 0)) + 1, 0.0f);
  }
  SetTailLength(mCaptureLength);
}

// At 44100, Free with buffer 0.5 gives 250 ms, or 11025 frames. Sync with a divisor of 4 at tempo
// 120 gives 44100 / 8, cut to 5512. The upper limit is tested before the conversion to int, so a
// huge length cannot overflow it.
int TStutterDspDevice::NewWindowLength(float buffer, int mode, float tempo) const {
  const int rate = SampleRate();
  double length = 0.0;
  if (mode == TStutterDevice::kModeSync) {
    const double beatsPerSecond = tempo != 0.0f ? static_cast<double>(tempo) / 60.0 : 4.0;
    const int n = StutterCycleDivisor(buffer);
    length = std::trunc(static_cast<double>(rate) / (static_cast<double>(n) * beatsPerSecond));
  } else {
    const float milliseconds = std::trunc(1.0f + 999.0f * buffer * buffer);
    length = std::trunc(static_cast<double>(static_cast<float>(rate) * 0.001f * milliseconds));
  }
  // A negative tempo or one that is no number gives no usable length: the shortest.
  if (!(length >= 2.0)) {
    return 2;
  }
  return length > static_cast<double>(mCaptureLength) ? mCaptureLength : static_cast<int>(length);
}

void TStutterDspDevice::StartCycle(int frame) {
  mRepeatSnapshot = mRepeatValue;
  mPreviousRepeatLength = mRepeatLength;
  mReadPosition = 0;
  const bool sync = mMode == TStutterDevice::kModeSync;
  bool crossfade = false;
  int base = 0;
  if (mWriteCount < mWindowLength) {
    crossfade = true;
    if (sync && mRepeatSnapshot > 1.0f) {
      mRepeatLength = static_cast<int>(static_cast<float>(mWindowLength) / mRepeatSnapshot);
    }
    // With a window of 1000 and Repeat 4, repeats start at 0, 250 and 500. At 500 the remaining
    // 500 frames equal two repeats, so the third one runs to the window's end.
    if (2 * mRepeatLength >= mWindowLength - mWriteCount) {
      mRepeatLength = mWindowLength - mWriteCount;
    }
    base = mCaptureLength;
  } else {
    mWriteCount = 0;
    // A previous repeat that filled the whole old window ran straight into the present input, so
    // there is nothing to blend. Otherwise the blend draws on the old window's remaining frames,
    // which is why base takes the old length before it is replaced.
    crossfade = mPreviousRepeatLength < mWindowLength;
    base = mWindowLength;
    mWindowLength = NewWindowLength(mBufferValue, mMode, mTimeInfo.mTempo);
    int offset = 0;
    if (sync) {
      const double perBeat = std::trunc(static_cast<double>(mTimeInfo.mLinesPerBeat) * mTimeInfo.mSamplesPerLine);
      // Without a beat grid (no engine timing) windows are not aligned.
      if (perBeat >= 1.0 && perBeat < 2147483647.0) {
        const int64_t beat = static_cast<int64_t>(perBeat);
        const int64_t position = static_cast<int64_t>(std::trunc(mTimeInfo.mSamplePosition + frame));
        int64_t phase = position % beat;
        if (phase < 0) {
          phase += beat;
        }
        // Frames left to the next beat: with 22050 per beat and position 30000 the phase is 7950
        // and the offset 14100.
        offset = static_cast<int>(std::max<int64_t>(0, beat - phase));
      }
    }
    if (mRepeatSnapshot <= 1.0f) {
      if (sync) {
        // A remainder of 0 makes both lengths 0; the current frame still plays and the next one
        // opens another window.
        mWindowLength = offset % mWindowLength;
      }
      mRepeatLength = mWindowLength;
    } else {
      mRepeatLength = static_cast<int>(static_cast<float>(mWindowLength) / mRepeatSnapshot);
      if (sync) {
        const int rest = offset % mWindowLength;
        // A remainder too short for two repeats is added to a full window. With length 5512 and
        // Repeat 4 a repeat is 1378: a remainder of 3076 becomes the window, while 2000 gives
        // 7512. The result stays below twice the capture length.
        mWindowLength = rest >= 2 * mRepeatLength ? rest : mWindowLength + rest;
      }
    }
  }
  mCrossfadeCount = 0;
  if (crossfade) {
    // Keeps the blend within the new repeat and within the frames that exist after the previous
    // one.
    const int length = std::min(mRepeatLength, base - mPreviousRepeatLength);
    if (length > 0) {
      mCrossfadeCount = length;
      const float theta = static_cast<float>(M_PI / (4.0 * static_cast<double>(length)));
      mSine = std::sin(theta);
      mCosine = std::cos(theta);
      mRotationCosine = mCosine * mCosine - mSine * mSine;
      mRotationSine = 2.0f * mSine * mCosine;
    }
  }
}

// The flags remove the ramp step for a gain at rest, which is then read from its target.
template <bool kDryMoves, bool kWetMoves>
void TStutterDspDevice::ProcessFrames(float* left, float* right, int frames, float rampFactor) {
  const int capture = mCaptureLength;
  float* captureLeft = mLeftCapture.data();
  float* captureRight = mRightCapture.data();
  for (int i = 0; i < frames; ++i) {
    if constexpr (kDryMoves) {
      mDry.AdvanceWithFactor(rampFactor);
    }
    if constexpr (kWetMoves) {
      mWet.AdvanceWithFactor(rampFactor);
    }
    const float dry = kDryMoves ? mDry.mCurrent : mDry.mTarget;
    const float wet = kWetMoves ? mWet.mCurrent : mWet.mTarget;
    // This must come before the write, because a new window resets the write position that this
    // frame uses. The index i lets StartCycle find the beat position inside the block.
    if (mReadPosition >= mRepeatLength) {
      StartCycle(i);
    }
    const float inLeft = left[i];
    const float inRight = right[i];
    const std::size_t write = static_cast<std::size_t>(mWriteCount % capture);
    captureLeft[write] = inLeft;
    captureRight[write] = inRight;
    const std::size_t read = static_cast<std::size_t>(mReadPosition % capture);
    float stutterLeft = captureLeft[read];
    float stutterRight = captureRight[read];
    if (mCrossfadeCount > 0) {
      const std::size_t after = static_cast<std::size_t>((mPreviousRepeatLength + mReadPosition) % capture);
      stutterLeft = mCosine * captureLeft[after] + mSine * stutterLeft;
      stutterRight = mCosine * captureRight[after] + mSine * stutterRight;
      mSine = mRotationCosine * mSine + mRotationSine * mCosine;
      mCosine = mRotationCosine * mCosine - mRotationSine * mSine;
      --mCrossfadeCount;
    }
    left[i] = dry * inLeft + wet * stutterLeft;
    right[i] = dry * inRight + wet * stutterRight;
    ++mReadPosition;
    ++mWriteCount;
  }
}

void TStutterDspDevice::Process(float* left, float* right, int frames) {
  if (mCaptureLength <= 0) {
    return;
  }
  if (TPlayerSongEngine* engine = Engine()) {
    const THostTimeInfo& info = engine->mTimeInfo;
    mTimeInfo.mSamplePosition = info.mSamplePosition;
    mTimeInfo.mTempo = info.mTempo;
    mTimeInfo.mLinesPerBeat = info.mLinesPerBeat;
    mTimeInfo.mSamplesPerLine = info.mSamplesPerLine;
  }
  const float factor = RampRateFactor();
  const bool dryMoves = StutterRampMoves(mDry, factor);
  const bool wetMoves = StutterRampMoves(mWet, factor);
  // The loop reads the target of a resting ramp, so the current value is made to agree with it.
  if (!dryMoves) {
    mDry.SnapToTarget();
  }
  if (!wetMoves) {
    mWet.SnapToTarget();
  }
  if (dryMoves && wetMoves) {
    ProcessFrames<true, true>(left, right, frames, factor);
  } else if (dryMoves) {
    ProcessFrames<true, false>(left, right, frames, factor);
  } else if (wetMoves) {
    ProcessFrames<false, true>(left, right, frames, factor);
  } else {
    ProcessFrames<false, false>(left, right, frames, factor);
  }
}
