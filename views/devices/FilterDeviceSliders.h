#pragma once

// The slider family of device parameters, each bound to one TFilterDeviceParameter that it
// holds:
// - TFilterDeviceSlider: name label, bar, value text (TDeviceSlider<float>) with the
//   parameter's name, range, default, polarity and converter, and the automation indicator
//   beside or below the bar;
// - TFilterDeviceMiniSlider: the small bar, with name and value as its tool tip;
// - TFilterDeviceSliderAutoLabel: the name above or beside mini sliders; it shows the value
//   while one is dragged and for up to three seconds after;
// - TFilterDeviceSliderEditField: the value as typed text.
//
//   TPtr<TFilterDeviceSlider> cutoff = new TFilterDeviceSlider(device->mpCutoff.Get(), 0);
//   rack->AddChild(cutoff.Get());
//
// Bars edit the document value (one undo step per edit) and report every user edit to the
// parameter-edit hook; mapping frames come where the parameter's flags allow MIDI or macro
// mapping. The audio side's changes arrive through the parameter's mirror on the GUI thread.
// GUI thread only.

#include "base/core/Ptr.h"
#include "base/text/String.h"
#include "gui/widgets/Control.h"
#include "gui/widgets/values/DeviceSlider.h"
#include "gui/widgets/values/Sliders.h"

class TFilterDeviceParameter;
class TObservable;
class TTextField;
template <class T>
class TValueDragger;
template <class T>
class TObservableBaseType;

class TFilterDeviceSlider : public TDeviceSlider<float> {
public:
  static constexpr int kIndicatorWidth = 12;
  static constexpr int kIndicatorHeight = 18;

  // Option 1 stands the row upright.
  TFilterDeviceSlider(TFilterDeviceParameter* parameter, int option);
  ~TFilterDeviceSlider() override;

  void OnValueEdited(bool rightButton) override;
  void Layout() override;

  // A fixed label no longer follows the parameter's name.
  void SetFixedLabel(bool fixed) { mFixedLabel = fixed; }
  bool HasFixedLabel() const { return mFixedLabel; }
  TFilterDeviceParameter* Parameter() const { return mParameter.Get(); }
  // Null when the parameter's flags ask for none.
  TView* AutomationIndicator() const { return mAutomationIndicator.Get(); }

private:
  void OnNameChanged(TObservable* sender, int code);
  void OnConverterChanged();

  bool mFixedLabel = false;
  TPtr<TView> mAutomationIndicator;
  TPtr<TFilterDeviceParameter> mParameter;
};

class TFilterDeviceMiniSlider : public TMiniSlider<float> {
public:
  explicit TFilterDeviceMiniSlider(TFilterDeviceParameter* parameter);

  TString TooltipText() const override;
  void OnUserEdit(bool rightButton) override;

  TFilterDeviceParameter* Parameter() const { return mParameter.Get(); }

private:
  TPtr<TFilterDeviceParameter> mParameter;
};

class TFilterDeviceSliderAutoLabel : public TView {
public:
  static constexpr int kValueShownMilliseconds = 3000;

  explicit TFilterDeviceSliderAutoLabel(TFilterDeviceParameter* parameter);
  ~TFilterDeviceSliderAutoLabel() override;

  void OnTimerTick() override;
  void Draw(TSurface& port) override;
  TString TooltipText() const override;
  void OnResized() override;

  // ---- slots, in order
  // The audio value as the dragger's converter writes it.
  virtual TString ValueText() const;

  // Shown instead of the name, unless empty.
  void SetCustomText(const TString& text);
  // What Draw writes.
  TString ShownText() const;
  bool ShowsName() const { return mShowsName; }
  TFilterDeviceParameter* Parameter() const { return mParameter.Get(); }
  TValueDragger<float>* Dragger() const { return mDragger.Get(); }

private:
  void OnValueChanged();
  void OnNameChanged(TObservable* sender, int code);

  TPtr<TFilterDeviceParameter> mParameter;
  TPtr<TValueDragger<float>> mDragger;
  TString mCustomText;
  bool mShowsName = true;
};

// Typed text goes through the parameter's converter: text it cannot read changes nothing, a
// value outside the range is clamped; the field then always shows the parameter's own text.
class TFilterDeviceSliderEditField : public TControl {
public:
  explicit TFilterDeviceSliderEditField(TFilterDeviceParameter* parameter);
  ~TFilterDeviceSliderEditField() override;

  void OnResized() override;
  void OnVisibilityChanged() override;

  // The mixer's look.
  void SetAlternateStyle();
  TTextField* TextField() const { return mTextField.Get(); }
  const TString& ValueText() const;
  bool IsStale() const { return mStale; }
  TFilterDeviceParameter* Parameter() const { return mParameter.Get(); }

private:
  void Commit(const TString& text);
  void RefreshText();
  void OnParameterValueChanged();
  void OnValueTextChanged(TObservable* sender, int code);

  std::unique_ptr<TObservableBaseType<TString>> mValueText;
  TPtr<TTextField> mTextField;
  TPtr<TFilterDeviceParameter> mParameter;
  bool mStale = false;
  bool mRefreshing = false;
};
