/*
 * Draws the three send bands over a frequency and level grid and lets the mouse move band levels
 * and crossovers. Drawing, hit testing and handle points share the geometry of CrossoverPosition
 * and BandLevel, which read the device afresh, so the view keeps no copy of the values. A gesture
 * runs from OnCaptureStarted, which fixes what is dragged, through OnMouseDrag, which writes to
 * the device, to OnCaptureReleased. The device's notifiers then invalidate the view, whichever
 * control made the change.
 */
#include "views/devices/routing/CrossoverResponseView.h"

#include "app/graphics/surface/Surface.h"
#include "base/core/AssignIfChanged.h"
#include "base/text/NumberFormatting.h"
#include "base/threads/ThreadManager.h"
#include "document/Observable.h"
#include "gui/skin/DrawingRoutines.h"
#include "gui/skin/Skin.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/bitmaps/BitmapViews.h"
#include "model/devices/CrossoverDevice.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/MultiSendDeviceOutput.h"
#include "views/devices/graphs/CompressorShapeView.h"
#include "views/devices/graphs/DeviceThemeColor.h"
#include "views/devices/graphs/FrequencyAxis.h"
#include "views/devices/graphs/GraphOptionsButton.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>

namespace {

// Bands, handles and hit test are measured inside this inset, the grid inside the smaller one
// below; an offset from one area must not be used in the other.
constexpr int kCrossoverBandInset = 3;
constexpr int kCrossoverGridInset = 2;
// Pixels on either side of a crossover line that still count as its handle.
constexpr int kCrossoverHandleReach = 3;
// The bit of the mouse modifiers that turns a drag into a fine one.
constexpr int kCrossoverControl = 1;
constexpr int kCrossoverBandShape = 20;
constexpr int kCrossoverSplitShape = 21;
constexpr float kCrossoverFillOpacity = 0.3f;
constexpr float kCrossoverDraggedFillOpacity = 0.4f;
constexpr int kCrossoverGridFrequencies[] = {30,   40,   50,   60,   70,   80,   90,   100,  200,
                                             300,  400,  500,  600,  700,  800,  900,  1000, 2000,
                                             3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000};
constexpr int kCrossoverLabelFrequencies[] = {100, 1000, 10000};

TString CrossoverIntText(int value) { return IntToString(value, TString(u"%d")); }

}  // namespace

TCrossoverResponseView::TCrossoverResponseView(TCrossoverDevice* device) : mDevice(device) {
  mOptionsButton = NewGraphOptionsButton<TCrossoverResponseView>([this] { ShowOptionsMenu(); }, false);
  InsertChild(mOptionsButton.Get(), ChildCount());

  // The picture depends on these six values and no others of the device: three amounts, two splits
  // and the level range. The destructor has to remove the same six.
  for (int band = 0; band < 3; ++band) {
    device->Output(band).Amount().mValue.AddDidChangeNotifier<&TCrossoverResponseView::Invalidate>(this);
  }
  device->LowFrequency().mValue.AddDidChangeNotifier<&TCrossoverResponseView::Invalidate>(this);
  device->HighFrequency().mValue.AddDidChangeNotifier<&TCrossoverResponseView::Invalidate>(this);
  device->mGraphLevelRange.AddDidChangeNotifier<&TCrossoverResponseView::Invalidate>(this);
}

TCrossoverResponseView::~TCrossoverResponseView() {
  // A view destroyed while a handle is dragged still gives the pointer back.
  mDrag.Cancel(*this);
  for (int band = 0; band < 3; ++band) {
    mDevice->Output(band).Amount().mValue.RemoveDidChangeNotifier<&TCrossoverResponseView::Invalidate>(this);
  }
  mDevice->LowFrequency().mValue.RemoveDidChangeNotifier<&TCrossoverResponseView::Invalidate>(this);
  mDevice->HighFrequency().mValue.RemoveDidChangeNotifier<&TCrossoverResponseView::Invalidate>(this);
  mDevice->mGraphLevelRange.RemoveDidChangeNotifier<&TCrossoverResponseView::Invalidate>(this);
}

void TCrossoverResponseView::OnSkinChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  ColourGraphOptionsButton(*mOptionsButton);
  Invalidate();
}

void TCrossoverResponseView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  PlaceGraphOptionsButton(*this, *mOptionsButton);
}

// A range that is not positive (a damaged device) counts as 1 dB, so no axis divides by zero.
float TCrossoverResponseView::Range() const {
  const float range = mDevice->mGraphLevelRange.Value();
  return range > 0.0f ? range : 1.0f;
}

// ---- geometry

int TCrossoverResponseView::CrossoverPosition(int index) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TFilterDeviceParameter& split = index == 0 ? mDevice->LowFrequency() : mDevice->HighFrequency();
  // The offset is relative to the band area, so at a width of 180 the axis spans 174 pixels. An
  // index other than 0 means the high split.
  return FrequencyAxis::OffsetOfNormalized(split.AudioValue().Value(), Width() - 2 * kCrossoverBandInset);
}

int TCrossoverResponseView::BandLevel(int band) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int height = Height() - 2 * kCrossoverBandInset;
  const float range = Range();
  const float amount = mDevice->Output(band).Amount().AudioValue().Value();
  // An amount of 1 is 0 dB and an amount of 0 is the bottom of the device's own level range, which
  // can lie below the range the graph shows.
  const float db = (amount - 1.0f) * TCrossoverDevice::kLevelRangeDb;
  // Rows count from the top: with 84 pixels and a range of 48 dB, -12 dB gives 84 - 36 * 1.75 =
  // 21.
  const int y = height - int(std::trunc((db + range) * (float(height) / range)));
  // A level below the shown range stops at the bottom edge: -60 dB in the example above would be
  // row 105 and becomes 84, which Draw takes as nothing to fill. The inner max keeps the bounds of
  // the clamp in order for a view lower than its insets.
  return std::clamp(y, 0, std::max(height, 0));
}

TPointT<int> TCrossoverResponseView::BandHandlePoint(int band) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int width = Width() - 2 * kCrossoverBandInset;
  const int low = CrossoverPosition(0);
  const int high = CrossoverPosition(1);
  // Handles sit in the middle of their band. With a width of 174 and splits at 50 and 110 they are
  // at 25, 80 and 142. Another band number yields the middle of the top edge.
  int centre = width / 2;
  if (band == 0) {
    centre = low / 2;
  } else if (band == 1) {
    centre = low + (high - low) / 2;
  } else if (band == 2) {
    centre = high + (width - high) / 2;
  }
  const TPointT<int>& at = AbsolutePosition();
  const int level = band >= 0 && band < 3 ? BandLevel(band) : 0;
  return {at.mX + kCrossoverBandInset + centre, at.mY + kCrossoverBandInset + level};
}

// A crossover has no level, so its handle is put halfway down the band area.
TPointT<int> TCrossoverResponseView::CrossoverHandlePoint(int index) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TPointT<int>& at = AbsolutePosition();
  return {at.mX + kCrossoverBandInset + CrossoverPosition(index),
          at.mY + kCrossoverBandInset + (Height() - 2 * kCrossoverBandInset) / 2};
}

std::pair<int, int> TCrossoverResponseView::HitTest(int x) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // With splits at 50 and 110, offsets up to 47 are band 0, 48 to 53 the low crossover, 54 to 107
  // band 1, 108 to 113 the high crossover, and the rest band 2. The tests run from left to right
  // and the first match wins.
  const int offset = x - AbsolutePosition().mX - kCrossoverBandInset;
  const int low = CrossoverPosition(0);
  const int high = CrossoverPosition(1);
  if (offset <= low - kCrossoverHandleReach && low <= high) {
    return {kCaptureBand, 0};
  }
  // Where the splits are close, the low handle ends at the high split. With both at 50, offsets 48
  // to 50 take the low one and 51 to 53 the high one, so each can still be grabbed.
  if (low - kCrossoverHandleReach < offset && offset <= std::min(high, low + kCrossoverHandleReach)) {
    return {kCaptureCrossover, 0};
  }
  if (low + kCrossoverHandleReach < offset && offset <= high - kCrossoverHandleReach) {
    return {kCaptureBand, 1};
  }
  if (std::max(high - kCrossoverHandleReach, low) < offset && offset <= high + kCrossoverHandleReach) {
    return {kCaptureCrossover, 1};
  }
  // Reached only when the low split lies right of the high one; in the usual order the tests above
  // cover everything up to here.
  if (offset <= high + kCrossoverHandleReach) {
    return {kCaptureNone, -1};
  }
  return {kCaptureBand, 2};
}

// ---- grid

int TCrossoverResponseView::DecibelStep(float range) {
  // Each range on the options menu is six of its steps: 96 by 16, 48 by 8, 24 by 4, 12 by 2 and 6
  // by 1.
  if (range >= 96.0f) {
    return 16;
  }
  if (range >= 48.0f) {
    return 8;
  }
  if (range >= 24.0f) {
    return 4;
  }
  return range >= 12.0f ? 2 : 1;
}

std::vector<int> TCrossoverResponseView::DecibelGridValues(float range) {
  const int step = DecibelStep(range);
  // For 96 dB this is (1 - 6) * 16 = -80, so the values run from -16 to -80. A range of 1 gives 0,
  // which the loop never reaches, and the list stays empty.
  const int last = (1 - int(std::trunc(range / float(step)))) * step;
  std::vector<int> values;
  for (int d = -step; d >= last; d -= step) {
    values.push_back(d);
  }
  return values;
}

void TCrossoverResponseView::DrawBackground(TSurface& port) {
  const TPointT<int>& at = AbsolutePosition();
  const TRectT<int> grid{at.mX + kCrossoverGridInset, at.mY + kCrossoverGridInset, Width() - 2 * kCrossoverGridInset,
                         Height() - 2 * kCrossoverGridInset};
  if (TSkin* skin = TSkin::Current()) {
    skin->DrawFlatBox(port, grid, TString(), kTextAlignCentre, 0);
  }
  const float range = Range();
  const TColor gridColour = GraphGridColor();
  const TColor labelColour = DeviceThemeColor(&TSkinColors::mAutomation_Grid);
  const float scale = float(grid.mHeight) / range;
  // The same mapping as BandLevel, over the taller grid area: with 86 pixels and 48 dB, -8 dB
  // lands on row 86 - 71 = 15.
  auto rowOf = [&](int d) { return grid.mHeight - int(std::trunc((double(range) + d) * double(scale))); };
  const std::vector<int> values = DecibelGridValues(range);
  for (int d : values) {
    port.DrawHorizontalLine({grid.mX, grid.mY + rowOf(d)}, grid.mWidth - 1, gridColour, 1.0f);
  }
  for (int f : kCrossoverGridFrequencies) {
    port.DrawVerticalLine({grid.mX + FrequencyAxis::OffsetOfHz(float(f), grid.mWidth), grid.mY}, grid.mHeight,
                          gridColour, 1.0f);
  }
  // This pass puts the horizontals over the verticals and then sets each label on its line, so the
  // text is not crossed by either.
  for (int d : values) {
    const int y = rowOf(d);
    port.DrawHorizontalLine({grid.mX, grid.mY + y}, grid.mWidth - 1, gridColour, 1.0f);
    DrawTextInRect(port, {grid.mX + 2, grid.mY + y - 8, 16, 14}, CrossoverIntText(d), kTextAlignRight, labelColour, 0);
  }
  for (int f : kCrossoverLabelFrequencies) {
    // 100 is written as it is, 1000 as "1K" and 10000 as "10K".
    const TString text = f >= 1000 ? FloatToString(float(f) / 1000.0f, TString(u"%.0fK")) : CrossoverIntText(f);
    const int x = grid.mX + FrequencyAxis::OffsetOfHz(float(f), grid.mWidth);
    port.DrawText({x - port.TextWidth(text, 0) / 2, grid.mY}, text, labelColour, 0);
  }
}

void TCrossoverResponseView::Draw(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  DrawBackground(port);
  const TPointT<int>& at = AbsolutePosition();
  const int left = at.mX + kCrossoverBandInset;
  const int top = at.mY + kCrossoverBandInset;
  const int width = Width() - 2 * kCrossoverBandInset;
  const int height = Height() - 2 * kCrossoverBandInset;
  // Too low for any band: the background and the frame only.
  if (height > 0) {
    const int low = CrossoverPosition(0);
    const int high = CrossoverPosition(1);
    // Read once, so that fills and vertical edges of one picture agree.
    const int levels[3] = {BandLevel(0), BandLevel(1), BandLevel(2)};
    const TColor fill = DeviceThemeColor(&TSkinColors::mAutomation_Line_Fill);
    const TColor edge = DeviceThemeColor(&TSkinColors::mAutomation_Line_Edge);
    auto drawBand = [&](int band, int x, int w) {
      const int y = levels[band];
      // The band being dragged is filled more strongly; outside a band drag mDraggedBand is -1 and
      // matches none.
      const float opacity = band == mDraggedBand ? kCrossoverDraggedFillOpacity : kCrossoverFillOpacity;
      port.FillRect({left + x, top + y, w, height - y}, fill, opacity);
      port.DrawHorizontalLine({left + x, top + y}, w, edge, 1.0f);
    };
    // A level equal to the height means the band is at or below the bottom of the range and gets
    // neither fill nor top edge. The min and max keep the outer blocks apart if the splits are
    // crossed: with low 60 and high 50, band 0 ends at 50, band 1 is left out and band 2 starts at
    // 60.
    if (low >= 0 && levels[0] < height) {
      drawBand(0, 0, std::min(low, high));
    }
    if (high - low >= 0 && levels[1] < height) {
      drawBand(1, low, high - low);
    }
    if (high >= 0 && levels[2] < height) {
      drawBand(2, std::max(low, high), width - std::max(low, high));
    }
    auto drawEdge = [&](int x, int y) {
      if (height - y > 0) {
        port.DrawVerticalLine({left + x, top + y}, height - y, edge, 1.0f);
      }
    };
    // A line between two bands rises to the louder one, which has the smaller row. With crossed
    // splits there is no middle band, so each outer block is closed at its own level.
    if (low <= high) {
      drawEdge(low, std::min(levels[0], levels[1]));
      drawEdge(high, std::min(levels[1], levels[2]));
    } else {
      drawEdge(high, levels[0]);
      drawEdge(low, levels[2]);
    }
  }
  // The frame goes on last, over the blocks and grid lines.
  if (TSkin* skin = TSkin::Current()) {
    port.DrawRect(AbsoluteRect(), skin->FrameColor(DeviceThemeColor(&TSkinColors::mMain_Back)), 1.0f);
  }
}

// ---- mouse

void TCrossoverResponseView::SetShape(int shape) {
  // mShape remembers the last shape, so moving within one zone does not set the pointer again on
  // each mouse event.
  if (AssignIfChanged(mShape, shape)) {
    mDrag.Pointer().SetShape(*this, shape);
  }
}

bool TCrossoverResponseView::WantsMouseCapture(int x, int y, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // A press on the options button is left to the button and starts no drag.
  return !mOptionsButton->ContainsPoint(x, y);
}

void TCrossoverResponseView::OnCaptureStarted(int x, int, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The target is settled once for the whole gesture, however far the pointer travels. At most one
  // of the two dragged indices is not -1, and OnMouseDrag picks its branch by that.
  const auto [kind, index] = HitTest(x);
  mCaptureKind = kind;
  mDraggedBand = kind == kCaptureBand ? index : -1;
  mDraggedCrossover = kind == kCaptureCrossover ? index : -1;
  if (kind == kCaptureNone) {
    mShape = TDragPointer::kDefaultShape;
    mDrag.Pointer().SetShape(*this, TDragPointer::kDefaultShape);
    return;
  }
  mDrag.Begin(*this);
  // Recorded without SetShape, because mDrag handles the pointer from here on. The record keeps
  // the comparison in SetShape right afterwards.
  mShape = TDragPointer::kHiddenShape;
  Invalidate();
}

bool TCrossoverResponseView::OnMouseDrag(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mCaptureKind == kCaptureNone) {
    return false;
  }
  const TPointT<int> motion = mDrag.RawMotion(*this);
  if (motion.mX == 0 && motion.mY == 0) {
    return true;
  }
  const bool fine = (modifiers & kCrossoverControl) != 0;
  TPointT<int> target;
  if (mDraggedBand >= 0) {
    const float range = Range();
    // At a range of 48 dB, 200 / 48 is about 4.17 pixels per dB, so 10 pixels up add 2.4 dB, or
    // 0.24 dB with Control.
    const float pixelsPerDb = (kBandPixels / range) * (fine ? kBandFineFactor : 1.0f);
    const float amount = mDevice->Output(mDraggedBand).Amount().AudioValue().Value();
    // Each step starts from the device's present value instead of one saved at the press, so
    // Control can change in the middle of a drag without a jump. Motion upwards is negative, hence
    // the minus.
    float level = (amount - 1.0f) * TCrossoverDevice::kLevelRangeDb - float(motion.mY) / pixelsPerDb;
    // The lower bound is the shown range, so a band that was below it jumps to the bottom edge
    // with the first motion.
    level = level > 0.0f ? 0.0f : std::max(-range, level);
    mDevice->SetOutputAmountDb(mDraggedBand, level);
    target = BandHandlePoint(mDraggedBand);
  } else if (mDraggedCrossover >= 0) {
    TFilterDeviceParameter& low = mDevice->LowFrequency();
    TFilterDeviceParameter& high = mDevice->HighFrequency();
    TFilterDeviceParameter& split = mDraggedCrossover == 0 ? low : high;
    const float widths = fine ? kCrossoverFineWidths : kCrossoverWidths;
    // In a view 180 wide, 36 pixels are 36 / 360 = 0.1 of the axis, or 0.0125 with Control.
    float value = split.AudioValue().Value() + float(motion.mX) / (float(Width()) * widths);
    // Each split stops at the other, and the outer ends are 0 and 1. This keeps low at or below
    // high, the order that band 1 needs to be drawn and hit.
    if (mDraggedCrossover == 0) {
      const float limit = high.AudioValue().Value();
      value = value > limit ? limit : std::max(0.0f, value);
    } else {
      value = value > 1.0f ? 1.0f : std::max(low.AudioValue().Value(), value);
    }
    split.AudioValue().SetValue(value);
    target = CrossoverHandlePoint(mDraggedCrossover);
  }
  // The target was worked out after the write, so it is the handle's new place.
  mDrag.Settle(*this, {x, y}, target);
  return true;
}

void TCrossoverResponseView::OnCaptureReleased(int, int, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TPointT<int> target;
  if (mCaptureKind == kCaptureBand) {
    target = BandHandlePoint(mDraggedBand);
  } else if (mCaptureKind == kCaptureCrossover) {
    target = CrossoverHandlePoint(mDraggedCrossover);
  }
  // The target above and this flag are taken before the fields are reset, since the handle points
  // need the dragged index. Without a drag mDrag.Begin was not called, so only the pointer's shape
  // is restored.
  const bool dragging = mCaptureKind != kCaptureNone;
  mCaptureKind = kCaptureNone;
  mDraggedBand = -1;
  mDraggedCrossover = -1;
  if (dragging) {
    mDrag.End(*this, target);
  } else {
    mDrag.Pointer().SetShape(*this, TDragPointer::kDefaultShape);
  }
  mShape = TDragPointer::kDefaultShape;
  Invalidate();
}

bool TCrossoverResponseView::OnMouseMove(int x, int y, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  int shape = TDragPointer::kDefaultShape;
  if (!mOptionsButton->ContainsPoint(x, y)) {
    // The same test as at the start of a capture, so the pointer shows what a press here would
    // take hold of.
    const int kind = HitTest(x).first;
    shape = kind == kCaptureBand ? kCrossoverBandShape : kind == kCaptureCrossover ? kCrossoverSplitShape : shape;
  }
  SetShape(shape);
  return false;
}

void TCrossoverResponseView::OnMouseEnter(int, int, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  Invalidate();
}

void TCrossoverResponseView::OnMouseLeave(int, int, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  Invalidate();
}

// ---- options

TContextMenuEntries TCrossoverResponseView::OptionsMenuEntries() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TContextMenuEntries entries;
  // The stored value is used here, not Range(), so a range that is none of the choices leaves
  // every entry unchecked. The choices are small whole numbers, which a float holds exactly, so
  // comparing for equality works.
  const float range = mDevice->mGraphLevelRange.Value();
  for (int value : kRangeChoices) {
    const TPtr<TMenuEntry> entry = new TMenuEntry([this, value] { SetGraphRange(value); });
    entry->mName = TString(u"-") + CrossoverIntText(value) + TString(u" dB");
    entry->mIsChecked = range == float(value);
    entries.push_back(entry);
  }
  return entries;
}

void TCrossoverResponseView::ShowOptionsMenu() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  ShowGraphOptionsMenu(*this, *mOptionsButton, OptionsMenuEntries());
}

void TCrossoverResponseView::SetGraphRange(int range) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (std::find(std::begin(kRangeChoices), std::end(kRangeChoices), range) != std::end(kRangeChoices)) {
    // The notifier on this value redraws the graph, so no Invalidate is needed here.
    mDevice->mGraphLevelRange = float(range);
  }
}
