#pragma once

// TListPanelFrame: what the sample FX mixer and the modulation matrix build around their lists
// of the selected instrument's chains or sets: a column of the captions' row, the switch that
// shows one list per instrument and the row of the delete and insert picture buttons; while
// the instrument has nothing to list, the centred create button shows instead. The panel fills
// the captions' row and the switch, and acts on the buttons; the frame lays them out.
//
//   mFrame.mHeaderRow->... (the captions)
//   mFrame.mDeleteButton = NewListPanelPictureButton(minus, u"Delete ...", 3, kButtonSize);
//   mFrame.Assemble(*this, kMargin);
//   mFrame.AddCreateButton(*this, u"Create ...", kWidth, kHeight, action);
//
// GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"

#include <functional>

class TBackgroundView;
class TBitmap;
class TButton;
class TDynamicColumnLayoutView;
class TDynamicRowLayoutView;
class TSwitchableView;
class TView;

// A caption over a list panel's column, at the size given.
TBackgroundView* NewListPanelCaption(const char16_t* text, int width, int height);
// A square picture button (without a picture where the skin has none) at the size given.
TButton* NewListPanelPictureButton(TBitmap* picture, const char16_t* tooltip, int style, int size);

// An action that runs the panel's operation while the panel lives, and does nothing after.
template <class TPanel>
std::function<void()> WhilePanelLives(const TWeakPtr<TPanel>& panel, void (TPanel::*operation)()) {
  return [panel, operation] {
    if (TPanel* alive = panel.Get()) {
      (alive->*operation)();
    }
  };
}

struct TListPanelFrame {
  TListPanelFrame();

  // Puts the captions' row, the switch and the button row (the delete and the insert button,
  // made by the panel) into the column, and the column, sized to its content, into the panel,
  // which takes the same size.
  void Assemble(TView& panel, int margin);
  void AddCreateButton(TView& panel, const char16_t* text, int width, int height, std::function<void()> action);
  // The lists and their buttons while there is something to list; else the create button
  // where the panel may create.
  void Show(bool hasItems, bool canCreate);
  // The column fills the panel; the create button stands in its middle, lowered by the offset.
  void Place(TView& panel, int createWidth, int createHeight, int createOffset);
  // Before the panel goes: the delete button's condition asks it.
  void Detach(TView& panel);

  TPtr<TDynamicColumnLayoutView> mColumn;
  TPtr<TDynamicRowLayoutView> mHeaderRow;
  TPtr<TSwitchableView> mLists;
  TPtr<TDynamicRowLayoutView> mButtonRow;
  TPtr<TButton> mDeleteButton;
  TPtr<TButton> mInsertButton;
  TPtr<TButton> mCreateButton;
};
