/*
 * Builds the tool strip of the disk browser and the splitter that divides the width between editor
 * and browser. Both classes are driven by the observable values in the layout preferences: the
 * strip's button is bound to the visibility, a separator drag writes the width, and change
 * notifiers bring the views in line. In the splitter, width and visibility also update each other
 * before a relayout. Notifiers added in the constructors are removed in the destructors.
 */
#include "views/browser/DiskBrowserTabBar.h"

#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadManager.h"
#include "gui/core/GuiInputState.h"
#include "gui/core/layout/DynamicLayoutView.h"
#include "gui/core/layout/SizePolicy.h"
#include "gui/widgets/ResizeSeparator.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/values/SwitchButton.h"
#include "views/browser/DiskBrowserToolbars.h"
#include "views/browser/LumboDiskBrowserView.h"

#include <algorithm>

namespace {

constexpr int kToolWidth = 18;
constexpr int kPresetsHeight = 72;
constexpr int kDrivesMinimumHeight = 44;
// The separator's grip line while the browser shows; 0 draws nothing.
constexpr int kSeparatorGrip = 2;

// Null when there is no bitmap cache.
TBitmap* TabBarBitmap(const char16_t* path) {
  TBitmapCache* cache = TBitmapCache::Instance();
  return cache ? cache->RecolorableBitmapInSlot(typeid(TLumboDiskBrowserTabBar).name(), TString(path), 0) : nullptr;
}

}  // namespace

// ---- TLumboDiskBrowserTabBar

TLumboDiskBrowserTabBar::TLumboDiskBrowserTabBar(TLumboDiskBrowserView* browser,
                                                 const TDiskBrowserLayoutPreferences& preferences)
    : mpBrowser(browser), mPreferences(preferences) {
  mpOuterColumn = new TDynamicColumnLayoutView();
  mpOuterColumn->SetBackgroundStyle(12);
  mpOuterColumn->SetMargins(4, 4, 6, 4);
  mpOuterColumn->SetSpacing(4);
  InsertChild(mpOuterColumn.Get(), 0);

  // The visibility button sits outside mpToolsColumn, which is hidden together with the browser;
  // that way the button stays available to bring the browser back.
  TPtr<TDynamicColumnLayoutView> buttonColumn = new TDynamicColumnLayoutView();
  mpVisibilityButton = new TSwitchButton<bool>(preferences.mDiskBrowserIsVisible, 5);
  mpVisibilityButton->SetButtonBitmaps(TabBarBitmap(u"Icons/ArrowRight.bmp"), TabBarBitmap(u"Icons/ArrowLeft.bmp"),
                                       true);
  mpVisibilityButton->SetTooltip(ExpandProductPlaceholders(TString(u"Toggle disk browser visibility.")));
  mpVisibilityButton->SetSize(kToolWidth, kToolWidth);
  mpVisibilityButton->SetLengthPolicies(new TFixedLength(kToolWidth), new TFixedLength(kToolWidth));
  buttonColumn->InsertChild(mpVisibilityButton.Get(), 0);
  buttonColumn->SetLengthPolicies(new TFixedLength(kToolWidth), new TFixedLength(kToolWidth));
  mpOuterColumn->InsertChild(buttonColumn.Get(), mpOuterColumn->ChildCount());

  mpToolsColumn = new TDynamicColumnLayoutView();
  mpToolsColumn->SetSpacing(4);
  mpFolderPresetsToolbar = new TFolderPresetsToolbarView(browser, browser ? browser->CategoryFolderPresets() : nullptr,
                                                         TString(u"Icons/Preset"), TString(u"Icons/InactivePreset"));
  mpFolderPresetsToolbar->SetLengthPolicies(new TFixedLength(kToolWidth), new TFixedLength(kPresetsHeight));
  mpToolsColumn->InsertChild(mpFolderPresetsToolbar.Get(), 0);
  TView* divider = mpToolsColumn->AddBackgroundView({0, 0}, {kToolWidth, 3}, 22);
  divider->SetLengthPolicies(new TFixedLength(kToolWidth), new TFixedLength(3));
  mpDrivesToolbar = new TDrivesToolbarView(browser);
  // A provisional height; RelayoutDrives replaces this policy once it has counted the drive
  // entries.
  mpDrivesToolbar->SetLengthPolicies(new TFixedLength(kToolWidth), new TDynamicLength(kToolWidth, -1));
  mpToolsColumn->InsertChild(mpDrivesToolbar.Get(), mpToolsColumn->ChildCount());
  mpToolsColumn->SetLengthPolicies(new TFixedLength(kToolWidth), new TDynamicLength(0, -1));
  mpOuterColumn->InsertChild(mpToolsColumn.Get(), mpOuterColumn->ChildCount());

  // Measured after the children are inserted, since the content size depends on them.
  const TPointT<int> content = mpOuterColumn->ContentSize();
  SetSize(content.mX, content.mY);

  if (mPreferences.mDiskBrowserIsVisible.Get()) {
    mPreferences.mDiskBrowserIsVisible.Get()
        ->AddDidChangeNotifier<&TLumboDiskBrowserTabBar::OnBrowserVisibilityChanged>(this);
    // The notifier reports later changes, so the value at construction has to be applied by hand.
    mpToolsColumn->SetVisible(mPreferences.mDiskBrowserIsVisible.Get()->Value());
  }
  if (browser) {
    browser->Category().AddNotifier(this, &TLumboDiskBrowserTabBar::OnCategoryChanged);
  }
}

TLumboDiskBrowserTabBar::~TLumboDiskBrowserTabBar() {
  if (mPreferences.mDiskBrowserIsVisible.Get()) {
    mPreferences.mDiskBrowserIsVisible.Get()
        ->RemoveDidChangeNotifier<&TLumboDiskBrowserTabBar::OnBrowserVisibilityChanged>(this);
  }
  if (TLumboDiskBrowserView* browser = mpBrowser.Get()) {
    browser->Category().RemoveNotifier(this, &TLumboDiskBrowserTabBar::OnCategoryChanged);
  }
}

TView& TLumboDiskBrowserTabBar::ToolsColumn() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return *mpToolsColumn;
}

void TLumboDiskBrowserTabBar::RelayoutDrives() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Rebuilding comes first so that the count below matches the current buttons.
  mpDrivesToolbar->RebuildButtons();
  const int entries = int(mpDrivesToolbar->Entries().size());
  // The maximum grows by kToolWidth per entry but never drops below the minimum: 2 entries need
  // 36, so 44 is used; 5 entries give 90.
  mpDrivesToolbar->SetLengthPolicies(
      new TFixedLength(kToolWidth),
      new TDynamicLength(kDrivesMinimumHeight, std::max(kDrivesMinimumHeight, kToolWidth * entries)));
}

void TLumboDiskBrowserTabBar::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mpOuterColumn->SetPosition(0, 0);
  mpOuterColumn->SetSize(Width(), Height());
}

void TLumboDiskBrowserTabBar::OnBrowserVisibilityChanged() {
  mpToolsColumn->SetVisible(mPreferences.mDiskBrowserIsVisible.Get()->Value());
}

void TLumboDiskBrowserTabBar::OnCategoryChanged(TObservable*, int code) {
  TLumboDiskBrowserView* browser = mpBrowser.Get();
  // Other notification codes are ignored, as is a change that arrives when the browser is gone.
  if (code == TObservable::kDidChange && browser) {
    // The new category's list goes in before the refresh, which would otherwise redraw the buttons
    // for the old category.
    mpFolderPresetsToolbar->SetPresetList(browser->CategoryFolderPresets());
    mpFolderPresetsToolbar->RefreshPresetButtons();
  }
}

// ---- TLumboDiskBrowserSplitterView

TLumboDiskBrowserSplitterView::TLumboDiskBrowserSplitterView(TView* editorRow, TView* browserRow,
                                                             int minimumEditorWidth,
                                                             const TDiskBrowserLayoutPreferences& preferences)
    : mpSeparator(new TResizeSeparator(1, 3)),
      mpEditorRow(editorRow),
      mpBrowserRow(browserRow),
      mMinimumEditorWidth(minimumEditorWidth + 2),
      mPreferences(preferences) {
  InsertChild(mpEditorRow.Get(), 0);
  InsertChild(mpBrowserRow.Get(), 1);
  InsertChild(mpSeparator.Get(), 2);
  mpSeparator->mThickness = kSeparatorGrip;
  mpSeparator->mOnDrag = [this](int delta, int, int) { OnSeparatorDragged(delta); };
  if (mPreferences.mDiskBrowserIsVisible.Get()) {
    mPreferences.mDiskBrowserIsVisible.Get()
        ->AddDidChangeNotifier<&TLumboDiskBrowserSplitterView::OnBrowserVisibilityChanged>(this);
  }
  if (mPreferences.mDiskBrowserWidth.Get()) {
    mPreferences.mDiskBrowserWidth.Get()
        ->AddDidChangeNotifier<&TLumboDiskBrowserSplitterView::OnBrowserWidthChanged>(this);
  }
  if (mPreferences.mEditorIsVisible.Get()) {
    mPreferences.mEditorIsVisible.Get()->AddDidChangeNotifier<&TLumboDiskBrowserSplitterView::Relayout>(this);
  }
}

TLumboDiskBrowserSplitterView::~TLumboDiskBrowserSplitterView() {
  if (mPreferences.mDiskBrowserIsVisible.Get()) {
    mPreferences.mDiskBrowserIsVisible.Get()
        ->RemoveDidChangeNotifier<&TLumboDiskBrowserSplitterView::OnBrowserVisibilityChanged>(this);
  }
  if (mPreferences.mDiskBrowserWidth.Get()) {
    mPreferences.mDiskBrowserWidth.Get()
        ->RemoveDidChangeNotifier<&TLumboDiskBrowserSplitterView::OnBrowserWidthChanged>(this);
  }
  if (mPreferences.mEditorIsVisible.Get()) {
    mPreferences.mEditorIsVisible.Get()->RemoveDidChangeNotifier<&TLumboDiskBrowserSplitterView::Relayout>(
        this);
  }
}

int TLumboDiskBrowserSplitterView::BrowserWidth() const {
  return mPreferences.mDiskBrowserWidth.Get() ? mPreferences.mDiskBrowserWidth.Get()->Value() : 0;
}

bool TLumboDiskBrowserSplitterView::IsBrowserVisible() const {
  return mPreferences.mDiskBrowserIsVisible.Get() && mPreferences.mDiskBrowserIsVisible.Get()->Value();
}

// A missing value counts as shown here, but as hidden in IsBrowserVisible: without preferences the
// editor fills the view.
bool TLumboDiskBrowserSplitterView::IsEditorVisible() const {
  return !mPreferences.mEditorIsVisible.Get() || mPreferences.mEditorIsVisible.Get()->Value();
}

void TLumboDiskBrowserSplitterView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int width = Width();
  const int height = Height();
  // The split layout needs both parts visible. In the remaining cases the browser row is hidden
  // and the editor row gets the full width.
  if (IsEditorVisible() && IsBrowserVisible()) {
    // Clamping may lower the stored width, so it must come before BrowserWidth is read for the
    // positions below.
    if (!mClampSuspended) {
      ClampBrowserWidth();
    }
    const int browser = BrowserWidth();
    mpEditorRow->SetPosition(0, 0);
    mpEditorRow->SetSize(width - browser - 2, height);
    mpBrowserRow->SetVisible(true);
    mpBrowserRow->SetPosition(width - browser, 0);
    mpBrowserRow->SetSize(browser, height);
    mpSeparator->SetVisible(true);
    mpSeparator->mThickness = kSeparatorGrip;
    // The separator starts 2 pixels inside the editor row. With width 1000 and browser 300, the
    // editor ends at 698, the separator starts at 696 and the browser at 700.
    mpSeparator->SetPosition(width - browser - 4, 0);
    mpSeparator->SetSize(kSeparatorWidth, height);
    mpSeparator->Invalidate();
    return;
  }
  mpEditorRow->SetPosition(0, 0);
  mpEditorRow->SetSize(width, height);
  mpBrowserRow->SetVisible(false);
  // With the editor shown the browser can be pulled out from the right edge.
  mpSeparator->SetVisible(IsEditorVisible());
  mpSeparator->mThickness = 0;
  mpSeparator->SetPosition(width - 4, 0);
  mpSeparator->SetSize(kSeparatorWidth, height);
}

void TLumboDiskBrowserSplitterView::ClampBrowserWidth() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mPreferences.mDiskBrowserWidth.Get()) {
    return;
  }
  // In a narrow window this can fall below kCollapsedWidth or even below zero; the next line then
  // holds the limit at kCollapsedWidth.
  const int available = std::min(Width() - mMinimumEditorWidth - kSeparatorWidth, kMaximumWidth);
  const int limit = std::max(available, kCollapsedWidth);
  // The width is only ever lowered here, so widening the window again does not bring back the
  // earlier value.
  if (limit < BrowserWidth()) {
    // A notifying SetValue would run OnBrowserWidthChanged and, through Relayout, re-enter
    // OnResized in the middle of its layout.
    mPreferences.mDiskBrowserWidth.Get()->SetValueSilently(limit);
  }
}

void TLumboDiskBrowserSplitterView::OnSeparatorDragged(int delta) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mPreferences.mDiskBrowserWidth.Get()) {
    return;
  }
  const int before = BrowserWidth();
  // The browser lies to the right of the separator, so a drag to the left has a negative delta and
  // widens it: 300 with delta -20 becomes 320. A hidden browser starts from kCollapsedWidth
  // instead of its stored width.
  const int wanted = IsBrowserVisible() ? before - delta : kCollapsedWidth;
  int width = 0;
  if (delta <= 0) {
    // Dragging left never closes the browser; a width below kCollapsedWidth jumps straight up to
    // it.
    width = delta < 0 && before < kCollapsedWidth ? kCollapsedWidth
                                                  : std::clamp(wanted, kCollapsedWidth, kMaximumWidth);
  } else {
    // Dragging right to kCollapsedWidth or less closes the browser by setting 0, so no narrower
    // sliver remains.
    width = wanted <= kCollapsedWidth ? 0 : std::min(wanted, kMaximumWidth);
  }
  // The notification does the rest: OnBrowserWidthChanged derives the visibility from the width
  // and lays out.
  mPreferences.mDiskBrowserWidth.Get()->SetValue(width);
}

void TLumboDiskBrowserSplitterView::Relayout() {
  // Without a size yet, the clamp in OnResized would cut the stored width down to kCollapsedWidth.
  if (Width() > 0 && Height() > 0) {
    OnResized();
  }
}

void TLumboDiskBrowserSplitterView::OnBrowserWidthChanged() {
  // Width 0 means hidden and anything above it shown. OnBrowserVisibilityChanged may set the width
  // in turn, so this exchange ends only because setting an unchanged value is not reported again.
  if (mPreferences.mDiskBrowserIsVisible.Get()) {
    mPreferences.mDiskBrowserIsVisible.Get()->SetValue(BrowserWidth() > 0);
  }
  Relayout();
}

void TLumboDiskBrowserSplitterView::OnBrowserVisibilityChanged() {
  const bool bothVisible = IsEditorVisible() && IsBrowserVisible();
  // A drag that pulls the browser out opens it at its own width, not at the reopening one.
  const bool dragging = MouseCaptureView() == static_cast<TGuiEventTarget*>(mpSeparator.Get());
  // A width above kCollapsedWidth survives hiding, so the browser reopens as wide as it was. A
  // smaller one becomes kReopenedWidth on opening, or 0 when the split is not shown.
  if (mPreferences.mDiskBrowserWidth.Get() && BrowserWidth() <= kCollapsedWidth) {
    if (bothVisible && !dragging) {
      mPreferences.mDiskBrowserWidth.Get()->SetValue(kReopenedWidth);
    } else if (!bothVisible) {
      mPreferences.mDiskBrowserWidth.Get()->SetValue(0);
    }
  }
  Relayout();
}
