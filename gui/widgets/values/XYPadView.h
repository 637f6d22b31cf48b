#pragma once

// TXYPadView<float>: a square pad with a handle that sets two values at once: the handle's
// horizontal position is the X value, its vertical position (upwards) the Y value.
//
//   TPtr<TXYPadView<float>> pad = new TXYPadView<float>(&mCutoff, &mResonance, {0, 1}, {0, 1}, 0.5f, 0.5f);
//   pad->mSpringBack = true;          // back to the rest values (or the defaults) on release
//
// A press near the handle (within 8 pixels on both axes) grabs it where it is; a press
// elsewhere makes it jump there. With the toolkit preference mWarpCursorOnDrag on (the
// default) dragging is relative with a hidden pointer that is put back onto the handle after
// each step: the pad's larger side, but at least 200 pixels at the UI scale, spans the whole
// range, eight times that with Control held (fine mode), and a step that lands within half a
// step of a default snaps onto it. With the preference off the handle follows the pointer.
//
// While it holds the mouse capture the pad shows the drag values, so its drawing never lags
// behind the pointer while observers of the values see every step. Values read from the model
// are clamped to the ranges; a missing value reads as its default and writes to it are
// skipped. GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/values/Point.h"
#include "base/values/Range.h"
#include "gui/widgets/Control.h"
#include "gui/widgets/values/ValueDragWarp.h"

class TObservable;
template <class T>
class TObservableBaseType;
template <class T>
class TValue;
template <class T>
class TValueConverter;

template <class T>
class TXYPadView;

template <>
class TXYPadView<float> : public TControl {
public:
  TXYPadView(TValue<float>* xValue, TValue<float>* yValue, const TRange<float>& xRange, const TRange<float>& yRange,
             float defaultX, float defaultY);
  ~TXYPadView() override;

  void OnCaptureStarted(int x, int y, int modifiers) override;
  void OnCaptureReleased(int x, int y, int modifiers) override;
  bool OnLeftButtonDown(int x, int y, int modifiers) override;
  bool OnMouseDrag(int x, int y, int modifiers) override;
  void OnMouseEnter(int x, int y, int modifiers) override;
  void OnMouseLeave(int x, int y, int modifiers) override;
  void Draw(TSurface& port) override;
  void OnMoved() override;
  void OnVisibilityChanged() override;

  // ---- slots, in order
  // The grid behind the handle.
  virtual void DrawBackground(TSurface& port);
  // The user changed the values (also when the handle was only grabbed or let go); the flag
  // tells a press of the right button.
  virtual void OnValuesEdited(bool rightButton) {}

  // The drag values while the pad holds the capture, else the model values (the defaults where
  // one is missing), clamped to the ranges.
  float CurrentX() const;
  float CurrentY() const;
  void SetX(float value);
  void SetY(float value);

  // The handle's point in window coordinates.
  TPointT<int> HandlePoint() const;
  bool IsHovered() const { return mHovered; }
  const TRange<float>& XRange() const { return mXRange; }
  const TRange<float>& YRange() const { return mYRange; }
  float DefaultX() const { return mDefaultX; }
  float DefaultY() const { return mDefaultY; }

  // Set by the owner: return to the rest values on release (the rest sources' values, else the
  // defaults).
  bool mSpringBack = false;
  TWeakPtr<TObservableBaseType<float>> mRestXSource;
  TWeakPtr<TObservableBaseType<float>> mRestYSource;

protected:
  void Setup(TValue<float>* xValue, TValue<float>* yValue, const TRange<float>& xRange, const TRange<float>& yRange,
             float defaultX, float defaultY);

private:
  // The model value (or the default) clamped to the range.
  float ModelX() const;
  float ModelY() const;
  // Both values from a point in window coordinates.
  void SetFromPoint(const TPointT<int>& point);
  // One axis: its drag value while holding the capture (redrawn), then its model value.
  void SetAxis(float value, float& drag, TValue<float>* model);
  // The pointer in window coordinates (the event's point without a window).
  TPointT<int> PointerPosition(int x, int y) const;
  void RunDragStep(int x, int y, int modifiers);

  TWeakPtr<TValue<float>> mXValue;
  TWeakPtr<TValue<float>> mYValue;
  TRange<float> mXRange;
  TRange<float> mYRange;
  bool mHovered = false;
  bool mRightButtonAtPress = false;
  TPointT<int> mPressPoint;
  float mDefaultX = 0.0f;
  float mDefaultY = 0.0f;
  float mDragX = 0.0f;
  float mDragY = 0.0f;
  TValueDragWarp mWarp;
  TPtr<TValueConverter<float>> mXConverter;
  TPtr<TValueConverter<float>> mYConverter;
};
