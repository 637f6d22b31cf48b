#pragma once

// What the small utility device views (Stereo Expander, DC Offset, Gainer) share: one column
// of controls that wraps at 98 pixels, closed with the frame at the column's width and the
// default header (the width - 90):
//
//   TPtr<TColumnRack> column = NewEffectSliderColumn(kEffectWrapLengthFiveRows);
//   AppendEffectSliders(*column, {&device->Volume(), &device->Panning()});
//   AppendUtilityGap(*column);
//   FinishUtilityDeviceView(*this, *column, {switchRow.Get()});
//
// GUI thread only.

#include <vector>

class TColumnRack;
class TFilterDeviceView;
class TView;

// The 18 x 4 spacer between the sliders and the rows below them.
void AppendUtilityGap(TColumnRack& column);
// Appends the views in order, lays the column out, builds the frame for its width and puts it
// below the header.
void FinishUtilityDeviceView(TFilterDeviceView& view, TColumnRack& column, const std::vector<TView*>& rows);
