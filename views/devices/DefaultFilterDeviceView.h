#pragma once

// TDefaultFilterDeviceView: the view of a device for which no kind registered a view of its
// own: one widget per parameter (after is-active) in wrapping columns, a switch pair for
// "Switch" parameters and a slider for the others. A device of exactly six parameters puts
// the sixth into the header line, and its first five show only ramped ones and switches; a
// device without parameters says so.
// GUI thread only.

#include "views/devices/FilterDeviceView.h"

#include <vector>

class TColumnRack;
class TFilterDeviceParameter;
class TTextView;

class TDefaultFilterDeviceView : public TFilterDeviceView {
public:
  static constexpr int kWrapLength = 90;
  static constexpr int kRackY = 26;
  // Is-active and six parameters: the last goes into the header.
  static constexpr int kHeaderParameterCount = 7;

  explicit TDefaultFilterDeviceView(TFilterDevice* device);

  TColumnRack* Rack() const { return mRack.Get(); }
  // The rack's widgets, in parameter order (switch pairs and sliders).
  const std::vector<TPtr<TView>>& Widgets() const { return mWidgets; }
  // Null unless the device has no parameters besides is-active.
  TTextView* NoParametersView() const { return mNoParametersView.Get(); }
  // The widget of the last parameter in the header line, or null.
  TView* HeaderWidget() const { return mHeaderWidget.Get(); }

private:
  TPtr<TView> NewRackWidget(TFilterDeviceParameter* parameter) const;
  // The frame, with the last parameter in the header line.
  void BuildWithHeaderParameter(TFilterDeviceParameter* parameter, int width);

  TPtr<TColumnRack> mRack;
  std::vector<TPtr<TView>> mWidgets;
  TPtr<TTextView> mNoParametersView;
  TPtr<TView> mHeaderWidget;
};
