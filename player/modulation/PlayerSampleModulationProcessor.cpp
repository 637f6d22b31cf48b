/*
 * Computes the modulation that playing voices apply to a value such as volume, panning or pitch.
 * Each processor reads its settings afresh from the bound device, moves its own play state by the
 * given step and changes the value passed by reference, most of them through ApplyOperator. Bind
 * must come before Reset, Process, Skip or SeekFraction, because these dereference the device
 * pointer unchecked. Skip advances the state without giving a result, and SeekFraction places it
 * at a fraction of the whole length. TEnvelopeStepper holds the position and direction logic that
 * the envelope and compatibility processors share, while TSlot stores one processor of a kind
 * chosen at run time.
 */
#include "player/modulation/PlayerSampleModulationProcessor.h"

#include "base/system/RandomSeed.h"
#include "model/AudioTypes.h"
#include "model/InstrumentTypes.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <utility>

namespace {

using TProcessors = TPlayerSampleModulationProcessor;

// b when x > b, else the larger of a and x: NaN becomes a.
template <class T>
T ModulationClamp(T x, T a, T b) {
  return x > b ? b : std::max(a, x);
}

// The release fade's unit: decay × 2^-16 × count × 2.
constexpr double kModulationReleaseFadeUnit = 1.0 / 65536.0 * 2.0;

// The fade grows linearly with the counter: a decay of 1024 and a counter of 8 give 1024 × 2 /
// 65536 × 8 = 0.25. The callers subtract it from the value they are handed in that call, so it
// must be the whole fade so far, not an increment.
float ModulationReleaseFade(float decay, int releaseCounter) {
  return static_cast<float>(decay * kModulationReleaseFadeUnit * releaseCounter);
}

// The nearest multiple of the step, halves away from zero.
double QuantiseEnvelopePosition(double position, double step) {
  // With a step of 0.1, 0.26 becomes trunc(0.31 / 0.1) × 0.1 = 0.3. A step of zero would divide by
  // zero, which is why the processors do not call the stepper for a zero step.
  return std::trunc((position > 0.0 ? position + step / 2.0 : position - step / 2.0) / step) * step;
}

double FractionOf(double x) { return x - std::trunc(x); }

}  // namespace

// Every draw advances the seed and writes it back, so the order in which processors draw decides
// which values they get. The factor equals 1 / 2147483647.
double TPlayerSampleModulationProcessor::NextRandomUnit() {
  const uint32_t next = NextRandomSeed(RandomSeed());
  SetRandomSeed(next);
  return next * 4.656612875245797e-10;
}

// Bends a linear ramp while 0 and 1 stay in place. A negative s pulls the curve below the line and
// a positive s mirrors it above; at s = ±1 the exponent is 17, so x = 0.5 gives nearly 0 or nearly
// 1. x has to lie within 0 to 1, since pow of a negative base with a fractional exponent is NaN.
double TPlayerSampleModulationProcessor::AhdsrShape(double x, double s) {
  constexpr double kCurve = 1.3591409142295225;
  if (s == 0.0 || x == 0.0) {
    return x;
  }
  if (s < 0.0) {
    return std::pow(x, 1.0 + 16.0 * std::pow(-s, kCurve));
  }
  return 1.0 - std::pow(1.0 - x, 1.0 + 16.0 * std::pow(s, kCurve));
}

// -----------------------------------------------------------------------------------------------
// The common protocol

TProcessors::TProcessor& TProcessors::TProcessor::operator=(const TProcessor& other) {
  // Copies the settings but not the binding. The assigned processor has to be bound again before
  // use, because its methods dereference mpDevice.
  mKind = other.mKind;
  mNoteOffLayer = other.mNoteOffLayer;
  mNoDisplay = other.mNoDisplay;
  mLegacyTiming = other.mLegacyTiming;
  mpDevice = nullptr;
  mpOwner = nullptr;
  return *this;
}

void TProcessors::TProcessor::Bind(TPlayerSampleModulationDevice* device, TPlayerSampleModulationState* owner,
                                   bool noteOffLayer, bool noDisplay, bool legacyTiming) {
  mpDevice = device;
  mpOwner = owner;
  mNoteOffLayer = noteOffLayer;
  mNoDisplay = noDisplay;
  mLegacyTiming = legacyTiming;
}

// Only drops the two pointers: nothing is deleted, and the play state of the derived processor
// stays as it was.
void TProcessors::TProcessor::Unbind() {
  mpDevice = nullptr;
  mpOwner = nullptr;
}

// Runs a full Process and drops the value, for processors whose state depends on elapsed time.
// Note 48 and velocity 127 are mere fillers, as the AHDSR, LFO and fader that skip this way ignore
// both. Side effects remain: displays are written and random values are drawn.
void TProcessors::TProcessor::ProcessDiscarded(int voiceState, double step) {
  float scratch = 0.0f;
  Process(voiceState, 48, 127, step, scratch);
}

// -----------------------------------------------------------------------------------------------
// Operand, key and velocity tracking

void TProcessors::TOperandProcessor::Process(int, int, int, double, float& value) {
  const auto& operand = static_cast<const TPlayerSampleOperandModulationDevice&>(*mpDevice);
  // Bipolar here shifts by one, not 2o - 1.
  const float output = operand.mBipolar ? operand.mValue - 1.0f : operand.mValue;
  // An operand of 0.25 reaches the operator as 0.25, or as -0.75 when bipolar.
  value = ApplyOperator(value, output);
}

void TProcessors::TKeyTrackingProcessor::Reset() {
  WriteDisplay(static_cast<TPlayerSampleKeyTrackingModulationDevice&>(*mpDevice).mDisplay, 0.0f);
}

// Maps the note linearly onto the range: with limits 24 and 72, note 60 gives 0.75. Swapped limits
// make the output fall with the note, so 72 and 24 give 0.25 for the same note.
void TProcessors::TKeyTrackingProcessor::Process(int, int note, int, double, float& value) {
  auto& tracking = static_cast<TPlayerSampleKeyTrackingModulationDevice&>(*mpDevice);
  const float low = std::trunc(tracking.mMin) / 119.0f;
  const float high = std::trunc(tracking.mMax) / 119.0f;
  float x = low;
  // Equal limits would divide by zero. The output is then the constant limit itself, for example
  // 60 / 119, about 0.504, for any note.
  if (high - low != 0.0f) {
    x = (static_cast<float>(note) / 119.0f - low) / (high - low);
  }
  const float output = Bipolar(ModulationClamp(x, 0.0f, 1.0f));
  value = ApplyOperator(value, output);
  WriteDisplay(tracking.mDisplay, output);
}

void TProcessors::TVelocityTrackingProcessor::Reset() {
  WriteDisplay(static_cast<TPlayerSampleVelocityTrackingModulationDevice&>(*mpDevice).mDisplay, 0.0f);
}

void TProcessors::TVelocityTrackingProcessor::Process(int, int, int velocity, double, float& value) {
  auto& tracking = static_cast<TPlayerSampleVelocityTrackingModulationDevice&>(*mpDevice);
  const float low = std::trunc(tracking.mMin) / 127.0f;
  const float high = std::trunc(tracking.mMax) / 127.0f;
  const float u = static_cast<float>(velocity) / 127.0f;
  float output = 0.0f;
  if (tracking.mMode == 0) {  // "Clamp"; an inverted range inverts the velocity
    // For 32 to 96 the velocity is held between 0.252 and 0.756. For 96 to 32 the inverted
    // velocity is held between the same borders, so velocity 127 gives 0.252 and velocity 0 gives
    // 0.756. Equal limits take the second branch and give that limit for any velocity.
    if (high > low) {
      output = u > high ? high : std::max(low, u);
    } else {
      output = 1.0f - u > low ? low : std::max(high, 1.0f - u);
    }
  } else {  // "Scale"
    // Velocity 0 gives the low limit and 127 the high one; 64 in a range of 32 to 96 gives about
    // 0.506. The borders are sorted because ModulationClamp needs the smaller one first, also for
    // an inverted range.
    output = ModulationClamp(low + (high - low) * u, std::min(low, high), std::max(low, high));
  }
  output = Bipolar(output);
  value = ApplyOperator(value, output);
  WriteDisplay(tracking.mDisplay, output);
}

// -----------------------------------------------------------------------------------------------
// AHDSR

const TPlayerSampleAhdsrModulationDevice& TProcessors::TAhdsrProcessor::Ahdsr() const {
  return static_cast<const TPlayerSampleAhdsrModulationDevice&>(*mpDevice);
}

void TProcessors::TAhdsrProcessor::Process(int voiceState, int, int, double step, float& value) {
  const TPlayerSampleAhdsrModulationDevice& ahdsr = Ahdsr();
  const bool released = IsReleased(voiceState);
  // A finished envelope starts again only in voice states 0 and 1. In other states it stays
  // finished, and the level it ended with is still applied on each call.
  if ((voiceState == 0 || voiceState == 1) && mStage == kFinished) {
    // Starts at the first segment that has a length.
    mMillisecondPosition = 0.0;
    mTickPosition = 0.0;
    if (ahdsr.mAttack > 0.0f) {
      mStage = kAttack;
      mLevel = 0.0;
    } else if (ahdsr.mHold > 0.0f) {
      mStage = kHold;
      mLevel = 1.0;
    } else if (ahdsr.mDecay > 0.0f) {
      mStage = kDecay;
      mLevel = 1.0;
    } else {
      mStage = kSustain;
      mLevel = ahdsr.mSustain;
    }
  }
  if (released && mStage != kRelease && mStage != kFinished) {
    // Releases from the level reached, whatever the stage.
    mReleaseStartLevel = mLevel;
    // The release counts its time from here. The earlier stages share one position counted from
    // the start of the attack, which is why Advance subtracts attack and hold from it but not for
    // the release.
    mMillisecondPosition = 0.0;
    mTickPosition = 0.0;
    mStage = kRelease;
  }
  double position = 0.0;
  if (ahdsr.mTempoSynced) {
    // Whole modulation ticks; the rest is carried to the next call.
    const double x = step + mTickCarry;
    // Rounds to nearest, so the carry can be negative: steps of 0.6 give 1, 0 and 1 ticks with
    // carries of -0.4, 0.2 and -0.2. The total stays within half a tick of the time passed.
    const double whole = std::round(x);
    mTickCarry = x - whole;
    mTickPosition += whole;
    position = mTickPosition;
  } else {
    mMillisecondPosition += ToMilliseconds(step);
    position = mMillisecondPosition;
  }
  Advance(position);
  value = ApplyOperator(value, Bipolar(static_cast<float>(mLevel)));
}

// The stages fall through, so one large step can cross several of them and none delays the next by
// a call. With attack 10, hold 5, decay 20, sustain 0.5 and no scaling, p = 25 leaves the attack,
// passes the hold and lands at q = 10 in the decay, a level of 0.75.
void TProcessors::TAhdsrProcessor::Advance(double p) {
  const TPlayerSampleAhdsrModulationDevice& ahdsr = Ahdsr();
  const double attack = ahdsr.mAttack;
  const double hold = ahdsr.mHold;
  const double decay = ahdsr.mDecay;
  const double release = ahdsr.mRelease;
  const double sustain = ahdsr.mSustain;
  switch (mStage) {
    case kAttack:
      if (attack > 0.0 && p < attack) {
        mLevel = AhdsrShape(p / attack, ahdsr.mAttackScaling);
        return;
      }
      mStage = kHold;
      mLevel = 1.0;
      [[fallthrough]];
    case kHold:
      // The level needs no write here: it is already 1, set when the hold was entered.
      if (hold > 0.0 && hold > p - attack) {
        return;
      }
      mStage = kDecay;
      [[fallthrough]];
    case kDecay:
      if (decay > 0.0) {
        const double q = p - attack - hold;
        // The times are read anew on each call, so a longer attack or hold set during the decay
        // can put the position before the decay's start. The level then waits where it is, as 1 -
        // q / decay would exceed 1.
        if (q < 0.0) {
          return;
        }
        if (q < decay) {
          mLevel = AhdsrShape(1.0 - q / decay, ahdsr.mDecayScaling) * (1.0 - sustain) + sustain;
          return;
        }
      }
      mStage = kSustain;
      [[fallthrough]];
    case kSustain:
      // Copied on each call, so a change of the sustain setting is heard in held notes without a
      // ramp.
      mLevel = sustain;
      return;
    case kRelease:
      if (release > 0.0) {
        // The limit keeps 1 - t from going negative, which AhdsrShape cannot take, and makes the
        // level exactly 0 at the end.
        const double t = std::min(p, release) / release;
        mLevel = AhdsrShape(1.0 - t, ahdsr.mReleaseScaling) * mReleaseStartLevel;
        // A level of 0 ends the envelope, also before the release time is over: a release that
        // starts from level 0 finishes in its first call.
        if (mLevel > 0.0) {
          return;
        }
      }
      mLevel = 0.0;
      mStage = kFinished;
      return;
    default:
      return;
  }
}

void TProcessors::TAhdsrProcessor::Skip(int voiceState, double step) { ProcessDiscarded(voiceState, step); }

void TProcessors::TAhdsrProcessor::SeekFraction(double fraction) {
  const TPlayerSampleAhdsrModulationDevice& ahdsr = Ahdsr();
  const double attack = ahdsr.mAttack;
  const double hold = ahdsr.mHold;
  const double decay = ahdsr.mDecay;
  // The fraction spans attack, hold and decay, without the release. With 10, 10 and 20, a fraction
  // of 0.75 gives p = 30, halfway through the decay. p counts ticks or milliseconds, whichever
  // counter the sync setting makes Process use.
  const double p = (attack + hold + decay) * fraction;
  (ahdsr.mTempoSynced ? mTickPosition : mMillisecondPosition) = p;
  // For p of 0 or more, a zero-length attack or decay fails its strict comparison, so neither
  // division below meets a zero. If all three lengths are zero, the sustain stage is chosen.
  if (p < attack) {
    mStage = kAttack;
    mLevel = AhdsrShape(p / attack, ahdsr.mAttackScaling);
  } else if (p < attack + hold) {
    mStage = kHold;
    mLevel = 1.0;
  } else if (decay > p - attack - hold) {
    mStage = kDecay;
    mLevel = AhdsrShape(1.0 - (p - attack - hold) / decay, ahdsr.mDecayScaling) * (1.0 - ahdsr.mSustain) +
             ahdsr.mSustain;
  } else {
    mStage = kSustain;
    mLevel = ahdsr.mSustain;
  }
}

// -----------------------------------------------------------------------------------------------
// LFO

void TProcessors::TLfoProcessor::Reset() {
  WriteDisplay(static_cast<TPlayerSampleLfoModulationDevice&>(*mpDevice).mDisplay, 0.0f);
}

float TProcessors::TLfoProcessor::Wave(const TPlayerSampleLfoModulationDevice& lfo, double step) {
  // The phase moves before the wave is read. Synced, the frequency is in degrees per unit of step;
  // otherwise a frequency of 1 with a step of 500 moves the phase by 180 degrees.
  mPhase += lfo.mTempoSynced ? lfo.mFrequency * step : lfo.mFrequency * (step * 360.0) / 1000.0;
  const double y = std::fmod(mPhase + lfo.mDephase, 360.0);
  switch (lfo.mMode) {
    case TInstrumentTypes::kModulationLfoSin:
      return static_cast<float>(std::sin(y * 6.283185307179586 / 360.0) * lfo.mAmplitude);
    case TInstrumentTypes::kModulationLfoSaw:
      // Rises from -1 at 0 degrees through 0 at 180 towards +1 at 360, times the amplitude.
      return static_cast<float>((y / 180.0 - 1.0) * lfo.mAmplitude);
    case TInstrumentTypes::kModulationLfoPulse:
      return y >= 180.0 ? lfo.mAmplitude : -lfo.mAmplitude;
    case TInstrumentTypes::kModulationLfoRandom: {
      // A new value every 180 degrees of phase; an offset of 180 would only shift that.
      const double offset = lfo.mDephase == 180.0f ? 0.0 : lfo.mDephase;
      // True while phase plus offset lies in the first half of a turn. Drawing moves the phase
      // back by 180 into the second half, where the value is held until the phase climbs out
      // again. With no offset, a phase of 10 draws and becomes -170, and the next draw comes once
      // it reaches 0.
      if (std::fmod(mPhase + 180.0 + offset, 360.0) >= 180.0) {
        mPhase -= 180.0;
        // The amplitude is applied at the draw, so changing it takes effect only with the next
        // random value.
        mHeldRandom = static_cast<float>((2.0 * NextRandomUnit() - 1.0) * lfo.mAmplitude);
      }
      return mHeldRandom;
    }
    default:
      return 0.0f;
  }
}

void TProcessors::TLfoProcessor::Process(int, int, int, double step, float& value) {
  auto& lfo = static_cast<TPlayerSampleLfoModulationDevice&>(*mpDevice);
  const double d = TimeStep(step);
  // The test precedes the count, so the call that crosses the delay still waits: with a delay of
  // 10 and steps of 4, the counter goes 4, 8, 12 and the fourth call is the first to play. The
  // surplus of 2 is not passed on to the phase.
  if (lfo.mDelay > mDelayCounter) {
    // The value and the phase wait for the delay.
    mDelayCounter += d;
    WriteDisplay(lfo.mDisplay, 0.0f);
    return;
  }
  const float wave = Wave(lfo, d);
  // The unipolar form centres on 0.5: an amplitude of 0.5 swings between 0.25 and 0.75.
  const float output = lfo.mBipolar ? wave : wave * 0.5f + 0.5f;
  value = ApplyOperator(value, output);
  WriteDisplay(lfo.mDisplay, output);
}

void TProcessors::TLfoProcessor::Skip(int voiceState, double step) { ProcessDiscarded(voiceState, step); }

// -----------------------------------------------------------------------------------------------
// Fader

void TProcessors::TFaderProcessor::Process(int, int, int, double step, float& value) {
  const auto& fader = static_cast<const TPlayerSampleFaderModulationDevice&>(*mpDevice);
  mPosition += TimeStep(step);
  // During the delay the value is left untouched, so the start value mFrom does not apply yet.
  if (fader.mDelay > mPosition) {
    return;
  }
  const double elapsed = mPosition - fader.mDelay;
  double t = 0.0;
  // Also catches a duration of zero, which jumps to the target value as soon as the delay is over.
  if (elapsed >= fader.mDuration) {
    t = 1.0;
  } else if (fader.mDuration != 0.0f) {
    t = elapsed / fader.mDuration;
  }
  if (fader.mScaling != 2) {  // all but "Linear"
    float exponent = 0.1f;    // "Log Fast" and unknown values
    switch (fader.mScaling) {
      case 1:
        exponent = 0.2f;
        break;
      case 3:
        exponent = 1.0f;
        break;
      case 4:
        exponent = 2.0f;
        break;
      default:
        break;
    }
    const float bent = std::pow(static_cast<float>(t), exponent);
    // Maps 0 to 0 and 1 to 1, with the exponent setting the bend between. At half time the
    // exponents 0.1, 0.2, 1 and 2 give about 0.82, 0.68, 0.2 and 0.07.
    t = (std::pow(16.0, static_cast<double>(bent)) - 1.0) / 15.0;
  }
  const auto output = static_cast<float>(fader.mFrom + (fader.mTo - fader.mFrom) * t);
  value = ApplyOperator(value, Bipolar(output));
}

void TProcessors::TFaderProcessor::Skip(int voiceState, double step) { ProcessDiscarded(voiceState, step); }

void TProcessors::TFaderProcessor::SeekFraction(double fraction) {
  const auto& fader = static_cast<const TPlayerSampleFaderModulationDevice&>(*mpDevice);
  // The fraction covers the delay too: with a delay of 100 and a duration of 300, 0.5 gives
  // position 200, a third of the way through the fade.
  mPosition = (static_cast<double>(fader.mDelay) + fader.mDuration) * fraction;
}

// -----------------------------------------------------------------------------------------------
// Stepper and follower

TPlayerSampleStepperModulationDevice& TProcessors::TStepperProcessor::Stepper() const {
  return static_cast<TPlayerSampleStepperModulationDevice&>(*mpDevice);
}

void TProcessors::TStepperProcessor::Process(int, int, int, double, float& value) {
  TPlayerSampleStepperModulationDevice& stepper = Stepper();
  // With any other step amount, the processor's own mStep and mStepValue are applied unchanged;
  // this method does not move them.
  if (stepper.mStepAmount == 0) {
    // Follows the shared step that resets and other voices move.
    mStep = std::max(stepper.Step(), 0);
    mStepValue = stepper.StepValue();
  }
  value = ApplyOperator(value, Bipolar(mStepValue));
  ShowPlayPosition(mPlayPosition, double(mStep));
}

void TProcessors::TStepperProcessor::SeekFraction(double fraction) {
  TPlayerSampleStepperModulationDevice& stepper = Stepper();
  // Writes the step shared through the device, so other voices that follow it move as well. The
  // step and its value are then read back from the device rather than computed here.
  stepper.SetStep(static_cast<int>(stepper.StepCount() * fraction));
  mStep = std::max(stepper.Step(), 0);
  mStepValue = stepper.StepValue();
}

void TProcessors::TAutoAmpProcessor::Reset() {
  WriteDisplay(static_cast<TPlayerSampleAutoAmpModulationDevice&>(*mpDevice).mDisplay, 0.0f);
}

// -----------------------------------------------------------------------------------------------
// Envelope stepping

double TProcessors::TEnvelopeStepper::Step(const TShape& shape, double d, int voiceState, bool valueBeforeMove) {
  double& p = mPosition;
  // Snapping to multiples of d first keeps rounding errors from piling up over many small steps,
  // and brings the position onto the new grid when d has changed. The border tests below rely on
  // it.
  p = QuantiseEnvelopePosition(p, d);
  const double quantised = p;
  const auto sustain = static_cast<double>(shape.mSustainPos);
  const auto loopStart = static_cast<double>(shape.mLoopStart);
  const auto loopEnd = static_cast<double>(shape.mLoopEnd);
  if (shape.mSustainIsActive && !IsReleased(voiceState)) {
    // Walks to the sustain position and waits there; no loop while holding.
    if (!mBackwards && std::fabs(sustain - p) > d / 2.0) {
      p = std::min(p + d, sustain);
    }
  } else {
    switch (shape.mLoopMode) {
      case TAudioTypes::kLoopModeForward:
        // The wrap lands one step after the loop start, so the two borders count as one point: a
        // loop from 4 to 8 with d = 1 runs 7, 8, 5, 6.
        p = (p + d > loopEnd ? loopStart : p) + d;
        break;
      case TAudioTypes::kLoopModeBackward:
        // Plays forwards up to the loop end once, then keeps running backwards and re-enters one
        // step before the end: 7, 8, 7, 6, 5, 4, 7 for a loop from 4 to 8.
        if (mBackwards && loopStart > p - d) {
          p = loopEnd - d;
        } else if (p + d > loopEnd) {
          mBackwards = true;
          p -= d;
        } else if (mBackwards) {
          p -= d;
        } else {
          p += d;
        }
        break;
      case TAudioTypes::kLoopModePingPong:
        // Turns at both borders without repeating them: 7, 8, 7, 6, 5, 4, 5 for a loop from 4 to
        // 8.
        if (p + d > loopEnd) {
          mBackwards = true;
          p -= d;
        } else if (mBackwards) {
          if (loopStart > p - d) {
            mBackwards = false;
            p += d;
          } else {
            p -= d;
          }
        } else {
          p += d;
        }
        break;
      default:
        // Tested before the move, so the position may end less than one step past the last point:
        // with a length of 5 and d = 0.3, 3.9 still moves to 4.2 and then stops.
        if (p < shape.mLength - 1) {
          p += d;
        }
        break;
    }
  }
  // The compatibility processor asks for the position before the move, so its first call plays the
  // starting point; the envelope processor asks for the one after it.
  return valueBeforeMove ? quantised : p;
}

double TProcessors::TEnvelopeStepper::StepByTicks(const TShape& shape, double d, int voiceState) {
  double& p = mPosition;
  // Here d only sets the grid that the position is snapped to. The moves themselves are one whole
  // position per call, however large d is, and the returned position is the one after the move.
  p = QuantiseEnvelopePosition(p, d);
  double c = p;
  const auto sustain = static_cast<double>(shape.mSustainPos);
  const auto loopStart = static_cast<double>(shape.mLoopStart);
  const auto loopEnd = static_cast<double>(shape.mLoopEnd);
  const auto last = static_cast<double>(shape.mLength - 1);
  // Backward and ping-pong moves toward the sustain position (holding) or on (released).
  auto moveHolding = [&] {
    // Stops at the sustain position from either side: running backwards it only descends to it,
    // running forwards it only climbs to it.
    if (mBackwards) {
      if (c > sustain) {
        p = c - 1.0;
      }
    } else if (sustain > c) {
      p = c + 1.0;
    }
  };
  // A forward step past the loop end wraps to the loop start.
  auto stepForward = [&] {
    p = c + 1.0;
    // Unlike in Step, the wrap lands on the loop start itself: in a loop from 4 to 8, 8 is
    // followed by 4.
    if (p > loopEnd) {
      p = loopStart;
    }
  };
  if (shape.mSustainIsActive && !IsReleased(voiceState)) {
    switch (shape.mLoopMode) {
      case TAudioTypes::kLoopModeOff:
        if (c < last && sustain > c) {
          p = c + 1.0;
        }
        break;
      case TAudioTypes::kLoopModeForward:
        if (sustain > c) {
          stepForward();
        }
        break;
      case TAudioTypes::kLoopModeBackward:
        if (loopStart >= c && mBackwards) {
          // Both are set because moveHolding may leave p alone. With a loop end of 8 and a sustain
          // of 6 it goes on to 7 in the same call; with a sustain of 8 or more, p has to stay at
          // the loop end.
          c = loopEnd;
          p = loopEnd;
        } else if (c >= loopEnd) {
          mBackwards = true;
        }
        moveHolding();
        break;
      case TAudioTypes::kLoopModePingPong:
        if (c >= loopEnd) {
          mBackwards = true;
        } else if (loopStart >= c && mBackwards) {
          mBackwards = false;
        }
        moveHolding();
        break;
      default:
        break;
    }
  } else {
    switch (shape.mLoopMode) {
      case TAudioTypes::kLoopModeOff:
        if (c < last) {
          p = c + 1.0;
        }
        break;
      case TAudioTypes::kLoopModeForward:
        stepForward();
        break;
      case TAudioTypes::kLoopModeBackward:
        if (loopStart >= c && mBackwards) {
          // Setting c is enough here, since p is assigned from it below in either direction: from
          // the loop start at 4 the next position is 7 for a loop end of 8.
          c = loopEnd;
        } else if (c >= loopEnd) {
          mBackwards = true;
        }
        p = mBackwards ? c - 1.0 : c + 1.0;
        break;
      case TAudioTypes::kLoopModePingPong:
        if (c >= loopEnd) {
          mBackwards = true;
          p = c - 1.0;
        } else if (loopStart >= c) {
          mBackwards = false;
          p = c + 1.0;
        } else {
          p = mBackwards ? c - 1.0 : c + 1.0;
        }
        break;
      default:
        break;
    }
  }
  return p;
}

// Jumps by any distance in one calculation instead of walking the loop step by step. The result is
// not snapped to a grid; the next Step or StepByTicks does that with its own d.
void TProcessors::TEnvelopeStepper::Skip(const TShape& shape, double d, int voiceState) {
  if (d == 0.0) {
    return;
  }
  double& p = mPosition;
  const auto sustain = static_cast<double>(shape.mSustainPos);
  const auto loopStart = static_cast<double>(shape.mLoopStart);
  const auto loopEnd = static_cast<double>(shape.mLoopEnd);
  // At least 1, so that a loop of no length does not divide by zero in the wraps below.
  const double length = loopEnd - loopStart > 1.0 ? loopEnd - loopStart : 1.0;
  // Folds the distance past the border into one loop length and lays it off from the loop start.
  // In a loop from 4 to 8, position 13 is 5 past the end, which leaves 1 and gives 5; the second
  // helper lays it off from the end and gives 7.
  auto wrapFromLoopStart = [&](double border) { p = loopStart + length * FractionOf(std::fabs(border - p) / length); };
  auto wrapFromLoopEnd = [&](double border) { p = loopEnd - length * FractionOf(std::fabs(border - p) / length); };
  if (shape.mSustainIsActive && !IsReleased(voiceState)) {
    if (!mBackwards && std::fabs(sustain - p) > d / 2.0) {
      p = std::min(p + d, sustain);
    }
    return;
  }
  switch (shape.mLoopMode) {
    case TAudioTypes::kLoopModeForward:
      p += d;
      if (p > loopEnd) {
        wrapFromLoopStart(loopEnd);
      }
      break;
    case TAudioTypes::kLoopModeBackward:
      if (mBackwards) {
        p -= d;
        if (loopStart > p) {
          wrapFromLoopEnd(loopStart);
        }
      } else {
        p += d;
        // Passing the end turns the direction for good: from 7 a skip of 3 reaches 10, 2 past the
        // end of 8, and lands at 6 running backwards.
        if (p > loopEnd) {
          wrapFromLoopEnd(loopEnd);
          mBackwards = true;
        }
      }
      break;
    case TAudioTypes::kLoopModePingPong:
      // An odd number of whole loop lengths passed keeps the direction of the last turn.
      if (mBackwards) {
        p -= d;
        if (loopStart >= p) {
          // In a loop from 4 to 8, going back from 5 by 3 passes the start by 2: no whole length,
          // so it turns and lands at 6 running forwards. Going back by 7 passes it by 6, one whole
          // length: it has also turned at the end and lands at 6 running backwards again.
          const auto wraps = static_cast<int64_t>((loopStart - p) / length);
          if (wraps % 2 != 0) {
            wrapFromLoopEnd(loopStart);
          } else {
            wrapFromLoopStart(loopStart);
            mBackwards = false;
          }
        }
      } else {
        p += d;
        if (p >= loopEnd) {
          // The mirror case: from 7, a skip of 3 lands at 6 running backwards, and a skip of 7
          // lands at 6 running forwards after both turns.
          const auto wraps = static_cast<int64_t>((p - loopEnd) / length);
          if (wraps % 2 != 0) {
            wrapFromLoopStart(loopEnd);
            mBackwards = false;
          } else {
            wrapFromLoopEnd(loopEnd);
            mBackwards = true;
          }
        }
      }
      break;
    default:
      if (p < shape.mLength - 1) {
        // The cap keeps a long skip from running on: 100 in an envelope of length 64 stops at 64.
        p = std::min(p + d, static_cast<double>(shape.mLength));
      }
      break;
  }
}

// -----------------------------------------------------------------------------------------------
// Envelope

const TPlayerSampleEnvelopeModulationDevice& TProcessors::TEnvelopeProcessor::Envelope() const {
  return static_cast<const TPlayerSampleEnvelopeModulationDevice&>(*mpDevice);
}

// Built anew for each step, so edits to loop or sustain act on notes already playing. The values
// are matched to the fields of TShape by order alone, here and in the compatibility processor.
TProcessors::TEnvelopeStepper::TShape TProcessors::TEnvelopeProcessor::Shape() const {
  const TPlayerSampleEnvelopeModulationDevice& envelope = Envelope();
  return {envelope.mEnvelope.mLength, envelope.mSustainIsActive, envelope.mSustainPos,
          envelope.mLoopMode,         envelope.mLoopStart,       envelope.mLoopEnd};
}

void TProcessors::TEnvelopeProcessor::Process(int voiceState, int, int, double step, float& value) {
  const TPlayerSampleEnvelopeModulationDevice& envelope = Envelope();
  if (!envelope.mEnvelope.HasPoints()) {
    // Nothing plays along an empty envelope: no cursor stays behind at the old place.
    mPlayPosition.Release();
    return;
  }
  // The fade lowers the incoming value before the envelope is applied to it. It counts calls
  // rather than time, and a call with step 0 repeats the present fade without advancing it.
  if (envelope.mTarget == TInstrumentTypes::kModulationTargetVolume && envelope.mDecay != 0.0f &&
      IsReleased(voiceState) && !mNoteOffLayer) {
    value = std::max(value - ModulationReleaseFade(envelope.mDecay, mReleaseCounter), 0.0f);
    if (step > 0.0) {
      ++mReleaseCounter;
    }
  }
  double position = mStepper.mPosition;
  // A step of 0 reads the envelope at the present position without moving, and keeps the zero away
  // from the stepper's division.
  if (step != 0.0) {
    position = mStepper.Step(Shape(), TimeStep(step), voiceState, false);
  }
  const float output = Bipolar(envelope.EnvelopeValueAt(position));
  value = ApplyOperator(value, output);
  ShowPlayPosition(mPlayPosition, position);
}

void TProcessors::TEnvelopeProcessor::Skip(int voiceState, double step) {
  if (Envelope().mEnvelope.HasPoints()) {
    mStepper.Skip(Shape(), TimeStep(step), voiceState);
  }
}

void TProcessors::TEnvelopeProcessor::SeekFraction(double fraction) {
  mStepper.mPosition = Envelope().mEnvelope.mLength * fraction;
}

// -----------------------------------------------------------------------------------------------
// Compatibility

TPlayerSampleCompatibilityModulationDevice& TProcessors::TCompatibilityProcessor::Compatibility() const {
  return static_cast<TPlayerSampleCompatibilityModulationDevice&>(*mpDevice);
}

TProcessors::TEnvelopeStepper::TShape TProcessors::TCompatibilityProcessor::Shape() const {
  const TPlayerSampleCompatibilityModulationDevice& device = Compatibility();
  return {device.mEnvelope.mLength,     device.mEnvelopeSustainIsActive, device.mEnvelopeSustainPos,
          device.mEnvelopeLoopMode,     device.mEnvelopeLoopStart,       device.mEnvelopeLoopEnd};
}

void TProcessors::TCompatibilityProcessor::Reset() {
  TPlayerSampleCompatibilityModulationDevice& device = Compatibility();
  WriteDisplay(device.mLfoDisplays[0], 0.0f);
  WriteDisplay(device.mLfoDisplays[1], 0.0f);
  WriteDisplay(device.mAutoAmpDisplay, 0.0f);
  mPlayPosition.Release();
}

float TProcessors::TCompatibilityProcessor::LfoValue(int lfo, double step) {
  const TPlayerSampleCompatibilityModulationDevice::TLfo& settings = Compatibility().mLfos[lfo];
  double& phase = mLfoPhases[lfo];
  // Single precision, as the old instruments were made with. The wave is read before the
  // phase moves.
  const float amplitude = settings.mAmplitude / 127.0f;
  const float y = std::fmod(static_cast<float>(phase) + settings.mDephase, 360.0f);
  // The step is used unconverted, so the frequency is in degrees per unit of step, whatever the
  // timing mode.
  const double phaseStep = settings.mFrequency * step;
  switch (settings.mMode) {
    case TInstrumentTypes::kModulationLfoSin:
      phase += phaseStep;
      return std::sin(y * 0.01745319925248623f) * amplitude;
    case TInstrumentTypes::kModulationLfoSaw:
      phase += phaseStep;
      return (y * 0.0055555557f - 1.0f) * amplitude;
    case TInstrumentTypes::kModulationLfoPulse:
      // The positive part spans 200 of the 360 degrees.
      phase += phaseStep;
      return y >= 160.0f ? amplitude : -amplitude;
    case TInstrumentTypes::kModulationLfoRandom:
      // The call that draws does not add the phase step. With steps of 50 from 0, the phase
      // reaches 200, draws, and stands at 20 for the next call.
      if (y > 180.0f) {
        phase -= 180.0;
        mLfoHeldRandoms[lfo] = static_cast<float>(2.0 * NextRandomUnit() - 1.0) * amplitude;
      } else {
        phase += phaseStep;
      }
      return mLfoHeldRandoms[lfo];
    default:
      return 0.0f;
  }
}

void TProcessors::TCompatibilityProcessor::Process(int voiceState, int, int, double step, float& value) {
  TPlayerSampleCompatibilityModulationDevice& device = Compatibility();
  const int target = device.mTarget;
  if (target == TInstrumentTypes::kModulationTargetPanning) {
    // Moves panning to a range centred on 0.5 for the clamps to 0 and 1 below; the end of the
    // method turns it back and doubles it. With neither envelope nor LFO, 0.25 becomes 0.75 and
    // leaves as 0.5.
    value += 0.5f;
  }
  if (device.EnvelopeTakesPart()) {
    if (target == TInstrumentTypes::kModulationTargetVolume && device.mEnvelopeDecay != 0.0f &&
        IsReleased(voiceState) && !mNoteOffLayer) {
      // Not clamped here: the volume clamp below limits it.
      value -= ModulationReleaseFade(device.mEnvelopeDecay, mReleaseCounter);
      if (step > 0.0) {
        ++mReleaseCounter;
      }
    }
    double position = mStepper.mPosition;
    if (step != 0.0) {
      // Legacy timing moves one position per call and reads the value after the move; otherwise
      // the position moves by the step and the value is read before the move.
      position = mLegacyTiming ? mStepper.StepByTicks(Shape(), step, voiceState)
                               : mStepper.Step(Shape(), step, voiceState, true);
    }
    const float e = device.EnvelopeValueAt(position);
    switch (target) {
      case TInstrumentTypes::kModulationTargetPanning:
        // An envelope value of 0.5 leaves the panning as it is; 1 doubles it, which takes the
        // centre 0.5 to the right border.
        value = ModulationClamp(2.0f * e * value, 0.0f, 1.0f);
        break;
      case TInstrumentTypes::kModulationTargetPitch:
        // Replaces the pitch: ±12 semitones.
        value = (e - 0.5f) * 24.0f;
        break;
      case TInstrumentTypes::kModulationTargetCutoff:
      case TInstrumentTypes::kModulationTargetResonance:
        // Replaces the incoming value, as for pitch; the LFOs below then add to it.
        value = ModulationClamp(e * 127.0f, 0.0f, 127.0f);
        break;
      // Drive is left unchanged by envelope and LFOs, but their positions and displays still move.
      case TInstrumentTypes::kModulationTargetDrive:
        break;
      default:
        value = ModulationClamp(e * value, 0.0f, 1.0f);
        break;
    }
    ShowPlayPosition(mPlayPosition, position);
  } else {
    // An envelope switched off or emptied plays nowhere: no cursor stays behind.
    mPlayPosition.Release();
  }
  for (int lfo = 0; lfo < 2; ++lfo) {
    // A mode of -1 switches the LFO off: its phase stands still and its display is not written.
    if (device.mLfos[lfo].mMode == -1) {
      continue;
    }
    const float l = LfoValue(lfo, step);
    switch (target) {
      case TInstrumentTypes::kModulationTargetPanning:
        value = ModulationClamp(value + l * 0.5f, 0.0f, 1.0f);
        break;
      case TInstrumentTypes::kModulationTargetPitch:
        value += l;
        break;
      case TInstrumentTypes::kModulationTargetCutoff:
      case TInstrumentTypes::kModulationTargetResonance:
        value = ModulationClamp(value + l * 127.0f, 0.0f, 127.0f);
        break;
      case TInstrumentTypes::kModulationTargetDrive:
        break;
      default:
        // Each active LFO takes 0.5 off, so its wave swings around a lowered value: 1 with a wave
        // of ±0.5 covers 0 to 1, and a wave at 0 gives 0.5.
        value = ModulationClamp(value + l - 0.5f, 0.0f, 1.0f);
        break;
    }
    WriteDisplay(device.mLfoDisplays[lfo], l);
  }
  if (target == TInstrumentTypes::kModulationTargetPanning) {
    value = (value - 0.5f) * 2.0f;
  }
  mLastOutput = value;
}

void TProcessors::TCompatibilityProcessor::Skip(int voiceState, double step) {
  TPlayerSampleCompatibilityModulationDevice& device = Compatibility();
  if (device.EnvelopeTakesPart()) {
    mStepper.Skip(Shape(), step, voiceState);
  }
  for (int lfo = 0; lfo < 2; ++lfo) {
    if (device.mLfos[lfo].mMode != -1) {
      // Called for its effect on the phase and the held random value; the result is not needed.
      LfoValue(lfo, step);
    }
  }
}

void TProcessors::TCompatibilityProcessor::SeekFraction(double fraction) {
  mStepper.mPosition = Compatibility().mEnvelope.mLength * fraction;
}

// -----------------------------------------------------------------------------------------------
// Slots

void TProcessors::TSlot::Emplace(TKind kind) {
  // The index sequence turns the run-time kind into the compile-time index that emplace needs, by
  // comparing it with each kind number in turn. Emplacing destroys the previous processor even if
  // the kind is the same, so pointers from Get must not be kept across it.
  EmplaceKind(kind, std::make_index_sequence<kKindCount>{});
}

template <std::size_t... kKinds>
void TProcessors::TSlot::EmplaceKind(TKind kind, std::index_sequence<kKinds...>) {
  // The variant holds the kinds in the order of their numbers, after the empty place.
  const bool emplaced =
      ((kind == static_cast<TKind>(kKinds) ? (mProcessor.emplace<kKinds + 1>(), true) : false) || ...);
  // The fold stops at the first match, so reaching this with false means the kind has no
  // processor, and the slot is left empty.
  if (!emplaced) {
    Clear();
  }
}

TProcessors::TProcessor* TProcessors::TSlot::Get() {
  // Gives null for an empty slot, which callers have to check. Otherwise the pointer refers into
  // the slot and ends with the processor held there.
  return std::visit(
      [](auto& processor) -> TProcessor* {
        if constexpr (std::is_same_v<std::decay_t<decltype(processor)>, std::monostate>) {
          return nullptr;
        } else {
          return &processor;
        }
      },
      mProcessor);
}
