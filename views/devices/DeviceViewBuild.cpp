/*
 * Assembles the racks, rows and compact controls of the device views and places them in a view's
 * content. The builders return new racks or views that the caller nests further; the placing
 * functions take finished ones and read their widths. This fixes the order: insert the children,
 * lay the rack out, build the frame from its width, then add the rack to the content view. Sizes
 * are chosen so that sliders, indicators and labels line up in rows of kEffectRowHeight.
 */
#include "views/devices/DeviceViewBuild.h"

#include "base/text/Placeholders.h"
#include "base/text/String.h"
#include "base/values/Point.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/racks/ViewPair.h"
#include "gui/widgets/statics/StaticViews.h"
#include "model/devices/FilterDeviceParameter.h"
#include "views/devices/FilterDeviceSliders.h"
#include "views/devices/FilterDeviceView.h"
#include "views/envelope_editor/ParameterAutomationView.h"

#include <algorithm>

namespace {

constexpr int kColumnSideMargin = 4;
constexpr int kSliderColumnGapWidth = 18;
constexpr int kSliderColumnGapHeight = 4;
constexpr int kWrappedColumnGap = 4;
constexpr int kIndicatorMargin = 2;
constexpr int kAutoLabelWidth = 64;
constexpr int kMiniSliderHeight = 14;
// The label row and the slider row overlap; the slider's rack reaches past its indicator.
constexpr int kMiniSliderRowOverlap = -2;
constexpr int kMiniSliderRackMargin = -2;
// The compact variant of the side columns: a lower label, the indicator a pixel off the slider.
constexpr int kSizedLabelHeight = 16;
constexpr int kSizedMiniSliderGap = 1;

}  // namespace

TPtr<TColumnRack> NewEffectSliderColumn(int wrapLength) {
  // The first argument switches wrapping on, so a length of 0 or below gives a single column
  // however many children follow.
  TPtr<TColumnRack> column = new TColumnRack(wrapLength > 0 ? 1 : 0, wrapLength);
  column->SetMargins(kColumnSideMargin, kColumnSideMargin, 0, 0);
  column->SetSpacing(kWrappedColumnGap, 0);
  return column;
}

std::vector<TPtr<TFilterDeviceSlider>> AppendEffectSliders(
    TColumnRack& column, const std::vector<TFilterDeviceParameter*>& parameters) {
  std::vector<TPtr<TFilterDeviceSlider>> sliders;
  sliders.reserve(parameters.size());
  for (TFilterDeviceParameter* parameter : parameters) {
    TPtr<TFilterDeviceSlider> slider = new TFilterDeviceSlider(parameter, 0);
    column.InsertChild(slider.Get(), column.ChildCount());
    sliders.push_back(slider);
  }
  // Laid out here so that a caller with nothing more to add can read the column's width at once.
  // Children inserted later need another layout, which FinishSliderColumnView runs. The returned
  // sliders match the parameters index by index.
  column.LayoutChildren();
  return sliders;
}

// The margins add 4 to each dimension: the default size of 12 gives a rack of 16 x 16, and the
// mini slider's 14 gives 18 x 18.
TPtr<TColumnRack> NewEffectAutomationIndicator(TFilterDeviceParameter* parameter, int size) {
  TPtr<TColumnRack> rack = new TColumnRack();
  rack->SetUniformMargin(kIndicatorMargin);
  rack->SetMargins(kIndicatorMargin, kIndicatorMargin, kIndicatorMargin, kIndicatorMargin);
  rack->SetSpacing(0, 0);
  TPtr<TView> indicator = CreateParameterAutomationView(parameter);
  indicator->SetSize(size, size);
  rack->InsertChild(indicator.Get(), rack->ChildCount());
  return rack;
}

TPtr<TColumnRack> NewEffectSyncIndicatorRack(TFilterDeviceParameter* parameter) {
  TPtr<TColumnRack> rack = new TColumnRack();
  // Without side margins the rack is only as wide as its indicator, 14, while 2 above and 2 below
  // bring it to the row height of 18.
  rack->SetMargins(0, 0, kIndicatorMargin, kIndicatorMargin);
  rack->SetSpacing(0, 0);
  TPtr<TView> indicator = CreateParameterAutomationView(parameter);
  indicator->SetSize(kEffectMiniSliderIndicatorSize, kEffectMiniSliderIndicatorSize);
  rack->InsertChild(indicator.Get(), rack->ChildCount());
  return rack;
}

TPtr<TView> NewEffectGap(int width, int height) {
  TPtr<TView> gap = new TView();
  gap->SetSize(width, height);
  return gap;
}

void PlaceEffectSliderColumn(TFilterDeviceView& view, TColumnRack& column) {
  column.SetPosition(kEffectSliderColumnX, kEffectSliderColumnY);
  view.AddToContent(&column);
}

void PlaceDevicePanels(TFilterDeviceView& view, TView& left, TView& right, int gap, int rightY,
                       int headerWidth) {
  // Both panels must be laid out before the call, since their widths are read here. The gap widens
  // the frame but does not move the right panel: with widths of 200 and 100 and a gap of 10, the
  // frame is 310 wide, the right panel spans 200 to 300 and the last 10 pixels stay free.
  const int leftWidth = left.Width();
  view.BuildFrame(leftWidth + gap + right.Width(), headerWidth);
  left.SetPosition(kEffectSliderColumnX, kEffectSliderColumnY);
  right.SetPosition(leftWidth, rightY);
  view.AddToContent(&left);
  view.AddToContent(&right);
}

void FinishSliderColumnView(TFilterDeviceView& view, TColumnRack& column, const std::vector<TView*>& rows) {
  for (TView* row : rows) {
    column.InsertChild(row, column.ChildCount());
  }
  // Runs even if AppendEffectSliders has already laid the column out, because that layout did not
  // know the rows, and a wide row can change the width the frame is built from.
  column.LayoutChildren();
  view.BuildFrame(column.Width());
  PlaceEffectSliderColumn(view, column);
}

// Only inserts the gap, without a layout. Call it after AppendEffectSliders and before
// FinishSliderColumnView, whose layout then gives the gap and the rows below it their places.
void AppendSliderColumnGap(TColumnRack& column) {
  const TPtr<TView> gap = NewEffectGap(kSliderColumnGapWidth, kSliderColumnGapHeight);
  column.InsertChild(gap.Get(), column.ChildCount());
}

TPtr<TView> NewEffectParameterRow(TFilterDeviceParameter* parameter, TView* control,
                                  TConstValue<TString>* text) {
  // The row is nested from the inside out: label and control form the first pair, the indicator
  // joins that pair, and the optional text joins the result. Only the innermost pair has a label,
  // so the outer ones pass a label width of 0.
  const TPtr<TView> labelled(new TViewPair(parameter->DisplayName().Value(), control, kEffectRowLabelWidth));
  TPtr<TView> row(new TViewPair(labelled.Get(), NewEffectAutomationIndicator(parameter).Get(), 0));
  if (!text) {
    return row;
  }
  const TPtr<TTextView> textView(new TTextView(text, 1, 0));
  textView->SetSize(kEffectRowLabelWidth, kEffectRowHeight);
  return TPtr<TView>(new TViewPair(row.Get(), textView.Get(), 0));
}

namespace {

// Shared by both mini slider variants, which differ only in the measures they pass. The column
// comes back laid out, so its width can be used at once.
TPtr<TColumnRack> NewLabelledMiniSliderColumn(TFilterDeviceParameter* parameter, TPointT<int> labelSize,
                                              int sliderWidth, int innerGap) {
  TPtr<TColumnRack> column = new TColumnRack();
  column->SetMargins(0, 0, 0, 0);
  column->SetSpacing(0, kMiniSliderRowOverlap);
  const TPtr<TFilterDeviceSliderAutoLabel> label(new TFilterDeviceSliderAutoLabel(parameter));
  label->SetSize(labelSize.mX, labelSize.mY);
  column->InsertChild(label.Get(), column->ChildCount());

  const TPtr<TColumnRack> sliderRack(new TColumnRack());
  // The margins of -2 cancel the 2 that the indicator's rack adds around its 14 pixels, so the row
  // counts as 14 high, like the slider, and not as 18.
  sliderRack->SetMargins(kMiniSliderRackMargin, kMiniSliderRackMargin, kMiniSliderRackMargin,
                         kMiniSliderRackMargin);
  sliderRack->SetSpacing(innerGap, 0);
  const TPtr<TFilterDeviceMiniSlider> slider(new TFilterDeviceMiniSlider(parameter));
  slider->SetSize(sliderWidth, kMiniSliderHeight);
  const TPtr<TViewPair> pair(new TViewPair(
      slider.Get(), NewEffectAutomationIndicator(parameter, kEffectMiniSliderIndicatorSize).Get(), 0));
  sliderRack->InsertChild(pair.Get(), sliderRack->ChildCount());
  column->InsertChild(sliderRack.Get(), column->ChildCount());
  column->LayoutChildren();
  return column;
}

}  // namespace

TPtr<TColumnRack> CreateParameterMiniSliderColumn(TFilterDeviceParameter* parameter, int sliderWidth) {
  // The label keeps its 64 pixels whatever the slider's width, so a slider narrower than that does
  // not make the label narrower.
  return NewLabelledMiniSliderColumn(parameter, {kAutoLabelWidth, kEffectRowHeight}, sliderWidth, 0);
}

TPtr<TColumnRack> CreateSizedLabelledMiniSlider(TFilterDeviceParameter* parameter, int width) {
  // The label never reaches past a narrow slider: a width of 50 gives a label of 50, a width of
  // 100 one of 64.
  return NewLabelledMiniSliderColumn(parameter, {std::min(width, kAutoLabelWidth), kSizedLabelHeight}, width,
                                     kSizedMiniSliderGap);
}

// Returns an empty panel that has not been laid out; the caller inserts the controls and runs the
// layout before reading its size.
TPtr<TColumnRack> NewEffectControlPanel(int left, int right, int top, int bottom) {
  TPtr<TColumnRack> panel = new TColumnRack();
  panel->SetBackgroundStyle(kEffectPanelBackgroundStyle);
  panel->SetMargins(left, right, top, bottom);
  panel->SetSpacing(0, 0);
  return panel;
}
