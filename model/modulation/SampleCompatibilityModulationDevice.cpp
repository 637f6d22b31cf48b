/*
 * Holds a whole modulation setup in one object and moves it both ways: in through the Assign
 * methods, which copy from separate devices without converting units, and out through
 * UpgradeToDevices, which converts ticks, decay and amplitudes. A direct notifier on the
 * envelope's length keeps sustain and loop within that length from construction to destruction.
 * The upgrade works only for a device that is in a set. It inserts the replacements first and
 * removes this device last, since it reads this device's values all the way through.
 */
#include "model/modulation/SampleCompatibilityModulationDevice.h"

#include "base/text/Placeholders.h"
#include "base/threads/Command.h"
#include "base/threads/ThreadCommunicator.h"
#include "document/NamingRules.h"
#include "model/devices/Envelope.h"
#include "model/modulation/ModulationEnvelopePositions.h"
#include "model/modulation/SampleAutoAmpModulationDevice.h"
#include "model/modulation/SampleEnvelopeModulationDevice.h"
#include "model/modulation/SampleFaderModulationDevice.h"
#include "model/modulation/SampleLfoModulationDevice.h"
#include "model/modulation/SampleMixerModulationDevice.h"
#include "model/modulation/SampleModulationDeviceParameter.h"
#include "model/modulation/SampleModulationFrequencyBeatsConverter.h"
#include "model/modulation/SampleOperandModulationDevice.h"
#include "model/modulation/SampleModulationSet.h"

#include <initializer_list>

namespace {

// Step names never merge; the interval completes the call.
constexpr float kCompatibilityManeuverMergeInterval = 2000.0f;
// The old engine counted 24 ticks per beat, the new units are 256 per beat.
constexpr float kTicksToBeatUnits = 256.0f / 24.0f;
// Factor for the times of the curve's points only. Length, sustain and loop go by
// kTicksToBeatUnits, so the two factors are not interchangeable.
constexpr float kOldEnvelopeStretch = 10.0f;
// Maps the old decay onto the Envelope device's range: 4095 * 0.187 = 765.765 is that device's
// maximum and 128 * 0.187 = 23.936 its default. A change here has to be matched there.
constexpr float kOldDecayToEnvelopeDecay = 0.187f;
// Divisors that bring an old amplitude to the new scale. 1524 is 12 * 127, so the same old value
// gives a twelfth of the amplitude at Pitch: 127 becomes 1.0 elsewhere and about 0.083 there.
constexpr float kOldLfoAmplitudeRange = 127.0f;
constexpr float kOldPitchLfoAmplitudeRange = 1524.0f;
constexpr float kFilterTargetFullValue = 127.0f;

// The cast drops the fraction: 24 ticks give 256 and 72 give 768, but 71 give 757, not 757.33.
int TicksToBeatUnits(int ticks) { return static_cast<int>(static_cast<float>(ticks) * kTicksToBeatUnits); }

// The active switch is a float parameter, so it is read against a threshold; exactly 0.5 counts as
// off.
bool IsDeviceActive(const TFilterDevice& device) { return device.IsActiveParameter()->mValue.Value() > 0.5f; }

}  // namespace

// Sets up the members in three steps: create and register, watch for preset changes, then tie the
// positions to the envelope's length. The strings given to addParameter repeat the member names,
// so renaming a member does not by itself rename what is registered.
TSampleCompatibilityModulationDevice::TSampleCompatibilityModulationDevice()
    : TSampleModulationDevice(TString(u"Modulation"), TString(u"Mod")), mpEnvelopeNodes(new TEnvelope()) {
  constexpr int kSavedAndUndone = kXmlReadWrite | kUndoable;
  const auto addMember = [this](TSerializable& member, const TString& elementName) {
    AddObservableMember(member, elementName, kSavedAndUndone);
  };
  // Registration takes a raw pointer, so the local TPtr keeps the new parameter alive until the
  // caller has stored the returned one in its member.
  const auto addParameter = [this](const char16_t* member, const char16_t* name, float minimum, float maximum,
                                   float defaultValue, TFilterDeviceParameter::TParameterPolarity polarity) {
    TPtr<TSampleModulationDeviceParameter> parameter(new TSampleModulationDeviceParameter(
        TString(name), TRange<float>(minimum, maximum), defaultValue, TFilterDeviceParameter::kRamped, polarity));
    AddParameterMember(parameter.Get(), TString(member));
    return parameter;
  };
  constexpr auto kUnipolar = TFilterDeviceParameter::kUnipolar;
  // A length of 72 gives positions 0 to 71, which makes kDefaultLoopEnd the last position. The two
  // constants have to change together.
  mpEnvelopeNodes->mLength = kDefaultEnvelopeLength;
  mpEnvelopeNodes->mPlayMode.SetEnumValue(TEnvelope::kCurves);
  addMember(mEnvelopeIsActive, LUMBO_MEMBER_ELEMENT_NAME(mEnvelopeIsActive));
  addMember(mEnvelopeSustainIsActive, LUMBO_MEMBER_ELEMENT_NAME(mEnvelopeSustainIsActive));
  addMember(mEnvelopeSustainPos, LUMBO_MEMBER_ELEMENT_NAME(mEnvelopeSustainPos));
  addMember(mEnvelopeLoopStart, LUMBO_MEMBER_ELEMENT_NAME(mEnvelopeLoopStart));
  addMember(mEnvelopeLoopEnd, LUMBO_MEMBER_ELEMENT_NAME(mEnvelopeLoopEnd));
  addMember(mEnvelopeLoopMode, LUMBO_MEMBER_ELEMENT_NAME(mEnvelopeLoopMode));
  mpEnvelopeDecay = addParameter(u"mpEnvelopeDecay", u"Decay", 0.0f, 4095.0f, 128.0f, kUnipolar);
  AddNodeMember(mpEnvelopeNodes.Get(), TString(u"EnvelopeNodes"), kSavedAndUndone);
  addMember(mLfo1Mode, LUMBO_MEMBER_ELEMENT_NAME(mLfo1Mode));
  mpLfo1Dephase = addParameter(u"mpLfo1Dephase", u"Lfo1 Dephase", 0.0f, 180.0f, 0.0f, kUnipolar);
  mpLfo1Frequency = addParameter(u"mpLfo1Frequency", u"Lfo1 Frequency", 0.0f, 127.0f, 3.0f, kUnipolar);
  mpLfo1Amplitude = addParameter(u"mpLfo1Amplitude", u"Lfo1 Amplitude", 0.0f, 127.0f, 27.0f, kUnipolar);
  addMember(mLfo2Mode, LUMBO_MEMBER_ELEMENT_NAME(mLfo2Mode));
  mpLfo2Dephase = addParameter(u"mpLfo2Dephase", u"Lfo2 Dephase", 0.0f, 180.0f, 0.0f, kUnipolar);
  mpLfo2Frequency = addParameter(u"mpLfo2Frequency", u"Lfo2 Frequency", 0.0f, 127.0f, 3.0f, kUnipolar);
  mpLfo2Amplitude = addParameter(u"mpLfo2Amplitude", u"Lfo2 Amplitude", 0.0f, 127.0f, 27.0f, kUnipolar);
  addMember(mAutoAmpIsActive, LUMBO_MEMBER_ELEMENT_NAME(mAutoAmpIsActive));
  mpAutoAmpAttack = addParameter(u"mpAutoAmpAttack", u"Follower Attack", 1.0f, 255.0f, 20.0f, kUnipolar);
  mpAutoAmpRelease = addParameter(u"mpAutoAmpRelease", u"Follower Release", 1.0f, 255.0f, 80.0f, kUnipolar);
  mpAutoAmpAmount =
      addParameter(u"mpAutoAmpAmount", u"Follower Amount", -127.0f, 127.0f, 100.0f, TFilterDeviceParameter::kBipolar);
  // The element type is spelled out because the addresses have different pointer types, from which
  // no common type could be deduced. A new plain observable has to be added here as well as
  // registered above.
  for (TObservable* watched : std::initializer_list<TObservable*>{
           &mEnvelopeIsActive, &mEnvelopeSustainIsActive, &mEnvelopeSustainPos, &mEnvelopeLoopStart,
           &mEnvelopeLoopEnd, &mEnvelopeLoopMode, &mLfo1Mode, &mLfo2Mode, &mAutoAmpIsActive}) {
    WatchForPresetChange(*watched);
  }
  mpEnvelopeNodes->mLength
      .AddDidChangeNotifier<&TSampleCompatibilityModulationDevice::ClampPositionsToLength>(
          this, TObservable::kDeliverDirect);
  InitTypeName();
}

// The envelope is reference counted and could outlive this device if something else holds it. Its
// notifier is bound to this object, so it has to go before the object does.
TSampleCompatibilityModulationDevice::~TSampleCompatibilityModulationDevice() {
  mpEnvelopeNodes->mLength
      .RemoveDidChangeNotifier<&TSampleCompatibilityModulationDevice::ClampPositionsToLength>(this);
}

// Runs when the length changes, not when a position is written. A position set beyond the end
// therefore stays there until the next change of length.
void TSampleCompatibilityModulationDevice::ClampPositionsToLength() {
  ClampModulationEnvelopePositions(mpEnvelopeNodes->mLength.Value(), mEnvelopeSustainPos, mEnvelopeLoopStart,
                                   mEnvelopeLoopEnd);
}

// Clears from 0 to the last position, length - 1, which is 71 for the default envelope. Otherwise
// the default points would stay among the loaded ones.
void TSampleCompatibilityModulationDevice::OnBeforeLoading() {
  TSampleModulationDevice::OnBeforeLoading();
  mpEnvelopeNodes->Clear(0, mpEnvelopeNodes->mLength.Value() - 1);
}

// Restores the state the constructor sets up. The positions are written before the envelope is
// assigned; if that assignment changes the length to 72, the clamp then meets a loop end of 71,
// which fits.
void TSampleCompatibilityModulationDevice::ResetPropertiesToDefaults() {
  TSampleModulationDevice::ResetPropertiesToDefaults();
  mEnvelopeIsActive = false;
  mEnvelopeSustainIsActive = false;
  mEnvelopeSustainPos = 0;
  mEnvelopeLoopStart = 0;
  mEnvelopeLoopEnd = kDefaultLoopEnd;
  mEnvelopeLoopMode.SetEnumValue(TAudioTypes::kLoopModeOff);
  mpEnvelopeNodes->DeleteAllPoints();
  // A new envelope with the constructor's length and play mode supplies the default points, so the
  // reset does not need its own copy of them.
  const TPtr<TEnvelope> fresh(new TEnvelope());
  fresh->mLength = kDefaultEnvelopeLength;
  fresh->mPlayMode.SetEnumValue(TEnvelope::kCurves);
  mpEnvelopeNodes->Assign(*fresh);
  mLfo1Mode = kLfoOff;
  mLfo2Mode = kLfoOff;
  mAutoAmpIsActive = false;
}

// ---- filling from separate devices

void TSampleCompatibilityModulationDevice::AssignEnvelopeFrom(const TSampleEnvelopeModulationDevice& envelope) {
  mEnvelopeIsActive = IsDeviceActive(envelope);
  mEnvelopeSustainIsActive = envelope.mSustainIsActive.Value();
  mEnvelopeSustainPos = envelope.mSustainPos.Value();
  mEnvelopeLoopMode.SetValue(envelope.mLoopMode.Value());
  mEnvelopeLoopStart = envelope.mLoopStart.Value();
  mEnvelopeLoopEnd = envelope.mLoopEnd.Value();
  mpEnvelopeDecay->mValue = envelope.Decay().mValue.Value();
  mpEnvelopeNodes->Assign(envelope.Envelope());
}

// Each part is independent, and a null source leaves the values already held for that part
// untouched rather than resetting them.
void TSampleCompatibilityModulationDevice::AssignFromEnvelopeAndLfos(const TSampleEnvelopeModulationDevice* envelope,
                                                                     const TSampleLfoModulationDevice* first,
                                                                     const TSampleLfoModulationDevice* second) {
  if (envelope) {
    AssignEnvelopeFrom(*envelope);
  }
  const auto assignLfo = [](const TSampleLfoModulationDevice& lfo, TObservableBaseType<int>& mode,
                            TSampleModulationDeviceParameter& frequency, TSampleModulationDeviceParameter& amplitude,
                            TSampleModulationDeviceParameter& dephase) {
    // An LFO has no on/off switch of its own here, so an inactive source is stored as mode kLfoOff
    // (-1). Its frequency, amplitude and dephase are still copied, but UpgradeToDevices makes no
    // device for it.
    mode = IsDeviceActive(lfo) ? lfo.mMode.Value() : kLfoOff;
    frequency.mValue = lfo.Frequency().mValue.Value();
    amplitude.mValue = lfo.Amplitude().mValue.Value();
    dephase.mValue = lfo.Dephase().mValue.Value();
  };
  if (first) {
    assignLfo(*first, mLfo1Mode, *mpLfo1Frequency, *mpLfo1Amplitude, *mpLfo1Dephase);
  }
  if (second) {
    assignLfo(*second, mLfo2Mode, *mpLfo2Frequency, *mpLfo2Amplitude, *mpLfo2Dephase);
  }
}

void TSampleCompatibilityModulationDevice::AssignFromEnvelopeLfoAndFollower(
    const TSampleEnvelopeModulationDevice* envelope, const TSampleLfoModulationDevice* lfo,
    const TSampleAutoAmpModulationDevice* follower) {
  AssignFromEnvelopeAndLfos(envelope, lfo, nullptr);
  // The null second LFO above leaves mLfo2Mode as it was, so it is switched off explicitly; a mode
  // set earlier would otherwise survive. A null follower has no such step and keeps the follower
  // settings held so far.
  mLfo2Mode = kLfoOff;
  if (follower) {
    mAutoAmpIsActive = IsDeviceActive(*follower);
    mpAutoAmpAttack->mValue = follower->Attack().mValue.Value();
    mpAutoAmpRelease->mValue = follower->Release().mValue.Value();
    mpAutoAmpAmount->mValue = follower->Amount().mValue.Value();
  }
}

// ---- the upgrade

void TSampleCompatibilityModulationDevice::UpgradeLfo(int mode, const TSampleModulationDeviceParameter& frequency,
                                                      const TSampleModulationDeviceParameter& amplitude,
                                                      const TSampleModulationDeviceParameter& dephase) {
  TSampleModulationSet* set = OwningModulationSet();
  const int target = mTarget.Value();
  // At Volume an Operand multiplying by 0.5 goes in ahead of the LFO, so a level of 1 is halved to
  // 0.5 before the bipolar LFO adds its swing to it. Each upgraded LFO brings its own Operand.
  if (target == TInstrumentTypes::kModulationTargetVolume) {
    if (auto* operand = dynamic_cast<TSampleOperandModulationDevice*>(
            set->CreateAndInsertDevice(TString(u"Operand"), TInstrumentTypes::kModulationTargetVolume))) {
      operand->mOperator.SetEnumValue(TInstrumentTypes::kModulationOperatorMultiply);
      operand->Value().mValue = 0.5f;
    }
  }
  auto* lfo = dynamic_cast<TSampleLfoModulationDevice*>(set->CreateAndInsertDevice(TString(u"LFO"), target));
  if (!lfo) {
    return;
  }
  lfo->mOperator.SetEnumValue(TInstrumentTypes::kModulationOperatorAdd);
  // Sync is switched on before the frequency is set, because the value below comes from the synced
  // converter and has to be read on that scale.
  lfo->SetTempoSynced(true);
  lfo->mBipolar = true;
  lfo->mMode.SetValue(mode);
  // Dividing by 256/24 gives the display value, which the converter then maps into the parameter's
  // own range: the old default of 3 becomes 0.28125 before the mapping.
  lfo->Frequency().mValue = lfo->SyncedFrequencyConverter().FromDisplayValue(
      frequency.mValue.Value() / kTicksToBeatUnits, lfo->Frequency().ValueRange());
  const float amplitudeRange =
      target == TInstrumentTypes::kModulationTargetPitch ? kOldPitchLfoAmplitudeRange : kOldLfoAmplitudeRange;
  // The old default of 27 becomes about 0.213, or about 0.018 at Pitch.
  lfo->Amplitude().mValue = amplitude.mValue.Value() / amplitudeRange;
  lfo->Dephase().mValue = dephase.mValue.Value();
}

// Does nothing for a device outside a set. Otherwise it inserts the envelope, then the first and
// second LFO, and finally removes this device; a part that is off gets no replacement.
void TSampleCompatibilityModulationDevice::UpgradeToDevices() {
  TSampleModulationSet* set = OwningModulationSet();
  if (!set) {
    return;
  }
  // Removing the device from its set may drop the set's reference, so this one keeps the object
  // alive until the method returns.
  const TPtr<TSampleCompatibilityModulationDevice> hold(this);
  SetManeuverName(ExpandProductPlaceholders(TString(u"Upgrade modulation device")),
                  kCompatibilityManeuverMergeInterval);
  const int target = mTarget.Value();
  if (mEnvelopeIsActive.Value()) {
    if (auto* envelope = dynamic_cast<TSampleEnvelopeModulationDevice*>(
            set->CreateAndInsertDevice(TString(u"Envelope"), target))) {
      // Sync comes first because switching it rescales the curve, the positions and the length.
      // Done after the values below, it would convert them a second time.
      envelope->SetTempoSynced(true);
      const bool panningOrPitch =
          target == TInstrumentTypes::kModulationTargetPanning || target == TInstrumentTypes::kModulationTargetPitch;
      // At Panning and Pitch the envelope is a bipolar offset that is added; at the other targets
      // it is a unipolar factor that multiplies.
      envelope->mOperator.SetEnumValue(panningOrPitch ? TInstrumentTypes::kModulationOperatorAdd
                                                      : TInstrumentTypes::kModulationOperatorMultiply);
      envelope->mBipolar = panningOrPitch;
      TEnvelope& nodes = envelope->Envelope();
      nodes.Assign(*mpEnvelopeNodes);
      // ScaleTime is given the last position, so it has to read the old length, 72 by default,
      // before the next line raises it to 768.
      nodes.ScaleTime(nodes.mLength.Value() - 1, kOldEnvelopeStretch);
      nodes.mLength = TicksToBeatUnits(nodes.mLength.Value());
      // The positions follow the length, whose notifier clamps them in the new device. Set in this
      // order, they keep their converted values: a loop end of 71 becomes 757, within 768.
      envelope->mSustainIsActive = mEnvelopeSustainIsActive.Value();
      envelope->mSustainPos = TicksToBeatUnits(mEnvelopeSustainPos.Value());
      envelope->mLoopMode.SetValue(mEnvelopeLoopMode.Value());
      envelope->mLoopStart = TicksToBeatUnits(mEnvelopeLoopStart.Value());
      envelope->mLoopEnd = TicksToBeatUnits(mEnvelopeLoopEnd.Value());
      envelope->Decay().mValue = mpEnvelopeDecay->mValue.Value() * kOldDecayToEnvelopeDecay;
      // The envelope multiplies at these two targets, and the mixer's own value for the target is
      // replaced by the full 127. Without an active envelope the mixer keeps its value.
      if (target == TInstrumentTypes::kModulationTargetCutoff ||
          target == TInstrumentTypes::kModulationTargetResonance) {
        if (TSampleMixerModulationDevice* mixer = set->GetMixerDevice()) {
          mixer->GetParameterForTarget(target)->mValue = kFilterTargetFullValue;
        }
      }
    }
  }
  if (mLfo1Mode.Value() != kLfoOff) {
    UpgradeLfo(mLfo1Mode.Value(), *mpLfo1Frequency, *mpLfo1Amplitude, *mpLfo1Dephase);
  }
  if (mLfo2Mode.Value() != kLfoOff) {
    UpgradeLfo(mLfo2Mode.Value(), *mpLfo2Frequency, *mpLfo2Amplitude, *mpLfo2Dephase);
  }
  // Commands already queued to the GUI role may still name this device.
  AddReference();
  TThreadCommunicator::Instance()->PostCommand(kThreadRoleGui, new TDecRefCommand(this));
  set->RemoveDevice(this, true);
}
