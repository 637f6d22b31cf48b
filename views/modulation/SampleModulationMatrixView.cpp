/*
 * Shows the modulation sets of the song's selected instrument as rows, with captions above them
 * and buttons to insert, delete or create sets. There is one scroller per instrument in
 * mScrollers, in the order of the song's instrument list, so an instrument's index also finds its
 * scroller. A change of that list rebuilds the scrollers, and OnUpdate then picks the one to show
 * and tells the frame whether there are sets. Edits look up the selected instrument's generator
 * anew each time and go through the sample_modulation_matrix functions, and several of them scroll
 * to the selected row afterwards. Callbacks handed to buttons, menus and scrollers hold the view
 * weakly and do nothing once it is gone.
 */
#include "views/modulation/SampleModulationMatrixView.h"

#include "app/application/MenuEntry.h"
#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "base/text/Placeholders.h"
#include "base/text/String.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentList.h"
#include "document/DocumentRoot.h"
#include "document/Observable.h"
#include "gui/core/layout/DynamicLayoutView.h"
#include "gui/core/layout/PanelAssembly.h"
#include "gui/core/layout/SizePolicy.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/scrolling/ScrollBar.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/statics/SwitchableView.h"
#include "model/InstrumentTypes.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/modulation/SampleModulationSet.h"
#include "model/song/KorvaneSong.h"
#include "views/common/ListPanelFrame.h"
#include "views/devices/chain/DeviceChainContentEdits.h"
#include "views/modulation/SampleModulationMatrixEdits.h"
#include "views/modulation/SampleModulationMatrixRowViews.h"
#include "views/modulation/SampleModulationView.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

namespace {

constexpr int kModulationMatrixCaptionHeight = 18;
constexpr int kModulationMatrixAssignedCaptionWidth = 115;
constexpr int kModulationMatrixButtonSize = 18;
constexpr const char16_t* kModulationMatrixMenuName = u"Sample Modulation Matrix";

// Each picture has its own owner type, as the bitmap cache keeps its pictures per owner.
template <int kPicture>
struct TModulationMatrixPicture {};

// The delete button uses picture number 0 and the insert button 1. A further button needs a number
// of its own, or it would share an owner type with another picture.
template <int kPicture>
TButton* ModulationMatrixBitmapButton(const char16_t* fileName, const char16_t* tooltip, int style) {
  return NewListPanelPictureButton(
      TBitmapCache::FindRecolorableBitmap<TModulationMatrixPicture<kPicture>, 0>(TString(fileName)), tooltip, style,
      kModulationMatrixButtonSize);
}

}  // namespace

TSampleModulationMatrixView::TSampleModulationMatrixView(TKorvaneSong* song, TSampleModulationView* page)
    : mSong(song), mPage(page) {
  // Kept as a function member so that how the menu opens is separate from what it contains;
  // ShowSetRowMenu does nothing while it is empty.
  mOpenMenu = [](TView& row, const TContextMenuEntries& entries, const TPointT<int>& at) {
    // The menu window keeps itself while it is open.
    new TContextMenu(&row, TString(kModulationMatrixMenuName), entries, at, true);
  };
  TDynamicRowLayoutView& header = *mFrame.mHeaderRow;
  AppendChildView(header, NewListPanelCaption(u"Assigned to", kModulationMatrixAssignedCaptionWidth,
                                              kModulationMatrixCaptionHeight));
  // One caption for each of a set row's six target cells, and as wide as a cell: 6 × 28 = 168 in
  // all.
  for (const char16_t* target : {u"Vol", u"Pan", u"Ptc", u"Cut", u"Res", u"Drv"}) {
    AppendChildView(header, NewListPanelCaption(target, TSampleModulationTargetOverviewView::kWidth,
                                                kModulationMatrixCaptionHeight));
  }
  // The header is fixed at the width its captions add up to, so this has to follow the last
  // caption; measured earlier, the width would miss those added later.
  header.SetLengthPolicies(new TFixedLength(header.ContentSize().mX), new TFixedLength(kModulationMatrixCaptionHeight));

  const TWeakPtr<TSampleModulationMatrixView> self(this);
  mFrame.mDeleteButton =
      ModulationMatrixBitmapButton<0>(u"Icons/Minus.bmp", u"Delete the selected modulation set.", 3);
  mFrame.mDeleteButton->mLeftClickAction = WhilePanelLives(self, &TSampleModulationMatrixView::DeleteSelectedSet);
  // Asks for the selected set each time the condition is evaluated, so the button follows the
  // selection without being told of a change. With no song, no instrument or no selected set it is
  // disabled.
  mFrame.mDeleteButton->SetEnableCondition([self] {
    const TSampleModulationMatrixView* matrix = self.Get();
    return matrix && matrix->SelectedSet();
  });
  mFrame.mInsertButton = ModulationMatrixBitmapButton<1>(u"Icons/Plus.bmp", u"Insert a new modulation set.", 4);
  mFrame.mInsertButton->mLeftClickAction = WhilePanelLives(self, &TSampleModulationMatrixView::InsertNewSet);
  mFrame.Assemble(*this, kMargin);
  mFrame.AddCreateButton(*this, u"Create Modulation", kCreateButtonWidth, kCreateButtonHeight,
                         WhilePanelLives(self, &TSampleModulationMatrixView::CreateFirstSet));

  // The scrollers have to exist before one can be shown. The list notifier takes over for later
  // changes, and the last two calls bring the shown scroller, the preferred width and the frame
  // into their first state.
  RebuildScrollers();
  if (mSong) {
    mSong->Instruments().GetAddedRemovedOrSwappedObservable().AddNotifier(
        this, &TSampleModulationMatrixView::OnInstrumentsChanged, TObservable::kDeliverDirect);
  }
  ShowSelectedInstrumentsScroller();
  OnUpdate();
}

TSampleModulationMatrixView::~TSampleModulationMatrixView() {
  if (mSong) {
    // Pairs with the AddNotifier in the constructor: same observable, same object and method, same
    // check for a song.
    mSong->Instruments().GetAddedRemovedOrSwappedObservable().RemoveNotifier(
        this, &TSampleModulationMatrixView::OnInstrumentsChanged);
  }
  for (const TPtr<TSampleModulationMatrixSetScrollerView>& scroller : mScrollers) {
    // From here on a viewport change no longer leads into UpdatePreferredWidth, which reads the
    // song and mScrollers.
    scroller->mViewportChangedCallback = nullptr;
  }
  // The buttons' conditions ask this view: they go while it is whole.
  mFrame.Detach(*this);
}

// ---- the rows of every instrument

TSampleModulationMatrixSetScrollerView* TSampleModulationMatrixView::NewScroller(int instrumentIndex) {
  // Needs a song and a valid instrument index, which the loop in RebuildScrollers guarantees. The
  // result is a bare new object; the caller puts it into a TPtr at once.
  TKorvaneInstrument* instrument = mSong->Instruments().At(instrumentIndex);
  const TWeakPtr<TSampleModulationMatrixView> self(this);
  // The rows ask through the shared link, never through the matrix, which can be going.
  const std::shared_ptr<TSelectedSamplesSource> link = mSelectedSamples;
  auto* scroller = new TSampleModulationMatrixSetScrollerView(
      &instrument->SampleGenerator(), mPage.Get(),
      [link]() -> std::optional<std::vector<TSample*>> {
        // The source is looked up at each call, so one set after the rows were built still reaches
        // them. No source gives nullopt, which differs from a source that returns an empty list
        // because no sample is selected.
        if (!*link) {
          return std::nullopt;
        }
        return (*link)();
      },
      [self](TView& row, const TPointT<int>& at) {
        if (TSampleModulationMatrixView* matrix = self.Get()) {
          matrix->ShowSetRowMenu(row, at);
        }
      });
  scroller->SetBackgroundStyle(0);
  // A viewport change can bring or remove the vertical bar, and the preferred width counts its
  // thickness.
  scroller->mViewportChangedCallback = [self] {
    if (TSampleModulationMatrixView* matrix = self.Get()) {
      matrix->UpdatePreferredWidth();
    }
  };
  return scroller;
}

void TSampleModulationMatrixView::OnInstrumentsChanged(TObservable*, int code) {
  // The notice sent ahead of a change is passed over, since the rebuild reads the instrument list
  // and needs its new state.
  if (code > TObservable::kWillChange) {
    RebuildScrollers();
    ShowSelectedInstrumentsScroller();
  }
}

// Brings mScrollers in line with the instrument list. Scrollers are matched by generator and not
// by index, so they move along with their instruments: if A, B, C becomes C, B, A, the same three
// scrollers are reused in the new order. An instrument without a match gets a new scroller.
void TSampleModulationMatrixView::RebuildScrollers() {
  // The rows of an instrument that stays keep their scroll position.
  std::vector<TPtr<TSampleModulationMatrixSetScrollerView>> kept;
  // Without a song the count is 0, nothing is kept and the loop below removes all the scrollers.
  const int count = mSong ? mSong->Instruments().Count() : 0;
  for (int i = 0; i < count; ++i) {
    const TInstrumentSampleGenerator* generator = &mSong->Instruments().At(i)->SampleGenerator();
    const auto same = std::find_if(mScrollers.begin(), mScrollers.end(), [generator](const auto& scroller) {
      return scroller->Generator() == generator;
    });
    kept.emplace_back(same != mScrollers.end() ? same->Get() : NewScroller(i));
  }
  for (const TPtr<TSampleModulationMatrixSetScrollerView>& scroller : mScrollers) {
    if (std::find(kept.begin(), kept.end(), scroller) == kept.end()) {
      // The callback goes first, so that taking the scroller out cannot start a width update
      // through it.
      scroller->mViewportChangedCallback = nullptr;
      mFrame.mLists->RemoveView(scroller.Get());
    }
  }
  // The scrollers that stay are all taken out and put back below, which gives the switcher the new
  // order. The references in kept hold them meanwhile. New scrollers are not in the switcher yet,
  // hence the index check.
  for (size_t i = 0; i < kept.size(); ++i) {
    if (mFrame.mLists->IndexOf(kept[i].Get()) >= 0) {
      mFrame.mLists->RemoveView(kept[i].Get());
    }
  }
  // From here index i means instrument i again, which ShownScroller relies on. The old vector's
  // references go with the assignment, including those to the dropped scrollers.
  mScrollers = std::move(kept);
  for (size_t i = 0; i < mScrollers.size(); ++i) {
    mFrame.mLists->InsertView(mScrollers[i].Get(), int(i));
  }
}

TSampleModulationMatrixSetScrollerView* TSampleModulationMatrixView::ScrollerAt(int index) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // An index out of range gives null, including the -1 of an instrument that was not found.
  return index >= 0 && index < ScrollerCount() ? mScrollers[size_t(index)].Get() : nullptr;
}

TSampleModulationMatrixSetScrollerView* TSampleModulationMatrixView::ShownScroller() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TKorvaneInstrument* instrument = mSong ? mSong->SelectedInstrument() : nullptr;
  // Works by position, so it is right only while mScrollers has the order of the instrument list.
  // Null without a song or a selected instrument.
  return instrument ? ScrollerAt(mSong->Instruments().IndexOf(instrument)) : nullptr;
}

void TSampleModulationMatrixView::ShowSelectedInstrumentsScroller() {
  TSampleModulationMatrixSetScrollerView* scroller = ShownScroller();
  // Showing is skipped when the scroller is already current, but the width below is worked out in
  // either case, as the bar can change while the scroller stays the same.
  if (scroller && mFrame.mLists->CurrentView() != scroller) {
    mFrame.mLists->ShowView(scroller);
  }
  UpdatePreferredWidth();
}

void TSampleModulationMatrixView::UpdatePreferredWidth() {
  // The width is both margins plus the rows, and the bar's thickness when the shown scroller has a
  // visible bar. Row 0 is the "None" row, so a row count of 1 means the instrument has no sets.
  int width = 2 * kMargin + kRowsWidth;
  const TSampleModulationMatrixSetScrollerView* scroller = ShownScroller();
  const TScrollBarBase* bar = scroller ? scroller->VerticalBar() : nullptr;
  // Without sets the rows are hidden, and so is their bar.
  if (bar && !bar->IsCollapsed() && scroller->RowCount() > 1) {
    width += TScrollerView::kBarThickness;
  }
  mPreferredWidth.SetValue(width);
}

TView& TSampleModulationMatrixView::HeaderRow() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return *mFrame.mHeaderRow;
}

void TSampleModulationMatrixView::OnUpdate() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // A bar that came or went with the rows changes the width too; it notifies only on change.
  ShowSelectedInstrumentsScroller();
  const TInstrumentSampleGenerator* generator = SelectedGenerator();
  // Counts the sets themselves, without the "None" row. False as well when no instrument is
  // selected.
  const bool hasSets = generator && generator->GetModulationSetCount() > 0;
  mFrame.Show(hasSets, true);
}

void TSampleModulationMatrixView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mFrame.Place(*this, kCreateButtonWidth, kCreateButtonHeight, 0);
}

// Replaces the function inside the shared object, not the shared pointer. The rows hold copies of
// that pointer, so a new one would leave them asking the old source.
void TSampleModulationMatrixView::SetSelectedSamplesSource(TSelectedSamplesSource source) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  *mSelectedSamples = std::move(source);
}

// ---- queries

TInstrumentSampleGenerator* TSampleModulationMatrixView::SelectedGenerator() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Most queries and actions here start from this lookup and take null, for no song or no selected
  // instrument, as nothing to do.
  TKorvaneInstrument* instrument = mSong ? mSong->SelectedInstrument() : nullptr;
  return instrument ? &instrument->SampleGenerator() : nullptr;
}

TSampleModulationSet* TSampleModulationMatrixView::SelectedSet() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentSampleGenerator* generator = SelectedGenerator();
  return generator ? generator->GetSelectedModulationSet() : nullptr;
}

TSampleModulationMatrixSetView* TSampleModulationMatrixView::SelectedSetRow() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentSampleGenerator* generator = SelectedGenerator();
  const TSampleModulationMatrixSetScrollerView* scroller = ShownScroller();
  // With no set selected the result is null and not the "None" row, so a caller can count on a row
  // that has a set.
  if (!generator || !scroller || generator->GetSelectedModulationSetIndex() < 0) {
    return nullptr;
  }
  // Set i is shown by row i + 1, as row 0 is the "None" row: selected set 2 is in row 3.
  return scroller->Row(generator->GetSelectedModulationSetIndex() + 1);
}

// ---- actions

void TSampleModulationMatrixView::Navigate(int direction) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TInstrumentSampleGenerator* generator = SelectedGenerator();
  if (!generator) {
    return;
  }
  TSampleModulationView* page = mPage.Get();
  // Target goes in as the page's current one and may come back changed. Without a page it starts
  // at 0 and the result is dropped, but the call below still runs, because the page is tested
  // after it.
  int target = page ? page->CurrentTarget().Value() : 0;
  if (sample_modulation_matrix::Navigate(*generator, direction, target) && page) {
    page->CurrentTarget().SetEnumValue(static_cast<TInstrumentTypes::TModulationTarget>(target));
  }
  ScrollToSelectedSet();
}

void TSampleModulationMatrixView::ScrollToSelectedSet() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TSampleModulationMatrixSetScrollerView* scroller = ShownScroller();
  const TInstrumentSampleGenerator* generator = SelectedGenerator();
  // Nothing to scroll before the layout has given the scroller a size, or when all rows fit into
  // the visible height.
  if (!scroller || !generator || scroller->Width() <= 0 || scroller->Height() <= 0 ||
      scroller->ContentHeight() <= scroller->VisibleHeight()) {
    return;
  }
  // An index of -1 for no selected set leads to row 0 here, so the "None" row is scrolled into
  // view.
  const TView* row = scroller->Row(generator->GetSelectedModulationSetIndex() + 1);
  if (!row) {
    return;
  }
  const int position = sample_modulation_matrix::ScrollPositionShowingRow(
      row->Position().mY, row->Height(), scroller->VerticalPosition(), scroller->VisibleHeight(), scroller->VerticalQuantum());
  // The position is set only if it differs, so a row already in view causes no scrolling.
  if (position != scroller->VerticalPosition()) {
    scroller->SetVerticalPosition(position, true);
  }
}

void TSampleModulationMatrixView::RenameSelectedSet() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Ends here without a selected set; otherwise the scrolling below would go to the "None" row
  // although nothing can be renamed.
  if (!SelectedSet()) {
    return;
  }
  // Scrolls before the renaming starts, so that the name is edited in a row that is in view.
  ScrollToSelectedSet();
  if (TSampleModulationMatrixSetView* row = SelectedSetRow()) {
    row->Header()->BeginRename();
  }
}

void TSampleModulationMatrixView::CreateFirstSet() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (TInstrumentSampleGenerator* generator = SelectedGenerator()) {
    sample_modulation_matrix::CreateFirstSet(*generator);
  }
}

void TSampleModulationMatrixView::InsertNewSet() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (TInstrumentSampleGenerator* generator = SelectedGenerator()) {
    sample_modulation_matrix::InsertNewSet(*generator);
    // Reads the selection again after the edit, so the row scrolled to is that of whichever set is
    // selected by then.
    ScrollToSelectedSet();
  }
}

void TSampleModulationMatrixView::DeleteSelectedSet() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (TInstrumentSampleGenerator* generator = SelectedGenerator()) {
    sample_modulation_matrix::DeleteSelectedSet(*generator);
    ScrollToSelectedSet();
  }
}

void TSampleModulationMatrixView::DuplicateSelectedSet() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (TInstrumentSampleGenerator* generator = SelectedGenerator()) {
    sample_modulation_matrix::DuplicateSelectedSet(*generator);
  }
}

void TSampleModulationMatrixView::SelectNextSet() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TInstrumentSampleGenerator* generator = SelectedGenerator();
  const int count = generator ? generator->GetModulationSetCount() : 0;
  if (count > 0) {
    const int selected = generator->GetSelectedModulationSetIndex();
    // Wraps at the end: with 3 sets, index 2 gives (2 + 1) % 3 = 0. No selection starts at the
    // first set. The check for a count above 0 also keeps the remainder from dividing by zero.
    generator->SelectModulationSet(selected < 0 ? 0 : (selected + 1) % count);
    ScrollToSelectedSet();
  }
}

void TSampleModulationMatrixView::SelectPreviousSet() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TInstrumentSampleGenerator* generator = SelectedGenerator();
  const int count = generator ? generator->GetModulationSetCount() : 0;
  if (count > 0) {
    const int selected = generator->GetSelectedModulationSetIndex();
    // The count is added before taking the remainder because -1 % 3 is -1 in C++: with 3 sets,
    // index 0 gives (0 + 3 - 1) % 3 = 2. No selection needs its own case, as -1 would give 1 by
    // the formula instead of the last set, 2.
    generator->SelectModulationSet(selected < 0 ? count - 1 : (selected + count - 1) % count);
    ScrollToSelectedSet();
  }
}

// Null when no set is selected, so callers have to check.
TFilterDeviceContainer* TSampleModulationMatrixView::CommandedChain() const { return SelectedSet(); }

void TSampleModulationMatrixView::LoadSetPreset() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (TSampleModulationSet* set = SelectedSet()) {
    device_chain_content::LoadPresetWithDialog(*set, u"Load Modulation Set Preset");
  }
}

void TSampleModulationMatrixView::SaveSetPreset() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (TSampleModulationSet* set = SelectedSet()) {
    device_chain_content::SavePresetWithDialog(*set, u"Untitled Modulation Set", u"Save Modulation Set Preset");
  }
}

TContextMenuEntries TSampleModulationMatrixView::SetRowMenuEntries() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TWeakPtr<TSampleModulationMatrixView> self(this);
  // The helper refers to self only while this method runs, but each menu action copies it, as the
  // actions are used after the method has returned. The last argument starts a new group, which
  // gives three: devices, sets and presets.
  const auto entry = [&self](const char16_t* text, void (TSampleModulationMatrixView::*operation)(),
                             bool beginsGroup) {
    return TMenuEntry::Named(text,
                             [self, operation] {
                               if (TSampleModulationMatrixView* matrix = self.Get()) {
                                 (matrix->*operation)();
                               }
                             },
                             beginsGroup);
  };
  TContextMenuEntries entries;
  entries.push_back(entry(u"Cut All Devices", &TSampleModulationMatrixView::CutAllDevices, false));
  entries.push_back(entry(u"Copy All Devices", &TSampleModulationMatrixView::CopyAllDevices, false));
  entries.push_back(entry(u"Paste All Devices", &TSampleModulationMatrixView::PasteAllDevices, false));
  // Applies to the entry added last, so it has to stay directly after the paste entry.
  entries.back()->SetEnabledQuery([self] {
    const TSampleModulationMatrixView* matrix = self.Get();
    return matrix && matrix->CanPasteAllDevices();
  });
  entries.push_back(entry(u"Delete All Devices", &TSampleModulationMatrixView::DeleteAllDevices, false));
  entries.push_back(entry(u"Insert New Set", &TSampleModulationMatrixView::InsertNewSet, true));
  entries.push_back(entry(u"Delete Set", &TSampleModulationMatrixView::DeleteSelectedSet, false));
  entries.push_back(entry(u"Duplicate Set", &TSampleModulationMatrixView::DuplicateSelectedSet, false));
  entries.push_back(entry(u"Load...", &TSampleModulationMatrixView::LoadSetPreset, true));
  entries.push_back(entry(u"Save As...", &TSampleModulationMatrixView::SaveSetPreset, false));
  return entries;
}

void TSampleModulationMatrixView::ShowSetRowMenu(TView& row, const TPointT<int>& at) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The entries act on the selected set at the time one is picked, not on the row passed in, which
  // only serves to place the menu. The row's set therefore has to be the selected one by then.
  if (mOpenMenu) {
    mOpenMenu(row, SetRowMenuEntries(), at);
  }
}
