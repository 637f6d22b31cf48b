#pragma once

// TSlideableView: a view that moves or resizes itself smoothly towards a target. Each GUI
// timer tick (every 10 ms while a slide runs) covers 1 / divisor of the remaining distance,
// divisor = max(10 / elapsed ms × speed, 1), so the motion slows down as it nears the target
// and keeps its pace when ticks come late. A slide has arrived when the remaining distance on
// one axis is within 0.25 % of the slide's length (at most 10 px) of its target.
//
//   container->SlideTo({-2 * width, 0});   // OnPositionSlideStarted, ticks, then
//                                          // OnPositionSlideFinished(false)
//   container->StopSlide();                // back to where the slide started
//
// While a slide runs the view holds one registration with the timer dispatcher; a stop, the
// arrival and the destructor remove it. With sliding switched off the slide operations jump.
// GUI thread only.

#include "base/system/Clock.h"
#include "base/values/Point.h"
#include "gui/core/View.h"

class TSlideableView : public TView {
public:
  TSlideableView();
  ~TSlideableView() override;

  // ---- slots, in order
  virtual void OnSlid(bool xChanged, bool yChanged) {}
  virtual void OnPositionSlideStarted() {}
  virtual void OnSizeSlideStarted() {}
  // jumped: the slide was stopped or finished at once rather than arriving.
  virtual void OnPositionSlideFinished(bool jumped) {}
  virtual void OnSizeSlideFinished(bool jumped) {}

  void SlideTo(const TPointT<int>& point);
  void SlideSizeTo(const TPointT<int>& size);
  // Cancels a running slide and goes back to its start.
  void StopSlide();
  void StopSizeSlide();
  // The target while sliding, else the position (size).
  TPointT<int> TargetPosition() const;
  TPointT<int> TargetSize() const;
  bool IsSliding() const { return mPositionSliding; }
  bool IsSizeSliding() const { return mSizeSliding; }
  // Whether the view holds its timer registration.
  bool IsAnimating() const;

  float mSpeed = 12.0f;
  // When set, the slide operations jump at once.
  int mPositionSlidingOff = 0;
  int mSizeSlidingOff = 0;

private:
  struct TFloatPoint {
    float mX = 0.0f;
    float mY = 0.0f;
  };

  // One animation step; the timer dispatcher calls it.
  void OnAnimationTimer();
  void StartAnimation();
  void StopAnimation();
  // Steps current towards target; true on arrival (the arriving axis is set to its target).
  bool Step(TFloatPoint& current, const TPointT<int>& start, const TPointT<int>& target, float divisor) const;
  void FinishPositionSlide(bool jumped);
  void FinishSizeSlide(bool jumped);

  TStopwatch mStopwatch;
  TPointT<int> mStartPosition;
  TPointT<int> mTargetPosition;
  TPointT<int> mStartSize;
  TPointT<int> mTargetSize;
  TFloatPoint mCurrentPosition;
  TFloatPoint mCurrentSize;
  bool mPositionSliding = false;
  bool mSizeSliding = false;
};
