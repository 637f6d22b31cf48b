#pragma once

// TFilterDeviceChainContentView: the scrolled row inside a device chain view
// (FilterDeviceChainView.h, which it reaches as its owner: FilterDeviceChainContentOwner.h)
// that holds one device view per device of the chain, in chain order,
// made by the view factory. It mirrors the chain's device list through the list's insert,
// remove and swap events, never by rebuilding, and places the views from the margin with the
// spacing between them (sliding them there while visual effects are on). A right click on one
// of its device views opens that device's context menu with the chain's own entries added; the
// device view finds its content view among its ancestors for that.
//
// The row is the drop target of devices dragged from chains ("ExistingFilterDevice"), new
// devices from the device list ("NewFilterDevice") and preset files ("File"): an insertion bar
// shows where a device lands, the row scrolls by itself near its edges while a device is
// dragged, and inner chains (of Rodudis and Splitters) inside its device views take the drops
// over them themselves. A right click outside the device views opens the chain's menu.
//
// A content made without chain holds whatever device views its owner inserts. GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/text/String.h"
#include "base/values/Point.h"
#include "gui/widgets/menus/ContextMenu.h"
#include "gui/widgets/scrolling/ScrollableContentView.h"
#include "model/devices/DeviceDescription.h"
#include "views/devices/FilterDeviceDragDestView.h"
#include "views/devices/FilterDeviceViewHost.h"
#include "views/devices/chain/FilterDeviceChainContentOwner.h"

#include <deque>
#include <utility>
#include <vector>

class TFilterDevice;
class TFilterDeviceContainer;
class TFilterDeviceView;
class TObservable;
class TDragContent;

class TFilterDeviceChainContentView : public TScrollableContentView, public TFilterDeviceViewHost {
public:
  static constexpr int kDropIndicatorWidth = 4;
  static constexpr int kDropIndicatorHeight = 124;
  static constexpr int kDefaultHeight = 146;
  static constexpr int kDragScrollTimerMilliseconds = 10;
  static constexpr int kDropHintMinimumWidth = 60;
  // Automatic scrolling while a device is dragged: this far per tick within this distance of
  // an edge of the viewport.
  static constexpr int kDragScrollStep = 5;
  static constexpr int kDragScrollEdge = 50;

  // One "Add Favorites" entry of the chain's menu, kept until the next menu.
  struct TFavoriteEntry {
    TString mText;
    TDeviceDescription mDescription;
    TDevicePresetRef mPreset;
  };

  TFilterDeviceChainContentView();
  TFilterDeviceChainContentView(TFilterDeviceChainContentOwner* owner, TFilterDeviceContainer* chain);
  ~TFilterDeviceChainContentView() override;

  // Outside a scroller (a row an owner places directly) the whole view is hit.
  bool ContainsPoint(int x, int y) const override;
  void Draw(TSurface& port) override;
  void OnTimerTick() override;
  void OnChildResized(TView* child) override;
  bool OnRightButtonUp(int x, int y, int modifiers) override;

  // ---- drops (window coordinates)
  bool AcceptsDrop(int x, int y, TDragContent* content, int operation) override;
  void OnDragEnter(int x, int y, TDragContent* content) override;
  void OnDragMove(int x, int y, TDragContent* content) override;
  void OnDragLeave(int x, int y, TDragContent* content) override;
  void OnDragEnded(TDragContent* content) override;
  void OnDrop(int x, int y, TDragContent* content, int operation) override;
  // Where a device dropped at the point lands: (index, over an inner chain); (-1, false)
  // outside the row. Never before a fixed mixer.
  std::pair<int, bool> DropPositionAt(int x, int y) const;
  // The innermost chain content under the point: the view's children, depth first, before
  // the view itself; null when none.
  static TFilterDeviceChainContentView* InnermostChainContentAt(TView* view, const TPointT<int>& point);

  // ---- slots, in order
  // The entries the chain adds to a device's menu and to its own: the favourites of the linked
  // device list, then the "Device Chain" sub-menu (placeholders expanded).
  virtual TContextMenuEntries ChainMenuEntries();

  // The menu of the device view at the point (window coordinates): its device becomes the
  // selected one and its menu opens with the chain's entries.
  void ShowContextMenu(TFilterDeviceView* deviceView, const TPointT<int>& point) override;
  // The chain's menu at the point: over a device view (or right of it, in the gap) that
  // device's menu with the chain's entries; with no device selected the chain's own menu.
  void ShowContextMenu(const TPointT<int>& point);
  // The right-most visible device view whose left and top edges lie at or before the point,
  // the post view first, never the fixed mixer's (window coordinates).
  TView* DeviceViewAt(const TPointT<int>& point) const;
  // The favourite entry at the position inserted after the selected device (or appended),
  // applied its preset first, selected.
  void InsertFavoriteDevice(int position);
  const std::vector<TFavoriteEntry>& FavoriteEntries() const { return mFavoriteEntries; }

  // ---- the row
  void InsertDeviceView(TFilterDeviceView* view, int index);
  void RemoveDeviceView(TFilterDeviceView* view);
  void SwapDeviceViews(int first, int second);
  void Relayout(bool slide);
  TFilterDeviceView* FindDeviceView(const TFilterDevice* device) const;
  // Centres the device's view in the viewport unless it is fully visible there (always: also
  // then); nothing while everything fits.
  void ScrollDeviceIntoView(const TFilterDevice* device, bool always);
  bool IsShowingDropHint() const;
  // The content width the scroller scrolls over.
  TPointT<int> ContentSize() const;

  const std::deque<TPtr<TFilterDeviceView>>& DeviceViews() const { return mDeviceViews; }
  TView* PostView() const { return mPostView.Get(); }
  TFilterDeviceDragDestView* DropIndicator() const { return mDropIndicator.Get(); }
  TFilterDeviceContainer* Chain() const { return mChain.Get(); }
  TFilterDeviceChainContentOwner* Owner() const { return mOwner; }

  // ---- settings the owners change; each lays out again without sliding
  void SetTitle(const TString& title) { mTitle = title; }
  const TString& Title() const { return mTitle; }
  void SetSpacing(int spacing);
  int Spacing() const { return mSpacing; }
  void SetTop(int top);
  // The left offset of the first device, also kept after the last one.
  void SetMargin(int margin);
  int Margin() const { return mMargin; }
  void SetDropHintEnabled(bool enabled);
  void SetFitToContent(bool fit);
  bool FitsToContent() const { return mFitToContent; }
  bool IsMixerVisible() const { return mMixerVisible; }
  // Only ever from shown to hidden.
  void HideMixer();
  // The drag state the drop handling sets.
  void SetDropIndex(int index, bool inNestedChain);
  int DropIndex() const { return mDropIndex; }
  void SetDragOver(bool over) { mDragOver = over; }
  bool IsDragOver() const { return mDragOver; }
  bool IsDropInNestedChain() const { return mDropInNestedChain; }

private:
  void OnDeviceAdded(TObservable* sender, int code);
  void OnDeviceRemoved(TObservable* sender, int code);
  void OnDevicesSwapped(TObservable* sender, int code);
  void PlaceView(TView& view, int x, int y, bool slide, int index);
  bool CanSlide() const;
  // Stores the position and lays out with sliding when it changed.
  void UpdateDropPosition(const std::pair<int, bool>& position);
  void ClearDropPosition();
  TStringDeque DevicePresetPatterns() const;
  void CollectFavoriteEntries();
  // A menu entry that runs the "DSP Chain" key binding of that name, as the owner makes it
  // (without owner one that runs nothing).
  TPtr<TMenuEntry> ChainCommand(const char16_t* caption, const char16_t* bindingName, bool beginsGroup,
                                bool enabled) const;

  std::deque<TPtr<TFilterDeviceView>> mDeviceViews;
  TPtr<TView> mPostView;
  TPtr<TFilterDeviceDragDestView> mDropIndicator;
  int mDropIndex = -1;
  bool mDropInNestedChain = false;
  int mSlideLimit = -1;
  TFilterDeviceChainContentOwner* mOwner = nullptr;
  TWeakPtr<TWeakReferenceable> mOwnerObject;
  TPtr<TFilterDeviceContainer> mChain;
  TString mTitle;
  int mSpacing = 8;
  int mTop = 0;
  int mMargin = 4;
  bool mMixerVisible = true;
  bool mFitToContent = false;
  bool mDropHintEnabled = false;
  bool mDragOver = false;
  TWeakPtr<TDragContent> mLastDragContent;
  std::vector<TFavoriteEntry> mFavoriteEntries;
};
