#pragma once

// TInstrumentAutomationDevice ("*Instr. Automation"): 35 slots, each a parameter 0 .. 1 paired
// with the number of the hosted plug-in parameter it drives (slot i drives parameter i until
// changed; a number outside the plug-in's parameters drives nothing). The plug-in is the one
// the linked instrument plays (following its aliases): the instrument that owns the outermost
// chain (a sample effect chain), else the song instrument at mLinkedInstrument. The audio side
// sends every slot value to the plug-in and reads the plug-in's values back once per tick. It
// produces no audio.
//
// While a slot learns (LearningSlot), a begin-edit gesture in the plug-in's editor gives that
// slot the gestured parameter's number; learning ends when the editor closes or another
// plug-in is linked.
//
// Saved members after "IsActive": "ParameterNumber0" .. "ParameterNumber34", "ParameterValue0"
// .. "ParameterValue34", "LinkedInstrument", "VisiblePages". Preset files omit the link and the
// values. Old binary chunks: the device chunk (an optional "VstiAutomationDevice_00" tag and
// active byte, the linked instrument, then number and value 0 .. 127 of slots 0 .. 13) and the
// extras chunk (29 header bytes, visible pages, linked instrument, 14 numbers); each field is
// applied as it is read. GUI thread.

#include "base/core/WeakPtr.h"
#include "document/ObservableValue.h"
#include "model/devices/meta/InstrumentLinkedDevice.h"

#include <array>

class TAudioPlugin;
class TFilterDeviceParameter;
class TKorvaneInstrument;

class TInstrumentAutomationDevice : public TInstrumentLinkedDevice {
public:
  static constexpr int kSlotCount = 35;

  // "*Instr. Automation".
  static TString DisplayName();

  TInstrumentAutomationDevice();
  ~TInstrumentAutomationDevice() override;

  TFilterDeviceParameter& ParameterValue(int slot) const { return *mParameterValues[static_cast<std::size_t>(slot)]; }

  // ---- the link
  TKorvaneInstrument* LinkedInstrument() const;
  void UpdateLinkedInstrument();
  void UpdateLinkedPlugin();
  // "*AM>" and the cleaned instrument name ("Instr. " and the index when empty), or "*AM>None".
  void UpdateLinkName();
  // Each slot takes the name of the plug-in device's parameter it drives, or "No Parameter".
  void UpdateParameterNames();
  TKorvaneInstrument* FollowedInstrument() const { return mpLinkedInstrument.Get(); }
  TAudioPlugin* LinkedPlugin() const { return mpLinkedPlugin.Get(); }

  // -1 for none.
  int LearningSlot() const { return mLearningSlot; }
  void SetLearningSlot(int slot) { mLearningSlot = slot; }

  // ---- document and device hooks
  void OnAttachedToRoot(TDocumentRoot* root) override;
  void OnAfterLoading(bool succeeded) override;
  // Link 0 and slot i driving parameter i; values and pages stay.
  void ResetPropertiesToDefaults() override;
  void PrepareForPresetData(int mode) override;
  void ReadLegacyChunk(TFile& file) override;
  void ReadLegacyExtrasChunk(TFile& file) override;

  std::array<TObservableBaseType<int>, kSlotCount> mParameterNumbers;
  TObservableBaseType<int> mVisiblePages{1};

private:
  void OnPluginGesture(TObservable* sender, int code);
  void OnEditorOpenStateChanged(TObservable* sender, int code);
  void FollowInstrument(TKorvaneInstrument* instrument, bool follow);
  void FollowPlugin(TAudioPlugin* plugin, bool follow);

  std::array<TPtr<TFilterDeviceParameter>, kSlotCount> mParameterValues;
  TWeakPtr<TKorvaneInstrument> mpLinkedInstrument;
  TWeakPtr<TAudioPlugin> mpLinkedPlugin;
  int mLearningSlot = -1;
};
