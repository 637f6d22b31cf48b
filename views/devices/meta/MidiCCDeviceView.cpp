/*
 * Builds the panel of a controller device as a paged list of rows, each with a chart part for name
 * and number and a slider for the value. The charts watch their controller's number and have the
 * device renew its parameter names when it changes. The view watches the stored page count and
 * lays the rows out again, which also sets the content width. Both kinds of notifier are removed
 * in the destructors.
 */
#include "views/devices/meta/MidiCCDeviceView.h"

#include "base/text/Placeholders.h"
#include "base/threads/ThreadManager.h"
#include "document/Observable.h"
#include "document/ObservableValue.h"
#include "gui/core/layout/PanelAssembly.h"
#include "gui/widgets/LinkedViewValue.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/racks/ViewPair.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/text/TextField.h"
#include "gui/widgets/values/ValueBox.h"
#include "model/devices/meta/MidiCCDevice.h"
#include "views/devices/FilterDeviceSliders.h"
#include "views/devices/meta/InstrumentLinkControls.h"
#include "views/devices/meta/MetaDevicePanelParts.h"
#include "views/devices/meta/MidiControlDeviceView.h"

#include <vector>

namespace {

constexpr int kMidiCCRackY = 26;
constexpr int kMidiCCInstrumentLabelWidth = 120;
constexpr int kMidiCCInstrumentBoxWidth = 60;
constexpr int kMidiCCInstrumentNameWidth = 200;

TPtr<TRowRack> NewMidiCCPlainRow() {
  TPtr<TRowRack> row = new TRowRack();
  row->SetUniformMargin(0);
  row->SetSpacing(0, 0);
  return row;
}

}  // namespace

// ---- TMidiCCDeviceChartView

TMidiCCDeviceChartView::TMidiCCDeviceChartView(TMidiCCDevice* device, int controller)
    : mDevice(device), mController(controller) {
  const auto at = static_cast<std::size_t>(controller);
  // The callback keeps a plain device pointer, backed by the chart's own reference in mDevice.
  // That member is declared before the field and so is released after it; keep this order.
  mNameField = NewControllerNameField(device->mControllerNames[at], [device] { device->UpdateParameterNames(); });
  mNumberBox = NewControllerNumberBox(device->mControllerNumbers[at]);
  const TPtr<TViewPair> number = new TViewPair(ExpandProductPlaceholders(u"CC No."), mNumberBox.Get(), kNumberLabelWidth);
  const TPtr<TViewPair> pair = new TViewPair(mNameField.Get(), number.Get(), 0);
  AppendChildView(*this, pair.Get());
  SetSize(pair->Width(), pair->Height());
  TObservableBaseType<int>& watched = device->mControllerNumbers[at];
  // Registers at most once, so one change of the number renews the names once and the single
  // removal in the destructor is enough.
  if (!watched.HasDidChangeNotifier<&TMidiCCDeviceChartView::OnNumberChanged>(this)) {
    watched.AddDidChangeNotifier<&TMidiCCDeviceChartView::OnNumberChanged>(this);
  }
}

TMidiCCDeviceChartView::~TMidiCCDeviceChartView() {
  // The counted reference keeps the device alive up to this point, so no null check is needed.
  mDevice->mControllerNumbers[static_cast<std::size_t>(mController)]
      .RemoveDidChangeNotifier<&TMidiCCDeviceChartView::OnNumberChanged>(this);
}

void TMidiCCDeviceChartView::OnNumberChanged() {
  mDevice->UpdateParameterNames();
}

// ---- TMidiCCDeviceView

TMidiCCDeviceView::TMidiCCDeviceView(TMidiCCDevice* device) : TFilterDeviceView(device) {
  mColumnRack = NewPagedColumnRack();
  // In a sample effect chain the row is left out and mInstrumentRow stays null, which LayoutPages
  // uses to tell the two layouts apart.
  if (!IsInSampleEffectChain(*device)) {
    // The name comes through a delegate to InstrumentName, which reads the linked instrument on
    // each call, so the view stores no name that could go stale.
    auto* name = new TConstLinkedViewValue<TString>(this, TDelegate<TString()>(this, &TMidiCCDeviceView::InstrumentName));
    TInstrumentRow row = NewInstrumentRow(u"Instr.", kMidiCCInstrumentLabelWidth, device->mLinkedInstrument, name,
                                          kMidiCCInstrumentNameWidth);
    row.mNumberBox->SetSize(kMidiCCInstrumentBoxWidth, kControllerRowHeight);
    mInstrumentRow = row.mRow;
    mInstrumentNameView = row.mNameView;
    AppendChildView(*mColumnRack, mInstrumentRow.Get());
  }
  for (int controller = 0; controller < kControllerCount; ++controller) {
    const auto at = static_cast<std::size_t>(controller);
    mRows[at] = NewMidiCCPlainRow();
    mCharts[at] = new TMidiCCDeviceChartView(device, controller);
    AppendChildView(*mRows[at], mCharts[at].Get());
    mSliders[at] = NewControllerValueSlider(*device, controller);
    AppendChildView(*mRows[at], mSliders[at].Get());
    AppendChildView(*mColumnRack, mRows[at].Get());
  }
  BuildFrame(mColumnRack->Width());
  mColumnRack->SetPosition(0, kMidiCCRackY);
  AddToContent(mColumnRack.Get());
  // The arrows need the content view that BuildFrame made, and LayoutPages uses the arrows without
  // a null check, so they must be created between the two.
  mPageArrows = std::make_unique<TPageArrowButtons>(*ContentView(), device->mVisiblePages, kMaximumPages);
  LayoutPages();
  // Registered last, so a notice finds the rack, the rows and the arrows in place.
  device->mVisiblePages.AddAttachAndDidChangeNotifier<&TMidiCCDeviceView::LayoutPages>(this);
}

TMidiCCDeviceView::~TMidiCCDeviceView() {
  // The binding must name the same method and object as the registration to match it. The device
  // is still reachable here because the base part is destroyed later.
  CCDevice()->mVisiblePages.RemoveNotifier(TObservable::BindAttachAndDidChange<&TMidiCCDeviceView::LayoutPages>(this));
}

TMidiCCDevice* TMidiCCDeviceView::CCDevice() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return static_cast<TMidiCCDevice*>(Device());
}

int TMidiCCDeviceView::VisiblePages() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mPageArrows->Pages();
}

TString TMidiCCDeviceView::InstrumentName() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return ControllerInstrumentName(*CCDevice(), CCDevice()->mLinkedInstrument.Value());
}

void TMidiCCDeviceView::LayoutPages() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The third argument is the number of rows ahead of the controllers, 1 or 0. The list thus has
  // 15 or 14 rows, and three pages of five hold either.
  SetContentWidth(LayoutPagedRowList(*mColumnRack, mRows, mInstrumentRow ? 1 : 0, *mPageArrows));
}

