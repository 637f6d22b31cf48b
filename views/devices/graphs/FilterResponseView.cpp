/*
 * Turns an array of linear magnitudes, one per plot column, into a curve on a grid and lets the
 * pointer edit bands through handles. Event methods only change the dragged or hovered index,
 * write band values or mark the response dirty; Draw then refreshes the array before reading it. A
 * drag runs from OnCaptureStarted through OnMouseDrag to OnCaptureReleased, with mDragged at -1
 * whenever no handle is held. Handles, hit testing and curve share one mapping from gain to
 * height, so a change to that mapping has to reach all of them, and the grid rows as well.
 */
#include "views/devices/graphs/FilterResponseView.h"

#include "app/graphics/surface/Surface.h"
#include "base/core/AssignIfChanged.h"
#include "base/text/NumberFormatting.h"
#include "base/threads/ThreadManager.h"
#include "gui/skin/DrawingRoutines.h"
#include "gui/skin/Skin.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/bitmaps/BitmapViews.h"
#include "gui/widgets/menus/ContextMenu.h"
#include "views/devices/graphs/CompressorShapeView.h"
#include "views/devices/graphs/DeviceThemeColor.h"
#include "views/devices/graphs/GraphOptionsButton.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kResponseGridFrequencies[] = {30,   40,   50,   60,   70,   80,   90,   100,  200,
                                            300,  400,  500,  600,  700,  800,  900,  1000, 2000,
                                            3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000};
constexpr int kResponseLabelFrequencies[] = {100, 1000, 10000};
constexpr int kResponseDecibelLabelWidth = 16;
// The handle label keeps clear of the options button while it stands at the bottom edge.
constexpr int kResponseLabelButtonMargin = 18;
constexpr int kResponseLabelMargin = 4;
constexpr float kResponseHandleRadius = 3.5f;
constexpr float kResponseActiveHandleRadius = 5.5f;
constexpr float kResponseRingRadius = 7.5f;
constexpr float kResponseCurveWidth = 1.25f;
// Pixels the curve may run past the plot's top and bottom. Draw's clip cuts them off, so a curve
// that leaves the range vanishes over the edge instead of running along it.
constexpr int kResponseCurveOvershoot = 3;
constexpr int kResponseRightButton = 0x40;
constexpr int kResponseControl = 1;
constexpr int kResponseAlt = 2;
constexpr int kResponseShift = 4;

// The axis ends, once a process.
const float kResponseLogMin = std::log10(TFilterResponseView::kMinFrequency);
// The span is 3 decades, from 20 to 20000. It must stay below the line it subtracts, since
// constants of one file are initialised in the order they are declared.
const float kResponseLogSpan = std::log10(TFilterResponseView::kMaxFrequency) - kResponseLogMin;

// Maps a frequency to a pixel by its share of the three decades: 200 Hz is one decade above 20, so
// with a width of 300 it lands at left + 100. The frequency must be above zero for the logarithm
// to be finite.
int ResponseAxisX(float frequency, int left, int width) {
  return left + int(std::round((std::log10(frequency) - kResponseLogMin) / kResponseLogSpan * float(width)));
}

TString ResponseIntText(int value) { return IntToString(value, TString(u"%d")); }

TString ResponseRangeText(int value) {
  return TString(u"-") + ResponseIntText(value) + TString(u" dB to ") + ResponseIntText(value) + TString(u" dB");
}

// The value limited: above the maximum it becomes the maximum, otherwise below the minimum the
// minimum.
float ResponseLimit(float value, float minimum, float maximum) {
  // Unlike std::clamp this stays defined when the limits cross: with a minimum of 5 and a maximum
  // of 3, the value 4 becomes 3.
  if (value > maximum) {
    return maximum;
  }
  return value < minimum ? minimum : value;
}

}  // namespace

TFilterResponseView::TFilterResponseView(const std::vector<THandle>& handles) : mHandles(handles) {
  mOptionsButton = NewGraphOptionsButton<TFilterResponseView>([this] { ShowOptionsMenu(); }, true);
  InsertChild(mOptionsButton.Get(), ChildCount());
}

TFilterResponseView::~TFilterResponseView() {
  // A view destroyed while its handle is dragged still gives the pointer back.
  mDrag.Cancel(*this);
}

void TFilterResponseView::OnSkinChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The button carries its own colours and has to be told. The graph looks its colours up in each
  // Draw, so a repaint is enough and the response stays valid.
  ColourGraphOptionsButton(*mOptionsButton);
  Invalidate();
}

void TFilterResponseView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  PlaceGraphOptionsButton(*this, *mOptionsButton);
  // The response has one entry per plot column, so a new width needs a new computation.
  mDirty = true;
}

void TFilterResponseView::OnSourceChanged(TObservable*, int code) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Several changes before the next draw cost one computation, because they only set the same
  // flag.
  if (code == TObservable::kDidChange) {
    mDirty = true;
    Invalidate();
  }
}

// ---- geometry

float TFilterResponseView::AxisRange() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const float range = MaxGain();
  // The result is a divisor in the height scale, so zero must not get through. The comparison also
  // turns a NaN into 1.
  return range > 0.0f ? range : 1.0f;
}

TRectT<int> TFilterResponseView::GridRect() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TRectT<int> rect = AbsoluteRect();
  return {rect.mX + 2, rect.mY + 2, rect.mWidth - 4, rect.mHeight - 4};
}

TRectT<int> TFilterResponseView::PlotRect() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TRectT<int> rect = AbsoluteRect();
  return {rect.mX + 3, rect.mY + 3, rect.mWidth - 6, rect.mHeight - 6};
}

int TFilterResponseView::XOfFrequency(float frequency) const {
  const TRectT<int> plot = PlotRect();
  return ResponseAxisX(frequency, plot.mX, plot.mWidth);
}

TPointT<int> TFilterResponseView::HandlePosition(int index) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const THandle& handle = mHandles.at(size_t(index));
  const TRectT<int> plot = PlotRect();
  const double range = AxisRange();
  // Pixels per decibel over the whole axis of 2R. With R = 12 and a height of 240 this is 10, so a
  // gain of 6 gives (6 + 12) * 10 = 180 pixels up from the bottom edge. A gain beyond R is not
  // limited here and lands outside the plot.
  const double scale = double(plot.mHeight) / (2.0 * range);
  const int y = plot.mY + plot.mHeight - int(std::trunc((double(handle.mGain->Value()) + range) * scale));
  return {XOfFrequency(handle.mFrequency->Value()), y};
}

int TFilterResponseView::HandleAt(int x, int y) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  int best = -1;
  int bestDistance = 0;
  for (int i = 0; i < int(mHandles.size()); ++i) {
    const TPointT<int> p = HandlePosition(i);
    const int dx = std::abs(x - p.mX);
    const int dy = std::abs(y - p.mY);
    // The hit area is a square: offsets of 9 and 9 hit, 10 and 0 miss. The strict comparison of
    // the sums keeps the earlier handle on a tie.
    if (dx < kHitDistance && dy < kHitDistance && (best < 0 || dx + dy < bestDistance)) {
      best = i;
      bestDistance = dx + dy;
    }
  }
  return best;
}

int TFilterResponseView::DecibelGridStep(float range) {
  if (range >= 36.0f) {
    return 12;
  }
  if (range >= 18.0f) {
    return 6;
  }
  if (range >= 9.0f) {
    return 3;
  }
  return range >= 6.0f ? 2 : 1;
}

std::vector<int> TFilterResponseView::DecibelGridValues(float range) {
  const int step = DecibelGridStep(range);
  const int steps = int(std::trunc(range / float(step)));
  std::vector<int> values;
  // Starts one step inside the top edge and stops one step inside the bottom. R = 12 has step 3
  // and 4 steps, giving 9, 6, 3, 0, -3, -6, -9; R = 1 gives only 0, and an R below 1 gives an
  // empty list.
  for (int v = step * (steps - 1); v >= step * (1 - steps); v -= step) {
    values.push_back(v);
  }
  return values;
}

double TFilterResponseView::ColumnFrequency(int index, int count) {
  // Decades per column, with 1.30103 below as the logarithm of 20. For 301 columns it is 0.01, so
  // column 100 is at 200 Hz and column 300 at 20000 Hz. A single column would divide by zero and
  // is put at 20 Hz instead.
  const float c = count > 1 ? 3.0f / float(count - 1) : 0.0f;
  return std::pow(10.0, double(c * float(index) + 1.30103f));
}

std::vector<TPointT<float>> TFilterResponseView::CurvePoints() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  std::vector<TPointT<float>> points;
  const TRectT<int> plot = PlotRect();
  const double range = AxisRange();
  const double scale = double(plot.mHeight) / (2.0 * range);
  // After a resize the response keeps its old length until the next draw, so neither the array nor
  // the plot may be overrun.
  const int count = std::min(int(mResponse.size()), plot.mWidth);
  for (int i = 0; i < count; ++i) {
    const float m = mResponse[size_t(i)];
    // Written as a negation so that NaN is skipped too; a test for m <= 0 would let it pass. Zero
    // has no finite decibel value.
    if (!(m > 0.0f)) {
      continue;
    }
    // A magnitude of 1 is 0 dB and sits at half height. With R = 12 and a height of 240, a
    // magnitude of 10 is 20 dB, or 320 pixels, and is limited to 243. The limit also keeps an
    // infinite magnitude at a finite coordinate.
    const double offset = std::clamp((20.0 * std::log10(double(m)) + range) * scale, double(-kResponseCurveOvershoot),
                                     double(plot.mHeight + kResponseCurveOvershoot));
    points.push_back({float(plot.mX + i), float(double(plot.mY + plot.mHeight) - offset - 0.5)});
  }
  return points;
}

// ---- drawing

void TFilterResponseView::UpdateResponse() {
  if (!TakeGraphRebuild(mSampleRate, mDirty)) {
    return;
  }
  // A view narrower than 6 pixels has a negative plot width, which would become a huge size
  // without the limit. Only added entries are set to 1; the others keep their old magnitudes, so
  // ComputeResponse has to write every entry.
  mResponse.resize(size_t(std::max(PlotRect().mWidth, 0)), 1.0f);
  mResponse.shrink_to_fit();
  ++mComputeCount;
  ComputeResponse(mResponse);
}

void TFilterResponseView::Draw(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TRectT<int> grid = GridRect();
  const TRectT<int> plot = PlotRect();
  const float range = AxisRange();
  TSkin* skin = TSkin::Current();
  if (skin) {
    skin->DrawFlatBox(port, grid, TString(), 0, 0);
  }
  const TColor gridColour = GraphGridColor();
  const TColor labelColour = DeviceThemeColor(&TSkinColors::mAutomation_Grid);
  const std::vector<int> values = DecibelGridValues(range);
  // The handles' mapping from gain to height, applied to the grid rectangle, which is one pixel
  // larger than the plot on each side.
  auto rowOf = [&](int v) {
    return grid.mY + grid.mHeight - int(std::trunc((double(range) + v) * grid.mHeight / (2.0 * range)));
  };
  for (int v : values) {
    port.DrawHorizontalLine({grid.mX, rowOf(v)}, grid.mWidth - 1, gridColour, 1.0f);
  }
  for (int f : kResponseGridFrequencies) {
    port.DrawVerticalLine({ResponseAxisX(float(f), grid.mX, grid.mWidth), grid.mY}, grid.mHeight, gridColour, 1.0f);
  }
  const int fontHeight = port.FontHeight(0);
  for (int v : values) {
    const int y = rowOf(v);
    port.DrawHorizontalLine({grid.mX, y}, grid.mWidth - 1, gridColour, 1.0f);
    DrawTextInRect(port, {grid.mX + 2, y - 1 - fontHeight / 2, kResponseDecibelLabelWidth, fontHeight},
                   ResponseIntText(v), kTextAlignRight, labelColour, 0);
  }
  for (int f : kResponseLabelFrequencies) {
    const TString text = f >= 1000 ? FloatToString(float(f) / 1000.0f, TString(u"%.0fK")) : ResponseIntText(f);
    const int x = ResponseAxisX(float(f), grid.mX, grid.mWidth);
    port.DrawText({x - port.TextWidth(text, 0) / 2, grid.mY}, text, labelColour, 0);
  }

  // Must come before CurvePoints, which reads the array filled here.
  UpdateResponse();

  const TColor fontColour = DeviceThemeColor(&TSkinColors::mMain_Font);
  const TColor backColour = DeviceThemeColor(&TSkinColors::mMain_Back);
  const std::vector<TPointT<float>> points = CurvePoints();
  if (points.size() >= 2) {
    // The old clip is put back before the handles are drawn, so that circles and labels near an
    // edge may reach beyond the plot.
    const TRectT<int> clip = port.ClipRect();
    port.IntersectClipRect(plot);
    port.DrawPolyline(points, fontColour, 1.0f, kResponseCurveWidth);
    port.SetClipRect(clip);
  }
  for (int i = 0; i < int(mHandles.size()); ++i) {
    const TPointT<int> p = HandlePosition(i);
    const TPointT<float> centre{float(p.mX) - 0.5f, float(p.mY) - 0.5f};
    const bool active = i == mDragged || i == mHovered;
    const float radius = active ? kResponseActiveHandleRadius : kResponseHandleRadius;
    port.FillCircle(centre, radius, fontColour, 1.0f);
    if (i == mHovered) {
      const int r = int(std::round(radius));
      // One digit fits the circle, so the tenth handle shows 0.
      DrawTextInRect(port, {p.mX - r, p.mY - r - 1, 2 * r, 2 * r}, ResponseIntText((i + 1) % 10), kTextAlignCentre,
                     backColour, 0);
    }
    if (i == mDragged) {
      port.DrawCircle(centre, kResponseRingRadius, fontColour, 1.0f, 1.0f);
    }
  }
  // The dragged handle wins, as the pointer may be over another one meanwhile.
  const int labelled = mDragged >= 0 ? mDragged : mHovered;
  if (labelled >= 0) {
    const THandle& handle = mHandles[size_t(labelled)];
    const TString text = FloatToString(handle.mFrequency->Value(), TString(u"%.1fHz"));
    const int tw = port.TextWidth(text, 0);
    const int th = port.TextHeight(text, 0);
    const float gain = handle.mGain->Value();
    const TPointT<int> p = HandlePosition(labelled);
    // The label goes to the edge away from the handle: at the top for a cut, at the bottom for a
    // boost or 0 dB.
    const int y = gain < 0.0f ? plot.mY - 1 : plot.mY + plot.mHeight + 1 - th;
    int x = p.mX - tw / 2;
    const int limit =
        plot.mX + plot.mWidth - (gain > 0.0f ? kResponseLabelButtonMargin : kResponseLabelMargin) - tw;
    if (x > limit) {
      x = limit;
    } else if (x < plot.mX) {
      x = plot.mX;
    }
    DrawTextWithShadow(port, {x, y, tw + 4, th}, text, kTextAlignLeft, fontColour, backColour, 0);
  }
  if (skin) {
    port.DrawRect(AbsoluteRect(), skin->FrameColor(backColour), 1.0f);
  }
}

// ---- mouse

bool TFilterResponseView::WantsMouseCapture(int x, int y, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // True anywhere on the graph off the button, even where no handle is hit; OnCaptureStarted sorts
  // that out. A graph without handles has nothing to drag.
  return !mHandles.empty() && !mOptionsButton->ContainsPoint(x, y);
}

void TFilterResponseView::OnCaptureStarted(int x, int y, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // A miss leaves -1, which makes the later drag and release calls return early, so mDrag.End is
  // reached only after mDrag.Begin.
  mDragged = HandleAt(x, y);
  if (mDragged < 0) {
    mDrag.Pointer().SetShape(*this, TDragPointer::kDefaultShape);
    return;
  }
  mDrag.Begin(*this);
  Invalidate();
}

bool TFilterResponseView::OnMouseDrag(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mDragged < 0) {
    return false;
  }
  const TPointT<int> motion = mDrag.Motion(*this);
  if (motion.mX == 0 && motion.mY == 0) {
    return true;
  }
  const THandle& handle = mHandles[size_t(mDragged)];
  const float range = MaxGain();
  const float fine = (modifiers & kResponseControl) ? kFineFactor : 1.0f;
  const bool right = (modifiers & kResponseRightButton) != 0;
  if (!right && !(modifiers & kResponseAlt)) {
    // Screen y grows downwards, hence the minus. With R = 12, moving up 25 pixels adds 25 * 12 /
    // 75 = 4 dB, or 0.4 dB with Control. Each call builds on the value as it now stands, not on
    // the one at the start of the drag.
    const float gain = handle.mGain->Value() - float(motion.mY) * range / (kGainPixels * fine);
    // Limited by the parameter's range and by the visible axis. A gain of 15 on a 12 dB axis
    // therefore drops to 12 at the first motion, even a purely horizontal one, unless Alt is held.
    handle.mGain->SetValue(ResponseLimit(gain, std::max(handle.mGainRange.Min(), -range),
                                         std::min(range, handle.mGainRange.Max())));
  }
  if (right) {
    const TRange<float>& bandwidthRange = handle.mBandwidthRange;
    const float bandwidth = handle.mBandwidth->Value() +
                            float(motion.mY) * (bandwidthRange.Max() - bandwidthRange.Min()) / (kBandwidthPixels * fine);
    handle.mBandwidth->SetValue(ResponseLimit(bandwidth, bandwidthRange.Min(), bandwidthRange.Max()));
  }
  if (!right && !(modifiers & kResponseShift)) {
    // Equal distances multiply by equal factors: 140 pixels to the right take 100 Hz to 1000 Hz.
    // The limit below keeps the stored frequency at 20 or more, so the next logarithm stays
    // finite.
    const float frequency =
        float(std::pow(10.0, double(std::log10(handle.mFrequency->Value()) + float(motion.mX) / (kDecadePixels * fine))));
    handle.mFrequency->SetValue(ResponseLimit(frequency, kMinFrequency, kMaxFrequency));
  }
  // Comes after the writes, because HandlePosition has to reflect the new, limited values.
  mDrag.Settle(*this, {x, y}, HandlePosition(mDragged));
  return true;
}

void TFilterResponseView::OnCaptureReleased(int, int, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mDragged < 0) {
    return;
  }
  // The index is still needed for the position; resetting it first would make HandlePosition throw
  // on -1.
  mDrag.End(*this, HandlePosition(mDragged));
  mDragged = -1;
  Invalidate();
}

bool TFilterResponseView::OnLeftDoubleClick(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // A double click beside the handles still counts as handled and changes nothing; only the
  // button's area or a graph without handles declines it.
  if (!WantsMouseCapture(x, y, modifiers)) {
    return false;
  }
  const int index = HandleAt(x, y);
  if (index >= 0) {
    mHandles[size_t(index)].mGain->SetValue(0.0f);
  }
  return true;
}

void TFilterResponseView::SetHovered(int index) {
  // Pointer motion calls this constantly, so it repaints only when the index changes. The response
  // is not marked dirty and is drawn again as it is.
  if (AssignIfChanged(mHovered, index)) {
    Invalidate();
  }
}

bool TFilterResponseView::OnMouseMove(int x, int y, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  SetHovered(HandleAt(x, y));
  return false;
}

void TFilterResponseView::OnMouseEnter(int x, int y, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  SetHovered(HandleAt(x, y));
}

void TFilterResponseView::OnMouseLeave(int, int, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  SetHovered(-1);
}

// ---- options

TContextMenuEntries TFilterResponseView::OptionsMenuEntries() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TContextMenuEntries entries;
  entries.push_back(TMenuEntry::Named(u"Reset", [this] { ResetParameters(); }));
  const float range = MaxGain();
  for (size_t k = 0; k < std::size(kRangeChoices); ++k) {
    const int value = kRangeChoices[k];
    const TPtr<TMenuEntry> entry = new TMenuEntry([this, value] { SetMaxGain(float(value)); });
    entry->mName = ResponseRangeText(value);
    entry->mBeginsGroup = k == 0;
    // Checks the first choice that R reaches: R = 20 is at least 18 and below 36, so 18 is
    // checked. An R above 48 checks 48, and one below 2 checks nothing.
    entry->mIsChecked = range >= float(value) && (k == 0 || range < float(kRangeChoices[k - 1]));
    entries.push_back(entry);
  }
  return entries;
}

void TFilterResponseView::ShowOptionsMenu() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The entries are built anew for each opening, so the check mark follows the current range.
  ShowGraphOptionsMenu(*this, *mOptionsButton, OptionsMenuEntries());
}
