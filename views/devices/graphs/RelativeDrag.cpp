/*
 * Turns pointer positions into per-step motion and restores the pointer when a drag ends. Begin
 * stores the start in mLast, Motion or RawMotion reads the difference to it, and Settle moves
 * mLast on for the next step. The pointer is reached through Pointer(), so a substitute sees the
 * same calls as the system one.
 */
#include "views/devices/graphs/RelativeDrag.h"

#include "base/threads/ThreadManager.h"
#include "gui/core/View.h"

#include <algorithm>
#include <cstdlib>

namespace {

class TSystemDragPointer final : public TDragPointer {
public:
  TPointT<int> Position(const TView& view) const override { return view.MouseWindowPosition(); }
  void MoveTo(TView& view, const TPointT<int>& point) override { view.SetMouseWindowPosition(point); }
  void SetShape(TView& view, int shape) override { view.SetCursor(shape); }
};

}  // namespace

TDragPointer& TDragPointer::System() {
  static TSystemDragPointer sPointer;
  return sPointer;
}

void TRelativeDrag::Begin(TView& view) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mLast = Pointer().Position(view);
  mActive = true;
  Pointer().SetShape(view, TDragPointer::kHiddenShape);
}

TPointT<int> TRelativeDrag::Motion(const TView& view) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TPointT<int> now = Pointer().Position(view);
  // From 100 to 125 gives 10, to 96 gives -4. mLast stays put, so a second call before Settle
  // returns the same motion again.
  return {std::clamp(now.mX - mLast.mX, -kStepLimit, kStepLimit), std::clamp(now.mY - mLast.mY, -kStepLimit, kStepLimit)};
}

TPointT<int> TRelativeDrag::RawMotion(const TView& view) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TPointT<int> now = Pointer().Position(view);
  return {now.mX - mLast.mX, now.mY - mLast.mY};
}

void TRelativeDrag::Settle(TView& view, const TPointT<int>& event, const TPointT<int>& handle) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (std::abs(handle.mX - event.mX) > kStrayLimit || std::abs(handle.mY - event.mY) > kStrayLimit) {
    Pointer().MoveTo(view, handle);
  }
  // Read after the possible warp, so that the jump onto the handle does not count as motion in the
  // next step.
  mLast = Pointer().Position(view);
}

void TRelativeDrag::End(TView& view, const TPointT<int>& handle) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mActive) {
    return;
  }
  mActive = false;
  Pointer().MoveTo(view, handle);
  Pointer().SetShape(view, TDragPointer::kDefaultShape);
}

void TRelativeDrag::Cancel(TView& view) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mActive) {
    return;
  }
  mActive = false;
  Pointer().SetShape(view, TDragPointer::kDefaultShape);
}
