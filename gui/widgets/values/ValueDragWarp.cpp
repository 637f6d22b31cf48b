/*
 * Turns the UI scale into the pixel distance of a drag step, and hides, moves and restores the
 * pointer during a drag. Begin decides whether the drag warps, and mActive carries that decision
 * until End. WarpTo does not look at mActive itself, so callers check IsActive first.
 */
#include "gui/widgets/values/ValueDragWarp.h"

#include "app/graphics/port/GraphPort.h"
#include "app/windows/Cursor.h"
#include "base/threads/ThreadManager.h"
#include "base/values/Decibels.h"
#include "dsp/DspRounding.h"
#include "gui/core/BaseViewsPrefs.h"
#include "gui/core/View.h"

namespace {
bool gValueDragWarpRefused = false;
}  // namespace

int ValueDragThreshold(const TRatio& uiScale) {
  if (uiScale.mDenominator == 0) {
    return kNoValueDragStep;
  }
  // At 8/8 this gives 2 pixels, at 12/8 it gives 3.
  return RoundToInt(2.0 * double(uiScale.mNumerator) / double(uiScale.mDenominator));
}

int ValueDragThreshold() {
  TGraphPort* port = TGraphPort::Instance();
  return ValueDragThreshold(port ? port->GetUIScaleFactor() : TRatio{8, 8});
}

int ScaledValueDragThreshold(int threshold, int factor) {
  // Widened first, since an int product such as kNoValueDragStep times 8 would overflow.
  const long long scaled = (long long)threshold * (long long)factor;
  return scaled >= (long long)kNoValueDragStep ? kNoValueDragStep : int(scaled);
}

bool TValueDragWarp::IsWarpPreferred() {
  const TBaseViewsPrefs* prefs = TBaseViewsPrefs::Instance();
  return prefs && prefs->mWarpCursorOnDrag.Value();
}

bool TValueDragWarp::Begin(TView& view) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mRefused = false;
  if (mActive) {
    // A drag that never ended (its capture was taken away): its cursor stays remembered.
    return true;
  }
  mActive = IsWarpPreferred();
  if (mActive) {
    // Read before the empty cursor replaces it, or End would bring back the hidden one.
    mSavedCursor = view.Cursor();
    view.SetCursor(TCursor::kEmptyCursor);
  }
  return mActive;
}

TPointT<int> TValueDragWarp::WarpTo(TView& view, const TPointT<int>& windowPoint) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!gValueDragWarpRefused) {
    view.SetMouseWindowPosition(windowPoint);
  }
  // Success is judged by reading the position back, so a pointer already at the target counts as
  // arrived even if no move took place.
  const TPointT<int> arrived = view.MouseWindowPosition();
  mRefused = arrived != windowPoint;
  return arrived;
}

void TValueDragWarp::End(TView& view) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mActive) {
    return;
  }
  mActive = false;
  view.SetCursor(mSavedCursor);
}

void TValueDragWarp::SetWarpRefusedForTesting(bool refused) { gValueDragWarpRefused = refused; }
