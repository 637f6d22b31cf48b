/*
 * Builds the fallback view entirely in its constructor: it fills a wrapping rack with widgets,
 * lays the rack out and derives the frame from the resulting width. The frame has to exist before
 * the rack and the header widget are added to the content view. With exactly kHeaderParameterCount
 * parameters, BuildWithHeaderParameter builds the frame instead, since the header widget changes
 * its measures, and leaves that widget in mHeaderWidget for the constructor to add.
 */
#include "views/devices/DefaultFilterDeviceView.h"

#include "base/text/Placeholders.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/racks/ViewPair.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/values/SwitchButtonViewPair.h"
#include "model/devices/FilterDevice.h"
#include "model/devices/FilterDeviceParameter.h"
#include "views/devices/FilterDeviceParameterControls.h"
#include "views/devices/FilterDeviceSliders.h"
#include "views/envelope_editor/ParameterAutomationView.h"

namespace {

constexpr int kSwitchStyle = 5;
constexpr int kSwitchSize = 18;
constexpr int kSwitchLabelWidth = 60;
constexpr int kHeaderIndicatorSize = 12;

TPtr<TFilterDeviceSwitchButton> NewSwitch(TFilterDeviceParameter* parameter) {
  TPtr<TFilterDeviceSwitchButton> button = new TFilterDeviceSwitchButton(parameter, kSwitchStyle);
  button->SetSize(kSwitchSize, kSwitchSize);
  return button;
}

}  // namespace

TDefaultFilterDeviceView::TDefaultFilterDeviceView(TFilterDevice* device) : TFilterDeviceView(device) {
  mRack = new TColumnRack(1, kWrapLength);
  mRack->SetMargins(4, 4, 0, 0);
  mRack->SetSpacing(4, 0);
  const int count = device->ParameterCount();
  // Parameter 0 is is-active and gets no widget, so a count of 1 already means there is nothing to
  // show; mWidgets then stays empty.
  if (count < 2) {
    mNoParametersView = new TTextView(ExpandProductPlaceholders(TString(u"No parameters available")), 1, 0, 0);
    mNoParametersView->SetAutoSize(false);
    mNoParametersView->SetSize(200, 18);
    mRack->InsertChild(mNoParametersView.Get(), mRack->ChildCount());
  } else {
    const bool headerLayout = count == kHeaderParameterCount;
    // With 7 parameters the loop covers 1 to 5 and leaves 6 to the header; with 6 or 8 it runs
    // through the last one.
    const int last = headerLayout ? count - 1 : count;
    for (int i = 1; i < last; ++i) {
      TFilterDeviceParameter* parameter = device->ParameterAt(i);
      const auto type = parameter->ParameterType();
      // Applies to the header layout only: with another count, a parameter that is neither ramped
      // nor a switch gets a slider from NewRackWidget.
      if (headerLayout && type != TFilterDeviceParameter::kRamped && type != TFilterDeviceParameter::kSwitch) {
        continue;
      }
      TPtr<TView> widget = NewRackWidget(parameter);
      mRack->InsertChild(widget.Get(), mRack->ChildCount());
      mWidgets.push_back(widget);
    }
  }
  // The layout has to run before the width is read, because the frame is sized from it.
  mRack->LayoutChildren();
  const int width = mRack->Width();
  if (count == kHeaderParameterCount) {
    BuildWithHeaderParameter(device->ParameterAt(count - 1), width);
  } else {
    BuildFrame(width);
  }
  mRack->SetPosition(0, kRackY);
  AddToContent(mRack.Get());
  if (mHeaderWidget) {
    AddToContent(mHeaderWidget.Get());
  }
}

TPtr<TView> TDefaultFilterDeviceView::NewRackWidget(TFilterDeviceParameter* parameter) const {
  if (parameter->ParameterType() == TFilterDeviceParameter::kSwitch) {
    return TPtr<TView>(new TSwitchButtonViewPair<float>(parameter->DisplayName().Value(), NewSwitch(parameter).Get()));
  }
  return TPtr<TView>(new TFilterDeviceSlider(parameter, 0));
}

void TDefaultFilterDeviceView::BuildWithHeaderParameter(TFilterDeviceParameter* parameter, int width) {
  switch (parameter->ParameterType()) {
    case TFilterDeviceParameter::kRamped: {
      TPtr<TFilterDeviceSlider> slider = new TFilterDeviceSlider(parameter, 0);
      slider->SetValueConverter(parameter->ValueConverter().Get());
      slider->Label()->SetVisible(false);
      slider->SetSliderWidth(0);
      // Read after the slider part is set to 0, because the header width and the position both
      // depend on it. With a rack width of 200 and 20 left for the slider, the header gets 86 and
      // the slider spans 176 to 196, 4 short of the edge.
      const int sliderWidth = slider->Width();
      BuildFrame(width, width - sliderWidth - 94);
      slider->SetPosition(width - sliderWidth - 4, 4);
      mHeaderWidget = slider;
      break;
    }
    case TFilterDeviceParameter::kSwitch: {
      // With a rack width of 200 the frame becomes 216 wide and the header 18; the widget starts
      // at 120, which leaves it 96 pixels.
      BuildFrame(width + 16, width - 182);
      TPtr<TColumnRack> indicatorRack = new TColumnRack();
      indicatorRack->SetUniformMargin(2);
      indicatorRack->SetMargins(2, 2, 2, 2);
      indicatorRack->SetSpacing(0, 0);
      TPtr<TView> indicator = CreateParameterAutomationView(parameter);
      indicator->SetSize(kHeaderIndicatorSize, kHeaderIndicatorSize);
      indicatorRack->InsertChild(indicator.Get(), indicatorRack->ChildCount());
      TPtr<TView> buttonAndIndicator = new TViewPair(NewSwitch(parameter).Get(), indicatorRack.Get(), 0);
      mHeaderWidget = new TViewPair(parameter->DisplayName().Value(), buttonAndIndicator.Get(), kSwitchLabelWidth);
      mHeaderWidget->SetPosition(width - 80, 4);
      break;
    }
    default:
      // mHeaderWidget stays null here, which the constructor checks before adding it.
      BuildFrame(width);
      break;
  }
}
