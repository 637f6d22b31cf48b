#pragma once

// What the "Analog Filter" and "Digital Filter" views share: a parameter column on the left
// whose first row holds the model chooser and the filter-type buttons, and right of it an
// oversampling chooser above the response graph.
//
//   TPtr<TPopUpMenu> model = NewFilterModelChooser(device->mModel, 95, kTooltip);
//   TPtr<TColumnRack> left = NewFilterModelColumn(u"Type", *model, *typeField, device->Type());
//   AppendEffectSliders(*left, {...});
//   TPtr<TColumnRack> right = NewFilterOversamplingColumn(*device, *graph, mOversamplingChooser);
//   BuildFilterModelFrame(*this, *left, *right);
//
// GUI thread only.

#include "base/core/Ptr.h"

class TButtonField;
class TColumnRack;
class TFilterDeviceParameter;
class TFilterDeviceView;
class TObservableEnumBase;
class TOversampledFilterDevice;
class TPopUpMenu;
class TView;

inline constexpr int kFilterModelGraphWidth = 144;
inline constexpr int kFilterModelGraphHeight = 90;
inline constexpr int kFilterModelRightColumnY = 4;
inline constexpr int kFilterModelRightColumnGap = 4;
inline constexpr int kFilterModelOversamplingMinWidth = 32;
inline constexpr int kFilterModelTypeIndicatorSize = 12;

// The model's chooser with its stepping buttons, width × 18, with the tooltip.
TPtr<TPopUpMenu> NewFilterModelChooser(TObservableEnumBase& model, int width, const char16_t* tooltip);
// Gives button i the skin picture files[i] (the same for both states) in place of its text.
void SetFilterTypeButtonPictures(TButtonField& field, const char16_t* const* files, int count);
// A column wrapping past 98 whose first row is the label (60 × 18, right-aligned), the model
// chooser, the type control and the type parameter's automation indicator (12 × 12 with a
// margin of 2).
TPtr<TColumnRack> NewFilterModelColumn(const char16_t* label, TPopUpMenu& modelChooser, TView& typeControl,
                                       TFilterDeviceParameter& type);
// "Oversampling" and the factor's chooser ("Off", "2x", "4x", "8x") above the graph, which is
// sized 144 × 90 here; the chooser is handed back.
TPtr<TColumnRack> NewFilterOversamplingColumn(TOversampledFilterDevice& device, TView& graph,
                                              TPtr<TPopUpMenu>& chooser);
// The frame for both columns; the left column below the header, the right one beside it from
// the header row down.
void BuildFilterModelFrame(TFilterDeviceView& view, TColumnRack& left, TColumnRack& right);
