/*
 * Draws the three bands between two crossover lines and turns presses and drags into a new shown
 * band or a new crossover value. Model changes reach the screen through Invalidate, which the
 * constructor hooks up and the destructor takes off again. HitTest sorts a press, OnCaptureStarted
 * stores the result, OnMouseDrag applies pointer motion to the chosen crossover, and
 * OnCaptureReleased clears the state and brings the pointer back. These steps share mCaptureKind,
 * mDraggedCrossover and mLastPointer. Draw and HitTest both take the line positions from
 * CrossoverPosition, so the lines seen are the lines grabbed.
 */
#include "views/devices/utility/ExciterResponseView.h"

#include "app/graphics/surface/Surface.h"
#include "base/core/AssignIfChanged.h"
#include "base/text/String.h"
#include "base/threads/ThreadManager.h"
#include "gui/skin/Skin.h"
#include "gui/skin/SkinColors.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/utility/ExciterDevice.h"
#include "views/devices/graphs/CompressorShapeView.h"
#include "views/devices/graphs/DeviceThemeColor.h"
#include "views/devices/graphs/FrequencyAxis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kExciterGridInset = 2;
// The hidden pointer may stray this many pixels from the line on either axis before a drag puts it
// back.
constexpr int kExciterHandleStray = 10;
constexpr float kExciterDragDivisor = 2.0f;
constexpr float kExciterFineDragDivisor = 16.0f;
constexpr int kExciterControlFlag = 1;
constexpr float kExciterShownBandOpacity = 0.55f;
constexpr float kExciterOtherBandOpacity = 0.3f;
// Steps of 10 up to 100, of 100 up to 1000 and of 1000 up to 10000, so the lines bunch up towards
// the end of each decade on the logarithmic axis.
constexpr int kExciterGridFrequencies[] = {30,  40,  50,  60,  70,   80,   90,   100,  200,  300,  400,  500,  600,
                                           700, 800, 900, 1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000};
constexpr int kExciterLabelFrequencies[] = {100, 1000, 10000};

// Gives 100 as "100" and 10000 as "10K". The thousands are rounded to a whole number, so a label
// such as 1200 would read "1K".
TString ExciterLabelText(int hz) {
  char text[16];
  if (hz < 1000) {
    std::snprintf(text, sizeof text, "%d", hz);
  } else {
    std::snprintf(text, sizeof text, "%.0fK", double(hz) / 1000.0);
  }
  return TString(text);
}

// Returns a reference so that a drag can write through it. Any index other than 0 means the high
// crossover.
TFilterDeviceParameter& ExciterCrossover(TExciterDevice& device, int index) {
  return index == 0 ? device.LowFrequency() : device.HighFrequency();
}

}  // namespace

// Each notifier added here has its matching removal in the destructor; a value added to one list
// must be added to the other, or it would go on calling a destroyed view.
TExciterResponseView::TExciterResponseView(TExciterDevice* device) : mDevice(device) {
  device->LowFrequency().mValue.AddDidChangeNotifier<&TExciterResponseView::Invalidate>(this);
  device->HighFrequency().mValue.AddDidChangeNotifier<&TExciterResponseView::Invalidate>(this);
  for (int band = 0; band < TExciterDevice::kBandCount; ++band) {
    for (int channel = 0; channel < TExciterDevice::kChannelModeCount; ++channel) {
      device->AmountParameter(band, channel)
          .mValue.AddDidChangeNotifier<&TExciterResponseView::Invalidate>(this);
      device->SharpnessParameter(band, channel)
          .mValue.AddDidChangeNotifier<&TExciterResponseView::Invalidate>(this);
    }
  }
  device->mVisibleBand.AddDidChangeNotifier<&TExciterResponseView::Invalidate>(this);
}

TExciterResponseView::~TExciterResponseView() {
  // A view destroyed while dragging gives the pointer back.
  if (mCaptureKind == kCaptureCrossover) {
    // Goes straight to the pointer, since the member SetShape does nothing when mShape already
    // holds the requested shape.
    Pointer().SetShape(*this, TDragPointer::kDefaultShape);
  }
  TExciterDevice& device = *mDevice;
  device.mVisibleBand.RemoveDidChangeNotifier<&TExciterResponseView::Invalidate>(this);
  for (int band = 0; band < TExciterDevice::kBandCount; ++band) {
    for (int channel = 0; channel < TExciterDevice::kChannelModeCount; ++channel) {
      device.AmountParameter(band, channel)
          .mValue.RemoveDidChangeNotifier<&TExciterResponseView::Invalidate>(this);
      device.SharpnessParameter(band, channel)
          .mValue.RemoveDidChangeNotifier<&TExciterResponseView::Invalidate>(this);
    }
  }
  device.HighFrequency().mValue.RemoveDidChangeNotifier<&TExciterResponseView::Invalidate>(this);
  device.LowFrequency().mValue.RemoveDidChangeNotifier<&TExciterResponseView::Invalidate>(this);
}

int TExciterResponseView::CrossoverPosition(int index) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The crossover values follow the axis's curve (100^f - 1) / 99 over the range above 10 Hz.
  return FrequencyAxis::OffsetOfNormalized(ExciterCrossover(*mDevice, index).AudioValue().Value(),
                                           Width() - 2 * kMargin);
}

// Tests run from left to right, so each one relies on the earlier ones having failed. With low at
// 50 and high at 100, offsets up to 47 are band 0, 48 to 53 the low handle, 54 to 97 band 1, 98 to
// 103 the high handle and the rest band 2.
TExciterResponseView::THit TExciterResponseView::HitTest(int x) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int offset = x - AbsolutePosition().mX - kMargin;
  const int low = CrossoverPosition(0);
  const int high = CrossoverPosition(1);
  if (low <= high) {
    if (offset <= low - kGrabWidth) {
      return {kHitBand, 0};
    }
    // The cap at the high line keeps both handles reachable when the lines meet: with both at 50,
    // offsets 48 to 50 take the low one and 51 to 53 the high one.
    if (offset <= std::min(high, low + kGrabWidth)) {
      return {kHitHandle, 0};
    }
    if (offset > low + kGrabWidth && offset <= high - kGrabWidth) {
      return {kHitBand, 1};
    }
    if (offset > std::max(high - kGrabWidth, low) && offset <= high + kGrabWidth) {
      return {kHitHandle, 1};
    }
    if (offset > high + kGrabWidth) {
      return {kHitBand, 2};
    }
    return {};
  }
  // Crossed values (set elsewhere): only the outer sides of the lines grab.
  if (offset <= high - kGrabWidth) {
    return {kHitBand, 0};
  }
  if (offset <= high) {
    return {kHitHandle, 1};
  }
  if (offset <= low) {
    return {};
  }
  if (offset <= low + kGrabWidth) {
    return {kHitHandle, 0};
  }
  return {kHitBand, 2};
}

TPointT<int> TExciterResponseView::HandlePosition(int index) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return {AbsolutePosition().mX + kMargin + CrossoverPosition(index),
          AbsolutePosition().mY + kMargin + (Height() - 2 * kMargin) / 2};
}

float TExciterResponseView::BandOpacity(int band) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return band == mDevice->mVisibleBand.Value() ? kExciterShownBandOpacity : kExciterOtherBandOpacity;
}

void TExciterResponseView::SetShape(int shape) {
  // Hovering asks for a shape on every mouse move; the remembered value keeps repeats from
  // reaching the pointer.
  if (AssignIfChanged(mShape, shape)) {
    Pointer().SetShape(*this, shape);
  }
}

bool TExciterResponseView::WantsMouseCapture(int, int, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return true;
}

void TExciterResponseView::OnCaptureStarted(int x, int, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Without a window there is no pointer to ask, so a fixed point stands in; a drag then sees
  // equal points and changes nothing.
  mLastPointer = Window() ? Pointer().Position(*this) : TPointT<int>{-1, -1};
  const THit hit = HitTest(x);
  // Works because THitKind and TCaptureKind use the same numbers: nothing 0, band 1, handle or
  // crossover 2. Keep the two enums in step.
  mCaptureKind = hit.mKind;
  if (hit.mKind == kHitBand) {
    mDraggedCrossover = -1;
    mDevice->mVisibleBand.SetValue(hit.mIndex);
  } else if (hit.mKind == kHitHandle) {
    mDraggedCrossover = hit.mIndex;
    SetShape(TDragPointer::kHiddenShape);
  } else {
    SetShape(TDragPointer::kDefaultShape);
    return;
  }
  Invalidate();
}

bool TExciterResponseView::OnMouseDrag(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mCaptureKind != kCaptureCrossover || mDraggedCrossover < 0) {
    return false;
  }
  const TPointT<int> now = Window() ? Pointer().Position(*this) : TPointT<int>{-1, -1};
  // No motion since the last event: the drag still counts as handled, but the value stays.
  if (now == mLastPointer) {
    return true;
  }
  const float scale = (modifiers & kExciterControlFlag) != 0 ? kExciterFineDragDivisor : kExciterDragDivisor;
  const float dx = float(now.mX - mLastPointer.mX);
  TFilterDeviceParameter& dragged = ExciterCrossover(*mDevice, mDraggedCrossover);
  // Ten pixels to the right in a view 200 wide add 10 / (200 * 2) = 0.025, or 10 / (200 * 16) =
  // 0.003125 with the Control flag set. The maximum with 1 prevents a division by zero in a view
  // without width.
  float v = dragged.AudioValue().Value() + dx / (float(std::max(Width(), 1)) * scale);
  // The low value is held between 0 and high, the high value between low and 1. With high at 0.4,
  // a low value dragged to 0.45 ends at 0.4. If the values were crossed beforehand, the dragged
  // one lands on the other or on its proper side.
  if (mDraggedCrossover == 0) {
    const float high = mDevice->HighFrequency().AudioValue().Value();
    v = v > high ? high : std::max(0.0f, v);
  } else {
    const float low = mDevice->LowFrequency().AudioValue().Value();
    v = v > 1.0f ? 1.0f : std::max(low, v);
  }
  dragged.AudioValue().SetValue(v);
  // Taken after the value is set, so the pointer is compared with the line's new place.
  const TPointT<int> handle = HandlePosition(mDraggedCrossover);
  if (std::abs(handle.mX - x) > kExciterHandleStray || std::abs(handle.mY - y) > kExciterHandleStray) {
    Pointer().MoveTo(*this, handle);
  }
  // Read again after a possible MoveTo, otherwise the jump back to the line would count as motion
  // in the next drag event.
  mLastPointer = Window() ? Pointer().Position(*this) : TPointT<int>{-1, -1};
  return true;
}

void TExciterResponseView::OnCaptureReleased(int, int, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mCaptureKind == kCaptureCrossover && mDraggedCrossover >= 0) {
    // The position must be taken before mDraggedCrossover is reset, as it needs the index. The
    // state is cleared before the pointer moves, so a drag event caused by that move would be
    // turned away.
    const TPointT<int> handle = HandlePosition(mDraggedCrossover);
    mCaptureKind = kCaptureNone;
    mDraggedCrossover = -1;
    if (Window()) {
      Pointer().MoveTo(*this, handle);
    }
  } else {
    mCaptureKind = kCaptureNone;
    mDraggedCrossover = -1;
  }
  SetShape(TDragPointer::kDefaultShape);
  Invalidate();
}

bool TExciterResponseView::OnMouseMove(int x, int, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  SetShape(HitTest(x).mKind == kHitHandle ? kResizeShape : TDragPointer::kDefaultShape);
  return false;
}

void TExciterResponseView::DrawBackground(TSurface& port) {
  const TRectT<int> rect = AbsoluteRect();
  // The grid box is inset by 2 pixels, one less than kMargin, and its frequency offsets are scaled
  // to its own width.
  const TRectT<int> grid{rect.mX + kExciterGridInset, rect.mY + kExciterGridInset, rect.mWidth - 2 * kExciterGridInset,
                         rect.mHeight - 2 * kExciterGridInset};
  if (TSkin* skin = TSkin::Current()) {
    skin->DrawFlatBox(port, grid, TString(), 2, 0);
  }
  const TColor gridColour = GraphGridColor();
  for (int hz : kExciterGridFrequencies) {
    const int x = grid.mX + FrequencyAxis::OffsetOfHz(float(hz), grid.mWidth);
    port.DrawVerticalLine({x, grid.mY}, grid.mHeight, gridColour, 1.0f);
  }
  const TColor labelColour = DeviceThemeColor(&TSkinColors::mAutomation_Grid);
  for (int hz : kExciterLabelFrequencies) {
    const TString text = ExciterLabelText(hz);
    const int x = grid.mX + FrequencyAxis::OffsetOfHz(float(hz), grid.mWidth);
    // Centres the label on its grid line: a text 24 pixels wide for a line at 100 starts at 88.
    port.DrawText({x - port.TextWidth(text, 0) / 2, grid.mY}, text, labelColour, 0);
  }
}

void TExciterResponseView::Draw(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  DrawBackground(port);
  const TRectT<int> rect = AbsoluteRect();
  const int innerWidth = rect.mWidth - 2 * kMargin;
  const int innerHeight = rect.mHeight - 2 * kMargin;
  // A view no taller than the two margins gets just its background and frame.
  if (innerHeight > 0) {
    const int low = CrossoverPosition(0);
    const int high = CrossoverPosition(1);
    const int left = rect.mX + kMargin;
    const int top = rect.mY + kMargin;
    const TColor fill = DeviceThemeColor(&TSkinColors::mAutomation_Line_Fill);
    if (low >= 0) {
      // The first band ends at the leftmost line and the last starts at the rightmost. With low at
      // 100, high at 50 and 200 pixels inside, the fills cover 0 to 50 and 100 to 200; the gap is
      // where HitTest finds nothing.
      port.FillRect({left, top, std::min(low, high), innerHeight}, fill, BandOpacity(0));
    }
    if (high - low >= 0) {
      port.FillRect({left + low, top, high - low, innerHeight}, fill, BandOpacity(1));
    }
    if (high >= 0) {
      const int start = std::max(low, high);
      port.FillRect({left + start, top, innerWidth - start, innerHeight}, fill, BandOpacity(2));
    }
    // The lines come after the fills so that no band colour lies over them.
    const TColor edge = DeviceThemeColor(&TSkinColors::mAutomation_Line_Edge);
    port.DrawVerticalLine({left + low, top}, innerHeight, edge, 1.0f);
    port.DrawVerticalLine({left + high, top}, innerHeight, edge, 1.0f);
  }
  if (TSkin* skin = TSkin::Current()) {
    port.DrawRect(rect, skin->FrameColor(DeviceThemeColor(&TSkinColors::mMain_Back)), 1.0f);
  }
}
