#pragma once

// What the value widgets (draggers, sliders, encoders, pads) share about turning pointer
// movement into value steps.
//
// The drag threshold: a step needs a movement of round(2 n / d) pixels at the UI scale n/d
// (halves away from zero), so the same hand movement gives the same steps at every scale. A
// scale without a denominator gives kNoValueDragStep: no movement is ever far enough.
//
// TValueDragWarp: the pointer handling of one drag with the toolkit preference
// mWarpCursorOnDrag on. The drag hides the cursor (shape 9) and moves the pointer back to a
// point of the widget's choosing after each step, so the hand can go on moving without the
// pointer ever reaching the edge of the screen. The pointer can only be moved while one of
// our windows holds it; when it is not where it was sent (the host owns it, there is no
// display) the warp counts as refused and the widget measures from wherever the pointer is:
// WarpTo answers that position, so the widget's next delta is the plain movement. Either way
// End shows the view's own cursor again, so a drag never leaves the pointer hidden.
//
//   begin:   mWarp.Begin(*this);                 // hides the cursor when warping is on
//   step:    if (mWarp.IsActive()) mAnchor = mWarp.WarpTo(*this, mSavedPoint);
//   release: mWarp.End(*this);                   // the view's cursor is back
//
// GUI thread only.

#include "base/values/Point.h"

#include <climits>

class TView;
struct TRatio;

inline constexpr int kNoValueDragStep = INT_MAX;

// The threshold in pixels at the UI scale (kNoValueDragStep for a zero denominator).
int ValueDragThreshold(const TRatio& uiScale);
// The threshold at the current instance's UI scale (the graph port's; 8/8 without a port).
int ValueDragThreshold();
// threshold × factor, saturating at kNoValueDragStep.
int ScaledValueDragThreshold(int threshold, int factor);

class TValueDragWarp {
public:
  // Whether the toolkit preference asks for warping; off without the instance's preferences.
  static bool IsWarpPreferred();

  // Starts a drag of the view. With the preference on, remembers the view's cursor, shows the
  // hidden one and answers true; otherwise answers false and the drag is plain. The preference
  // is read only here, so switching it during a drag changes nothing until the next one.
  bool Begin(TView& view);
  // Between Begin (with the preference on) and End.
  bool IsActive() const { return mActive; }
  // Moves the pointer to the point in the view's window coordinates and answers the pointer's
  // position read afterwards: the point itself, or where the pointer stayed when the warp was
  // refused (then IsRefused is true until the next Begin). Without a window the position is
  // (-1, -1), as TView::MouseWindowPosition gives it.
  TPointT<int> WarpTo(TView& view, const TPointT<int>& windowPoint);
  // The last WarpTo of this drag did not arrive.
  bool IsRefused() const { return mRefused; }
  // Ends the drag: shows the cursor the view had at Begin again. Nothing when not active.
  void End(TView& view);
  // The view's cursor remembered by Begin (-1 when none was remembered).
  int SavedCursor() const { return mSavedCursor; }

  // Tests: refuse every warp, as when the host owns the pointer.
  static void SetWarpRefusedForTesting(bool refused);

private:
  bool mActive = false;
  bool mRefused = false;
  int mSavedCursor = -1;
};
