#include "views/browser/DiskBrowserKeyBindings.h"

#include "app/keyboard/KeyboardBindings.h"
#include "app/keyboard/KeyboardKey.h"
#include "base/text/String.h"
#include "gui/core/ViewKeyBindings.h"
#include "views/browser/DiskBrowserView.h"
#include "views/browser/LumboDiskBrowserView.h"

#include <string>

namespace {

constexpr int kShift = TKeyboardKey::kShiftModifier;
constexpr int kControl = TKeyboardKey::kControlModifier;
constexpr int kTab = 92;
constexpr int kUp = 93;
constexpr int kDown = 94;
constexpr int kLeft = 95;
constexpr int kRight = 96;
constexpr int kPageUp = 97;
constexpr int kPageDown = 98;
constexpr int kHome = 99;
constexpr int kEnd = 100;
constexpr int kDelete = 102;
constexpr int kReturn = 104;
constexpr int kDigitOne = 2;
constexpr int kLetterA = 11;
constexpr int kLetterD = 14;
constexpr int kLetterF = 16;
constexpr int kLetterR = 28;
constexpr int kLetterU = 31;

// The browser an action runs on: none on key release.
TDiskBrowserView* ActingBrowser(uint32_t kind) { return kind != 0 ? nullptr : TDiskBrowserView::Current(); }

template <int Kind>
void MoveSelectionAction(uint32_t kind, bool) {
  if (TDiskBrowserView* browser = ActingBrowser(kind)) {
    browser->MoveSelection(Kind);
  }
}

template <void (TDiskBrowserView::*Operation)()>
void BrowserAction(uint32_t kind, bool) {
  if (TDiskBrowserView* browser = ActingBrowser(kind)) {
    (browser->*Operation)();
  }
}

template <bool WithOptions>
void LoadAction(uint32_t kind, bool) {
  if (TDiskBrowserView* browser = ActingBrowser(kind)) {
    browser->LoadSelectedFiles(WithOptions);
  }
}

void RescanAction(uint32_t kind, bool) {
  if (TDiskBrowserView* browser = ActingBrowser(kind)) {
    browser->Rescan(true);
  }
}

template <int Index>
void RestorePresetAction(uint32_t kind, bool) {
  if (TDiskBrowserView* browser = ActingBrowser(kind)) {
    browser->RestoreFolderPreset(Index);
  }
}

template <int Index>
void StorePresetAction(uint32_t kind, bool) {
  if (TDiskBrowserView* browser = ActingBrowser(kind)) {
    browser->StoreFolderPreset(Index);
  }
}

}  // namespace

void RegisterDiskBrowserKeyBindings(TKeyboardBindings& bindings, std::type_index browserType) {
  const TString category(u"Disk Browser");
  const TViewKeyBinding table[] = {
      {u"Selection", u"Select Previous File", &MoveSelectionAction<TDiskBrowserView::kMovePrevious>, kUp, 0,
       true},
      {u"Selection", u"Select Next File", &MoveSelectionAction<TDiskBrowserView::kMoveNext>, kDown, 0, true},
      {u"Selection", u"Collapse Folder", &MoveSelectionAction<TDiskBrowserView::kMoveFold>, kLeft, 0, false},
      {u"Selection", u"Expand Folder", &MoveSelectionAction<TDiskBrowserView::kMoveUnfold>, kRight, 0, false},
      {u"Selection", u"Select First Entry", &MoveSelectionAction<TDiskBrowserView::kMoveFirst>, kHome, 0,
       false},
      {u"Selection", u"Select Last Entry", &MoveSelectionAction<TDiskBrowserView::kMoveLast>, kEnd, 0, false},
      {u"Selection", u"Select on Previous Page", &MoveSelectionAction<TDiskBrowserView::kMovePreviousPage>,
       kPageUp, 0, true},
      {u"Selection", u"Select on Next Page", &MoveSelectionAction<TDiskBrowserView::kMoveNextPage>, kPageDown,
       0, true},
      {u"Selection", u"Select All Files", &BrowserAction<&TDiskBrowserView::SelectAllFiles>, kLetterA,
       kControl, false},
      {u"Selection", u"Toggle Dir/File List", &BrowserAction<&TDiskBrowserView::ToggleListFocus>, kTab, 0,
       false},
      {u"Selection", u"Toggle Dir/File List (2nd)", &BrowserAction<&TDiskBrowserView::ToggleListFocus>, kTab,
       kShift, false},
      {u"Loading", u"Load Selected Files", &LoadAction<false>, kReturn, 0, false},
      {u"Loading", u"Load Selected Files with Options", &LoadAction<true>, kReturn, kShift, false},
      {u"Navigation", u"Select CurrentDir as Root",
       &BrowserAction<&TDiskBrowserView::SelectCurrentDirectoryAsRoot>, kRight, kControl, false},
      {u"Navigation", u"Switch to Parent Root Directory",
       &BrowserAction<&TDiskBrowserView::SwitchToParentRoot>, kLeft, kControl, false},
      {u"Edit", u"Rescan Contents", &RescanAction, kLetterU, kControl, false},
      {u"Edit", u"Rename Selected File or Dir", &BrowserAction<&TDiskBrowserView::RenameSelected>, kLetterR,
       kControl, false},
      {u"Edit", u"Create a New Directory", &BrowserAction<&TDiskBrowserView::CreateDirectory>, kLetterD,
       kControl, false},
      {u"Edit", u"Delete the Selected File or Dir", &BrowserAction<&TDiskBrowserView::DeleteSelected>,
       kDelete, kControl, false},
      {u"Edit", u"Show Selected File or Dir in Explorer",
       &BrowserAction<&TDiskBrowserView::ShowSelectedInExplorer>, kLetterF, kControl, false},
  };
  RegisterViewKeyBindings(bindings, category, browserType, table);
  const TKeyBindingAction::TFunction restore[] = {&RestorePresetAction<0>, &RestorePresetAction<1>,
                                                  &RestorePresetAction<2>, &RestorePresetAction<3>};
  const TKeyBindingAction::TFunction store[] = {&StorePresetAction<0>, &StorePresetAction<1>,
                                                &StorePresetAction<2>, &StorePresetAction<3>};
  for (int index = 0; index < 4; ++index) {
    const TString number(std::to_string(index + 1).c_str());
    bindings.AddBinding(category, TString(u"Favorites"), TString(u"Recall Favorite ") + number,
                        TKeyBindingAction(restore[index]), TKeyboardKey(kDigitOne + index, kControl), false);
  }
  for (int index = 0; index < 4; ++index) {
    const TString number(std::to_string(index + 1).c_str());
    bindings.AddBinding(category, TString(u"Favorites"), TString(u"Store Favorite ") + number,
                        TKeyBindingAction(store[index]), TKeyboardKey(kDigitOne + index, kShift | kControl),
                        false);
  }
}

void RegisterLumboDiskBrowserKeyBindings(TKeyboardBindings& bindings) {
  RegisterDiskBrowserKeyBindings(bindings, typeid(TLumboDiskBrowserView));
}
