/*
 * Builds the equalizer views from racks of band rows, a response graph and an input switch, all in
 * one wrapping column. The shared base class does the work, and the two concrete views differ only
 * in the number of racks they ask for. After construction the visualization mode drives
 * everything: the chooser writes it, its change notifier calls UpdateVisualization, and that
 * method shows or hides the parts and computes the new frame width.
 */
#include "views/devices/eq/EqDeviceViews.h"

#include "base/text/Placeholders.h"
#include "base/threads/ThreadManager.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/buttons/IncDecButtonPair.h"
#include "gui/widgets/menus/PopUpMenu.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/racks/ViewPair.h"
#include "gui/widgets/values/SwitchButtonField.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/eq/Eq10Device.h"
#include "model/devices/eq/Eq5Device.h"
#include "views/devices/DeviceViewBuild.h"
#include "views/devices/FilterDeviceParameterControls.h"
#include "views/devices/FilterDeviceSliders.h"
#include "views/devices/graphs/FilterResponseModels.h"
#include "views/envelope_editor/ParameterAutomationView.h"

#include <algorithm>
#include <iterator>

namespace {

// The buttons' font: "Monospaced".
constexpr int kEqSwitchFontRole = 4;

struct TEqInputButton {
  const char16_t* mText;
  const char16_t* mTooltip;
};
// The position in this table is the input mode that the button selects, so the order must match
// the device's enumeration.
constexpr TEqInputButton kEqInputButtons[] = {
    {u"L", u"Apply the EQ on the left channel only."},
    {u"R", u"Apply the EQ on the right channel only."},
    {u"+-", u"Apply the EQ inverted (+/-) on the left and right channel."},
    {u"LR", u"Apply the EQ on both channels with the same settings."},
    {u"M", u"Apply the EQ only to the mid channel of the input signal."},
    {u"S", u"Apply the EQ only to the side channel of the input signal."},
};

// A box for the parameter without its arrows, followed by the parameter's indicator.
TPtr<TView> NewEqValueBox(TFilterDeviceParameter* parameter, int width) {
  const TPtr<TFilterDeviceValueBox> box(new TFilterDeviceValueBox(parameter));
  // The arrows are hidden, so the full width of these narrow boxes is left for the value.
  box->ArrowPair()->SetVisible(false);
  box->SetSize(width, TEqBandsDeviceView::kRowHeight);
  const TPtr<TView> indicator = CreateParameterAutomationView(parameter);
  indicator->SetSize(TEqBandsDeviceView::kIndicatorWidth, TEqBandsDeviceView::kRowHeight);
  return new TViewPair(box.Get(), indicator.Get(), 0);
}

TPtr<TView> NewEqBandRow(TEqBandsDevice& device, int band) {
  const TPtr<TView> frequency = NewEqValueBox(&device.Frequency(band), TEqBandsDeviceView::kFrequencyBoxWidth);
  const TPtr<TFilterDeviceSlider> gain(new TFilterDeviceSlider(&device.Gain(band), 0));
  gain->SetLabelWidth(0);
  const TPtr<TView> bandwidth = NewEqValueBox(&device.BandWidth(band), TEqBandsDeviceView::kBandwidthBoxWidth);
  // A pair holds just two views, so the row of three is nested: the frequency box, then a pair of
  // gain and bandwidth.
  const TPtr<TView> rest(new TViewPair(gain.Get(), bandwidth.Get(), 0));
  return new TViewPair(frequency.Get(), rest.Get(), 0);
}

// Covers the bands from firstBand up to but not including endBand; an equal start and end give an
// empty rack.
TPtr<TColumnRack> NewEqBandRack(TEqBandsDevice& device, int firstBand, int endBand) {
  TPtr<TColumnRack> rack = new TColumnRack();
  rack->SetMargins(0, 0, 0, 0);
  rack->SetSpacing(0, 0);
  for (int band = firstBand; band < endBand; ++band) {
    rack->InsertChild(NewEqBandRow(device, band).Get(), rack->ChildCount());
  }
  rack->LayoutChildren();
  return rack;
}

}  // namespace

TEqBandsDeviceView::TEqBandsDeviceView(TEqBandsDevice* device, int rackCount) : TFilterDeviceView(device) {
  mMainColumn = NewEffectSliderColumn(kEffectWrapLengthFiveRows);
  for (int rack = 0; rack < rackCount; ++rack) {
    const int first = rack * kBandsPerRack;
    // Rack 0 takes bands 0 to 4 and rack 1 takes 5 to 9. The minimum cuts the last rack short if
    // the device has fewer bands.
    mBandRacks.push_back(NewEqBandRack(*device, first, std::min(first + kBandsPerRack, device->BandCount())));
  }
  mGraph = new TMultiBandFilterResponseView(device);
  // The graph is as wide as one rack. Taking the front rack requires a rackCount of at least 1.
  mGraph->SetSize(mBandRacks.front()->Width(), kGraphHeight);
  mMainColumn->InsertChild(mBandRacks.front().Get(), mMainColumn->ChildCount());
  mMainColumn->InsertChild(mGraph.Get(), mMainColumn->ChildCount());
  // The first rack went in before the graph and the others follow it, which puts the graph between
  // the racks when there are two.
  for (size_t rack = 1; rack < mBandRacks.size(); ++rack) {
    mMainColumn->InsertChild(mBandRacks[rack].Get(), mMainColumn->ChildCount());
  }

  mInputSwitch = new TSwitchButtonField<int>(&device->mInputMode, int(std::size(kEqInputButtons)), true);
  mInputSwitch->SetButtonTexts(device->mInputMode.GetValueNames());
  mInputSwitch->SetFontRole(kEqSwitchFontRole);
  // Replaces the enumeration names set above with the short texts; a button beyond the table would
  // keep its enumeration name.
  for (int i = 0; i < mInputSwitch->ButtonCount() && i < int(std::size(kEqInputButtons)); ++i) {
    mInputSwitch->SetButtonText(i, ExpandProductPlaceholders(kEqInputButtons[i].mText));
    mInputSwitch->SetButtonToolTip(i, ExpandProductPlaceholders(kEqInputButtons[i].mTooltip));
  }
  mInputSwitch->SetSize(kSwitchWidth, kSwitchHeight);
  mMainColumn->InsertChild(mInputSwitch.Get(), mMainColumn->ChildCount());
  mMainColumn->LayoutChildren();

  const int width = mMainColumn->Width();
  BuildFrame(width, width - kBuildTitleReserve);
  mVisualizationChooser = new TPopUpMenu(&device->mVisualizationMode);
  mVisualizationChooser->SetSize(kChooserWidth, kChooserHeight);
  // A provisional place, since UpdateVisualization below moves the chooser once the width for the
  // current mode is known.
  mVisualizationChooser->SetPosition(width - kChooserWidth - kChooserRightMargin, kChooserY);
  AddToContent(mVisualizationChooser.Get());
  PlaceEffectSliderColumn(*this, *mMainColumn);

  // Registered only when all widgets exist, because the callback touches the racks, the graph, the
  // column and the chooser. The direct call after it applies the mode the device already has.
  device->mVisualizationMode.AddDidChangeNotifier<&TEqBandsDeviceView::UpdateVisualization>(this);
  UpdateVisualization();
}

TEqBandsDeviceView::~TEqBandsDeviceView() {
  // Undoes the registration from the constructor, so the device does not call into a destroyed
  // view. It is skipped if the view no longer has a device.
  if (TEqBandsDevice* device = Eq()) {
    device->mVisualizationMode.RemoveDidChangeNotifier<&TEqBandsDeviceView::UpdateVisualization>(this);
  }
}

TEqBandsDevice* TEqBandsDeviceView::Eq() const { return static_cast<TEqBandsDevice*>(Device()); }

void TEqBandsDeviceView::UpdateVisualization() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int mode = Eq()->mVisualizationMode.Value();
  const bool graph = mode != TEqBandsDevice::kSlidersOnly;
  const bool bands = mode != TEqBandsDevice::kGraphOnly;
  // Sum of the rack widths; it enters the result only in the modes that show the racks.
  int racks = 0;
  for (const TPtr<TColumnRack>& rack : mBandRacks) {
    rack->SetVisible(bands);
    racks += rack->Width();
  }
  mGraph->SetVisible(graph);
  // One gap of 4, the column's own spacing, for each rack. This has to change together with the
  // spacing in NewEffectSliderColumn.
  const int gaps = int(mBandRacks.size()) * 4;
  // The 12 is the two side margins of 4 plus the one gap that is left when only graph and switch
  // show. In EQ 10, Full Display has four columns and three gaps, 8 + 12 = 20, which equals 12
  // plus 2 * 4.
  int width = kSwitchWidth + 12;
  if (mode == TEqBandsDevice::kGraphOnly) {
    width += mGraph->Width();
  } else if (mode == TEqBandsDevice::kFullDisplay) {
    width += mGraph->Width() + racks + gaps;
  } else {
    // Without the graph there is one column less and so one gap less: two racks and the switch
    // need 8 + 8 = 16, which is 12 + 8 - 4.
    width += racks + gaps - 4;
  }
  mMainColumn->LayoutChildren();
  // Keeps the chooser at the right edge of the new width: at 400 it starts at 400 - 100 - 4 = 296.
  mVisualizationChooser->SetPosition(width - kChooserWidth - kChooserRightMargin, kChooserY);
  SetContentWidth(width, width - kTitleReserve);
}

TEq5DeviceView::TEq5DeviceView(TEq5Device* device) : TEqBandsDeviceView(device, 1) {}

TEq10DeviceView::TEq10DeviceView(TEq10Device* device) : TEqBandsDeviceView(device, 2) {}
