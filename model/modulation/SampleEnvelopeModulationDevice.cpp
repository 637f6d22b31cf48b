/*
 * Manages a drawn curve together with the sustain and loop positions that refer to it. Default
 * curves come from templates shared by all devices of this kind, which each device acquires on
 * construction and releases on destruction. ApplyTargetDefaults fills only an empty envelope, so
 * loading and resetting both clear the points first. Two direct notifiers keep the parts in step:
 * a new length clamps the positions, and mBipolar sets the curve's polarity. Code that rescales
 * everything must therefore change the length last.
 */
#include "model/modulation/SampleEnvelopeModulationDevice.h"

#include "document/NamingRules.h"
#include "model/devices/Envelope.h"
#include "model/modulation/ModulationEnvelopePositions.h"
#include "model/modulation/ModulationEnvelopeTemplates.h"
#include "model/modulation/SampleModulationDeviceParameter.h"

#include <initializer_list>
#include <utility>
#include <vector>

namespace {

// The compatibility device's decay (0 to 4095, default 128) scaled by 0.187.
constexpr float kEnvelopeDecayMaximum = 765.765f;
constexpr float kEnvelopeDecayDefault = 23.936f;

// Points are pairs of position and value. The length is passed separately and has to exceed the
// last position, as 769 does for a point at 768.
TPtr<TEnvelope> NewEnvelopeTemplate(int length, TEnvelope::TPlayMode playMode, TEnvelope::TPolarity polarity,
                                    std::initializer_list<std::pair<int, float>> points) {
  TPtr<TEnvelope> envelope(new TEnvelope());
  envelope->mLength = length;
  envelope->mPlayMode.SetEnumValue(playMode);
  envelope->mPolarity.SetEnumValue(polarity);
  for (const auto& [position, value] : points) {
    envelope->AddPoint(position, value, 0.0f);
  }
  return envelope;
}

// One template per target, in target order.
std::vector<TPtr<TEnvelope>> BuildEnvelopeDeviceTemplates() {
  // Template is asked by target number, so a new or reordered target needs the same change here.
  // The two bipolar curves end on 0.5, the middle of the value range, while the last three hold a
  // single starting level.
  return {
      NewEnvelopeTemplate(769, TEnvelope::kLines, TEnvelope::kUnipolar,
                          {{0, 1.0f}, {128, 1.0f}, {256, 0.4f}, {512, 0.4f}, {768, 0.0f}}),
      NewEnvelopeTemplate(513, TEnvelope::kCurves, TEnvelope::kBipolar, {{0, 0.5f}, {128, 1.0f}, {170, 0.0f}, {512, 0.5f}}),
      NewEnvelopeTemplate(513, TEnvelope::kCurves, TEnvelope::kBipolar, {{0, 1.0f}, {21, 0.2f}, {128, 0.5f}}),
      NewEnvelopeTemplate(513, TEnvelope::kCurves, TEnvelope::kUnipolar, {{0, 0.75f}}),
      NewEnvelopeTemplate(513, TEnvelope::kCurves, TEnvelope::kUnipolar, {{0, 0.2f}}),
      NewEnvelopeTemplate(513, TEnvelope::kCurves, TEnvelope::kUnipolar, {{0, 0.0f}}),
  };
}

// The static is created on the first call and shared by every device of the process. It receives
// the function that builds the templates, not finished envelopes.
TModulationEnvelopeTemplates& EnvelopeDeviceTemplates() {
  static TModulationEnvelopeTemplates templates(&BuildEnvelopeDeviceTemplates);
  return templates;
}

}  // namespace

const TModulationEnvelopeTemplates& TSampleEnvelopeModulationDevice::Templates() { return EnvelopeDeviceTemplates(); }

TSampleEnvelopeModulationDevice::TSampleEnvelopeModulationDevice()
    : TSampleModulationDevice(TString(u"Envelope"), TString(u"Env.")),
      mpDecay(new TSampleModulationDeviceParameter(TString(u"Decay"), TRange<float>(0.0f, kEnvelopeDecayMaximum),
                                                   kEnvelopeDecayDefault)),
      mpNodes(new TEnvelope()) {
  // Matched by the Release in the destructor. The templates are held for the device's whole life
  // because ApplyTargetDefaults can ask for one at any time.
  EnvelopeDeviceTemplates().Acquire();
  // Only length and play mode are set here. The target's curve comes later through
  // ApplyTargetDefaults, which knows the target.
  mpNodes->mLength = kDefaultLength;
  mpNodes->mPlayMode.SetEnumValue(TEnvelope::kLines);
  constexpr int kSavedAndUndone = kXmlReadWrite | kUndoable;
  AddObservableMember(mSustainIsActive, LUMBO_MEMBER_ELEMENT_NAME(mSustainIsActive), kSavedAndUndone);
  AddObservableMember(mSustainPos, LUMBO_MEMBER_ELEMENT_NAME(mSustainPos), kSavedAndUndone);
  AddObservableMember(mLoopStart, LUMBO_MEMBER_ELEMENT_NAME(mLoopStart), kSavedAndUndone);
  AddObservableMember(mLoopEnd, LUMBO_MEMBER_ELEMENT_NAME(mLoopEnd), kSavedAndUndone);
  AddObservableMember(mLoopMode, LUMBO_MEMBER_ELEMENT_NAME(mLoopMode), kSavedAndUndone);
  for (TObservable* watched : std::initializer_list<TObservable*>{&mSustainIsActive, &mSustainPos, &mLoopStart,
                                                                   &mLoopEnd, &mLoopMode}) {
    WatchForPresetChange(*watched);
  }
  AddParameterMember(mpDecay.Get(), TString(u"mpDecay"));
  AddNodeMember(mpNodes.Get(), TString(u"Nodes"), kSavedAndUndone);
  mpNodes->mLength.AddDidChangeNotifier<&TSampleEnvelopeModulationDevice::ClampPositionsToLength>(
      this, TObservable::kDeliverDirect);
  mBipolar.AddDidChangeNotifier<&TSampleEnvelopeModulationDevice::ApplyPolarity>(this,
                                                                                 TObservable::kDeliverDirect);
  InitTypeName();
}

// mBipolar belongs to the base class and is destroyed after this part of the object, so a notifier
// left on it could call into a device that is already half gone.
TSampleEnvelopeModulationDevice::~TSampleEnvelopeModulationDevice() {
  mBipolar.RemoveDidChangeNotifier<&TSampleEnvelopeModulationDevice::ApplyPolarity>(this);
  mpNodes->mLength.RemoveDidChangeNotifier<&TSampleEnvelopeModulationDevice::ClampPositionsToLength>(this);
  EnvelopeDeviceTemplates().Release();
}

void TSampleEnvelopeModulationDevice::OnBeforeLoading() {
  TSampleModulationDevice::OnBeforeLoading();
  mpNodes->Clear(0, mpNodes->mLength.Value() - 1);
}

// The order matters twice: the points are deleted so that ApplyTargetDefaults finds an empty
// envelope and assigns the curve, and sustain is cleared before that call because Volume switches
// it on again.
void TSampleEnvelopeModulationDevice::ResetPropertiesToDefaults() {
  TSampleModulationDevice::ResetPropertiesToDefaults();
  mSustainIsActive = false;
  mSustainPos = 0;
  mLoopStart = 0;
  mLoopEnd = kDefaultLoopEnd;
  mLoopMode.SetEnumValue(TAudioTypes::kLoopModeOff);
  mpNodes->DeleteAllPoints();
  ApplyTargetDefaults(mTarget.Value());
}

// An envelope that already has points keeps them and its sustain settings; only the base class's
// defaults for Panning and Pitch are then considered. A target without a template leaves the
// envelope empty.
void TSampleEnvelopeModulationDevice::ApplyTargetDefaults(int target) {
  if (mpNodes->PointCount() == 0) {
    if (const TEnvelope* shape = EnvelopeDeviceTemplates().Template(target)) {
      mpNodes->Assign(*shape);
    }
    // Position 512 is the template's fourth point, so the sustain sits at level 0.4, before the
    // fall to 0 at 768.
    if (target == TInstrumentTypes::kModulationTargetVolume) {
      mSustainPos = kVolumeSustainPosition;
      mSustainIsActive = true;
      return;
    }
  }
  ApplyPanningOrPitchDefaults(target);
}

// mTempoSynced already holds the new state, so true means that the values are still in
// milliseconds. At 120 beats per minute a beat lasts 500 ms, which makes the factor 256 / 500 =
// 0.512.
void TSampleEnvelopeModulationDevice::OnTempoSyncChanged() {
  const float factor = mTempoSynced.Value() ? MsToBeatUnits(1.0f) : BeatUnitsToMs(1.0f);
  mpNodes->ScaleTime(mpNodes->mLength.Value() - 1, factor);
  mSustainPos = ScaleModulationEnvelopePosition(mSustainPos.Value(), factor);
  mLoopStart = ScaleModulationEnvelopePosition(mLoopStart.Value(), factor);
  mLoopEnd = ScaleModulationEnvelopePosition(mLoopEnd.Value(), factor);
  // The length goes last because its notifier clamps the positions. With length 1001, sustain 900
  // and factor 0.512, shrinking the length first would cut the sustain to about 511 and then scale
  // it to about 262 instead of 461.
  mpNodes->mLength = ScaleModulationEnvelopePosition(mpNodes->mLength.Value(), factor);
}

void TSampleEnvelopeModulationDevice::ClampPositionsToLength() {
  ClampModulationEnvelopePositions(mpNodes->mLength.Value(), mSustainPos, mLoopStart, mLoopEnd);
}

void TSampleEnvelopeModulationDevice::ApplyPolarity() {
  mpNodes->mPolarity.SetEnumValue(mBipolar.Value() ? TEnvelope::kBipolar : TEnvelope::kUnipolar);
}
