#pragma once

// TFilterDeviceXYPadView: the XY pad (gui/widgets/values/XYPadView.h) bound to two device
// parameters, X first: it shows and sets their document values within their value ranges
// (defaults 0.5 and 0.5) and reports every edit to the device views' parameter-edit hook
// (ParameterEditHook.h) with both parameters and the right-button flag. It holds both
// parameters. GUI thread only.

#include "base/core/Ptr.h"
#include "gui/widgets/values/XYPadView.h"

class TFilterDeviceParameter;

class TFilterDeviceXYPadView : public TXYPadView<float> {
public:
  TFilterDeviceXYPadView(TFilterDeviceParameter* xParameter, TFilterDeviceParameter* yParameter);

  void OnValuesEdited(bool rightButton) override;

  TFilterDeviceParameter* XParameter() const { return mXParameter.Get(); }
  TFilterDeviceParameter* YParameter() const { return mYParameter.Get(); }

private:
  TPtr<TFilterDeviceParameter> mXParameter;
  TPtr<TFilterDeviceParameter> mYParameter;
};
