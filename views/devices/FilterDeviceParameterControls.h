#pragma once

// The device parameter widgets besides the sliders (FilterDeviceSliders.h): each binds one
// toolkit widget to one TFilterDeviceParameter, holds the parameter, carries the parameter's
// MIDI and macro mapping frame where its flags allow mapping, and reports every user edit to
// the parameter-edit hook (ParameterEditHook.h).
//
//   TPtr<TFilterDeviceSwitchButton> bypass = new TFilterDeviceSwitchButton(parameter, 5);
//   TPtr<TFilterDeviceRotary> knob = new TFilterDeviceRotary(parameter);   // 46 x 46
//
// Switches, value boxes and rotaries edit the document value (mValue), so each edit is one
// undo step of the device's document; the pop-up reads and writes the audio value, which on
// the GUI thread is an ordinary document change as well. Changes the engine makes reach the
// widgets through the parameter's mirror on the GUI thread. GUI thread only.

#include "base/core/Ptr.h"
#include "gui/widgets/menus/PopUpMenu.h"
#include "gui/widgets/values/RotaryEncoder.h"
#include "gui/widgets/values/SwitchButton.h"
#include "gui/widgets/values/ValueBox.h"

class TFilterDeviceParameter;
class TObservable;
class TView;
template <class T>
class TLinkedViewValue;

// The menu index an audio value stands for: halves away from zero, what cannot be a whole
// number is 0.
int ParameterValueToMenuIndex(float value);

// Which frame and indicator a parameter's flags ask for.
bool ParameterAllowsMappingFrame(const TFilterDeviceParameter& parameter);
// The mapping frame of the parameter on the control, when its flags allow mapping.
void AttachParameterMappingFrame(TControl& control, TFilterDeviceParameter* parameter);

class TFilterDeviceSwitchButton : public TSwitchButton<float> {
public:
  TFilterDeviceSwitchButton(TFilterDeviceParameter* parameter, int style);

  TFilterDeviceParameter* Parameter() const { return mParameter.Get(); }

private:
  void OnClicked(int code);

  TPtr<TFilterDeviceParameter> mParameter;
};

// Entries "0" .. "n - 1" over the parameter's range; owners give them names with SetItems.
// The menu reads and writes the parameter's audio value (rounded to the nearest entry) and
// reports each choice to the parameter-edit hook.
class TFilterDevicePopUpMenu : public TPopUpMenu {
public:
  explicit TFilterDevicePopUpMenu(TFilterDeviceParameter* parameter);
  TFilterDevicePopUpMenu(TFilterDeviceParameter* parameter, const std::vector<TString>& items);
  ~TFilterDevicePopUpMenu() override;

  // Null for a menu on a plain value.
  TFilterDeviceParameter* Parameter() const { return mParameter.Get(); }

protected:
  enum TMappingFrame : int { kMappingFrameByFlags = 0, kMappingFrameAlways = 1 };
  // Bound to the parameter: the items given, or none (null) for a menu that sets its own; the
  // mapping frame as the parameter's flags allow it, or always.
  TFilterDevicePopUpMenu(TFilterDeviceParameter* parameter, const std::vector<TString>* items,
                         TMappingFrame mappingFrame);
  // On the owner's value alone: no parameter, no hook, no mapping frame.
  explicit TFilterDevicePopUpMenu(TValue<int>* value);

private:
  int ReadIndex() const;
  void WriteIndex(int index);
  void OnAudioValueChanged(TObservable* sender, int code);

  TPtr<TFilterDeviceParameter> mParameter;
  TLinkedViewValue<int>* mIndex = nullptr;
};

// A fine step (the right button on the arrows) moves as far as a plain one and is reported as
// a right-button edit.
class TFilterDeviceValueBox : public TValueBox<float> {
public:
  explicit TFilterDeviceValueBox(TFilterDeviceParameter* parameter);
  ~TFilterDeviceValueBox() override;

  void OnValueEdited(bool rightButton) override;
  void StepUpCoarse() override;
  void StepDownCoarse() override;

  TFilterDeviceParameter* Parameter() const { return mParameter.Get(); }

private:
  void OnConverterChanged();
  void StepPlainlyAsRightButton(bool up);

  TPtr<TFilterDeviceParameter> mParameter;
  bool mReportingSuppressed = false;
};

// Always carries the mapping frame; an automatable parameter also gets its 10 x 10 automation
// indicator in the lower right corner.
class TFilterDeviceRotary : public TRotaryEncoder<float> {
public:
  static constexpr int kSize = 46;
  static constexpr int kIndicatorSize = 10;

  explicit TFilterDeviceRotary(TFilterDeviceParameter* parameter);

  void OnValueEdited(bool rightButton) override;
  void OnResized() override;

  TFilterDeviceParameter* Parameter() const { return mParameter.Get(); }
  // Null when the parameter is not automatable.
  TView* AutomationIndicator() const { return mAutomationIndicator.Get(); }

private:
  TPtr<TFilterDeviceParameter> mParameter;
  TPtr<TView> mAutomationIndicator;
};
