/*
 * Shared building blocks for the effect views: an empty slider column, sliders appended to it, an
 * automation indicator in a margin, and the final placing of the column in the view. A view
 * normally creates the column, fills it, reads its width to build the frame, and places it last.
 */
#include "views/devices/effects/EffectDeviceViewBuild.h"

#include "gui/widgets/racks/Racks.h"
#include "views/devices/FilterDeviceSliders.h"
#include "views/devices/FilterDeviceView.h"
#include "views/envelope_editor/ParameterAutomationView.h"

namespace {

constexpr int kColumnSideMargin = 4;
constexpr int kWrappedColumnGap = 4;
constexpr int kIndicatorMargin = 2;

}  // namespace

TPtr<TColumnRack> NewEffectSliderColumn(int wrapLength) {
  // Only a positive length turns on wrapping; zero or less passes 0 and gives a single column.
  TPtr<TColumnRack> column = new TColumnRack(wrapLength > 0 ? 1 : 0, wrapLength);
  column->SetMargins(kColumnSideMargin, kColumnSideMargin, 0, 0);
  column->SetSpacing(kWrappedColumnGap, 0);
  return column;
}

std::vector<TPtr<TFilterDeviceSlider>> AppendEffectSliders(TColumnRack& column,
                                                           const std::vector<TFilterDeviceParameter*>& parameters) {
  std::vector<TPtr<TFilterDeviceSlider>> sliders;
  sliders.reserve(parameters.size());
  for (TFilterDeviceParameter* parameter : parameters) {
    TPtr<TFilterDeviceSlider> slider = new TFilterDeviceSlider(parameter, 0);
    // Inserting at the child count appends, so the sliders keep the order of the list and follow
    // whatever the column already holds.
    column.InsertChild(slider.Get(), column.ChildCount());
    sliders.push_back(slider);
  }
  // Lets the caller read the column's width right away. Anything inserted afterwards needs another
  // layout by the caller.
  column.LayoutChildren();
  return sliders;
}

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

void PlaceEffectSliderColumn(TFilterDeviceView& view, TColumnRack& column) {
  column.SetPosition(kEffectSliderColumnX, kEffectSliderColumnY);
  view.AddToContent(&column);
}
