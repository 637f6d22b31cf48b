#pragma once

// The instrument's disk browser beside the editor frame:
//
//   TLumboDiskBrowserSplitterView shares its width between the row holding the editor frame and
//   the row holding the browser, with a draggable separator between them. Dragging the browser
//   to 40 pixels or less collapses it (width 0, hidden); pulled out again it opens at 40 and
//   follows the pointer, never wider than 520; shown again by its button it opens at 280. A
//   narrow window silently narrows a stored width so that the editor keeps its minimum.
//   TLumboDiskBrowserTabBar is the strip at the editor's right edge: the button that shows or
//   hides the browser, the four folder preset buttons of the browser's category and the drives.
//
//   TDiskBrowserLayoutPreferences layout{&prefs.mDiskBrowserIsVisible, &prefs.mDiskBrowserWidth,
//                                        &prefs.mEditorIsVisible};
//   TPtr<TLumboDiskBrowserSplitterView> splitter =
//       new TLumboDiskBrowserSplitterView(editorRow, browserRow, frame.MinimumWidth(), layout);
//   TPtr<TLumboDiskBrowserTabBar> bar = new TLumboDiskBrowserTabBar(browser, layout);
//
// Both keep their state in the preferences they are given (a width of 0 means hidden) and hold
// them weakly: preferences released first leave them inert. GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "document/ObservableValue.h"
#include "gui/core/View.h"

class TDrivesToolbarView;
class TDynamicColumnLayoutView;
class TFolderPresetsToolbarView;
class TLumboDiskBrowserView;
class TObservable;
class TResizeSeparator;
template <class T>
class TSwitchButton;

struct TDiskBrowserLayoutPreferences {
  TObservableBaseType<bool>* mDiskBrowserIsVisible = nullptr;
  TObservableBaseType<int>* mDiskBrowserWidth = nullptr;
  TObservableBaseType<bool>* mEditorIsVisible = nullptr;
};

// The same values, held weakly by the views.
struct TDiskBrowserLayoutLinks {
  explicit TDiskBrowserLayoutLinks(const TDiskBrowserLayoutPreferences& preferences)
      : mDiskBrowserIsVisible(preferences.mDiskBrowserIsVisible),
        mDiskBrowserWidth(preferences.mDiskBrowserWidth),
        mEditorIsVisible(preferences.mEditorIsVisible) {}

  TWeakPtr<TObservableBaseType<bool>> mDiskBrowserIsVisible;
  TWeakPtr<TObservableBaseType<int>> mDiskBrowserWidth;
  TWeakPtr<TObservableBaseType<bool>> mEditorIsVisible;
};

class TLumboDiskBrowserTabBar : public TView {
public:
  TLumboDiskBrowserTabBar(TLumboDiskBrowserView* browser, const TDiskBrowserLayoutPreferences& preferences);
  ~TLumboDiskBrowserTabBar() override;

  // The drive buttons again (drives may have come or gone), the drives column as long as
  // its entries need, at least 44.
  void RelayoutDrives();
  void OnResized() override;

  TSwitchButton<bool>& VisibilityButton() const { return *mpVisibilityButton; }
  TView& ToolsColumn() const;
  TDrivesToolbarView& DrivesToolbar() const { return *mpDrivesToolbar; }
  TFolderPresetsToolbarView& FolderPresetsToolbar() const { return *mpFolderPresetsToolbar; }

private:
  void OnBrowserVisibilityChanged();
  void OnCategoryChanged(TObservable* sender, int code);

  TPtr<TDynamicColumnLayoutView> mpOuterColumn;
  TPtr<TDrivesToolbarView> mpDrivesToolbar;
  TPtr<TFolderPresetsToolbarView> mpFolderPresetsToolbar;
  TPtr<TDynamicColumnLayoutView> mpToolsColumn;
  TPtr<TSwitchButton<bool>> mpVisibilityButton;
  TWeakPtr<TLumboDiskBrowserView> mpBrowser;
  TDiskBrowserLayoutLinks mPreferences;
};

class TLumboDiskBrowserSplitterView : public TView {
public:
  static constexpr int kCollapsedWidth = 40;
  static constexpr int kReopenedWidth = 280;
  static constexpr int kMaximumWidth = 520;
  static constexpr int kSeparatorWidth = 6;

  // The minimum is the editor frame's; the editor keeps 2 more.
  TLumboDiskBrowserSplitterView(TView* editorRow, TView* browserRow, int minimumEditorWidth,
                                const TDiskBrowserLayoutPreferences& preferences);
  ~TLumboDiskBrowserSplitterView() override;

  void OnResized() override;
  // The stored width narrowed, without notification, until the editor keeps its minimum plus 6.
  void ClampBrowserWidth();
  // Pixels, positive to the right.
  void OnSeparatorDragged(int delta);
  // Set while the editor's visibility switches: the switch clamps when it is done.
  void SetClampSuspended(bool suspended) { mClampSuspended = suspended; }
  bool IsClampSuspended() const { return mClampSuspended; }

  TResizeSeparator& Separator() const { return *mpSeparator; }
  TView& EditorRow() const { return *mpEditorRow; }
  TView& BrowserRow() const { return *mpBrowserRow; }
  int MinimumEditorWidth() const { return mMinimumEditorWidth; }

private:
  int BrowserWidth() const;
  bool IsBrowserVisible() const;
  bool IsEditorVisible() const;
  void Relayout();
  void OnBrowserWidthChanged();
  void OnBrowserVisibilityChanged();

  TPtr<TResizeSeparator> mpSeparator;
  TPtr<TView> mpEditorRow;
  TPtr<TView> mpBrowserRow;
  bool mClampSuspended = false;
  int mMinimumEditorWidth = 0;
  TDiskBrowserLayoutLinks mPreferences;
};
