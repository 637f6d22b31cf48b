#pragma once

// TIncDecButtonPair: the pair of small arrow buttons beside value boxes and pop-up menus, a
// decrement (left) arrow and an increment (right) arrow in a row, recoloured in the value
// box's icon and back colours (blended towards the back when disabled), brighter under the
// pointer while enabled. The arrows repeat while held; the owner wires their actions.
//
// The arrows' pictures are shared through the bitmap cache, one object per state: slot 0
// normal, slot 1 disabled, slot 2 hover, so pairs in different states do not recolour each
// other. GUI thread only.

#include "base/core/Ptr.h"
#include "gui/widgets/Control.h"

class TDynamicRowLayoutView;
class TRecolorableBitmapView;

class TIncDecButtonPair : public TControl {
public:
  // Sized 27 × 18.
  TIncDecButtonPair();

  // The arrows take the presses.
  bool WantsMouseCapture(int x, int y, int modifiers) override { return false; }
  void OnResized() override;
  void OnSkinChanged() override;
  void OnEnabledChanged() override;

  TRecolorableBitmapView* IncrementArrow() const { return mIncrement.Get(); }
  TRecolorableBitmapView* DecrementArrow() const { return mDecrement.Get(); }
  // The background style of the row behind the arrows (20, the value field's, at first).
  void SetRowBackgroundStyle(int style);

private:
  TPtr<TRecolorableBitmapView> mIncrement;
  TPtr<TRecolorableBitmapView> mDecrement;
  TPtr<TDynamicRowLayoutView> mRow;
};
