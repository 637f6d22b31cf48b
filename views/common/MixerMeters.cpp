/*
 * Draws a mixer strip's level bars, dB read-outs, clip lamp and volume slider with its dB legend.
 * The player fills a meter block while a visible meter is counted in it; each update pass reads
 * the block, turns engine levels into dB and then into positions on a scale, and redraws only what
 * changed. The meter mode preference picks the scales: bars and sliders watch it, and a slider
 * also stores it as the shared scale through which the value converter maps gains to positions.
 * Clicks reset the held peaks.
 */
#include "views/common/MixerMeters.h"

#include "app/graphics/fonts/Font.h"
#include "app/graphics/port/GraphPort.h"
#include "app/graphics/surface/Surface.h"
#include "base/text/Formatting.h"
#include "base/text/NumberFormatting.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadManager.h"
#include "base/values/Decibels.h"
#include "gui/skin/DrawingRoutines.h"
#include "gui/skin/Skin.h"
#include "gui/skin/SkinColors.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/SampleFilterDeviceChain.h"
#include "model/song/KorvaneSong.h"
#include "model/tracks/MasterTrackMixerDevice.h"
#include "model/devices/MeterBlock.h"
#include "model/tracks/SequencerTrack.h"
#include "model/tracks/TrackMixerDevice.h"
#include "views/common/ParameterEditHook.h"
#include "views/prefs/KorvaneSongViewsPrefs.h"

#include <algorithm>
#include <cmath>

namespace {

// A level of 32768 is 0 dB for the bars; 16384 gives 0.5 and so about -6.02 dB.
constexpr float kMixerEngineFullScale = 32768.0f;
// The read-outs divide by the largest sample value, so that a full-scale sample reads 0.00.
constexpr float kMixerReadoutFullScale = 32767.0f;
// At or below this the read-outs and the legend print -INF instead of a number.
constexpr float kMixerSilentDb = -100.0f;
constexpr float kMixerReadoutPartSilentDb = -90.0f;
// Kept from loud to quiet: ScalePoints measures a mark only against the last one it took, so a
// mark out of order would be dropped.
constexpr float kMixerLegendMarks[] = {3.0f, 0.0f, -3.0f, -6.0f, -9.0f, -12.0f, -18.0f, -24.0f, -36.0f, -48.0f,
                                       -72.0f, -96.0f};
constexpr float kMixerClipFrameDivisor = 1.25f;

int MixerMeterModePreference() {
  const TKorvaneSongViewsPrefs* prefs = TKorvaneSongViewsPrefs::Instance();
  return prefs ? prefs->mMixerMeterMode.Value() : int(TAudioTypes::kMeterModeMinus48Db);
}

// The UI scale as a number (1.5 at 150 %).
double MixerUiScale() {
  // Without a port, or with a scale that is zero, negative or not finite, the scale is 1, so that
  // row counts made from it stay usable.
  TGraphPort* port = TGraphPort::Instance();
  const double scale = port ? port->GetUIScaleFactor().Quotient() : 1.0;
  return std::isfinite(scale) && scale > 0.0 ? scale : 1.0;
}

// A meter position of an engine-scale level, -1 for none.
float MixerMeterPosition(float engineLevel, const TMeterScale& scale) {
  return LevelToMeterPosition(MixerLevelToDb(engineLevel), scale);
}

TString MixerReadoutDb(float db) { return db <= kMixerSilentDb ? TString("-INF") : FloatToString(db, TString("%.2f")); }

}  // namespace

// The four known modes index the shared table directly, so their values must stay in the table's
// order. An unknown stored value falls back to the -24 dB scale.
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

// Takes an entry of the shared table in every mode, also while the meters are disabled, since the
// slider goes on working then.
TMeterScale MixerSliderScaleOfMode(int meterMode) {
  return kMixerMeterScales[MixerMeterScaleIndexOfPreference(meterMode)];
}

float MixerLevelToDb(float engineLevel) { return LinearToDb(engineLevel / kMixerEngineFullScale); }

// A peak of 32767 reads 0.00 here, where the engine scale would give about -0.0003 dB and print
// -0.00. In the combined kind a peak of -3 dB with an RMS of -95 dB reads "-3.00 (-INF)", since a
// part gives up below -90 dB; the single -INF needs both at -100 dB or lower.
TString PeakReadoutText(int kind, float peak, float rms) {
  const float peakDb = LinearToDb(peak / kMixerReadoutFullScale);
  const float rmsDb = LinearToDb(rms / kMixerReadoutFullScale);
  switch (kind) {
    case TTrackPeakMeterView::kPeak:
      return MixerReadoutDb(peakDb);
    case TTrackPeakMeterView::kRms:
      return MixerReadoutDb(rmsDb);
    default:
      if (peakDb <= kMixerSilentDb && rmsDb <= kMixerSilentDb) {
        return TString("-INF");
      }
      const auto part = [](float db) {
        return db < kMixerReadoutPartSilentDb ? TString("-INF") : FloatToString(db, TString("%.2f"));
      };
      return part(peakDb) + TString(" (") + part(rmsDb) + TString(")");
  }
}

// ---- TMixerVolumeMeter

TMixerVolumeMeter::TMixerVolumeMeter(TSequencerTrack* track) : mShowRms(true), mpTrack(track) { WatchMeterMode(); }

TMixerVolumeMeter::TMixerVolumeMeter(TSampleFilterDeviceChain* chain, bool showRms)
    : mShowRms(showRms), mpChain(chain) {
  WatchMeterMode();
}

// Takes this view out of the block's count, or the player would go on filling levels for it, and
// out of the preference's notifiers, which would otherwise call a destroyed view.
TMixerVolumeMeter::~TMixerVolumeMeter() {
  Detach();
  if (TKorvaneSongViewsPrefs* prefs = TKorvaneSongViewsPrefs::Instance()) {
    prefs->mMixerMeterMode.RemoveDidChangeNotifier<&TMixerVolumeMeter::ApplyMeterMode>(this);
  }
}

// The present mode is applied by hand, since the notifier reports only later changes.
void TMixerVolumeMeter::WatchMeterMode() {
  if (TKorvaneSongViewsPrefs* prefs = TKorvaneSongViewsPrefs::Instance()) {
    prefs->mMixerMeterMode.AddDidChangeNotifier<&TMixerVolumeMeter::ApplyMeterMode>(this);
  }
  ApplyMeterMode();
}

// The track comes before the chain. Null when the meter has neither; the callers then do nothing.
TMeterBlock* TMixerVolumeMeter::Block() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mpTrack) {
    return &mpTrack->MeterBlock();
  }
  return mpChain ? &mpChain->MeterBlock() : nullptr;
}

// Counts this view in once, however often it is called: being added to a parent and becoming
// visible both lead here, and mAttached keeps the count from rising twice.
void TMixerVolumeMeter::Attach() {
  TMeterBlock* block = Block();
  if (!block || mAttached) {
    return;
  }
  block->mMeterViewCount.fetch_add(1, std::memory_order_relaxed);
  mAttached = true;
}

// fetch_sub returns the count before the subtraction, so 1 means that this was the last meter.
// With two meters on a block the first to leave gets 2, and the levels stay for the other.
void TMixerVolumeMeter::Detach() {
  TMeterBlock* block = Block();
  if (!block || !mAttached) {
    return;
  }
  mAttached = false;
  // The player stops filling the block with the last meter: levels left in it would show as
  // stale bars when a meter comes back.
  if (block->mMeterViewCount.fetch_sub(1, std::memory_order_relaxed) == 1) {
    block->ClearLevels();
  }
}

void TMixerVolumeMeter::OnAddedToParent() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (IsVisibleInTree()) {
    Attach();
  }
}

// Visibility is asked of the whole tree, so a meter inside a hidden panel is not counted either.
void TMixerVolumeMeter::OnVisibilityChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (IsVisibleInTree()) {
    Attach();
  } else {
    Detach();
  }
}

void TMixerVolumeMeter::ApplyMeterMode() {
  mMeterMode = MixerMeterModePreference();
  mScale = MixerMeterScaleOfMode(mMeterMode);
  Invalidate();
}

// Makes one table each for the normal, muted and clipping states, in the order in which Draw picks
// them. A table has a row per device pixel: 80 pixels at 150 % give 120 rows. Without a skin or a
// size the old tables stay.
void TMixerVolumeMeter::BuildGradients() {
  TSkin* skin = TSkin::Current();
  if (!skin || Width() <= 0 || Height() <= 0) {
    return;
  }
  const int rows = int(std::lround(double(Height()) * MixerUiScale()));
  for (int kind = 0; kind < 3; ++kind) {
    mGradients[size_t(kind)] = skin->MeterColorTable(kind, rows);
  }
}

void TMixerVolumeMeter::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  BuildGradients();
}
void TMixerVolumeMeter::OnSkinChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  BuildGradients();
}
void TMixerVolumeMeter::OnFontsChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  BuildGradients();
}

// The clip flag is read from the master track's first device; other tracks, chains and a first
// device of another type answer false.
bool TMixerVolumeMeter::IsMasterClipping() const {
  if (!mpTrack || mpTrack->TrackKind() != TSequencerTrack::kTrackKindMaster) {
    return false;
  }
  const auto* master = dynamic_cast<const TMasterTrackMixerDevice*>(mpTrack->FilterDevices().GetDevice(0));
  return master && master->IsClipping();
}

void TMixerVolumeMeter::OnUpdate() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TMeterBlock* block = Block();
  if (!block || Width() <= 0 || Height() <= 0 || !mAttached || mMeterMode == TAudioTypes::kMeterModeDisabled) {
    return;
  }
  // The player may write these values meanwhile. Relaxed loads are enough, as no value is used to
  // judge whether another is ready.
  const bool muted = block->mMuted.load(std::memory_order_relaxed) != 0;
  const bool clipping = IsMasterClipping();
  // Either state swaps the whole gradient, so the full view is redrawn; the heights below are
  // still brought up to date.
  if (clipping != mMasterClipping || muted != mMuted) {
    mMasterClipping = clipping;
    mMuted = muted;
    Invalidate();
  }
  // Even, like the bars that DrawColumn draws: a view 101 high has a travel of 100, and a position
  // of 0.5 gives a bar of 50. Levels above the scale stop at the full travel.
  const int travel = (Height() / 2) * 2;
  const auto height = [&](float engineLevel, bool shown) {
    return shown ? int(float(travel) * std::min(MixerMeterPosition(engineLevel, mScale), 1.0f)) : 0;
  };
  const std::array<int, 2> rms = {height(block->mRmsLeft.load(std::memory_order_relaxed), mShowRms),
                                  height(block->mRmsRight.load(std::memory_order_relaxed), mShowRms)};
  const std::array<int, 2> level = {height(block->mLevelLeft.load(std::memory_order_relaxed), true),
                                    height(block->mLevelRight.load(std::memory_order_relaxed), true)};
  const std::array<int, 2> peak = {height(block->mPeakLeft.load(std::memory_order_relaxed), true),
                                   height(block->mPeakRight.load(std::memory_order_relaxed), true)};
  // Only the strips that changed are drawn again.
  TRectT<int> dirty;
  bool anyDirty = false;
  const auto add = [&](const TRectT<int>& rect) {
    if (!anyDirty) {
      dirty = rect;
      anyDirty = true;
      return;
    }
    const int left = std::min(dirty.mX, rect.mX);
    const int top = std::min(dirty.mY, rect.mY);
    const int right = std::max(dirty.mX + dirty.mWidth, rect.mX + rect.mWidth);
    const int bottom = std::max(dirty.mY + dirty.mHeight, rect.mY + rect.mHeight);
    dirty = {left, top, right - left, bottom - top};
  };
  // The same columns as in Draw: for a width of 20 they cover -1 to 8 and 11 to 20, with a gap of
  // two pixels between them.
  const int half = Width() / 2;
  for (int side = 0; side < 2; ++side) {
    const int x = side == 0 ? -1 : half + 1;
    // Marks only the rows between the old and the new height. In a view 100 high, going from 40 to
    // 60 marks 22 rows from row 38; the two extra rows at the top cover the rounding to even
    // heights in DrawColumn.
    const auto span = [&](int before, int after) {
      add({x, Height() - std::max(before, after) - 2, half, std::abs(before - after) + 2});
    };
    if (level[size_t(side)] != mLevelHeight[size_t(side)]) {
      span(mLevelHeight[size_t(side)], level[size_t(side)]);
      mLevelHeight[size_t(side)] = level[size_t(side)];
    }
    if (rms[size_t(side)] != mRmsHeight[size_t(side)]) {
      span(mRmsHeight[size_t(side)], rms[size_t(side)]);
      mRmsHeight[size_t(side)] = rms[size_t(side)];
    }
    // The peak is a line of two rows, so both its old and its new place are marked: going from 80
    // to 60 in a view 100 high adds the lines at rows 18 and 38.
    if (peak[size_t(side)] != mPeakHeight[size_t(side)]) {
      add({x, Height() - mPeakHeight[size_t(side)] - 2, half, 2});
      add({x, Height() - peak[size_t(side)] - 2, half, 2});
      mPeakHeight[size_t(side)] = peak[size_t(side)];
    }
  }
  if (!anyDirty) {
    return;
  }
  const double scale = MixerUiScale();
  // At a scale such as 1.5 an edge can fall inside a device pixel (5 becomes 7.5), so one more
  // pixel is taken on each side to leave no remains of the old bar.
  if (scale != std::floor(scale)) {
    dirty = {dirty.mX - 1, dirty.mY - 1, dirty.mWidth + 2, dirty.mHeight + 2};
  }
  // The left column starts at -1 and the widened rectangle can pass any edge, so it is cut to the
  // view.
  const int left = std::max(0, dirty.mX);
  const int top = std::max(0, dirty.mY);
  const int right = std::min(Width(), dirty.mX + dirty.mWidth);
  const int bottom = std::min(Height(), dirty.mY + dirty.mHeight);
  if (right > left && bottom > top) {
    InvalidateRect({left, top, right - left, bottom - top});
  }
}

// A soloed track counts as sounding whatever its own state, unless it is soloed out; a chain is
// not shown muted. This sets only the stripes, while the block's muted flag picks the gradient.
bool TMixerVolumeMeter::IsShownMuted() const {
  if (!mpTrack) {
    return false;
  }
  return mpTrack->IsSoloedOut() ||
         (!mpTrack->mSoloed.Value() && mpTrack->mState.Value() != TSequencerTrackTypes::kTrackStateActive);
}

void TMixerVolumeMeter::DrawColumn(TSurface& port, int x, int width, int side, const std::vector<TColor>& gradient) {
  TSkin* skin = TSkin::Current();
  const TSkinColors* colours = TSkinColors::Instance();
  const TRectT<int> r = AbsoluteRect();
  // Worked on as a copy, since both sides draw from the same gradient and each dims it at its own
  // RMS height.
  mDrawColours = gradient;
  const TColor ground = colours->mMain_Back.Value();
  // The colours above the RMS height are mixed halfway with the ground, so the RMS part stands out
  // inside the level bar. The height is in view pixels and the table in device pixels: an RMS
  // height of 20 at 150 % starts dimming at entry 30.
  if (mShowRms) {
    const size_t from = size_t(std::max(0L, std::lround(double(mRmsHeight[size_t(side)]) * MixerUiScale())));
    for (size_t i = from; i < mDrawColours.size(); ++i) {
      mDrawColours[i].Blend(ground, 0.5f);
    }
  }
  // Rounded up to an even height: 7 becomes 8, and 8 stays 8.
  const int barHeight = ((mLevelHeight[size_t(side)] + 1) / 2) * 2;
  if (barHeight > 0 && !mDrawColours.empty()) {
    skin->FillColorTableRows(port, {x, r.mY + r.mHeight - barHeight, width, barHeight}, mDrawColours);
  }
  // The empty part in stripes, paler for a track that does not sound.
  const bool muted = IsShownMuted();
  const float first = muted ? 0.75f : 0.25f;
  const float second = muted ? 0.95f : 0.55f;
  for (int y = r.mY; y < r.mY + r.mHeight - barHeight; ++y) {
    TColor stripe = colours->mBody_Back.Value();
    stripe.Blend(ground, 1.0f - ((y - r.mY) % 2 == 0 ? first : second));
    port.DrawHorizontalLine({x, y}, width, stripe, 1.0f);
  }
  // The line sits directly above the peak's height, in the two rows that OnUpdate marks. Peaks
  // lower than two pixels get no line.
  if (mPeakHeight[size_t(side)] >= 2) {
    port.FillRect({x, r.mY + r.mHeight - mPeakHeight[size_t(side)] - 2, width, 2}, colours->mVuMeter_Peak.Value(),
                  1.0f);
  }
}

void TMixerVolumeMeter::Draw(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mMeterMode == TAudioTypes::kMeterModeDisabled || !TSkin::Current() || !TSkinColors::Instance()) {
    return;
  }
  // Clipping wins over muted; the numbers are the kinds that BuildGradients asks the skin for.
  const std::vector<TColor>& gradient = mGradients[mMasterClipping ? 2 : mMuted ? 1 : 0];
  const TRectT<int> r = AbsoluteRect();
  const int half = r.mWidth / 2;
  DrawColumn(port, r.mX - 1, half, 0, gradient);
  DrawColumn(port, r.mX + half + 1, half, 1, gradient);
}

// A plain click resets the peak holds of this meter alone; with Control, Alt or Shift it resets
// those of all the song's tracks, or of all chains of the same generator. Where no song or
// generator is found, the modified click acts like a plain one.
bool TMixerVolumeMeter::OnLeftButtonDown(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const bool everyone = (modifiers & (kMouseControl | kMouseAlt | kMouseShift)) != 0;
  if (mpTrack) {
    TKorvaneSong* song = everyone ? mpTrack->Song() : nullptr;
    if (!song) {
      mpTrack->MeterBlock().ResetPeakHolds();
      return true;
    }
    for (int i = 0; i < song->Tracks().Count(); ++i) {
      song->Tracks().At(i)->MeterBlock().ResetPeakHolds();
    }
  } else if (mpChain) {
    TInstrumentSampleGenerator* generator = everyone ? GetOwningSampleGenerator(mpChain.Get()) : nullptr;
    if (!generator) {
      mpChain->MeterBlock().ResetPeakHolds();
      return true;
    }
    for (int i = 0; i < generator->DeviceChains().Count(); ++i) {
      generator->DeviceChains().At(i)->MeterBlock().ResetPeakHolds();
    }
  }
  return true;
}

// ---- TTrackPeakMeterView

TTrackPeakMeterView::TTrackPeakMeterView(TTrackMixerDevice* device, int kind) : mpDevice(device), mKind(kind) {
  SetTooltip(FormatWithString(
      TString("Shows track's %s dB values.\nValues are reset when starting the song. Click to reset manually."),
      TString(kind == kRms ? "RMS" : "peak")));
}

// The louder of the two channels is shown. The text is formatted again only when a value that this
// kind displays has changed, so an RMS read-out ignores a moving peak.
void TTrackPeakMeterView::OnUpdate() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mpDevice) {
    return;
  }
  // The player hands the mixer each block's RMS in the places of the squares.
  const TTrackMixerLevels levels = mpDevice->LevelMaxima();
  const float peak = std::max(levels.mPeakLeft, levels.mPeakRight);
  const float rms = std::max(levels.mSquaresLeft, levels.mSquaresRight);
  const bool peakShown = mKind != kRms;
  const bool rmsShown = mKind != kPeak;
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
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (const TSkinColors* colours = TSkinColors::Instance()) {
    DrawTextInRect(port, AbsoluteRect(), mText, mAlignment, colours->mBody_Font.Value(), kFontRoleStandard);
  }
}

// On the master track the clip flag is cleared together with the maxima, so the read-out and the
// clip lamp start afresh at the same time.
bool TTrackPeakMeterView::OnLeftButtonDown(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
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

// Without a device the lamp reads as not clipping.
void TMasterClipView::OnUpdate() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const bool clipping = mpDevice && mpDevice->IsClipping();
  if (clipping != mClipping) {
    mClipping = clipping;
    Invalidate();
  }
}

void TMasterClipView::Draw(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSkinColors* colours = TSkinColors::Instance();
  if (!colours) {
    return;
  }
  const TColor fill = mClipping ? colours->mVuMeter_Back_Clipped.Value() : colours->mVuMeter_Back_Normal.Value();
  port.FillRect(AbsoluteRect(), fill, 1.0f);
  port.DrawRect(AbsoluteRect(), fill / kMixerClipFrameDivisor, 1.0f);
}

bool TMasterClipView::OnLeftButtonDown(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mpDevice && HasMouseCapture()) {
    mpDevice->ClearClipIndicator();
    mpDevice->ClearLevelMaxima();
    // Shows the reset at once instead of at the next update pass.
    OnUpdate();
  }
  return true;
}

// ---- TMixerDbLegend

TMixerDbLegend::TMixerDbLegend(TMixerVolumeSlider* slider)
    : mSlider(slider), mScale(MixerSliderScaleOfMode(MixerMeterModePreference())) {
  SetSize(18, 18);
}

void TMixerDbLegend::SetScale(const TMeterScale& scale) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (scale != mScale) {
    mScale = scale;
    Invalidate();
  }
}

// The length is the knob's travel, not the view's height; the slider passes it on from OnResized.
void TMixerDbLegend::SetTrackLength(int length) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (length != mTrackLength) {
    mTrackLength = length;
    Invalidate();
  }
}

// A point is taken only if it lies at least one text height below the last one taken, so labels do
// not overlap. The top of the scale is always taken, and 0 dB is tried before the marks so that
// none of them can crowd it out. With a travel of 200, a level at position 0.75 lands at 50. A
// repeated 0 dB has a distance of 0 and drops out, which needs a text height of at least 1.
std::vector<TMixerDbLegend::TPoint> TMixerDbLegend::ScalePoints(int textHeight) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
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

// The cast cuts the fraction off, so -4.5 would be labelled -4.
TString TMixerDbLegend::PointLabel(float db) { return db <= kMixerSilentDb ? TString("-INF") : IntToString(int(db)); }

void TMixerDbLegend::Draw(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSkinColors* colours = TSkinColors::Instance();
  if (!colours) {
    return;
  }
  const TRectT<int> r = AbsoluteRect();
  const TColor colour = colours->mBody_Font.Value();
  const int textHeight = std::max(1, port.FontHeight(kFontRoleStandard));
  // For a width of 40 this is 12: the labels end at 20, and the ticks start at 22 and 30.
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

// The lowest position gives true silence where the range allows it, as the bottom of a dB scale
// would still be a small gain. On a linear scale position 25 of 100 in a range of 0 to 2 gives
// 0.5; the other scales go through dB. The result is held within the range.
float TMixerVolumeSlider::TMixerValueConverter::PositionToValue(float position, int positionCount,
                                                                const TRange<float>& range) const {
  if (position <= 0.0f || positionCount <= 0) {
    return std::clamp(0.0f, range.Min(), range.Max());
  }
  const float x = position / float(positionCount);
  const TMeterScale& scale = CurrentMixerMeterScale();
  const float value = scale.mType == 0 ? (range.Max() - range.Min()) * x + range.Min()
                                       : DbToLinear(MeterPositionToLevel(x, scale));
  return std::clamp(value, range.Min(), range.Max());
}

// The inverse of PositionToValue: 0.5 in a range of 0 to 2 lands at 25 of 100 on a linear scale.
// An empty range gives 0 instead of a division by zero. The result is not clamped.
float TMixerVolumeSlider::TMixerValueConverter::ValueToPosition(float value, const TRange<float>& range,
                                                                int positionCount) const {
  const TMeterScale& scale = CurrentMixerMeterScale();
  if (scale.mType == 0) {
    const float span = range.Max() - range.Min();
    return span > 0.0f ? (value - range.Min()) / span * float(positionCount) : 0.0f;
  }
  return LevelToMeterPosition(LinearToDb(value), scale) * float(positionCount);
}

float TMixerVolumeSlider::TMixerValueConverter::PositionDeltaToValue(int delta, float value,
                                                                     int positionCount,
                                                                     const TRange<float>& range) const {
  if (delta == 0) {
    return 0.0f;
  }
  return PositionToValue(ValueToPosition(value, range, positionCount) + float(delta), positionCount, range) -
         value;
}

// ---- TMixerVolumeSlider

TMixerVolumeSlider::TMixerVolumeSlider(TFilterDeviceParameter* parameter)
    : TSliderBase<float>(parameter ? &parameter->mValue : nullptr,
                         parameter ? parameter->ValueRange() : TRange<float>(0.0f, 1.0f),
                         parameter ? parameter->DefaultValue() : 1.0f, 0),
      mpParameter(parameter) {
  SetValueConverter(new TMixerValueConverter(Range()));
  // Runs before the legend exists, hence the check in ApplyMeterMode; the legend reads the mode
  // for itself when it is made.
  ApplyMeterMode();
  mpLegend = new TMixerDbLegend(this);
  InsertChild(mpLegend.Get(), ChildCount());
  if (TKorvaneSongViewsPrefs* prefs = TKorvaneSongViewsPrefs::Instance()) {
    prefs->mMixerMeterMode.AddDidChangeNotifier<&TMixerVolumeSlider::ApplyMeterMode>(this);
  }
  // Comes last, so that the resize finds the legend and gives it its size and travel.
  SetSize(40, 68);
}

TMixerVolumeSlider::~TMixerVolumeSlider() {
  if (TKorvaneSongViewsPrefs* prefs = TKorvaneSongViewsPrefs::Instance()) {
    prefs->mMixerMeterMode.RemoveDidChangeNotifier<&TMixerVolumeSlider::ApplyMeterMode>(this);
  }
}

// The converter reads the shared scale, not a member, so it has to be stored before the redraw;
// the legend gets the same mode, or its marks would not match the knob.
void TMixerVolumeSlider::ApplyMeterMode() {
  const int mode = MixerMeterModePreference();
  SetMixerMeterScalePreference(mode);
  if (mpLegend) {
    mpLegend->SetScale(MixerSliderScaleOfMode(mode));
  }
  Invalidate();
}

// Leaves the left part to the legend's labels: a width of 40 puts the slider at 17 with a width of
// 22.
TRectT<int> TMixerVolumeSlider::SliderRect() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TRectT<int> r = AbsoluteRect();
  return {r.mX + r.mWidth / 4 + 7, r.mY, r.mWidth - r.mWidth / 4 - 8, r.mHeight};
}

// The hook hears of the edit before the base class can change the value, and of its end only after
// the base class is done, so the whole drag lies between the two calls.
void TMixerVolumeSlider::OnCaptureStarted(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mpParameter) {
    NotifyParameterEditHook({mpParameter.Get()}, true);
  }
  TSliderBase<float>::OnCaptureStarted(x, y, modifiers);
}

void TMixerVolumeSlider::OnCaptureReleased(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Holds the slider through the base call, in case that drops the last other reference;
  // mpParameter is read afterwards.
  const TPtr<TMixerVolumeSlider> keep = this;
  TSliderBase<float>::OnCaptureReleased(x, y, modifiers);
  if (mpParameter) {
    NotifyParameterEditHook({mpParameter.Get()}, false);
  }
}

void TMixerVolumeSlider::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mpLegend) {
    mpLegend->SetPosition(0, 0);
    mpLegend->SetSize(Width(), Height());
    // A view shorter than the knob has a travel of 0.
    mpLegend->SetTrackLength(std::max(0, Height() - kKnobLength));
  }
}

void TMixerVolumeSlider::Draw(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TSkin* skin = TSkin::Current();
  TValueConverter<float>* converter = ValueConverter();
  if (!skin || !converter) {
    return;
  }
  // Only the slider's own part is drawn here; the labels and ticks come from the legend, which is
  // a child view over the full size.
  const TRectT<int> rect = SliderRect();
  const int position = int(converter->ValueToPosition(CurrentValue(), Range(), rect.mHeight));
  skin->DrawVerticalSlider(port, rect, position, IsHovered() || HasMouseCapture(), IsEnabled());
}
