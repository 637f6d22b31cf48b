/*
 * Builds a grid of labelled controls for a list of script parameters, choosing each control by the
 * parameter's type. SetParameters discards the old columns, builds new ones and records the
 * largest column width and height for the code that sizes the panel. The rack wraps the columns to
 * the view's width, so OnResized has to pass a new width on to it.
 */
#include "views/phrase/PhraseScriptInputParameterViews.h"

#include "gui/core/layout/DynamicLayoutView.h"
#include "gui/core/layout/SizePolicy.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/statics/StaticViews.h"
#include "model/phrase/InstrumentPhraseScriptParameter.h"
#include "views/devices/FilterDeviceParameterControls.h"
#include "views/devices/FilterDeviceSliders.h"

#include <algorithm>

namespace {

constexpr int kParameterViewsInitialSize = 100;
constexpr int kParameterColumnBackground = 6;
// "Body_Font".
constexpr int kParameterLabelColour = 1;

TPtr<TView> ParameterWidget(TInstrumentPhraseScriptParameter* parameter) {
  using TViews = TPhraseScriptInputParameterViews;
  const int type = parameter->mType.Value();
  TPtr<TView> widget;
  if (type == TFilterDeviceParameter::kSwitch) {
    widget = new TFilterDeviceSwitchButton(parameter, 0);
  } else if (type == TFilterDeviceParameter::kQuantized && parameter->mStringValues.Count() > 0) {
    // Reached with at least one name; a quantized parameter without names falls through to the
    // number box below.
    std::vector<TString> names;
    for (int index = 0; index < parameter->mStringValues.Count(); ++index) {
      names.push_back(parameter->mStringValues.At(index)->Value());
    }
    widget = new TFilterDevicePopUpMenu(parameter, names);
  } else if (type == TFilterDeviceParameter::kQuantized) {
    widget = new TFilterDeviceValueBox(parameter);
  } else {
    const TPtr<TFilterDeviceSlider> slider = new TFilterDeviceSlider(parameter, 0);
    if (TView* indicator = slider->AutomationIndicator(); indicator && indicator->IsVisible()) {
      indicator->SetVisible(false);
    }
    // With label and slider widths at 0, just the value box of 88 pixels remains. The slider
    // returns here and so skips the SetSize below.
    slider->SetLabelWidth(0);
    slider->SetSliderWidth(0);
    slider->SetValueWidth(TViews::kWidgetWidth);
    return slider;
  }
  widget->SetSize(TViews::kWidgetWidth, TViews::kWidgetHeight);
  return widget;
}

}  // namespace

TPhraseScriptInputParameterViews::TPhraseScriptInputParameterViews() {
  mRack = new TRowRack(1, kParameterViewsInitialSize);
  mRack->SetMargins(0, 0, 0, 0);
  mRack->SetSpacing(kColumnGap, kRowGap);
  // The rack has to exist before SetSize, because OnResized dereferences it.
  InsertChild(mRack.Get(), 0);
  SetSize(kParameterViewsInitialSize, kParameterViewsInitialSize);
}

void TPhraseScriptInputParameterViews::OnResized() {
  if (Width() != mRack->WrapLength()) {
    // A new wrap length can change how many columns fit a row, so the children are laid out again.
    mRack->SetWrapLength(Width());
    if (!mRack->IsUnsized()) {
      mRack->LayoutChildren();
    }
  }
  mRack->SetSize(Width(), Height());
}

void TPhraseScriptInputParameterViews::SetParameters(const std::vector<TInstrumentPhraseScriptParameter*>& parameters) {
  while (mRack->ChildCount() > 0) {
    mRack->RemoveChild(mRack->ChildAt(mRack->ChildCount() - 1));
  }
  mParameterCount = static_cast<int>(parameters.size());
  // Reset first, so an empty list reports 0 for both.
  mWidestColumn = 0;
  mTallestColumn = 0;
  for (TInstrumentPhraseScriptParameter* parameter : parameters) {
    const TPtr<TDynamicColumnLayoutView> column = new TDynamicColumnLayoutView();
    column->SetBackgroundStyle(kParameterColumnBackground);
    column->SetMargins(kColumnMargin, kColumnMargin, kColumnMargin, kColumnMargin);
    TTextView* label = column->AddTextView({0, 0}, {kWidgetWidth, kLabelHeight}, parameter->DisplayName().Value(),
                                           kParameterLabelColour, 0, 0);
    label->SetLengthPolicies(new TFixedLength(kWidgetWidth), new TFixedLength(kLabelHeight));
    const TPtr<TView> widget = ParameterWidget(parameter);
    widget->SetLengthPolicies(new TFixedLength(widget->Width()), new TFixedLength(widget->Height()));
    column->InsertChild(widget.Get(), column->ChildCount());
    // Measured once label and widget are both in. The width is 88 + 2 * 4 = 96, so four columns
    // with three gaps of 8 need 408 pixels.
    const TPointT<int> size = column->ContentSize();
    column->SetSize(size.mX, size.mY);
    mRack->InsertChild(column.Get(), mRack->ChildCount());
    mWidestColumn = std::max(mWidestColumn, column->Width());
    mTallestColumn = std::max(mTallestColumn, column->Height());
  }
}
