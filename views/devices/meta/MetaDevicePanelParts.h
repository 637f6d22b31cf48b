#pragma once

// What the meta device views share in their build: a main column on the left with the link's
// destination row between two spacers and the range sliders below, a framed side panel on its
// right with the device's own controls and the link meters, the frame as wide as both:
//
//   TPtr<TColumnRack> main = NewMetaMainColumn();
//   creator.AppendDestinationRow(*main);
//   TPtr<TFilterDeviceSlider> minimum = AppendLabelledSlider(*main, link.Min(), u"Dest. Min");
//   TPtr<TRowRack> side = NewMetaSidePanel(0);
//   ...
//   PlaceMetaPanels(*this, *main, *side);
//
// GUI thread only.

#include "base/core/Ptr.h"
#include "base/text/String.h"
#include "views/devices/DeviceViewBuild.h"

class TColumnRack;
class TFilterDevice;
class TFilterDeviceParameter;
class TFilterDeviceSlider;
class TFilterDeviceView;
class TMetaDeviceLink;
class TPopUpMenu;
class TRackView;
class TRowRack;
class TView;

inline constexpr int kMetaMainColumnWrapLength = 90;
inline constexpr int kMetaMainColumnY = 26;
inline constexpr int kMetaSidePanelY = 4;
inline constexpr int kMetaPanelGap = 4;
inline constexpr int kMetaSidePanelBackgroundStyle = 11;
inline constexpr int kMetaSliderValueWidth = 72;
// The height of the link's choosers (destination and scaling).
inline constexpr int kMetaChooserHeight = 18;

// A column that wraps after 90, margins 4 left and right, gap 4 between wrapped columns.
TPtr<TColumnRack> NewMetaMainColumn();
// A framed row with margin 2 and the horizontal gap.
TPtr<TRowRack> NewMetaSidePanel(int horizontalGap);
// A column without spacing or top and bottom margins, with the side margins given.
TPtr<TColumnRack> NewMetaPlainColumn(int left, int right);
// An empty view of the size, appended.
void AppendSpacer(TRackView& rack, int width, int height);
// A slider of the parameter whose name label reads the text whatever the parameter's name.
TPtr<TFilterDeviceSlider> NewLabelledSlider(TFilterDeviceParameter& parameter, const char16_t* label);
TPtr<TFilterDeviceSlider> AppendLabelledSlider(TRackView& rack, TFilterDeviceParameter& parameter,
                                               const char16_t* label);
// The slider writes its value text again, through its converter as it is now: the link's
// range converters keep their identity when they are pointed at another destination.
void RefreshSliderValueText(TFilterDeviceSlider& slider);
// The chooser of the link's scaling with the five curve icons as its entries (the value names
// when the skin lacks them).
TPtr<TPopUpMenu> NewScalingChooser(TMetaDeviceLink& link, int width, const char16_t* tooltip);
// The frame W = main + 4 + side wide (header main - 90), main at (0, 26), side at (main, 4).
void PlaceMetaPanels(TFilterDeviceView& view, TColumnRack& main, TRowRack& side);
// The name of the note source the trackers follow, as shown beside their source box: the
// fixed texts for -1 in a track chain or a sample FX chain, the instrument's or the sample's
// name cut to the width, else empty (an index out of range too).
TString MetaSourceName(const TFilterDevice& device, int source, int width);
