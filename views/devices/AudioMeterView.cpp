/*
 * Shows audio levels as one or two bars with hold lines, a marker and a clip square. On each
 * update the level source is read, amplitudes become dB, then positions from 0 to 1, then pixel
 * lengths, which are compared with the stored mLengths; only the stretches that changed are
 * invalidated. Draw works from those stored lengths and not from the source, so painting matches
 * what the update invalidated. Bar geometry, colour tables and the clip child all derive from the
 * view's size and must be refreshed together when it changes.
 */
#include "views/devices/AudioMeterView.h"

#include "app/application/MenuEntry.h"
#include "app/graphics/port/GraphPort.h"
#include "app/graphics/surface/Surface.h"
#include "base/core/AssignIfChanged.h"
#include "base/text/Placeholders.h"
#include "base/text/String.h"
#include "base/values/Color.h"
#include "document/ObservableEnum.h"
#include "gui/core/GuiInputState.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/menus/ContextMenu.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// 20 / ln(10): dB from a natural logarithm.
constexpr double kAudioMeterDbPerNeper = 8.685889638065035;
// Amplitudes up to this one skip the logarithm, which would be minus infinity at zero.
constexpr float kAudioMeterSilentAmplitude = 1e-12f;
constexpr float kAudioMeterSilentDb = -200.0f;
constexpr float kAudioMeterClipFrameLighten = 1.25f;
constexpr float kAudioMeterMarkerDotRadius = 2.0f;
constexpr int kAudioMeterCentreLine = 2;
// The position in this array is the mode number that the menu sets, so the order must match the
// mode constants.
constexpr const char16_t* kAudioMeterModeNames[] = {u"Disabled", u"-24dB To 0dB", u"-48dB To 0dB",
                                                    u"-96dB To 0dB", u"Linear"};

// Never returns zero, a negative or a non-finite value, so callers can multiply by it and round;
// without a port the scale is 1.
double AudioMeterUiScale() {
  TGraphPort* port = TGraphPort::Instance();
  const double scale = port ? port->GetUIScaleFactor().Quotient() : 1.0;
  return std::isfinite(scale) && scale > 0.0 ? scale : 1.0;
}

TMeterScale AudioMeterRangeOfMode(int mode, float top) {
  switch (mode) {
    case TAudioTypes::kMeterModeDisabled:
    case TAudioTypes::kMeterModeLinear:
      return {kAudioMeterSilentDb, top, 0};
    case TAudioTypes::kMeterModeMinus48Db:
      return {-48.0f, top, 1};
    case TAudioTypes::kMeterModeMinus96Db:
      return {-96.0f, top, 1};
    // The -24 dB mode and any unknown mode number end up here.
    default:
      return {-24.0f, top, 1};
  }
}

// Empty rectangles are skipped, not merged: joining an empty one at the origin with {40, 2, 2, 10}
// would otherwise give {0, 0, 42, 12} and repaint far too much.
TRectT<int> AudioMeterUnion(const TRectT<int>& a, const TRectT<int>& b) {
  if (a.mWidth <= 0 || a.mHeight <= 0) {
    return b;
  }
  if (b.mWidth <= 0 || b.mHeight <= 0) {
    return a;
  }
  const int left = std::min(a.mX, b.mX);
  const int top = std::min(a.mY, b.mY);
  const int right = std::max(a.mX + a.mWidth, b.mX + b.mWidth);
  const int bottom = std::max(a.mY + a.mHeight, b.mY + b.mHeight);
  return {left, top, right - left, bottom - top};
}

TRectT<int> AudioMeterIntersect(const TRectT<int>& a, const TRectT<int>& b) {
  const int left = std::max(a.mX, b.mX);
  const int top = std::max(a.mY, b.mY);
  const int right = std::min(a.mX + a.mWidth, b.mX + b.mWidth);
  const int bottom = std::min(a.mY + a.mHeight, b.mY + b.mHeight);
  // Rectangles that merely touch do not overlap and give the empty rectangle, which callers
  // recognise by its zero width.
  return right > left && bottom > top ? TRectT<int>{left, top, right - left, bottom - top} : TRectT<int>{};
}

}  // namespace

// ---- TAudioMeterLevelSource

TAudioMeterLevelSource TAudioMeterLevelSource::Levels(TLevels source) {
  TAudioMeterLevelSource result;
  // The slot number alone tells the three kinds of source apart. Read switches on the same
  // numbers, so the factories and Read must be changed together.
  result.mSource.emplace<0>(std::move(source));
  return result;
}

TAudioMeterLevelSource TAudioMeterLevelSource::LevelsAndHolds(TLevelsAndHolds source) {
  TAudioMeterLevelSource result;
  result.mSource.emplace<1>(std::move(source));
  return result;
}

TAudioMeterLevelSource TAudioMeterLevelSource::InnerLevelsAndHolds(TInnerLevelsAndHolds source) {
  TAudioMeterLevelSource result;
  result.mSource.emplace<2>(std::move(source));
  return result;
}

void TAudioMeterLevelSource::Read(TView* owner, TAudioMeterLevels& levels) const {
  // Reset first, so that pairs this kind of source does not deliver hold their defaults and not
  // the values of the last frame.
  levels = TAudioMeterLevels();
  auto& inner = levels.mValues[TAudioMeterLevels::kInner];
  auto& level = levels.mValues[TAudioMeterLevels::kLevel];
  auto& hold = levels.mValues[TAudioMeterLevels::kHold];
  switch (mSource.index()) {
    case 0:
      std::get<0>(mSource)(owner, level[0], level[1], levels.mClip);
      break;
    case 1:
      std::get<1>(mSource)(owner, level[0], level[1], hold[0], hold[1], levels.mClip);
      break;
    default:
      std::get<2>(mSource)(owner, inner[0], inner[1], level[0], level[1], hold[0], hold[1], levels.mClip);
      break;
  }
}

// ---- TAudioMeterView

TAudioMeterView::TAudioMeterView(TAudioMeterLevelSource levelSource, TMarkerSource markerSource,
                                 TClickCallback clickCallback, TView* owner, TModeValue* modeValue)
    : mpOwner(owner),
      mLevelSource(std::move(levelSource)),
      mMarkerSource(std::move(markerSource)),
      mClickCallback(std::move(clickCallback)),
      mModeValue(modeValue) {
  // This child carries the tooltip for the square only; the square itself is painted by Draw. Its
  // place is set in OnResized.
  mClipView = new TView();
  mClipView->SetTooltip(ExpandProductPlaceholders(TString(u"Clipping indicator. Click to reset.")));
  InsertChild(mClipView.Get(), ChildCount());
  if (modeValue) {
    // Attaching reports code 0 at once, which applies the current value.
    modeValue->AddAttachAndDidChangeNotifier<&TAudioMeterView::FollowModeValue>(this);
  }
}

TAudioMeterView::~TAudioMeterView() {
  // The mode value is held weakly and may be gone before the meter.
  if (TModeValue* value = mModeValue.Get()) {
    value->RemoveNotifier(TObservable::BindAttachAndDidChange<&TAudioMeterView::FollowModeValue>(this));
  }
}

// Half of full scale gives ln(0.5) * 8.686, about -6.02 dB.
float TAudioMeterView::AmplitudeToDb(float amplitude) {
  const double a = double(amplitude) / double(kFullScale);
  if (a == 1.0) {
    return 0.0f;
  }
  // Written as a negated comparison so that NaN, which fails every comparison, counts as silent
  // along with zero and negative amplitudes.
  if (!(a > double(kAudioMeterSilentAmplitude))) {
    return kAudioMeterSilentDb;
  }
  return float(std::log(a) * kAudioMeterDbPerNeper);
}

float TAudioMeterView::AmplitudePosition(float amplitude, const TMeterScale& range) {
  const float position = LevelToMeterPosition(AmplitudeToDb(amplitude), range);
  // Levels beyond the range's top fill the bar, and levels below its bottom leave it empty.
  return std::clamp(position, 0.0f, 1.0f);
}

// Lengths are rounded and then cut to an even number: position 0.5 of a bar of 101 is 50.5, rounds
// to 51 and gives 50. Level changes that stay within one such step cause no repaint. NaN gives 0.
int TAudioMeterView::PositionToLength(float position, int barLength) {
  if (!(position > 0.0f) || barLength <= 0) {
    return 0;
  }
  const double lit = std::round(double(barLength) * double(std::min(position, 1.0f)));
  return (int(lit) / 2) * 2;
}

TColor TAudioMeterView::BarBackgroundColor() {
  const TSkinColors* colours = TSkinColors::Instance();
  if (!colours) {
    return TColor();
  }
  TColor background = colours->mBody_Back.Value();
  background.Blend(colours->mMain_Back.Value(), 0.5f);
  return background;
}

void TAudioMeterView::SetMeterMode(int mode, float top) {
  if (mode == mMode && top == mTop) {
    return;
  }
  mMode = mode;
  mTop = top;
  // The range is derived from mode and top, so it is set only here, together with both.
  mRange = AudioMeterRangeOfMode(mode, top);
  Invalidate();
}

template <class T>
void TAudioMeterView::ChangeLook(T& setting, T value) {
  // Setting the value already in place costs no repaint, so owners may call these setters
  // repeatedly.
  if (AssignIfChanged(setting, value)) {
    Invalidate();
  }
}

void TAudioMeterView::SetColorScheme(int scheme) { ChangeLook(mColorScheme, scheme); }

void TAudioMeterView::SetChannels(int channels) { ChangeLook(mChannels, channels); }

void TAudioMeterView::SetState(int state) { ChangeLook(mState, state); }

void TAudioMeterView::SetStyle(int style) { ChangeLook(mStyle, style); }

void TAudioMeterView::SetReversed(bool reversed) { ChangeLook(mReversed, reversed); }

void TAudioMeterView::HideClipIndicator() {
  // The flag must change before the tables are rebuilt: without the square the bar grows by the
  // view's thickness, and the tables are sized from BarLength.
  mClipIndicator = false;
  mClipView->SetVisible(false);
  RebuildGradients();
  Invalidate();
}

void TAudioMeterView::FollowModeValue() {
  if (TModeValue* value = mModeValue.Get()) {
    // A bound mode value carries no top of its own, so following it puts the top at 0 dB.
    SetMeterMode(value->Value(), 0.0f);
  }
}

// ---- geometry

int TAudioMeterView::BarLength() const {
  const int thickness = std::min(Width(), Height());
  const int length = std::max(Width(), Height());
  // The clip square takes as much length as the view is thick: 200 by 12 leaves a bar of 188, or
  // 200 once the indicator is hidden.
  return std::max(0, mClipIndicator ? length - thickness : length);
}

TRectT<int> TAudioMeterView::BarRect(int channel) const {
  const int thickness = std::min(Width(), Height());
  int offset = 2;
  int across = thickness - 2;
  if (mChannels == 2) {
    // Two bars in a thickness of 12 are 4 wide each, at offsets 1 and 7, with 2 pixels between
    // them.
    across = (thickness - 4) / 2;
    offset = channel == 0 ? 1 : 1 + across + 2;
  }
  const int along = BarLength();
  if (IsHorizontal()) {
    return {0, offset, along, across};
  }
  // A vertical meter that keeps its square has it at the top, above the bars.
  const int start = mClipIndicator ? thickness : 0;
  return {offset, start, across, along};
}

TRectT<int> TAudioMeterView::ClipSquareRect() const {
  const int thickness = std::min(Width(), Height());
  if (IsHorizontal()) {
    // The square lies past the right end of the bar, inset by one pixel: in a view of 200 by 12 it
    // starts at column 189 and measures 10 by 10.
    return {Width() - Height() + 1, 1, thickness - 2, thickness - 2};
  }
  return {1, 1, thickness - 2, thickness - 2};
}

// The part of a bar between two lengths, given in either order; an absent length of -1 counts as
// 0. In a vertical bar at row 12 with height 100, the stretch from 40 to 60 is rows 52 to 71, as
// lengths grow upwards.
TRectT<int> TAudioMeterView::BarStretch(int channel, int from, int to) const {
  const TRectT<int> bar = BarRect(channel);
  const int low = std::max(0, std::min(from, to));
  const int high = std::max(0, std::max(from, to));
  if (high == low) {
    return {};
  }
  if (IsHorizontal()) {
    return {bar.mX + low, bar.mY, high - low, bar.mHeight};
  }
  return {bar.mX, bar.mY + bar.mHeight - high, bar.mWidth, high - low};
}

// Covers the hold line, which DrawBar puts on pixel length - 1, and the pixel after it. Lengths 0
// and -1 have no line and give an empty rectangle.
TRectT<int> TAudioMeterView::HoldLine(int channel, int length) const {
  if (length < 1) {
    return {};
  }
  const TRectT<int> bar = BarRect(channel);
  if (IsHorizontal()) {
    return {bar.mX + length - 1, bar.mY, 2, bar.mHeight};
  }
  return {bar.mX, bar.mY + bar.mHeight - length - 1, bar.mWidth, 2};
}

TRectT<int> TAudioMeterView::MarkerStrip(int length) const {
  // Only an absent marker has no strip; length 0 still yields one, centred on the start of the
  // bar.
  if (length < 0) {
    return {};
  }
  const int thickness = std::min(Width(), Height());
  const int start = IsHorizontal() || !mClipIndicator ? 0 : thickness;
  if (IsHorizontal()) {
    return {length - kMarkerStrip / 2, 0, kMarkerStrip, thickness};
  }
  return {0, start + BarLength() - length - kMarkerStrip / 2, thickness, kMarkerStrip};
}

// ---- per frame

void TAudioMeterView::OnUpdate() {
  // A disabled or unsized meter does not even call its sources, and the stored lengths stay as
  // they were.
  if (IsUnsized() || mMode == TAudioTypes::kMeterModeDisabled) {
    return;
  }
  mLevelSource.Read(mpOwner, mLevels);
  // The clip state can change the square and, with mColorOnClip, the colours of the whole bar, so
  // a partial repaint would not do.
  if (AssignIfChanged(mClipping, mLevels.mClip)) {
    Invalidate();
  }
  // Starts out absent, so a missing marker source, or one that leaves the value alone, shows no
  // marker.
  float marker = -1.0f;
  if (mMarkerSource) {
    mMarkerSource(mpOwner, marker);
  }
  const int barLength = BarLength();
  // A NaN from a faulty source counts as absent, like a negative value.
  const auto present = [](float value) { return value >= 0.0f; };
  const auto lengthOf = [&](float value) {
    return present(value) ? PositionToLength(AmplitudePosition(value, mRange), barLength) : 0;
  };
  TRectT<int> dirty;
  for (int channel = 0; channel < 2; ++channel) {
    // mChannels 0 means the first channel alone, 1 the second alone and 2 both; Draw skips by the
    // same rule.
    if ((channel == 0 && mChannels == 1) || (channel == 1 && mChannels == 0)) {
      continue;
    }
    for (int kind = TAudioMeterLevels::kInner; kind <= TAudioMeterLevels::kHold; ++kind) {
      const auto& pair = mLevels.mValues[size_t(kind)];
      // A pair is absent only when both values are: one missing beside a present one is an
      // empty bar.
      const bool pairPresent = present(pair[0]) || present(pair[1]);
      // -1 stands for an absent pair and 0 for an empty bar: the pair {-1, 0.5} gives the first
      // channel 0 and the second its real length.
      const int length = pairPresent ? lengthOf(pair[size_t(channel)]) : -1;
      // The slots are ordered by kind and then channel; Draw reads them back through the
      // kInnerFirst, kLevelFirst and kHoldFirst offsets, so both layouts must agree.
      int& stored = mLengths[size_t(kind * 2 + channel)];
      if (length == stored) {
        continue;
      }
      // A hold line jumps, so its old and new places are repainted and the pixels between are left
      // alone. A bar changes only between its old and new end: from 40 to 60 repaints 20 pixels.
      if (kind == TAudioMeterLevels::kHold) {
        dirty = AudioMeterUnion(dirty, HoldLine(channel, stored));
        dirty = AudioMeterUnion(dirty, HoldLine(channel, length));
      } else {
        dirty = AudioMeterUnion(dirty, BarStretch(channel, stored, length));
      }
      stored = length;
    }
  }
  const int markerLength = present(marker) ? lengthOf(marker) : -1;
  if (markerLength != mLengths[kMarker]) {
    // The old place must be erased and the new one painted; an absent marker has an empty strip
    // and adds nothing.
    for (const int length : {mLengths[kMarker], markerLength}) {
      const TRectT<int> strip = MarkerStrip(length);
      if (strip.mWidth > 0) {
        dirty = AudioMeterUnion(dirty, {strip.mX - 2, strip.mY - 2, strip.mWidth + 4, strip.mHeight + 4});
      }
    }
    mLengths[kMarker] = markerLength;
  }
  if (dirty.mWidth <= 0 || dirty.mHeight <= 0) {
    return;
  }
  const double scale = AudioMeterUiScale();
  // At a fractional scale such as 1.5, edges can fall inside a device pixel, so one more pixel on
  // each side is repainted to leave no remains.
  if (scale != std::floor(scale)) {
    dirty = {dirty.mX - 1, dirty.mY - 1, dirty.mWidth + 2, dirty.mHeight + 2};
  }
  // The widened rectangles and a marker near an end can reach outside the view.
  dirty = AudioMeterIntersect(dirty, {0, 0, Width(), Height()});
  if (dirty.mWidth > 0) {
    InvalidateRect(dirty);
  }
}

// ---- drawing

void TAudioMeterView::RebuildGradients() {
  TSkin* skin = TSkin::Current();
  if (!skin || IsUnsized()) {
    return;
  }
  // One colour per device pixel: a bar of 188 at scale 1.5 needs 282 entries. The table never has
  // fewer than one entry.
  const int count = int(std::lround(double(BarLength()) * AudioMeterUiScale()));
  for (int scheme = 0; scheme < 3; ++scheme) {
    mGradients[size_t(scheme)] = skin->MeterColorTable(scheme, std::max(1, count));
  }
}

void TAudioMeterView::OnResized() {
  // The square's place depends on size and orientation, so the child follows each resize. In a
  // view thinner than 2 pixels its size would be negative and is held at 0.
  const TRectT<int> square = ClipSquareRect();
  mClipView->SetPosition(square.mX, square.mY);
  mClipView->SetSize(std::max(0, square.mWidth), std::max(0, square.mHeight));
  RebuildGradients();
}

// The tables hold colours taken from the skin and would go on showing the old one.
void TAudioMeterView::OnSkinChanged() { RebuildGradients(); }

void TAudioMeterView::OnFontsChanged() { RebuildGradients(); }

// Lengths are pixels from the bar's start, with -1 for absent. The caller must have made sure that
// the skin colours exist, as they are used here without a check.
void TAudioMeterView::DrawBar(TSurface& port, int channel, int inner, int level, int hold,
                              const TColorTable& gradient) {
  const TSkinColors* colours = TSkinColors::Instance();
  const TRectT<int> own = AbsoluteRect();
  TRectT<int> bar = BarRect(channel);
  bar.mX += own.mX;
  bar.mY += own.mY;
  if (bar.mWidth <= 0 || bar.mHeight <= 0) {
    return;
  }
  const bool horizontal = IsHorizontal();
  const int along = horizontal ? bar.mWidth : bar.mHeight;
  const int across = horizontal ? bar.mHeight : bar.mWidth;
  const TColor background = BarBackgroundColor();
  const TColor dimming = colours->mMain_Back.Value();
  const double scale = AudioMeterUiScale();
  // Compared with table indices, so it is scaled to device pixels like them; -1 switches the
  // dimming off.
  const int innerIndex = inner >= 0 ? int(std::lround(double(inner) * scale)) : -1;
  const int lit = std::max(0, level);
  const int half = along / 2;
  // Pixel i counted from the bar's start end (left, or bottom when vertical).
  const auto line = [&](int i, const TColor& colour) {
    if (horizontal) {
      port.DrawVerticalLine({bar.mX + i, bar.mY}, across, colour, 1.0f);
    } else {
      port.DrawHorizontalLine({bar.mX, bar.mY + bar.mHeight - 1 - i}, across, colour, 1.0f);
    }
  };
  const auto gradientAt = [&](int i) {
    if (gradient.empty()) {
      return colours->mVuMeter_Meter.Value();
    }
    // Pixel 100 at scale 1.5 reads entry 150. The upper bound matters when the table was built for
    // a shorter bar or a smaller scale.
    const int index = std::min(int(gradient.size()) - 1, int(std::lround(double(i) * scale)));
    TColor colour = gradient[size_t(index)];
    // The bar is in full colour up to the inner level and half blended towards the dimming colour
    // from there on.
    if (innerIndex >= 0 && index >= innerIndex) {
      colour.Blend(dimming, 0.5f);
    }
    return colour;
  };
  // Only the pixels inside the clip are drawn: an update pass invalidates short stretches.
  const TRectT<int> clip = port.ClipRect();
  int from = 0;
  int to = along;
  if (horizontal) {
    from = std::max(from, clip.mX - bar.mX);
    to = std::min(to, clip.mX + clip.mWidth - bar.mX);
  } else {
    // Pixels count upwards and rows downwards, so the clip's bottom edge gives the first pixel:
    // for a bar at row 12 with height 100, a clip of rows 52 to 71 gives pixels 40 to 59.
    from = std::max(from, bar.mY + bar.mHeight - (clip.mY + clip.mHeight));
    to = std::min(to, bar.mY + bar.mHeight - clip.mY);
  }
  const auto filledAt = [&](int i) {
    if (mStyle == 1) {
      // This style fills between the middle and the level: with half at 50, a length of 30 lights
      // pixels 30 to 49 and one of 70 lights 50 to 69. mReversed has no effect on it.
      return lit < half ? (i >= lit && i < half) : (i >= half && i < lit);
    }
    // Reversing swaps lit and unlit, so the part beyond the level is coloured.
    return (i < lit) != mReversed;
  };
  for (int i = from; i < to;) {
    if (filledAt(i)) {
      // Lit pixels are drawn singly because each can have its own colour from the table.
      line(i, gradientAt(i));
      ++i;
      continue;
    }
    // The background in one rectangle per run.
    int end = i + 1;
    while (end < to && !filledAt(end)) {
      ++end;
    }
    if (horizontal) {
      port.FillRect({bar.mX + i, bar.mY, end - i, across}, background, 1.0f);
    } else {
      port.FillRect({bar.mX, bar.mY + bar.mHeight - end, across, end - i}, background, 1.0f);
    }
    i = end;
  }
  if (mStyle == 1) {
    // Two pixels, half - 1 and half, mark the middle whatever the level is.
    for (int i = half - kAudioMeterCentreLine / 2; i < half + kAudioMeterCentreLine / 2; ++i) {
      if (i >= 0 && i < along) {
        line(i, colours->mVuMeter_Peak.Value());
      }
    }
  }
  // Drawn last so that it stays visible on top of the bar; an absent or zero hold draws nothing.
  if (hold >= 1 && hold <= along) {
    line(hold - 1, colours->mVuMeter_Peak.Value());
  }
}

void TAudioMeterView::Draw(TSurface& port) {
  const TSkinColors* colours = TSkinColors::Instance();
  if (!colours || mMode == TAudioTypes::kMeterModeDisabled || IsUnsized()) {
    return;
  }
  const TColorTable& gradient =
      mGradients[size_t(mColorOnClip && mClipping ? 2 : std::clamp(mColorScheme, 0, 1))];
  for (int channel = 0; channel < 2; ++channel) {
    if ((channel == 0 && mChannels == 1) || (channel == 1 && mChannels == 0)) {
      continue;
    }
    if (mState == 1) {
      // In this state zero lengths replace the measured ones, while the marker and the clip square
      // below still follow the live values.
      DrawBar(port, channel, 0, 0, 0, gradient);
      continue;
    }
    DrawBar(port, channel, mLengths[size_t(kInnerFirst + channel)], mLengths[size_t(kLevelFirst + channel)],
            mLengths[size_t(kHoldFirst + channel)], gradient);
  }
  const TRectT<int> own = AbsoluteRect();
  // A marker at length 0 is not drawn, although MarkerStrip returns a strip for it.
  if (mLengths[kMarker] > 0) {
    const TRectT<int> strip = MarkerStrip(mLengths[kMarker]);
    const TColor marker = colours->mVuMeter_Meter_High.Value();
    const float x = float(own.mX + strip.mX);
    const float y = float(own.mY + strip.mY);
    if (IsHorizontal()) {
      const float middle = y + float(strip.mHeight) / 2.0f;
      port.FillCircle({x - 1.0f, middle}, kAudioMeterMarkerDotRadius, marker, 1.0f);
      port.FillCircle({x + float(strip.mWidth) + 1.0f, middle}, kAudioMeterMarkerDotRadius, marker, 1.0f);
    } else {
      const float middle = x + float(strip.mWidth) / 2.0f;
      port.FillCircle({middle, y - 1.0f}, kAudioMeterMarkerDotRadius, marker, 1.0f);
      port.FillCircle({middle, y + float(strip.mHeight) + 1.0f}, kAudioMeterMarkerDotRadius, marker, 1.0f);
    }
  }
  if (mClipIndicator) {
    TRectT<int> square = ClipSquareRect();
    square.mX += own.mX;
    square.mY += own.mY;
    const TColor fill =
        mClipping ? colours->mVuMeter_Back_Clipped.Value() : colours->mVuMeter_Back_Normal.Value();
    port.FillRect(square, fill, 1.0f);
    port.DrawRect(square, fill * kAudioMeterClipFrameLighten, 1.0f);
  }
}

// ---- mouse and mode menu

bool TAudioMeterView::WantsMouseCapture(int, int, int modifiers) {
  // The capture is what lets OnRightButtonUp tell that the press began on this meter. Left clicks
  // need none, as they act on the press.
  return mModeMenu && (modifiers & kMouseRightHeld) != 0;
}

bool TAudioMeterView::OnLeftButtonDown(int x, int y, int modifiers) {
  // The meter changes nothing itself on a click; what happens is up to the callback. The click
  // counts as handled even without one.
  if (mClickCallback) {
    mClickCallback(mpOwner, x, y, modifiers);
  }
  return true;
}

// A right press only opens the menu on its release; it never resets the clip state.
bool TAudioMeterView::OnRightButtonDown(int, int, int) { return mModeMenu; }

bool TAudioMeterView::OnRightButtonUp(int x, int y, int modifiers) {
  // The menu opens only if the right button went down on this meter and the pointer was not
  // dragged since.
  if (mModeMenu && MouseCaptureView() == this && !IsDragGesture(x, y)) {
    ShowModeMenu({x, y});
    return true;
  }
  return false;
}

std::vector<TPtr<TMenuEntry>> TAudioMeterView::ModeMenuEntries() {
  std::vector<TPtr<TMenuEntry>> entries;
  // The entries may outlive the meter, so they hold it weakly and do nothing once it is gone.
  const TWeakPtr<TAudioMeterView> self(this);
  for (int mode = 0; mode < int(std::size(kAudioMeterModeNames)); ++mode) {
    TPtr<TMenuEntry> entry(new TMenuEntry([self, mode] {
      TAudioMeterView* meter = self.Get();
      if (!meter) {
        return;
      }
      if (TModeValue* value = meter->mModeValue.Get()) {
        // With a bound value the choice is written there and comes back through FollowModeValue,
        // so everything else that follows the value changes too. Only an unbound meter sets its
        // mode directly.
        value->SetValue(mode);
      } else {
        meter->SetMeterMode(mode, 0.0f);
      }
    }));
    entry->mName = ExpandProductPlaceholders(TString(kAudioMeterModeNames[mode]));
    entry->mIsChecked = mode == mMode;
    entry->mBeginsGroup = mode == TAudioTypes::kMeterModeMinus24Db;
    entries.push_back(entry);
  }
  return entries;
}

// The entries are made anew for each opening, so the check mark shows the mode of that moment.
void TAudioMeterView::ShowModeMenu(const TPointT<int>& point) {
  new TContextMenu(this, TString(), ModeMenuEntries(), point, true);
}
