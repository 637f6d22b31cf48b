#pragma once

// The open list of a TPopUpMenu: the main frame of its pop-up window (TPopupMainFrameView)
// holding one list (TPopupListView) whose rows the menu draws. The row under the pointer is
// highlighted; a release over it (left or right) or Return chooses it, Escape closes the list
// without a choice. Both hold only weak links to the menu and its value: when either has died
// a choice does nothing for it. The list reaches its menu through TPopupListMenu, which the
// menu implements (PopupListMenu.h). GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "gui/core/MainFrameView.h"
#include "gui/widgets/lists/ListView.h"
#include "gui/widgets/menus/PopupListMenu.h"

class TPopupMainFrameView;
template <class T>
class TValue;

class TPopupListView : public TListView {
public:
  TPopupListView(TPopupListMenu* menu, TPopupMainFrameView* frame, std::vector<TString> rows);

  bool OnLeftButtonUp(int x, int y, int modifiers) override;
  bool OnRightButtonUp(int x, int y, int modifiers) override;
  bool OnMouseMove(int x, int y, int modifiers) override;
  bool OnKeyDown(const TKeyboardKey& key, int released, int repeat) override;
  void DrawRowText(TSurface& port, int rowTop, int row, const TColor& textColour, const TColor& backColour) override;

private:
  bool ChooseAndClose(int x, int y, int modifiers, int button);
  // The selected row's entry becomes the value and the selection action runs.
  void ChooseSelected(int button);
  void CloseWindow();
  // The menu while its view lives, else null.
  TPopupListMenu* Menu() const;

  TPopupListMenu* mMenu;
  TWeakPtr<TView> mMenuView;
  TWeakPtr<TPopupMainFrameView> mFrame;
};

class TPopupMainFrameView : public TMainFrameView {
public:
  TPopupMainFrameView(TPopupListMenu* menu, TValue<int>* value, std::vector<TString> rows, bool hasEntries);

  void OnResized() override;

  TPopupListView* List() const { return mList.Get(); }
  TValue<int>* Value() const { return mValue.Get(); }
  bool HasEntries() const { return mHasEntries; }
  void SetHasEntries(bool hasEntries) { mHasEntries = hasEntries; }

private:
  TWeakPtr<TValue<int>> mValue;
  TPtr<TPopupListView> mList;
  TWeakPtr<TView> mMenu;
  bool mHasEntries;
};
