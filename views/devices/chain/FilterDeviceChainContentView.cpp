/*
 * Keeps a horizontal row of device views in step with a chain's device list, and turns drags,
 * drops and right clicks over the row into chain edits. List events insert, remove or swap single
 * views, and such a change ends in Relayout, which sets positions, visibility and the row's own
 * size. The drag handlers and the drag timer store a drop index, which Relayout reads to open a
 * gap for the insertion bar. A drop or a chosen favourite edits the chain, directly or through the
 * owner, and the views follow through the list's events. Child order, mDeviceViews order and chain
 * order therefore have to agree.
 */
#include "views/devices/chain/FilterDeviceChainContentView.h"

#include "app/application/MenuEntry.h"
#include "app/graphics/port/GraphPortPrefs.h"
#include "base/files/Path.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentListEvents.h"
#include "document/DocumentRoot.h"
#include "gui/core/GuiInputState.h"
#include "gui/core/MainFrameView.h"
#include "gui/skin/Skin.h"
#include "gui/skin/SkinColors.h"
#include "model/devices/FilterDevice.h"
#include "model/devices/FilterDeviceContainer.h"
#include "model/devices/FilterDeviceFactory.h"
#include "model/hooks/ApplicationClipboard.h"
#include "views/browser/FileListView.h"
#include "views/devices/FilterDeviceDragContents.h"
#include "views/devices/FilterDeviceView.h"
#include "views/devices/FilterDeviceViewFactory.h"

#include <algorithm>

// Relayout uses the indicator without a null check, so it is made here, before the other
// constructor lays anything out. Device views are later inserted at child positions 0 to n-1,
// which keeps the indicator behind them and lets a device view's index serve as its child index.
TFilterDeviceChainContentView::TFilterDeviceChainContentView() : mTitle(u"Device Chain") {
  mDropIndicator = new TFilterDeviceDragDestView(kDropIndicatorWidth, kDropIndicatorHeight);
  InsertChild(mDropIndicator.Get(), ChildCount());
}

// The owner may be null, the chain may not: its list is used at once. Delegating first guarantees
// that the drop indicator exists when InsertDeviceView and Relayout run below.
TFilterDeviceChainContentView::TFilterDeviceChainContentView(TFilterDeviceChainContentOwner* owner,
                                                             TFilterDeviceContainer* chain)
    : TFilterDeviceChainContentView() {
  mOwner = owner;
  // Weak companion of the raw owner pointer: OnDrop looks at it first and passes nothing on once
  // the owner object is gone.
  mOwnerObject = owner ? owner->ContentOwnerObject() : nullptr;
  mChain = chain;
  TDocumentList<TFilterDevice>& devices = chain->Devices();
  devices.AddedObservable().AddNotifier(this, &TFilterDeviceChainContentView::OnDeviceAdded);
  devices.RemovedObservable().AddNotifier(this, &TFilterDeviceChainContentView::OnDeviceRemoved);
  devices.SwappedObservable().AddNotifier(this, &TFilterDeviceChainContentView::OnDevicesSwapped);
  // Devices already in the chain sent their added events before this view listened, so their views
  // are made by hand. A device the view factory has no view for is skipped, and InsertDeviceView
  // clamps the index of those after it: with no view for device 1, device 2 lands at view index 1.
  if (TFilterDeviceViewFactory* factory = TFilterDeviceViewFactory::Instance()) {
    for (int i = 0; i < chain->DeviceCount(); ++i) {
      if (const TPtr<TFilterDeviceView> view = factory->CreateView(chain->GetDevice(i))) {
        InsertDeviceView(view.Get(), i);
      }
    }
  }
  // Puts the views in their final places without sliding. It is also the one layout an empty chain
  // gets here, and so what gives such a row its size.
  Relayout(false);
  StartTimer(kDragScrollTimerMilliseconds);
}

// Undoes the three registrations of the constructor with the same method pointers. The chain is
// reference counted and may outlive this view, so a notifier left behind would call into a
// destroyed object. A content made without chain has none to remove.
TFilterDeviceChainContentView::~TFilterDeviceChainContentView() {
  StopTimer();
  if (mChain) {
    TDocumentList<TFilterDevice>& devices = mChain->Devices();
    devices.AddedObservable().RemoveNotifier(this, &TFilterDeviceChainContentView::OnDeviceAdded);
    devices.RemovedObservable().RemoveNotifier(this, &TFilterDeviceChainContentView::OnDeviceRemoved);
    devices.SwappedObservable().RemoveNotifier(this, &TFilterDeviceChainContentView::OnDevicesSwapped);
  }
}

namespace {

// Null counts as no device content, so callers may pass the current drag unchecked.
bool IsDeviceContent(const TDragContent* content) {
  return content && (content->ContentType() == TExistingFilterDeviceDragContent::ContentTypeName() ||
                     content->ContentType() == TNewFilterDeviceDragContent::ContentTypeName());
}

// Gives the device for both kinds of device drag, and null for other content or for null, since
// dynamic_cast of a null pointer yields null.
TFilterDevice* PayloadDevice(TDragContent* content) {
  if (auto* existing = dynamic_cast<TExistingFilterDeviceDragContent*>(content)) {
    return existing->Device();
  }
  if (auto* created = dynamic_cast<TNewFilterDeviceDragContent*>(content)) {
    return created->Device();
  }
  return nullptr;
}

// A view may be visible itself and still not show because an ancestor is hidden, so the walk goes
// up to the root and starts with the view itself.
bool IsHiddenInTree(const TView& view) {
  for (const TView* each = &view; each; each = each->Parent()) {
    if (!each->IsVisible()) {
      return true;
    }
  }
  return false;
}

// One matching path is enough; an empty path list matches nothing.
bool AnyMatches(const std::vector<TString>& paths, const TStringDeque& patterns) {
  return std::any_of(paths.begin(), paths.end(),
                     [&patterns](const TString& path) { return MatchesFilePatterns(path, patterns); });
}

}  // namespace

void TFilterDeviceChainContentView::ShowContextMenu(TFilterDeviceView* deviceView, const TPointT<int>& point) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (deviceView) {
    deviceView->ShowContextMenu(point, ChainMenuEntries());
  }
}

// ---- the chain's menu

TView* TFilterDeviceChainContentView::DeviceViewAt(const TPointT<int>& point) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Tests the left and top edges alone, so a point in the gap to the right of a view still counts
  // for that view. With views 100 wide at 4 and 112, a point at 108 lies past the first view but
  // before the second, and the first is returned.
  const auto startsBefore = [&point](const TView& view) {
    const TRectT<int> rect = view.AbsoluteRect();
    return view.IsVisible() && rect.mX <= point.mX && rect.mY <= point.mY;
  };
  if (mPostView && startsBefore(*mPostView)) {
    return mPostView.Get();
  }
  // From right to left, because views further left also start before the point; the first hit is
  // the nearest one.
  for (auto it = mDeviceViews.rbegin(); it != mDeviceViews.rend(); ++it) {
    TFilterDeviceView& view = **it;
    // The mixer's own view is passed over. With nothing else to the left of the point the result
    // is null, and the caller leaves the selection as it was.
    if (mChain && mChain->IsMixerDevice(view.Device())) {
      continue;
    }
    if (startsBefore(view)) {
      return &view;
    }
  }
  return nullptr;
}

// Rebuilds the list that the menu entries index by position. Without a factory, an owner or a
// linked device list it stays empty, and ChainMenuEntries then leaves out the favourites entry.
void TFilterDeviceChainContentView::CollectFavoriteEntries() {
  mFavoriteEntries.clear();
  TFilterDeviceFactory* factory = TFilterDeviceFactory::Instance();
  if (!factory || !mOwner || !mOwner->DeviceList()) {
    return;
  }
  for (const TDeviceDescription& description : factory->GetDevices(mOwner->DeviceListPath())) {
    // Device and presets are judged separately: a favourite device with two favourite presets
    // gives three entries, and a device that is no favourite itself can still contribute its
    // presets.
    if (description.mIsFavorite) {
      mFavoriteEntries.push_back({description.mFavoriteDisplayName, description, {}});
    }
    for (const TDeviceKey& preset : description.mFavoritePresets) {
      mFavoriteEntries.push_back({description.mShortDisplayName + TString(u" > ") + preset.mFirst, description,
                                  {preset.mFirst, preset.mSecond}});
    }
  }
}

// The owner binds the entry to its command. Without owner the entry has an empty function but the
// same caption, grouping and enabled state, so the menu keeps its shape.
TPtr<TMenuEntry> TFilterDeviceChainContentView::ChainCommand(const char16_t* caption, const char16_t* bindingName,
                                                             bool beginsGroup, bool enabled) const {
  if (mOwner) {
    return mOwner->ChainCommandEntry(caption, bindingName, beginsGroup, enabled);
  }
  const TPtr<TMenuEntry> entry(new TMenuEntry(TKeyBindingFunction(nullptr)));
  entry->mName = ExpandProductPlaceholders(TString(caption));
  entry->mBeginsGroup = beginsGroup;
  entry->mIsEnabled = enabled;
  return entry;
}

TContextMenuEntries TFilterDeviceChainContentView::ChainMenuEntries() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TContextMenuEntries entries;
  if (!mChain) {
    return entries;
  }
  // Has to run before the entries are made, since they store positions in the freshly built list.
  CollectFavoriteEntries();
  if (!mFavoriteEntries.empty()) {
    TContextMenuEntries favorites;
    // A menu can outlive this view. The entries hold a weak reference, so they neither keep the
    // view alive nor call into it after its end.
    const TWeakPtr<TFilterDeviceChainContentView> weakThis(this);
    for (size_t i = 0; i < mFavoriteEntries.size(); ++i) {
      // Captures the position and not the favourite itself. It is valid until the next menu
      // rebuilds the list; InsertFavoriteDevice checks the range again.
      const int position = static_cast<int>(i);
      TPtr<TMenuEntry> entry(new TMenuEntry([weakThis, position] {
        if (TFilterDeviceChainContentView* content = weakThis.Get()) {
          content->InsertFavoriteDevice(position);
        }
      }));
      entry->mName = ExpandProductPlaceholders(mFavoriteEntries[i].mText);
      favorites.push_back(entry);
    }
    TPtr<TMenuEntry> add(new TMenuEntry(TMenuEntry::GroupByPath(favorites, TString(u":"))));
    add->mName = ExpandProductPlaceholders(TString(u"Add Favorites"));
    add->mBeginsGroup = true;
    entries.push_back(add);
  }
  const bool hasDevices = !mChain->IsEmpty();
  const TApplicationClipboard* chainClipboard = mChain->ChainClipboard();
  // Paste and Append depend on the chain clipboard, Cut, Copy, Delete and Save As on the chain
  // having devices; Load is enabled even for an empty chain. A missing clipboard counts as an
  // empty one.
  const bool canPaste = chainClipboard && chainClipboard->HasContent();
  TContextMenuEntries chainEntries{
      ChainCommand(u"Cut", u"Cut Device Chain", false, hasDevices),
      ChainCommand(u"Copy", u"Copy Device Chain", false, hasDevices),
      ChainCommand(u"Paste", u"Paste Device Chain", false, canPaste),
      ChainCommand(u"Append", u"Append Device Chain", false, canPaste),
      ChainCommand(u"Delete", u"Delete Device Chain", false, hasDevices),
  };
  if (mChain->CanCombineIntoRodudi()) {
    chainEntries.push_back(ChainCommand(u"Combine into Rodudi", u"Combine Devices into Rodudi", true,
                                                hasDevices));
  }
  chainEntries.push_back(ChainCommand(u"Load...", u"Load DSP Chain", true, true));
  chainEntries.push_back(ChainCommand(u"Save As...", u"Save DSP Chain", false, hasDevices));
  TPtr<TMenuEntry> chainMenu(new TMenuEntry(chainEntries));
  chainMenu->mName = ExpandProductPlaceholders(mTitle);
  chainMenu->mBeginsGroup = true;
  entries.push_back(chainMenu);
  return entries;
}

void TFilterDeviceChainContentView::ShowContextMenu(const TPointT<int>& point) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mChain) {
    return;
  }
  // Selecting a device or opening a menu can run code that releases this view; the extra reference
  // holds it until the method returns.
  const TPtr<TFilterDeviceChainContentView> keep(this);
  if (TView* view = DeviceViewAt(point)) {
    // The post view stands for the mixer.
    if (auto* deviceView = dynamic_cast<TFilterDeviceView*>(view); deviceView && view != mPostView.Get()) {
      mChain->SelectDevice(deviceView->Device());
    } else if (mChain->HasMixerDevice()) {
      mChain->SelectDevice(mChain->GetDevice(0));
    }
  }
  TContextMenuEntries entries = ChainMenuEntries();
  // The selection decides which menu opens, not the hit itself. A click that hit no view therefore
  // opens the menu of the device selected before. With no selection (-1), or a selected device
  // without a view, the chain's own menu follows.
  const int selected = mChain->SelectedDeviceIndex();
  if (selected != -1) {
    if (TFilterDeviceView* view = FindDeviceView(mChain->GetDevice(selected))) {
      view->ShowContextMenu(point, entries);
      return;
    }
  }
  const TApplicationClipboard* deviceClipboard = mChain->DeviceClipboard();
  // This Paste takes from the device clipboard and stands first; the one inside the chain's
  // sub-menu takes from the chain clipboard.
  entries.insert(entries.begin(), ChainCommand(u"Paste", u"Paste Device", false,
                                                       deviceClipboard && deviceClipboard->HasContent()));
  entries.push_back(ChainCommand(u"Minimize All", u"Minimize All", true, true));
  entries.push_back(ChainCommand(u"Maximize All", u"Maximize All", false, true));
  if (mOwner) {
    mOwner->OpenContextMenu(this, ExpandProductPlaceholders(mTitle), point, entries);
  }
}

void TFilterDeviceChainContentView::InsertFavoriteDevice(int position) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mChain || position < 0 || position >= static_cast<int>(mFavoriteEntries.size())) {
    return;
  }
  // A copy, not a reference: should a new menu rebuild mFavoriteEntries while the device is made
  // and inserted, the entry stays valid.
  const TFavoriteEntry entry = mFavoriteEntries[static_cast<size_t>(position)];
  TFilterDeviceFactory* factory = TFilterDeviceFactory::Instance();
  const TPtr<TFilterDevice> device =
      factory ? factory->CreateDevice(entry.mDescription.mDevicePath, entry.mDescription.mDeviceName, false)
              : TPtr<TFilterDevice>();
  if (!device || !mChain->AcceptsDevice(device.Get())) {
    return;
  }
  // Opened after the checks, so a missing or refused device begins no step. The scope lasts to the
  // end of the method and takes in preset, insertion and selection.
  const TManeuverScope step(mChain->GetDocumentRoot());
  if (!entry.mPreset.IsEmpty()) {
    // Applied before the insertion, so the device enters the chain with its preset already set.
    device->ApplyPresetByName(entry.mPreset.mPresetName, entry.mPreset.mLibraryName);
  }
  const int selected = mChain->SelectedDeviceIndex();
  // With device 2 selected the new one goes to index 3; with none selected in a chain of five it
  // goes to index 5, the end.
  mChain->InsertDevice(device.Get(), selected == -1 ? mChain->DeviceCount() : selected + 1, true);
  mChain->SelectDevice(device.Get());
  // Comes after the insertion because it needs the device's view, which OnDeviceAdded makes;
  // without a view it does nothing.
  ScrollDeviceIntoView(device.Get(), false);
}

bool TFilterDeviceChainContentView::OnRightButtonUp(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // False leaves the click unhandled, true takes it. The post view is not in mDeviceViews, so a
  // click over it passes the loop below and reaches ShowContextMenu, which selects the mixer.
  if ((modifiers & kMouseAutoRepeat) || !mChain) {
    return false;
  }
  // Over a device view the view opens the menu itself.
  for (const TPtr<TFilterDeviceView>& view : mDeviceViews) {
    if (view->IsVisible() && view->AbsoluteRect().ContainsPoint({x, y})) {
      return false;
    }
  }
  ShowContextMenu(TPointT<int>{x, y});
  return true;
}

// ---- drops

TFilterDeviceChainContentView* TFilterDeviceChainContentView::InnermostChainContentAt(TView* view,
                                                                                     const TPointT<int>& point) {
  // A hidden view, or one that misses the point, cuts off its whole subtree, so chains inside
  // hidden device views are never found.
  if (!view || !view->IsVisible() || !view->AbsoluteRect().ContainsPoint(point)) {
    return nullptr;
  }
  // Last child first: where siblings overlap, the later one wins.
  for (int i = view->ChildCount() - 1; i >= 0; --i) {
    if (TFilterDeviceChainContentView* inner = InnermostChainContentAt(view->ChildAt(i), point)) {
      return inner;
    }
  }
  // The view itself comes after its children, which is what makes the result the innermost content
  // and not the outermost.
  return dynamic_cast<TFilterDeviceChainContentView*>(view);
}

std::pair<int, bool> TFilterDeviceChainContentView::DropPositionAt(int x, int y) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!ContainsPoint(x, y) || !mChain) {
    return {-1, false};
  }
  // View positions are relative to the content, so the window x is converted first: through the
  // scroller, which knows the scroll position, or by taking off the view's own absolute position.
  const int xc = Scroller() ? ContentXAt(x) : x - AbsolutePosition().mX;
  const int count = mChain->DeviceCount();
  int index = count;
  bool nested = false;
  // Walks left to right until a view's right edge is no longer passed. With views 100 wide at 4
  // and 112, x 40 gives index 0, x 60 (past the middle at 54) gives 1, the gap at 108 gives 1 and
  // x 300 gives 2.
  for (int j = 0; j < static_cast<int>(mDeviceViews.size()); ++j) {
    TFilterDeviceView& view = *mDeviceViews[static_cast<size_t>(j)];
    // Hidden views take no room and keep a stale position, so they must not take part in the
    // comparison. If none shows, the index stays at the device count, the end of the chain.
    if (IsHiddenInTree(view)) {
      continue;
    }
    index = j;
    const int left = view.Position().mX;
    if (xc > left + view.Width()) {
      index = j + 1;
      continue;
    }
    // The search takes a non-const view, hence the cast; it changes nothing.
    const TFilterDeviceChainContentView* innermost =
        InnermostChainContentAt(const_cast<TFilterDeviceChainContentView*>(this), {x, y});
    if (innermost == this || !innermost) {
      index = xc >= left + view.Width() / 2 ? j + 1 : j;
      break;
    }
    // Another chain content lies under the point. AcceptsDrop refuses on this flag and Relayout
    // shows no bar, which leaves the drop to the inner chain.
    nested = true;
  }
  const int first = mChain->HasMixerDevice() ? 1 : 0;
  // With a mixer the lowest index is 1, so nothing lands before it. The inner max keeps the upper
  // bound from falling below the lower one, for which std::clamp is undefined: first 1 and count 0
  // give the range 1 to 1.
  return {std::clamp(index, first, std::max(first, count)), nested};
}

// Presets of single devices are matched by the patterns of the mixer at index 0. A chain without
// mixer yields an empty list, and OnDragMove then shows no bar for files.
TStringDeque TFilterDeviceChainContentView::DevicePresetPatterns() const {
  TFilterDevice* first = mChain && mChain->HasMixerDevice() ? mChain->GetDevice(0) : nullptr;
  return first ? first->PresetFileExtensions() : TStringDeque();
}

bool TFilterDeviceChainContentView::AcceptsDrop(int x, int y, TDragContent* content, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mChain || !content) {
    return false;
  }
  // -1 means outside the row or no chain.
  const auto [index, nested] = DropPositionAt(x, y);
  if (index == -1 || nested) {
    return false;
  }
  if (IsDeviceContent(content)) {
    const TFilterDevice* device = PayloadDevice(content);
    return device && mChain->AcceptsDevice(device);
  }
  if (const auto* files = dynamic_cast<const TFileDragContent*>(content)) {
    // Files pass if one of them is a chain preset or a device preset. OnDrop makes the same
    // distinction later and gives chain presets precedence.
    TStringDeque patterns = mChain->PresetFileExtensions();
    const TStringDeque devicePatterns = DevicePresetPatterns();
    patterns.insert(patterns.end(), devicePatterns.begin(), devicePatterns.end());
    return AnyMatches(files->Paths(), patterns);
  }
  return false;
}

void TFilterDeviceChainContentView::UpdateDropPosition(const std::pair<int, bool>& position) {
  // Drag moves come in far more often than the index changes; without this test the row would be
  // laid out again for each of them.
  if (position.first == mDropIndex && position.second == mDropInNestedChain) {
    return;
  }
  SetDropIndex(position.first, position.second);
  Relayout(true);
}

void TFilterDeviceChainContentView::ClearDropPosition() {
  // -1 matches no index in Relayout, which closes the gap and hides the bar.
  SetDropIndex(-1, false);
  Relayout(true);
}

void TFilterDeviceChainContentView::OnDragEnter(int, int, TDragContent*) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mDragOver = true;
  Invalidate();
}

void TFilterDeviceChainContentView::OnDragMove(int x, int y, TDragContent* content) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  bool show = IsDeviceContent(content);
  if (const auto* files = dynamic_cast<const TFileDragContent*>(content)) {
    // Chain files replace the whole chain: no insertion bar for them.
    show = mChain && mChain->HasMixerDevice() && AnyMatches(files->Paths(), DevicePresetPatterns());
  }
  // Marks this row as the one the drag last moved over. OnTimerTick compares against it, so the
  // row does not scroll for a drag that never reached it. The reference is weak and does not
  // prolong the drag content's life.
  mLastDragContent = content;
  if (show) {
    UpdateDropPosition(DropPositionAt(x, y));
  } else {
    ClearDropPosition();
  }
}

void TFilterDeviceChainContentView::OnDragLeave(int, int, TDragContent*) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mDragOver = false;
  ClearDropPosition();
  Invalidate();
}

void TFilterDeviceChainContentView::OnDragEnded(TDragContent*) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mDragOver = false;
  ClearDropPosition();
}

void TFilterDeviceChainContentView::OnDrop(int x, int y, TDragContent* content, int operation) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The edits below may rebuild the views around this one; the reference keeps it alive for the
  // clean-up at the end.
  const TPtr<TFilterDeviceChainContentView> keep(this);
  // Read before anything changes, while the gap for the bar is still laid out as the user saw it.
  // It is -1 without a chain, so the index test below also covers the uses of mChain.
  const int index = DropPositionAt(x, y).first;
  TFilterDeviceChainContentOwner* chainView = mOwnerObject ? mOwner : nullptr;
  if (chainView && content && index >= 0) {
    if (auto* created = dynamic_cast<TNewFilterDeviceDragContent*>(content)) {
      if (created->Device()) {
        chainView->InsertNewDevice(created->Device(), created->DeviceInfo(), index);
      }
    } else if (auto* existing = dynamic_cast<TExistingFilterDeviceDragContent*>(content)) {
      if (existing->Device()) {
        chainView->MoveOrCopyDevice(existing->Device(), index, operation);
      }
    } else if (const auto* files = dynamic_cast<const TFileDragContent*>(content)) {
      // One scope for the whole drop, so that several preset files are inserted within a single
      // step.
      const TManeuverScope step(mChain->GetDocumentRoot());
      const TStringDeque chainPatterns = mChain->PresetFileExtensions();
      const auto chainFile = std::find_if(files->Paths().begin(), files->Paths().end(), [&](const TString& path) {
        return MatchesFilePatterns(path, chainPatterns);
      });
      // The first chain preset among the files is loaded and the others are ignored, device
      // presets included.
      if (chainFile != files->Paths().end()) {
        mChain->LoadPresetFile(*chainFile);
      } else {
        const TStringDeque devicePatterns = DevicePresetPatterns();
        // Each at the same index: the devices stand in reverse drop order.
        for (const TString& path : files->Paths()) {
          if (MatchesFilePatterns(path, devicePatterns)) {
            mChain->InsertDeviceFromPresetFile(path, index);
          }
        }
      }
    }
  }
  // Runs for refused and empty drops as well, so the drag flag and the bar never stay behind.
  mDragOver = false;
  ClearDropPosition();
}

bool TFilterDeviceChainContentView::ContainsPoint(int x, int y) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return Scroller() ? TScrollableContentView::ContainsPoint(x, y) : TSlideableView::ContainsPoint(x, y);
}

// ---- following the chain

void TFilterDeviceChainContentView::OnDeviceAdded(TObservable* sender, int code) {
  // The event object is itself the sender, so the index and the node come from casting it; another
  // sender gives null and is ignored. Waiting for kDidChange means the list already holds the
  // device.
  const auto* event = dynamic_cast<const TDocumentListElementEvent*>(sender);
  auto* device = event ? dynamic_cast<TFilterDevice*>(event->Node()) : nullptr;
  if (code != TObservable::kDidChange || !device) {
    return;
  }
  if (TFilterDeviceViewFactory* factory = TFilterDeviceViewFactory::Instance()) {
    if (const TPtr<TFilterDeviceView> view = factory->CreateView(device)) {
      // The clamp covers a row with fewer views than the chain has devices.
      InsertDeviceView(view.Get(), std::clamp(event->Index(), 0, static_cast<int>(mDeviceViews.size())));
    }
  }
}

void TFilterDeviceChainContentView::OnDeviceRemoved(TObservable* sender, int code) {
  const auto* event = dynamic_cast<const TDocumentListElementEvent*>(sender);
  if (code != TObservable::kDidChange || !event) {
    return;
  }
  // Looked up by device and not by index, so a device that never got a view is simply not found.
  if (TFilterDeviceView* view = FindDeviceView(dynamic_cast<const TFilterDevice*>(event->Node()))) {
    RemoveDeviceView(view);
  }
}

void TFilterDeviceChainContentView::OnDevicesSwapped(TObservable* sender, int code) {
  const auto* event = dynamic_cast<const TDocumentListElementsSwappedObservable*>(sender);
  if (code == TObservable::kDidChange && event) {
    // Works by index, so it relies on views and devices standing in the same order.
    SwapDeviceViews(event->FirstIndex(), event->SecondIndex());
  }
}

// ---- the row

void TFilterDeviceChainContentView::InsertDeviceView(TFilterDeviceView* view, int index) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The hint is worked out from the views, so adding the view can end it before Relayout takes its
  // own reading. Comparing from here catches that change and repaints.
  const bool hintBefore = IsShowingDropHint();
  const TPtr<TFilterDeviceView> held(view);
  index = std::clamp(index, 0, static_cast<int>(mDeviceViews.size()));
  mDeviceViews.insert(mDeviceViews.begin() + index, held);
  // The view starts at the left margin, and Relayout slides or moves it from there to its place.
  view->SetPosition(mMargin, mTop);
  InsertChild(view, index);
  bool slide = true;
  const TFilterDeviceViewFactory* factory = TFilterDeviceViewFactory::Instance();
  // A mixer can have a second view, shown at the far end of the row. It is made together with the
  // mixer's device view and replaces an earlier one.
  if (mChain && mChain->IsMixerDevice(view->Device()) && factory && factory->PostDeviceViewCreator()) {
    if (TPtr<TView> post = factory->PostDeviceViewCreator()(view->Device())) {
      if (mPostView) {
        RemoveChild(mPostView.Get());
      }
      mPostView = post;
      // Relayout never sets the post view's visibility, so a mixer hidden earlier has to be taken
      // into account here.
      mPostView->SetVisible(mMixerVisible);
      mPostView->SetPosition(mMargin, mTop);
      InsertChild(mPostView.Get(), ChildCount());
      // With a post view new in the row, everything is placed at once instead of sliding in from
      // the margin.
      slide = false;
    }
  }
  Relayout(slide);
  if (hintBefore != IsShowingDropHint()) {
    Invalidate();
  }
}

void TFilterDeviceChainContentView::RemoveDeviceView(TFilterDeviceView* view) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const auto found = std::find_if(mDeviceViews.begin(), mDeviceViews.end(),
                                  [view](const TPtr<TFilterDeviceView>& held) { return held.Get() == view; });
  if (found == mDeviceViews.end()) {
    return;
  }
  const bool hintBefore = IsShowingDropHint();
  // Taking the view out of the children and the deque may release the last references to it; this
  // one keeps it valid for the Device() call below.
  const TPtr<TFilterDeviceView> held = *found;
  RemoveChild(view);
  mDeviceViews.erase(found);
  // Asks for the device's type, where InsertDeviceView asks for the device itself: on a list event
  // the device has already left the chain.
  if (mPostView && mChain && mChain->IsMixerDeviceType(view->Device())) {
    RemoveChild(mPostView.Get());
    mPostView = nullptr;
  }
  Relayout(true);
  if (hintBefore != IsShowingDropHint()) {
    Invalidate();
  }
}

void TFilterDeviceChainContentView::SwapDeviceViews(int first, int second) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int count = static_cast<int>(mDeviceViews.size());
  if (first < 0 || second < 0 || first >= count || second >= count || first == second) {
    return;
  }
  // Children and deque are swapped together. If one were left out, later insertions by index would
  // put views in the wrong child position.
  SwapChildren(mDeviceViews[static_cast<size_t>(first)].Get(), mDeviceViews[static_cast<size_t>(second)].Get());
  std::swap(mDeviceViews[static_cast<size_t>(first)], mDeviceViews[static_cast<size_t>(second)]);
  Relayout(true);
}

TFilterDeviceView* TFilterDeviceChainContentView::FindDeviceView(const TFilterDevice* device) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  for (const TPtr<TFilterDeviceView>& view : mDeviceViews) {
    if (view->Device() == device) {
      return view.Get();
    }
  }
  return nullptr;
}

bool TFilterDeviceChainContentView::IsShowingDropHint() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Worked out on each call and stored nowhere, which is why callers compare it before and after a
  // change. A visible mixer rules the hint out; hidden device views do not, and a row without
  // views counts as empty.
  if (!mDropHintEnabled || (mChain && mChain->HasMixerDevice() && mMixerVisible)) {
    return false;
  }
  return std::none_of(mDeviceViews.begin(), mDeviceViews.end(),
                      [](const TPtr<TFilterDeviceView>& view) { return view->IsVisible(); });
}

bool TFilterDeviceChainContentView::CanSlide() const {
  const TGraphPortPrefs* prefs = TGraphPortPrefs::Instance();
  // Without a parent, with a hidden ancestor or without preferences the views jump to their
  // places.
  return Parent() && IsVisibleInTree() && prefs && prefs->mVisualEffects.Value();
}

void TFilterDeviceChainContentView::PlaceView(TView& view, int x, int y, bool slide, int index) {
  auto* slideable = dynamic_cast<TSlideableView*>(&view);
  // A negative mSlideLimit means no limit. With a limit of 2 the views 0 and 1 may slide, while 2
  // and later ones are placed at once.
  if (slideable && slide && (mSlideLimit < 0 || index < mSlideLimit) && CanSlide()) {
    slideable->SlideTo({x, y});
    return;
  }
  if (slideable) {
    // A slide still running would go on moving the view towards its old target after the position
    // is set.
    slideable->StopSlide();
  }
  view.SetPosition(x, y);
}

void TFilterDeviceChainContentView::Relayout(bool slide) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const bool hintBefore = IsShowingDropHint();
  // Hidden first and shown again only if the loop reaches the drop index.
  mDropIndicator->SetVisible(false);
  int x = mMargin;
  const int y = mTop;
  const int count = static_cast<int>(mDeviceViews.size());
  const bool hasMixer = mChain && mChain->HasMixerDevice();
  // Runs one step beyond the last view, so that a drop at the end gets its bar too. With margin 4,
  // spacing 8, views 100 wide and drop index 1, the first view stands at 4, the bar at 112 and the
  // second view at 124.
  for (int i = 0; i <= count; ++i) {
    if (i == mDropIndex) {
      // An empty chain inside another device shows no bar.
      const bool nestedAndEmpty = mChain && IsInsideDeviceChain(mChain.Get()) && count == 0;
      if (!mDropInNestedChain && !nestedAndEmpty) {
        mDropIndicator->SetPosition(x, y + 2);
        mDropIndicator->SetSize(kDropIndicatorWidth, kDropIndicatorHeight);
        mDropIndicator->SetVisible(true);
        x += mSpacing + kDropIndicatorWidth;
      }
    }
    if (i >= count) {
      continue;
    }
    TFilterDeviceView& view = *mDeviceViews[static_cast<size_t>(i)];
    // The mixer follows mMixerVisible, the other devices the owner's answer. Without owner their
    // visibility is left alone.
    if (hasMixer && i == 0) {
      view.SetVisible(mMixerVisible);
    } else if (mOwner) {
      view.SetVisible(mOwner->IsDeviceVisible(view.Device(), i));
    }
    if (view.IsVisible()) {
      PlaceView(view, x, y, slide, i);
      x += view.Width() + mSpacing;
    }
    // Hidden views are updated too, since their neighbours may have changed.
    view.UpdateMoveButtons();
  }
  if (mPostView && mPostView->IsVisible()) {
    // Passing count as index puts the post view beyond a limit set by OnChildResized, so it jumps
    // during a resize.
    PlaceView(*mPostView, x, y, slide, count);
    if (auto* post = dynamic_cast<TFilterDeviceView*>(mPostView.Get())) {
      post->UpdateMoveButtons();
    }
    x += mPostView->Width() + mSpacing;
  }
  // The last view added a spacing that nothing follows; this turns it into the right margin. Two
  // views 100 wide leave x at 220, which becomes 216: the right edge at 212 plus the margin of 4.
  if (x != mMargin) {
    x += mMargin - mSpacing;
  }
  // An empty fitted row would be too narrow for the hint text, which Draw leaves out below this
  // width.
  if (mFitToContent && IsShowingDropHint() && x < kDropHintMinimumWidth + 1) {
    x = kDropHintMinimumWidth;
  }
  // The height set from outside is kept; the default serves only while the view has no size yet.
  const int height = (Width() < 1 || Height() < 1) ? kDefaultHeight : Height();
  // A fitted row may shrink to its views. Otherwise it fills the viewport, so that the empty space
  // to the right still belongs to the row and takes drops.
  const int least = mFitToContent ? 2 * mSpacing : GetViewportRect().mWidth;
  SetSize(std::max(x, least), height);
  if (mOwner) {
    // Told after SetSize, so the owner reads the new size.
    mOwner->OnContentResized();
  }
  if (hintBefore != IsShowingDropHint()) {
    Invalidate();
  }
}

TPointT<int> TFilterDeviceChainContentView::ContentSize() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TRectT<int> viewport = GetViewportRect();
  // The right-most visible view sets the extent: the post view if shown, else the last visible
  // device view. With none the size is that of the viewport.
  const TView* last = (mPostView && mPostView->IsVisible()) ? mPostView.Get() : nullptr;
  for (auto it = mDeviceViews.rbegin(); !last && it != mDeviceViews.rend(); ++it) {
    if ((*it)->IsVisible()) {
      last = it->Get();
    }
  }
  if (!last) {
    return {viewport.mWidth, viewport.mHeight};
  }
  int width = last->Position().mX + last->Width() + mMargin;
  // A bar at the end stands to the right of the last view. After a view at 112, 100 wide, the bar
  // at 220 raises the width from 216 to 224.
  if (mDropIndicator->IsVisible()) {
    width = std::max(width, mDropIndicator->Position().mX + mDropIndicator->Width());
  }
  return {std::max(width, viewport.mWidth), last->Height() + 2 * mTop};
}

void TFilterDeviceChainContentView::OnChildResized(TView* child) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TScrollableContentView::OnChildResized(child);
  // Relayout sizes the indicator itself; answering that with another Relayout would re-enter it.
  if (child == mDropIndicator.Get()) {
    return;
  }
  const auto found = std::find_if(mDeviceViews.begin(), mDeviceViews.end(),
                                  [child](const TPtr<TFilterDeviceView>& view) { return view.Get() == child; });
  if (found == mDeviceViews.end()) {
    Relayout(true);
    return;
  }
  const int saved = mSlideLimit;
  // The resized view and those after it jump, so they stay attached to the changing edge, while
  // views before it may still slide. The old limit is put back afterwards for the case of nested
  // calls.
  mSlideLimit = static_cast<int>(found - mDeviceViews.begin());
  Relayout(true);
  mSlideLimit = saved;
}

void TFilterDeviceChainContentView::ScrollDeviceIntoView(const TFilterDevice* device, bool always) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TFilterDeviceView* view = FindDeviceView(device);
  // Nothing to scroll before the first sizing, while the row fits the viewport, or for a device
  // without a view.
  if (Width() < 1 || Height() < 1 || !ExceedsViewport() || !view) {
    return;
  }
  const TRectT<int> viewport = GetViewportRect();
  const TPointT<int> scroll = GetScrollPosition();
  if (!always) {
    // The view in viewport coordinates: content position less the scroll position.
    const int left = view->Position().mX - scroll.mX;
    const int top = view->Position().mY - scroll.mY;
    if (left >= 0 && top >= 0 && left + view->Width() <= viewport.mWidth && top + view->Height() <= viewport.mHeight) {
      return;
    }
  }
  // Centres the view: at position 900, 100 wide, in a viewport of 400, the scroll position becomes
  // 750 and 150 remain on either side.
  int x = view->Position().mX - (viewport.mWidth - view->Width()) / 2;
  if (x + view->Width() > Width()) {
    x = Width() - view->Width();
  }
  ScrollTo({x, scroll.mY});
}

// ---- drawing and the drag timer

void TFilterDeviceChainContentView::Draw(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TScrollableContentView::Draw(port);
  // The width limit is the one Relayout grants a fitted empty row, so the text shows there but not
  // in a narrower row.
  if (!IsShowingDropHint() || Width() < kDropHintMinimumWidth) {
    return;
  }
  TSkin* skin = TSkin::Current();
  if (!skin || !TSkinColors::Instance()) {
    return;
  }
  const TRectT<int> rect = AbsoluteRect();
  skin->DrawIconAndText(port, {rect.mX + 4, rect.mY + 4, rect.mWidth - 8, 116}, TColor(), skin->MutedTextColor(),
                        TColor(), nullptr, ExpandProductPlaceholders(TString(u"Drop\ndevices\nhere")), 2, 0);
}

void TFilterDeviceChainContentView::OnTimerTick() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Runs for the content's whole life; only a device dragged over the row gives it work.
  TDragContent* content = CurrentDragContent();
  // Scrolls for a device drag that last moved over this row. A chain inside another device does
  // not scroll, nor does a hidden row or one outside the main frame window.
  if (!content || !IsDragAndDropRunning() || content != mLastDragContent.Get() || !IsDeviceContent(content) ||
      !mChain || IsInsideDeviceChain(mChain.Get()) || IsHiddenInTree(*this) ||
      !dynamic_cast<TMainFrameView*>(RootView())) {
    return;
  }
  const TPointT<int> mouse = MouseWindowPosition();
  const TRectT<int> viewport = GetViewportRect();
  // With a viewport from 0 to 800, a mouse left of 50 scrolls back by 5 per tick and one right of
  // 750 scrolls forward. At either end of the content CanScrollHorizontally stops it.
  if (mouse.mX < viewport.mX + kDragScrollEdge && CanScrollHorizontally(-kDragScrollStep)) {
    ScrollHorizontallyBy(-kDragScrollStep);
  } else if (mouse.mX > viewport.mX + viewport.mWidth - kDragScrollEdge && CanScrollHorizontally(kDragScrollStep)) {
    ScrollHorizontallyBy(kDragScrollStep);
  } else {
    return;
  }
  // The row moved under a mouse that may be standing still, so no drag move arrives to correct the
  // drop index.
  UpdateDropPosition(DropPositionAt(mouse.mX, mouse.mY));
}

// ---- settings

void TFilterDeviceChainContentView::SetSpacing(int spacing) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mSpacing = spacing;
  // Relayout reads the field, so it has to be stored first. The other setters follow the same
  // order.
  Relayout(false);
}

void TFilterDeviceChainContentView::SetTop(int top) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mTop = top;
  Relayout(false);
}

void TFilterDeviceChainContentView::SetMargin(int margin) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mMargin = margin;
  Relayout(false);
}

void TFilterDeviceChainContentView::SetDropHintEnabled(bool enabled) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mDropHintEnabled = enabled;
  Relayout(false);
}

void TFilterDeviceChainContentView::SetFitToContent(bool fit) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mFitToContent = fit;
  Relayout(false);
}

void TFilterDeviceChainContentView::HideMixer() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mMixerVisible) {
    return;
  }
  // Set before the layout, which gives the mixer's view its visibility from this flag.
  mMixerVisible = false;
  if (mChain && mChain->HasMixerDevice() && !mDeviceViews.empty()) {
    mDeviceViews.front()->SetVisible(false);
  }
  if (mPostView) {
    // Has to be done here, because Relayout reads the post view's visibility but does not change
    // it.
    mPostView->SetVisible(false);
  }
  Relayout(false);
}

// Stores the state without moving anything; the bar follows at the next Relayout, which
// UpdateDropPosition and ClearDropPosition call themselves.
void TFilterDeviceChainContentView::SetDropIndex(int index, bool inNestedChain) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mDropIndex = index;
  mDropInNestedChain = inNestedChain;
}
