#pragma once

// TPlayerSampleModulationDevice: the audio side of one device of a sample modulation set,
// shared by every voice that plays the set. It holds the parameters the per-voice processors
// (PlayerSampleModulationProcessor.h) read, with times already in the unit the processors count
// in (milliseconds, or modulation ticks when tempo-synced), and the few values all voices share:
// the display values the editor shows and the stepper's position.
//
// This form holds the values as plain members that their owner sets; nothing follows a
// document yet. Members change only between blocks (Audio role). Display values and the
// stepper's step are written by the voices' rendering threads and read by the editor: relaxed
// atomics.

#include "dsp/audio/AudioObject.h"
#include "document/EnvelopePoint.h"

#include <atomic>
#include <cstdint>
#include <vector>

// A float written by several rendering threads and read by the editor, without order.
class TModulationDisplayValue {
public:
  float Load() const { return mValue.load(std::memory_order_relaxed); }
  void Store(float value) { mValue.store(value, std::memory_order_relaxed); }

private:
  std::atomic<float> mValue{0.0f};
};

// A copy of an envelope's length, play mode (0 "Points", 1 "Lines", 2 "Curves") and points.
struct TModulationEnvelopeData {
  int mLength = 0;
  int mPlayMode = 1;
  std::vector<TEnvelopePoint> mPoints;

  bool HasPoints() const { return !mPoints.empty(); }
  // "Points": the value of the last point at or before trunc(x) (and not beyond the length),
  // the first point's value before it, 0.5 without points. "Lines" and "Curves": the
  // envelope's interpolation at trunc(x) and the fraction.
  float ValueAt(double x) const;
};

class TPlayerSampleModulationSet;
class TSampleModulationDevice;

class TPlayerSampleModulationDevice : public TAudioObject {
public:
  enum TKind : int {
    kMixer,
    kCompatibility,
    kOperand,
    kKeyTracking,
    kVelocityTracking,
    kAhdsr,
    kEnvelope,
    kStepper,
    kLfo,
    kFader,
    kAutoAmp,
  };

  explicit TPlayerSampleModulationDevice(TKind kind) : mKind(kind) {}

  TKind Kind() const { return mKind; }
  bool IsMixer() const { return mKind == kMixer; }
  bool IsCompatibility() const { return mKind == kCompatibility; }
  // Takes part when the on/off parameter is above 0.5.
  bool IsActive() const { return mIsActive > 0.5f; }
  // The set that lists the device and the document device it mirrors; both null once the set
  // dropped it (voices may still hold it). Audio role.
  TPlayerSampleModulationSet* Set() const { return mpSet; }
  TSampleModulationDevice* Document() const { return mpSet ? mpDocument : nullptr; }
  void LinkToSet(TPlayerSampleModulationSet* set, TSampleModulationDevice* document) {
    mpSet = set;
    mpDocument = document;
  }

  float mIsActive = 1.0f;
  // TInstrumentTypes::TModulationOperator.
  int mOperator = 0;
  bool mBipolar = false;
  bool mTempoSynced = false;
  // TInstrumentTypes::TModulationTarget; -1 for none.
  int mTarget = 0;

private:
  TKind mKind;
  TPlayerSampleModulationSet* mpSet = nullptr;
  TSampleModulationDevice* mpDocument = nullptr;
};

class TPlayerSampleMixerModulationDevice : public TPlayerSampleModulationDevice {
public:
  TPlayerSampleMixerModulationDevice() : TPlayerSampleModulationDevice(kMixer) {}
  float mVolume = 1.0f;
  float mPanning = 0.0f;
  float mPitch = 0.0f;
  // Semitones.
  float mPitchModulationRange = 12.0f;
  float mCutoff = 127.0f;
  float mResonance = 0.0f;
  float mDrive = 0.0f;
};

class TPlayerSampleOperandModulationDevice : public TPlayerSampleModulationDevice {
public:
  TPlayerSampleOperandModulationDevice() : TPlayerSampleModulationDevice(kOperand) {}
  float mValue = 1.0f;
};

// Key and velocity tracking: the range and the tracked value on display.
class TPlayerSampleKeyTrackingModulationDevice : public TPlayerSampleModulationDevice {
public:
  TPlayerSampleKeyTrackingModulationDevice() : TPlayerSampleModulationDevice(kKeyTracking) {}
  // Notes 0..119.
  float mMin = 0.0f;
  float mMax = 119.0f;
  TModulationDisplayValue mDisplay;
};

class TPlayerSampleVelocityTrackingModulationDevice : public TPlayerSampleModulationDevice {
public:
  TPlayerSampleVelocityTrackingModulationDevice() : TPlayerSampleModulationDevice(kVelocityTracking) {}
  // Velocities 0..127.
  float mMin = 0.0f;
  float mMax = 127.0f;
  // 0 "Clamp", 1 "Scale".
  int mMode = 0;
  TModulationDisplayValue mDisplay;
};

class TPlayerSampleAhdsrModulationDevice : public TPlayerSampleModulationDevice {
public:
  TPlayerSampleAhdsrModulationDevice() : TPlayerSampleModulationDevice(kAhdsr) {}
  // Milliseconds, or modulation ticks when tempo-synced.
  float mAttack = 0.0f;
  float mHold = 0.0f;
  float mDecay = 0.0f;
  float mRelease = 0.0f;
  // 0..1.
  float mSustain = 1.0f;
  // -1..1.
  float mAttackScaling = 0.0f;
  float mDecayScaling = 0.0f;
  float mReleaseScaling = 0.0f;
};

class TPlayerSampleLfoModulationDevice : public TPlayerSampleModulationDevice {
public:
  TPlayerSampleLfoModulationDevice() : TPlayerSampleModulationDevice(kLfo) {}
  // TInstrumentTypes::TModulationLfoMode.
  int mMode = 0;
  // Hz, or degrees per modulation tick when tempo-synced.
  float mFrequency = 1.0f;
  float mAmplitude = 1.0f;
  // Degrees.
  float mDephase = 0.0f;
  // Milliseconds, or modulation ticks when tempo-synced.
  float mDelay = 0.0f;
  TModulationDisplayValue mDisplay;
};

class TPlayerSampleFaderModulationDevice : public TPlayerSampleModulationDevice {
public:
  TPlayerSampleFaderModulationDevice() : TPlayerSampleModulationDevice(kFader) {}
  // 0 "Log Fast", 1 "Log Slow", 2 "Linear", 3 "Exp Slow", 4 "Exp Fast".
  int mScaling = 2;
  float mFrom = 0.0f;
  float mTo = 1.0f;
  // Milliseconds, or modulation ticks when tempo-synced.
  float mDuration = 0.0f;
  float mDelay = 0.0f;
};

class TPlayerSampleAutoAmpModulationDevice : public TPlayerSampleModulationDevice {
public:
  TPlayerSampleAutoAmpModulationDevice() : TPlayerSampleModulationDevice(kAutoAmp) {}
  float mAttack = 0.0f;
  float mRelease = 0.0f;
  float mAmount = 0.0f;
  TModulationDisplayValue mDisplay;
};

// The stepper's position is shared by every voice of the set.
class TPlayerSampleStepperModulationDevice : public TPlayerSampleModulationDevice {
public:
  TPlayerSampleStepperModulationDevice() : TPlayerSampleModulationDevice(kStepper) {}

  int StepCount() const { return mEnvelope.mLength; }
  int Step() const { return mStep.load(std::memory_order_relaxed); }
  void SetStep(int step) { mStep.store(step, std::memory_order_relaxed); }
  // The envelope's value at the current step (at least 0).
  float StepValue() const;
  // The next step of a note, once per note and trigger stamp (the voices of one note share
  // it); a new device and a reset keep the step for the next note. -1: a random step.
  void AdvanceStep(int note, int64_t stamp);

  int mStepAmount = 1;
  TModulationEnvelopeData mEnvelope;

private:
  std::atomic<int> mStep{0};
  std::atomic<bool> mSkipNext{true};
  std::atomic<int> mLastNote{-1};
  std::atomic<int64_t> mLastStamp{-1};
};

class TPlayerSampleEnvelopeModulationDevice : public TPlayerSampleModulationDevice {
public:
  TPlayerSampleEnvelopeModulationDevice() : TPlayerSampleModulationDevice(kEnvelope) {}

  float EnvelopeValueAt(double x) const { return mEnvelope.ValueAt(x); }

  bool mSustainIsActive = false;
  int mSustainPos = 0;
  // TAudioTypes::TLoopMode.
  int mLoopMode = 0;
  int mLoopStart = 0;
  int mLoopEnd = 0;
  // The release fade's speed.
  float mDecay = 0.0f;
  // Times in milliseconds, or modulation ticks when tempo-synced.
  TModulationEnvelopeData mEnvelope;
};

// The deprecated device of older instruments: an envelope (always in modulation ticks), two
// LFOs and a follower in one.
class TPlayerSampleCompatibilityModulationDevice : public TPlayerSampleModulationDevice {
public:
  TPlayerSampleCompatibilityModulationDevice() : TPlayerSampleModulationDevice(kCompatibility) {}

  float EnvelopeValueAt(double x) const { return mEnvelope.ValueAt(x); }
  // The envelope takes part when it is switched on and has points.
  bool EnvelopeTakesPart() const { return mEnvelopeIsActive && mEnvelope.HasPoints(); }

  struct TLfo {
    // -1 off, else TInstrumentTypes::TModulationLfoMode.
    int mMode = -1;
    // Degrees per modulation tick.
    float mFrequency = 0.0f;
    // 0..127.
    float mAmplitude = 0.0f;
    // Degrees.
    float mDephase = 0.0f;
  };

  bool mEnvelopeIsActive = false;
  bool mEnvelopeSustainIsActive = false;
  int mEnvelopeSustainPos = 0;
  int mEnvelopeLoopMode = 0;
  int mEnvelopeLoopStart = 0;
  int mEnvelopeLoopEnd = 0;
  float mEnvelopeDecay = 0.0f;
  TModulationEnvelopeData mEnvelope;
  TLfo mLfos[2];
  bool mAutoAmpIsActive = false;
  float mAutoAmpAttack = 0.0f;
  float mAutoAmpRelease = 0.0f;
  float mAutoAmpAmount = 0.0f;
  TModulationDisplayValue mLfoDisplays[2];
  TModulationDisplayValue mAutoAmpDisplay;
};
