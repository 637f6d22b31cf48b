#pragma once

// TDragBoxParentContainerView: the base of views that hold drag boxes (DragBoxView.h), such as
// the key-range boxes of a phrase mapping or of a sample split map. A box only recognises the
// zone under the pointer and reports a drag; its container decides what the drag means and
// moves or resizes the box in answer (the box changes no geometry of its own).
//
//   press on a box        (nothing yet: a click may stay a click)
//   first drag gesture    OnBoxDragStarted(box, zone)
//   every move after it   OnBoxDragged(box, zone, x, y)       window coordinates
//   release               OnBoxReleased(box), also when no drag started
//
// Zones: -1 none, 0 body, 1 left edge, 2 right edge, 3 top edge, 4 bottom edge. GUI thread only.

#include "gui/core/View.h"

class TDragBoxView;

class TDragBoxParentContainerView : public TView {
public:
  TDragBoxParentContainerView();

  // ---- slots, in order
  // True hides the cursor of the boxes that are not in their strongest state (0) at the
  // point, such as where another box takes precedence.
  virtual bool HidesBoxCursorAt(int x, int y) { return false; }
  virtual void OnBoxDragStarted(TDragBoxView* box, int zone) {}
  virtual void OnBoxDragged(TDragBoxView* box, int zone, int x, int y) {}
  virtual void OnBoxReleased(TDragBoxView* box) {}
};
