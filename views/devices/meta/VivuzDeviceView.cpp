/*
 * Builds the whole panel once in the constructor, an input row with captions above one compact row
 * per link view creator, and afterwards only shows, hides, resizes and repaints it. The page
 * arrows work on the device's stored page count; a change of that count runs UpdatePages, which
 * derives row visibility, column width, arrow position and frame width from the clamped count.
 * Link changes only repaint boxes and leave the layout alone. The destructor takes its notifiers
 * off the device, so the device must outlive the view.
 */
#include "views/devices/meta/VivuzDeviceView.h"

#include "base/text/Placeholders.h"
#include "base/threads/ThreadManager.h"
#include "document/Observable.h"
#include "gui/core/layout/PanelAssembly.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/statics/StaticViews.h"
#include "model/devices/MetaDeviceLink.h"
#include "model/devices/meta/VivuzDevice.h"
#include "views/devices/FilterDeviceParameterControls.h"
#include "views/devices/FilterDeviceSliders.h"
#include "views/devices/meta/InstrumentLinkControls.h"
#include "views/devices/meta/MetaDeviceLinkViewCreator.h"
#include "views/devices/meta/MetaDevicePanelParts.h"

#include <algorithm>

namespace {

constexpr int kVivuzInputLabelWidth = 40;
constexpr int kVivuzSpacerWidth = 22;
constexpr int kVivuzSpacerHeight = 4;
constexpr int kVivuzRangeCaptionWidth = 110;
constexpr int kVivuzScalingCaptionWidth = 48;
constexpr int kVivuzCaptionHeight = 18;
constexpr int kVivuzRowsPerPage = 5;
constexpr int kVivuzPageGap = 4;
constexpr int kVivuzColumnMargins = 8;
constexpr int kVivuzArrowsAboveBottom = 24;
constexpr int kVivuzBodyFont = 1;
constexpr int kVivuzRightAligned = 1;

void AppendVivuzCaption(TRackView& row, const char16_t* text, int width) {
  const TPtr<TTextView> caption = new TTextView(ExpandProductPlaceholders(text), kVivuzBodyFont, kVivuzRightAligned, 0);
  caption->SetSize(width, kVivuzCaptionHeight);
  AppendChildView(row, caption.Get());
}

}  // namespace

TVivuzDeviceView::TVivuzDeviceView(TVivuzDevice* device) : TMetaDeviceView(device) {
  mMainColumn = NewMetaMainColumn();
  mInputRow = new TRowRack();
  mInputRow->SetUniformMargin(0);
  mInputRow->SetSpacing(0, 0);
  mInputSlider = new TFilterDeviceSlider(&device->Input(), 0);
  mInputSlider->SetLabelWidth(kVivuzInputLabelWidth);
  mInputSlider->UpdateLabelTooltip();
  mInputSlider->Layout();
  AppendChildView(*mInputRow, mInputSlider.Get());
  AppendSpacer(*mInputRow, kVivuzSpacerWidth, kVivuzSpacerHeight);
  AppendVivuzCaption(*mInputRow, u"Min", kVivuzRangeCaptionWidth);
  AppendVivuzCaption(*mInputRow, u"Max", kVivuzRangeCaptionWidth);
  AppendVivuzCaption(*mInputRow, u"Scaling", kVivuzScalingCaptionWidth);
  AppendChildView(*mMainColumn, mInputRow.Get());

  const auto& creators = LinkViewCreators();
  // Stops at the shorter of the nine rows and the creators; entries of mRows past the last creator
  // stay null, which UpdatePages tests for.
  for (int i = 0; i < kRowCount && i < static_cast<int>(creators.size()); ++i) {
    mRows[static_cast<size_t>(i)] = creators[static_cast<size_t>(i)]->CreateCompactDestinationRow();
    AppendChildView(*mMainColumn, mRows[static_cast<size_t>(i)].Get());
  }
  const int width = mMainColumn->Width();
  BuildFrame(width, width - kHeaderWidthReserve);
  mMainColumn->SetPosition(0, kMetaMainColumnY);
  AddToContent(mMainColumn.Get());
  mPageArrows = std::make_unique<TPageArrowButtons>(*ContentView(), device->mVisiblePages, kMaximumPages, 0);

  device->mVisiblePages.AddAttachAndDidChangeNotifier<&TVivuzDeviceView::UpdatePages>(this);
  for (int i = 0; i < device->LinkCount(); ++i) {
    device->Link(i).ConvertersChangedObservable().AddDidChangeNotifier<&TVivuzDeviceView::OnLinkChanged>(
        this);
  }
  // Needs the rows, the input slider and the arrows, so it comes after all of them are built.
  UpdatePages();
  RebuildAllMenus();
}

TVivuzDeviceView::~TVivuzDeviceView() {
  TVivuzDevice& device = *VivuzDevice();
  // Added in the attach-and-did-change form, so it is removed through the binding of that same
  // form.
  device.mVisiblePages.RemoveNotifier(TObservable::BindAttachAndDidChange<&TVivuzDeviceView::UpdatePages>(this));
  for (int i = 0; i < device.LinkCount(); ++i) {
    device.Link(i).ConvertersChangedObservable().RemoveDidChangeNotifier<&TVivuzDeviceView::OnLinkChanged>(
        this);
  }
}

TVivuzDevice* TVivuzDeviceView::VivuzDevice() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return static_cast<TVivuzDevice*>(Device());
}

int TVivuzDeviceView::VisiblePages() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mPageArrows->Pages();
}

void TVivuzDeviceView::UpdatePages() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int pages = VisiblePages();
  for (int i = 0; i < kRowCount; ++i) {
    if (TRowRack* row = mRows[static_cast<size_t>(i)].Get()) {
      // The input row takes the first place of page one, hence i + 1. With 0 pages no row passes,
      // with 1 page i = 0 .. 3 pass (four rows), and with 2 pages i + 1 < 10 lets all nine
      // through.
      row->SetVisible(i + 1 < kVivuzRowsPerPage * pages);
    }
  }
  const int rowWidth = mRows[0] ? mRows[0]->Width() : 0;
  // Each page adds a row width and a gap, less the gap after the last page: rows of 200 give 200
  // for one page and 404 for two. With no page the term is -4 and the slider's width wins.
  const int columnWidth =
      std::max(mInputSlider->Width(), (rowWidth + kVivuzPageGap) * pages - kVivuzPageGap) + kVivuzColumnMargins;
  mMainColumn->SetSize(columnWidth, mMainColumn->Height());
  // Reads the column's new width, so the SetSize above must come first; the result already counts
  // the arrows in.
  const int frameWidth = mPageArrows->PlaceAt(mMainColumn->Width(), Height() - kVivuzArrowsAboveBottom);
  SetContentWidth(frameWidth);
}

void TVivuzDeviceView::OnLinkChanged() {
  // The notifier does not say which link changed, so the boxes of all creators are repainted. A
  // creator may have no box, hence the null test.
  for (const TPtr<TMetaDeviceLinkViewCreator>& creator : LinkViewCreators()) {
    for (TView* box : {static_cast<TView*>(creator->MinValueBox()), static_cast<TView*>(creator->MaxValueBox())}) {
      if (box) {
        box->Invalidate();
      }
    }
  }
}
