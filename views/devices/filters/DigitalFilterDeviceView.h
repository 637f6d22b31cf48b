#pragma once

// TDigitalFilterDeviceView: the view of "Digital Filter": the model chooser ("Biquad",
// "Butterworth 4n", "Butterworth 8n", "Chebyshev 4n", "Chebyshev 8n"), four filter-type buttons
// (LowPass, BandPass, BandStop, HighPass) and the sliders "Cutoff", "Q", "Ripple" and "Inertia"
// on the left; the oversampling chooser above the response graph on the right.
//
// "Q" shows for "Biquad" and for the band types, "Ripple" for the Chebyshev models; "Cutoff" and
// "Inertia" always. A hidden slider keeps its value and takes no room in the column; the frame
// keeps its width. GUI thread only.

#include "base/core/Ptr.h"
#include "views/devices/FilterDeviceView.h"

class TColumnRack;
class TDigitalFilterDevice;
class TDigitalFilterResponseView;
class TFilterDeviceSlider;
class TFilterDeviceSwitchButtonField;
class TObservable;
class TPopUpMenu;

class TDigitalFilterDeviceView : public TFilterDeviceView {
public:
  static constexpr int kModelChooserWidth = 126;
  static constexpr int kTypeFieldWidth = 92;

  explicit TDigitalFilterDeviceView(TDigitalFilterDevice* device);
  ~TDigitalFilterDeviceView() override;

  // Shows "Q" and "Ripple" where the model and type use them.
  void UpdateSliders();

  // Where "Q" and "Ripple" matter, for a model and a type.
  static bool UsesQ(int model, int type);
  static bool UsesRipple(int model);

  TColumnRack* LeftColumn() const { return mLeftColumn.Get(); }
  TColumnRack* RightColumn() const { return mRightColumn.Get(); }
  TPopUpMenu* ModelChooser() const { return mModelChooser.Get(); }
  TPopUpMenu* OversamplingChooser() const { return mOversamplingChooser.Get(); }
  TFilterDeviceSwitchButtonField* TypeField() const { return mTypeField.Get(); }
  TDigitalFilterResponseView* Graph() const { return mGraph.Get(); }
  TFilterDeviceSlider* CutoffSlider() const { return mCutoffSlider.Get(); }
  TFilterDeviceSlider* QSlider() const { return mQSlider.Get(); }
  TFilterDeviceSlider* RippleSlider() const { return mRippleSlider.Get(); }
  TFilterDeviceSlider* InertiaSlider() const { return mInertiaSlider.Get(); }

private:
  TDigitalFilterDevice* DigitalFilter() const;

  TPtr<TColumnRack> mLeftColumn;
  TPtr<TColumnRack> mRightColumn;
  TPtr<TPopUpMenu> mModelChooser;
  TPtr<TPopUpMenu> mOversamplingChooser;
  TPtr<TFilterDeviceSwitchButtonField> mTypeField;
  TPtr<TDigitalFilterResponseView> mGraph;
  TPtr<TFilterDeviceSlider> mCutoffSlider;
  TPtr<TFilterDeviceSlider> mQSlider;
  TPtr<TFilterDeviceSlider> mRippleSlider;
  TPtr<TFilterDeviceSlider> mInertiaSlider;
};
