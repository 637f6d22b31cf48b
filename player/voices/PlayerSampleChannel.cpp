/*
 * Plays one note of a sample for a note column. AssignSample copies the sample's buffer, loop and
 * gains into a resampler read state; Trigger then sets pitch, start position, ramps and
 * modulation, and does nothing if no sample was assigned. From then on ProcessModulationTick
 * reschedules itself, feeding modulation into the gain ramps and the step, and CheckSilence
 * decides when the voice is done. Stopping goes through SetState, which lets go of the sample,
 * buffer, stretcher and pending tick, so code that may have stopped the voice must test mState
 * before going on.
 */
#include "player/voices/PlayerSampleChannel.h"

#include "base/core/AssignIfChanged.h"
#include "base/threads/Command.h"
#include "dsp/audio/RampRateFactor.h"
#include "dsp/resampler/Resampler.h"
#include "model/instrument/SampleBuffers.h"
#include "player/common/PlayerVoiceContext.h"
#include "player/modulation/PlayerSampleModulationDevice.h"
#include "player/modulation/PlayerSampleModulationSet.h"
#include "player/voices/PlayerSample.h"
#include "player/voices/PlayerTimeStretcher.h"
#include "player/voices/PlayerVoiceColumn.h"
#include "player/voices/PlayerVoiceInstrument.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cmath>

namespace {

// Positions and steps are 32.32 fixed point: the upper 32 bits count frames and the lower 32 the
// fraction, so one whole frame is 2 to the power of 32.
constexpr double kVoiceUnitStep = 4294967296.0;
// The square root of one half. Dividing the panning gains by it makes a centred sample play at
// gain 1 on both sides.
constexpr float kVoiceCentreGain = 0.70710677f;
// Indexed by fade speed, slowest first. Entry 0 is also the normal smoothing of volume changes, to
// which the voice returns after a faster fade.
constexpr float kVoiceFadeCoefficients[4] = {1.0f / 256.0f, 1.0f / 64.0f, 1.0f / 32.0f, 1.0f / 16.0f};
// A fade ends when the one-pole ramp reaches this.
constexpr float kVoiceFadeEnd = 1.0f / 4096.0f;

// The fade lengths of the rate they were made for. Voices of several threads may ask at once;
// each value is a relaxed atomic, and equal inputs give equal tables.
std::atomic<int> gVoiceFadeRate{0};
std::atomic<int> gVoiceFadeLengths[4];

// The value comes first, then the lower and the upper limit. A NaN fails both comparisons and
// comes out as the lower limit.
float VoiceClamp(float x, float a, float b) { return x > b ? b : std::max(a, x); }

// Maps a volume to a velocity with 127 as its top: 0.5 gives 63.5, which rounds to 64, and a
// volume above 1 stays at 127.
int VoiceVelocity(float volume) { return std::min(static_cast<int>(std::lround(volume * 127.0f)), 127); }

}  // namespace

TPlayerSampleChannel::TPlayerSampleChannel(TPlayerVoiceContext* context, TPlayerVoiceColumn* column,
                                           TModulationSlotStock* slots)
    : mpContext(context), mpColumn(column), mModulation(slots) {
  mModulation.SetContext(context);
  Reset();
}

// The tick command is cancelled as well as cleared from the scheduler, so that a run already taken
// out of the scheduler does nothing either.
TPlayerSampleChannel::~TPlayerSampleChannel() {
  ReturnStretcher();
  mpTickCommand->mCancelled = true;
  mpScheduler->Clear();
}

// Finds how long each fade speed takes by running a ramp from 1 towards 0 and counting the steps.
// The table is made again only when the rate differs from the stored one; a rate of 0 or less just
// returns what is there.
std::array<int, 4> TPlayerSampleChannel::FadeLengths(int sampleRate) {
  if (sampleRate > 0 && gVoiceFadeRate.load(std::memory_order_relaxed) != sampleRate) {
    // Scales the ramp to the engine rate: at 88200 the factor is 0.5, so each step covers half as
    // much time and the fade needs more of them.
    const float factor = 44100.0f / static_cast<float>(sampleRate);
    for (int speed = 0; speed < 4; ++speed) {
      TRampable<float> ramp;
      ramp.mCoefficient = kVoiceFadeCoefficients[speed];
      ramp.SetImmediately(1.0f);
      ramp.mTarget = 0.0f;
      int steps = 0;
      // A one-pole ramp closes in on its target by ever smaller steps, so the count ends at a
      // threshold and not at 0.
      while (ramp.mCurrent > kVoiceFadeEnd) {
        ramp.AdvanceWithFactor(factor);
        ++steps;
      }
      gVoiceFadeLengths[speed].store(steps, std::memory_order_relaxed);
    }
    gVoiceFadeRate.store(sampleRate, std::memory_order_relaxed);
  }
  std::array<int, 4> lengths{};
  for (int speed = 0; speed < 4; ++speed) {
    lengths[static_cast<std::size_t>(speed)] = gVoiceFadeLengths[speed].load(std::memory_order_relaxed);
  }
  return lengths;
}

// -----------------------------------------------------------------------------------------------
// What the voice reads of the song and engine

TPlayerVoiceInstrument* TPlayerSampleChannel::FindInstrument(int index) const {
  // May return null for an index that has no instrument; the callers here test for it.
  return mpContext->ResolveVoiceInstrument(index);
}

// Within a render pass the modulation state holds the context's values read on its entry
// (TPlayerSampleModulationState::BeginRenderPass); the state and the voice share the context.
int TPlayerSampleChannel::EngineRate() const {
  return mModulation.InRenderPass() ? mModulation.SampleRate() : mpContext->PlayerSampleRate();
}

double TPlayerSampleChannel::EngineSamplesPerLine() const {
  return mModulation.InRenderPass() ? mModulation.SamplesPerLine() : mpContext->SamplesPerLine();
}

// Held to at least 1 because the result is used as a divisor in the tick scale and the silence
// limits.
int TPlayerSampleChannel::EngineTicksPerLine() const {
  return std::max(mModulation.InRenderPass() ? mModulation.CurrentTicksPerLine() : mpContext->CurrentTicksPerLine(),
                  1);
}

int TPlayerSampleChannel::PlaybackEngineVersion() const {
  return mModulation.InRenderPass() ? mModulation.PlaybackEngineVersion() : mpContext->PlaybackEngineVersion();
}

bool TPlayerSampleChannel::SampleOffsetCompatibility() const {
  return mpContext->SampleOffsetCompatibility();
}

bool TPlayerSampleChannel::IsSliced() const { return mpSample && mpSample->IsSliced(); }

// Needs a sample and an index within its markers. Callers establish both through IsSliced and a
// comparison with the marker count.
uint32_t TPlayerSampleChannel::MarkerPosition(int marker) const {
  return mpSample->SliceMarker(marker).mSamplePosition.Value();
}

// Has the column reconsider whether it is active. It is called when the voice enters or leaves
// kStopped and when its scheduler becomes empty or stops being empty. A voice without a column is
// allowed.
void TPlayerSampleChannel::NotifyColumn() {
  if (mpColumn) {
    mpColumn->UpdateActivity();
  }
}

// -----------------------------------------------------------------------------------------------
// Reset and sample

void TPlayerSampleChannel::Bind(TPlayerVoiceContext* context, TPlayerVoiceColumn* column) {
  mpContext = context;
  mpColumn = column;
  mModulation.SetContext(context);
}

// Without the flag, a fading voice goes back to the ordinary silence test instead of stopping at
// its next tick (see CheckSilence).
void TPlayerSampleChannel::ClearAutoseek() {
  mAutoSeek = false;
  mTicksSuspended = false;
}

// Returns the voice to its state before any note. The fields are cleared one by one because
// SetState returns at once for a voice that is already stopped and so cannot be relied on to do
// it.
void TPlayerSampleChannel::Reset() {
  mInstrument = 0;
  mSample = 0;
  mNote = 0;
  mBaseNote = 48;
  mTriggerVolume = 1.0f;
  mVolume = 1.0f;
  mRateFactor = 1.0f;
  mModulationVolume = 1.0f;
  mModulationPanning = 0.0f;
  mPanning = 0.5f;
  mVolumeOffset = 0.0f;
  mPanningOffset = 0.0f;
  mFadeSpeed = 0;
  mFadeElapsed = 0.0;
  mSliceBase = 0;
  mBasePitch = mCurrentPitch = mTargetPitch = mPitchOffset = mModulationPitch = mExtraPitchOffset = 0.0;
  mTickFraction = 0.0;
  mElapsedTicks = 0.0;
  mReleasedTicks = 0.0;
  mSilenceTimer = 0.0;
  mTicksSuspended = false;
  mCurrentSlice = -1;
  mSliceEnd = -1;
  mBeatSync = false;
  mBeatSyncMode = 0;
  mBeatSyncLines = 1;
  mOneShot = false;
  mNewNoteAction = 1;
  // The earlier note's flags: AssignSample reads the no-loop and note-off layer flags before
  // Trigger sets them, and a voice that played a note-off layer or a loop release would
  // otherwise bind its next sample without its loop.
  mNoLoop = false;
  mNoteOffLayer = false;
  mAutoSeek = false;
  mVelocityNotMapped = false;
  mRaw = false;
  mTriggerStamp = 0;
  mReadState.Reset();
  mStretchPrimed = mStretchDiscarded = mStretchAvailable = 0;
  SetState(kStopped);
  // The result is not used: the call fills the shared fade table for the current rate ahead of the
  // ticks that read it.
  if (mpContext) {
    FadeLengths(EngineRate());
  }
}

// Binds a sample and fills the read state from its mirror. If the instrument or sample does not
// exist, the voice keeps what it had. It also serves a voice that is already sounding, which is
// why the play position is kept and only clamped.
void TPlayerSampleChannel::AssignSample(int instrument, int sample) {
  TPlayerVoiceInstrument* player = FindInstrument(instrument);
  TPlayerSample* played = player ? player->Sample(sample) : nullptr;
  if (!played) {
    return;
  }
  TPlayerVoiceInstrument& generator = *player;
  mInstrument = instrument;
  mSample = sample;
  mpSample = played;
  mpBuffer = played->Buffer();
  const TSample::TBuffer& buffer = *mpBuffer;
  mOneShot = played->mOneShotTrigger;
  mNewNoteAction = played->mNewNoteAction;
  // A sounding voice keeps the beat sync mode it started with, so it does not switch between
  // repitching and stretching in the middle of a note. The line count below is taken every time.
  if (mState == kStopped) {
    mBeatSync = played->mBeatSyncIsActive;
    mBeatSyncMode = played->mBeatSyncMode;
  }
  mBeatSyncLines = std::max<int>(1, played->mBeatSyncLines);
  mRateFactor = buffer.SampleRate() > 0 ? buffer.RateFactor() : 1.0f;
  mSliceBase = 0;
  if (played->IsAlias() && sample >= 1) {
    // A slice plays the stretch of the first sample behind its marker.
    const TPlayerSample* master = generator.Sample(0);
    // Sample 0 holds the markers and sample n belongs to marker n - 1, so sample 3 takes the
    // position of marker 2. Without such a marker the base stays 0.
    if (master && sample - 1 < master->SliceMarkerCount()) {
      mSliceBase = static_cast<int>(master->SliceMarker(sample - 1).mSamplePosition.Value());
    }
  }

  TResamplerState& a = mReadState;
  a.mVolume = player->InstrumentVolume() * played->mVolume;
  // A square-root law keeps the summed power constant. Panning 0.5 gives 1 on both sides; 0.25
  // gives about 1.22 on the left and 0.71 on the right.
  const float panning = VoiceClamp(played->mPanning, 0.0f, 1.0f);
  a.mLeftGain = std::sqrt(1.0f - panning) / kVoiceCentreGain;
  a.mRightGain = std::sqrt(panning) / kVoiceCentreGain;
  a.mLoopStart = static_cast<int32_t>(played->mLoopStart.Value());
  a.mLoopEnd = played->mLoopEnd;
  a.mLoopMode = mNoLoop || mOneShot || mNoteOffLayer ? kResamplerLoopOff
                                                      : static_cast<EResamplerLoopMode>(played->mLoopMode.Value());
  a.mExitLoopAtStart = false;
  a.mInterpolationMode = static_cast<EResamplerInterpolation>(played->mInterpolationMode.Value());
  a.mOversample = played->mOversample;
  a.mNumFrames = buffer.NumberOfFrames();
  a.mNumChannels = buffer.NumberOfChannels();
  a.mpLeft = mpBuffer->LeftChannelData();
  a.mpRight = a.mNumChannels >= 2 ? mpBuffer->RightChannelData() : nullptr;
  // The loop points are held inside the data and then put in order, so the read state has start no
  // greater than end. With 1000 frames, a start of 1200 and an end of 400 become 1000 and 400, and
  // after the swap 400 and 1000.
  a.mLoopStart = std::min<int32_t>(std::max<int32_t>(a.mLoopStart, 0), static_cast<int32_t>(a.mNumFrames));
  a.mLoopEnd = std::min(a.mLoopEnd, a.mNumFrames);
  if (static_cast<uint32_t>(a.mLoopStart) > a.mLoopEnd) {
    const auto start = static_cast<int32_t>(a.mLoopEnd);
    a.mLoopEnd = static_cast<uint32_t>(a.mLoopStart);
    a.mLoopStart = start;
  }
  // The position may come from a longer buffer played before. The guard samples are written last
  // because they depend on the final loop mode and loop points.
  ClampPosition();
  WriteGuardSamples();
}

// Holds the position to the start of the last frame: with 1000 frames the greatest is frame 999
// with no fraction. An empty sample gives 0, which avoids subtracting 1 from a frame count of 0.
void TPlayerSampleChannel::ClampPosition() {
  const uint64_t last = mReadState.mNumFrames > 0 ? static_cast<uint64_t>(mReadState.mNumFrames - 1) << 32 : 0;
  mReadState.mPosition = std::min(mReadState.mPosition, last);
}

// Fills one frame before the data and two after it, so that reads just past either end meet
// fitting values. The buffer must have room for them around its channel data. They follow the
// loop, so they have to be written again when the loop mode or loop points change.
void TPlayerSampleChannel::WriteGuardSamples() {
  if (!mpBuffer || mpBuffer->IsAlias()) {
    return;
  }
  const auto frames = static_cast<int64_t>(mpBuffer->NumberOfFrames());
  if (frames == 0) {
    return;
  }
  const bool loops = mReadState.mLoopMode == kResamplerLoopForward || mReadState.mLoopMode == kResamplerLoopBackward;
  const int64_t loopStart = mReadState.mLoopStart;
  const int64_t loopEnd = mReadState.mLoopEnd;
  for (unsigned channel = 0; channel < mpBuffer->NumberOfChannels() && channel < 2; ++channel) {
    float* data = mpBuffer->ChannelData(channel);
    if (!data) {
      continue;
    }
    // Without a loop the edge frames are simply repeated. The loop cases below overwrite these
    // values where the loop touches an end of the data.
    data[-1] = data[0];
    data[frames] = data[frames - 1];
    data[frames + 1] = data[frames - 1];
    if (!loops) {
      continue;
    }
    // With a loop from the first frame, the frame before it is the last one of the loop.
    if (loopStart == 0 && loopEnd >= 1) {
      data[-1] = data[loopEnd - 1];
    }
    if (loopEnd > frames - 2) {
      // Continues the loop past the end of the data. With 100 frames and a loop from 20 to 100,
      // frames 100 and 101 repeat 20 and 21; if the loop ends at 99, frame 99 already stands for
      // 20 and frame 100 gets 21. The modulo on the second index covers very short data: with a
      // single frame both guards repeat frame 0.
      const int64_t wrapped = ((frames + loopStart - loopEnd) % frames + frames) % frames;
      data[frames] = data[wrapped];
      data[frames + 1] = data[(wrapped + 1) % frames];
    }
  }
}

// -----------------------------------------------------------------------------------------------
// Pitch

void TPlayerSampleChannel::ComputeStep() {
  // The pitch parts stay separate and are summed here, so each can change alone. Whatever changes
  // one of them has to call this method for the change to reach the step.
  double semitones = mCurrentPitch + mPitchOffset + mModulationPitch + mExtraPitchOffset;
  // Retuning is left out for a repitched sample, whose speed must come from its line count alone.
  if (!(mBeatSync && mBeatSyncMode == 0)) {
    if (TPlayerVoiceInstrument* player = FindInstrument(mInstrument)) {
      semitones += player->FractionalRetuning(mNote, semitones - std::floor(mBasePitch));
    }
  }
  // ApplyRepitch takes a logarithm, which is minus infinity for a speed of 0. A pitch that is not
  // finite plays as 0 semitones.
  if (!std::isfinite(semitones)) {
    semitones = 0.0;
  }
  // In double and held to its limits before it becomes an integer: a long slide must not
  // overflow the 32.32 step.
  const double speed = 44100.0 / std::max(EngineRate(), 1) * mRateFactor;
  // Semitones become a speed ratio, then a fixed-point step. With 12 semitones, an engine rate of
  // 88200 and a rate factor of 1, the ratio 2 times the speed 0.5 gives a step of exactly one
  // frame.
  const double step = std::trunc(std::trunc(std::exp2(semitones / 12.0) * kVoiceUnitStep) * speed);
  const double held = step > kGreatestStep ? kGreatestStep : std::max(kLeastStep, step);
  mReadState.mStep = static_cast<uint64_t>(held);
}

void TPlayerSampleChannel::SetCurrentPitch(double semitones) {
  if (AssignIfChanged(mCurrentPitch, semitones)) {
    ComputeStep();
  }
}

// Frames to advance per output sample so that the whole buffer lasts its beat sync lines. A buffer
// of 88200 frames over 4 lines of 11025 samples gives 2. Without a sample the speed is 1.
double TPlayerSampleChannel::StretchSpeed() const {
  if (!mpSample || !mpBuffer) {
    return 1.0;
  }
  // A phrase column's voices last their lines at the phrase's timing.
  const double column = mpColumn ? mpColumn->SamplesPerLine() : 0.0;
  const double samplesPerLine = column > 0.0 ? column : EngineSamplesPerLine();
  return mpBuffer->NumberOfFrames() / (std::max(mBeatSyncLines, 1) * samplesPerLine);
}

void TPlayerSampleChannel::ApplyRepitch() {
  // The sample lasts its beat sync lines: notes, transposes, tuning and offsets do not count.
  mPitchOffset = 0.0;
  mModulationPitch = 0.0;
  mExtraPitchOffset = 0.0;
  const double speed = std::trunc(StretchSpeed() * kVoiceUnitStep) / kVoiceUnitStep;
  // ComputeStep will multiply by this same factor, so it is divided out first. A wanted speed of 2
  // with an own speed of 1 becomes 12 semitones, which ComputeStep turns back into 2.
  const double own = 44100.0 / std::max(EngineRate(), 1) * mRateFactor;
  mBasePitch = mCurrentPitch = mTargetPitch = 12.0 * std::log2(speed / own);
  ComputeStep();
}

// -----------------------------------------------------------------------------------------------
// Trigger

void TPlayerSampleChannel::Trigger(const TPlayerSampleChannel* previous, const TTrigger& trigger) {
  // The note column passes no voice rather than the voice itself: continuing from itself after
  // a reset, a new note would take over the processors of the note before (an envelope at its
  // sustain, with no attack).
  assert(previous != this);
  if (!mpSample || !mpBuffer || mpBuffer->NumberOfFrames() == 0) {
    return;
  }
  // A glide changes a voice that is already sounding: it keeps position, direction and trigger
  // data, and returns before the start position is set.
  const bool newNote = !trigger.mGlide;
  int stateAfterGlide = mState;
  if (newNote) {
    mAutoSeek = trigger.mAutoSeek;
    mNoteOffLayer = trigger.mNoteOffLayer;
    mVelocityNotMapped = trigger.mVelocityNotMapped;
    mNoLoop = trigger.mNoLoop;
    mRaw = trigger.mRaw;
    mTriggerVolume = trigger.mVolume;
    mTriggerStamp = mpContext->CurrentStamp();
    mNote = trigger.mNote;
    mBaseNote = trigger.mBaseNote;
  } else {
    // Only a playing or released voice can glide. One that is stopped or already fading out
    // ignores the request.
    if (mState != kPlaying && mState != kReleased && mState != kReleasedByNewNote) {
      return;
    }
    if (PlaybackEngineVersion() >= 6 && mState != kPlaying) {
      // A released voice plays again and glides without inheriting modulation.
      stateAfterGlide = kPlaying;
      previous = nullptr;
    }
  }

  TPlayerVoiceInstrument* player = FindInstrument(mInstrument);
  const int instrumentTranspose = player ? player->InstrumentTranspose() : 0;
  // With a mapped key, note 60 on base note 48 gives 12 semitones. Without key mapping the played
  // note does not count: base note 50 gives 2 for every key. Finetune is in 128ths, so 64 adds
  // half a semitone.
  const double basePitch = (trigger.mKeyNotMapped ? trigger.mBaseNote - 48 : trigger.mNote - trigger.mBaseNote) +
                           instrumentTranspose + mpSample->mTranspose + mpSample->mFinetune / 128.0;
  if (newNote) {
    mBasePitch = mCurrentPitch = mTargetPitch = basePitch;
    ComputeStep();
  } else {
    // The stored note stays the old one; the interval is the plain difference in semitones.
    mTargetPitch = mBasePitch + (trigger.mNote - mNote);
  }

  // Comes after the normal pitch so that it replaces base, current and target pitch, including a
  // glide target set just above.
  const bool repitch = mBeatSync && mBeatSyncMode == 0;
  if (repitch) {
    ApplyRepitch();
  }
  if (IsTimeStretched()) {
    // A glide keeps the stretcher the voice already has and takes one only if it has none; a new
    // note takes one in any case.
    if (newNote || !mpStretcher) {
      TakeStretcher();
    }
  } else {
    ReturnStretcher();
  }
  // AssignSample ran before this trigger's no-loop flag was known and may have set a loop. Turning
  // it off also requires new guard samples, since the old ones may hold the wrapped frames of the
  // loop.
  if (mNoLoop && mReadState.HasLoop()) {
    mReadState.mLoopMode = kResamplerLoopOff;
    WriteGuardSamples();
  }
  // A voice that continues another one inherits its counters, so release times and silence limits
  // go on from where they were. Otherwise they start at 0.
  mElapsedTicks = previous ? previous->mElapsedTicks : 0.0;
  mReleasedTicks = previous ? previous->mReleasedTicks : 0.0;
  mSilenceTimer = previous ? previous->mSilenceTimer : 0.0;

  mVolume = trigger.mVolume;
  mPanning = trigger.mPanning;
  if (newNote) {
    // A new note jumps to its volume and panning, as there is nothing to slide from; a glide ramps
    // to them in the other branch.
    mReadState.mReleaseGain.SetImmediately(mVelocityNotMapped ? 1.0f : mVolume);
    mReadState.mPanGain.SetPanningImmediately(mPanning);
  } else {
    mReadState.mReleaseGain.SetTarget(mVelocityNotMapped ? 1.0f : mVolume);
    mReadState.mPanGain.SetPanning(mPanning);
  }
  mFadeSpeed = 0;
  mFadeElapsed = 0.0;
  mReadState.mReleaseGain.mCoefficient = kVoiceFadeCoefficients[0];
  // Compared as floats, so a difference too small for float precision does not cause a new step. A
  // repitched voice takes no offset.
  if (!repitch && static_cast<float>(trigger.mPitchOffset) != static_cast<float>(mPitchOffset)) {
    mPitchOffset = trigger.mPitchOffset;
    ComputeStep();
  }

  // A start inside the data, or an auto-fading sample, fades in against clicks.
  const bool declick = newNote && mInstrument >= 0 &&
                       (mpSample->mAutoFade || (trigger.mStartOffset > 0 && !trigger.mBackward && !IsSliced()) ||
                        SampleOffsetCompatibility());
  if (declick) {
    mReadState.mFadeGain.SetImmediately(0.0f);
    mReadState.mFadeGain.SetTarget(1.0f);
  } else if (newNote) {
    mReadState.mFadeGain.SetImmediately(1.0f);
  } else {
    mReadState.mFadeGain.SetTarget(1.0f);
  }

  if (!newNote) {
    SetState(stateAfterGlide);
    StartModulation(previous, false);
    return;
  }
  SetDirection(trigger.mBackward);
  // An offset of -1 means that none was given. Playback starts at the first frame or, backwards,
  // at the last: frame 999 of 1000.
  if (trigger.mStartOffset == -1) {
    mReadState.mPosition = trigger.mBackward ? static_cast<uint64_t>(mReadState.mNumFrames - 1) << 32 : 0;
    ClampPosition();
  } else {
    SetStartOffset(trigger.mBackward, trigger.mStartOffset, trigger.mPlainOffset);
  }
  if (IsTimeStretched() && mpStretcher) {
    // B follows the stretched position from the same start.
    TResamplerState& b = mpStretcher->StretchedState();
    // The whole read state is copied first and only the step is replaced afterwards. The copy
    // advances at the speed that fits the beat sync lines, while the voice's own state keeps the
    // step of its pitch.
    b = mReadState;
    b.mStep = static_cast<uint64_t>(StretchSpeed() * kVoiceUnitStep);
    UpdateStretchRatios();
  }
  // The state has to be set first: the tick below modulates only a sounding voice and schedules
  // its successor only if the voice is not stopped.
  SetState(kPlaying);
  StartModulation(previous, true);
  ProcessModulationTick();
}

// Turning round inside a slice also moves the frame at which the slice ends. With markers at 100,
// 200 and 300 and current slice 1, the end is 300 forwards and 200 backwards. An end of -1 means
// no slice limit is in force, and it stays that way.
void TPlayerSampleChannel::SetDirection(bool backward) {
  mReadState.mBackwards = backward;
  if (!IsSliced() || mSliceEnd == -1) {
    return;
  }
  if (backward && mCurrentSlice >= 0) {
    mSliceEnd = static_cast<int>(MarkerPosition(mCurrentSlice));
  } else if (!backward && mCurrentSlice + 1 < mpSample->SliceMarkerCount()) {
    mSliceEnd = static_cast<int>(MarkerPosition(mCurrentSlice + 1));
  }
}

void TPlayerSampleChannel::SetStartOffset(bool backward, int offset, bool plain) {
  const auto frames = static_cast<int64_t>(mReadState.mNumFrames);
  const bool sliced = IsSliced();
  const int markers = sliced ? mpSample->SliceMarkerCount() : 0;
  const bool singleSlice = mpSample->mSingleSliceTriggerEnabled;
  int64_t position = 0;
  if (SampleOffsetCompatibility()) {
    // In compatibility mode the offset counts blocks of 256 frames, so 4 starts at frame 1024
    // whatever the length of the sample or its slices.
    position = static_cast<int64_t>(offset) * 256;
  } else if (plain || !sliced) {
    // Here the offset is a fraction of the sample in 256ths: 128 of 1000 frames starts at frame
    // 500. The product is formed in 64 bits so that long samples do not overflow it. Backwards,
    // 255 means the very last frame.
    position = backward && offset == 255 ? frames - 1 : offset * frames / 256;
  } else if (offset - 1 < markers) {
    // Slice `offset` (counted from 1; 0 the start of the sample) plays without its loop.
    position = offset == 0 ? 0 : MarkerPosition(offset - 1);
    mReadState.mLoopMode = kResamplerLoopOff;
    mCurrentSlice = offset - 1;
    // The end is set only if single slices are asked for and a marker lies on that side. With
    // markers at 100, 200 and 300, offset 2 starts at 200 and ends at 300 forwards or at 100
    // backwards. Forwards from the last marker no end is set here.
    if (backward && singleSlice && offset >= 2) {
      mSliceEnd = static_cast<int>(MarkerPosition(offset - 2));
    } else if (!backward && singleSlice && offset - 1 < markers - 1) {
      mSliceEnd = static_cast<int>(MarkerPosition(offset));
    }
  } else {
    // An offset beyond the last marker starts at the beginning or, backwards, at the frame count,
    // which ClampPosition brings down to the last frame.
    position = backward ? frames : 0;
  }
  mReadState.mPosition = static_cast<uint64_t>(std::max<int64_t>(position, 0)) << 32;
  ClampPosition();
}

void TPlayerSampleChannel::SetPlayPosition(int64_t frame) {
  mReadState.mPosition = static_cast<uint64_t>(std::max<int64_t>(frame, 0)) << 32;
  ClampPosition();
  // The stretched read state has a position of its own, which must move along or the two would
  // read from different places.
  if (IsTimeStretched() && mpStretcher) {
    mpStretcher->StretchedState().mPosition = mReadState.mPosition;
  }
}

// -----------------------------------------------------------------------------------------------
// Volume, panning, fades and states

float TPlayerSampleChannel::VolumeTarget() const {
  float target = VoiceClamp(mVolume + mVolumeOffset, 0.0f, 1.0f);
  // Newer sets apply their volume through the separate linear gain (RetargetModulationRamps), so
  // multiplying it in here as well would count it twice.
  if (mModulation.IsCompatible()) {
    target *= mModulationVolume;
  }
  if (mVelocityNotMapped) {
    target *= static_cast<float>(VoiceVelocity(mTriggerVolume)) / 127.0f;
  }
  return target;
}

float TPlayerSampleChannel::PanningTarget() const {
  float target = VoiceClamp(mPanning + mPanningOffset, 0.0f, 1.0f);
  if (mModulation.IsCompatible()) {
    // Modulation panning runs to either side of 0 and is halved to fit the 0 to 1 range: a centre
    // of 0.5 with modulation 1 gives 1, fully right.
    target = VoiceClamp(target + mModulationPanning * 0.5f, 0.0f, 1.0f);
  }
  return target;
}

void TPlayerSampleChannel::SetVolume(float volume) {
  if (AssignIfChanged(mVolume, volume)) {
    mReadState.mReleaseGain.SetTarget(VolumeTarget());
  }
}

// Sets only how fast the release gain moves, not where to. A speed outside 0 to 3 uses the slowest
// coefficient.
void TPlayerSampleChannel::SetFadeSpeed(int speed) {
  mFadeSpeed = speed;
  mReadState.mReleaseGain.mCoefficient =
      speed >= 0 && speed < 4 ? kVoiceFadeCoefficients[speed] : kVoiceFadeCoefficients[0];
}

// The voice does not stop here: it goes on sounding while the gain falls, and CheckSilence stops
// it at a later tick.
void TPlayerSampleChannel::FadeOut(int fadeSpeed) {
  RestartFade(fadeSpeed);
  SetState(kFading);
  mReadState.mReleaseGain.SetTarget(0.0f);
}

void TPlayerSampleChannel::RestartFade(int fadeSpeed) {
  SetFadeSpeed(fadeSpeed);
  mFadeElapsed = 0.0;
}

void TPlayerSampleChannel::SetPanning(float panning) {
  if (AssignIfChanged(mPanning, panning)) {
    mReadState.mPanGain.SetPanning(PanningTarget());
  }
}

// Ignored for a repitched voice, whose length in lines would change with its pitch.
void TPlayerSampleChannel::SetPitchOffset(double semitones) {
  if (semitones != mPitchOffset && !(mBeatSync && mBeatSyncMode == 0)) {
    mPitchOffset = semitones;
    ComputeStep();
  }
}

void TPlayerSampleChannel::SetEffectPitchOffset(double semitones) {
  if (semitones != mExtraPitchOffset && !(mBeatSync && mBeatSyncMode == 0)) {
    mExtraPitchOffset = semitones;
    ComputeStep();
  }
}

void TPlayerSampleChannel::SetTremoloOffset(float offset) {
  if (AssignIfChanged(mVolumeOffset, offset)) {
    mReadState.mReleaseGain.SetTarget(VolumeTarget());
  }
}

void TPlayerSampleChannel::SetAutoPanOffset(float offset) {
  if (AssignIfChanged(mPanningOffset, offset)) {
    mReadState.mPanGain.SetPanning(PanningTarget());
  }
}

// Moves the processors of the attached set to the same fraction, passing over empty slots and
// processors without a device. Without a set nothing happens, and the pending tick stays in place.
void TPlayerSampleChannel::SeekModulation(double fraction) {
  if (!mModulation.AttachedSet()) {
    return;
  }
  for (int target = 0; target < TPlayerSampleModulationState::kTargetCount; ++target) {
    TModulationProcessorList& list = mModulation.List(target);
    for (int index = 0; index < list.Count(); ++index) {
      TPlayerSampleModulationProcessor::TProcessor* processor = list.At(index);
      if (processor && processor->Device()) {
        processor->SeekFraction(fraction);
      }
    }
  }
  // The tick runs now; the one pending goes (ProcessModulationTick schedules the next).
  mpTickCommand->mCancelled = true;
  ProcessModulationTick();
}

// Ends the note in one of three ways. A sample with loop release leaves its loop and plays on; a
// voice whose volume has timed modulation goes to the release state and lets the modulation end
// it; anything else fades out at the given speed. Loop release takes precedence, and a note-off
// layer does not use the modulation release.
void TPlayerSampleChannel::NoteOff(int releaseState, int fadeSpeed) {
  if (!mpSample) {
    return;
  }
  const bool loopRelease = mpSample->mLoopMode != 0 && mpSample->mLoopRelease;
  bool released = false;
  if (mModulation.AttachedSet() &&
      TPlayerSampleModulationState::HasTimedProcessors(mModulation.List(TInstrumentTypes::kModulationTargetVolume)) &&
      !loopRelease && !mNoteOffLayer) {
    SetState(releaseState);
    released = true;
  }
  if (loopRelease) {
    // The loop is left: backward loops turn to play out backwards, a ping-pong moving back
    // leaves at its next turn.
    if (mReadState.mLoopMode == kResamplerLoopBackward) {
      mReadState.mBackwards = true;
      mReadState.mLoopMode = kResamplerLoopOff;
    } else if (mReadState.mLoopMode == kResamplerLoopPingPong && mReadState.mBackwards) {
      mReadState.mExitLoopAtStart = true;
    } else {
      mReadState.mLoopMode = kResamplerLoopOff;
    }
    // Remembered in the voice so that a later AssignSample or RefreshSample does not bring the
    // loop back while the release is playing.
    mNoLoop = true;
    SetState(releaseState);
  } else if (!released) {
    SetFadeSpeed(fadeSpeed);
    SetState(kFading);
    mReadState.mReleaseGain.SetTarget(0.0f);
  }
}

// Entering kStopped gives up everything the voice holds, so mpSample and mpBuffer are null when
// this returns. Callers have to test the state before using them again.
void TPlayerSampleChannel::SetState(int state) {
  if (state == mState) {
    return;
  }
  const bool wasStopped = mState == kStopped;
  mState = state;
  if (state == kStopped) {
    mCurrentSlice = -1;
    mSliceEnd = -1;
    mSliceBase = 0;
    mpSample = nullptr;
    mpBuffer = nullptr;
    mModulation.Detach();
    // The command stays with the voice; it leaves the scheduler so that a stopped voice has
    // nothing pending (its column counts as inactive at once), and a run already under way
    // does nothing.
    mpTickCommand->mCancelled = true;
    ReturnStretcher();
    mpScheduler->RemoveCommandsIf([this](TCommand& command) { return &command == mpTickCommand.Get(); });
  }
  // Only crossing the border of kStopped matters to the column; going from playing to fading, for
  // instance, does not notify it.
  if (wasStopped != (state == kStopped)) {
    NotifyColumn();
  }
}

// Brings the derived values of a bound voice in line with changed sample data. The beat sync lines
// come first, because both the repitch speed and the stretch ratios are computed from them.
void TPlayerSampleChannel::RefreshSample() {
  if (!mpSample) {
    return;
  }
  mBeatSyncLines = std::max<int>(1, mpSample->mBeatSyncLines);
  if (mBeatSync && mBeatSyncMode == 0) {
    ApplyRepitch();
  } else {
    ComputeStep();
    if (IsTimeStretched() && mpStretcher) {
      UpdateStretchRatios();
    }
  }
  if (mNoLoop && mReadState.HasLoop()) {
    mReadState.mLoopMode = kResamplerLoopOff;
    WriteGuardSamples();
  }
  // Nothing can be read from an empty buffer or one lacking channel data, so the voice stops. This
  // is done last because stopping drops the sample used above.
  if (!mpBuffer || mpBuffer->NumberOfFrames() == 0 || !mReadState.mpLeft ||
      (mReadState.mNumChannels >= 2 && !mReadState.mpRight)) {
    SetState(kStopped);
  }
}

// -----------------------------------------------------------------------------------------------
// Modulation

void TPlayerSampleChannel::RetargetModulationRamps(float volume, float panning, int frames, bool jump) {
  TResamplerState& a = mReadState;
  if (mModulation.IsCompatible()) {
    // Old sets drive the one-pole ramps themselves.
    a.mReleaseGain.SetTarget(volume * (mVelocityNotMapped ? 1.0f : mVolume));
    a.mPanGain.SetPanning(VoiceClamp(panning * 0.5f + mPanning, 0.0f, 1.0f));
    // The linear pair is held at its neutral values, full gain and centre, so that the modulation
    // is not applied a second time.
    a.mLinearGain.SetImmediately(1.0f);
    a.mLinearPanGain.SetPanningImmediately(0.5f);
    if (jump) {
      a.mReleaseGain.SnapToTarget();
      a.mPanGain.SnapToTarget();
    }
    return;
  }
  // The ramps are given the length of one tick, so they arrive as the next tick brings new
  // targets. Panning is mapped from -1 to 1 onto 0 to 1: 0.5 becomes 0.75.
  a.mLinearGain.SetTarget(volume, frames);
  a.mLinearPanGain.SetPanning(VoiceClamp(panning * 0.5f + 0.5f, 0.0f, 1.0f), frames);
  // A new note starts directly on its first modulation values and does not slide over from those
  // of the note before.
  if (jump) {
    a.mLinearGain.SnapToTarget();
    a.mLinearPanGain.SnapToTarget();
  }
}

// The length of one tick in modulation ticks. A compatible set advances once per engine tick: with
// 24 modulation ticks and 12 engine ticks per line the scale is 2, so each call counts as 2. Other
// sets use 1.
double TPlayerSampleChannel::ModulationTickScale() const {
  return mModulation.IsCompatible() ? mModulation.ModulationTicksPerLine() / EngineTicksPerLine() : 1.0;
}

void TPlayerSampleChannel::StartModulation(const TPlayerSampleChannel* previous, bool newNote) {
  TPlayerVoiceInstrument* player = FindInstrument(mInstrument);
  TPlayerSampleModulationSet* set =
      player && mpSample && !mRaw ? player->ModulationSet(mpSample->mModulationSetIndex) : nullptr;
  // A raw voice, or one whose sample has no modulation set, plays without modulation. Detaching
  // also removes the set of an earlier note.
  if (!set) {
    mModulation.Detach();
    return;
  }
  const int velocity = VoiceVelocity(mVolume);
  mModulation.SetTriggerStamp(mTriggerStamp);
  mModulation.Attach(set, mNote, velocity, mNoteOffLayer, newNote, previous ? &previous->mModulation : nullptr);
  const TPlayerSampleMixerModulationDevice* mixer = set->Mixer();
  float volume = mixer ? mixer->mVolume : 1.0f;
  float panning = mixer ? mixer->mPanning : 0.0f;
  float pitch = mixer ? mixer->mPitch * mixer->mPitchModulationRange : 0.0f;
  // A tick with no elapsed time evaluates the set at its starting point, so the ramps have their
  // first targets before any audio is made.
  mModulation.ProcessTick(0, mNote, velocity, 0.0, volume, panning, pitch);
  // The filter ramps of a new note jump to their values; after a glide they keep moving from where
  // they are.
  if (newNote) {
    mModulation.CutoffRamp().SnapToTarget();
    mModulation.ResonanceRamp().SnapToTarget();
    mModulation.DriveRamp().SnapToTarget();
  }
  mModulationVolume = volume;
  mModulationPanning = panning;
  const double ticks = mModulation.ModulationTicksPerLine();
  const auto frames = static_cast<int>(ModulationTickScale() * EngineSamplesPerLine() / ticks);
  RetargetModulationRamps(volume, panning, frames, newNote);
  if (AssignIfChanged(mModulationPitch, pitch)) {
    ComputeStep();
  }
}

void TPlayerSampleChannel::ProcessModulationTick() {
  // Remembered so that the column is told at the end only if the scheduler changed between empty
  // and not empty.
  const bool hadPending = !mpScheduler->IsEmpty();
  const double ticksPerLine = mModulation.ModulationTicksPerLine();
  const double samplesPerLine = EngineSamplesPerLine();
  const double scale = ModulationTickScale();
  const double tickLength = scale * samplesPerLine / ticksPerLine;
  // Commands are scheduled in whole samples, so the fraction is carried on to keep the ticks from
  // drifting. A length of 459.375 gives 459, 459, then 460 as the carried fractions reach 1.125.
  mTickFraction += tickLength - std::floor(tickLength);
  const double whole = std::floor(mTickFraction);
  mTickFraction -= whole;
  const auto next = static_cast<int32_t>(std::floor(tickLength) + whole);
  // A fading voice is left out on purpose: a compatible set would give the release gain a new
  // target and undo the fade to 0.
  const bool sounding = mState == kPlaying || mState == kReleased || mState == kReleasedByNewNote;
  if (sounding && mModulation.AttachedSet()) {
    const TPlayerSampleMixerModulationDevice* mixer = mModulation.AttachedSet()->Mixer();
    float volume = mixer ? mixer->mVolume : 1.0f;
    float panning = mixer ? mixer->mPanning : 0.0f;
    float pitch = mixer ? mixer->mPitch * mixer->mPitchModulationRange : 0.0f;
    mModulation.ProcessTick(mState, mNote, VoiceVelocity(mVolume), scale, volume, panning, pitch);
    mModulationVolume = volume;
    mModulationPanning = panning;
    RetargetModulationRamps(volume, panning, next, false);
    if (AssignIfChanged(mModulationPitch, pitch)) {
      ComputeStep();
    }
  }
  // The fade length is in samples and is divided by the samples per modulation tick to compare it
  // with the elapsed ticks: 1000 samples at 500 per tick are over once more than 2 ticks have
  // passed. The gain then returns to its normal smoothing.
  if (sounding && mFadeSpeed >= 1 && mFadeSpeed <= 3 &&
      mFadeElapsed > FadeLengths(EngineRate())[static_cast<std::size_t>(mFadeSpeed)] / (samplesPerLine / ticksPerLine)) {
    mFadeSpeed = 0;
    mFadeElapsed = 0.0;
    mReadState.mReleaseGain.mCoefficient = kVoiceFadeCoefficients[0];
  }
  if (mState != kStopped) {
    CheckSilence(scale);
  }
  // Tested again because CheckSilence may just have stopped the voice, and a stopped voice must
  // not schedule another tick.
  if (mState != kStopped) {
    mElapsedTicks += scale;
    mFadeElapsed += scale;
    if (mState == kReleased || mState == kReleasedByNewNote) {
      mReleasedTicks += scale;
    }
    // The same command object is used for every tick, so a cancellation from an earlier stop or
    // seek has to be taken back before it is scheduled.
    mpTickCommand->mCancelled = false;
    // The command may be pending already (a tick run outside the scheduler): one at a time.
    mpScheduler->RemoveCommandsIf([this](TCommand& command) { return &command == mpTickCommand.Get(); });
    mpScheduler->Schedule(mpTickCommand.Get(), next);
  } else {
    mpScheduler->RemoveCommandsIf([this](TCommand& command) { return &command == mpTickCommand.Get(); });
  }
  if (hadPending != !mpScheduler->IsEmpty()) {
    NotifyColumn();
  }
}

// Stops the voice once it can no longer be heard. Engine versions from 2 on look only at fading
// and released voices, so a playing voice is not stopped there however quiet it is; the older
// rules further down also stop a playing voice after a stretch of silence.
void TPlayerSampleChannel::CheckSilence(double elapsedTicks) {
  const int version = PlaybackEngineVersion();
  const TResamplerState& a = mReadState;
  if (version >= 2) {
    const float threshold = version >= 5 ? 1.0f / 4096.0f : 1.0f / 65536.0f;
    bool silent = false;
    if (mState == kFading) {
      if (mAutoSeek) {
        SetState(kStopped);
        return;
      }
      silent = a.mReleaseGain.mCurrent < threshold || a.mFadeGain.mCurrent < threshold;
    } else if (mState == kReleased || mState == kReleasedByNewNote) {
      // The target must be 0 as well as the current gain being low, so a voice that is only
      // passing through a quiet moment on its way up is kept.
      silent = (a.mReleaseGain.mTarget == 0.0f && a.mReleaseGain.mCurrent < threshold) ||
               (a.mLinearGain.mTarget == 0.0f && a.mLinearGain.mCurrent < threshold);
      const TModulationProcessorList& volumes = mModulation.List(TInstrumentTypes::kModulationTargetVolume);
      // While volume processors are still running they have the last word, because the gain may
      // rise again after touching 0.
      if (silent && mModulation.AttachedSet() && TPlayerSampleModulationState::HasRunningProcessors(volumes)) {
        silent = TPlayerSampleModulationState::IsVolumeFinished(volumes);
      }
    }
    if (!silent) {
      return;
    }
    if (!mModulation.IsFilterActive()) {
      SetState(kStopped);
      return;
    }
    // 200 ms of filter tail, in modulation ticks.
    if (mModulation.HasFilterOutput()) {
      mSilenceTimer = 0.0;
    } else {
      mSilenceTimer += elapsedTicks;
      const double samplesPerTick = EngineSamplesPerLine() / mModulation.ModulationTicksPerLine();
      // At 48000 the tail is 9600 samples; with 400 samples per tick the voice stops once more
      // than 24 silent ticks have added up. Filter output in between starts the count again.
      if (mSilenceTimer > std::lround(EngineRate() / 1000.0 * 200.0) / samplesPerTick) {
        SetState(kStopped);
      }
    }
    return;
  }
  // The older rule calls a gain silent when both its current value and its target are below a
  // limit: the ramp's own coefficient for the release gain and 1/256 for the linear gain. Either
  // gain is enough.
  const bool silent = (a.mReleaseGain.mCurrent < a.mReleaseGain.mCoefficient &&
                       a.mReleaseGain.mTarget < a.mReleaseGain.mCoefficient) ||
                      (a.mLinearGain.mCurrent < 1.0f / 256.0f && a.mLinearGain.mTarget < 1.0f / 256.0f);
  if (!silent) {
    mSilenceTimer = 0.0;
    return;
  }
  // The silence timer runs in modulation ticks, while the limits below are meant in engine ticks.
  // With 24 modulation and 12 engine ticks per line the factor is 2, so a limit of 12 is reached
  // at 24.
  const double u = mModulation.ModulationTicksPerLine() / EngineTicksPerLine();
  mSilenceTimer += elapsedTicks;
  const TModulationProcessorList& volumes = mModulation.List(TInstrumentTypes::kModulationTargetVolume);
  switch (mState) {
    case kPlaying:
      // A playing voice with timed volume modulation still running is kept, since its envelope may
      // bring it back.
      if (mSilenceTimer >= 12.0 * u &&
          !(mModulation.AttachedSet() && TPlayerSampleModulationState::HasTimedProcessors(volumes) &&
            TPlayerSampleModulationState::HasRunningProcessors(volumes))) {
        SetState(kStopped);
      }
      break;
    case kFading:
      SetState(kStopped);
      break;
    case kReleased:
      // A released voice gets four times the silence allowed to one released by a new note, while
      // a fading voice stops at the first silent check.
      if (mSilenceTimer >= 48.0 * u) {
        SetState(kStopped);
      }
      break;
    case kReleasedByNewNote:
      if (mSilenceTimer >= 12.0 * u) {
        SetState(kStopped);
      }
      break;
    default:
      break;
  }
}
