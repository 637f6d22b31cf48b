/*
 * Opens an enlarged twin of a device list over the list itself. OpenFilterDeviceListPopup closes
 * an earlier pop-up and computes the rectangle; the constructor then fetches the twin from the
 * cache, fills it from the source, sizes the window by the tree and builds the content. The cache
 * owns the twins, while the dialog and its callbacks hold them weakly, so a twin passes from one
 * dialog to the next with its tree. On closing, SyncBack copies the state to the source and takes
 * the twin out of the dialog's views.
 */
#include "views/devices/chain/FilterDeviceListPopup.h"

#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "app/windows/WindowImpl.h"
#include "base/text/Placeholders.h"
#include "base/text/TextOrdering.h"
#include "base/threads/ThreadManager.h"
#include "gui/skin/BackgroundStyles.h"
#include "gui/widgets/NodeListViewNode.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/windows/chrome/WindowChrome.h"
#include "views/devices/chain/FilterDeviceListView.h"

#include <algorithm>

namespace {

constexpr int kListPopupRowHeight = 14;
// Where the pop-up's content lies in its window (its own chrome: a 1-pixel outline and the
// 22-pixel caption), so that the content covers the list.
constexpr int kListPopupContentLeft = 1;
constexpr int kListPopupContentTop = 23;
constexpr int kListPopupFrameWidth = 2;
constexpr int kListPopupFrameHeight = 24;

struct TListPopupButtonSpec {
  const char16_t* mBitmap;
  const char16_t* mTooltip;
};

// Indexed by TButtonIndex, like the action and query arrays in BuildContent: the three must keep
// the same order, or a button would show one command and run another.
constexpr TListPopupButtonSpec kListPopupButtons[TFilterDeviceListPopup::kButtonCount] = {
    {u"Icons/PluginBrowser_Rename.bmp", u"Rename the selected item."},
    {u"Icons/PluginBrowser_Group.bmp", u"Add selected item(s) to a group."},
    {u"Icons/PluginBrowser_Ungroup.bmp", u"Ungroup item(s) from the selected group."},
    {u"Icons/PluginBrowser_Favorite.bmp", u"Add selected item(s) to favorites."},
};

// Every node the tree holds, the root included: what the pop-up's height is sized for.
int ListPopupNodeCount(const TNodeListViewNode* node) {
  if (!node) {
    return 0;
  }
  // Children() is walked whether or not a group is open, so rows the tree holds in a closed group
  // count too. A root with two groups of three devices gives 1 + 2 + 6 = 9.
  int count = 1;
  for (const TPtr<TNodeListViewNode>& child : node->Children()) {
    count += ListPopupNodeCount(child.Get());
  }
  return count;
}

TBitmap* ListPopupBitmap(const char16_t* path) {
  return TBitmapCache::FindRecolorableBitmap<TFilterDeviceListPopup, 0>(TString(path));
}

}  // namespace

// ---- the cache

bool TFilterDeviceListPopupCache::TPathLess::operator()(const TString& a, const TString& b) const {
  return CompareStrings(a, b) < 0;
}

TFilterDeviceListPopupCache::TFilterDeviceListPopupCache() = default;

TFilterDeviceListPopupCache::~TFilterDeviceListPopupCache() {
  // An open pop-up lets its list go before the list does.
  if (TFilterDeviceListPopup* popup = mOpenPopup.Get(); popup && popup->HasNativeWindow()) {
    popup->DestroyNativeWindow();
  }
}

TFilterDeviceListView* TFilterDeviceListPopupCache::ListFor(const TFilterDeviceListView& source) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // A miss leaves an empty entry, which is filled at once. The key is the path alone: a second
  // source with the same path gets the same twin, and its own display values are not looked at.
  TPtr<TFilterDeviceListView>& list = mLists[source.Path()];
  if (!list) {
    list = new TFilterDeviceListView(source.Path(), source.ShortNamesValue(), source.ShowHiddenValue());
    list->SetRowHeight(kListPopupRowHeight);
  }
  return list.Get();
}

TFilterDeviceListView* TFilterDeviceListPopupCache::Find(const TString& path) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const auto found = mLists.find(path);
  return found == mLists.end() ? nullptr : found->second.Get();
}

void RegisterFilterDeviceListPopupCache() { TFilterDeviceListPopupCache::CreateInstance()->OnCreated(); }

void ReleaseFilterDeviceListPopupCache() {
  if (TFilterDeviceListPopupCache::Instance()) {
    TFilterDeviceListPopupCache::DestroyInstance();
  }
}

void OpenFilterDeviceListPopup(TFilterDeviceListView& source) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TWindow* window = source.Window();
  if (!window) {
    return;
  }
  // A second click starts over from this list's current state.
  if (TFilterDeviceListPopup* open = TFilterDeviceListPopup::Instance(); open && open->HasNativeWindow()) {
    // Instance() hands out a plain pointer from a weak one; this reference keeps the dialog alive
    // until DestroyNativeWindow has returned.
    const TPtr<TWindow> keep(open);
    open->DestroyNativeWindow();
  }
  // The content starts 4 pixels above and left of the list, with the frame outside that. A list of
  // 150 by 300 at screen position (100, 200) gives the origin (96, 196) and a rectangle at (95,
  // 173), 180 + 8 + 2 = 190 wide and 300 + 8 + 24 = 332 high.
  const TRectT<int> area = source.AbsoluteRect();
  const TPointT<int> origin = window->WindowToScreen({area.mX - 4, area.mY - 4});
  const TRectT<int> rect{origin.mX - kListPopupContentLeft, origin.mY - kListPopupContentTop,
                         std::max(180, area.mWidth) + 8 + kListPopupFrameWidth,
                         area.mHeight + 8 + kListPopupFrameHeight};
  // The window lives as its parent's child until it closes.
  new TFilterDeviceListPopup(rect, window, &source);
}

// ---- the pop-up

TFilterDeviceListPopup::TFilterDeviceListPopup(const TRectT<int>& rect, TWindow* parent,
                                               TFilterDeviceListView* source)
    : TDialog(parent, kDialog, TWindowCaption::kCloseButton, true), mSource(source) {
  TFilterDeviceListPopupCache* cache = TFilterDeviceListPopupCache::Instance();
  if (cache) {
    cache->mOpenPopup = this;
  }
  // Without a cache there is no twin: the dialog then comes up with its tool bar alone, the
  // buttons disabled.
  TFilterDeviceListView* list = cache && source ? cache->ListFor(*source) : nullptr;
  mList = list;
  // The state goes in before anything is measured, because the filter and the open groups decide
  // how many nodes the tree holds.
  if (list) {
    BringToSourceState();
  }
  const TString title = ExpandProductPlaceholders(TString(u"Select/organize Plugins"));
  // The first layout settles the frame (own chrome or the window manager's) that the height
  // below is measured with.
  Frame()->LayoutForContent(title, {std::max(0, rect.mWidth), 0});
  const TPointT<int> frame = Frame()->ContentToWindowSize({0, 0});
  const int rowHeight = list ? list->RowHeight() : kListPopupRowHeight;
  const int nodes = list ? ListPopupNodeCount(list->Root()) : 0;
  // The root is in the count: 8 nodes or fewer give 8 rows, 9 give 9. With 14-pixel rows and a
  // 24-pixel frame, 10 nodes need 140 + 42 + 24 = 206; in a rectangle of 332 at top 173 the window
  // moves down by 126 to 299 and still ends at 505.
  const int rows = nodes < kMinimumRows + 1 ? kMinimumRows : nodes;
  int top = rect.mY;
  int height = rows * rowHeight + kExtraHeight + frame.mY;
  if (height < rect.mHeight) {
    top += rect.mHeight - height;
  } else {
    height = rect.mHeight;
  }
  const TPointT<int> content{std::max(0, rect.mWidth - frame.mX), std::max(0, height - frame.mY)};
  BuildContent(content);
  const TPointT<int> size = Frame()->LayoutForContent(title, content);
  if (TWindowImpl* native = NativeWindow()) {
    native->SetPositionAndSize({rect.mX, top}, size);
  }
  Frame()->SetSize(size.mX, size.mY);
  if (list) {
    list->TakeFocus();
  }
  Show(false, true);
}

TFilterDeviceListPopup* TFilterDeviceListPopup::Instance() {
  const TFilterDeviceListPopupCache* cache = TFilterDeviceListPopupCache::Instance();
  return cache ? cache->mOpenPopup.Get() : nullptr;
}

TFocusRootView* TFilterDeviceListPopup::InitialFocusView() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mList.Get();
}

void TFilterDeviceListPopup::BringToSourceState() {
  TFilterDeviceListView* list = mList.Get();
  TFilterDeviceListView* source = mSource.Get();
  // The filter first: setting it repopulates the tree, which the state below then goes onto.
  list->mActivationHandler = source->mActivationHandler;
  // A device chosen in the pop-up closes it; the small list then shows the choice.
  const TWeakPtr<TFilterDeviceListView> weakList(list);
  // The twin outlives this dialog, so the callback captures no dialog pointer: it asks for the
  // open pop-up when it runs and goes on only if that one still shows this list.
  list->mChosenAction = [weakList] {
    if (TFilterDeviceListPopup* popup = Instance(); popup && popup->List() == weakList.Get()) {
      const TPtr<TWindow> keepPopup(popup);
      popup->RequestClose();
    }
  };
  list->SetDescriptionFilter(source->DescriptionFilter());
  list->SearchText().SetValue(source->SearchText().Value());
  if (list->Root() && source->Root()) {
    TNodeListViewNode::CopyExpansionState(list->Root(), source->Root());
  }
  // Selection and first row are plain row indices. They fit once the twin has the source's filter,
  // search text and open groups and its rows are rebuilt from them, so they come last.
  list->RebuildRows();
  list->SetSelectedRows(source->SelectedRows());
  list->SetFirstRow(source->FirstRow());
}

void TFilterDeviceListPopup::BuildContent(const TPointT<int>& size) {
  mContent = new TView();
  mContent->SetSize(size.mX, size.mY);
  // Measured up from the bottom edge: at a content height of 182 the tool bar starts at 182 - 2 -
  // 22 = 158 and the list gets 158 - 6 = 152.
  const int toolBarTop = size.mY - kMargin - kButtonSize;
  if (TFilterDeviceListView* list = mList.Get()) {
    if (list->Parent()) {
      list->Parent()->RemoveChild(list);
    }
    list->SetPosition(kMargin, kMargin);
    list->SetSize(std::max(0, size.mX - 2 * kMargin), std::max(0, toolBarTop - 2 * kMargin - kMargin));
    mContent->InsertChild(list, 0);
  }
  const TWeakPtr<TFilterDeviceListView> weakList(mList.Get());
  using TListAction = void (*)(TFilterDeviceListView&);
  using TListQuery = bool (*)(const TFilterDeviceListView&);
  const TListAction actions[kButtonCount] = {
      [](TFilterDeviceListView& list) { list.RenameSelection(); },
      [](TFilterDeviceListView& list) { list.GroupSelection(); },
      [](TFilterDeviceListView& list) { list.UngroupSelection(); },
      [](TFilterDeviceListView& list) { list.SetSelectionFavorite(true); },
  };
  const TListQuery queries[kButtonCount] = {
      [](const TFilterDeviceListView& list) { return list.CanRenameSelection(); },
      [](const TFilterDeviceListView& list) { return list.CanGroupSelection(); },
      [](const TFilterDeviceListView& list) { return list.CanUngroupSelection(); },
      [](const TFilterDeviceListView& list) { return list.CanFavoriteSelection(); },
  };
  // The buttons land at 2, 33, 57 and 88: steps of 24, plus 7 after Rename and after Ungroup for
  // the separator lines at 28 and 83.
  int left = kMargin;
  for (int index = 0; index < kButtonCount; ++index) {
    TPtr<TButton> button(new TButton());
    if (TBitmap* bitmap = ListPopupBitmap(kListPopupButtons[index].mBitmap)) {
      button->SetBitmaps(bitmap, bitmap, true);
    }
    button->SetPosition(left, toolBarTop);
    button->SetSize(kButtonSize, kButtonSize);
    button->SetTooltip(ExpandProductPlaceholders(TString(kListPopupButtons[index].mTooltip)));
    const TListAction action = actions[index];
    const TListQuery query = queries[index];
    button->mLeftClickAction = [weakList, action] {
      if (TFilterDeviceListView* list = weakList.Get()) {
        action(*list);
      }
    };
    button->SetEnableCondition([weakList, query] {
      const TFilterDeviceListView* list = weakList.Get();
      return list && query(*list);
    });
    mContent->InsertChild(button.Get(), mContent->ChildCount());
    mButtons[static_cast<size_t>(index)] = button;
    left += kButtonSize + kMargin;
    // Rename stands apart, and so does the favourite.
    if (index == kRenameButton || index == kUngroupButton) {
      mContent->AddBackgroundView({left + kMargin, toolBarTop + kMargin}, {1, kButtonSize - 2 * kMargin},
                                  kBackgroundStyleDarkFill);
      left += 3 * kMargin + 1;
    }
  }
  TDialogBackgroundView* background = Frame()->Background();
  background->InsertChild(mContent.Get(), 0);
  background->SetContentView(mContent.Get());
}

void TFilterDeviceListPopup::OnClosed() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TDialog::OnClosed();
  // The twin must be detached before the dialog's views go. Dropping mChosenAction afterwards
  // leaves the cached twin without a callback until the next pop-up sets one.
  SyncBack();
  if (TFilterDeviceListView* list = mList.Get()) {
    list->mChosenAction = nullptr;
  }
}

void TFilterDeviceListPopup::SyncBack() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TFilterDeviceListView* list = mList.Get();
  TFilterDeviceListView* source = mSource.Get();
  // The source may be gone by now; then the state is dropped and the twin merely detached. The
  // description filter is not copied back, as the pop-up took it from the source.
  if (list && source) {
    source->SearchText().SetValue(list->SearchText().Value());
    if (source->Root() && list->Root()) {
      TNodeListViewNode::CopyExpansionState(source->Root(), list->Root());
    }
    source->RebuildRows();
    source->SetSelectedRows(list->SelectedRows());
    // A single selected row is scrolled to, since the small list may be too short to show it from
    // the pop-up's first row; with none or several selected, the first row is taken over.
    if (list->SelectedRows().size() == 1) {
      source->ScrollToSelection();
    } else {
      source->SetFirstRow(list->FirstRow());
    }
  }
  // The cached list outlives the window.
  if (list && list->Parent()) {
    list->Parent()->RemoveChild(list);
  }
}
