/*
 * Builds the shared parts of the instrument-linked panels: an instrument row, a paged rack of rows
 * and the arrows that turn its pages. The stored page count ties the last two together: a click on
 * an arrow writes it, and the layout reads it back clamped, shows or hides rows, sizes the rack
 * and places the arrows from that size. Nothing here listens to the count, so the owning panel has
 * to run the layout again after a step.
 */
#include "views/devices/meta/InstrumentLinkControls.h"

#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "base/threads/ThreadManager.h"
#include "dsp/converters/SentinelValueConverter.h"
#include "gui/core/View.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/values/ValueBox.h"
#include "model/devices/FilterDevice.h"
#include "model/devices/FilterDeviceContainer.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/SampleFilterDeviceChain.h"
#include "model/song/KorvaneSong.h"

#include <algorithm>
#include <cstddef>

namespace {

constexpr int kInstrumentLinkHexadecimalBox = 0;
constexpr int kInstrumentLinkBodyFont = 1;
constexpr int kInstrumentLinkLeftAligned = 0;
constexpr int kPageArrowGapX = 2;
constexpr int kPageArrowGapY = 8;
constexpr int kPageArrowWidthBoth = 32;
constexpr int kPageArrowWidthOne = 18;
constexpr int kPagedRackWrapLength = 98;
constexpr int kPagedRackMargin = 4;

}  // namespace

TPtr<TButton> NewPageArrowButton(TView& parent, const char16_t* path, const char16_t* fallback) {
  TPtr<TButton> button = new TButton();
  if (TBitmap* bitmap = InstrumentLinkIcon(path)) {
    button->SetBitmaps(bitmap, bitmap, true);
  } else {
    button->SetText(TString(fallback));
  }
  button->SetSize(TPageArrowButtons::kWidth, TPageArrowButtons::kHeight);
  // A button without a right-click action runs its left one: the arrows step on left clicks
  // only.
  button->mRightClickAction = [] {};
  parent.InsertChild(button.Get(), parent.ChildCount());
  return button;
}

TBitmap* InstrumentLinkIcon(const char16_t* path) {
  return TBitmapCache::FindRecolorableBitmap<TPageArrowButtons, 0>(TString(path));
}

TPtr<TValueBox<int>> NewInstrumentNumberBox(TObservableBaseType<int>& linkedInstrument) {
  const TRange<int> range(-1, kHighestInstrumentNumber);
  TPtr<TValueBox<int>> box = new TValueBox<int>(&linkedInstrument, range, kInstrumentLinkHexadecimalBox);
  // The range starts at -1 so that the box can hold the value for no link, which the converter
  // shows as text instead of a number. 10 shows as 0A, 255 as FF, and a typed 1F is read as 31.
  const TPtr<TValueConverter<int>> converter = new TSpecialValueValueConverter<int>(
      range, TString(), TString(), -1, TString(u"NA"), TString(u"%02X"), TString(u"%X"));
  box->SetValueConverter(converter.Get());
  box->SetSize(kInstrumentNumberBoxWidth, kInstrumentRowHeight);
  return box;
}

TInstrumentRow NewInstrumentRow(const char16_t* label, int labelWidth, TObservableBaseType<int>& linkedInstrument,
                                TConstValue<TString>* name, int nameWidth) {
  TInstrumentRow row;
  row.mRow = new TRowRack();
  row.mRow->SetUniformMargin(0);
  row.mRow->SetSpacing(0, 0);
  const TPtr<TTextView> caption =
      new TTextView(TString(label), kInstrumentLinkBodyFont, kInstrumentLinkLeftAligned, 0);
  caption->SetSize(labelWidth > 0 ? labelWidth : caption->Width(), kInstrumentRowHeight);
  row.mRow->InsertChild(caption.Get(), row.mRow->ChildCount());
  row.mNumberBox = NewInstrumentNumberBox(linkedInstrument);
  row.mRow->InsertChild(row.mNumberBox.Get(), row.mRow->ChildCount());
  row.mNameView = new TTextView(name, kInstrumentLinkBodyFont, kInstrumentLinkLeftAligned);
  row.mNameView->SetSize(nameWidth, kInstrumentRowHeight);
  row.mRow->InsertChild(row.mNameView.Get(), row.mRow->ChildCount());
  return row;
}

bool IsInSampleEffectChain(const TFilterDevice& device) {
  const TFilterDeviceContainer* own = TFilterDevice::GetOwningDeviceContainer(&device);
  // A device without an owning container has no chain and counts as outside one.
  const TDocumentNode* chain = own ? GetOutermostDeviceChain(own) : nullptr;
  return dynamic_cast<const TSampleFilterDeviceChain*>(chain) != nullptr;
}

// The number box accepts up to 255 whatever the song holds, so the index is checked against the
// real count: with 3 instruments, 2 resolves while 3 and -1 give null.
TKorvaneInstrument* SongInstrumentAt(const TFilterDevice& device, int index) {
  const TFilterDeviceContainer* own = TFilterDevice::GetOwningDeviceContainer(&device);
  const auto* song = own ? dynamic_cast<const TKorvaneSong*>(own->GetDocumentRoot()) : nullptr;
  if (!song || index < 0 || index >= song->Instruments().Count()) {
    return nullptr;
  }
  return song->Instruments().At(index);
}

// ---- TPageArrowButtons

TPageArrowButtons::TPageArrowButtons(TView& parent, TObservableBaseType<int>& pages, int maximumPages,
                                     int minimumPages)
    : mPages(&pages), mMinimumPages(std::max(0, minimumPages)), mMaximumPages(std::max(mMinimumPages + 1, maximumPages)) {
  // The initialisers keep the maximum at least one above the minimum, which std::clamp in Pages()
  // relies on, and they need mMinimumPages declared before mMaximumPages. A minimum of 1 with a
  // maximum of 0 becomes 1 to 2.
  mLeft = NewPageArrowButton(parent, u"Icons/ArrowLeft.bmp", u"<");
  mLeft->mLeftClickAction = [this] { Step(-1); };
  mRight = NewPageArrowButton(parent, u"Icons/ArrowRight.bmp", u">");
  mRight->mLeftClickAction = [this] { Step(1); };
}

// The click actions capture this, and a button can outlive this object through another TPtr, so
// they are cleared first. The parent is tested because the button may already have been taken out
// of it.
TPageArrowButtons::~TPageArrowButtons() {
  for (const TPtr<TButton>& button : {mLeft, mRight}) {
    button->mLeftClickAction = nullptr;
    if (button->Parent()) {
      button->Parent()->RemoveChild(button.Get());
    }
  }
}

// The stored count and the arrows stay as they are; a stored 8 reads as 7 once the maximum is 7,
// and the arrows follow at the next placement.
void TPageArrowButtons::SetMaximumPages(int maximumPages) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mMaximumPages = std::max(mMinimumPages + 1, maximumPages);
}

int TPageArrowButtons::Pages() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The count is held weakly; once it is gone, the minimum stands in.
  const TObservableBaseType<int>* pages = mPages.Get();
  return std::clamp(pages ? pages->Value() : mMinimumPages, mMinimumPages, mMaximumPages);
}

int TPageArrowButtons::Place(int rackWidth, int rackHeight) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return PlaceAt(rackWidth + kPageArrowGapX, rackHeight + kPageArrowGapY);
}

int TPageArrowButtons::PlaceAt(int x, int y) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int pages = Pages();
  const bool left = pages > mMinimumPages;
  const bool right = pages < mMaximumPages;
  mLeft->SetVisible(left);
  mRight->SetVisible(right);
  mLeft->SetPosition(x, y);
  // With the left arrow hidden, the right one takes its place, so a lone arrow stands at x.
  mRight->SetPosition(left ? x + kWidth : x, y);
  return x + (left && right ? kPageArrowWidthBoth : kPageArrowWidthOne);
}

void TPageArrowButtons::Step(int delta) {
  TObservableBaseType<int>* pages = mPages.Get();
  if (!pages) {
    return;
  }
  // From the shown count, so that an absurd stored value steps down from the maximum.
  const int shown = Pages();
  const int next = shown + delta;
  // With a maximum of 8, a stored 20 shows as 8: a step down stores 7, a step up is dropped.
  if (next >= mMinimumPages && next <= mMaximumPages && next != pages->Value()) {
    pages->SetValue(next);
  }
}

// ---- the paged column rack

TPtr<TColumnRack> NewPagedColumnRack() {
  TPtr<TColumnRack> rack = new TColumnRack(1, kPagedRackWrapLength);
  rack->SetMargins(kPagedRackMargin, kPagedRackMargin, 0, 0);
  rack->SetSpacing(kPagedRackMargin, 0);
  return rack;
}

int LayoutPagedRows(TColumnRack& rack, const std::vector<TView*>& rows, int leadingRows, TPageArrowButtons& arrows) {
  const int pages = arrows.Pages();
  for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
    // With one leading row and 2 pages, rows 0 to 8 are shown and row 9 is hidden, since 9 + 1 is
    // not below 10.
    rows[static_cast<std::size_t>(i)]->SetVisible(i + leadingRows < pages * kPagedRowsPerPage);
  }
  const int rowWidth = rows.empty() ? 0 : rows.front()->Width();
  // The rack is sized first because the arrows are placed from its width. Rows 150 wide on 2 pages
  // give (150 + 4) x 2 + 4 = 312, and a panel width of 346 when both arrows show.
  rack.SetSize((rowWidth + kPagedRackMargin) * pages + kPagedRackMargin, rack.Height());
  return arrows.Place(rack.Width(), rack.Height());
}
