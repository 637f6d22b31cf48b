/*
 * Shows one preference pane at a time beside a sidebar of icons, and saves the preferences
 * document when the dialog closes. Sidebar and pages are tied together by one shared value, the
 * pane index in TBaseViewsPrefs: the chooser is built on it, and OnShownPaneChanged turns it into
 * the visible page. Because the index lives outside the dialog, it is checked on opening and again
 * at each change, and the destructor has to detach from it.
 */
#include "views/prefs/PreferencesDialog.h"

#include "app/graphics/bitmaps/Bitmap.h"
#include "app/windows/WindowImpl.h"
#include "base/desktop/MessageBoxes.h"
#include "base/text/Formatting.h"
#include "base/text/Placeholders.h"
#include "base/text/ReadableException.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentRoot.h"
#include "gui/core/BaseViewsPrefs.h"
#include "gui/widgets/bitmaps/SidebarChooser.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/statics/SwitchableView.h"
#include "gui/windows/chrome/WindowChrome.h"

#include <algorithm>

namespace {

constexpr int kPrefsDialogMargin = 4;
constexpr int kPrefsDialogSpacing = 4;
constexpr int kPrefsSeparatorStyle = 23;
// Around each sidebar icon: room for the selection box and the label below it.
constexpr int kPrefsSidebarItemExtraWidth = 7;
constexpr int kPrefsSidebarItemExtraHeight = 22;
// The room a sidebar caption keeps from the edges of its item, on both sides together.
constexpr int kPrefsSidebarCaptionMargin = 6;

}  // namespace

// ---- panes

TPreferencePaneView::TPreferencePaneView() = default;

TTitledPreferencePaneView::TTitledPreferencePaneView(const char16_t* title, const char16_t* label,
                                                     const char16_t* iconPath)
    : mTitle(title), mLabel(label), mIconPath(iconPath) {
  SetSize(kWidth, kHeight);
}

TString TTitledPreferencePaneView::Title() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Expanded at each call, so the stored title keeps its placeholders.
  return ExpandProductPlaceholders(TString(mTitle));
}

TString TTitledPreferencePaneView::SidebarLabel() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return ExpandProductPlaceholders(TString(mLabel));
}

TPtr<TRecolorableBitmap> TTitledPreferencePaneView::SidebarIcon() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Each call makes a new bitmap, which lives as long as the caller holds it.
  return TPtr<TRecolorableBitmap>(new TRecolorableBitmap(TString(mIconPath)));
}

// ---- the dialog

TPreferencesDialog::TPreferencesDialog(const TPanes& panes, TDocumentRoot* document, const TString& path)
    : TDialog(nullptr, kDialog, TWindowCaption::kCloseButton, true), mPanes(panes) {
  TBaseViewsPrefs* prefs = TBaseViewsPrefs::Instance();
  TObservableBaseType<int>* shown = prefs ? &prefs->mLastShownPreferencePane : nullptr;
  const int count = static_cast<int>(mPanes.size());
  // A stored page from a build with more panes (or a hand-edited file) opens the first one.
  if (shown && (shown->Value() >= count || shown->Value() < 0)) {
    // Done before the sidebar and the notifier get the value, so neither starts with an index out
    // of range. Without panes the count is 0, and 0 is written for every stored value.
    shown->SetValue(0);
  }

  TPtr<TUniformedRowRack> content = new TUniformedRowRack();
  content->SetMargins(kPrefsDialogMargin, kPrefsDialogMargin, kPrefsDialogMargin, kPrefsDialogMargin);
  content->SetSpacing(kPrefsDialogSpacing, 0);

  TPtr<TUniformedColumnRack> sideColumn = new TUniformedColumnRack();
  sideColumn->SetMargins(0, 0, 0, 0);
  mpSidebar = new TSidebarChooser(shown);
  std::vector<TBitmap*> icons;
  std::vector<TString> labels;
  for (const TPtr<TPreferencePaneView>& pane : mPanes) {
    // Build gets raw pointers, so mIcons keeps the reference; without it a bitmap held by nobody
    // else would go with the temporary.
    mIcons.push_back(pane->SidebarIcon());
    icons.push_back(mIcons.back().Get());
    labels.push_back(pane->SidebarLabel());
  }
  mpSidebar->Build(icons, labels);
  // Without a first icon there is nothing to measure, and the sidebar keeps the sizes Build gave
  // it.
  if (!icons.empty() && icons.front()) {
    // As wide as the first icon with a margin, or as the widest caption with its own where the
    // skin's font draws that wider ("Theme" in the fonts the program ships).
    int itemWidth = icons.front()->Size().mX + kPrefsSidebarItemExtraWidth;
    // All items share the widest result: an icon of 48 gives 55, and a caption of 52 raises that
    // to 58.
    for (const TSidebarChooserIconView* item : mpSidebar->IconViews()) {
      itemWidth = std::max(itemWidth, StaticTextWidth(item->Caption(), item->mFontId) + kPrefsSidebarCaptionMargin);
    }
    const int itemHeight = icons.front()->Size().mY + kPrefsSidebarItemExtraHeight;
    for (TSidebarChooserIconView* item : mpSidebar->IconViews()) {
      item->SetSize(itemWidth, itemHeight);
    }
    // Read after the items have their final size, since the sidebar takes its own size from the
    // rack.
    if (TUniformedColumnRack* rack = mpSidebar->Rack()) {
      mpSidebar->SetSize(rack->Width(), rack->Height());
    }
  }
  sideColumn->InsertChild(mpSidebar.Get(), 0);
  content->InsertChild(sideColumn.Get(), content->ChildCount());

  TPtr<TBackgroundView> separator = new TBackgroundView(kPrefsSeparatorStyle);
  separator->SetSize(kSeparatorWidth, TPreferencePaneView::kHeight);
  content->InsertChild(separator.Get(), content->ChildCount());

  TPtr<TColumnRack> pageColumn = new TColumnRack(false, 0);
  pageColumn->SetMargins(0, 0, 0, 0);
  mpPages = new TSwitchableView();
  mpPages->SetSize(TPreferencePaneView::kWidth, TPreferencePaneView::kHeight);
  for (const TPtr<TPreferencePaneView>& pane : mPanes) {
    // Gives every pane the size of the page area, whatever size it came with.
    pane->SetSize(TPreferencePaneView::kWidth, TPreferencePaneView::kHeight);
    mpPages->InsertView(pane.Get(), -1);
  }
  pageColumn->InsertChild(mpPages.Get(), 0);
  content->InsertChild(pageColumn.Get(), content->ChildCount());

  // Comes after the pages are filled: attaching reports kNotifierAttached, and the handler then
  // shows the stored pane through mpPages. Without the preferences there is no index to follow, so
  // the first pane is shown directly.
  if (shown) {
    shown->AddNotifier(this, &TPreferencesDialog::OnShownPaneChanged);
  } else if (count > 0) {
    mpPages->ShowView(mPanes.front().Get());
  }

  // Saving needs both the document and a path; if either is missing, mDocument stays empty and
  // OnClosed writes nothing.
  if (document && !path.IsEmpty()) {
    mDocument = document;
    mPath = path;
  }

  // The window size is derived from the content, so both columns and the separator must be in it
  // by now.
  const TPointT<int> size =
      Frame()->LayoutForContent(ExpandProductPlaceholders(TString(u"Preferences")), content->Size());
  Frame()->Background()->SetContentView(content.Get());
  Frame()->Background()->InsertChild(content.Get(), 0);
  ShowCentered(size, false);
}

TPreferencesDialog::~TPreferencesDialog() {
  // The preferences normally outlive the dialog and would otherwise go on calling a destroyed
  // object. The instance is looked up again because it may be gone by now.
  if (TBaseViewsPrefs* prefs = TBaseViewsPrefs::Instance()) {
    prefs->mLastShownPreferencePane.RemoveNotifier(this, &TPreferencesDialog::OnShownPaneChanged);
  }
}

void TPreferencesDialog::OnShownPaneChanged(TObservable* sender, int code) {
  // The attach code counts as a change, so that the first page appears without one; other codes
  // are ignored.
  if (code != TObservable::kNotifierAttached && code != TObservable::kDidChange) {
    return;
  }
  const auto* shown = static_cast<TObservableBaseType<int>*>(sender);
  const int index = shown->Value();
  // Any value shows some pane: out-of-range ones (set from outside meanwhile) the first.
  const int count = static_cast<int>(mPanes.size());
  if (count > 0) {
    // With 5 panes, an index of 7 or -1 shows pane 0; the stored value itself is left as it is.
    mpPages->ShowView(mPanes[size_t(index >= 0 && index < count ? index : 0)].Get());
  }
}

TPreferencePaneView* TPreferencesDialog::CurrentPane() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The cast relies on the constructor putting nothing but panes into mpPages.
  return static_cast<TPreferencePaneView*>(mpPages->CurrentView());
}

void TPreferencesDialog::Reshow() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Without a native window there is nothing to bring back, and the call does nothing.
  if (TWindowImpl* native = HasNativeWindow() ? NativeWindow() : nullptr) {
    native->Show(false, true);
    native->Activate();
  }
}

void TPreferencesDialog::OnClosed() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The base class finishes closing first, so the early return below cannot skip it.
  TDialog::OnClosed();
  TDocumentRoot* document = mDocument.Get();
  if (!document) {
    return;
  }
  // A TReadableException ends here as a message to the user; other exception types pass through to
  // the caller.
  try {
    document->SaveToXmlFile(mPath, 0);
  } catch (const TReadableException& exception) {
    ShowErrorMessage(FormatWithString(
                         ExpandProductPlaceholders(TString(u"Failed to save the app preferences:\n\n'%s'")),
                         exception.Message()),
                     TString(kProductName, TString::kEncodingUtf8));
  }
}
