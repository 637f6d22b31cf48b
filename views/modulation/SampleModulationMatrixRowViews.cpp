/*
 * Shows an instrument's modulation sets as rows: a "None" row first, then one row per set with an
 * assignment lamp, a header and a cell for each target. The scroller owns the rows and builds them
 * anew whenever the generator's set list changes. Lamps, headers and selection hold no values of
 * their own; they read and write the generator through linked values, and the edits go through the
 * functions of sample_modulation_matrix. Cells repaint themselves from the observables they watch.
 * A header starts a drag of its set, and the scroller marks the insertion place and carries out
 * the drop.
 */
#include "views/modulation/SampleModulationMatrixRowViews.h"

#include "app/graphics/surface/Surface.h"
#include "base/core/AssignIfChanged.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentList.h"
#include "document/Observable.h"
#include "document/Serializable.h"
#include "gui/core/GuiEventTarget.h"
#include "gui/core/GuiInputState.h"
#include "gui/skin/DrawingRoutines.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/LinkedViewValue.h"
#include "gui/widgets/scrolling/ScrollableContentView.h"
#include "model/InstrumentTypes.h"
#include "model/devices/FilterDevice.h"
#include "model/devices/FilterDeviceIsActiveParameter.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/modulation/SampleModulationDevice.h"
#include "model/modulation/SampleModulationSet.h"
#include "views/common/FollowObservables.h"
#include "views/modulation/SampleModulationMatrixEdits.h"
#include "views/modulation/SampleModulationView.h"

#include <utility>

namespace {

// An active parameter above this counts as switched on.
constexpr float kSampleModulationOverviewActiveThreshold = 0.5f;
constexpr float kSampleModulationOverviewDotRadius = 3.0f;
// "CanDrag.cur" in the cursor table.
constexpr int kSampleModulationSetHeaderCanDragCursor = 2;

// Takes the margin off all four sides: a 20 by 20 rectangle at 0, 0 inset by 2 becomes 16 by 16 at
// 2, 2.
TRectT<int> SampleModulationOverviewInset(const TRectT<int>& rect, int by) {
  return {rect.mX + by, rect.mY + by, rect.mWidth - 2 * by, rect.mHeight - 2 * by};
}

}  // namespace

// ---- the set header

TSampleModulationMatrixSetHeaderView::TSampleModulationMatrixSetHeaderView(TView* dragSource,
                                                                           TInstrumentSampleGenerator* generator,
                                                                           TConstValue<int>* index,
                                                                           TValue<TString>* name,
                                                                           TValue<bool>* selected)
    : TSampleDeviceChainHeaderView(index, name, selected), mDragSource(dragSource), mGenerator(generator) {
  // The "None" row passes no index. It gets no drag cursor, in step with OnMouseDrag, which
  // refuses to drag it.
  if (index) {
    SetCursor(kSampleModulationSetHeaderCanDragCursor);
  }
}

bool TSampleModulationMatrixSetHeaderView::OnMouseDrag(int x, int y, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TConstValue<int>* index = IndexValue();
  if (!index) {
    // The "None" row has nothing to drag.
    return false;
  }
  TInstrumentSampleGenerator* generator = mGenerator.Get();
  // The index comes from a linked value that turns negative once the set has left the list, so
  // both bounds are tested before the set is fetched.
  if (generator && IsDragGesture(x, y) && index->Value() >= 0 &&
      index->Value() < generator->GetModulationSetCount()) {
    const TPtr<TSampleModulationSetDragContent> content(new TSampleModulationSetDragContent(
        mDragSource.Get(), generator->ModulationSets().At(index->Value())));
    SetCurrentDragContent(content.Get());
  }
  // The drag counts as handled even while the movement is still too short to be a drag gesture.
  return true;
}

// ---- the target cell

TSampleModulationTargetOverviewView::TSampleModulationTargetOverviewView(TSampleModulationView* page,
                                                                         TInstrumentSampleGenerator* generator,
                                                                         TSampleModulationSet* set, int target)
    : mPage(page), mGenerator(generator), mSet(set), mTarget(target) {
  SetSize(kWidth, kHeight);
  Watch(true);
}

TSampleModulationTargetOverviewView::~TSampleModulationTargetOverviewView() { Watch(false); }

// Attaches and detaches through one list, so the destructor takes off what the constructor put on;
// a new observable belongs here and nowhere else. The current target and the selected set decide
// the frame, the filter type the strike-through, and the active state and device list the dot.
void TSampleModulationTargetOverviewView::Watch(bool watch) {
  using TSelf = TSampleModulationTargetOverviewView;
  const auto follow = [this, watch](TObservable& observable) {
    FollowObservable(observable, watch, this, &TSelf::OnChanged, TObservable::kDeliverDirect);
  };
  if (TSampleModulationView* page = mPage.Get()) {
    follow(page->CurrentTarget());
  }
  if (mGenerator) {
    follow(mGenerator->SelectedModulationSetChangedObservable());
  }
  if (mSet) {
    follow(mSet->mFilterType);
    follow(mSet->ActiveStateObservable());
    follow(mSet->Devices().GetAddedRemovedOrSwappedObservable());
  }
}

void TSampleModulationTargetOverviewView::OnChanged(TObservable*, int code) {
  // Not for attaching (0), detaching (1) or the announcement before a change (2).
  if (code > TObservable::kWillChange) {
    Invalidate();
  }
}

bool TSampleModulationTargetOverviewView::IsSelectedSet() const {
  // The test of mSet keeps a cell without a set from matching when no set is selected, since both
  // sides would then be null.
  return mGenerator && mSet && mGenerator->GetSelectedModulationSet() == mSet.Get();
}

bool TSampleModulationTargetOverviewView::IsFramed() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSampleModulationView* page = mPage.Get();
  // The frame needs both the column and the row to match, so it marks one cell of the whole
  // matrix.
  return page && page->CurrentTarget().Value() == mTarget && IsSelectedSet();
}

bool TSampleModulationTargetOverviewView::IsCrossedOut() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Filter type 0 strikes out the cutoff, resonance and drive cells; the cells of the other
  // targets stay as they are.
  return mSet && mSet->mFilterType.Value() == 0 &&
         (mTarget == TInstrumentTypes::kModulationTargetCutoff ||
          mTarget == TInstrumentTypes::kModulationTargetResonance ||
          mTarget == TInstrumentTypes::kModulationTargetDrive);
}

// Sums up the set's devices for this cell's target: one active device is enough for
// kActiveDevices, and kInactiveDevices means that there are devices but all are switched off.
TSampleModulationTargetOverviewView::EDevices TSampleModulationTargetOverviewView::DeviceState() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mSet) {
    return kNoDevices;
  }
  EDevices state = kNoDevices;
  for (int i = 0; i < mSet->DeviceCount(); ++i) {
    const auto* device = dynamic_cast<const TSampleModulationDevice*>(mSet->GetDevice(i));
    // Devices that are no modulation devices, or that work on another target, do not count.
    if (!device || device->mTarget.Value() != mTarget) {
      continue;
    }
    const TFilterDeviceIsActiveParameter* active = device->IsActiveParameter();
    // A device without an active parameter counts as active, and a value of exactly 0.5 as
    // switched off.
    if (!active || active->mValue.Value() > kSampleModulationOverviewActiveThreshold) {
      return kActiveDevices;
    }
    // Only provisional: with two devices at 0 and 1 the first one sets this, and the second one
    // still returns kActiveDevices.
    state = kInactiveDevices;
  }
  return state;
}

bool TSampleModulationTargetOverviewView::OnLeftButtonDown(int, int, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (TSampleModulationView* page = mPage.Get()) {
    // Sets only the page's target. The row's own OnLeftButtonDown selects the set and leaves the
    // press unhandled, so that one click does both.
    page->CurrentTarget().SetValue(mTarget);
  }
  return true;
}

void TSampleModulationTargetOverviewView::OnFocusChanged(TFocusRootView*, TFocusRootView*, bool) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The frame is drawn differently inside and outside the focus chain, and only cells of the
  // selected set can have one; the others need no repaint.
  if (IsSelectedSet()) {
    Invalidate();
  }
}

void TSampleModulationTargetOverviewView::Draw(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mSet) {
    return;
  }
  // The frame lies 2 px inside the cell, and the dot another 4 px inside that. The strike-through
  // is drawn last so that it stays visible across the dot.
  const TRectT<int> r = SampleModulationOverviewInset(AbsoluteRect(), 2);
  if (IsFramed()) {
    DrawSampleDeviceChainSelectionFrame(port, r, IsInFocusChain());
  }
  const TColor darkened = SampleDeviceChainSkinColour(&TSkinColors::mBody_Back) * kBrightnessSunken;
  const EDevices devices = DeviceState();
  if (devices != kNoDevices) {
    // Active devices show in the font colour; inactive ones in the darkened background colour,
    // which is also that of the strike-through.
    const TColor fill =
        devices == kActiveDevices ? SampleDeviceChainSkinColour(&TSkinColors::mBody_Font) : darkened;
    const float radius = kSampleModulationOverviewDotRadius;
    port.FillRoundRect(SampleModulationOverviewInset(r, 4), fill, 1.0f, radius, radius, radius, radius);
  }
  if (IsCrossedOut()) {
    port.DrawHorizontalLine({r.mX, r.mY + r.mHeight / 2}, r.mWidth + 1, darkened, 1.0f);
  }
}

// ---- the row

TSampleModulationMatrixSetView::TSampleModulationMatrixSetView(
    TView* list, TInstrumentSampleGenerator* generator, TSampleModulationSet* set,
    TSampleModulationView* page, TListSelection listSelection, TRowMenuOpener openRowMenu)
    : mGenerator(generator),
      mSet(set),
      mListSelection(std::move(listSelection)),
      mOpenRowMenu(std::move(openRowMenu)) {
  using TSelf = TSampleModulationMatrixSetView;
  // The lamp stores nothing: it shows what IsAssigned returns, and a click goes to Assign.
  auto* assigned = new TLinkedViewValue<bool>(this, {this, &TSelf::IsAssigned}, {this, &TSelf::Assign});
  mChooser = new TSampleDeviceChainChooserView(assigned);
  mChooser->SetSize(kChooserWidth, kRowHeight);
  // With no sample to show or assign, the lamp is disabled.
  mChooser->SetEnableCondition([this] { return HasReferenceSample(); });
  mChooser->SetTooltip(ExpandProductPlaceholders(
      TString(u"Indicates to which modulation set chain the currently selected sample is assigned to. Click to "
              u"change the assignment.")));
  InsertChild(mChooser.Get(), ChildCount());

  auto* selected = new TLinkedViewValue<bool>(this, {this, &TSelf::IsSelected}, {this, &TSelf::Select});
  if (set) {
    auto* index = new TConstLinkedViewValue<int>(this, {this, &TSelf::SetIndex});
    mHeader = new TSampleModulationMatrixSetHeaderView(list, generator, index, &set->mName, selected);
  } else {
    // Without index and name the header stands for the "None" row. It can still be selected, which
    // sets the index to -1.
    mHeader = new TSampleModulationMatrixSetHeaderView(list, generator, nullptr, nullptr, selected);
  }
  mHeader->SetSize(kHeaderWidth, kRowHeight);
  InsertChild(mHeader.Get(), ChildCount());

  if (set) {
    // The "None" row has no cells; its mCells entries stay null, which OnResized allows for.
    for (int target = 0; target < sample_modulation_matrix::kTargetCount; ++target) {
      mCells[size_t(target)] = new TSampleModulationTargetOverviewView(page, generator, set, target);
      mCells[size_t(target)]->SetTooltip(ExpandProductPlaceholders(
          TString(u"Indicates if modulation devices are present and activated. Click to change the focus.")));
      InsertChild(mCells[size_t(target)].Get(), ChildCount());
    }
  }
  const int width = kChooserWidth + kHeaderWidth +
                    (set ? sample_modulation_matrix::kTargetCount * TSampleModulationTargetOverviewView::kWidth : 0);
  // Set last, because OnResized uses the chooser and the header without testing them.
  SetSize(width, kRowHeight + kBottomMargin);
}

TSampleModulationMatrixSetView::~TSampleModulationMatrixSetView() {
  // The condition reads this row: a chooser that someone still holds must not call it.
  mChooser->SetEnableCondition(nullptr);
}

int TSampleModulationMatrixSetView::SetIndex() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Asked anew each time, because swaps move a set while its row lives on. The "None" row gives
  // -1, but so does a row that has lost its generator, and a set that left the list gives a
  // negative index too, so callers also look at mSet.
  return mSet && mGenerator ? mGenerator->IndexOfModulationSet(mSet.Get()) : -1;
}

std::optional<std::vector<TSample*>> TSampleModulationMatrixSetView::ListSelection() const {
  // No value means that there is no linked list, an empty vector that the list has nothing
  // selected. Either way the instrument's selected sample steps in later.
  return mListSelection ? mListSelection() : std::nullopt;
}

bool TSampleModulationMatrixSetView::HasReferenceSample() const {
  if (!mGenerator) {
    return false;
  }
  const std::optional<std::vector<TSample*>> selection = ListSelection();
  return sample_modulation_matrix::ReferenceSample(*mGenerator, selection ? &*selection : nullptr) != nullptr;
}

bool TSampleModulationMatrixSetView::IsAssigned() {
  // A set that has left the list has a negative index, which would otherwise read as the "None"
  // row and light the lamp for samples without a set.
  if (!mGenerator || (mSet && SetIndex() < 0)) {
    return false;
  }
  const std::optional<std::vector<TSample*>> selection = ListSelection();
  return sample_modulation_matrix::IsReferenceSampleOnSet(*mGenerator, selection ? &*selection : nullptr,
                                                          SetIndex());
}

// The new state is ignored: a click on a lit lamp assigns the same set again and never removes it.
// To take samples off a set, the user clicks the lamp of another row or of the "None" row.
void TSampleModulationMatrixSetView::Assign(bool) {
  if (!mGenerator || (mSet && SetIndex() < 0)) {
    return;
  }
  const std::optional<std::vector<TSample*>> selection = ListSelection();
  sample_modulation_matrix::AssignSamplesToSet(*mGenerator, selection ? &*selection : nullptr, SetIndex());
}

bool TSampleModulationMatrixSetView::IsSelected() {
  // The last test keeps a row whose set is gone from showing as selected while the "None" row is.
  return mGenerator && mGenerator->GetSelectedModulationSetIndex() == SetIndex() && (!mSet || SetIndex() >= 0);
}

void TSampleModulationMatrixSetView::Select(bool on) {
  // Switching off does nothing; a row loses the selection only when another index is selected.
  if (on && mGenerator) {
    mGenerator->SelectModulationSet(SetIndex());
  }
}

bool TSampleModulationMatrixSetView::OnLeftButtonDown(int x, int y, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mPressPoint = {x, y};
  Select(true);
  // Must follow Select: the header's selected state is computed by IsSelected and would otherwise
  // be read from the old selection.
  RefreshLinkedValues();
  // Not handled: the header below goes on with renaming and dragging.
  return false;
}

bool TSampleModulationMatrixSetView::OnRightButtonUp(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mSet || !sample_modulation_matrix::IsContextMenuRelease(mPressPoint, {x, y}, modifiers)) {
    return false;
  }
  // Without an opener the release still counts as handled.
  if (mOpenRowMenu) {
    mOpenRowMenu(*this, {x, y});
  }
  return true;
}

void TSampleModulationMatrixSetView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mChooser->SetPosition(0, 0);
  mHeader->SetPosition(kChooserWidth, 0);
  for (int target = 0; target < sample_modulation_matrix::kTargetCount; ++target) {
    if (mCells[size_t(target)]) {
      // The scroller's Draw places its column lines with the same sum of widths, so both have to
      // change together.
      mCells[size_t(target)]->SetPosition(
          kChooserWidth + kHeaderWidth + target * TSampleModulationTargetOverviewView::kWidth, 0);
    }
  }
}

// ---- the rows of one instrument

TSampleModulationMatrixSetScrollerView::TSampleModulationMatrixSetScrollerView(
    TInstrumentSampleGenerator* generator, TSampleModulationView* page,
    TSampleModulationMatrixSetView::TListSelection listSelection,
    TSampleModulationMatrixSetView::TRowMenuOpener openRowMenu)
    : TScrollerView(kPlainBar, kNoBar, kPlainBar, kAutoHideBar),
      mGenerator(generator),
      mPage(page),
      mListSelection(std::move(listSelection)),
      mOpenRowMenu(std::move(openRowMenu)),
      mContent(new TRackContentView(1)) {
  SetContentView(mContent.Get());
  SetScrollQuantum(1, kRowStep);
  // The first rows are built directly; after that, OnSetListChanged does it.
  RebuildRows();
  if (mGenerator) {
    mGenerator->ModulationSets().GetAddedRemovedOrSwappedObservable().AddNotifier(
        this, &TSampleModulationMatrixSetScrollerView::OnSetListChanged, TObservable::kDeliverDirect);
  }
}

TSampleModulationMatrixSetScrollerView::~TSampleModulationMatrixSetScrollerView() {
  // The same observable as in the constructor; a notifier left behind would call into a destroyed
  // view.
  if (mGenerator) {
    mGenerator->ModulationSets().GetAddedRemovedOrSwappedObservable().RemoveNotifier(
        this, &TSampleModulationMatrixSetScrollerView::OnSetListChanged);
  }
}

void TSampleModulationMatrixSetScrollerView::OnSetListChanged(TObservable*, int code) {
  // The announcement before a change is skipped, because the list still has its old content then.
  if (code > TObservable::kWillChange) {
    RebuildRows();
  }
}

// Replaces all rows instead of patching them, so pointers from Row() do not stay valid across a
// change of the set list. Without a generator there are no rows at all, not even the "None" row.
void TSampleModulationMatrixSetScrollerView::RebuildRows() {
  for (const TPtr<TSampleModulationMatrixSetView>& row : mRows) {
    // Taken out of the content view while mRows still holds the row; clearing mRows first would
    // lose the pointers needed here.
    mContent->RemoveChild(row.Get());
  }
  mRows.clear();
  if (!mGenerator) {
    return;
  }
  const int count = mGenerator->GetModulationSetCount();
  // Starts at -1 for the "None" row, so set i stands at position i + 1 and two sets make three
  // rows. The drop code relies on this offset.
  for (int i = -1; i < count; ++i) {
    TSampleModulationSet* set = i < 0 ? nullptr : mGenerator->ModulationSets().At(i);
    mRows.emplace_back(new TSampleModulationMatrixSetView(this, mGenerator.Get(), set, mPage.Get(),
                                                          mListSelection, mOpenRowMenu));
    mContent->InsertChild(mRows.back().Get(), mContent->ChildCount());
  }
  Invalidate();
}

TSampleModulationMatrixSetView* TSampleModulationMatrixSetScrollerView::Row(int position) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return position >= 0 && position < RowCount() ? mRows[size_t(position)].Get() : nullptr;
}

int TSampleModulationMatrixSetScrollerView::InsertionIndexAt(int y) const {
  std::vector<sample_modulation_matrix::TRowSpan> spans;
  for (const TPtr<TSampleModulationMatrixSetView>& row : mRows) {
    // Absolute rectangles already include the scroll position, so y must be in the same
    // coordinates and not relative to the content.
    const TRectT<int> at = row->AbsoluteRect();
    spans.push_back({at.mY, at.mHeight});
  }
  return sample_modulation_matrix::DropInsertionIndex(spans, y);
}

void TSampleModulationMatrixSetScrollerView::SetDropIndex(int index) {
  // Drag moves arrive in quick succession; only a change of the marked place needs a repaint. The
  // value -1 means no mark.
  if (AssignIfChanged(mDropIndex, index)) {
    Invalidate();
  }
}

bool TSampleModulationMatrixSetScrollerView::AcceptsDrop(int, int, TDragContent* content, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return content && content->ContentType() == TString(TSampleModulationSetDragContent::kContentType);
}

void TSampleModulationMatrixSetScrollerView::OnDragMove(int, int y, TDragContent* content) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Other content leaves the mark as it is.
  if (AcceptsDrop(0, y, content, 0)) {
    SetDropIndex(InsertionIndexAt(y));
  }
}

void TSampleModulationMatrixSetScrollerView::OnDragLeave(int, int, TDragContent*) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  SetDropIndex(-1);
}

void TSampleModulationMatrixSetScrollerView::OnDragEnded(TDragContent*) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  SetDropIndex(-1);
}

void TSampleModulationMatrixSetScrollerView::OnDrop(int, int y, TDragContent* content, int operation) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  auto* setContent = dynamic_cast<TSampleModulationSetDragContent*>(content);
  // The marked index comes first, so that the set lands where the line was drawn; y decides only
  // if no mark was set. It has to be read before the next line clears it.
  const int k = mDropIndex >= 0 ? mDropIndex : InsertionIndexAt(y);
  SetDropIndex(-1);
  // Null for content of another class, and also when the set was deleted during the drag.
  TSampleModulationSet* set = setContent ? setContent->Set() : nullptr;
  if (set && mGenerator) {
    // DropSet ignores a set of another instrument and an index outside the rows.
    sample_modulation_matrix::DropSet(*mGenerator, *set, k, operation == kDragCopy);
  }
}

void TSampleModulationMatrixSetScrollerView::Draw(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TColor darkened = SampleDeviceChainSkinColour(&TSkinColors::mBody_Back) * kBrightnessSunken;
  const int width = Width() - 4;
  // Draws the grid in the scroller rather than in the rows: a vertical line after the header, then
  // the column lines, then a horizontal line at the foot of each row.
  for (int position = 0; position < RowCount(); ++position) {
    const TRectT<int> at = mRows[size_t(position)]->AbsoluteRect();
    const int headerEnd = TSampleModulationMatrixSetView::kChooserWidth + TSampleModulationMatrixSetView::kHeaderWidth;
    port.DrawLine({at.mX + headerEnd, at.mY - 1}, {at.mX + headerEnd, at.mY - 1 + at.mHeight}, darkened, 1.0f);
    if (position == 0) {
      // The "None" row has no cells, so it gets a single line at the far right. It meets the last
      // column line of the set rows, since j = 5 gives the same x.
      const int end = headerEnd + sample_modulation_matrix::kTargetCount * TSampleModulationTargetOverviewView::kWidth;
      port.DrawLine({at.mX + end, at.mY - 1}, {at.mX + end, at.mY - 1 + at.mHeight}, darkened, 1.0f);
      port.DrawHorizontalLine({at.mX, at.mY}, width, darkened, 1.0f);
    } else {
      for (int j = 0; j < sample_modulation_matrix::kTargetCount; ++j) {
        const int x = at.mX + headerEnd + TSampleModulationTargetOverviewView::kWidth * (j + 1);
        port.DrawLine({x, at.mY - 1}, {x, at.mY - 1 + at.mHeight}, darkened, 1.0f);
      }
    }
    port.DrawHorizontalLine({at.mX, at.mY + at.mHeight - 2}, width, darkened, 1.0f);
  }
}

void TSampleModulationMatrixSetScrollerView::DrawOverlay(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int sets = RowCount() - 1;
  // Without rows sets is -1. With only the "None" row it is 0, and index 0 is still a valid place
  // to drop.
  if (mDropIndex < 0 || mDropIndex > sets || RowCount() == 0) {
    return;
  }
  int y = 0;
  // Index k means before set k, whose row is k + 1. With three sets, index 1 marks the top of row
  // 2, while index 3 has no such row and marks the foot of the last one.
  if (mDropIndex == sets) {
    const TRectT<int> last = mRows.back()->AbsoluteRect();
    y = last.mY + last.mHeight - 1;
  } else {
    y = mRows[size_t(mDropIndex + 1)]->AbsoluteRect().mY;
  }
  const int x = mRows.front()->AbsoluteRect().mX;
  // The mark is 2 px high, ends at y and covers only the lamp and header columns.
  port.FillRect({x, y - 2, TSampleModulationMatrixSetView::kChooserWidth + TSampleModulationMatrixSetView::kHeaderWidth, 2},
                SampleDeviceChainSkinColour(&TSkinColors::mSelection_Back) * 0.85f, 1.0f);
}
