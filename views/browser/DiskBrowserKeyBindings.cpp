/*
 * Connects default keys to operations of the current disk browser through plain function pointers.
 * Each action template asks ActingBrowser for the browser when its key event arrives, so no
 * browser is held between events. The static table serves two uses: registration hands it to
 * RegisterViewKeyBindings, and FindDiskBrowserKeyBindingAction searches it by name. The numbered
 * favourites are registered separately after it, in two loops.
 */
#include "views/browser/DiskBrowserKeyBindings.h"

#include "app/keyboard/KeyboardBindings.h"
#include "app/keyboard/KeyboardKey.h"
#include "base/text/String.h"
#include "gui/core/ViewKeyBindings.h"
#include "views/browser/DiskBrowserView.h"
#include "views/browser/LumboDiskBrowserView.h"

#include <span>
#include <string>

namespace {

// The browser an action runs on: none on key release.
TDiskBrowserView* ActingBrowser(uint32_t kind) { return kind != 0 ? nullptr : TDiskBrowserView::Current(); }

// The move is a template argument because a table row holds a bare function pointer, which cannot
// carry data; each move thus becomes a function of its own with the shared signature.
template <int Kind>
void MoveSelectionAction(uint32_t kind, bool) {
  // Null covers two cases at once, a non-zero kind (release) and no open browser, so one test is
  // enough.
  if (TDiskBrowserView* browser = ActingBrowser(kind)) {
    browser->MoveSelection(Kind);
  }
}

// Fits operations that take no argument and return void. The others, such as Rescan(true) or
// LoadSelectedFiles(WithOptions), need wrappers of their own. A virtual operation still dispatches
// to the browser's override through the member pointer.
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

// Index counts from 0 while the binding names count from 1: RestorePresetAction<0> runs for
// "Recall Favorite 1". The bool that RestoreFolderPreset returns is ignored.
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

// Every binding but the favourites, whose names are numbered.
std::span<const TViewKeyBinding> DiskBrowserKeyTable() {
  using namespace view_keys;
  // The array must be static because the returned span only points at it; an automatic array would
  // be gone before the caller reads it. The names double as lookup keys, so renaming a row also
  // means changing the callers that search for it. One operation may fill two rows, as the focus
  // toggle does for Tab with and without Shift, provided the names differ.
  static const TViewKeyBinding table[] = {
      {u"Selection", u"Select Previous File", &MoveSelectionAction<TDiskBrowserView::kMovePrevious>, kUp, 0,
       true},
      {u"Selection", u"Select Next File", &MoveSelectionAction<TDiskBrowserView::kMoveNext>, kDown, 0, true},
      {u"Selection", u"Collapse Folder", &MoveSelectionAction<TDiskBrowserView::kMoveFold>, kLeft, 0, false},
      {u"Selection", u"Expand Folder", &MoveSelectionAction<TDiskBrowserView::kMoveUnfold>, kRight, 0, false},
      {u"Selection", u"Select First Entry", &MoveSelectionAction<TDiskBrowserView::kMoveFirst>, kHome, 0,
       false},
      {u"Selection", u"Select Last Entry", &MoveSelectionAction<TDiskBrowserView::kMoveLast>, kEnd, 0, false},
      {u"Selection", u"Select on Previous Page", &MoveSelectionAction<TDiskBrowserView::kMovePreviousPage>,
       kPrior, 0, true},
      {u"Selection", u"Select on Next Page", &MoveSelectionAction<TDiskBrowserView::kMoveNextPage>, kNext, 0,
       true},
      {u"Selection", u"Select All Files", &BrowserAction<&TDiskBrowserView::SelectAllFiles>, Letter('A'),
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
      {u"Edit", u"Rescan Contents", &RescanAction, Letter('U'), kControl, false},
      {u"Edit", u"Rename Selected File or Dir", &BrowserAction<&TDiskBrowserView::RenameSelected>,
       Letter('R'), kControl, false},
      {u"Edit", u"Create a New Directory", &BrowserAction<&TDiskBrowserView::CreateDirectory>, Letter('D'),
       kControl, false},
      {u"Edit", u"Delete the Selected File or Dir", &BrowserAction<&TDiskBrowserView::DeleteSelected>,
       kDelete, kControl, false},
      {u"Edit", u"Show Selected File or Dir in Explorer",
       &BrowserAction<&TDiskBrowserView::ShowSelectedInExplorer>, Letter('F'), kControl, false},
  };
  return table;
}

}  // namespace

void RegisterDiskBrowserKeyBindings(TKeyboardBindings& bindings, std::type_index browserType) {
  using namespace view_keys;
  const TString category(u"Disk Browser");
  RegisterViewKeyBindings(bindings, category, browserType, DiskBrowserKeyTable());
  // Template arguments must be compile-time constants, so the loop index cannot select an instance
  // directly; these arrays map it to one. Their length has to match the loops' bound of 4.
  const TKeyBindingAction::TFunction restore[] = {&RestorePresetAction<0>, &RestorePresetAction<1>,
                                                  &RestorePresetAction<2>, &RestorePresetAction<3>};
  const TKeyBindingAction::TFunction store[] = {&StorePresetAction<0>, &StorePresetAction<1>,
                                                &StorePresetAction<2>, &StorePresetAction<3>};
  for (int index = 0; index < 4; ++index) {
    const TString number(std::to_string(index + 1).c_str());
    // For index 2 this adds "Recall Favorite 3" on the key code Digit(1) + 2 with Control, running
    // restore[2], which recalls preset 2.
    bindings.AddBinding(category, TString(u"Favorites"), TString(u"Recall Favorite ") + number,
                        TKeyBindingAction(restore[index]), TKeyboardKey(Digit(1) + index, kControl), false);
  }
  // Storing uses the same digits as recalling, with Shift added, so the two sets differ by that
  // modifier alone.
  for (int index = 0; index < 4; ++index) {
    const TString number(std::to_string(index + 1).c_str());
    bindings.AddBinding(category, TString(u"Favorites"), TString(u"Store Favorite ") + number,
                        TKeyBindingAction(store[index]), TKeyboardKey(Digit(1) + index, kShift | kControl),
                        false);
  }
}

void RegisterLumboDiskBrowserKeyBindings(TKeyboardBindings& bindings) {
  using namespace view_keys;
  // typeid needs the complete class, which is why the instrument browser's header is included
  // above.
  RegisterDiskBrowserKeyBindings(bindings, typeid(TLumboDiskBrowserView));
}

TKeyBindingFunction FindDiskBrowserKeyBindingAction(const TString& name) {
  // Compares the full name in table order and returns the first match, so a duplicate name would
  // hide the later row.
  for (const TViewKeyBinding& row : DiskBrowserKeyTable()) {
    if (name == TString(row.mName)) {
      return row.mAction;
    }
  }
  return nullptr;
}
