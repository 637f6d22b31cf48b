#pragma once

// What the device views share in their build, the one build helper of the panels: a view runs
// the TFilterDeviceView construction, builds its parameter widgets in racks, builds the frame
// with its width (the slider column's width for most views, a fixed one for some, the width of
// two panels side by side for the filter models and the meta devices), places its racks in the
// content view and registers its observers last:
//
//   TPtr<TColumnRack> column = NewEffectSliderColumn(kEffectWrapLengthFiveRows);
//   AppendEffectSliders(*column, {&device->Send(), &device->RoomSize()});
//   BuildFrame(column->Width());
//   PlaceEffectSliderColumn(*this, *column);
//
// Automation indicators stand beside switches, menus, value boxes and mini sliders in small
// racks of their own; an instance without the envelope editor's indicator creator gets empty
// views of the same size, so the layouts do not move. GUI thread only.

#include "base/core/Ptr.h"

#include <vector>

class TColumnRack;
class TFilterDeviceParameter;
class TFilterDeviceSlider;
class TFilterDeviceView;
class TString;
class TView;
template <class T>
class TConstValue;

// Where the slider column sits in the content view: below the header line.
inline constexpr int kEffectSliderColumnX = 0;
inline constexpr int kEffectSliderColumnY = 26;
// With 18-high rows both hold five rows in one column.
inline constexpr int kEffectWrapLengthFiveRows = 98;
inline constexpr int kEffectWrapLengthShort = 90;
// The width of the choose-one fields in the top rows, and of their label and text.
inline constexpr int kEffectSwitchFieldWidth = 164;
inline constexpr int kEffectRowLabelWidth = 60;
inline constexpr int kEffectRowHeight = 18;
// The one-button switch that flips its value, and its size in the rows.
inline constexpr int kEffectToggleStyle = 5;
inline constexpr int kEffectToggleSize = 18;
// The compact controls of the panels beside the slider columns.
inline constexpr int kEffectMiniSliderWidth = 83;
inline constexpr int kEffectPanelBackgroundStyle = 11;
// The indicator beside a switch, a menu or a value box, and beside a mini slider.
inline constexpr int kEffectIndicatorSize = 12;
inline constexpr int kEffectMiniSliderIndicatorSize = 14;

// A column with margins 4 left and right and none above and below, no gap between its
// children and 4 between wrapped columns; a wrap length of 0 leaves wrapping off.
TPtr<TColumnRack> NewEffectSliderColumn(int wrapLength = 0);
// A slider (option 0) per parameter, appended in order; the column is laid out afterwards.
std::vector<TPtr<TFilterDeviceSlider>> AppendEffectSliders(
    TColumnRack& column, const std::vector<TFilterDeviceParameter*>& parameters);
// The parameter's automation indicator, size × size, in a rack with margin 2 on every side.
TPtr<TColumnRack> NewEffectAutomationIndicator(TFilterDeviceParameter* parameter,
                                               int size = kEffectIndicatorSize);
// The indicator of a sync time in the place its "Set" button takes while free: margins 2 above
// and below only.
TPtr<TColumnRack> NewEffectSyncIndicatorRack(TFilterDeviceParameter* parameter);
// An empty view of that size that keeps a place in a rack.
TPtr<TView> NewEffectGap(int width, int height);
// Into the view's content view at (0, 26); call it after the frame is built.
void PlaceEffectSliderColumn(TFilterDeviceView& view, TColumnRack& column);
// Builds the frame for two panels side by side, gap between them counted in the width, the
// header that wide: the left one at (0, 26) below the header, the right one from y on, at the
// left one's width.
void PlaceDevicePanels(TFilterDeviceView& view, TView& left, TView& right, int gap, int rightY,
                       int headerWidth);
// The column views closed with the frame at the column's width and the default header (the
// width less 90): the rows appended in order, the column laid out, built and placed below the
// header (the small utility views: Stereo Expander, DC Offset, Gainer).
void FinishSliderColumnView(TFilterDeviceView& view, TColumnRack& column, const std::vector<TView*>& rows);
// The 18 x 4 spacer between a column's sliders and the rows below them.
void AppendSliderColumnGap(TColumnRack& column);
// A top row: the parameter's name as a 60-wide label, the control, the parameter's automation
// indicator and, when a text is given, the text in 60 x 18 after it.
TPtr<TView> NewEffectParameterRow(TFilterDeviceParameter* parameter, TView* control,
                                  TConstValue<TString>* text = nullptr);
// The compact control of a panel: the auto-labelled name (64 x 18) above the mini slider
// (sliderWidth x 14) with its 14 x 14 indicator, the two rows overlapping by 2.
TPtr<TColumnRack> CreateParameterMiniSliderColumn(TFilterDeviceParameter* parameter,
                                                  int sliderWidth = kEffectMiniSliderWidth);
// The same with the label min(width, 64) x 16 over the width x 14 slider, the indicator 1 pixel
// off it.
TPtr<TColumnRack> CreateSizedLabelledMiniSlider(TFilterDeviceParameter* parameter, int width);

// The framed panel of compact controls, one below the other.
TPtr<TColumnRack> NewEffectControlPanel(int left, int right, int top, int bottom);
