/*
 * Turns live input into a loop, one frame at a time, with a state that goes from idle to repeating
 * to releasing. Divisor and Mode notifications store the setting and raise mLengthPending or
 * mModeCheck; Process takes up the mode at its next frame and the length at its next loop start.
 * Tempo and playback commands also put the state back to idle directly. Within a frame Process
 * records first, then picks the loop position, crossfades and applies the release. These paths
 * share positions and counters without a lock, so they belong on the audio role. SetSampleRate has
 * to run before RestartPositions, which uses its fade and repeat lengths.
 */
#include "devices/delay_reverb/RepeaterDspDevice.h"

#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/delay_reverb/RepeaterDevice.h"
#include "player/PlayerSongEngine.h"

#include <algorithm>
#include <cmath>

namespace {

// Samples are at full scale +-32768: two of them differ by at most this.
constexpr float kRepeaterFullScaleJump = 65536.0f;
// Longest repeat; slower settings are cut to it. At 44.1 kHz it is 496125 frames, while a whole
// note at 20 BPM would need 529200.
constexpr double kRepeaterMaximumSeconds = 11.25;
constexpr float kRepeaterEnvelopePointsPerHz = 0.0058049886f;

// Hook and context form a pair without a lock: the setter and the command that calls the hook both
// assert the GUI role.
TRepeaterRecordHook gRepeaterRecordHook = nullptr;
void* gRepeaterRecordHookContext = nullptr;

// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
int RepeaterRound(float value) {
  return static_cast<int>(value >= 0.0f ? std::trunc(value + 0.5f) : -std::trunc(-value + 0.5f));
}

int RepeaterRoundClamped(float value, int minimum, int maximum) {
  // Only NaN differs from itself. It is caught first because converting it to an integer is
  // undefined.
  if (!(value == value)) {
    return minimum;
  }
  // Limiting as a float comes before the integer conversion, which is undefined for values beyond
  // the int range.
  const float limited = std::clamp(value, static_cast<float>(minimum), static_cast<float>(maximum));
  return std::clamp(RepeaterRound(limited), minimum, maximum);
}

}  // namespace

void SetRepeaterRecordHook(TRepeaterRecordHook hook, void* context) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  gRepeaterRecordHook = hook;
  gRepeaterRecordHookContext = context;
}

TRepeaterRecordHook RepeaterRecordHook() { return gRepeaterRecordHook; }

void* RepeaterRecordHookContext() { return gRepeaterRecordHookContext; }

// ---- TRepeaterEnvelope

void TRepeaterDspDevice::TRepeaterEnvelope::Build(int sampleRate) {
  const int n = static_cast<int>(std::trunc(static_cast<float>(sampleRate) * kRepeaterEnvelopePointsPerHz));
  // ValueAt needs a valid last index, so even a tiny rate gets two entries; those the loop does
  // not reach stay 0.
  const int size = std::max(2, n);
  mTable.assign(static_cast<std::size_t>(size), 0.0f);
  mLastIndex = size - 1;
  for (int i = 0; i < n; ++i) {
    const double x = static_cast<double>(i) / static_cast<double>(n);
    // The gain is 0 at x = 0 and about 0.707 at x = 0.5. Since x is i / n, the last entry stays
    // just below 1.
    const double gain = std::sin(M_PI / 4.0 * (std::sin(M_PI * (x - 0.5)) + 1.0));
    mTable[static_cast<std::size_t>(i)] = static_cast<float>(std::clamp(gain, 0.0, 1.0));
  }
}

float TRepeaterDspDevice::TRepeaterEnvelope::ValueAt(double x) const {
  const double last = static_cast<double>(mLastIndex);
  // Keeps the index inside the table. With 256 entries x = 0.5 gives p = 127.5, the mean of
  // entries 127 and 128; at the last entry the neighbour is the entry itself.
  const double p = std::min(last, std::max(0.0, last * x));
  const int i = static_cast<int>(p);
  const double f = p - static_cast<double>(i);
  const double g = std::max(0.0, static_cast<double>(mTable[static_cast<std::size_t>(i)]) * (1.0 - f) +
                                     static_cast<double>(mTable[static_cast<std::size_t>(std::min(i + 1, mLastIndex))]) * f);
  return g < 1.0 ? static_cast<float>(g) : 1.0f;
}

// ---- TRepeaterDspDevice

TRepeaterDspDevice::TRepeaterDspDevice(TRepeaterDevice* document)
    : TDspDevice(document, kSleepAfterTwoSeconds), mpRepeater(document), mpEnvelope(new TRepeaterEnvelope()) {
  // A tempo that is not above 0 is ignored and the default stays, since the whole note is computed
  // by dividing by it.
  if (TPlayerSongEngine* engine = Engine()) {
    if (engine->CurrentTempo() > 0.0f) {
      mTempo = engine->CurrentTempo();
    }
    document->SetSongIsPlaying(engine->IsPlaying());
  }
  // Builds the envelope, the capture and the lengths; RestartPositions then sets the fade counter
  // to the new fade length, which means no release is running.
  SetSampleRate(SampleRate());
  RestartPositions();

  for (TFilterDeviceParameter* parameter : {&document->Divisor(), &document->Mode(), &document->SyncMode()}) {
    AddParameterNotifier<&TRepeaterDspDevice::OnParameterChanged>(parameter->AudioValue());
  }
  AddParameterNotifier<&TRepeaterDspDevice::OnParameterChanged>(document->mHold);
  for (int i = 0; i < TRepeaterDevice::kNumberOfTriggers; ++i) {
    document->MidiTrigger(i).AudioValue().AddNotifier(this, &TRepeaterDspDevice::OnMidiTriggerChanged);
  }
}

void TRepeaterDspDevice::SetSampleRate(int rate) {
  mpEnvelope->Build(rate);
  const double ms = static_cast<double>(rate) * 0.001;
  // At 44.1 kHz: fade 88 frames, repeat 44 to 496125, crossfade 22 to 2205. The minimum of 1 keeps
  // the step's division valid.
  mFadeLength = static_cast<int>(std::max(1.0, 2.0 * ms));
  mFadeStep = 1.0 / static_cast<double>(mFadeLength);
  mMinimumRepeat = static_cast<int>(ms);
  mMaximumRepeat = static_cast<int>(static_cast<double>(rate) * kRepeaterMaximumSeconds);
  mMinimumCrossfade = static_cast<int>(ms * 0.5);
  mMaximumCrossfade = static_cast<int>(ms * 50.0);
  // A crossfade reads on past the loop's end, so the longest repeat needs the longest crossfade
  // recorded behind it: 498331 frames at 44.1 kHz.
  mBufferLength = mMaximumRepeat + 1 + mMaximumCrossfade;
  mCapture.SetNumFrames(mBufferLength);
  mCapture.Clear();
  mFadeCounter = std::min(mFadeCounter, mFadeLength);
  // Positions from the old rate may lie beyond the new capture.
  mWritePosition = std::min(mWritePosition, mBufferLength);
  // The write position may equal the length, which means the capture is full; these two are used
  // as indexes and must stay below it.
  mReadPosition = std::min(mReadPosition, mBufferLength - 1);
  mLoopOffset = std::min(mLoopOffset, mBufferLength - 1);
  SetTempo(mTempo);
}

void TRepeaterDspDevice::SetTempo(float beatsPerMinute) {
  mTempo = beatsPerMinute;
  // Frames in four beats: 88200 at 44.1 kHz and 120 BPM. It must be set before ComputeRepeatLength
  // reads it.
  mWholeNote = static_cast<double>(SampleRate()) * 60.0 * 4.0 / static_cast<double>(beatsPerMinute);
  mRepeatLength = ComputeRepeatLength();
  mLengthPending = true;
  mModeCheck = true;
  mState = kIdle;
}

int TRepeaterDspDevice::ComputeRepeatLength() const {
  double base = mWholeNote;
  double factor = 1.0;
  // In these modes the divisor picks one of eight steps. With a whole note of 88200 and a divisor
  // of 0.5 the factor is 2^4 = 16: 5512 frames even, 3675 triplet, 8268 dotted.
  if (mMode >= TRepeaterDevice::kModeEven && mMode <= TRepeaterDevice::kModeDotted) {
    if (mMode == TRepeaterDevice::kModeTriplet) {
      base = mWholeNote / 1.5;
    } else if (mMode == TRepeaterDevice::kModeDotted) {
      base = mWholeNote * 1.5;
    }
    factor = std::pow(2.0, std::min(std::trunc(8.0 * static_cast<double>(mDivisor)), 7.0));
  } else {
    // Outside those modes the exponent is not truncated, so the length follows the divisor
    // continuously, down to 1/128 of a whole note.
    factor = static_cast<double>(std::pow(2.0f, std::min(8.0f * mDivisor, 7.0f)));
  }
  const double length = std::trunc(base / factor);
  // Not a number (a tempo of 0 or a divisor that is none) counts as too long.
  if (!(length <= static_cast<double>(mMaximumRepeat))) {
    return mMaximumRepeat;
  }
  return std::max(static_cast<int>(length), mMinimumRepeat);
}

void TRepeaterDspDevice::RestartRepeat() {
  // A counter of 0 makes Process treat its next frame as a loop start. The read position is kept,
  // so it becomes the end of the loop being left.
  mRepeatCounter = 0;
  mRepeatLength = ComputeRepeatLength();
  mLengthPending = false;
}

void TRepeaterDspDevice::RestartPositions() {
  mReadPosition = 0;
  mLoopOffset = 0;
  mWritePosition = 0;
  // A counter at the full length means no release, so Process puts out the loop alone.
  mFadeCounter = mFadeLength;
  RestartRepeat();
}

void TRepeaterDspDevice::RestartCapture() {
  // mState is not changed: a device that was repeating goes on, recording again from the start of
  // the emptied capture.
  mCapture.Clear();
  RestartPositions();
  mModeCheck = true;
}

void TRepeaterDspDevice::Reset() { RestartCapture(); }

void TRepeaterDspDevice::OnParameterChanged(TObservable* sender) {
  TRepeaterDevice& document = *mpRepeater;
  if (sender == &document.Divisor().AudioValue()) {
    mDivisor = document.Divisor().AudioValue().Value();
    // The running repeat keeps its length; the new one is computed at the next loop start.
    mLengthPending = true;
  } else if (sender == &document.Mode().AudioValue()) {
    mModeCheck = true;
    mLengthPending = true;
    mMode = RepeaterRoundClamped(document.Mode().AudioValue().Value(), TRepeaterDevice::kModeOff,
                                 TRepeaterDevice::kModeDotted);
  } else if (sender == &document.mHold) {
    // Letting go of hold switches the mode off; engaging it changes nothing here.
    if (!document.mHold.Value()) {
      document.Mode().AudioValue().SetValue(0.0f);
    }
  } else if (sender == &document.SyncMode().AudioValue()) {
    mSyncMode = RepeaterRoundClamped(document.SyncMode().AudioValue().Value(), TRepeaterDevice::kSyncRepeats,
                                     TRepeaterDevice::kSyncLines);
  }
}

void TRepeaterDspDevice::OnMidiTriggerChanged(TObservable* sender, int code) {
  if (code != TObservable::kDidChange) {
    return;
  }
  TRepeaterDevice& document = *mpRepeater;
  int trigger = -1;
  for (int i = 0; i < TRepeaterDevice::kNumberOfTriggers; ++i) {
    if (sender == &document.MidiTrigger(i).AudioValue()) {
      trigger = i;
      break;
    }
  }
  if (trigger < 0) {
    return;
  }
  // Process sees only the Mode that stands when it runs next. Moving from one trigger to another
  // between two blocks therefore keeps the running capture and changes just the loop length.
  if (document.MidiTrigger(trigger).AudioValue().Value() > 0.5f) {
    if (mActiveTrigger != -1) {
      // Runs this handler for the held trigger: Mode goes Off first.
      document.MidiTrigger(mActiveTrigger).AudioValue().SetValue(0.0f);
    }
    // Eight triggers per mode, one divisor step each: trigger 19 gives kModeEven + 2 and 3 x 0.125
    // = 0.375, which is a factor of 2^3 = 8.
    document.Mode().AudioValue().SetValue(static_cast<float>(trigger / 8 + TRepeaterDevice::kModeEven));
    document.Divisor().AudioValue().SetValue(static_cast<float>(trigger % 8) * 0.125f);
    mActiveTrigger = trigger;
  } else {
    document.Mode().AudioValue().SetValue(0.0f);
    mActiveTrigger = -1;
  }
  PostTriggerRecord();
}

void TRepeaterDspDevice::PostTriggerRecord() {
  TRepeaterDevice& document = *mpRepeater;
  // Read after the handler has set both parameters, so the command carries the new values, and
  // also the switch to Off on a release.
  const float mode = document.Mode().ValueToNormalized(document.Mode().AudioValue().Value());
  const float divisor = document.Divisor().ValueToNormalized(document.Divisor().AudioValue().Value());
  if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
    // From the command pool; a refused post is counted and logged by the communicator.
    communicator->PostCommand(kThreadRoleGui, new TRepeaterMidiTriggerRecordCommand(this, mode, divisor));
  }
}

void TRepeaterDspDevice::ScheduleEvent(int kind, float value) {
  // From the audio role's command pool: null only when the pool is exhausted.
  if (TCommand* command = new TRepeaterDeviceCommand(kind, this, value)) {
    ScheduleCommandAt(command, 0);
  }
}

void TRepeaterDspDevice::OnLineStarted() { ScheduleEvent(TRepeaterDeviceCommand::kLineStart, 0.0f); }

void TRepeaterDspDevice::OnPlaybackStarted(double position) {
  // The document learns of playback at once, while the restart waits for the scheduled command.
  mpRepeater->SetSongIsPlaying(true);
  ScheduleEvent(TRepeaterDeviceCommand::kPlaybackStarted, 0.0f);
}

void TRepeaterDspDevice::OnPlaybackStopped() {
  mpRepeater->SetSongIsPlaying(false);
  ScheduleEvent(TRepeaterDeviceCommand::kPlaybackStopped, 0.0f);
}

void TRepeaterDspDevice::OnTempoChanged(double beatsPerMinute) {
  ScheduleEvent(TRepeaterDeviceCommand::kTempo, static_cast<float>(beatsPerMinute));
}

void TRepeaterDspDevice::LineStarted() {
  // With line sync a pending length cuts the current repeat short at the line; without a pending
  // change the loop runs on. Process may take the length earlier if a repeat ends before the line.
  if (mSyncMode == TRepeaterDevice::kSyncLines && mLengthPending) {
    RestartRepeat();
  }
}

void TRepeaterDspDevice::PlaybackStarted() {
  // Going idle with a mode check pending makes a mode that is already on begin a new capture at
  // the next processed frame.
  mState = kIdle;
  RestartPositions();
  mModeCheck = true;
}

void TRepeaterDspDevice::PlaybackStopped() {
  // Stops at once, without the release fade. mMode is set here as well, so it is Off whether or
  // not the parameter sends a notification.
  mState = kIdle;
  mMode = TRepeaterDevice::kModeOff;
  mpRepeater->Mode().AudioValue().SetValue(0.0f);
}

void TRepeaterDspDevice::Process(float* left, float* right, int frames) {
  float* captureLeft = mCapture.Left();
  float* captureRight = mCapture.Right();
  const int bufferLength = mBufferLength;
  if (captureLeft == nullptr || bufferLength <= 0) {
    SetTailRinging();
    return;
  }
  const TRepeaterEnvelope& envelope = *mpEnvelope;
  for (int i = 0; i < frames; ++i) {
    const float a = left[i];
    const float b = right[i];
    // Checked per frame but acted on only after a change. Switching on restarts the positions;
    // switching off starts the release from fade counter 0.
    if (mModeCheck) {
      if (mState == kIdle && mMode != TRepeaterDevice::kModeOff) {
        mState = kRepeating;
        RestartPositions();
      } else if (mState == kRepeating && mMode == TRepeaterDevice::kModeOff) {
        mState = kReleasing;
        mFadeCounter = 0;
      }
      mModeCheck = false;
    }
    // Idle frames leave the buffers as they are, so the input passes through.
    if (mState == kIdle) {
      continue;
    }
    // Recording comes before reading: in the first repeat the read position is the frame just
    // written, which makes the output equal the input. Once the capture is full, recording stops
    // and the loop plays on.
    if (mWritePosition < bufferLength) {
      captureLeft[mWritePosition] = a;
      captureRight[mWritePosition] = b;
      ++mWritePosition;
    }
    if (mRepeatCounter == 0) {
      if (mLengthPending) {
        mRepeatLength = ComputeRepeatLength();
        mLengthPending = false;
      }
      // The read position reached here is where the old loop ended. In the first repeat it is 0,
      // so the jump is 0 and the crossfade blends each sample with itself.
      mLoopOffset = std::min(mReadPosition, bufferLength - 1);
      mReadPosition = 0;
      // The larger jump of the two sides sets the crossfade. A step of 16384 is 0.25 of full
      // scale, or 551 of at most 2205 frames at 44.1 kHz.
      const float jumpLeft =
          std::clamp(std::fabs(captureLeft[0] - captureLeft[mLoopOffset]) / kRepeaterFullScaleJump, 0.0f, 1.0f);
      const float jumpRight =
          std::clamp(std::fabs(captureRight[0] - captureRight[mLoopOffset]) / kRepeaterFullScaleJump, 0.0f, 1.0f);
      const int wanted = static_cast<int>(std::max(jumpLeft, jumpRight) * static_cast<float>(mMaximumCrossfade));
      // Never longer than the repeat, so a crossfade is over before the next jump.
      mCrossfadeLength = wanted > mRepeatLength ? mRepeatLength : std::max(wanted, mMinimumCrossfade);
      mCrossfadeStep = mCrossfadeLength > 0 ? 1.0 / static_cast<double>(mCrossfadeLength) : 0.0;
    }
    const int r = mReadPosition < bufferLength ? mReadPosition : bufferLength - 1;
    float wetLeft = captureLeft[r];
    float wetRight = captureRight[r];
    if (r < mCrossfadeLength) {
      // The loop's start fades in over the frames that followed the loop's end.
      const float g = envelope.ValueAt(static_cast<double>(r) * mCrossfadeStep);
      // At the first jump this is the frame recorded just now, so the live input fades into the
      // loop; later jumps use the recorded continuation.
      const int after = std::min(r + mLoopOffset, bufferLength - 1);
      wetLeft = captureLeft[after] + g * (wetLeft - captureLeft[after]);
      wetRight = captureRight[after] + g * (wetRight - captureRight[after]);
    }
    if (mReadPosition < bufferLength) {
      ++mReadPosition;
    }
    if (++mRepeatCounter >= mRepeatLength) {
      mRepeatCounter = 0;
    }
    // Release: h rises from 0 toward 1 and moves the output from the loop to the input, while the
    // loop keeps running underneath. The last step returns the state to idle.
    if (mFadeCounter < mFadeLength) {
      const float h = envelope.ValueAt(static_cast<double>(mFadeCounter) * mFadeStep);
      left[i] = wetLeft + h * (a - wetLeft);
      right[i] = wetRight + h * (b - wetRight);
      if (++mFadeCounter >= mFadeLength) {
        mState = kIdle;
      }
    } else {
      left[i] = wetLeft;
      right[i] = wetRight;
    }
  }
  // The repeater always reports output, so it never sleeps while processed.
  SetTailRinging();
}

// ---- commands

void TRepeaterDeviceCommand::Execute() {
  if (!mpDevice->ParentChain()) {
    return;
  }
  switch (mKind) {
    case kLineStart:
      mpDevice->LineStarted();
      break;
    case kPlaybackStarted:
      mpDevice->PlaybackStarted();
      break;
    case kPlaybackStopped:
      mpDevice->PlaybackStopped();
      break;
    case kTempo:
      mpDevice->SetTempo(mValue);
      break;
    default:
      break;
  }
}

void TRepeaterMidiTriggerRecordCommand::Execute() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TRepeaterRecordHook hook = RepeaterRecordHook();
  // The counted pointer keeps the device alive while the command waits, but the device may have
  // left its chain by then.
  if (!hook || !mpDevice || !mpDevice->ParentChain()) {
    return;
  }
  TRepeaterDevice& document = mpDevice->RepeaterDocument();
  // The array lives on this stack frame, so the hook must copy what it wants to keep.
  const TRepeaterRecordedValue values[] = {{&document.Mode(), mMode}, {&document.Divisor(), mDivisor}};
  hook(RepeaterRecordHookContext(), values, 2);
}
