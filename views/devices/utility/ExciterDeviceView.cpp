/*
 * Builds the pages of the three bands once and afterwards switches between them by visibility
 * alone. The visible band and the modes are kept in the device: the switches write there, and the
 * device's notifiers call back into the view, which then shows the matching page and rows. The
 * constructor therefore creates the widgets first and attaches the notifiers after them, and the
 * destructor detaches the notifiers again. Bands count 0 low, 1 mid, 2 high, while the band
 * switch's buttons run the other way.
 */
#include "views/devices/utility/ExciterDeviceView.h"

#include "base/core/Delegate.h"
#include "base/text/Placeholders.h"
#include "base/text/String.h"
#include "base/threads/ThreadManager.h"
#include "gui/core/layout/DynamicLayoutView.h"
#include "gui/core/layout/PanelAssembly.h"
#include "gui/widgets/LinkedViewValue.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/racks/ViewPair.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/values/SwitchButtonField.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/utility/ExciterDevice.h"
#include "views/devices/DeviceViewBuild.h"
#include "views/devices/FilterDeviceParameterControls.h"
#include "views/devices/FilterDeviceSliders.h"
#include "views/devices/utility/ExciterResponseView.h"
#include "views/envelope_editor/ParameterAutomationView.h"

#include <utility>

namespace {

// The length at which the outer rack wraps. The graph takes 72 of the 90, which leaves 18 for the
// frequency row, so a change of either height has to be weighed against this value.
constexpr int kExciterWrapLength = 90;
constexpr int kExciterContentGap = 4;
constexpr int kExciterValueBoxWidth = 92;
constexpr int kExciterSwitchWidth = 32;
constexpr int kExciterModeSwitchWidth = 138;
constexpr int kExciterLabelWidth = 78;
constexpr int kExciterPageGap = 8;
// This and the next constant are alignment codes for the layout classes, not lengths or counts.
constexpr int kExciterCentredChildren = 4;
constexpr int kExciterAlignEnds = 3;
constexpr int kExciterContentTop = 26;

// The parameter's 14 x 14 indicator, 2 pixels below the row's top.
TPtr<TRowRack> NewExciterIndicatorRack(TFilterDeviceParameter* parameter) {
  TPtr<TRowRack> rack = new TRowRack();
  rack->SetMargins(0, 0, 2, 0);
  rack->SetSpacing(0, 0);
  const TPtr<TView> indicator = CreateParameterAutomationView(parameter);
  indicator->SetSize(kEffectMiniSliderIndicatorSize, kEffectMiniSliderIndicatorSize);
  AppendChildView(*rack, indicator.Get());
  rack->LayoutChildren();
  return rack;
}

// One line of a settings page: a caption 78 wide, the parameter's mini slider and its automation
// indicator. Slider and indicator get the same parameter, so they describe the same value.
TPtr<TView> CreateExciterParameterRow(const char16_t* label, TFilterDeviceParameter* parameter) {
  const TPtr<TDynamicRowLayoutView> row(new TDynamicRowLayoutView());
  row->SetMargins(0, 0, 0, 0);
  row->SetSpacing(0);
  row->SetVerticalAlignment(kExciterCentredChildren);
  const TPtr<TTextView> name(new TTextView(ExpandProductPlaceholders(label), 1, 0, 0));
  name->SetSize(kExciterLabelWidth, kEffectRowHeight);
  AppendChildView(*row, name.Get());
  const TPtr<TFilterDeviceMiniSlider> slider(new TFilterDeviceMiniSlider(parameter));
  AppendChildView(*row, slider.Get());
  const TPtr<TView> indicator = CreateParameterAutomationView(parameter);
  indicator->SetSize(kEffectMiniSliderIndicatorSize, kEffectMiniSliderIndicatorSize);
  AppendChildView(*row, indicator.Get());
  // Measured after the three children are in; taken earlier, the size would leave out the later
  // ones.
  const TPointT<int> size = row->ContentSize();
  row->SetSize(size.mX, size.mY);
  return row;
}

TPtr<TView> NewExciterFrequencyPair(TFilterDeviceParameter* parameter) {
  const TPtr<TFilterDeviceValueBox> box(new TFilterDeviceValueBox(parameter));
  box->SetSize(kExciterValueBoxWidth, kEffectRowHeight);
  return TPtr<TView>(new TViewPair(box.Get(), NewExciterIndicatorRack(parameter).Get(), 0));
}

// Places the children in the order given and lays them out at once, so a child appended later
// needs another LayoutChildren call.
TPtr<TRowRack> NewExciterRow(std::initializer_list<TView*> children) {
  TPtr<TRowRack> row = new TRowRack();
  row->SetMargins(0, 0, 0, 0);
  row->SetSpacing(0, 0);
  for (TView* child : children) {
    AppendChildView(*row, child);
  }
  row->LayoutChildren();
  return row;
}

// Returned empty and not laid out: the caller appends its rows and then calls LayoutChildren
// itself.
TPtr<TColumnRack> NewExciterColumn() {
  TPtr<TColumnRack> column = new TColumnRack();
  column->SetMargins(0, 0, 0, 0);
  column->SetSpacing(0, 0);
  return column;
}

}  // namespace

TExciterDeviceView::TExciterDeviceView(TExciterDevice* device) : TFilterDeviceView(device), mDevice(device) {
  const TPtr<TColumnRack> content(new TColumnRack(1, kExciterWrapLength));
  content->SetMargins(4, 4, 0, 0);
  content->SetSpacing(kExciterContentGap, 0);

  mGraph = new TExciterResponseView(device);
  mGraph->SetSize(kGraphWidth, kGraphHeight);
  AppendChildView(*content, mGraph.Get());

  // As wide as the graph, so the two values line up with its ends. The value boxes take 2 x 92 =
  // 184 of the 240, leaving 56 for the indicators and the space between.
  const TPtr<THorizontalAligner> frequencies(new THorizontalAligner(kExciterAlignEnds));
  frequencies->SetSize(kGraphWidth, kEffectRowHeight);
  AppendChildView(*frequencies, NewExciterFrequencyPair(&device->LowFrequency()).Get());
  AppendChildView(*frequencies, NewExciterFrequencyPair(&device->HighFrequency()).Get());
  frequencies->LayoutChildren();
  AppendChildView(*content, frequencies.Get());

  // The switch works on this linked value, which has no band of its own: the two delegates read
  // and write the device's band and convert between button and band numbers.
  mBandButton = new TLinkedViewValue<int>(this, TDelegate<int()>(this, &TExciterDeviceView::VisibleBandButton),
                                          TDelegate<void(int)>(this, &TExciterDeviceView::SetVisibleBandButton));
  mBandSwitch = new TSwitchButtonField<int>(mBandButton, kBands, true);
  mBandSwitch->SetButtonText(0, ExpandProductPlaceholders(u"High"));
  mBandSwitch->SetButtonText(1, ExpandProductPlaceholders(u"Mid"));
  mBandSwitch->SetButtonText(2, ExpandProductPlaceholders(u"Low"));
  mBandSwitch->SetSize(kExciterSwitchWidth, kGraphHeight);
  AppendChildView(*content, mBandSwitch.Get());

  const TPtr<TRowRack> pages(new TRowRack());
  pages->SetMargins(2, 2, 0, 0);
  pages->SetSpacing(kExciterPageGap, 0);
  for (int band = 0; band < kBands; ++band) {
    mPages[band] = BuildPage(*device, band);
    AppendChildView(*pages, mPages[band].Get());
  }
  pages->LayoutChildren();
  AppendChildView(*content, pages.Get());

  // Attached after the pages, rows and band button exist, because the handlers use them. They also
  // answer the attach notification, which gives the pages and rows their first visibility without
  // a separate call.
  device->mVisibleBand.AddAttachAndDidChangeNotifier<&TExciterDeviceView::UpdateVisibleBandPage>(this);
  device->ModeParameter(0).mValue.AddNotifier(this, &TExciterDeviceView::UpdateLowModeRows);
  device->ModeParameter(1).mValue.AddNotifier(this, &TExciterDeviceView::UpdateMidModeRows);
  device->ModeParameter(2).mValue.AddNotifier(this, &TExciterDeviceView::UpdateHighModeRows);
  content->LayoutChildren();

  // The frame takes its width from the content, so the content must have been laid out before
  // this.
  BuildFrame(content->Width() + 4, -1);
  AddToContent(content.Get());
  content->SetPosition(0, kExciterContentTop);
}

// The device can outlive the view, and a notifier left behind would call into a destroyed object.
// mDevice holds a reference, so the device is still there to detach from.
TExciterDeviceView::~TExciterDeviceView() {
  mDevice->ModeParameter(2).mValue.RemoveNotifier(this, &TExciterDeviceView::UpdateHighModeRows);
  mDevice->ModeParameter(1).mValue.RemoveNotifier(this, &TExciterDeviceView::UpdateMidModeRows);
  mDevice->ModeParameter(0).mValue.RemoveNotifier(this, &TExciterDeviceView::UpdateLowModeRows);
  // This notifier was added through a wrapper, so removal has to rebuild the same binding, with
  // the same method and the same view.
  mDevice->mVisibleBand.RemoveNotifier(
      TObservable::BindAttachAndDidChange<&TExciterDeviceView::UpdateVisibleBandPage>(this));
}

// Fills this band's entries in the member arrays and returns the page. Both the stereo and the
// mid/side rows are built whatever the current mode is; the mode handlers choose between them
// later.
TPtr<TColumnRack> TExciterDeviceView::BuildPage(TExciterDevice& device, int band) {
  TPtr<TColumnRack> page = NewExciterColumn();
  TFilterDeviceParameter& mode = device.ModeParameter(band);
  // Bound straight to the parameter's value, so a click reaches the rows through the same notifier
  // as any other change. The buttons' order matches the modes tested in UpdateBandModeRows: 0
  // stereo, 1 mid and side.
  mModeSwitches[band] = new TSwitchButtonField<float>(&mode.mValue, 2, false);
  mModeSwitches[band]->SetButtonText(0, ExpandProductPlaceholders(u"Stereo"));
  mModeSwitches[band]->SetButtonText(1, ExpandProductPlaceholders(u"Mid & Side"));
  mModeSwitches[band]->SetSize(kExciterModeSwitchWidth, kEffectRowHeight);
  mModeRows[band] = new TViewPair(mModeSwitches[band].Get(), NewExciterIndicatorRack(&mode).Get(), 0);
  AppendChildView(*page, mModeRows[band].Get());

  const TPtr<TColumnRack> stereo = NewExciterColumn();
  // The second index picks the parameter set: 0 for stereo, 1 for mid, 2 for side. The stereo
  // settings are thus separate parameters and are not overwritten by edits in the other mode.
  AppendChildView(*stereo, CreateExciterParameterRow(u"Sharpness", &device.SharpnessParameter(band, 0)).Get());
  AppendChildView(*stereo, CreateExciterParameterRow(u"Amount", &device.AmountParameter(band, 0)).Get());
  // As high as the mid/side page, so that the panel keeps its height when the mode changes.
  AppendChildView(*stereo, NewEffectGap(4, 36).Get());
  stereo->LayoutChildren();
  // The rack around this single column is what gets shown or hidden when the mode changes.
  mStereoRows[band] = NewExciterRow({stereo.Get()});
  AppendChildView(*page, mStereoRows[band].Get());

  const TPtr<TColumnRack> midSide = NewExciterColumn();
  AppendChildView(*midSide, CreateExciterParameterRow(u"Mid Sharpness", &device.SharpnessParameter(band, 1)).Get());
  AppendChildView(*midSide, CreateExciterParameterRow(u"Mid Amount", &device.AmountParameter(band, 1)).Get());
  AppendChildView(*midSide, CreateExciterParameterRow(u"Side Sharpness", &device.SharpnessParameter(band, 2)).Get());
  AppendChildView(*midSide, CreateExciterParameterRow(u"Side Amount", &device.AmountParameter(band, 2)).Get());
  midSide->LayoutChildren();
  mMidSideRows[band] = NewExciterRow({midSide.Get()});
  AppendChildView(*page, mMidSideRows[band].Get());
  page->LayoutChildren();
  return page;
}

int TExciterDeviceView::VisibleBandButton() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Subtracting from 2, which is kBands - 1, is its own inverse, so the setter uses the same
  // formula: button 2 stores band 0, and band 0 reads back as button 2.
  return 2 - mDevice->mVisibleBand.Value();
}

void TExciterDeviceView::SetVisibleBandButton(int index) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mDevice->mVisibleBand.SetValue(2 - index);
}

// Runs for hidden bands too, so a page whose mode changed while another was shown already has the
// right rows when it appears.
void TExciterDeviceView::UpdateBandModeRows(int band, int code) {
  if (code != TObservable::kNotifierAttached && code != TObservable::kDidChange) {
    return;
  }
  // The conversion drops the fraction: 0.6 still gives 0 and shows the stereo rows, while 1.0
  // gives 1 and shows the mid/side rows.
  const int mode = int(mDevice->ModeParameter(band).AudioValue().Value());
  mStereoRows[band]->SetVisible(mode == 0);
  mMidSideRows[band]->SetVisible(mode == 1);
}

// The notifier passes no band number, so each mode parameter has its own small handler that
// supplies it.
void TExciterDeviceView::UpdateLowModeRows(TObservable*, int code) { UpdateBandModeRows(0, code); }
void TExciterDeviceView::UpdateMidModeRows(TObservable*, int code) { UpdateBandModeRows(1, code); }
void TExciterDeviceView::UpdateHighModeRows(TObservable*, int code) { UpdateBandModeRows(2, code); }

void TExciterDeviceView::UpdateVisibleBandPage() {
  const int shown = mDevice->mVisibleBand.Value();
  for (int band = 0; band < kBands; ++band) {
    mModeRows[band]->SetVisible(shown == band);
    mPages[band]->SetVisible(shown == band);
  }
  // The band may have been changed from outside the switch, for example by undo. The linked value
  // is told to read it again so that the pressed button agrees with the page shown.
  mBandButton->Refresh();
}
