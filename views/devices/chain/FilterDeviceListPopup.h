#pragma once

// TFilterDeviceListPopup: the larger copy of a device list that the list's "More" button opens
// over it ("Select/organize Plugins"): a dialog with a list of the same devices and a tool bar
// of four organising buttons (rename, group, ungroup, favourite) that follow the selection.
// The pop-up's list starts in the state of the list that opened it (filter text, open groups,
// selection, first row) and hands that state back when the pop-up closes; choosing a device
// in it runs the small list's activation handler and closes the pop-up.
//
//   new TFilterDeviceListView(path, shortNames, showHidden, &OpenFilterDeviceListPopup);
//                                             // a list whose "More" button opens it
//   OpenFilterDeviceListPopup(list);          // what that button does
//   TFilterDeviceListPopup::Instance();       // the open pop-up of this instance, or null
//
// The pop-up's lists are kept per plug-in instance in TFilterDeviceListPopupCache, one per
// device path, so that a list's tree and its registration with the instance's device factory
// outlive the pop-up and are reused by the next one; a list never serves another instance and
// goes with its instance's storage. At most one pop-up per instance is open. GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/globals/Singleton.h"
#include "base/text/String.h"
#include "base/values/Rect.h"
#include "gui/windows/Dialog.h"
#include "views/prefs/ViewsGlobalStorageSlots.h"

#include <array>
#include <map>

class TButton;
class TFilterDeviceListPopup;
class TFilterDeviceListView;

class TFilterDeviceListPopupCache : public TSingleton<TFilterDeviceListPopupCache> {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotFilterDeviceListPopupCache;

  TFilterDeviceListPopupCache();
  ~TFilterDeviceListPopupCache() override;

  // The pop-up list for the source's path, made on first use with the source's display values.
  TFilterDeviceListView* ListFor(const TFilterDeviceListView& source);
  TFilterDeviceListView* Find(const TString& path) const;
  size_t ListCount() const { return mLists.size(); }

  TWeakPtr<TFilterDeviceListPopup> mOpenPopup;

private:
  struct TPathLess {
    bool operator()(const TString& a, const TString& b) const;
  };
  std::map<TString, TPtr<TFilterDeviceListView>, TPathLess> mLists;
};

// The cache of the current instance (startup, tests).
void RegisterFilterDeviceListPopupCache();
void ReleaseFilterDeviceListPopupCache();

// Closes the open pop-up of the instance, then opens one over the list (a list's "More" action).
void OpenFilterDeviceListPopup(TFilterDeviceListView& source);

class TFilterDeviceListPopup : public TDialog {
public:
  static constexpr int kMinimumRows = 8;
  // The tool bar and the margins below and around the list.
  static constexpr int kExtraHeight = 42;
  static constexpr int kMargin = 2;
  static constexpr int kButtonSize = 22;

  enum TButtonIndex { kRenameButton = 0, kGroupButton, kUngroupButton, kFavoriteButton, kButtonCount };

  // rect: the window's client area on the screen, as OpenFilterDeviceListPopup computes it; the
  // pop-up keeps its bottom edge and never grows beyond it.
  TFilterDeviceListPopup(const TRectT<int>& rect, TWindow* parent, TFilterDeviceListView* source);

  // The open pop-up of the current instance, or null.
  static TFilterDeviceListPopup* Instance();

  // Hands the state back, then lets the list go out of the window.
  void OnClosed() override;
  TFocusRootView* InitialFocusView() override;

  TFilterDeviceListView* List() const { return mList.Get(); }
  TFilterDeviceListView* Source() const { return mSource.Get(); }
  TButton* Button(TButtonIndex index) const { return mButtons[static_cast<size_t>(index)].Get(); }
  TView* Content() const { return mContent.Get(); }

  // The source takes the pop-up list's filter text, open groups, selection and scroll.
  void SyncBack();

private:
  void BringToSourceState();
  void BuildContent(const TPointT<int>& size);

  TWeakPtr<TFilterDeviceListView> mList;
  TWeakPtr<TFilterDeviceListView> mSource;
  TPtr<TView> mContent;
  std::array<TPtr<TButton>, kButtonCount> mButtons;
};
