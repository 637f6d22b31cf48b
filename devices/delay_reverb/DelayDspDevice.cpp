/*
 * Runs two independent echo lines, one fed by each input channel, and pans both into the stereo
 * output. Parameter changes and tempo changes end in UpdateDelayTarget, which turns milliseconds
 * or pattern lines into a delay in samples that the read position then glides towards. Process
 * picks a per-sample path while any smoothed value moves and a path with constants otherwise; both
 * use RunDelayLine. The rings must have their length before a delay target is set, since the
 * target is limited by it.
 */
#include "devices/delay_reverb/DelayDspDevice.h"

#include "dsp/audio/RampRateFactor.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/NonContinuesDeviceParameter.h"
#include "model/devices/delay_reverb/DelayDevice.h"
#include "player/common/TickTimeCounter.h"
#include "player/PlayerSongEngine.h"

#include <algorithm>
#include <cmath>

namespace {

// Each pan gain is scaled so that a line panned fully to one side reaches it at unity.
constexpr float kDelayOutputGain = 0.70710677f;
// The share of the remaining distance covered per sample at a factor of 1: going from 4800 to 9600
// samples, the first step is 4800 / 1024, about 4.7 samples.
constexpr float kDelayGlideCoefficient = 1.0f / 1024.0f;
// Echo sums beyond this keep the device awake.
constexpr float kDelaySignalSum = 2.5f;
// A line at 120 BPM and 4 lines per beat, for a device that runs without an engine.
constexpr double kDelayLinesPerSecondWithoutEngine = 8.0;

// Computes the next smoothing step without storing it. When the result rounds to the current value
// the ramp has settled, even if a tiny gap to the target remains.
bool StepMoves(const TRampable<float>& value, float factor) {
  const float next = (value.mTarget - value.mCurrent) * value.mCoefficient * factor + value.mCurrent;
  return next != value.mCurrent;
}

// One line's read, write and advance; returns the echo.
inline float RunDelayLine(float* ring, uint32_t mask, int& position, int size, float delay, float feedback,
                          float input) {
  // The fraction of a gliding delay is cut off. In a ring of 8 at position 2, a delay of 5 gives
  // -3, which wraps to 5; one added size is enough only while the delay does not exceed the ring.
  int read = position - static_cast<int>(delay);
  if (read < 0) {
    read += size;
  }
  const float echo = ring[read];
  // Written after the read, so the echo is the old sample and the feedback repeats it. Each line
  // feeds only itself.
  ring[position] = static_cast<float>(static_cast<double>(feedback) * echo + static_cast<double>(input));
  // Wrapping by mask needs a power-of-two ring whose mask is its size less one: with a mask of 7,
  // position 7 goes to 0.
  position = static_cast<int>((static_cast<uint32_t>(position) + 1u) & mask);
  return echo;
}

}  // namespace

TDelayDspDevice::TDelayDspDevice(TDelayDevice* document)
    : TDspDevice(document, kSleepAfterTail), mpDelay(document) {
  mLeftFeedback.SetImmediately(0.15f);
  mRightFeedback.SetImmediately(0.3f);
  mSend.SetImmediately(1.0f);
  mLeftPan.SetPanningImmediately(0.0f);
  mRightPan.SetPanningImmediately(1.0f);
  mLeftSettings.mMilliseconds = 100;
  mRightSettings.mMilliseconds = 200;
  mRightSettings.mSyncLines = 3;
  // Set before SetSampleRate, whose target updates use it when line sync is on.
  mSamplesPerLine = EngineSamplesPerLine();
  RegisterRampable(&mLeftFeedback, kSnapOnPlaybackStart | kSnapOnWakeUp);
  RegisterRampable(&mRightFeedback, kSnapOnPlaybackStart | kSnapOnWakeUp);
  RegisterRampable(&mSend, kSnapOnPlaybackStart | kSnapOnWakeUp);
  RegisterRampable(&mLeftPan, kSnapOnPlaybackStart | kSnapOnWakeUp);
  RegisterRampable(&mRightPan, kSnapOnPlaybackStart | kSnapOnWakeUp);
  RegisterRampable(&mLeftDelay, kSnapOnPlaybackStart | kSnapOnWakeUp);
  RegisterRampable(&mRightDelay, kSnapOnPlaybackStart | kSnapOnWakeUp);
  // Sizes the rings before the notifiers are added, because their attach calls update delay
  // targets that are limited by the line length.
  SetSampleRate(SampleRate());
  for (TFilterDeviceParameter* parameter :
       {&document->TrackSend(), &document->LDelay(), &document->RDelay(), &document->LFeedback(),
        &document->RFeedback(), static_cast<TFilterDeviceParameter*>(&document->LSetSyncedDelay()),
        static_cast<TFilterDeviceParameter*>(&document->RSetSyncedDelay()), &document->MuteDrySignal(),
        &document->LTapPan(), &document->RTapPan(), &document->LineSync(), &document->LSyncTime(),
        &document->RSyncTime(), &document->LSyncOffset(), &document->RSyncOffset()}) {
    AddParameterNotifier<&TDelayDspDevice::OnParameterChanged>(parameter->AudioValue());
  }
}

double TDelayDspDevice::EngineSamplesPerLine() const {
  if (TPlayerSongEngine* engine = Engine()) {
    return engine->TickTimeCounter().mSamplesPerLine;
  }
  // With no engine to ask, 48000 Hz gives 6000 samples per line.
  return static_cast<double>(SampleRate()) / kDelayLinesPerSecondWithoutEngine;
}

void TDelayDspDevice::OnParameterChanged(TObservable* sender, bool attached) {
  TDelayDevice& document = *mpDelay;
  const auto valueOf = [](TFilterDeviceParameter& parameter) { return parameter.AudioValue().Value(); };
  if (sender == &document.TrackSend().AudioValue()) {
    // Scaled so that the parameter's maximum becomes a send of 1.
    mSend.SetTarget(valueOf(document.TrackSend()) / TDelayDevice::kMaximumSend);
  } else if (sender == &document.LDelay().AudioValue()) {
    mLeftSettings.mMilliseconds = static_cast<int>(valueOf(document.LDelay()));
    UpdateLeftDelayTarget();
  } else if (sender == &document.RDelay().AudioValue()) {
    mRightSettings.mMilliseconds = static_cast<int>(valueOf(document.RDelay()));
    UpdateRightDelayTarget();
  } else if (sender == &document.LFeedback().AudioValue()) {
    mLeftFeedback.SetTarget(valueOf(document.LFeedback()));
  } else if (sender == &document.RFeedback().AudioValue()) {
    mRightFeedback.SetTarget(valueOf(document.RFeedback()));
  } else if (sender == &document.LSetSyncedDelay().AudioValue()) {
    // This parameter acts as a one-time command: neither the attach call nor its unset value may
    // trigger it, or the stored delay would be overwritten.
    if (!attached && !document.LSetSyncedDelay().IsUnset()) {
      ApplySyncedDelay(true);
    }
  } else if (sender == &document.RSetSyncedDelay().AudioValue()) {
    if (!attached && !document.RSetSyncedDelay().IsUnset()) {
      ApplySyncedDelay(false);
    }
  } else if (sender == &document.MuteDrySignal().AudioValue()) {
    mMuteDry = valueOf(document.MuteDrySignal()) > 0.5f;
  } else if (sender == &document.LTapPan().AudioValue()) {
    mLeftPan.SetPanning(valueOf(document.LTapPan()));
  } else if (sender == &document.RTapPan().AudioValue()) {
    mRightPan.SetPanning(valueOf(document.RTapPan()));
  } else if (sender == &document.LineSync().AudioValue()) {
    // Both targets are recomputed because the switch changes which settings they come from, lines
    // or milliseconds.
    mLineSync = valueOf(document.LineSync()) > 0.5f;
    UpdateLeftDelayTarget();
    UpdateRightDelayTarget();
  } else if (sender == &document.LSyncTime().AudioValue()) {
    // Rounded to whole lines, so 2.6 counts as 3; fractions of a line come from the sync offset.
    mLeftSettings.mSyncLines = static_cast<int>(std::round(valueOf(document.LSyncTime())));
    UpdateLeftDelayTarget();
  } else if (sender == &document.RSyncTime().AudioValue()) {
    mRightSettings.mSyncLines = static_cast<int>(std::round(valueOf(document.RSyncTime())));
    UpdateRightDelayTarget();
  } else if (sender == &document.LSyncOffset().AudioValue()) {
    mLeftSettings.mSyncOffset = valueOf(document.LSyncOffset());
    UpdateLeftDelayTarget();
  } else if (sender == &document.RSyncOffset().AudioValue()) {
    mRightSettings.mSyncOffset = valueOf(document.RSyncOffset());
    UpdateRightDelayTarget();
  }
}

// Converts a number of lines into milliseconds at the current tempo and stores the result as the
// ordinary delay parameter. It is a single conversion, so later tempo changes do not move it.
void TDelayDspDevice::ApplySyncedDelay(bool leftLine) {
  TDelayDevice& document = *mpDelay;
  TNonContinuesDeviceParameter& command = leftLine ? document.LSetSyncedDelay() : document.RSetSyncedDelay();
  const unsigned lines = command.ValueToPatternValue(command.AudioValue().Value());
  // With 6000 samples per line at 48000 Hz, 4 lines are 24000 samples, or 500 ms.
  const double samples = std::trunc(static_cast<double>(lines) * mSamplesPerLine);
  const float samplesPerMs = static_cast<float>(SampleRate()) / 1000.0f;
  float ms = std::trunc(static_cast<float>(samples) / samplesPerMs);
  // Slow tempos or many lines can go past the parameter's range, so the value is limited before it
  // is stored.
  ms = std::clamp(ms, TDelayDevice::kMinimumDelay, TDelayDevice::kMaximumDelay);
  TFilterDeviceParameter& delay = leftLine ? document.LDelay() : document.RDelay();
  delay.AudioValue().SetValue(ms);
  TLineSettings& settings = leftLine ? mLeftSettings : mRightSettings;
  // Written here as well, so the new target does not depend on SetValue notifying this device.
  settings.mMilliseconds = static_cast<int>(ms);
  leftLine ? UpdateLeftDelayTarget() : UpdateRightDelayTarget();
  // Comes last, since the value was needed above. Once unset, the parameter is ignored by
  // OnParameterChanged until a new command arrives.
  command.AudioValue().SetValueSilently(TNonContinuesDeviceParameter::kUnsetValue);
}

void TDelayDspDevice::UpdateDelayTarget(const TLineSettings& settings, TRampable<float>& delay) {
  const float samplesPerMs = static_cast<float>(SampleRate()) * 0.001f;
  float milliseconds = static_cast<float>(settings.mMilliseconds);
  // Line sync replaces the milliseconds altogether. 3 lines with an offset of 0.5, at 6000 samples
  // per line, give 21000 samples, or 437.5 ms at 48000 Hz.
  if (mLineSync) {
    const float lines = static_cast<float>(settings.mSyncLines) + settings.mSyncOffset;
    milliseconds = static_cast<float>(static_cast<double>(lines) * mSamplesPerLine) / samplesPerMs;
  }
  float samples = std::trunc(milliseconds * samplesPerMs);
  // The left line's length serves both sides, because SetSampleRate gives the two lines the same
  // length.
  const float longest = static_cast<float>(mLeftLine.Length() - 1);
  if (samples > longest) {
    // At least one sample, because RunDelayLine reads before it writes and a delay of 0 would
    // return the oldest sample in the ring. The negated test also catches NaN.
    samples = longest;
  } else if (!(samples >= 1.0f)) {
    samples = 1.0f;
  }
  delay.SetTarget(samples);
  delay.mCoefficient = kDelayGlideCoefficient;
  // Uses the longer of the two targets, whichever side has just changed: 4800 and 9600 give a tail
  // of 9601.
  SetTailLength(static_cast<int>(std::max(mLeftDelay.mTarget, mRightDelay.mTarget)) + 1);
}

void TDelayDspDevice::SetSampleRate(int rate) {
  // Four seconds plus one sample, 192001 at 48000 Hz, so that the longest target, length less one,
  // is exactly four seconds.
  const int length = static_cast<int>(std::round(static_cast<double>(rate) / 1000.0 * 4000.0)) + 1;
  mLeftLine.SetLength(length);
  mRightLine.SetLength(length);
  // Only after both lines have their new length, as the targets are limited by it.
  UpdateRightDelayTarget();
  UpdateLeftDelayTarget();
}

void TDelayDspDevice::Reset() {
  for (TDelayRingBuffer* line : {&mLeftLine, &mRightLine}) {
    // A line without storage has nothing to clear.
    if (line->Size() > 0) {
      std::fill(line->Samples(), line->Samples() + line->Size(), 0.0f);
      line->SetPosition(0);
    }
  }
}

// Asks for the tempo on every tick; the comparison in OnLineLengthChanged keeps ticks without a
// tempo change free of work.
void TDelayDspDevice::OnTick() { OnLineLengthChanged(EngineSamplesPerLine()); }

void TDelayDspDevice::OnLineLengthChanged(double samplesPerLine) {
  if (samplesPerLine != mSamplesPerLine) {
    mSamplesPerLine = samplesPerLine;
    UpdateLeftDelayTarget();
    UpdateRightDelayTarget();
  }
}

void TDelayDspDevice::Process(float* left, float* right, int frames) {
  // Without rings the input passes through unchanged.
  if (mLeftLine.Size() == 0 || mRightLine.Size() == 0) {
    return;
  }
  const float factor = RampRateFactor();
  // Everything the loops below read is in this list. A value missing from it would neither advance
  // in the moving path nor snap in the settled one.
  TRampable<float>* const smoothed[] = {&mSend,
                                        &mLeftFeedback,
                                        &mRightFeedback,
                                        &mLeftPan.mLeftGain,
                                        &mLeftPan.mRightGain,
                                        &mRightPan.mLeftGain,
                                        &mRightPan.mRightGain,
                                        &mLeftDelay,
                                        &mRightDelay};
  // Decided once per block: a single moving value sends the whole block through the per-sample
  // path, even if it settles midway.
  bool moving = false;
  for (const TRampable<float>* value : smoothed) {
    moving = moving || StepMoves(*value, factor);
  }

  float* leftRing = mLeftLine.Samples();
  float* rightRing = mRightLine.Samples();
  const uint32_t leftMask = mLeftLine.Mask();
  const uint32_t rightMask = mRightLine.Mask();
  const int leftSize = mLeftLine.Size();
  const int rightSize = mRightLine.Size();
  // Worked on as local copies and stored back after the loops; otherwise the next block would
  // write over the same part of the rings.
  int leftPosition = mLeftLine.Position();
  int rightPosition = mRightLine.Position();
  const bool muteDry = mMuteDry;
  float leftSum = 0.0f;
  float rightSum = 0.0f;

  if (moving) {
    for (int i = 0; i < frames; ++i) {
      for (TRampable<float>* value : smoothed) {
        value->AdvanceWithFactor(factor);
      }
      const float x = left[i];
      const float y = right[i];
      // The send scales only what enters the lines, so echoes already in the rings fade by their
      // feedback when it is lowered.
      const float send = mSend.mCurrent;
      // The delay is read anew for each frame, so a change moves the read position gradually,
      // heard as a pitch glide rather than a jump.
      const float echoLeft = RunDelayLine(leftRing, leftMask, leftPosition, leftSize, mLeftDelay.mCurrent,
                                          mLeftFeedback.mCurrent, send * x);
      const float echoRight = RunDelayLine(rightRing, rightMask, rightPosition, rightSize, mRightDelay.mCurrent,
                                           mRightFeedback.mCurrent, send * y);
      const float outLeft = kDelayOutputGain * (mLeftPan.mLeftGain.mCurrent * echoLeft +
                                                mRightPan.mLeftGain.mCurrent * echoRight);
      const float outRight = kDelayOutputGain * (mLeftPan.mRightGain.mCurrent * echoLeft +
                                                 mRightPan.mRightGain.mCurrent * echoRight);
      // The dry input is kept in x and y because the output overwrites the same buffers. With the
      // dry signal muted only the echoes remain.
      left[i] = muteDry ? outLeft : x + outLeft;
      right[i] = muteDry ? outRight : y + outRight;
      leftSum += echoLeft;
      rightSum += echoRight;
    }
  } else {
    // Closes the gap too small for a step, so the constants below and the current values agree
    // when the next change starts.
    for (TRampable<float>* value : smoothed) {
      value->SnapToTarget();
    }
    const float send = mSend.mTarget;
    const float leftDelay = mLeftDelay.mTarget;
    const float rightDelay = mRightDelay.mTarget;
    const float leftFeedback = mLeftFeedback.mTarget;
    const float rightFeedback = mRightFeedback.mTarget;
    // Named from line to output: leftToRight is the left line's share in the right channel.
    const float leftToLeft = mLeftPan.mLeftGain.mTarget;
    const float leftToRight = mLeftPan.mRightGain.mTarget;
    const float rightToLeft = mRightPan.mLeftGain.mTarget;
    const float rightToRight = mRightPan.mRightGain.mTarget;
    for (int i = 0; i < frames; ++i) {
      const float x = left[i];
      const float y = right[i];
      const float echoLeft =
          RunDelayLine(leftRing, leftMask, leftPosition, leftSize, leftDelay, leftFeedback, send * x);
      const float echoRight =
          RunDelayLine(rightRing, rightMask, rightPosition, rightSize, rightDelay, rightFeedback, send * y);
      const float outLeft = kDelayOutputGain * (leftToLeft * echoLeft + rightToLeft * echoRight);
      const float outRight = kDelayOutputGain * (leftToRight * echoLeft + rightToRight * echoRight);
      left[i] = muteDry ? outLeft : x + outLeft;
      right[i] = muteDry ? outRight : y + outRight;
      leftSum += echoLeft;
      rightSum += echoRight;
    }
  }
  mLeftLine.SetPosition(leftPosition);
  mRightLine.SetPosition(rightPosition);
  // Judged on the echoes before panning and output gain, over the whole block and per line, so one
  // sounding line is enough.
  if (leftSum > kDelaySignalSum || leftSum < -kDelaySignalSum || rightSum > kDelaySignalSum ||
      rightSum < -kDelaySignalSum) {
    SetTailRinging();
  }
}
