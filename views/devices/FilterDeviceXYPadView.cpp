/*
 * Gives the base pad the parameters' own value objects to edit, and passes both parameters to the
 * edit hook.
 */
#include "views/devices/FilterDeviceXYPadView.h"

#include "base/threads/ThreadManager.h"
#include "model/devices/FilterDeviceParameter.h"
#include "views/common/ParameterEditHook.h"

// Neither parameter may be null: both are dereferenced for the base class before the members are
// set.
TFilterDeviceXYPadView::TFilterDeviceXYPadView(TFilterDeviceParameter* xParameter,
                                               TFilterDeviceParameter* yParameter)
    : TXYPadView<float>(&xParameter->mValue, &yParameter->mValue, xParameter->ValueRange(),
                        yParameter->ValueRange(), 0.5f, 0.5f),
      mXParameter(xParameter),
      mYParameter(yParameter) {}

void TFilterDeviceXYPadView::OnValuesEdited(bool rightButton) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  NotifyParameterEditHook({mXParameter.Get(), mYParameter.Get()}, rightButton);
}
