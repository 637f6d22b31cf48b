/*
 * Runs a bank of stereo delay taps in index order, each hearing the device's input plus the panned
 * echoes of the tap before it, and adds their outputs to the signal. Parameter notifications write
 * into the taps: continuous settings become glide targets that the next blocks approach, while
 * switches take effect directly. Delay targets are clamped to the length of the delay lines, so
 * the lines must be sized before a target is computed. Changes of sample rate, tempo or tap
 * parameters end in a new tail length, which the base class needs for its sleep after the tail.
 */
#include "devices/delay_reverb/MultitapDspDevice.h"

#include "dsp/CurveLookups.h"
#include "dsp/audio/LevelFollowers.h"
#include "dsp/audio/RampRateFactor.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/NonContinuesDeviceParameter.h"
#include "model/devices/delay_reverb/MultitapDevice.h"
#include "player/common/TickTimeCounter.h"
#include "player/PlayerSongEngine.h"

#include <algorithm>
#include <cmath>

namespace {

// 1 / 32767. The taps work on samples of about -1 to 1, where the drive curve has its useful
// range; the output scale undoes this factor at the end of each tap.
constexpr float kMultitapInputScale = 3.0518509e-05f;
constexpr float kMultitapOutputScale = 32767.0f;
constexpr float kMultitapPanGain = 0.70710677f;
constexpr float kMultitapDelayGlide = 1.0f / 1024.0f;
// Compared with the sum of a whole block on the 32767 scale, not with a single sample: in a block
// of 500 frames it is a mean of 0.005 per frame.
constexpr float kMultitapSignalSum = 2.5f;
constexpr double kMultitapLineSeconds = 5.0;
// A line at 120 BPM and 4 lines per beat, for a device that runs without an engine.
constexpr double kMultitapLinesPerSecondWithoutEngine = 8.0;
constexpr int kMultitapSnapFlags = TDspDevice::kSnapOnPlaybackStart | TDspDevice::kSnapOnWakeUp;

// The extra sample makes the full five seconds reachable, because the longest delay allowed is the
// length minus one: at 44100 Hz the length is 220501 and the longest delay 220500.
int MultitapLineLength(double rate) { return static_cast<int>(std::round(rate * kMultitapLineSeconds)) + 1; }

// Compares exactly, so a glide whose next step is lost to float rounding counts as finished even
// if it stopped just short of its target. The snap in TMultitapTap::Process covers that remainder.
bool MultitapValueMoves(const TRampable<float>& value, float factor) {
  return value.NextValueWithFactor(factor) != value.mCurrent;
}

}  // namespace

// ---- TMultitapDelayLine

void TMultitapDelayLine::SetLength(int length) {
  // An unchanged length leaves the recorded echoes alone; any other length ends with an empty
  // line.
  if (length == mLength) {
    return;
  }
  mLength = length;
  if (length <= 0) {
    mSamples.clear();
    mSamples.shrink_to_fit();
    mMask = 0;
    mWritePosition = 0;
    mEnvelope = 0.0;
    return;
  }
  // The storage is rounded up to a power of two so that positions wrap with a bit mask instead of
  // a division. A length of 220501 gets 262144 samples and the mask 262143; 240001, for 48 kHz,
  // gets the same storage, which is then kept and only cleared.
  uint32_t capacity = 1;
  while (capacity < static_cast<uint32_t>(length)) {
    capacity <<= 1;
  }
  if (mSamples.size() != capacity) {
    mMask = capacity - 1;
    // A position left over from a larger ring would lie outside a smaller one, so it is wrapped
    // with the new mask.
    mWritePosition = static_cast<int>(static_cast<uint32_t>(mWritePosition) & mMask);
    mSamples.assign(capacity, 0.0f);
  }
  Clear();
}

// Each coefficient is the per-sample factor that brings a value down to 1 percent in a fixed time:
// rate / 400 samples (2.5 ms) for the attack and rate / 6.67 samples (150 ms) for the release. At
// 44100 Hz that is about 110 and 6615 samples.
void TMultitapDelayLine::SetCoefficients(double sampleRate) {
  mAttack = std::pow(0.01, 400.0 / sampleRate);
  mRelease = std::pow(0.01, 6.666666666666667 / sampleRate);
}

// The write position stays where it is; in a ring of zeros every position is equal.
void TMultitapDelayLine::Clear() {
  std::fill(mSamples.begin(), mSamples.end(), 0.0f);
  mEnvelope = 0.0;
}

// ---- TMultitapTap

TMultitapTap::TMultitapTap() {
  // Starting values are set without a glide, so a new tap does not sweep towards them. The delays
  // start at 100 ms on the left and 200 ms on the right.
  mInputAmount.SetImmediately(1.0f);
  mAmount.SetImmediately(1.0f);
  mLeftFeedback.SetImmediately(0.5f);
  mRightFeedback.SetImmediately(0.5f);
  mLeftPan.SetPanningImmediately(0.0f);
  mRightPan.SetPanningImmediately(1.0f);
  mLeftDelay.SetImmediately(static_cast<float>(mSampleRate * 0.1));
  mRightDelay.SetImmediately(static_cast<float>(mSampleRate * 0.2));
}

void TMultitapTap::SetSampleRate(int rate) {
  mSampleRate = rate;
  for (TMultitapDelayLine* line : {&mLeftLine, &mRightLine}) {
    line->SetCoefficients(mSampleRate);
    // Has to come before the two target updates below, which clamp against the new length and
    // convert with the new rate.
    line->SetLength(MultitapLineLength(mSampleRate));
  }
  UpdateDelayTarget(false);
  UpdateDelayTarget(true);
}

void TMultitapTap::SetMaxBlockSize(int frames) {
  for (TStereoBuffer* buffer : {&mOutput, &mFeed, &mReturn}) {
    buffer->SetNumFrames(frames);
  }
}

// Drops everything that sounds on: filter memory, both lines, the DC blocker and the block
// buffers. Parameter values and running glides are kept.
void TMultitapTap::Reset() {
  mFilter.mState[0] = TRbjBiquad::TChannel();
  mFilter.mState[1] = TRbjBiquad::TChannel();
  mLeftLine.Clear();
  mRightLine.Clear();
  std::fill(std::begin(mDcState), std::end(mDcState), 0.0);
  for (TStereoBuffer* buffer : {&mOutput, &mFeed, &mReturn}) {
    buffer->Clear();
  }
}

void TMultitapTap::UpdateDelayTarget(bool leftLine) {
  const float samplesPerMs = static_cast<float>(mSampleRate / 1000.0);
  float milliseconds = leftLine ? mLeftMs : mRightMs;
  if (mLineSync) {
    const float lines = static_cast<float>(leftLine ? mLeftSyncLines : mRightSyncLines) +
                        (leftLine ? mLeftSyncOffset : mRightSyncOffset);
    milliseconds = static_cast<float>(static_cast<double>(lines) * mSamplesPerLine) / samplesPerMs;
  }
  double samples = std::trunc(static_cast<double>(milliseconds) * static_cast<double>(samplesPerMs));
  const TMultitapDelayLine& line = leftLine ? mLeftLine : mRightLine;
  if (samples > line.Length() - 1) {
    samples = line.Length() - 1;
  } else if (!(samples >= 1.0)) {
    samples = 1.0;
  }
  TRampable<float>& delay = leftLine ? mLeftDelay : mRightDelay;
  delay.SetTarget(static_cast<float>(samples));
  // The delay closes 1/1024 of the remaining distance per step, before the rate factor: after 1024
  // steps about 37 percent is still to go. This slow movement bends the pitch of the echoes
  // instead of making them jump.
  delay.mCoefficient = kMultitapDelayGlide;
}

// Works from the current values of the glides, not their targets, so it must run after they were
// advanced or snapped. The cutoff is a share of a fixed 22050 Hz, whatever the sample rate.
void TMultitapTap::DesignFilter() {
  const double frequency = 22050.0 * LookupExponentialCurve(mFrequency.mCurrent);
  mFilter.SetParameters(static_cast<uint32_t>(mFilterKind), frequency, mSampleRate,
                        MultitapFilterResonance(mFilterKind, mQ.mCurrent), 0.0);
}

// Derives the two constants of the drive curve in ProcessFrames. A drive of 0 gives 0 for both,
// and the curve then returns its input unchanged. A parameter value of 1 arrives here as 0.125 and
// gives G = 1.75 and H = 0.19: a sample of 1 comes out at 0.81, while very quiet samples are
// raised about 2.2 times. The drive must not be negative, as the fractional powers would yield
// NaN.
void TMultitapTap::UpdateDrive() {
  const double r = mDrive.mCurrent;
  mDriveG = std::pow(10.0 * r, 2.5);
  mDriveH = std::pow(0.125 * r, 0.4);
}

void TMultitapTap::Process(const float* inLeft, const float* inRight, const float* prevLeft,
                           const float* prevRight, int frames, float rampFactor) {
  // One value still on its way is enough to send the whole block down the per-sample path.
  const TRampable<float>* const values[] = {&mLeftDelay,         &mRightDelay,         &mInputAmount,
                                            &mAmount,            &mLeftFeedback,       &mRightFeedback,
                                            &mPreviousAmount,    &mLeftPan.mLeftGain,  &mLeftPan.mRightGain,
                                            &mRightPan.mLeftGain, &mRightPan.mRightGain, &mFrequency,
                                            &mQ,                 &mDrive};
  bool moving = false;
  for (const TRampable<float>* value : values) {
    moving = moving || MultitapValueMoves(*value, rampFactor);
  }
  if (moving) {
    ProcessFrames<true>(inLeft, inRight, prevLeft, prevRight, frames, rampFactor);
  } else {
    // Closes the gap that rounding may have left, so the fast path runs on the exact targets. The
    // cast is valid because the members themselves are not const.
    for (const TRampable<float>* value : values) {
      const_cast<TRampable<float>*>(value)->SnapToTarget();
    }
    // The fast path never designs the filter inside its loop, so this is where a changed filter
    // type, mode or sample rate takes effect when nothing glides.
    if (mFilterMode != 0) {
      DesignFilter();
      UpdateDrive();
    }
    ProcessFrames<false>(inLeft, inRight, prevLeft, prevRight, frames, rampFactor);
  }
}

// The body of a tap for one block. With kRamping false the smoothing is compiled out and the
// values must already rest at their targets. The mode decides where filter and drive sit: 0
// nowhere, 1 on the input before feedback joins it, 2 on the echo for both output and feedback, 3
// on the sum written to the line, 4 on the output only. In modes 2 and 3 each repeat is therefore
// filtered again; in 1 and 4 a sound is filtered once.
template <bool kRamping>
void TMultitapTap::ProcessFrames(const float* inLeft, const float* inRight, const float* prevLeft,
                                 const float* prevRight, int frames, float rampFactor) {
  TRampable<float>* const ramps[] = {&mLeftDelay,         &mRightDelay,          &mInputAmount,
                                     &mAmount,            &mLeftFeedback,        &mRightFeedback,
                                     &mPreviousAmount,    &mLeftPan.mLeftGain,   &mLeftPan.mRightGain,
                                     &mRightPan.mLeftGain, &mRightPan.mRightGain};
  TRampable<float>* const filterRamps[] = {&mFrequency, &mQ, &mDrive};
  const int mode = mFilterMode;
  float* outLeft = mOutput.Left();
  float* outRight = mOutput.Right();
  float* feedLeft = mFeed.Left();
  float* feedRight = mFeed.Right();
  float* returnLeft = mReturn.Left();
  float* returnRight = mReturn.Right();
  float leftSum = 0.0f;
  float rightSum = 0.0f;
  // Advances the filter memory of its channel, so it may run only once per channel and sample;
  // each mode calls it from exactly one place. The curve after the filter bends loud samples
  // towards a ceiling and keeps their sign.
  const auto filterAndDrive = [this](int channel, float v) {
    const double y = mFilter.ProcessChannelSample(channel, v);
    return static_cast<float>((mDriveG + 1.0) * y / (mDriveG * std::abs(y) + 1.0) * (1.0 - mDriveH));
  };
  for (int i = 0; i < frames; ++i) {
    if constexpr (kRamping) {
      for (TRampable<float>* value : ramps) {
        value->AdvanceWithFactor(rampFactor);
      }
      if (mode != 0) {
        for (TRampable<float>* value : filterRamps) {
          value->AdvanceWithFactor(rampFactor);
        }
        // Cutoff, resonance and drive may have moved with this very sample, so filter and curve
        // are derived again before they are used.
        DesignFilter();
        UpdateDrive();
      }
    }
    const float xLeft = mInputAmount.mCurrent * inLeft[i] + mPreviousAmount.mCurrent * prevLeft[i];
    const float xRight = mInputAmount.mCurrent * inRight[i] + mPreviousAmount.mCurrent * prevRight[i];
    // Both lines are read before either is written, because with crossed feedback each line needs
    // the other's echo of the same moment.
    const float dLeft = mLeftLine.ReadLimited(mLeftDelay.mCurrent);
    const float dRight = mRightLine.ReadLimited(mRightDelay.mCurrent);
    float oLeft = dLeft;
    float oRight = dRight;
    float fbLeft;
    float fbRight;
    if (mode == 2) {
      oLeft = filterAndDrive(0, dLeft);
      oRight = filterAndDrive(1, dRight);
      fbLeft = mLeftFeedback.mCurrent * oLeft;
      fbRight = mRightFeedback.mCurrent * oRight;
    } else {
      fbLeft = mLeftFeedback.mCurrent * dLeft;
      fbRight = mRightFeedback.mCurrent * dRight;
    }
    // Crossed feedback sends each echo into the opposite line, still scaled by the amount of the
    // side it came from: with a left feedback of 0.5, half of the left echo enters the right line.
    const float termLeft = mPingPong ? fbRight : fbLeft;
    const float termRight = mPingPong ? fbLeft : fbRight;
    float writeLeft = xLeft + termLeft;
    float writeRight = xRight + termRight;
    if (mode == 1) {
      writeLeft = filterAndDrive(0, xLeft) + termLeft;
      writeRight = filterAndDrive(1, xRight) + termRight;
    } else if (mode == 3) {
      writeLeft = filterAndDrive(0, writeLeft);
      writeRight = filterAndDrive(1, writeRight);
    } else if (mode == 4) {
      oLeft = filterAndDrive(0, dLeft);
      oRight = filterAndDrive(1, dRight);
    }
    mLeftLine.Write(writeLeft);
    mRightLine.Write(writeRight);
    returnLeft[i] = fbLeft;
    returnRight[i] = fbRight;
    // Each of the two echoes has its own pan position and can reach both sides, so every side is a
    // sum of two products.
    const float pLeft = kMultitapPanGain * (mLeftPan.mLeftGain.mCurrent * oLeft + mRightPan.mLeftGain.mCurrent * oRight);
    const float pRight =
        kMultitapPanGain * (mLeftPan.mRightGain.mCurrent * oLeft + mRightPan.mRightGain.mCurrent * oRight);
    // Taken before the tap's amount is applied: a tap turned down to silence still feeds the next
    // one at full level.
    feedLeft[i] = pLeft;
    feedRight[i] = pRight;
    const double finalLeft = static_cast<double>(mAmount.mCurrent * pLeft * kMultitapOutputScale);
    const double finalRight = static_cast<double>(mAmount.mCurrent * pRight * kMultitapOutputScale);
    // A DC blocker, y = x - previous x + 0.9999 * previous y. A constant offset fades to about 37
    // percent in 10000 samples, while audible frequencies pass almost untouched. It acts on the
    // output only, not on the feedback or the feed to the next tap. The state holds last input and
    // last output, left then right.
    const double yLeft = finalLeft - mDcState[0] + 0.9999 * mDcState[1];
    const double yRight = finalRight - mDcState[2] + 0.9999 * mDcState[3];
    mDcState[0] = finalLeft;
    mDcState[1] = yLeft;
    mDcState[2] = finalRight;
    mDcState[3] = yRight;
    outLeft[i] = static_cast<float>(yLeft);
    outRight[i] = static_cast<float>(yRight);
    leftSum += outLeft[i];
    rightSum += outRight[i];
  }
  mLeftSum = leftSum;
  mRightSum = rightSum;
}

// ---- TMultitapDspDevice

TMultitapDspDevice::TMultitapDspDevice(TMultitapDevice* document)
    : TDspDevice(document, kSleepAfterTail), mpMultitap(document) {
  // Given to the taps before SetSampleRate runs below, since that computes delay targets which
  // depend on it in line sync.
  const double samplesPerLine = EngineSamplesPerLine();
  for (std::unique_ptr<TMultitapTap>& tap : mTaps) {
    tap = std::make_unique<TMultitapTap>();
    tap->mSamplesPerLine = samplesPerLine;
    for (TRampableBase* value :
         std::initializer_list<TRampableBase*>{&tap->mLeftDelay, &tap->mRightDelay, &tap->mInputAmount,
                                               &tap->mAmount, &tap->mLeftFeedback, &tap->mRightFeedback,
                                               &tap->mPreviousAmount, &tap->mLeftPan, &tap->mRightPan}) {
      RegisterRampable(value, kMultitapSnapFlags);
    }
  }
  // While the base constructor runs, virtual calls do not reach the overrides of this class, so
  // rate and block size are applied here, once the taps exist.
  SetSampleRate(SampleRate());
  SetMaxBlockSize(MaxBlockSize());
  for (int tap = 0; tap < TMultitapDevice::kNumberOfTaps; ++tap) {
    ResetLevels(tap);
    mTaps[tap]->Reset();
  }
  // Observers are attached last: the handler also accepts the notification of being attached, and
  // it writes into taps that must be built and sized by then.
  document->Panic().AudioValue().AddNotifier(this, &TMultitapDspDevice::OnParameterChanged);
  document->MuteDrySignal().AudioValue().AddNotifier(this, &TMultitapDspDevice::OnParameterChanged);
  for (int tap = 0; tap < TMultitapDevice::kNumberOfTaps; ++tap) {
    for (int key = 0; key < kNumberOfMultitapKeys; ++key) {
      document->TapParameter(tap, static_cast<TMultitapKey>(key))
          .AudioValue()
          .AddNotifier(this, &TMultitapDspDevice::OnParameterChanged);
    }
  }
}

// Without an engine the fixed tempo applies: at 44100 Hz a line is 5512.5 samples.
double TMultitapDspDevice::EngineSamplesPerLine() const {
  if (TPlayerSongEngine* engine = Engine()) {
    return engine->TickTimeCounter().mSamplesPerLine;
  }
  return static_cast<double>(SampleRate()) / kMultitapLinesPerSecondWithoutEngine;
}

void TMultitapDspDevice::ResetLevels(int tap) {
  mLeftLevels[tap] = 0.0f;
  mRightLevels[tap] = 0.0f;
  mpMultitap->SetTapLevel(tap, 0.0f);
}

void TMultitapDspDevice::OnParameterChanged(TObservable* sender, int code) {
  if (code != TObservable::kNotifierAttached && code != TObservable::kDidChange) {
    return;
  }
  TMultitapDevice& document = *mpMultitap;
  if (sender == &document.Panic().AudioValue()) {
    // Resting the command sets the unset value, which must not count as another panic.
    if (!document.Panic().IsUnset()) {
      // From the audio role's command pool: null only when the pool is exhausted.
      if (TCommand* panic = new TMultitapDevicePanicAutomationCommand(this)) {
        ScheduleCommandAt(panic, 0);
      }
      // Put back silently, so that the handler is not entered again and the next panic is a change
      // once more.
      document.Panic().AudioValue().SetValueSilently(TNonContinuesDeviceParameter::kUnsetValue);
    }
    return;
  }
  if (sender == &document.MuteDrySignal().AudioValue()) {
    mMuteDry = document.MuteDrySignal().AudioValue().Value() > 0.5f;
    return;
  }
  for (int tap = 0; tap < TMultitapDevice::kNumberOfTaps; ++tap) {
    for (int key = 0; key < kNumberOfMultitapKeys; ++key) {
      // The sender is identified by its address alone, so the search walks the parameters of every
      // tap until one matches.
      if (sender == &document.TapParameter(tap, static_cast<TMultitapKey>(key)).AudioValue()) {
        OnTapParameterChanged(tap, key, code);
        return;
      }
    }
  }
}

void TMultitapDspDevice::OnTapParameterChanged(int index, int key, int code) {
  TMultitapTap& tap = *mTaps[index];
  const float value = mpMultitap->TapParameter(index, static_cast<TMultitapKey>(key)).AudioValue().Value();
  switch (key) {
    case kMultitapDelayLeft:
      tap.mLeftMs = value;
      tap.UpdateDelayTarget(true);
      break;
    case kMultitapDelayRight:
      tap.mRightMs = value;
      tap.UpdateDelayTarget(false);
      break;
    case kMultitapInputAmount:
      tap.mInputAmount.SetTarget(value);
      break;
    case kMultitapAmount:
      tap.mAmount.SetTarget(value);
      break;
    case kMultitapLFeedback:
      tap.mLeftFeedback.SetTarget(value);
      break;
    case kMultitapRFeedback:
      tap.mRightFeedback.SetTarget(value);
      break;
    case kMultitapInvertFeedback:
      tap.mPingPong = value == 1.0f;
      break;
    case kMultitapPreviousTapInput:
      tap.mPreviousAmount.SetTarget(value);
      break;
    case kMultitapLeftTapPan:
      tap.mLeftPan.SetPanning(value);
      break;
    case kMultitapRightTapPan:
      tap.mRightPan.SetPanning(value);
      break;
    case kMultitapFilterMode:
      tap.mFilterMode = static_cast<int>(std::round(value));
      break;
    case kMultitapFilterType:
      tap.mFilterType = static_cast<int>(std::round(value));
      tap.mFilterKind = MultitapFilterKindOfType(value);
      tap.DesignFilter();
      break;
    case kMultitapFilterFreq:
      tap.mFrequency.SetTarget(value);
      break;
    case kMultitapFilterResonance:
      tap.mQ.SetTarget(value);
      break;
    case kMultitapFilterDrive:
      // The drive curve expects an eighth of the parameter value; see UpdateDrive.
      tap.mDrive.SetTarget(value * 0.125f);
      break;
    case kMultitapLineSync:
      tap.mLineSync = value > 0.5f;
      tap.UpdateDelayTarget(true);
      tap.UpdateDelayTarget(false);
      break;
    case kMultitapLSyncTime:
      // The number of lines is cut to an integer, not rounded; fractions of a line come from the
      // sync offset.
      tap.mLeftSyncLines = static_cast<int>(value);
      tap.UpdateDelayTarget(true);
      break;
    case kMultitapRSyncTime:
      tap.mRightSyncLines = static_cast<int>(value);
      tap.UpdateDelayTarget(false);
      break;
    case kMultitapLSyncOffset:
      tap.mLeftSyncOffset = value;
      tap.UpdateDelayTarget(true);
      break;
    case kMultitapRSyncOffset:
      tap.mRightSyncOffset = value;
      tap.UpdateDelayTarget(false);
      break;
    case kMultitapLSetSyncedDelay:
    case kMultitapRSetSyncedDelay:
      // Only a real change with a set value triggers the command. Merely attaching the observer
      // must not overwrite the delay in milliseconds.
      if (code == TObservable::kDidChange && !mpMultitap->TapSyncCommand(index, key == kMultitapLSetSyncedDelay).IsUnset()) {
        ApplySyncedDelay(index, key == kMultitapLSetSyncedDelay);
      }
      break;
    default:
      break;
  }
  // Any of the cases above may have moved a delay target, so the tail is measured again after each
  // of them.
  RefreshTailLength();
}

void TMultitapDspDevice::ApplySyncedDelay(int index, bool leftLine) {
  TMultitapTap& tap = *mTaps[index];
  TNonContinuesDeviceParameter& command = mpMultitap->TapSyncCommand(index, leftLine);
  const unsigned lines = command.ValueToPatternValue(command.AudioValue().Value());
  const double samples = std::trunc(static_cast<double>(lines) * tap.mSamplesPerLine);
  float ms = static_cast<float>(samples) / static_cast<float>(tap.mSampleRate / 1000.0);
  ms = std::clamp(ms, TMultitapDevice::kMinimumDelay, TMultitapDevice::kMaximumDelay);
  (leftLine ? tap.mLeftMs : tap.mRightMs) = ms;
  mpMultitap->TapParameter(index, leftLine ? kMultitapDelayLeft : kMultitapDelayRight).AudioValue().SetValue(ms);
  tap.UpdateDelayTarget(leftLine);
  command.AudioValue().SetValueSilently(TNonContinuesDeviceParameter::kUnsetValue);
}

// Uses the targets rather than the gliding values, so the tail already fits the delay a glide is
// heading for. It covers one pass through the longest line; repeats by feedback are left to the
// ringing test in Process.
void TMultitapDspDevice::RefreshTailLength() {
  float longest = 0.0f;
  for (const std::unique_ptr<TMultitapTap>& tap : mTaps) {
    if (tap) {
      longest = std::max({longest, std::trunc(tap->mLeftDelay.mTarget), std::trunc(tap->mRightDelay.mTarget)});
    }
  }
  SetTailLength(static_cast<int>(longest) + 1);
}

void TMultitapDspDevice::SetMaxBlockSize(int frames) {
  for (std::unique_ptr<TMultitapTap>& tap : mTaps) {
    tap->SetMaxBlockSize(frames);
  }
  // Buffers hold one frame more than the largest block, and Process subtracts it again in its size
  // check: for 512 frames they hold 513.
  mInput.SetNumFrames(frames + 1);
  mInput.Clear();
  mSilence.SetNumFrames(frames + 1);
  // Must stay all zero, since the first tap reads it as the output of its missing predecessor.
  mSilence.Clear();
}

void TMultitapDspDevice::SetSampleRate(int rate) {
  for (std::unique_ptr<TMultitapTap>& tap : mTaps) {
    tap->SetSampleRate(rate);
  }
  RefreshTailLength();
}

void TMultitapDspDevice::Reset() {
  for (int tap = 0; tap < TMultitapDevice::kNumberOfTaps; ++tap) {
    ResetLevels(tap);
    mTaps[tap]->Reset();
  }
}

// Used by the panic command. Unlike Reset it leaves the level meters alone, which then fall
// through the normal tracking.
void TMultitapDspDevice::ResetTaps() {
  for (std::unique_ptr<TMultitapTap>& tap : mTaps) {
    tap->Reset();
  }
}

void TMultitapDspDevice::OnTick() {
  const double samplesPerLine = EngineSamplesPerLine();
  for (std::unique_ptr<TMultitapTap>& tap : mTaps) {
    // An exact comparison is enough, as the stored value is a copy of an earlier result. With a
    // steady tempo no target is set again.
    if (samplesPerLine != tap->mSamplesPerLine) {
      tap->mSamplesPerLine = samplesPerLine;
      tap->UpdateDelayTarget(true);
      tap->UpdateDelayTarget(false);
    }
  }
  RefreshTailLength();
}

void TMultitapDspDevice::Process(float* left, float* right, int frames) {
  // A block that is empty, larger than the buffers or without delay memory leaves the signal as it
  // came in.
  if (frames <= 0 || frames > mInput.NumFrames() - 1 || mTaps[0]->mLeftLine.Capacity() == 0) {
    return;
  }
  float* inLeft = mInput.Left();
  float* inRight = mInput.Right();
  // The input is copied before anything is written back, because all taps need the dry signal and
  // "left" and "right" are overwritten further down.
  for (int i = 0; i < frames; ++i) {
    inLeft[i] = left[i] * kMultitapInputScale;
    inRight[i] = right[i] * kMultitapInputScale;
  }
  const float factor = RampRateFactor();
  const float rate = static_cast<float>(SampleRate());
  const float* prevLeft = mSilence.Left();
  const float* prevRight = mSilence.Right();
  // The order matters: each tap reads the feed its predecessor filled in this same block, so sound
  // passes down the chain without an extra block of latency.
  for (int index = 0; index < TMultitapDevice::kNumberOfTaps; ++index) {
    TMultitapTap& tap = *mTaps[index];
    tap.Process(inLeft, inRight, prevLeft, prevRight, frames, factor);
    float slow = 0.0f;
    TrackPeakLevels(tap.mOutput.Left(), frames, rate, &mLeftLevels[index], &slow);
    TrackPeakLevels(tap.mOutput.Right(), frames, rate, &mRightLevels[index], &slow);
    mpMultitap->SetTapLevel(index, (mLeftLevels[index] + mRightLevels[index]) * 0.5f);
    prevLeft = tap.mFeed.Left();
    prevRight = tap.mFeed.Right();
  }
  // Muting removes only the dry signal: the taps have already run on their copy, and their echoes
  // are added afterwards.
  if (mMuteDry) {
    std::fill(left, left + frames, 0.0f);
    std::fill(right, right + frames, 0.0f);
  }
  float leftSum = 0.0f;
  float rightSum = 0.0f;
  for (const std::unique_ptr<TMultitapTap>& tap : mTaps) {
    const float* outLeft = tap->mOutput.Left();
    const float* outRight = tap->mOutput.Right();
    for (int i = 0; i < frames; ++i) {
      left[i] += outLeft[i];
      right[i] += outRight[i];
    }
    leftSum += tap->mLeftSum;
    rightSum += tap->mRightSum;
  }
  // Tests the signed sums of all taps in either direction. It reports echoes kept alive by
  // feedback beyond the computed tail length.
  if (leftSum > kMultitapSignalSum || leftSum < -kMultitapSignalSum || rightSum > kMultitapSignalSum ||
      rightSum < -kMultitapSignalSum) {
    SetTailRinging();
  }
}

// The audio is left as it is and the taps do not run, so their lines keep their contents. Only the
// meters move, falling towards silence instead of freezing at the last level.
void TMultitapDspDevice::ProcessBypassed(float*, float*, int frames) {
  const float rate = static_cast<float>(SampleRate());
  for (int index = 0; index < TMultitapDevice::kNumberOfTaps; ++index) {
    float slow = 0.0f;
    DecayPeakLevels(frames, rate, &mLeftLevels[index], &slow);
    DecayPeakLevels(frames, rate, &mRightLevels[index], &slow);
    mpMultitap->SetTapLevel(index, (mLeftLevels[index] + mRightLevels[index]) * 0.5f);
  }
}

void TMultitapDevicePanicAutomationCommand::Execute() {
  // The command runs later than it was scheduled, and the device may have left its chain by then;
  // in that case nothing is cleared.
  if (mpDevice->ParentChain()) {
    mpDevice->ResetTaps();
  }
}
