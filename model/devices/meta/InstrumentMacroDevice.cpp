/*
 * Exposes an instrument's macros, controllers and phrase program as device parameters and keeps
 * the link text current. UpdateLinkedInstrument is the single entry for changes: the index, the
 * followed instrument's name, attaching and loading all lead to it, and it moves the name notifier
 * through FollowInstrument when another instrument resolves. The eleven controller parameters are
 * addressed by numbers from -3 to 7, which the naming and preset code loop over; the phrase
 * program lies outside that range and is handled separately.
 */
#include "model/devices/meta/InstrumentMacroDevice.h"

#include "document/DocumentRoot.h"
#include "document/NamingRules.h"
#include "model/devices/FilterDeviceContainer.h"
#include "model/devices/NativeDeviceParameter.h"
#include "model/devices/SubChainDevice.h"
#include "model/devices/SubChainDeviceChain.h"
#include "model/devices/meta/LinkedSongInstrument.h"
#include "model/instrument/AudioPluginTypePrefixes.h"
#include "model/instrument/InstrumentGlobalProperties.h"
#include "model/instrument/InstrumentMacroParameter.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/SampleFilterDeviceChain.h"

#include <cstdio>

namespace {

// Builds one parameter with a minimum of 0 and the settings all twelve share; only name, maximum,
// default, type and polarity differ.
TPtr<TFilterDeviceParameter> MakeMacroDeviceParameter(const TString& name, float maximum, float defaultValue,
                                                     TFilterDeviceParameter::TParameterType type,
                                                     TFilterDeviceParameter::TParameterPolarity polarity) {
  TPtr<TFilterDeviceParameter> parameter =
      MakeDeviceParameter(name, 0.0f, maximum, defaultValue, type, polarity, TFilterDeviceParameter::kDeviceOnly);
  // Values set on the device must reach the instrument at the change's own delay.
  parameter->SetAppliedImmediately(1);
  return parameter;
}

// Formats a number as text. An int takes at most 11 characters with "%d", so 16 bytes leave room
// for the terminator; a longer format needs a larger buffer.
TString MacroDeviceNumberText(int number, const char* format = "%d") {
  char text[16];
  std::snprintf(text, sizeof text, format, number);
  return TString(text);
}

}  // namespace

TString TInstrumentMacroDevice::DisplayName() { return TString(u"*Instr. Macros"); }

TInstrumentMacroDevice::TInstrumentMacroDevice()
    : TInstrumentLinkedDevice(DisplayName(), DisplayName(), TString(), -1),
      mpPitchbendValue(MakeMacroDeviceParameter(TString(u"Pitchbend"), 1.0f, 0.5f, TFilterDeviceParameter::kRamped,
                                               TFilterDeviceParameter::kBipolar)),
      mpModulationValue(MakeMacroDeviceParameter(TString(u"Modulation"), 1.0f, 0.0f, TFilterDeviceParameter::kRamped,
                                                TFilterDeviceParameter::kUnipolar)),
      mpChannelPressureValue(MakeMacroDeviceParameter(TString(u"Channel Pressure"), 1.0f, 0.0f,
                                                     TFilterDeviceParameter::kRamped,
                                                     TFilterDeviceParameter::kUnipolar)),
      mpPhraseProgrammValue(MakeMacroDeviceParameter(TString(u"Phrase Program"), 127.0f, 0.0f,
                                                    TFilterDeviceParameter::kQuantized,
                                                    TFilterDeviceParameter::kUnipolar)) {
  // This runs before the notifier on mLinkedInstrument exists, so it sets the index without
  // resolving it. The instrument is first looked up on attaching, after loading or at the next
  // index change.
  LinkSelectedInstrument();
  for (int i = 0; i < kMacroCount; ++i) {
    mParameterValues[static_cast<std::size_t>(i)] = MakeMacroDeviceParameter(
        TString(u"Macro ") + MacroDeviceNumberText(i), 1.0f, 0.5f, TFilterDeviceParameter::kRamped, TFilterDeviceParameter::kUnipolar);
  }
  // The order of these calls fixes the order of the saved members: macros, pitch bend, modulation,
  // channel pressure, phrase program, then the link.
  for (int i = 0; i < kMacroCount; ++i) {
    AddParameterMember(mParameterValues[static_cast<std::size_t>(i)].Get(),
                       TString(u"mParameterValue") + MacroDeviceNumberText(i));
  }
  AddParameterMember(mpPitchbendValue.Get(), TString(u"mpPitchbendValue"));
  AddParameterMember(mpModulationValue.Get(), TString(u"mpModulationValue"));
  AddParameterMember(mpChannelPressureValue.Get(), TString(u"mpChannelPressureValue"));
  AddParameterMember(mpPhraseProgrammValue.Get(), TString(u"mpPhraseProgrammValue"));
  RegisterLinkedInstrument();
  InitTypeName();
  // The slot is set explicitly, so the phrase program does not take its slot from its place behind
  // the eleven others.
  mpPhraseProgrammValue->SetAutomationSlot(kPhraseProgramSlot);
  mLinkedInstrument.AddDidChangeNotifier<&TInstrumentMacroDevice::UpdateLinkedInstrument>(this);
}

// The instrument can outlive the device, so the notifier on its name is taken off here.
TInstrumentMacroDevice::~TInstrumentMacroDevice() { FollowInstrument(nullptr); }

// Macros and controllers share one number range, so a loop from -3 to kMacroCount - 1 reaches all
// eleven. Within it the result is not null, which UpdateParameterNames relies on when it
// dereferences.
TFilterDeviceParameter* TInstrumentMacroDevice::ControllerParameter(int controller) const {
  switch (controller) {
    case -1:
      return mpPitchbendValue.Get();
    case -2:
      return mpModulationValue.Get();
    case -3:
      return mpChannelPressureValue.Get();
    default:
      return controller >= 0 && controller < kMacroCount ? mParameterValues[static_cast<std::size_t>(controller)].Get()
                                                         : nullptr;
  }
}

// ---- the link

TKorvaneInstrument* TInstrumentMacroDevice::ResolveLinkedInstrument() const {
  return ResolveLinkedSongInstrument(*this, mLinkedInstrument.Value());
}

// Moves the name notifier from the followed instrument to the given one; null only unfollows. The
// old one must be released before the weak pointer is replaced, or its notifier could no longer be
// found.
void TInstrumentMacroDevice::FollowInstrument(TKorvaneInstrument* instrument) {
  if (TKorvaneInstrument* followed = mpFollowedInstrument.Get()) {
    if (followed->mName.HasDidChangeNotifier<&TInstrumentMacroDevice::UpdateLinkedInstrument>(this)) {
      followed->mName.RemoveDidChangeNotifier<&TInstrumentMacroDevice::UpdateLinkedInstrument>(this);
    }
  }
  mpFollowedInstrument = TWeakPtr<TKorvaneInstrument>(instrument);
  if (instrument) {
    instrument->mName.AddDidChangeNotifier<&TInstrumentMacroDevice::UpdateLinkedInstrument>(this);
  }
}

void TInstrumentMacroDevice::UpdateLinkedInstrument() {
  TKorvaneInstrument* resolved = ResolveLinkedInstrument();
  // Only the following depends on a change of instrument. The text below is rebuilt on every call,
  // because a rename arrives here with the same instrument resolved.
  if (resolved != mpFollowedInstrument.Get()) {
    FollowInstrument(resolved);
  }
  if (const TKorvaneInstrument* instrument = mpFollowedInstrument.Get()) {
    TString name = StripAudioPluginTypePrefix(instrument->mName.Value());
    if (name.IsEmpty()) {
      // An instrument without a name shows its index with at least two digits and no space: index
      // 3 gives "*IM>Instr.03".
      name = TString(u"Instr.") + MacroDeviceNumberText(mLinkedInstrument.Value(), "%.2d");
    }
    SetLinkTargetName(TString(u"*IM>") + name);
  } else {
    SetLinkTargetName(TString(u"*IM>None"));
  }
}

// Resolves the instrument afresh instead of using the followed one. Without an instrument or a
// macro for the number, a parameter is named "(N/A)".
void TInstrumentMacroDevice::UpdateParameterNames() {
  const TKorvaneInstrument* instrument = ResolveLinkedInstrument();
  for (int controller = -3; controller < kMacroCount; ++controller) {
    TFilterDeviceParameter& parameter = *ControllerParameter(controller);
    const TInstrumentMacroParameter* macro = instrument ? instrument->GlobalProperties().GetMacro(controller) : nullptr;
    if (!macro) {
      parameter.DisplayName().SetValue(TString(u"(N/A)"));
      continue;
    }
    const TString name = macro->GetShownName();
    // A macro with at least one mapping shows its own name. Without mappings, a numbered macro
    // reads "Unmapped", while a controller keeps its name with a suffix, such as "Pitchbend (N/A)"
    // if the macro is shown as "Pitchbend".
    if (macro->Mappings().Count() > 0) {
      parameter.DisplayName().SetValue(name);
    } else if (controller >= 0) {
      parameter.DisplayName().SetValue(TString(u"Unmapped"));
    } else {
      parameter.DisplayName().SetValue(name + TString(u" (N/A)"));
    }
  }
}

// ---- document and device hooks

void TInstrumentMacroDevice::OnAttachedToRoot(TDocumentRoot* root) {
  TInstrumentLinkedDevice::OnAttachedToRoot(root);
  UpdateLinkedInstrument();
}

void TInstrumentMacroDevice::OnAfterLoading(bool succeeded) {
  TInstrumentLinkedDevice::OnAfterLoading(succeeded);
  UpdateLinkedInstrument();
}

// Reset unlinks the device, where a new one links the selected instrument; the parameter values
// stay.
void TInstrumentMacroDevice::ResetPropertiesToDefaults() { mLinkedInstrument.SetValue(-1); }

// The base takes out the link, and this removes the twelve parameters from the saved members. The
// parameter objects stay owned by the device, so its accessors keep working.
void TInstrumentMacroDevice::PrepareForPresetData(int mode) {
  TInstrumentLinkedDevice::PrepareForPresetData(mode);
  if (mode != kStripForPresetFile) {
    return;
  }
  for (int controller = -3; controller < kMacroCount; ++controller) {
    TFilterDeviceParameter* parameter = ControllerParameter(controller);
    if (FindNodeMember(parameter)) {
      RemoveNodeMember(parameter);
    }
  }
  // ControllerParameter has no number for the phrase program, so the loop above does not reach it.
  if (FindNodeMember(mpPhraseProgrammValue.Get())) {
    RemoveNodeMember(mpPhraseProgrammValue.Get());
  }
}
