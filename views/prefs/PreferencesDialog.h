#pragma once

// TPreferencesDialog: the "Preferences" window: a sidebar of icons with labels on the left and
// one preference pane at a time on the right. Every pane is a TPreferencePaneView. The shown
// pane follows the toolkit preference mLastShownPreferencePane, so it survives closing and
// reopening; when the window goes, the preference document is written to its file (not on
// every change: panes bind their controls straight to the preference values).
//
//   std::vector<TPtr<TPreferencePaneView>> panes{new TKeyboardConfigsView(), ...};
//   new TPreferencesDialog(panes, prefs, ConfigFilePath());     // shown centred at once
//   TPreferencesDialog::Instance()                              // the open one, if any
//
// The window keeps itself alive while it is open (the parent window holds it). One instance
// context reaches one dialog at a time through Instance. GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/globals/Singleton.h"
#include "base/text/String.h"
#include "gui/core/View.h"
#include "gui/windows/Dialog.h"
#include "views/prefs/ViewsGlobalStorageSlots.h"

#include <vector>

class TDocumentRoot;
class TObservable;
class TRecolorableBitmap;
class TSidebarChooser;
class TSwitchableView;

// One page of the preferences dialog.
class TPreferencePaneView : public TView {
public:
  static constexpr int kWidth = 338;
  static constexpr int kHeight = 484;

  TPreferencePaneView();

  virtual TString Title() const = 0;
  // The short text under the pane's icon in the sidebar.
  virtual TString SidebarLabel() const = 0;
  // A new bitmap of the pane's icon; the caller owns it.
  virtual TPtr<TRecolorableBitmap> SidebarIcon() const = 0;
};

// A pane that shows nothing yet beyond its place in the sidebar.
class TTitledPreferencePaneView : public TPreferencePaneView {
public:
  TTitledPreferencePaneView(const char16_t* title, const char16_t* label, const char16_t* iconPath);

  TString Title() const override;
  TString SidebarLabel() const override;
  TPtr<TRecolorableBitmap> SidebarIcon() const override;

private:
  const char16_t* mTitle;
  const char16_t* mLabel;
  const char16_t* mIconPath;
};

class TPreferencesDialog : public TDialog, public TGloballyAccessible<TPreferencesDialog> {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotPreferencesDialog;
  static constexpr int kGlobalStoragePreviousSlot = kGlobalStorageSlotPreferencesDialogPrevious;
  static constexpr int kSeparatorWidth = 2;

  using TPanes = std::vector<TPtr<TPreferencePaneView>>;

  // Builds and shows the dialog under the default parent window. With a null document or an
  // empty path closing writes nothing.
  TPreferencesDialog(const TPanes& panes, TDocumentRoot* document, const TString& path);
  ~TPreferencesDialog() override;

  // Stores the placement, then writes the document to the path; a failed write is shown as an
  // error and nothing is retried.
  void OnClosed() override;

  // Raises the open window, not maximised, activated.
  void Reshow();

  const TPanes& Panes() const { return mPanes; }
  TSwitchableView& Pages() const { return *mpPages; }
  TSidebarChooser& Sidebar() const { return *mpSidebar; }
  // The pane shown now; null before the first one is shown.
  TPreferencePaneView* CurrentPane() const;
  const TString& SavePath() const { return mPath; }

private:
  void OnShownPaneChanged(TObservable* sender, int code);

  TPanes mPanes;
  TPtr<TSwitchableView> mpPages;
  TPtr<TSidebarChooser> mpSidebar;
  // The icons the sidebar draws (it keeps plain pointers).
  std::vector<TPtr<TRecolorableBitmap>> mIcons;
  TWeakPtr<TDocumentRoot> mDocument;
  TString mPath;
};
