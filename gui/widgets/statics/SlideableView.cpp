/*
 * Eases a view's position and size towards targets as two separate slides that share one
 * dispatcher timer and one stopwatch. Starting a slide records its start, its target and a float
 * copy of the current value; a tick steps the floats, rounds them into the view and tests for
 * arrival. The slide that arrives first makes the other one jump to its target. Stopping a slide
 * goes back to the recorded start instead.
 */
#include "gui/widgets/statics/SlideableView.h"

#include "app/application/TimerDispatcher.h"
#include "base/threads/ThreadManager.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kSlideableViewPeriodMs = 10;

int SlideableViewRound(float value) { return static_cast<int>(std::lround(value)); }

}  // namespace

TSlideableView::TSlideableView() = default;

TSlideableView::~TSlideableView() {
  // Virtual slots called from here resolve to this class, as the derived part is already
  // destroyed, so no override hears of these stops.
  StopSlide();
  StopSizeSlide();
  StopAnimation();
}

void TSlideableView::StartAnimation() {
  if (TTimerDispatcher* timers = TTimerDispatcher::Instance()) {
    const TTimerHandler handler(this, &TSlideableView::OnAnimationTimer);
    // A retarget or a second slide joins the timer already running instead of adding another.
    if (!timers->HasTimer(handler)) {
      timers->AddTimer(handler, kSlideableViewPeriodMs);
    }
  }
  // Restarted so that the first tick does not count the idle time before the slide.
  mStopwatch.Restart();
}

void TSlideableView::StopAnimation() {
  if (TTimerDispatcher* timers = TTimerDispatcher::Instance()) {
    timers->RemoveTimer(TTimerHandler(this, &TSlideableView::OnAnimationTimer));
  }
}

bool TSlideableView::IsAnimating() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TTimerDispatcher* timers = TTimerDispatcher::Instance();
  return timers && timers->HasTimer(
                       TTimerHandler(const_cast<TSlideableView*>(this), &TSlideableView::OnAnimationTimer));
}

void TSlideableView::SlideTo(const TPointT<int>& point) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mPositionSlidingOff) {
    StopSlide();
    SetPosition(point.mX, point.mY);
    return;
  }
  if ((!mPositionSliding || mTargetPosition == point) && Position() == point) {
    return;
  }
  StartAnimation();
  // A call during a slide starts afresh from the current position, so a later StopSlide returns
  // here and not to the first start.
  mStartPosition = Position();
  mTargetPosition = point;
  mCurrentPosition = {float(mStartPosition.mX), float(mStartPosition.mY)};
  mPositionSliding = true;
  OnPositionSlideStarted();
}

void TSlideableView::SlideSizeTo(const TPointT<int>& size) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mSizeSlidingOff) {
    StopSizeSlide();
    SetSize(size.mX, size.mY);
    return;
  }
  if ((!mSizeSliding || mTargetSize == size) && Size() == size) {
    return;
  }
  StartAnimation();
  mStartSize = Size();
  mTargetSize = size;
  mCurrentSize = {float(mStartSize.mX), float(mStartSize.mY)};
  mSizeSliding = true;
  OnSizeSlideStarted();
}

TPointT<int> TSlideableView::TargetPosition() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mPositionSliding ? mTargetPosition : Position();
}

TPointT<int> TSlideableView::TargetSize() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mSizeSliding ? mTargetSize : Size();
}

bool TSlideableView::Step(TFloatPoint& current, const TPointT<int>& start, const TPointT<int>& target,
                          float divisor) const {
  // With divisor 12 a slide from 0 to 100 goes to 8.33, then 15.97. The floats carry the fractions
  // from tick to tick; whole pixels would stall as soon as a step fell below half a pixel.
  current.mX += (float(target.mX) - current.mX) / divisor;
  current.mY += (float(target.mY) - current.mY) / divisor;
  // The axis arrives once it passed its target less the tolerance, from the side it came from.
  const auto arrived = [](float value, int from, int to) {
    // A slide of 400 px arrives 1 px before its target; the cap of 10 takes hold from 4000 px on.
    const float tolerance = std::clamp(std::fabs(float(to - from)) * 0.0025f, 0.0f, 10.0f);
    if (to > from) {
      return value >= float(to) - tolerance;
    }
    if (to < from) {
      return value <= float(to) + tolerance;
    }
    // An axis that does not move reports no arrival, else the y axis would end a purely horizontal
    // slide on its first tick.
    return false;
  };
  if (arrived(current.mX, start.mX, target.mX)) {
    current.mX = float(target.mX);
    return true;
  }
  if (arrived(current.mY, start.mY, target.mY)) {
    current.mY = float(target.mY);
    return true;
  }
  return false;
}

void TSlideableView::FinishPositionSlide(bool jumped) {
  mPositionSliding = false;
  OnPositionSlideFinished(jumped);
}

void TSlideableView::FinishSizeSlide(bool jumped) {
  mSizeSliding = false;
  OnSizeSlideFinished(jumped);
}

void TSlideableView::OnAnimationTimer() {
  const float elapsed = mStopwatch.ElapsedMilliseconds();
  mStopwatch.Restart();
  if (!(elapsed > 0.0f)) {
    return;
  }
  const TPointT<int> before = Position();
  // At speed 12 a tick after 10 ms divides by 12, one after 20 ms by 6. From 120 ms on the divisor
  // is 1 and the step lands on the target; a smaller one would overshoot.
  const float divisor = std::max(float(kSlideableViewPeriodMs) / elapsed * mSpeed, 1.0f);
  if (mPositionSliding) {
    const bool arrived = Step(mCurrentPosition, mStartPosition, mTargetPosition, divisor);
    SetPosition(SlideableViewRound(mCurrentPosition.mX), SlideableViewRound(mCurrentPosition.mY));
    if (arrived) {
      mPositionSliding = false;
      if (mSizeSliding) {
        SetSize(mTargetSize.mX, mTargetSize.mY);
        FinishSizeSlide(true);
      }
      OnPositionSlideFinished(false);
      StopAnimation();
    }
  }
  if (mSizeSliding) {
    const bool arrived = Step(mCurrentSize, mStartSize, mTargetSize, divisor);
    SetSize(SlideableViewRound(mCurrentSize.mX), SlideableViewRound(mCurrentSize.mY));
    if (arrived) {
      mSizeSliding = false;
      if (mPositionSliding) {
        SetPosition(mTargetPosition.mX, mTargetPosition.mY);
        FinishPositionSlide(true);
      }
      OnSizeSlideFinished(false);
      StopAnimation();
    }
  }
  const TPointT<int> after = Position();
  // Also called when only the size moved or the step rounded to no pixel; both flags are then
  // false.
  OnSlid(after.mX != before.mX, after.mY != before.mY);
}

void TSlideableView::StopSlide() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mPositionSliding) {
    return;
  }
  mPositionSliding = false;
  const TPointT<int> before = Position();
  SetPosition(mStartPosition.mX, mStartPosition.mY);
  OnSlid(before.mX != mStartPosition.mX, before.mY != mStartPosition.mY);
  OnPositionSlideFinished(true);
  // The timer is shared, so it stays while the size slide still needs it.
  if (!mSizeSliding) {
    StopAnimation();
  }
}

void TSlideableView::StopSizeSlide() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mSizeSliding) {
    return;
  }
  mSizeSliding = false;
  SetSize(mStartSize.mX, mStartSize.mY);
  OnSizeSlideFinished(true);
  if (!mPositionSliding) {
    StopAnimation();
  }
}
