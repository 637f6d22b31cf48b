#pragma once

// TPlayerSampleModulationDevice: the audio side of one device of a sample modulation set,
// shared by every voice that plays the set. It holds the parameters the per-voice processors
// (PlayerSampleModulationProcessor.h) read, with times already in the unit the processors count
// in (milliseconds, or modulation ticks when tempo-synced), and the few values all voices share:
// the display values the editor shows and the stepper's position.
//
// A device made for a document device (the set's InsertDevice) follows it: its members copy the
// parameters' audio values (what automation, mappings and pattern commands set), never their
// editor values, and the document's settings, on the attachment and on every change; converted
// times follow their parameter, and all of them at once a change of tempo sync; envelope data is
// the snapshot each envelope change carries; devices with a display value install a provider in
// the document's monitor tap and take it out when they go. The target is copied once: a new
// target reaches the audio side only by the device being inserted again. A device made without
// a document holds plain members that its owner sets (previews, tests).
//
// Members change only in notification handlers on the Audio role, between blocks, so the
// processors read them without locks. Display values and the stepper's step, last note and last
// stamp are written by the voices' rendering threads and read by the editor: relaxed atomics.

#include "base/core/Ptr.h"
#include "base/core/RelaxedAccess.h"
#include "document/EnvelopePoint.h"
#include "dsp/audio/AudioObject.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

class TEnvelope;
class TEnvelopeData;
class TFilterDeviceParameter;
class TObservable;
class TSampleAhdsrModulationDevice;
class TSampleAutoAmpModulationDevice;
class TSampleCompatibilityModulationDevice;
class TSampleEnvelopeModulationDevice;
class TSampleFaderModulationDevice;
class TSampleKeyTrackingModulationDevice;
class TSampleLfoModulationDevice;
class TSampleMixerModulationDevice;
class TSampleModulationMonitorTap;
class TSampleOperandModulationDevice;
class TSampleStepperModulationDevice;
class TSampleVelocityTrackingModulationDevice;

// A float written by several rendering threads and read by the editor, without order.
class TModulationDisplayValue {
public:
  float Load() const { return mValue.load(std::memory_order_relaxed); }
  void Store(float value) { mValue.store(value, std::memory_order_relaxed); }

private:
  std::atomic<float> mValue{0.0f};
};

// A copy of an envelope's length, play mode (0 "Points", 1 "Lines", 2 "Curves") and points.
// The points are an immutable snapshot of the document's envelope, shared with the change event
// that brought it, so that taking a new one on the audio thread allocates and frees nothing.
class TModulationEnvelopeData {
public:
  TModulationEnvelopeData();
  ~TModulationEnvelopeData();

  bool HasPoints() const { return PointCount() > 0; }
  std::size_t PointCount() const;
  // Null without points.
  const TEnvelopePoint* Points() const;
  // Length, play mode and points of the snapshot (null: no points). Allocates nothing.
  void Assign(TEnvelopeData* snapshot);
  // Points for an owner without a document; length and play mode stay. Allocates.
  void SetPoints(std::vector<TEnvelopePoint> points);
  // "Points": the value of the last point at or before trunc(x) (and not beyond the length),
  // the first point's value before it, 0.5 without points. "Lines" and "Curves": the
  // envelope's interpolation at trunc(x) and the fraction.
  float ValueAt(double x) const;

  int mLength = 0;
  int mPlayMode = 1;

private:
  TPtr<TEnvelopeData> mpSnapshot;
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

  // A device without a document.
  explicit TPlayerSampleModulationDevice(TKind kind) : mKind(kind) {}
  // Binds on/off, operator, polarity and tempo sync, copies the target and the parameter list.
  TPlayerSampleModulationDevice(TKind kind, TPlayerSampleModulationSet* set, TSampleModulationDevice* document);
  // Takes the display providers out of the document's taps.
  ~TPlayerSampleModulationDevice() override;

  // The cost of the device in the modulation preview: the preview divides its portions by the
  // sum of the weights of a target's active devices.
  virtual int PreviewWeight() const = 0;

  TKind Kind() const { return mKind; }
  bool IsMixer() const { return mKind == kMixer; }
  bool IsCompatibility() const { return mKind == kCompatibility; }
  // Takes part when the on/off parameter is above 0.5.
  bool IsActive() const { return mIsActive > 0.5f; }
  // The set that lists the device and the document device it mirrors; both null once the set
  // dropped it (voices may still hold it). Audio role.
  TPlayerSampleModulationSet* Set() const { return mpSet; }
  TSampleModulationDevice* Document() const { return mpSet ? mpDocument.Get() : nullptr; }
  // The document device it was made for, whether the set still lists it or not; fixed for the
  // device's life, so any thread may compare it.
  const TSampleModulationDevice* MirroredDocument() const { return mpDocument.Get(); }
  // The set dropped the device; it keeps its document until it goes.
  void DropFromSet() { mpSet = nullptr; }
  // The document device's parameters in order, as of its last parameter set change.
  int ParameterCount() const { return static_cast<int>(mParameters.size()); }
  TFilterDeviceParameter* Parameter(int index) const { return mParameters[static_cast<std::size_t>(index)].Get(); }

  float mIsActive = 1.0f;
  // TInstrumentTypes::TModulationOperator.
  int mOperator = 0;
  bool mBipolar = false;
  bool mTempoSynced = false;
  // TInstrumentTypes::TModulationTarget; -1 for none.
  int mTarget = 0;

protected:
  // The member copies the observable's value now and on every change. The observable is a
  // document value or a parameter's audio value.
  template <class TSource, class TTarget>
  void Bind(TSource& source, TTarget& target) {
    AddBinding(&source, &target, [](const TObservable* from, void* to) {
      *static_cast<TTarget*>(to) = static_cast<TTarget>(LoadRelaxed(static_cast<const TSource*>(from)->Value()));
    });
  }
  // A parameter whose converted value the kind computes (UpdateConvertedValues): on the
  // attachment, on each change, and with every other one when tempo sync changes.
  void BindConverted(TObservable& source);
  // The member follows the envelope: its snapshot now and the one of each change.
  void BindEnvelope(TEnvelope& envelope, TModulationEnvelopeData& data);
  // The tap answers the display value until the device goes.
  void InstallDisplay(TSampleModulationMonitorTap& tap, TModulationDisplayValue& display);
  // Recomputes the converted value of the source, every one for null.
  virtual void UpdateConvertedValues(const TObservable* source) {}
  // The document device the kind was made for (also after the set dropped it).
  TSampleModulationDevice& BoundDocument() const { return *mpDocument; }

private:
  static constexpr int kBindingCapacity = 24;
  static constexpr int kDisplayCapacity = 3;
  using TCopyFunction = void (*)(const TObservable* from, void* to);
  struct TBinding {
    const TObservable* mpSource = nullptr;
    void* mpTarget = nullptr;
    TCopyFunction mCopy = nullptr;
  };
  struct TDisplayProvider {
    TSampleModulationMonitorTap* mpTap = nullptr;
    TModulationDisplayValue* mpDisplay = nullptr;
  };

  void AddBinding(TObservable* source, void* target, TCopyFunction copy);
  void OnBoundValueChanged(TObservable* sender, int code);
  void CopyTempoSynced();
  void OnConvertedValueChanged(TObservable* sender, int code);
  void OnEnvelopeChanged(TObservable* sender, int code);
  void OnParameterSetChanged(TObservable* sender, int code);

  TKind mKind;
  TPlayerSampleModulationSet* mpSet = nullptr;
  TPtr<TSampleModulationDevice> mpDocument;
  std::vector<TPtr<TFilterDeviceParameter>> mParameters;
  std::array<TBinding, kBindingCapacity> mBindings;
  int mBindingCount = 0;
  TModulationEnvelopeData* mpEnvelopeData = nullptr;
  std::array<TDisplayProvider, kDisplayCapacity> mDisplays;
  int mDisplayCount = 0;
};

class TPlayerSampleMixerModulationDevice : public TPlayerSampleModulationDevice {
public:
  TPlayerSampleMixerModulationDevice() : TPlayerSampleModulationDevice(kMixer) {}
  TPlayerSampleMixerModulationDevice(TPlayerSampleModulationSet* set, TSampleMixerModulationDevice* document);
  int PreviewWeight() const override { return 0; }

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
  TPlayerSampleOperandModulationDevice(TPlayerSampleModulationSet* set, TSampleOperandModulationDevice* document);
  int PreviewWeight() const override { return 1; }

  float mValue = 1.0f;
};

// Key and velocity tracking: the range and the tracked value on display.
class TPlayerSampleKeyTrackingModulationDevice : public TPlayerSampleModulationDevice {
public:
  TPlayerSampleKeyTrackingModulationDevice() : TPlayerSampleModulationDevice(kKeyTracking) {}
  TPlayerSampleKeyTrackingModulationDevice(TPlayerSampleModulationSet* set,
                                           TSampleKeyTrackingModulationDevice* document);
  int PreviewWeight() const override { return 2; }

  // Notes 0..119.
  float mMin = 0.0f;
  float mMax = 119.0f;
  TModulationDisplayValue mDisplay;
};

class TPlayerSampleVelocityTrackingModulationDevice : public TPlayerSampleModulationDevice {
public:
  TPlayerSampleVelocityTrackingModulationDevice() : TPlayerSampleModulationDevice(kVelocityTracking) {}
  TPlayerSampleVelocityTrackingModulationDevice(TPlayerSampleModulationSet* set,
                                                TSampleVelocityTrackingModulationDevice* document);
  int PreviewWeight() const override { return 2; }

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
  TPlayerSampleAhdsrModulationDevice(TPlayerSampleModulationSet* set, TSampleAhdsrModulationDevice* document);
  int PreviewWeight() const override { return 3; }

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

protected:
  void UpdateConvertedValues(const TObservable* source) override;
};

class TPlayerSampleLfoModulationDevice : public TPlayerSampleModulationDevice {
public:
  TPlayerSampleLfoModulationDevice() : TPlayerSampleModulationDevice(kLfo) {}
  TPlayerSampleLfoModulationDevice(TPlayerSampleModulationSet* set, TSampleLfoModulationDevice* document);
  int PreviewWeight() const override { return 8; }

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

protected:
  void UpdateConvertedValues(const TObservable* source) override;
};

class TPlayerSampleFaderModulationDevice : public TPlayerSampleModulationDevice {
public:
  TPlayerSampleFaderModulationDevice() : TPlayerSampleModulationDevice(kFader) {}
  TPlayerSampleFaderModulationDevice(TPlayerSampleModulationSet* set, TSampleFaderModulationDevice* document);
  int PreviewWeight() const override { return 4; }

  // 0 "Log Fast", 1 "Log Slow", 2 "Linear", 3 "Exp Slow", 4 "Exp Fast".
  int mScaling = 2;
  float mFrom = 0.0f;
  float mTo = 1.0f;
  // Milliseconds, or modulation ticks when tempo-synced.
  float mDuration = 0.0f;
  float mDelay = 0.0f;

protected:
  void UpdateConvertedValues(const TObservable* source) override;
};

class TPlayerSampleAutoAmpModulationDevice : public TPlayerSampleModulationDevice {
public:
  TPlayerSampleAutoAmpModulationDevice() : TPlayerSampleModulationDevice(kAutoAmp) {}
  TPlayerSampleAutoAmpModulationDevice(TPlayerSampleModulationSet* set, TSampleAutoAmpModulationDevice* document);
  int PreviewWeight() const override { return 4; }

  float mAttack = 0.0f;
  float mRelease = 0.0f;
  float mAmount = 0.0f;
  TModulationDisplayValue mDisplay;
};

// The stepper's position is shared by every voice of the set.
class TPlayerSampleStepperModulationDevice : public TPlayerSampleModulationDevice {
public:
  TPlayerSampleStepperModulationDevice() : TPlayerSampleModulationDevice(kStepper) {}
  TPlayerSampleStepperModulationDevice(TPlayerSampleModulationSet* set, TSampleStepperModulationDevice* document);
  int PreviewWeight() const override { return 6; }

  int StepCount() const { return mEnvelope.mLength; }
  int Step() const { return mStep.load(std::memory_order_relaxed); }
  void SetStep(int step) { mStep.store(step, std::memory_order_relaxed); }
  // The envelope's value at the current step (at least 0).
  float StepValue() const;
  // The next step of a note, once per note and trigger stamp (the voices of one note share
  // it); a new device and a reset keep the step for the next note. -1: a random step.
  void AdvanceStep(int note, int64_t stamp);
  // Puts the stepper on the step of a pattern value 0..255 (the last step for 255); the next
  // note plays it.
  void ResetToPatternValue(unsigned value);

  int mStepAmount = 1;
  TModulationEnvelopeData mEnvelope;

private:
  // A value of the reset parameter other than -1 is a reset, read once; the parameter goes back
  // to -1 without a notification.
  void FollowReset();

  std::atomic<int> mStep{0};
  std::atomic<bool> mSkipNext{true};
  std::atomic<int> mLastNote{-1};
  std::atomic<int64_t> mLastStamp{-1};
};

class TPlayerSampleEnvelopeModulationDevice : public TPlayerSampleModulationDevice {
public:
  TPlayerSampleEnvelopeModulationDevice() : TPlayerSampleModulationDevice(kEnvelope) {}
  TPlayerSampleEnvelopeModulationDevice(TPlayerSampleModulationSet* set, TSampleEnvelopeModulationDevice* document);
  int PreviewWeight() const override { return 10; }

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
  TPlayerSampleCompatibilityModulationDevice(TPlayerSampleModulationSet* set,
                                             TSampleCompatibilityModulationDevice* document);
  int PreviewWeight() const override { return 1; }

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
