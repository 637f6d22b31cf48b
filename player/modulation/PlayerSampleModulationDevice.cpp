/*
 * Mirrors document modulation devices into plain members that rendering voices can read. Each
 * constructor registers its sources: Bind copies a value as it is, BindConverted has the kind
 * recompute it in the current time unit, and BindEnvelope takes over whole snapshots.
 * Notifications then arrive at the handlers of the base class, which find the member to write or
 * call the kind's UpdateConvertedValues. The base constructor binds tempo sync before a kind binds
 * its times, because the conversions read that flag. The stepper adds state of its own, a position
 * in atomics that its voices advance together.
 */
#include "player/modulation/PlayerSampleModulationDevice.h"

#include "base/system/RuntimeRandom.h"
#include "dsp/audio/EnvelopePointEvaluation.h"
#include "model/devices/Envelope.h"
#include "model/devices/EnvelopeContentChangedObservable.h"
#include "model/devices/EnvelopeData.h"
#include "model/devices/FilterDeviceIsActiveParameter.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/ParameterSetChangedObservable.h"
#include "model/modulation/SampleAhdsrModulationDevice.h"
#include "model/modulation/SampleAutoAmpModulationDevice.h"
#include "model/modulation/SampleCompatibilityModulationDevice.h"
#include "model/modulation/SampleEnvelopeModulationDevice.h"
#include "model/modulation/SampleFaderModulationDevice.h"
#include "model/modulation/SampleKeyTrackingModulationDevice.h"
#include "model/modulation/SampleLfoModulationDevice.h"
#include "model/modulation/SampleMixerModulationDevice.h"
#include "model/modulation/SampleModulationDeviceNonContinousParameter.h"
#include "model/modulation/SampleModulationDeviceParameter.h"
#include "model/modulation/SampleModulationMonitorTap.h"
#include "model/modulation/SampleOperandModulationDevice.h"
#include "model/modulation/SampleStepperModulationDevice.h"
#include "model/modulation/SampleVelocityTrackingModulationDevice.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <utility>

namespace {

// Handled apart from the other play modes: the value is held between points, so ValueAt and
// StepValue do not call EvaluateEnvelope for it.
constexpr int kModulationEnvelopePointsMode = 0;

// "Points": the held value of the last point at or before the step (and not beyond the
// length); the first point's value when it lies beyond already; 0.5 without points.
float ModulationEnvelopeHeldValue(const TModulationEnvelopeData& envelope, int step) {
  if (!envelope.HasPoints()) {
    return 0.5f;
  }
  const TEnvelopePoint* points = envelope.Points();
  float value = points[0].mValue;
  // The walk stops at the first point that lies too late, so it relies on points sorted by time.
  // With points 0.2 at time 0 and 0.8 at time 4, step 3 gives 0.2 and step 4 gives 0.8.
  for (std::size_t index = 0; index < envelope.PointCount(); ++index) {
    const TEnvelopePoint& point = points[index];
    if (point.mTime > step || point.mTime > envelope.mLength) {
      break;
    }
    value = point.mValue;
  }
  return value;
}

// The editor reads a display value through the document's tap.
float ReadModulationDisplay(void* context) { return static_cast<const TModulationDisplayValue*>(context)->Load(); }

// The attachment counts like a change, which is how a bound member gets its first value without
// separate code.
bool AppliesModulationCode(int code) { return code == TObservable::kNotifierAttached || code == TObservable::kDidChange; }

}  // namespace

// -----------------------------------------------------------------------------------------------
// Envelope data

TModulationEnvelopeData::TModulationEnvelopeData() = default;
// Defined here, where TEnvelopeData is a complete type; the header has just a forward declaration,
// and releasing the snapshot needs more than that.
TModulationEnvelopeData::~TModulationEnvelopeData() = default;

// No snapshot counts as no points, so callers need not test for one.
std::size_t TModulationEnvelopeData::PointCount() const { return mpSnapshot ? mpSnapshot->Points().size() : 0; }

const TEnvelopePoint* TModulationEnvelopeData::Points() const {
  // An empty snapshot gives null too, instead of whatever data() returns for an empty vector.
  return PointCount() > 0 ? mpSnapshot->Points().data() : nullptr;
}

void TModulationEnvelopeData::Assign(TEnvelopeData* snapshot) {
  // Null drops the points but keeps the last length and play mode, so a stepper still knows its
  // step count.
  if (snapshot) {
    mLength = snapshot->Length();
    mPlayMode = snapshot->PlayMode();
  }
  // The old snapshot's last release on the audio thread hands its deletion to the GUI role.
  mpSnapshot = snapshot;
}

void TModulationEnvelopeData::SetPoints(std::vector<TEnvelopePoint> points) {
  // The snapshot records the current length and play mode, but ValueAt reads both from the
  // members, so an owner that changes them later need not set the points again.
  mpSnapshot = TPtr<TEnvelopeData>(new TEnvelopeData(mPlayMode, 0.0f, mLength, std::move(points)));
}

float TModulationEnvelopeData::ValueAt(double x) const {
  int step = static_cast<int>(x);
  if (mPlayMode == kModulationEnvelopePointsMode) {
    return ModulationEnvelopeHeldValue(*this, step);
  }
  // The fraction is taken in double and then narrowed to float, which can round it up: 2.99999999
  // gives step 2 and a fraction of 1.0f, and is then evaluated as step 3 with fraction 0.
  auto fraction = static_cast<float>(x - step);
  // A fraction that rounds up to a whole step is that step.
  if (fraction == 1.0f) {
    ++step;
    fraction = 0.0f;
  }
  return EvaluateEnvelope(Points(), PointCount(), mLength, mPlayMode, step, fraction);
}

// -----------------------------------------------------------------------------------------------
// Following the document

TPlayerSampleModulationDevice::TPlayerSampleModulationDevice(TKind kind, TPlayerSampleModulationSet* set,
                                                             TSampleModulationDevice* document)
    : mKind(kind), mpSet(set), mpDocument(document) {
  // Copied once: a new target reaches the audio side by the device's re-insertion.
  mTarget = document->mTarget.Value();
  // Holds a reference to each parameter, in document order, so that Parameter(index) works without
  // asking the document. OnParameterSetChanged replaces the list later.
  mParameters.reserve(static_cast<std::size_t>(document->ParameterCount()));
  for (int index = 0; index < document->ParameterCount(); ++index) {
    mParameters.emplace_back(document->ParameterAt(index));
  }
  // These four bindings exist for all kinds made with a document, and they take the first four
  // entries of mBindings.
  Bind(document->IsActiveParameter()->AudioValue(), mIsActive);
  Bind(document->mOperator, mOperator);
  Bind(document->mBipolar, mBipolar);
  Bind(document->mTempoSynced, mTempoSynced);
  // A second notifier beside the binding above: the binding copies the flag, while this one also
  // recomputes the times that depend on it.
  document->mTempoSynced.AddDidChangeNotifier<&TPlayerSampleModulationDevice::CopyTempoSynced>(this);
  document->ParameterSetChangedObservable().AddNotifier(this, &TPlayerSampleModulationDevice::OnParameterSetChanged);
}

TPlayerSampleModulationDevice::~TPlayerSampleModulationDevice() {
  // A newer audio side of the same document keeps its provider.
  for (int index = 0; index < mDisplayCount; ++index) {
    mDisplays[static_cast<std::size_t>(index)].mpTap->Remove(mDisplays[static_cast<std::size_t>(index)].mpDisplay);
  }
}

void TPlayerSampleModulationDevice::AddBinding(TObservable* source, void* target, TCopyFunction copy) {
  // The table has a fixed size, so binding allocates nothing for it. The compatibility device
  // comes closest to the limit, with 4 shared bindings and 19 of its own, 23 of 24; a kind that
  // needs more must raise kBindingCapacity.
  assert(mBindingCount < kBindingCapacity);
  // The entry must be in the table before the notifier is added, because the notification of the
  // attachment looks it up to make the first copy.
  mBindings[static_cast<std::size_t>(mBindingCount++)] = {source, target, copy};
  source->AddNotifier(this, &TPlayerSampleModulationDevice::OnBoundValueChanged);
}

void TPlayerSampleModulationDevice::OnBoundValueChanged(TObservable* sender, int code) {
  if (!AppliesModulationCode(code)) {
    return;
  }
  // The search goes on after a match, so one source can feed several members.
  for (int index = 0; index < mBindingCount; ++index) {
    const TBinding& binding = mBindings[static_cast<std::size_t>(index)];
    if (binding.mpSource == sender) {
      // The copy function was made by Bind for this pair of types; it casts the sender back to its
      // real type and converts the value to the member's type.
      binding.mCopy(sender, binding.mpTarget);
    }
  }
}

void TPlayerSampleModulationDevice::BindConverted(TObservable& source) {
  // Must be called from the kind's own constructor. UpdateConvertedValues is virtual, and while
  // the base constructor runs, a call would reach the empty base version and leave the member at
  // its default.
  source.AddNotifier(this, &TPlayerSampleModulationDevice::OnConvertedValueChanged);
}

void TPlayerSampleModulationDevice::OnConvertedValueChanged(TObservable* sender, int code) {
  if (AppliesModulationCode(code)) {
    // The sender tells the kind which value to recompute, so automation of one time leaves the
    // others untouched.
    UpdateConvertedValues(sender);
  }
}

void TPlayerSampleModulationDevice::CopyTempoSynced() {
  // Every converted time switches unit at once, whichever notifier runs first.
  mTempoSynced = LoadRelaxed(mpDocument->mTempoSynced.Value());
  // Null stands for all sources: a new unit makes each converted value stale, even though the
  // parameters themselves have not changed.
  UpdateConvertedValues(nullptr);
}

void TPlayerSampleModulationDevice::BindEnvelope(TEnvelope& envelope, TModulationEnvelopeData& data) {
  // One pointer, so a device follows one envelope; a second call would send the changes of both to
  // the later data.
  mpEnvelopeData = &data;
  // The first snapshot is built here from the envelope as it stands. It allocates, unlike later
  // changes, which bring a finished snapshot along.
  const TPtr<TEnvelopeData> snapshot(
      new TEnvelopeData(envelope.mPlayMode.EnumValue(), envelope.ValueQuantum(), envelope.mLength.Value(), envelope.Points()));
  data.Assign(snapshot.Get());
  envelope.ContentChangedObservable().AddNotifier(this, &TPlayerSampleModulationDevice::OnEnvelopeChanged);
}

void TPlayerSampleModulationDevice::OnEnvelopeChanged(TObservable* sender, int code) {
  // Each change comes in a one-shot event holding the envelope as it was then.
  const auto* event = dynamic_cast<const TEnvelopeContentChangedObservable*>(sender);
  // The attachment is left out, since BindEnvelope has already assigned the first snapshot. An
  // event of another type or without data leaves the current envelope in place.
  if (code == TObservable::kDidChange && event && event->Data() && mpEnvelopeData) {
    mpEnvelopeData->Assign(event->Data().Get());
  }
}

void TPlayerSampleModulationDevice::OnParameterSetChanged(TObservable* sender, int code) {
  // The constructor has already copied the list, so the attachment has nothing to add.
  if (code != TObservable::kDidChange) {
    return;
  }
  // The event carries the list as it was when it was made.
  if (const auto* event = dynamic_cast<const TParameterSetChangedObservable*>(sender); event && event->Device()) {
    mParameters.assign(event->Parameters().begin(), event->Parameters().end());
  }
}

void TPlayerSampleModulationDevice::InstallDisplay(TSampleModulationMonitorTap& tap, TModulationDisplayValue& display) {
  // The compatibility device uses all three entries, two for its LFOs and one for its follower.
  assert(mDisplayCount < kDisplayCapacity);
  // Cleared before the tap can hand it out, so the editor starts from 0 until a voice stores a
  // value.
  display.Store(0.0f);
  mDisplays[static_cast<std::size_t>(mDisplayCount++)] = {&tap, &display};
  // The tap keeps the address of the display value, so that value must stay in place until the
  // destructor calls Remove.
  tap.Install(&ReadModulationDisplay, &display);
}

// -----------------------------------------------------------------------------------------------
// The kinds

TPlayerSampleMixerModulationDevice::TPlayerSampleMixerModulationDevice(TPlayerSampleModulationSet* set,
                                                                       TSampleMixerModulationDevice* document)
    : TPlayerSampleModulationDevice(kMixer, set, document) {
  // Bound in the constructor body, after the default member initializers have run; otherwise those
  // would overwrite the copied values. The same holds for the kinds below.
  Bind(document->Volume().AudioValue(), mVolume);
  Bind(document->Panning().AudioValue(), mPanning);
  Bind(document->Pitch().AudioValue(), mPitch);
  // A plain setting of the document without a separate audio value, so it is bound directly.
  Bind(document->mPitchModulationRange, mPitchModulationRange);
  Bind(document->Cutoff().AudioValue(), mCutoff);
  Bind(document->Resonance().AudioValue(), mResonance);
  Bind(document->Drive().AudioValue(), mDrive);
}

TPlayerSampleOperandModulationDevice::TPlayerSampleOperandModulationDevice(TPlayerSampleModulationSet* set,
                                                                           TSampleOperandModulationDevice* document)
    : TPlayerSampleModulationDevice(kOperand, set, document) {
  Bind(document->Value().AudioValue(), mValue);
}

TPlayerSampleKeyTrackingModulationDevice::TPlayerSampleKeyTrackingModulationDevice(
    TPlayerSampleModulationSet* set, TSampleKeyTrackingModulationDevice* document)
    : TPlayerSampleModulationDevice(kKeyTracking, set, document) {
  Bind(document->Min().AudioValue(), mMin);
  Bind(document->Max().AudioValue(), mMax);
  // Installed without a binding: the display value flows the other way, from the voices to the
  // editor.
  InstallDisplay(document->MonitorTap(), mDisplay);
}

TPlayerSampleVelocityTrackingModulationDevice::TPlayerSampleVelocityTrackingModulationDevice(
    TPlayerSampleModulationSet* set, TSampleVelocityTrackingModulationDevice* document)
    : TPlayerSampleModulationDevice(kVelocityTracking, set, document) {
  Bind(document->Min().AudioValue(), mMin);
  Bind(document->Max().AudioValue(), mMax);
  Bind(document->mMode, mMode);
  InstallDisplay(document->MonitorTap(), mDisplay);
}

TPlayerSampleAhdsrModulationDevice::TPlayerSampleAhdsrModulationDevice(TPlayerSampleModulationSet* set,
                                                                       TSampleAhdsrModulationDevice* document)
    : TPlayerSampleModulationDevice(kAhdsr, set, document) {
  // Sustain and the three scalings have no time unit and are copied as they are; the four times
  // below go through the conversion.
  Bind(document->Sustain().AudioValue(), mSustain);
  Bind(document->AttackScaling().AudioValue(), mAttackScaling);
  Bind(document->DecayScaling().AudioValue(), mDecayScaling);
  Bind(document->ReleaseScaling().AudioValue(), mReleaseScaling);
  for (TSampleModulationDeviceParameter* time :
       {&document->Attack(), &document->Hold(), &document->Decay(), &document->Release()}) {
    // Attaching already calls UpdateConvertedValues with this parameter as the source, so after
    // the loop all four times are set in the unit that mTempoSynced selects.
    BindConverted(time->AudioValue());
  }
}

void TPlayerSampleAhdsrModulationDevice::UpdateConvertedValues(const TObservable* source) {
  // The cast holds because the constructor accepts no other type of document.
  const auto& document = static_cast<const TSampleAhdsrModulationDevice&>(BoundDocument());
  const std::pair<TSampleModulationDeviceParameter*, float*> times[] = {
      {&document.Attack(), &mAttack}, {&document.Hold(), &mHold}, {&document.Decay(), &mDecay},
      {&document.Release(), &mRelease}};
  for (const auto& [parameter, value] : times) {
    // Sources are told apart by address. When the audio value of Hold changes, the test passes for
    // Hold alone and just mHold is written; with a null source all four are.
    if (!source || source == &parameter->AudioValue()) {
      *value = document.AudioTimeValue(*parameter, mTempoSynced);
    }
  }
}

TPlayerSampleLfoModulationDevice::TPlayerSampleLfoModulationDevice(TPlayerSampleModulationSet* set,
                                                                   TSampleLfoModulationDevice* document)
    : TPlayerSampleModulationDevice(kLfo, set, document) {
  Bind(document->mMode, mMode);
  Bind(document->Amplitude().AudioValue(), mAmplitude);
  Bind(document->Dephase().AudioValue(), mDephase);
  // Frequency and delay both depend on tempo sync but convert differently, so
  // UpdateConvertedValues has a separate call for each.
  BindConverted(document->Frequency().AudioValue());
  BindConverted(document->Delay().AudioValue());
  InstallDisplay(document->MonitorTap(), mDisplay);
}

void TPlayerSampleLfoModulationDevice::UpdateConvertedValues(const TObservable* source) {
  const auto& document = static_cast<const TSampleLfoModulationDevice&>(BoundDocument());
  if (!source || source == &document.Frequency().AudioValue()) {
    // The flag is passed in instead of being read from the document by this code, so that
    // frequency and delay follow the copy that CopyTempoSynced has just written.
    mFrequency = document.AudioFrequencyValue(mTempoSynced);
  }
  if (!source || source == &document.Delay().AudioValue()) {
    mDelay = document.AudioDelayValue(mTempoSynced);
  }
}

TPlayerSampleFaderModulationDevice::TPlayerSampleFaderModulationDevice(TPlayerSampleModulationSet* set,
                                                                       TSampleFaderModulationDevice* document)
    : TPlayerSampleModulationDevice(kFader, set, document) {
  Bind(document->mScaling, mScaling);
  Bind(document->From().AudioValue(), mFrom);
  Bind(document->To().AudioValue(), mTo);
  // Duration and delay are both times and share one conversion; the scaling mode and the two end
  // values are plain copies.
  BindConverted(document->Duration().AudioValue());
  BindConverted(document->Delay().AudioValue());
}

void TPlayerSampleFaderModulationDevice::UpdateConvertedValues(const TObservable* source) {
  const auto& document = static_cast<const TSampleFaderModulationDevice&>(BoundDocument());
  // Tested separately from the delay, so automating the duration does not touch mDelay.
  if (!source || source == &document.Duration().AudioValue()) {
    mDuration = document.AudioTimeValue(document.Duration(), mTempoSynced);
  }
  if (!source || source == &document.Delay().AudioValue()) {
    mDelay = document.AudioTimeValue(document.Delay(), mTempoSynced);
  }
}

TPlayerSampleAutoAmpModulationDevice::TPlayerSampleAutoAmpModulationDevice(TPlayerSampleModulationSet* set,
                                                                           TSampleAutoAmpModulationDevice* document)
    : TPlayerSampleModulationDevice(kAutoAmp, set, document) {
  // Attack and release are bound unconverted and this kind does not override
  // UpdateConvertedValues, so a change of tempo sync leaves them as they are.
  Bind(document->Attack().AudioValue(), mAttack);
  Bind(document->Release().AudioValue(), mRelease);
  Bind(document->Amount().AudioValue(), mAmount);
  InstallDisplay(document->MonitorTap(), mDisplay);
}

TPlayerSampleStepperModulationDevice::TPlayerSampleStepperModulationDevice(TPlayerSampleModulationSet* set,
                                                                           TSampleStepperModulationDevice* document)
    : TPlayerSampleModulationDevice(kStepper, set, document) {
  Bind(document->mStepAmount, mStepAmount);
  // Bound before the reset notifier is added, because a reset needs the envelope's length to find
  // its step.
  BindEnvelope(document->Envelope(), mEnvelope);
  document->Reset().AudioValue().AddDidChangeNotifier<&TPlayerSampleStepperModulationDevice::FollowReset>(
      this);
}

void TPlayerSampleStepperModulationDevice::FollowReset() {
  auto& reset = static_cast<TSampleStepperModulationDevice&>(BoundDocument()).Reset();
  // An unset parameter carries no command, so the stepper keeps its place.
  if (reset.IsUnset()) {
    return;
  }
  ResetToPatternValue(reset.ValueToPatternValue(reset.AudioValue().Value()));
  // Cleared after its value has been used, so that one command moves the stepper once.
  reset.ClearValue();
}

TPlayerSampleEnvelopeModulationDevice::TPlayerSampleEnvelopeModulationDevice(TPlayerSampleModulationSet* set,
                                                                             TSampleEnvelopeModulationDevice* document)
    : TPlayerSampleModulationDevice(kEnvelope, set, document) {
  // Sustain and loop settings are separate document values and do not travel in the envelope
  // snapshot, so each has a binding of its own.
  Bind(document->mSustainIsActive, mSustainIsActive);
  Bind(document->mSustainPos, mSustainPos);
  Bind(document->mLoopMode, mLoopMode);
  Bind(document->mLoopStart, mLoopStart);
  Bind(document->mLoopEnd, mLoopEnd);
  Bind(document->Decay().AudioValue(), mDecay);
  BindEnvelope(document->Envelope(), mEnvelope);
}

TPlayerSampleCompatibilityModulationDevice::TPlayerSampleCompatibilityModulationDevice(
    TPlayerSampleModulationSet* set, TSampleCompatibilityModulationDevice* document)
    : TPlayerSampleModulationDevice(kCompatibility, set, document) {
  // Times and frequencies are all bound unconverted here, unlike in the separate LFO device, so a
  // change of tempo sync recomputes nothing for this kind.
  Bind(document->mEnvelopeIsActive, mEnvelopeIsActive);
  Bind(document->mEnvelopeSustainIsActive, mEnvelopeSustainIsActive);
  Bind(document->mEnvelopeSustainPos, mEnvelopeSustainPos);
  Bind(document->mEnvelopeLoopMode, mEnvelopeLoopMode);
  Bind(document->mEnvelopeLoopStart, mEnvelopeLoopStart);
  Bind(document->mEnvelopeLoopEnd, mEnvelopeLoopEnd);
  Bind(document->EnvelopeDecay().AudioValue(), mEnvelopeDecay);
  BindEnvelope(document->Envelope(), mEnvelope);
  // The document names the values of its two LFOs separately, and they are gathered into an array
  // here, so index 0 is Lfo1 and index 1 is Lfo2. The same indices select the monitor taps below.
  Bind(document->mLfo1Mode, mLfos[0].mMode);
  Bind(document->Lfo1Frequency().AudioValue(), mLfos[0].mFrequency);
  Bind(document->Lfo1Amplitude().AudioValue(), mLfos[0].mAmplitude);
  Bind(document->Lfo1Dephase().AudioValue(), mLfos[0].mDephase);
  Bind(document->mLfo2Mode, mLfos[1].mMode);
  Bind(document->Lfo2Frequency().AudioValue(), mLfos[1].mFrequency);
  Bind(document->Lfo2Amplitude().AudioValue(), mLfos[1].mAmplitude);
  Bind(document->Lfo2Dephase().AudioValue(), mLfos[1].mDephase);
  Bind(document->mAutoAmpIsActive, mAutoAmpIsActive);
  Bind(document->AutoAmpAttack().AudioValue(), mAutoAmpAttack);
  Bind(document->AutoAmpRelease().AudioValue(), mAutoAmpRelease);
  Bind(document->AutoAmpAmount().AudioValue(), mAutoAmpAmount);
  for (int lfo = 0; lfo < 2; ++lfo) {
    InstallDisplay(document->MonitorTap(lfo), mLfoDisplays[lfo]);
  }
  // Tap 2 follows the taps 0 and 1 of the LFOs.
  InstallDisplay(document->MonitorTap(2), mAutoAmpDisplay);
}

// -----------------------------------------------------------------------------------------------
// Stepper

float TPlayerSampleStepperModulationDevice::StepValue() const {
  // SetStep stores any number it is given, so a negative position is read as the first step.
  const int step = std::max(Step(), 0);
  if (mEnvelope.mPlayMode == kModulationEnvelopePointsMode) {
    return ModulationEnvelopeHeldValue(mEnvelope, step);
  }
  // A step is a whole position, so the fraction is 0 and the result is the envelope's value
  // exactly there.
  return EvaluateEnvelope(mEnvelope.Points(), mEnvelope.PointCount(), mEnvelope.mLength, mEnvelope.mPlayMode, step,
                          0.0f);
}

void TPlayerSampleStepperModulationDevice::ResetToPatternValue(unsigned value) {
  const int count = StepCount();
  // Without this, the next note would advance first and play the step after the one asked for.
  mSkipNext.store(true, std::memory_order_relaxed);
  const unsigned clamped = std::min(value, 255u);
  // Maps 0..255 onto the first to the last step, rounding down. With 16 steps, 255 gives 15 and
  // 128 gives 15 * 128 / 255 = 7.5, so step 7; with one step or none the result is 0.
  SetStep(count > 1 ? static_cast<int>(static_cast<double>(count - 1) * clamped / 255.0) : 0);
}

void TPlayerSampleStepperModulationDevice::AdvanceStep(int note, int64_t stamp) {
  // Voices of one note (layered samples) advance the shared step once. Two rendering threads
  // may race here only with notes of different tracks; the step is then advanced once or twice,
  // never torn.
  if (note == mLastNote.load(std::memory_order_relaxed) && stamp == mLastStamp.load(std::memory_order_relaxed)) {
    return;
  }
  // Stored before the skip is tested, so that a skipped note is remembered too. With three layered
  // voices on one note, the first uses up the skip and the other two return at the test above; if
  // the note were stored later, the second voice would advance the step.
  mLastNote.store(note, std::memory_order_relaxed);
  mLastStamp.store(stamp, std::memory_order_relaxed);
  // The exchange reads and clears the flag at once, so one note uses it up. It starts out true,
  // which lets the first note of a new device play step 0.
  if (mSkipNext.exchange(false, std::memory_order_relaxed)) {
    return;
  }
  const int count = StepCount();
  // An amount of 0, or one below -1, matches neither branch and holds the step.
  if (mStepAmount == -1) {
    SetStep(count > 1 ? RuntimeRandom() % count : 0);
  } else if (mStepAmount > 0) {
    // Wraps around at the end: from step 6 of 8 with an amount of 3, the next step is 9 % 8 = 1.
    // The test of count also keeps the remainder from dividing by zero when the envelope has no
    // length.
    SetStep(count > 1 ? (Step() + mStepAmount) % count : 0);
  }
}
