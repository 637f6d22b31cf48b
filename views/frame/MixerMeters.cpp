/*
 * Shows the mixer's levels as numbers and as a clip lamp, and draws the volume slider with its dB
 * legend. The readouts and the lamp poll their device on each update pass and repaint when what
 * they show has changed; a click clears the device's held levels. The slider, its value converter
 * and its legend have to agree on one scale, chosen by the meter mode preference. A change of that
 * preference arrives at the slider, which sets the current mixer scale for the converter and
 * passes the matching scale to the legend.
 */
#include "views/frame/MixerMeters.h"

#include "app/graphics/fonts/Font.h"
#include "app/graphics/surface/Surface.h"
#include "base/text/NumberFormatting.h"
#include "base/text/Formatting.h"
#include "base/text/Placeholders.h"
#include "base/values/Decibels.h"
#include "gui/skin/DrawingRoutines.h"
#include "gui/skin/Skin.h"
#include "gui/skin/SkinColors.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/tracks/MasterTrackMixerDevice.h"
#include "model/tracks/TrackMixerDevice.h"
#include "views/devices/ParameterEditHook.h"
#include "views/prefs/KorvaneSongViewsPrefs.h"

#include <algorithm>
#include <cmath>

namespace {

// Engine levels are in 16-bit sample units: 32768 maps to 0 dB and 16384 to about -6.02 dB.
constexpr float kMixerEngineFullScale = 32768.0f;
// The read-outs divide by the largest sample value, so that a full-scale sample reads 0.00.
constexpr float kMixerReadoutFullScale = 32767.0f;
constexpr float kMixerSilentDb = -100.0f;
// Stricter than the limit for a single readout. A level of 1 is about -90.31 dB: it reads "-INF"
// as a part of the combined text, but "-90.31" on its own.
constexpr float kMixerReadoutPartSilentDb = -90.0f;
// Must stay in descending order: ScalePoints works down the scale and compares each mark with the
// last one it kept.
constexpr float kMixerLegendMarks[] = {3.0f, 0.0f, -3.0f, -6.0f, -9.0f, -12.0f, -18.0f, -24.0f, -36.0f, -48.0f,
                                       -72.0f, -96.0f};
constexpr float kMixerClipFrameDivisor = 1.25f;

int MixerMeterModePreference() {
  const TKorvaneSongViewsPrefs* prefs = TKorvaneSongViewsPrefs::Instance();
  // Without a preferences object the mixer falls back to the 48 dB mode.
  return prefs ? prefs->mMixerMeterMode.Value() : int(TAudioTypes::kMeterModeMinus48Db);
}

TString MixerReadoutDb(float db) { return db <= kMixerSilentDb ? TString("-INF") : FloatToString(db, TString("%.2f")); }

}  // namespace

// The mode serves directly as the table index, so the listed cases guard the access: an unknown
// mode gets the 24 dB scale instead of reading outside the table. Disabled meters get a scale of
// their own.
TMeterScale MixerMeterScaleOfMode(int meterMode) {
  switch (meterMode) {
    case TAudioTypes::kMeterModeDisabled:
      return {-200.0f, 3.0f, 0};
    case TAudioTypes::kMeterModeMinus24Db:
    case TAudioTypes::kMeterModeMinus48Db:
    case TAudioTypes::kMeterModeMinus96Db:
    case TAudioTypes::kMeterModeLinear:
      return kMixerMeterScales[meterMode];
    default:
      return kMixerMeterScales[TAudioTypes::kMeterModeMinus24Db];
  }
}

// Goes through the preference-to-index mapping instead of the switch above, so the special scale
// for disabled meters is not used for the slider.
TMeterScale MixerSliderScaleOfMode(int meterMode) {
  return kMixerMeterScales[MixerMeterScaleIndexOfPreference(meterMode)];
}

float MixerLevelToDb(float engineLevel) { return LinearToDb(engineLevel / kMixerEngineFullScale); }

TString PeakReadoutText(int kind, float peak, float rms) {
  const float peakDb = LinearToDb(peak / kMixerReadoutFullScale);
  const float rmsDb = LinearToDb(rms / kMixerReadoutFullScale);
  switch (kind) {
    case TTrackPeakMeterView::kPeak:
      return MixerReadoutDb(peakDb);
    case TTrackPeakMeterView::kRms:
      return MixerReadoutDb(rmsDb);
    default:
      // Total silence is shown once, not as "-INF (-INF)". If either value is above the limit,
      // both parts are written and each is checked against its own limit.
      if (peakDb <= kMixerSilentDb && rmsDb <= kMixerSilentDb) {
        return TString("-INF");
      }
      const auto part = [](float db) {
        return db < kMixerReadoutPartSilentDb ? TString("-INF") : FloatToString(db, TString("%.2f"));
      };
      return part(peakDb) + TString(" (") + part(rmsDb) + TString(")");
  }
}

// ---- TTrackPeakMeterView

TTrackPeakMeterView::TTrackPeakMeterView(TTrackMixerDevice* device, int kind) : mpDevice(device), mKind(kind) {
  SetTooltip(FormatWithString(
      TString("Shows track's %s dB values.\nValues are reset when starting the song. Click to reset manually."),
      TString(kind == kRms ? "RMS" : "peak")));
}

TTrackPeakMeterView::~TTrackPeakMeterView() = default;

void TTrackPeakMeterView::OnUpdate() {
  // Without a device the last text simply stays on view.
  if (!mpDevice) {
    return;
  }
  // The player hands the mixer each block's RMS in the places of the squares.
  const TTrackMixerLevels levels = mpDevice->LevelMaxima();
  // One number stands for both channels, so the louder side is taken.
  const float peak = std::max(levels.mPeakLeft, levels.mPeakRight);
  const float rms = std::max(levels.mSquaresLeft, levels.mSquaresRight);
  const bool peakShown = mKind != kRms;
  const bool rmsShown = mKind != kPeak;
  // Compares just the values this kind displays, so a peak readout does not repaint because the
  // RMS moved. The exact comparison works because a held maximum stays the same until it is
  // exceeded or cleared.
  if ((!peakShown || peak == mShownPeak) && (!rmsShown || rms == mShownRms)) {
    return;
  }
  if (peakShown) {
    mShownPeak = peak;
  }
  if (rmsShown) {
    mShownRms = rms;
  }
  mText = PeakReadoutText(mKind, peak, rms);
  Invalidate();
}

void TTrackPeakMeterView::Draw(TSurface& port) {
  if (const TSkinColors* colours = TSkinColors::Instance()) {
    DrawTextInRect(port, AbsoluteRect(), mText, mAlignment, colours->mBody_Font.Value(), kFontRoleStandard);
  }
}

bool TTrackPeakMeterView::OnLeftButtonDown(int x, int y, int modifiers) {
  // The click is consumed in any case, but it resets only while this view holds the mouse capture.
  // On the master the clip lamp is cleared along with the maxima, as a click on the lamp does in
  // turn. The new text appears with the next update.
  if (mpDevice && HasMouseCapture()) {
    mpDevice->ClearLevelMaxima();
    if (auto* master = dynamic_cast<TMasterTrackMixerDevice*>(mpDevice.Get())) {
      master->ClearClipIndicator();
    }
  }
  return true;
}

// ---- TMasterClipView

TMasterClipView::TMasterClipView(TMasterTrackMixerDevice* device) : mpDevice(device) {
  SetTooltip(ExpandProductPlaceholders(TString("Click to reset.")));
}

TMasterClipView::~TMasterClipView() = default;

void TMasterClipView::OnUpdate() {
  // A missing device counts as not clipping, so the lamp goes back to normal.
  const bool clipping = mpDevice && mpDevice->IsClipping();
  if (clipping != mClipping) {
    mClipping = clipping;
    Invalidate();
  }
}

void TMasterClipView::Draw(TSurface& port) {
  const TSkinColors* colours = TSkinColors::Instance();
  if (!colours) {
    return;
  }
  const TColor fill = mClipping ? colours->mVuMeter_Back_Clipped.Value() : colours->mVuMeter_Back_Normal.Value();
  port.FillRect(AbsoluteRect(), fill, 1.0f);
  port.DrawRect(AbsoluteRect(), fill / kMixerClipFrameDivisor, 1.0f);
}

bool TMasterClipView::OnLeftButtonDown(int x, int y, int modifiers) {
  if (mpDevice && HasMouseCapture()) {
    mpDevice->ClearClipIndicator();
    mpDevice->ClearLevelMaxima();
    // Refreshes the lamp at once instead of waiting for the next update pass; it has to come after
    // the clearing, whose result it reads.
    OnUpdate();
  }
  return true;
}

// ---- TMixerDbLegend

TMixerDbLegend::TMixerDbLegend(TMixerVolumeSlider* slider)
    : mSlider(slider), mScale(MixerSliderScaleOfMode(MixerMeterModePreference())) {
  SetSize(18, 18);
}

TMixerDbLegend::~TMixerDbLegend() = default;

void TMixerDbLegend::SetScale(const TMeterScale& scale) {
  if (scale != mScale) {
    mScale = scale;
    Invalidate();
  }
}

void TMixerDbLegend::SetTrackLength(int length) {
  if (length != mTrackLength) {
    mTrackLength = length;
    Invalidate();
  }
}

// Picks the legend marks that fit without their labels overlapping. The top of the scale comes
// first and 0 dB second, so these two win over the other marks; a mark is dropped if it lies less
// than one text height below the last one kept. With a text height of 12, candidates at 0, 5 and
// 14 leave 0 and 14. The bottom of the scale comes last and is dropped too if it is too close.
std::vector<TMixerDbLegend::TPoint> TMixerDbLegend::ScalePoints(int textHeight) const {
  std::vector<TPoint> points;
  const auto add = [&](float db) {
    // Measured from the top of the knob travel: the top of the scale at 0.
    const int y = int(std::lround((1.0f - LevelToMeterPosition(db, mScale)) * float(mTrackLength)));
    if (points.empty() || y - points.back().mY >= textHeight) {
      points.push_back({db, y});
    }
  };
  add(mScale.mMax);
  add(0.0f);
  for (float db : kMixerLegendMarks) {
    if (db < mScale.mMax && db > mScale.mMin) {
      add(db);
    }
  }
  add(mScale.mMin);
  return points;
}

TString TMixerDbLegend::PointLabel(float db) { return db <= kMixerSilentDb ? TString("-INF") : IntToString(int(db)); }

void TMixerDbLegend::Draw(TSurface& port) {
  const TSkinColors* colours = TSkinColors::Instance();
  if (!colours) {
    return;
  }
  const TRectT<int> r = AbsoluteRect();
  const TColor colour = colours->mBody_Font.Value();
  // At least 1, because 0 dB is offered twice, once by itself and once from the mark list; with a
  // height of 0 the second would pass the distance check.
  const int textHeight = std::max(1, port.FontHeight(kFontRoleStandard));
  // For a legend 40 wide this is 12: labels are right-aligned in the first 20 pixels, and the
  // ticks start at 22 and 30, on either side of the slider's middle.
  const int a = r.mWidth / 4 + 2;
  // The knob's middle travels from half a knob below the top.
  const int top = r.mY + TMixerVolumeSlider::kKnobLength / 2;
  for (const TPoint& point : ScalePoints(textHeight)) {
    const int y = top + point.mY;
    port.DrawHorizontalLine({r.mX + 10 + a, y}, 3, colour, 1.0f);
    port.DrawHorizontalLine({r.mX + 2 + r.mWidth - a, y}, 3, colour, 1.0f);
    DrawTextInRect(port, {r.mX, y - textHeight / 2, a + 8, textHeight}, PointLabel(point.mDb), kTextAlignRight, colour,
                   kFontRoleStandard);
  }
}

// ---- TMixerVolumeSlider::TMixerValueConverter

TMixerVolumeSlider::TMixerValueConverter::TMixerValueConverter(const TRange<float>& range)
    : TVolumeValueConverter(range.Min(), range.Max()) {}

float TMixerVolumeSlider::TMixerValueConverter::PositionToValue(float position, int positionCount,
                                                                const TRange<float>& range) const {
  // The bottom of the travel means a gain of 0, not the lowest dB of the scale, so the slider can
  // reach full silence. This also keeps a zero count out of the division below.
  if (position <= 0.0f || positionCount <= 0) {
    return std::clamp(0.0f, range.Min(), range.Max());
  }
  const float x = position / float(positionCount);
  const TMeterScale& scale = CurrentMixerMeterScale();
  // Type 0 is linear in gain: with a range of 0 to 2, position 17 of 68 gives 0.5. Other types are
  // linear in meter position and go through dB. The scale is read anew on each call, so a mode
  // change needs no new converter.
  const float value = scale.mType == 0 ? (range.Max() - range.Min()) * x + range.Min()
                                       : DbToLinear(MeterPositionToLevel(x, scale));
  return std::clamp(value, range.Min(), range.Max());
}

float TMixerVolumeSlider::TMixerValueConverter::ValueToPosition(float value, const TRange<float>& range,
                                                                int positionCount) const {
  const TMeterScale& scale = CurrentMixerMeterScale();
  if (scale.mType == 0) {
    const float span = range.Max() - range.Min();
    // The reverse of the linear branch in PositionToValue; an empty range would divide by zero and
    // gives the bottom position instead.
    return span > 0.0f ? (value - range.Min()) / span * float(positionCount) : 0.0f;
  }
  return LevelToMeterPosition(LinearToDb(value), scale) * float(positionCount);
}

// ---- TMixerVolumeSlider

TMixerVolumeSlider::TMixerVolumeSlider(TFilterDeviceParameter* parameter)
    : TSliderBase<float>(parameter ? &parameter->mValue : nullptr,
                         parameter ? parameter->ValueRange() : TRange<float>(0.0f, 1.0f),
                         parameter ? parameter->DefaultValue() : 1.0f, 0),
      mpParameter(parameter) {
  SetValueConverter(new TMixerValueConverter(Range()));
  // The legend does not exist yet, so this sets just the shared scale; the legend reads the
  // preference itself when it is constructed.
  ApplyMeterMode();
  mpLegend = new TMixerDbLegend(this);
  InsertChild(mpLegend.Get(), ChildCount());
  if (TKorvaneSongViewsPrefs* prefs = TKorvaneSongViewsPrefs::Instance()) {
    prefs->mMixerMeterMode.AddNotifier(this, &TMixerVolumeSlider::OnMeterModeChanged);
  }
  // Comes after the legend is in place, since OnResized skips a missing legend and would leave it
  // without its size and track length.
  SetSize(40, 68);
}

TMixerVolumeSlider::~TMixerVolumeSlider() {
  // The instance is looked up again because the preferences may already be gone when the slider is
  // destroyed.
  if (TKorvaneSongViewsPrefs* prefs = TKorvaneSongViewsPrefs::Instance()) {
    prefs->mMixerMeterMode.RemoveNotifier(this, &TMixerVolumeSlider::OnMeterModeChanged);
  }
}

void TMixerVolumeSlider::ApplyMeterMode() {
  const int mode = MixerMeterModePreference();
  SetMixerMeterScalePreference(mode);
  if (mpLegend) {
    mpLegend->SetScale(MixerSliderScaleOfMode(mode));
  }
  // The gain is unchanged, but the new scale puts it at another position, so the knob has to be
  // redrawn.
  Invalidate();
}

void TMixerVolumeSlider::OnMeterModeChanged(TObservable* sender, int code) {
  if (code == TObservable::kDidChange) {
    ApplyMeterMode();
  }
}

TRectT<int> TMixerVolumeSlider::SliderRect() const {
  const TRectT<int> r = AbsoluteRect();
  // Leaves the left part to the legend's labels: a view 40 wide gives a slider 22 wide starting at
  // 17, with 1 pixel free on the right.
  return {r.mX + r.mWidth / 4 + 7, r.mY, r.mWidth - r.mWidth / 4 - 8, r.mHeight};
}

void TMixerVolumeSlider::OnCaptureStarted(int x, int y, int modifiers) {
  if (mpParameter) {
    // Announced before the base class starts the drag, and ended after the base class has finished
    // it, so that the value changes of the whole drag fall between the two calls.
    NotifyParameterEditHook({mpParameter.Get()}, true);
  }
  TSliderBase<float>::OnCaptureStarted(x, y, modifiers);
}

void TMixerVolumeSlider::OnCaptureReleased(int x, int y, int modifiers) {
  // Holds a reference to the slider until the end, since handling the release could drop the last
  // other one and mpParameter is still read afterwards.
  const TPtr<TMixerVolumeSlider> keep = this;
  TSliderBase<float>::OnCaptureReleased(x, y, modifiers);
  if (mpParameter) {
    NotifyParameterEditHook({mpParameter.Get()}, false);
  }
}

void TMixerVolumeSlider::OnResized() {
  if (mpLegend) {
    mpLegend->SetPosition(0, 0);
    mpLegend->SetSize(Width(), Height());
    // The knob's middle can travel the height less one knob length. A view shorter than the knob
    // gets 0, which puts all marks on the same line and leaves just the top one.
    mpLegend->SetTrackLength(std::max(0, Height() - kKnobLength));
  }
}

void TMixerVolumeSlider::Draw(TSurface& port) {
  TSkin* skin = TSkin::Current();
  TValueConverter<float>* converter = ValueConverter();
  if (!skin || !converter) {
    return;
  }
  const TRectT<int> rect = SliderRect();
  const int position = int(converter->ValueToPosition(CurrentValue(), Range(), rect.mHeight));
  skin->DrawVerticalSlider(port, rect, position, IsHovered() || HasMouseCapture(), IsEnabled());
}
