/*
 * Helpers that put a spacer and closing rows at the end of a column and then fit a device view's
 * frame around it.
 */
#include "views/devices/utility/UtilityDeviceViewBuild.h"

#include "base/core/Ptr.h"
#include "gui/widgets/racks/Racks.h"
#include "views/devices/EffectDeviceViewBuild.h"
#include "views/devices/FilterDeviceView.h"

namespace {

constexpr int kUtilityGapWidth = 18;
constexpr int kUtilityGapHeight = 4;

}  // namespace

void AppendUtilityGap(TColumnRack& column) {
  const TPtr<TView> gap = NewEffectGap(kUtilityGapWidth, kUtilityGapHeight);
  column.InsertChild(gap.Get(), column.ChildCount());
}

void FinishUtilityDeviceView(TFilterDeviceView& view, TColumnRack& column, const std::vector<TView*>& rows) {
  for (TView* row : rows) {
    column.InsertChild(row, column.ChildCount());
  }
  // Layout must come first: BuildFrame takes the width that results from it.
  column.LayoutChildren();
  view.BuildFrame(column.Width());
  PlaceEffectSliderColumn(view, column);
}
