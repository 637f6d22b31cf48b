#pragma once

// TInstrumentMacroDevice ("*Instr. Macros"): puts an instrument's eight macros, its pitch bend,
// modulation wheel and channel pressure macros and its active phrase program into a device
// chain as parameters. In an instrument's sample effect chain it controls that instrument; in a
// track chain the song instrument at mLinkedInstrument. It produces no audio.
//
// Saved members after "IsActive": "ParameterValue0" ... "ParameterValue7", "PitchbendValue",
// "ModulationValue", "ChannelPressureValue", "PhraseProgrammValue", "LinkedInstrument". Preset
// files carry none of them (the compare presets A and B keep them).
//
// The link target text is "*IM>" and the linked instrument's name, or "*IM>None". GUI thread.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "document/ObservableValue.h"
#include "model/devices/meta/InstrumentLinkedDevice.h"

#include <array>

class TFilterDeviceParameter;
class TKorvaneInstrument;
class TObservable;

class TInstrumentMacroDevice : public TInstrumentLinkedDevice {
public:
  static constexpr int kMacroCount = 8;
  // The "Phrase Program" parameter's automation slot: the last one.
  static constexpr int kPhraseProgramSlot = 35;

  // "*Instr. Macros".
  static TString DisplayName();

  TInstrumentMacroDevice();
  ~TInstrumentMacroDevice() override;

  // The parameter of a controller: 0 .. 7 the macros, -1 pitch bend, -2 modulation wheel, -3
  // channel pressure; null for any other number.
  TFilterDeviceParameter* ControllerParameter(int controller) const;
  TFilterDeviceParameter& PhraseProgram() const { return *mpPhraseProgrammValue; }

  // The instrument the device controls: the instrument of the outermost chain when that is a
  // sample effect chain, else the song's instrument at mLinkedInstrument; null for none.
  TKorvaneInstrument* ResolveLinkedInstrument() const;
  // Follows the resolved instrument's name and rebuilds the link target text.
  void UpdateLinkedInstrument();
  // Names the eleven controller parameters after the resolved instrument's macros.
  void UpdateParameterNames();
  TKorvaneInstrument* FollowedInstrument() const { return mpFollowedInstrument.Get(); }

  // ---- document and device hooks
  void OnAttachedToRoot(TDocumentRoot* root) override;
  void OnAfterLoading(bool succeeded) override;
  void ResetPropertiesToDefaults() override;
  void PrepareForPresetData(int mode) override;

private:
  void FollowInstrument(TKorvaneInstrument* instrument);

  std::array<TPtr<TFilterDeviceParameter>, kMacroCount> mParameterValues;
  TPtr<TFilterDeviceParameter> mpPitchbendValue;
  TPtr<TFilterDeviceParameter> mpModulationValue;
  TPtr<TFilterDeviceParameter> mpChannelPressureValue;
  TPtr<TFilterDeviceParameter> mpPhraseProgrammValue;
  TWeakPtr<TKorvaneInstrument> mpFollowedInstrument;
};
