#pragma once

// TPopupListMenu: the menu whose list is open (TPopUpMenu), as its list (PopupListView.h) sees
// it. GUI thread only.

#include "base/values/Rect.h"

class TSurface;
class TView;

// The menu whose list is open, as the list sees it: the view that holds it (watched weakly),
// each row's look, the entry that is the value, and the action a choice runs.
class TPopupListMenu {
public:
  static constexpr int kRowHeight = 16;

  virtual ~TPopupListMenu() = default;

  virtual TView* MenuView() = 0;
  // One row of the open list.
  virtual void DrawListRow(TSurface& port, const TRectT<int>& rect, int index, bool isCurrent, bool selected,
                           bool focused) = 0;
  virtual int CurrentValue() const = 0;
  // The menu's selection action with the button, when it has one; the menu lives through it.
  virtual void RunSelectionAction(int button) = 0;
};
