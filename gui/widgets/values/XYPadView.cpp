/*
 * Draws a square pad whose handle edits two float values, and turns mouse capture and drag events
 * into writes to them. Starting a capture copies the model values into drag values and may move
 * the handle to the press; RunDragStep then either maps the pointer straight to values or adds
 * relative steps. Writes go through SetAxis to the drag value and the model, while reads through
 * CurrentX and CurrentY choose between the two by mouse capture. Change notifiers on the models
 * repaint the pad.
 */
#include "gui/widgets/values/XYPadView.h"

#include "app/graphics/port/GraphPort.h"
#include "app/graphics/surface/Surface.h"
#include "base/values/Decibels.h"
#include "document/ObservableValue.h"
#include "document/Serializable.h"
#include "dsp/converters/ValueConverter.h"
#include "gui/core/GuiEventTarget.h"
#include "gui/core/GuiInputState.h"
#include "gui/skin/Skin.h"
#include "gui/skin/SkinColors.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {
constexpr int kXYPadSize = 108;
// A press this close to the handle on both axes grabs it instead of making it jump.
constexpr int kXYPadGrabDistance = 8;
// The least span of the whole range in relative dragging, in pixels at 100 %.
constexpr int kXYPadMinimumSpan = 200;
constexpr int kXYPadFineFactor = 8;
constexpr float kXYPadHandleRadius = 5.0f;
constexpr float kXYPadDraggedHandleRadius = 7.0f;
constexpr float kXYPadHandleDotRadius = 3.0f;

// Sorts the ends first because std::clamp is undefined when the low bound exceeds the high one.
float XYPadClamp(float value, const TRange<float>& range) {
  const float low = std::min(range.Min(), range.Max());
  const float high = std::max(range.Min(), range.Max());
  return std::clamp(value, low, high);
}

TPtr<TValueConverter<float>> XYPadConverter(const TRange<float>& range) {
  return new TValueConverter<float>(range, TString(), TString(), TString(u"%.3f"), TString(u"%f"));
}

// 200 pixels at the UI scale; a scale without denominator spans everything.
int XYPadMinimumSpan() {
  TGraphPort* port = TGraphPort::Instance();
  const TRatio scale = port ? port->GetUIScaleFactor() : TRatio{8, 8};
  if (scale.mDenominator == 0) {
    return INT_MAX;
  }
  // Widened before multiplying so that the product can't overflow an int: a scale of 12/8 gives
  // 200 * 12 / 8 = 300.
  return int((long long)kXYPadMinimumSpan * scale.mNumerator / scale.mDenominator);
}

TColor XYPadThemeColor(TObservableBaseType<TColor> TSkinColors::*member) {
  const TSkinColors* theme = TSkinColors::Instance();
  return theme ? (theme->*member).Value() : TColor(255, 255, 255);
}
}  // namespace

TXYPadView<float>::TXYPadView(TValue<float>* xValue, TValue<float>* yValue, const TRange<float>& xRange,
                              const TRange<float>& yRange, float defaultX, float defaultY) {
  Setup(xValue, yValue, xRange, yRange, defaultX, defaultY);
}

// The notifiers hold this pad's address, so they must go before it does; a value that died first
// reads as null through its weak pointer and is skipped.
TXYPadView<float>::~TXYPadView() {
  for (TValue<float>* value : {mXValue.Get(), mYValue.Get()}) {
    if (value) {
      value->RemoveDidChangeNotifier<&TXYPadView<float>::Invalidate>(this);
    }
  }
}

// Run once per pad, as the notifiers registered here are removed only in the destructor. Values,
// defaults and ranges are stored before ModelX and ModelY read them.
void TXYPadView<float>::Setup(TValue<float>* xValue, TValue<float>* yValue, const TRange<float>& xRange,
                              const TRange<float>& yRange, float defaultX, float defaultY) {
  mXRange = xRange;
  mYRange = yRange;
  mDefaultX = defaultX;
  mDefaultY = defaultY;
  mXValue = xValue;
  mYValue = yValue;
  for (TValue<float>* value : {xValue, yValue}) {
    if (value) {
      value->AddDidChangeNotifier<&TXYPadView<float>::Invalidate>(this);
    }
  }
  mDragX = ModelX();
  mDragY = ModelY();
  mXConverter = XYPadConverter(xRange);
  mYConverter = XYPadConverter(yRange);
  SetSize(kXYPadSize, kXYPadSize);
}

// ---- values

float TXYPadView<float>::ModelX() const {
  const TValue<float>* value = mXValue.Get();
  return XYPadClamp(value ? value->Value() : mDefaultX, mXRange);
}

float TXYPadView<float>::ModelY() const {
  const TValue<float>* value = mYValue.Get();
  return XYPadClamp(value ? value->Value() : mDefaultY, mYRange);
}

float TXYPadView<float>::CurrentX() const { return HasMouseCapture() ? mDragX : ModelX(); }

float TXYPadView<float>::CurrentY() const { return HasMouseCapture() ? mDragY : ModelY(); }

void TXYPadView<float>::SetX(float value) { SetAxis(value, mDragX, mXValue.Get()); }

void TXYPadView<float>::SetY(float value) { SetAxis(value, mDragY, mYValue.Get()); }

// With the capture held the drag value changes before the model, so an observer that asks CurrentX
// or CurrentY during SetValue already gets the new number. The model is written even when the drag
// value did not change.
void TXYPadView<float>::SetAxis(float value, float& drag, TValue<float>* model) {
  if (HasMouseCapture() && value != drag) {
    drag = value;
    Invalidate();
  }
  if (model) {
    model->SetValue(value);
  }
}

// Window coordinates grow downwards while Y values grow upwards, so the Y position is taken from
// the height. SetFromPoint flips it the same way, and the two must stay in step.
TPointT<int> TXYPadView<float>::HandlePoint() const {
  const TPointT<int>& origin = AbsolutePosition();
  const float x = mXConverter->ValueToPosition(CurrentX(), mXRange, Width());
  const float y = float(Height()) - mYConverter->ValueToPosition(CurrentY(), mYRange, Height());
  return {origin.mX + int(std::lround(x)), origin.mY + int(std::lround(y))};
}

void TXYPadView<float>::SetFromPoint(const TPointT<int>& point) {
  const TPointT<int>& origin = AbsolutePosition();
  const float px = float(point.mX - origin.mX);
  const float py = float(point.mY - origin.mY);
  SetX(mXConverter->PositionToValue(px, Width(), mXRange));
  SetY(mYConverter->PositionToValue(float(Height()) - py, Height(), mYRange));
}

TPointT<int> TXYPadView<float>::PointerPosition(int x, int y) const {
  return Window() ? MouseWindowPosition() : TPointT<int>(x, y);
}

// ---- the gesture

void TXYPadView<float>::OnCaptureStarted(int x, int y, int modifiers) {
  // Seeded before HandlePoint runs: with the capture held it reads the drag values, which would
  // otherwise still be old ones.
  mDragX = ModelX();
  mDragY = ModelY();
  mWarp.Begin(*this);
  mPressPoint = PointerPosition(x, y);
  mRightButtonAtPress = (modifiers & kMouseRightHeld) != 0;
  const TPointT<int> handle = HandlePoint();
  const bool grabbed = std::abs(mPressPoint.mX - handle.mX) <= kXYPadGrabDistance &&
                       std::abs(mPressPoint.mY - handle.mY) <= kXYPadGrabDistance;
  if (!grabbed) {
    SetFromPoint(mPressPoint);
  }
  OnValuesEdited(mRightButtonAtPress);
  Invalidate();
}

bool TXYPadView<float>::OnLeftButtonDown(int x, int y, int modifiers) {
  if (!IsEnabled() || !HasMouseCapture()) {
    return false;
  }
  RunDragStep(x, y, modifiers);
  return true;
}

bool TXYPadView<float>::OnMouseDrag(int x, int y, int modifiers) {
  if (!IsEnabled() || !HasMouseCapture()) {
    return false;
  }
  RunDragStep(x, y, modifiers);
  return true;
}

void TXYPadView<float>::RunDragStep(int x, int y, int modifiers) {
  // Observers of the values and OnValuesEdited run inside this step and may drop the last
  // reference to the pad, which is still used afterwards.
  const TPtr<TXYPadView<float>> keep = this;
  const TPointT<int> pointer = PointerPosition(x, y);
  if (!mWarp.IsActive()) {
    SetFromPoint(pointer);
  } else {
    const int dx = mPressPoint.mX - pointer.mX;
    const int dy = pointer.mY - mPressPoint.mY;
    long long span = std::max({(long long)Width(), (long long)Height(), (long long)XYPadMinimumSpan()});
    if (modifiers & kMouseControl) {
      span *= kXYPadFineFactor;
    }
    const double s = double(span);
    // On a 108 pad at 100 %, a move of 10 pixels over a range of 0 to 1 gives 10 / 200 = 0.05, or
    // 10 / 1600 = 0.00625 with Control.
    const float stepX = float(std::abs(dx) * double(mXRange.Max() - mXRange.Min()) / s);
    const float stepY = float(std::abs(dy) * double(mYRange.Max() - mYRange.Min()) / s);
    float nextX = dx <= 0 ? CurrentX() + stepX : CurrentX() - stepX;
    float nextY = dy <= 0 ? CurrentY() + stepY : CurrentY() - stepY;
    // From 0.46 a step of 0.05 reaches 0.51, which is 0.01 from a default of 0.5 and below the
    // limit of 0.025, so the value becomes 0.5. An axis that did not move has a limit of 0 and is
    // not snapped.
    if (std::fabs(nextX - mDefaultX) < stepX / 2.0f) {
      nextX = mDefaultX;
    }
    if (std::fabs(nextY - mDefaultY) < stepY / 2.0f) {
      nextY = mDefaultY;
    }
    SetX(XYPadClamp(nextX, mXRange));
    SetY(XYPadClamp(nextY, mYRange));
    // The next step is measured from where the pointer was put. The values carry over unrounded
    // through CurrentX and CurrentY, so steps smaller than a pixel of the handle add up.
    mPressPoint = mWarp.WarpTo(*this, HandlePoint());
  }
  mRightButtonAtPress = (modifiers & kMouseRightHeld) != 0;
  OnValuesEdited(mRightButtonAtPress);
}

void TXYPadView<float>::OnCaptureReleased(int x, int y, int modifiers) {
  const TPtr<TXYPadView<float>> keep = this;
  if (mSpringBack) {
    const TObservableBaseType<float>* restX = mRestXSource.Get();
    const TObservableBaseType<float>* restY = mRestYSource.Get();
    SetX(restX ? restX->Value() : mDefaultX);
    SetY(restY ? restY->Value() : mDefaultY);
  } else {
    SetX(ModelX());
    SetY(ModelY());
  }
  OnValuesEdited(mRightButtonAtPress);
  mRightButtonAtPress = false;
  Invalidate();
  // Done after the values are final, so that the pointer goes to the handle even when springing
  // back has moved it, and before End closes the warp.
  if (mWarp.IsActive()) {
    mPressPoint = mWarp.WarpTo(*this, HandlePoint());
  }
  mWarp.End(*this);
}

// ---- hover

void TXYPadView<float>::OnMouseEnter(int x, int y, int modifiers) {
  TGuiEventTarget* capture = MouseCaptureView();
  if (IsEnabled() && (!capture || capture == this)) {
    mHovered = true;
    Invalidate();
  }
}

void TXYPadView<float>::OnMouseLeave(int x, int y, int modifiers) {
  TGuiEventTarget* capture = MouseCaptureView();
  if (IsEnabled() && (!capture || capture == this)) {
    mHovered = false;
    Invalidate();
  }
}

// The pad can move under a resting pointer without an enter or leave event, so the state is read
// afresh.
void TXYPadView<float>::OnMoved() { mHovered = IsMouseOver(); }

void TXYPadView<float>::OnVisibilityChanged() { mHovered = IsMouseOver(); }

// ---- drawing

void TXYPadView<float>::DrawBackground(TSurface& port) {
  const TRectT<int> rect = AbsoluteRect();
  if (TSkin* skin = TSkin::Current()) {
    skin->DrawFlatBox(port, rect, TString(), 0, 0);
  }
  TColor grid = XYPadThemeColor(&TSkinColors::mMain_Back);
  grid.Blend(XYPadThemeColor(&TSkinColors::mAutomation_Grid), 0.75f);
  const float radius = float(rect.mWidth) * 0.25f;
  const float left = float(rect.mX);
  const float top = float(rect.mY);
  const float right = float(rect.mX + rect.mWidth);
  const float bottom = float(rect.mY + rect.mHeight);
  const TPointT<float> centres[] = {
      {left, top}, {right, top}, {left, bottom}, {right, bottom}, {(left + right) / 2.0f, (top + bottom) / 2.0f}};
  for (const TPointT<float>& centre : centres) {
    port.DrawCircle(centre, radius, grid, 1.0f, 1.0f);
  }
  port.DrawVerticalLine({rect.mX + rect.mWidth / 2, rect.mY}, rect.mHeight, grid, 1.0f);
  port.DrawHorizontalLine({rect.mX, rect.mY + rect.mHeight / 2}, rect.mWidth, grid, 1.0f);
}

void TXYPadView<float>::Draw(TSurface& port) {
  DrawBackground(port);
  const TPointT<int>& origin = AbsolutePosition();
  const float xLength = mXRange.Max() - mXRange.Min();
  const float yLength = mYRange.Max() - mYRange.Min();
  // Placed linearly and without rounding: 0.25 in a range of 0 to 1 on a 108 pad lies 27 from the
  // left or, as Y, 108 - 27 = 81 from the top. A range of zero length skips the division and puts
  // the handle at the left or bottom edge.
  const float xOffset = xLength != 0.0f ? float(Width()) * (CurrentX() - mXRange.Min()) / xLength : 0.0f;
  const float yOffset =
      float(Height()) - (yLength != 0.0f ? (CurrentY() - mYRange.Min()) / yLength * float(Height()) : 0.0f);
  const TPointT<float> centre{float(origin.mX) + xOffset, float(origin.mY) + yOffset};
  const TColor colour = XYPadThemeColor(&TSkinColors::mMain_Font);
  port.DrawCircle(centre, HasMouseCapture() ? kXYPadDraggedHandleRadius : kXYPadHandleRadius, colour, 1.0f, 1.0f);
  port.FillCircle(centre, kXYPadHandleDotRadius, colour, 1.0f);
}
