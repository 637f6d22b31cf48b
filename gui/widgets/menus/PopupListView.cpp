/*
 * Runs the open list of a menu: pointer moves select the row beneath, and a release or Return
 * turns the selected row into a value, runs the menu's action and destroys the window. Rows and
 * entries are numbered separately, so SourceIndexOfRow translates a row before its index goes to
 * the menu or the value. The value is set before the action runs, so the action can read it, and
 * the window goes last.
 */
#include "gui/widgets/menus/PopupListView.h"

#include "app/keyboard/KeyboardKey.h"
#include "app/keyboard/NamedKeyCodes.h"
#include "app/windows/Window.h"
#include "base/threads/ThreadManager.h"
#include "document/Serializable.h"

#include <algorithm>

namespace {

// The theme's value-box colours, as the list's background and text colour indices.
constexpr int kPopupListBackIndex = 20;
constexpr int kPopupListFontIndex = 21;

}  // namespace

// ---- TPopupListView

TPopupListView::TPopupListView(TPopupListMenu* menu, TPopupMainFrameView* frame, std::vector<TString> rows)
    : TListView(std::move(rows)), mMenu(menu), mMenuView(menu ? menu->MenuView() : nullptr), mFrame(frame) {}

// mMenu is a plain pointer that nothing clears, so it is handed out only while the weak link to
// the menu's view holds.
TPopupListMenu* TPopupListView::Menu() const { return mMenuView ? mMenu : nullptr; }

void TPopupListView::DrawRowText(TSurface& port, int rowTop, int row, const TColor& textColour,
                                 const TColor& backColour) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TPopupListMenu* menu = Menu();
  if (!menu) {
    return;
  }
  const int index = SourceIndexOfRow(row);
  menu->DrawListRow(port, RowRect(row - FirstRow()), index, index == menu->CurrentValue(), IsRowSelected(row),
                    HasFocus());
}

bool TPopupListView::OnMouseMove(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int visible = VisibleRowCount();
  // With 16-unit rows starting at 0 and first row 5, y 40 gives 2 and so row 7. The clamp below
  // keeps a pointer above or below the rows on the nearest visible one; the divisor is at least 1
  // in case the row height is 0.
  const int relative = (y - RowsTop()) / std::max(RowHeight(), 1);
  const int row = std::clamp(relative, 0, std::max(visible - 1, 0)) + FirstRow();
  if (visible <= 0 || row >= ItemCount()) {
    ClearSelection();
  } else {
    SetSelectedIndex(row);
  }
  return true;
}

void TPopupListView::ChooseSelected(int button) {
  const int row = SelectedIndex();
  if (row < 0) {
    return;
  }
  const int index = SourceIndexOfRow(row);
  TPopupMainFrameView* frame = mFrame.Get();
  // A placeholder row does not write its index to the value, but the action still runs.
  if (frame && frame->HasEntries()) {
    if (TValue<int>* value = frame->Value()) {
      value->SetValue(index);
    }
  }
  if (TPopupListMenu* menu = Menu()) {
    menu->RunSelectionAction(button);
  }
}

void TPopupListView::CloseWindow() {
  TPopupMainFrameView* frame = mFrame.Get();
  if (TWindow* window = frame ? frame->FrameWindow() : nullptr) {
    // Destroying the native window may release the last other reference to the window object, so
    // one is held across the call.
    const TPtr<TWindow> keep = window;
    window->DestroyNativeWindow();
  }
}

bool TPopupListView::ChooseAndClose(int x, int y, int modifiers, int button) {
  if (modifiers & kMouseAutoRepeat) {
    return false;
  }
  const TPtr<TView> keep = this;
  TListView::OnLeftButtonUp(x, y, modifiers);
  // A release outside the list, or with no row selected, closes the window without a choice.
  if (ContainsPoint(x, y) && SelectedIndex() >= 0) {
    ChooseSelected(button);
  }
  CloseWindow();
  return true;
}

bool TPopupListView::OnLeftButtonUp(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return ChooseAndClose(x, y, modifiers, 0);
}

bool TPopupListView::OnRightButtonUp(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return ChooseAndClose(x, y, modifiers, 1);
}

bool TPopupListView::OnKeyDown(const TKeyboardKey& key, int released, int repeat) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Only a press without modifiers can choose or close here; releases and modified keys go to the
  // base list.
  if (!released && key.Modifiers() == 0) {
    const TPtr<TView> keep = this;
    if (key.KeyCode() == key_code::kEscape) {
      CloseWindow();
      return true;
    }
    if (key.KeyCode() == key_code::kReturn || key.KeyCode() == key_code::kNumpadEnter) {
      ChooseSelected(0);
      CloseWindow();
      return true;
    }
  }
  return TListView::OnKeyDown(key, released, repeat);
}

// ---- TPopupMainFrameView

TPopupMainFrameView::TPopupMainFrameView(TPopupListMenu* menu, TValue<int>* value, std::vector<TString> rows,
                                         bool hasEntries)
    : mValue(value), mMenu(menu ? menu->MenuView() : nullptr), mHasEntries(hasEntries) {
  mList = new TPopupListView(menu, this, std::move(rows));
  mList->SetRowHeight(TPopupListMenu::kRowHeight);
  mList->mBackgroundColorIndex = kPopupListBackIndex;
  mList->mTextColorIndex = kPopupListFontIndex;
  // Without a value nothing is selected. The selection has to be set before ScrollToSelection can
  // bring it into view.
  mList->SetSelectedIndex(value ? value->Value() : -1);
  mList->ScrollToSelection();
  InsertChild(mList.Get(), ChildCount());
}

void TPopupMainFrameView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TMainFrameView::OnResized();
  mList->SetPosition(0, 0);
  mList->SetSize(Width(), Height());
}
