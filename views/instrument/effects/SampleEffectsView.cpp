/*
 * Shows the device editor of the selected instrument's selected FX chain beside a device list of
 * adjustable width. The page keeps one list view per instrument, and each of those keeps one place
 * per chain; both follow the song through the document lists' added, removed and swapped
 * notifications. An update runs downwards: the page first updates the selected instrument's list
 * view, then takes the editor that view shows, links it with the shared device list and passes the
 * focus on. Editors are made lazily, so a place may have none yet. The list's width lives in the
 * view preferences, and the layout is read back from there.
 */
#include "views/instrument/effects/SampleEffectsView.h"

#include "app/graphics/surface/Surface.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentList.h"
#include "document/DocumentRoot.h"
#include "document/Observable.h"
#include "gui/core/FocusRootView.h"
#include "gui/core/layout/DynamicLayoutView.h"
#include "gui/core/layout/SizePolicy.h"
#include "gui/skin/DrawingRoutines.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/ResizeSeparator.h"
#include "gui/widgets/statics/SwitchableView.h"
#include "hosting/host/AudioPluginHostPrefs.h"
#include "model/devices/FilterDevice.h"
#include "model/devices/FilterDeviceFactory.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/SampleFilterDeviceChain.h"
#include "model/song/KorvaneSong.h"
#include "views/common/SampleDeviceChainViews.h"
#include "views/devices/chain/FilterDeviceChainContentView.h"
#include "views/devices/chain/FilterDeviceListPopup.h"
#include "views/prefs/KorvaneSongViewsPrefs.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int kSampleEffectsEditorMinimumHeight = 144;

void SampleEffectsPolicy(TView& view, TLengthPolicy* horizontal, TLengthPolicy* vertical) {
  view.SetLengthPolicies(horizontal, vertical);
}

TLengthPolicy* SampleEffectsFlexible(int minimum = 0) { return new TDynamicLength(minimum, -1); }

// The list's three events, each with the element or the two indices it concerns.
template <class T>
std::vector<TObservable*> ListObservables(TDocumentList<T>& list) {
  // Adding and removing notifiers both loop over this one set, so a registration always has its
  // matching removal. The pointers belong to the list and are good only as long as it lives.
  return {&list.AddedObservable(), &list.RemovedObservable(), &list.SwappedObservable()};
}

// Follows a change of a document list of TNode elements in the views kept one per element, in
// the list's order, inside their switch: a swap swaps the two views (`swapped` tells the
// switch), a removal drops the element's view, an insertion makes one (`insert`, at the
// element's index). `nodeOf` names a view's element.
template <class TNode, class TItemView, class TNodeOf, class TSwapped, class TInsert>
void FollowListChange(TObservable* sender, std::vector<TPtr<TItemView>>& views, TNodeOf nodeOf,
                      TSwitchableView& switcher, TSwapped swapped, TInsert insert) {
  // Taken before any change, so it bounds the indices of a swap, which leaves the number of views
  // as it is.
  const int count = int(views.size());
  if (const auto* swap = dynamic_cast<const TDocumentListElementsSwappedObservable*>(sender)) {
    const int first = swap->FirstIndex();
    const int second = swap->SecondIndex();
    if (first >= 0 && second >= 0 && first < count && second < count) {
      // Runs before the vector is changed, so the first argument is still the view that stood at
      // the first index.
      swapped(*views[size_t(first)], *views[size_t(second)]);
      std::swap(views[size_t(first)], views[size_t(second)]);
    }
  } else if (const auto* event = dynamic_cast<const TDocumentListElementEvent*>(sender)) {
    // Null when the event's node is of another type. Such an event can never insert a view.
    auto* node = dynamic_cast<TNode*>(event->Node());
    const auto found = std::find_if(views.begin(), views.end(), [node, nodeOf](const TPtr<TItemView>& view) {
      return nodeOf(*view) == node;
    });
    // Whether the element came or went is told by the views, not by the event's type: an element
    // that already has a view is taken as removed, one without a view as added.
    if (found != views.end()) {
      // This reference keeps the view alive between leaving the vector and leaving the switch;
      // without it the erase could destroy the view while the switch still shows it.
      const TPtr<TItemView> gone = *found;
      views.erase(found);
      switcher.RemoveView(gone.Get());
    } else if (node) {
      insert(node, event->Index());
    }
  }
}

// A width of 0 stands for a collapsed list, so callers must treat it as a state and not as a size.
// Without preferences the list is open at 200.
int SampleEffectsStoredListWidth() {
  const TKorvaneSongViewsPrefs* prefs = TKorvaneSongViewsPrefs::Instance();
  return prefs ? prefs->mSampleEffectsListWidth.Value() : 200;
}

}  // namespace

// ---- TSampleEffectChainView

TSampleEffectChainView::TSampleEffectChainView(TSampleFilterDeviceChain* chain, TSampleEffectsView* page)
    : TFilterDeviceChainView(chain), mPage(page) {
  Content()->SetTitle(ExpandProductPlaceholders(TString(u"DSP Chain")));
  Content()->SetSpacing(TSampleEffectsView::kDeviceSpacing);
}

// ---- TSampleEffectChainListView

TSampleEffectChainListView::TSampleEffectChainListView(TKorvaneInstrument* instrument, TSampleEffectsView* page)
    : mInstrument(instrument), mPage(page), mRow(new TDynamicRowLayoutView()), mSwitch(new TSwitchableView()) {
  mRow->SetSpacing(4);
  SampleEffectsPolicy(*mSwitch, SampleEffectsFlexible(), SampleEffectsFlexible());
  mRow->InsertChild(mSwitch.Get(), 0);
  InsertChild(mRow.Get(), 0);
  if (instrument) {
    // The chains that already exist get their places before the notifiers are added; from then on
    // the notifications alone keep the places in the chains' order. No editor is made in this
    // loop.
    TDocumentList<TSampleFilterDeviceChain>& chains = instrument->SampleGenerator().DeviceChains();
    mEditors.reserve(size_t(chains.Count()));
    for (int index = 0; index < chains.Count(); ++index) {
      InsertPlace(chains.At(index), index);
    }
    for (TObservable* observable : ListObservables(chains)) {
      observable->AddNotifier(this, &TSampleEffectChainListView::OnChainListChanged, TObservable::kDeliverDirect);
    }
  }
  OnUpdate();
}

// The notifiers can only be removed through the instrument's own chain list, so there is nothing
// to do once the instrument is gone.
TSampleEffectChainListView::~TSampleEffectChainListView() {
  if (TKorvaneInstrument* instrument = mInstrument.Get()) {
    for (TObservable* observable : ListObservables(instrument->SampleGenerator().DeviceChains())) {
      observable->RemoveNotifier(this, &TSampleEffectChainListView::OnChainListChanged);
    }
  }
}

void TSampleEffectChainListView::InsertPlace(TSampleFilterDeviceChain* chain, int index) {
  // An index outside the range lands at the nearer end: with 3 places, 5 becomes 3 and appends,
  // while -1 becomes 0 and puts the place in front.
  index = std::clamp(index, 0, int(mEditors.size()));
  mEditors.insert(mEditors.begin() + index, TEditorPlace{chain, nullptr});
}

// Makes the chain's editor on the first call and returns the same one afterwards. The result is
// null for an index out of range, and for a place whose chain is gone before an editor was made;
// an editor that exists is returned either way.
TSampleEffectChainView* TSampleEffectChainListView::Editor(int index) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (index < 0 || index >= EditorCount()) {
    return nullptr;
  }
  TEditorPlace& place = mEditors[size_t(index)];
  TSampleFilterDeviceChain* chain = place.mChain.Get();
  if (!place.mEditor && chain) {
    place.mEditor = new TSampleEffectChainView(chain, mPage.Get());
    SampleEffectsPolicy(*place.mEditor, SampleEffectsFlexible(), SampleEffectsFlexible());
    // The switch's order does not matter: it shows the editor it is given.
    mSwitch->InsertView(place.mEditor.Get(), -1);
  }
  return place.mEditor.Get();
}

// Can be lower than EditorCount(), since a chain that was never shown has a place without an
// editor.
int TSampleEffectChainListView::MadeEditorCount() const {
  return int(std::count_if(mEditors.begin(), mEditors.end(),
                           [](const TEditorPlace& place) { return place.mEditor.Get() != nullptr; }));
}

// Being visible in the tree is not enough: the page must also have a main frame, so a page that is
// not in a window makes no editors on update.
bool TSampleEffectChainListView::PageIsShown() const {
  const TSampleEffectsView* page = mPage.Get();
  return page && page->MainFrame() && page->IsVisibleInTree();
}

void TSampleEffectChainListView::OnChainListChanged(TObservable* sender, int code) {
  // The places are matched against the list as it is after the change, so the other notification
  // codes are ignored.
  if (code != TObservable::kDidChange) {
    return;
  }
  const int count = EditorCount();
  if (const auto* swap = dynamic_cast<const TDocumentListElementsSwappedObservable*>(sender)) {
    const int first = swap->FirstIndex();
    const int second = swap->SecondIndex();
    if (first >= 0 && second >= 0 && first < count && second < count) {
      // The whole place moves, so a chain keeps the editor it already has, and the switch needs no
      // change.
      std::swap(mEditors[size_t(first)], mEditors[size_t(second)]);
    }
  } else if (const auto* event = dynamic_cast<const TDocumentListElementEvent*>(sender)) {
    auto* chain = dynamic_cast<TSampleFilterDeviceChain*>(event->Node());
    const auto found = std::find_if(mEditors.begin(), mEditors.end(), [chain](const TEditorPlace& place) {
      return place.mChain.Get() == chain;
    });
    if (found != mEditors.end()) {
      // Holds the editor past the erase so that the switch can still be told to let go of it. It
      // is null when the chain was never shown, and the switch then knows nothing of it.
      const TPtr<TSampleEffectChainView> gone = found->mEditor;
      mEditors.erase(found);
      if (gone) {
        mSwitch->RemoveView(gone.Get());
      }
    } else if (chain) {
      InsertPlace(chain, event->Index());
    }
  }
  // Needed even if the selected index stays the same, because it can now name another chain: when
  // A is removed from A, B, C, index 1 changes from B to C.
  OnUpdate();
}

TSampleEffectChainView* TSampleEffectChainListView::ShownEditor() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // OnUpdate only hides the switch when no chain is selected and leaves its current view in place,
  // so without this test the editor of a chain that is no longer selected would be returned.
  if (!mSwitch->IsVisible()) {
    return nullptr;
  }
  for (const TEditorPlace& place : mEditors) {
    if (place.mEditor && place.mEditor.Get() == mSwitch->CurrentView()) {
      return place.mEditor.Get();
    }
  }
  return nullptr;
}

void TSampleEffectChainListView::OnUpdate() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TKorvaneInstrument* instrument = mInstrument.Get();
  // Without an instrument this is -1, which takes the same path as having no selected chain. The
  // upper bound matters too, as the model's index may be ahead of the places kept here.
  const int selected = instrument ? instrument->SampleGenerator().GetSelectedDeviceChainIndex() : -1;
  if (selected < 0 || selected >= EditorCount()) {
    mSwitch->SetVisible(false);
    return;
  }
  mSwitch->SetVisible(true);
  // Made when it first shows: a hidden page makes none.
  TSampleEffectChainView* editor = mEditors[size_t(selected)].mEditor.Get();
  if (!editor && PageIsShown()) {
    editor = Editor(selected);
  }
  // The editor is still null when the chain was never shown and the page is hidden. ShownEditor()
  // then finds none, and a later update with the page showing makes it.
  mSwitch->ShowView(editor);
}

void TSampleEffectChainListView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mRow->SetPosition(0, 0);
  mRow->SetSize(Width(), Height());
}

// ---- TSampleEffectsView

TSampleEffectsView::TSampleEffectsView(TKorvaneSong* song)
    : mSong(song),
      mPageRow(new TDynamicRowLayoutView()),
      mListPanel(new TDynamicRowLayoutView()),
      mSwitch(new TSwitchableView()) {
  mPageRow->SetVerticalAlignment(0);
  InsertChild(mPageRow.Get(), 0);

  TAudioPluginHostPrefs* hostPrefs = TAudioPluginHostPrefs::Instance();
  mListPanel->SetMargins(4, 4, 4, 4);
  mListPanel->SetBackgroundStyle(2);
  // The preferences may be missing, in which case the list gets null instead of the two settings.
  mDeviceList = new TFilterDeviceListView(TString(u"Audio/Effects"),
                                          hostPrefs ? &hostPrefs->mShowShortPluginFxNames : nullptr,
                                          hostPrefs ? &hostPrefs->mShowHiddenPluginFx : nullptr,
                                          &OpenFilterDeviceListPopup);
  mDeviceList->mMenuName = TString(u"DSP Chain List");
  mDeviceList->SetDescriptionFilter(
      [](const TDeviceDescription& description) { return IsSampleFxChainDevice(description); });
  mDeviceList->mActivationHandler = [this](const TFilterDeviceListView::TDeviceSelection& chosen) {
    InsertListDevice(chosen);
  };
  SampleEffectsPolicy(*mDeviceList, SampleEffectsFlexible(), SampleEffectsFlexible());
  mListPanel->InsertChild(mDeviceList.Get(), 0);
  mPageRow->InsertChild(mListPanel.Get(), mPageRow->ChildCount());

  // The starting style follows the same rule as ApplyListWidth, 4 for an open list and 2 for a
  // collapsed one, so the call below finds no change of style and does not invalidate the
  // separator.
  const int listWidth = SampleEffectsStoredListWidth();
  mSeparator = new TResizeSeparator(1, listWidth != 0 ? 4 : 2);
  SampleEffectsPolicy(*mSeparator, new TFixedLength(kSeparatorWidth), SampleEffectsFlexible());
  mSeparator->mOnDrag = [this](int delta, int, int) { ResizeList(delta); };
  mPageRow->InsertChild(mSeparator.Get(), mPageRow->ChildCount());
  // Must come after the separator is made, because it reads and sets the separator's style.
  ApplyListWidth();

  SampleEffectsPolicy(*mSwitch, SampleEffectsFlexible(), SampleEffectsFlexible(kSampleEffectsEditorMinimumHeight));
  mPageRow->InsertChild(mSwitch.Get(), mPageRow->ChildCount());
  // Measured once the list panel, separator and switch are all in the row, so that the page starts
  // at a size that takes in all three.
  const TPointT<int> size = mPageRow->ContentSize();
  mPageRow->SetSize(size.mX, size.mY);
  SetSize(size.mX, size.mY);

  if (song) {
    TDocumentList<TKorvaneInstrument>& instruments = song->Instruments();
    for (int index = 0; index < instruments.Count(); ++index) {
      InsertList(instruments.At(index), index);
    }
    for (TObservable* observable : ListObservables(instruments)) {
      observable->AddNotifier(this, &TSampleEffectsView::OnInstrumentListChanged, TObservable::kDeliverDirect);
    }
  }
  mPageRow->SetVisible(HasSelectedChain());
  OnUpdate();
}

TSampleEffectsView::~TSampleEffectsView() {
  // Both handlers capture this page as a plain pointer. Clearing them keeps a widget that
  // something else still holds from calling into a destroyed page.
  mDeviceList->mActivationHandler = nullptr;
  mSeparator->mOnDrag = nullptr;
  if (mSong) {
    for (TObservable* observable : ListObservables(mSong->Instruments())) {
      observable->RemoveNotifier(this, &TSampleEffectsView::OnInstrumentListChanged);
    }
  }
}

void TSampleEffectsView::InsertList(TKorvaneInstrument* instrument, int index) {
  const TPtr<TSampleEffectChainListView> list(new TSampleEffectChainListView(instrument, this));
  SampleEffectsPolicy(*list, SampleEffectsFlexible(), SampleEffectsFlexible());
  // Keeps mLists in the song's instrument order, while the switch just gets the view appended, as
  // it is told which list to show and not at which index.
  index = std::clamp(index, 0, int(mLists.size()));
  mLists.insert(mLists.begin() + index, list);
  mSwitch->InsertView(list.Get(), -1);
}

void TSampleEffectsView::OnInstrumentListChanged(TObservable* sender, int code) {
  if (code != TObservable::kDidChange) {
    return;
  }
  // The shown list is found by its instrument, so the switch need not follow the order.
  FollowListChange<TKorvaneInstrument>(
      sender, mLists, [](const TSampleEffectChainListView& list) { return list.Instrument(); }, *mSwitch,
      [](TSampleEffectChainListView&, TSampleEffectChainListView&) {},
      [this](TKorvaneInstrument* instrument, int index) { InsertList(instrument, index); });
  OnUpdate();
}

// Searches by instrument instead of using the song's index, so the result stays right while the
// lists are being reordered. Null without a song or a selected instrument, or when that instrument
// has no list here.
TSampleEffectChainListView* TSampleEffectsView::SelectedInstrumentList() const {
  const TKorvaneInstrument* instrument = mSong ? mSong->SelectedInstrument() : nullptr;
  for (const TPtr<TSampleEffectChainListView>& list : mLists) {
    if (instrument && list->Instrument() == instrument) {
      return list.Get();
    }
  }
  return nullptr;
}

bool TSampleEffectsView::HasSelectedChain() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TKorvaneInstrument* instrument = mSong ? mSong->SelectedInstrument() : nullptr;
  return instrument && instrument->SampleGenerator().GetSelectedDeviceChain() != nullptr;
}

void TSampleEffectsView::OnUpdate() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mPageRow->SetVisible(HasSelectedChain());
  TSampleEffectChainListView* shown = nullptr;
  // Looks the current view up among the lists still kept, so a list that was just removed counts
  // as none shown and the comparison below sees a change.
  for (const TPtr<TSampleEffectChainListView>& list : mLists) {
    if (list.Get() == mSwitch->CurrentView()) {
      shown = list.Get();
    }
  }
  TSampleEffectChainListView* wanted = SelectedInstrumentList();
  TSampleEffectChainView* previous = mShownEditor.Get();
  // Before the list switches: a hidden editor loses the focus.
  const bool hadFocus = previous && previous->HasFocus();
  // The list has to update before it is asked for its editor: this call may make the editor or
  // switch to another one.
  if (wanted) {
    wanted->OnUpdate();
  }
  TSampleEffectChainView* next = wanted ? wanted->ShownEditor() : nullptr;
  // Both must be unchanged: another chain of the same instrument changes only the editor, and
  // another instrument without a shown editor changes only the list. Returning here keeps ordinary
  // updates from linking the device list again.
  if (shown == wanted && previous == next) {
    return;
  }
  mSwitch->ShowView(wanted);
  mShownEditor = next;
  // The link is set in both directions, since the editor and the one shared device list each need
  // to know the other. Without a next editor the device list keeps its earlier link, but
  // InsertListDevice goes by mShownEditor and so inserts nothing.
  if (next) {
    next->SetDeviceList(mDeviceList.Get(), mDeviceList->Path());
    mDeviceList->SetLinkedChainView(next);
    // Moves the focus along only if the previous editor had it, so a change of chain does not take
    // the focus from another view.
    if (hadFocus) {
      next->SetFocus(true);
    }
  }
}

void TSampleEffectsView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mPageRow->SetPosition(0, 0);
  mPageRow->SetSize(Width(), Height());
}

// The text appears in one case only: the instrument has chains but none is selected, for example 2
// chains and no selected one. With a selected chain the page row covers the view instead.
void TSampleEffectsView::Draw(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (HasSelectedChain()) {
    return;
  }
  const TKorvaneInstrument* instrument = mSong ? mSong->SelectedInstrument() : nullptr;
  if (!instrument || instrument->SampleGenerator().GetDeviceChainCount() == 0) {
    // The mixer shows its own empty state.
    return;
  }
  DrawTextInRect(port, AbsoluteRect(), ExpandProductPlaceholders(TString(u"No Sample FX chain assigned or selected.")),
                 2, SampleDeviceChainSkinColour(&TSkinColors::mBody_Font), 0);
}

void TSampleEffectsView::BringDeviceIntoView(TFilterDevice* device) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Refreshing comes before the lookup, because the caller may have just selected another chain
  // whose editor is not shown yet. With a null device the refresh is all that happens.
  RefreshLinkedValues();
  TSampleEffectChainListView* list = SelectedInstrumentList();
  TSampleEffectChainView* editor = list ? list->ShownEditor() : nullptr;
  if (editor && device) {
    editor->Content()->ScrollDeviceIntoView(device, true);
  }
}

std::vector<TFocusRootView*> TSampleEffectsView::GetFocusViews() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TSampleEffectChainView* editor = mShownEditor.Get();
  // Without an editor the device list is left out as well, since it has no chain to insert into.
  if (!editor) {
    return {};
  }
  return {mDeviceList.Get(), editor};
}

// Brings the panel and separator in line with the stored width. A collapsed list is hidden rather
// than given a width of 0, and the separator stays visible so that it can be dragged open again.
void TSampleEffectsView::ApplyListWidth() {
  const int width = SampleEffectsStoredListWidth();
  const int oldStyle = mSeparator->Style();
  if (width != 0) {
    SampleEffectsPolicy(*mListPanel, new TFixedLength(width), SampleEffectsFlexible());
    mListPanel->SetVisible(true);
    mSeparator->SetStyle(4);
  } else {
    mListPanel->SetVisible(false);
    mSeparator->SetStyle(2);
  }
  // The style changes only between open and collapsed, so dragging from 200 to 210 does not
  // invalidate the separator here.
  if (oldStyle != mSeparator->Style()) {
    mSeparator->Invalidate();
  }
}

void TSampleEffectsView::ResizeList(int delta) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TKorvaneSongViewsPrefs* prefs = TKorvaneSongViewsPrefs::Instance();
  if (!prefs) {
    return;
  }
  const int stored = prefs->mSampleEffectsListWidth.Value();
  // The delta is added to the stored width, not to a width remembered from the start of the drag,
  // so each call continues from what the previous one stored.
  const int wanted = std::clamp(stored + delta, 0, kMaximumListWidth);
  if (wanted == stored) {
    return;
  }
  // A shown list collapses below the minimum; a collapsed one opens at it.
  const bool shown = mDeviceList->IsVisibleInTree();
  // From an open list at 200, a delta of -250 is clamped to 0 and collapses it. From a collapsed
  // list, a delta of 3 gives 3, which opens it at kMinimumListWidth straight away; a delta of -3
  // is clamped to 0, equals the stored value and has already returned above.
  const int width = shown ? (wanted >= kMinimumListWidth ? wanted : 0) : (wanted > 0 ? kMinimumListWidth : 0);
  // Stored first, because ApplyListWidth takes the width from the preferences and not from an
  // argument.
  prefs->mSampleEffectsListWidth.SetValue(width);
  ApplyListWidth();
}

void TSampleEffectsView::InsertListDevice(const TFilterDeviceListView::TDeviceSelection& selection) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TSampleEffectChainView* editor = mShownEditor.Get();
  // The target is the chain of the editor on show, so the device goes where the user sees it.
  // Without an editor, or with a chain of another type, nothing is inserted.
  auto* chain = editor ? dynamic_cast<TSampleFilterDeviceChain*>(editor->Chain()) : nullptr;
  TFilterDeviceFactory* factory = TFilterDeviceFactory::Instance();
  if (!chain || !factory) {
    return;
  }
  const TPtr<TFilterDevice> device =
      factory->CreateDevice(selection.mDescription.mDevicePath, selection.mDescription.mDeviceName, false);
  // The factory may return nothing, and the chain may refuse the device. A refused device is
  // released with the local reference, before the chain has been touched.
  if (!device || !chain->AcceptsDevice(device.Get())) {
    return;
  }
  // The device count as index means behind the last device, so index 3 in a chain of 3. Scrolling
  // has to follow, as the device is not part of the content until it is inserted.
  editor->InsertNewDevice(device.Get(), selection.mPreset, chain->DeviceCount());
  editor->Content()->ScrollDeviceIntoView(device.Get(), true);
}
