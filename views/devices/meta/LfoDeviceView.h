#pragma once

// TLfoDeviceView ("*LFO"): the destination with Amplitude, Offset and Frequency on the left;
// the Reset button, the waveform switch (Sin, Saw, Pulse, Random, Custom) and the link meters
// in the side panel; and, only while the waveform is Custom, the custom envelope: an envelope
// view with the phase marker, its interpolation, point count (1 to 1024), One-Shot, the
// external editor switch and six preset slots.
//
// The six presets live in the preferences, shared by every LFO view of the instance: a right
// click stores the custom envelope into a slot, a left click on a stored slot recalls it as one
// undo step "Change Envelope". Reset asks the audio side to restart the cycle; a click while the
// previous request is still pending asks again. The external editor shows this LFO's envelope
// under "<device name> > Custom LFO Envelope" and closes with the view, or when the waveform
// leaves Custom, only while it shows this envelope. GUI thread only.

#include "base/core/Ptr.h"
#include "base/text/String.h"
#include "gui/widgets/values/SwitchButtonField.h"
#include "views/devices/meta/MetaDeviceView.h"
#include "views/envelope_editor/EnvelopeView.h"

#include <vector>

class TButton;
class TButtonField;
class TColumnRack;
class TFilterDeviceSlider;
class TFilterDeviceParameter;
class TLfoDevice;
class TObservable;
class TRowRack;

// The waveform switch: the Type parameter's values as a column of buttons, reported to the
// parameter-edit hook and mappable like every device switch field.
class TLfoTypeSwitchField : public TSwitchButtonField<float> {
public:
  TLfoTypeSwitchField(TFilterDeviceParameter* parameter, const std::vector<TString>& texts);

  TFilterDeviceParameter* Parameter() const { return mParameter.Get(); }

private:
  void OnSelected(int flag);

  TPtr<TFilterDeviceParameter> mParameter;
};

class TLfoDeviceView : public TMetaDeviceView {
public:
  static constexpr int kPresetCount = 6;
  static constexpr int kMaximumPoints = 1024;
  static constexpr int kSliderValueWidth = 72;
  static constexpr int kCustomType = 4;

  explicit TLfoDeviceView(TLfoDevice* device);
  ~TLfoDeviceView() override;

  TLfoDevice* LfoDevice() const;
  // The Type value read as a waveform: trunc(v + 0.5).
  bool IsCustom() const;
  std::vector<TEnvelopePlayMarker> PlayPositionMarkers() const;
  void OnResetClicked();
  void OnResetRightClicked();
  void RecallPreset(int slot);
  void StorePreset(int slot);
  void UpdatePresetButtons();
  TString ExternalEditorTitle() const;
  void RetargetExternalEditor();
  bool IsExternalEditorOpen() const;
  void SetExternalEditorOpen(bool open);

  // ---- parts
  TColumnRack* MainColumn() const { return mMainColumn.Get(); }
  TRowRack* SidePanel() const { return mSidePanel.Get(); }
  TRowRack* EnvelopePanel() const { return mEnvelopePanel.Get(); }
  TEnvelopeView* EnvelopeView() const { return mEnvelopeView.Get(); }
  TButtonField* PresetsOneToThree() const { return mPresets13.Get(); }
  TButtonField* PresetsFourToSix() const { return mPresets46.Get(); }
  TButton* ResetButton() const { return mResetButton.Get(); }
  TLfoTypeSwitchField* TypeSwitch() const { return mTypeSwitch.Get(); }
  TButton* PresetButton(int slot) const;
  TView* ExternalEditorSwitch() const { return mExternalEditorSwitch.Get(); }
  // The icon file a slot shows.
  TString PresetIconFile(int slot) const;

private:
  void FollowType();
  void OnTicksPerLineChanged(TObservable* sender, int code);
  void OnFocusLockChanged(TObservable* sender, int code);
  void OnSelectionChanged(TObservable* sender, int code);
  void FollowDeviceNames();
  void RequestReset(bool rightButton);
  void ResizeToPanels();
  void BuildEnvelopePanel(TLfoDevice& device);
  // Null while the preferences hold no such slot.
  TEnvelope* StoredPreset(int slot) const;

  TPtr<TColumnRack> mMainColumn;
  TPtr<TRowRack> mSidePanel;
  TPtr<TRowRack> mEnvelopePanel;
  TPtr<TEnvelopeView> mEnvelopeView;
  TPtr<TButtonField> mPresets13;
  TPtr<TButtonField> mPresets46;
  TPtr<TFilterDeviceSlider> mFrequencySlider;
  TPtr<TFilterDeviceSlider> mOffsetSlider;
  TPtr<TButton> mResetButton;
  TPtr<TLfoTypeSwitchField> mTypeSwitch;
  TPtr<TView> mExternalEditorSwitch;
};
