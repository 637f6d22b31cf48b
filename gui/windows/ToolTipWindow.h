#pragma once

// TToolTipWindow: the small pop-up below and right of the pointer that shows the tooltip text
// of a view and, for controls with a key binding or a fixed key, a second line with that key
// ("[" key "]" with its modifier icons and the editor it works in, or "[noKey]" for an action
// without a bound key). When a tooltip opens, is replaced or closes, and the delays, belong to
// the window's mouse handler (MouseEventHandler.h), which reaches the tooltip through the
// presenter that InstallToolTipWindowPresenter installs; this is the window, its content and
// its placement.
//
// There is at most one tooltip per plug-in instance: making one closes the previous one's
// native window. It is a child window of the target's window and a pop-up (kind 6) that never
// takes the keyboard focus, so typing goes on in the view that has it. Long texts wrap at
// min(420, a third of the work area's width).
//
// GUI thread only.

#include "base/core/WeakPtr.h"
#include "base/globals/Singleton.h"
#include "base/text/String.h"
#include "base/values/Point.h"
#include "gui/core/MainFrameView.h"
#include "gui/core/windows/ViewWindow.h"
#include "gui/skin/GuiGlobalStorageSlots.h"

class TControl;
class TMultilineTextView;

class TToolTipWindow : public TGloballyAccessible<TToolTipWindow>, public TViewWindow {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotToolTipWindow;
  static constexpr int kGlobalStoragePreviousSlot = kGlobalStorageSlotPreviousToolTipWindow;

  // Becomes the instance's tooltip (closing the previous one), builds the content for the
  // target and shows itself at the pointer without taking the focus.
  explicit TToolTipWindow(TView* target);

  // IsReady: false while the window is being built.
  bool IsAlive() const override;

  // The instance's current tooltip window, or null.
  static TToolTipWindow* Current() { return Instance(); }

  // Shows another view's tooltip in this window; it moves only when its size changes.
  void Retarget(TView* view);
  // Sizes the window to its content and places it at the pointer, inside the work area.
  void Place();

  TView* Target() const { return mTarget.Get(); }
  const TString& Text() const { return mText; }

private:
  void BuildFrame();

  TWeakPtr<TView> mTarget;
  TString mText;
  bool mBuilding = false;
  // The size the content asked for (the window's frame follows the window).
  TPointT<int> mContentSize;
};

// The content of a tooltip: the wrapped text, and the key line of a control with a key.
class TToolTipMainFrameView : public TMainFrameView {
public:
  explicit TToolTipMainFrameView(TToolTipWindow* window);

  void Draw(TSurface& port) override;

  TMultilineTextView* TextView() const { return mTextView.Get(); }
  const TString& Text() const { return mText; }
  // The wrap width of tooltip texts for a window of the UI scale: min(420, a third of the work
  // area's width at the screen origin, in UI units).
  static int WrapWidth(const TRatio& uiScale);

private:
  // The target when it is a control that shows a key line.
  TControl* KeyControl() const;

  TPtr<TMultilineTextView> mTextView;
  TString mText;
  TWeakPtr<TToolTipWindow> mWindow;
};

// Makes the tooltip windows the current instance's tooltips for the mouse routing
// (TooltipPresenter.h). The toolkit start-up calls it.
void InstallToolTipWindowPresenter();
