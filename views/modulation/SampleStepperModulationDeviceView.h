#pragma once

// TSampleStepperModulationDeviceView: the view of the stepper modulation kind: its steps drawn
// as an envelope in step mode (one point per step, up to 256), the interpolation chooser and
// the length box below, and in a side column the "Ext. Editor" switch, the step amount box
// ("Rand" for a random step) and the "Reset" button with its mapping frame and automation
// state. Points are written as the user draws them: the stepper snaps nothing itself. A play
// cursor stands on the step each voice that runs the device plays (ModulationPlayCursors.h).
//
// Every control edits the device's document (its envelope, step amount and Reset parameter),
// so each edit is an undo step of the song. GUI thread only.

#include "base/core/Ptr.h"
#include "views/modulation/SampleModulationDeviceView.h"

class TButton;
class TEnvelopeView;
class TModulationExternalEditorLink;
class TPopUpMenu;
class TSampleStepperModulationDevice;
template <class T>
class TValueBox;
template <class T>
class TValueConverter;

class TSampleStepperModulationDeviceView : public TSampleModulationDeviceView {
public:
  static constexpr int kMaxSteps = 256;
  static constexpr int kRandomStep = -1;
  static constexpr int kMaxStepAmount = 16;

  explicit TSampleStepperModulationDeviceView(TSampleStepperModulationDevice* device);
  ~TSampleStepperModulationDeviceView() override;

  TEnvelopeView* EnvelopeEditor() const { return mEnvelopeView.Get(); }
  TPopUpMenu* InterpolationChooser() const { return mInterpolation.Get(); }
  TValueBox<int>* LengthBox() const { return mLengthBox.Get(); }
  TValueBox<int>* StepBox() const { return mStepBox.Get(); }
  TButton* ResetButton() const { return mResetButton.Get(); }
  TSwitchButton<bool>* ExternalEditorSwitch() const { return mExternalSwitch.Get(); }
  TModulationExternalEditorLink* ExternalEditor() const { return mExternalEditor.Get(); }
  // The value axis' converter: -1 .. 1 while bipolar, else 0 .. 1.
  TValueConverter<float>* ValueConverter() const { return mValueConverter.Get(); }

private:
  void UpdateConverters();
  void UpdateResetButton();
  int PlayMode();
  void SetPlayMode(int mode);
  int Length();
  void SetLength(int length);
  bool ExternalEditorShown();
  void SetExternalEditorShown(bool shown);

  TPtr<TSampleStepperModulationDevice> mDevice;
  TPtr<TEnvelopeView> mEnvelopeView;
  TPtr<TPopUpMenu> mInterpolation;
  TPtr<TValueBox<int>> mLengthBox;
  TPtr<TValueBox<int>> mStepBox;
  TPtr<TButton> mResetButton;
  TPtr<TSwitchButton<bool>> mExternalSwitch;
  TPtr<TValueConverter<float>> mTimeConverter;
  TPtr<TValueConverter<float>> mValueConverter;
  TPtr<TValueConverter<int>> mStepConverter;
  TPtr<TModulationExternalEditorLink> mExternalEditor;
};
