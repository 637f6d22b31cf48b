// The drawing half of TSampleWaveView: the peak cache and when it is rebuilt, the waveform of
// each channel with selection, cursor, divider and zero lines, the play positions of voices
// and the notices.

#include "views/sample_editor/SampleWaveView.h"

#include "base/threads/ThreadManager.h"
#include "model/hooks/EditorEngine.h"
#include "views/sample_editor/SampleMarkerViews.h"

#include "app/graphics/fonts/Font.h"
#include "app/graphics/port/GraphPort.h"
#include "app/graphics/surface/SurfaceRestorers.h"
#include "base/text/Placeholders.h"
#include "gui/skin/DrawingRoutines.h"
#include "gui/skin/Skin.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/LinkedViewValue.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/OverviewBufferChangedObservable.h"
#include "model/instrument/Sample.h"
#include "model/instrument/SampleSplitMapping.h"
#include "model/prefs/PlayerPrefs.h"
#include "views/sample_editor/SampleMarkerViews.h"

#include <algorithm>
#include <cmath>

namespace {

// Play positions invalidate strips this wide around them.
constexpr int kPlayStripWidth = 128;

TColor Blended(TColor colour, const TColor& towards, float amount) {
  colour.Blend(towards, amount);
  return colour;
}

// Truncation toward zero that saturates (a display far beyond the view gives huge offsets).
int TruncatedInt(double value) {
  // NaN is caught first because converting it to int is undefined, and clamp would let it through.
  // Fractions drop toward zero, so 12.9 gives 12 and -0.7 gives 0, while 3e12 gives INT32_MAX.
  return std::isnan(value) ? 0 : static_cast<int>(std::clamp(std::trunc(value), double(INT32_MIN), double(INT32_MAX)));
}

// The band of a channel selection: the upper half for the left channel, the lower for the
// right, all of it for both.
void ChannelBand(int selectedChannel, int top, int height, int& bandTop, int& bandHeight) {
  // With top 0 and height 100, the left band covers rows 0 to 50 and the right band starts at row
  // 52. Row 51 stays free for the divider that DrawWaveform puts at height / 2 + 1. The right band
  // can run past the bottom of the view (52 + 50 = 102), so callers draw it under a clip
  // rectangle.
  if (selectedChannel == TAudioTypes::kChannelMixLeft) {
    bandTop = top;
    bandHeight = height / 2 + 1;
  } else if (selectedChannel == TAudioTypes::kChannelMixRight) {
    bandTop = top + height / 2 + 2;
    bandHeight = height / 2;
  } else {
    bandTop = top;
    bandHeight = height;
  }
}

}  // namespace

// ---- queries the drawing reads ------------------------------------------------------------------

bool TSampleWaveView::IsLoopOn() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // HasSampleData() has to stay on the left, since the right side dereferences mSample.
  return HasSampleData() && mSample->mLoopMode.Value() != TAudioTypes::kLoopModeOff;
}

// True only while a loop is switched on, so a one-shot sample without a loop brings up no notice.
// The IsLoopOn() test also guards the mSample accesses after it.
bool TSampleWaveView::IsLoopPlaybackDisabled() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return IsLoopOn() && (mSample->mOneShotTrigger.Value() ||
                        mSample->Mapping().mLayer.Value() == TInstrumentTypes::kSampleSplitNoteOffLayer);
}

bool TSampleWaveView::IsFocusActive() const { return IsInFocusChain(); }

// ---- peak cache ----------------------------------------------------------------------------------

void TSampleWaveView::ResizePeakColumns() {
  // One column per device pixel of the wave area.
  mPeaks.Resize(DevicePixelColumns(kMargin, Width() - 2 * kMargin));
}

// Reads the sample's current display start and length, so it has to run again after either
// changes. RefreshRange passes the frames that changed, RefreshAll passes -1 for both ends. A view
// that cannot show anything drops its cache, and OnVisibilityChanged fills it again when the view
// appears.
void TSampleWaveView::RebuildPeaks(int from, int to) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!HasSampleData() || Width() <= 0 || Height() <= 0 || !IsVisibleInTree()) {
    mPeaks.Clear();
    return;
  }
  const int columns = PeakColumnCount();
  if (columns == 0) {
    return;
  }
  const TSample& sample = *mSample;
  // The division is by cache columns, which are device pixels, and not by view width as in the
  // drawing code. 48000 frames on display over 1200 columns give 40 frames per column. The minimum
  // keeps the step from shrinking further on a very short display.
  const double framesPerColumn = std::max(kMinimumFramesPerPixel, double(sample.mDisplayLength.Value()) / columns);
  // A mono sample leaves nothing of an earlier stereo one in the second channel.
  for (int channel = std::max(0, sample.ChannelCount()); channel < 2; ++channel) {
    mPeaks.ClearChannel(channel);
  }
  // Only the first two channels are cached, matching the two rows that DrawWaveform can show.
  for (int channel = 0; channel < std::min(2, sample.ChannelCount()); ++channel) {
    mPeaks.Rebuild(sample, channel, sample.mDisplayStart.Value(), framesPerColumn, from, to);
  }
}

// Brings all that depends on the displayed range into line with it: peaks first, then slice
// markers and loop handles, and last the repaint.
void TSampleWaveView::RefreshAll() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  RebuildPeaks(-1, -1);
  if (mSliceMarkerViews) {
    mSliceMarkerViews->RepositionAll();
  }
  // The two markers are dereferenced under this test without one of their own, so they must exist
  // whenever both x values do.
  if (mLoopStartX && mLoopEndX) {
    // The loop handles follow the display at once, not only at the next update pass.
    mLoopStartX->Refresh();
    mLoopEndX->Refresh();
    mLoopStartMarker->OnUpdate();
    mLoopEndMarker->OnUpdate();
  }
  Invalidate();
}

// The cheap counterpart of RefreshAll for a change to some frames: it rebuilds and repaints only
// their columns and leaves the markers alone. A change made while the view is hidden is skipped
// here and picked up by the full refresh in OnVisibilityChanged.
void TSampleWaveView::RefreshRange(int from, int to) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!HasSampleData() || Width() <= 0 || Height() <= 0 || !IsVisibleInTree()) {
    return;
  }
  RebuildPeaks(from, to);
  const double framesPerPixel = FramesPerPixel();
  const double displayStart = mSample->mDisplayStart.Value();
  const int right = Width() - kMargin;
  // One pixel is added on each side to cover columns that the range only touches. With a display
  // from frame 1000 at 10 frames per pixel, frames 1500 to 1600 give offsets 49 to 61 from the
  // margin, a strip 12 pixels wide. A range wholly beyond one side clamps to the same edge twice
  // and gives width 0.
  const int left = std::clamp(TruncatedInt((from - displayStart) / framesPerPixel + kMargin) - 1, kMargin, right);
  const int end = std::clamp(TruncatedInt((to - displayStart) / framesPerPixel + kMargin) + 1, kMargin, right);
  InvalidateRect({left, 0, end - left, Height()});
}

void TSampleWaveView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TFocusRootView::OnResized();
  LayOutLoopMarkers();
  // The column count must be set before RefreshAll, because RebuildPeaks takes its frames per
  // column from it.
  ResizePeakColumns();
  RefreshAll();
}

void TSampleWaveView::OnVisibilityChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TFocusRootView::OnVisibilityChanged();
  if (IsVisibleInTree()) {
    RefreshAll();
  }
  // A hidden view reports no focus to the note input even if it still holds it.
  TellNoteInputAboutFocus(IsVisibleInTree() && HasFocus());
}

// ---- drawing -------------------------------------------------------------------------------------

bool TSampleWaveView::IsCoveredOpaque(const TRectT<int>& rect) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TRectT<int> whole = AbsoluteRect();
  // This promise has to match Draw, which fills both margins and the wave area at full opacity.
  // Without skin colours Draw paints nothing, and below two margins its fills no longer add up to
  // the view's rectangle, so both cases go to the base class.
  if (TSkinColors::Instance() && whole.mWidth >= 2 * kMargin && whole.Contains(rect)) {
    return true;
  }
  return TFocusRootView::IsCoveredOpaque(rect);
}

// Paints back to front: backgrounds, wave, play positions, then the notice on top. The early
// return for missing colours also covers the helpers below, which dereference
// TSkinColors::Instance() without a test.
void TSampleWaveView::Draw(TSurface& surface) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSkinColors* colours = TSkinColors::Instance();
  if (!colours) {
    return;
  }
  const TRectT<int> rect = AbsoluteRect();
  const int x0 = rect.mX + kMargin;
  // A view narrower than both margins gets a wave area of width 0 instead of a negative one.
  const int width = std::max(0, rect.mWidth - 2 * kMargin);
  const TColor margin = Blended(colours->mMain_Back.Value(), colours->mBody_Back.Value(), 0.75f);
  surface.FillRect({rect.mX, rect.mY, std::min(kMargin, rect.mWidth), rect.mHeight}, margin, 1.0f);
  surface.FillRect({x0 + width, rect.mY, kMargin, rect.mHeight}, margin, 1.0f);
  surface.FillRect({x0, rect.mY, width, rect.mHeight}, colours->mMain_Back.Value(), 1.0f);
  DrawWaveform(surface);
  DrawPlayPositions(surface);
  DrawNotice(surface);
}

void TSampleWaveView::DrawEmptyState(TSurface& surface) {
  const TSkinColors& colours = *TSkinColors::Instance();
  // Reached when there is no sample data, so mSample may be null here or may point to an empty
  // sample; the text tells the two apart.
  const TString text(mSample ? u"No sample loaded" : u"No sample selected");
  DrawTextInRect(surface, AbsoluteRect(), ExpandProductPlaceholders(text), kTextAlignCentre,
                 Blended(colours.mMain_Font.Value(), colours.mMain_Back.Value(), 0.5f), kFontRoleBold);
}

void TSampleWaveView::DrawWaveform(TSurface& surface) {
  if (!HasSampleData()) {
    DrawEmptyState(surface);
    return;
  }
  const TSkinColors& colours = *TSkinColors::Instance();
  const TRectT<int> rect = AbsoluteRect();
  const int x0 = rect.mX + kMargin;
  const int y = rect.mY;
  const int width = rect.mWidth - 2 * kMargin;
  const int height = rect.mHeight;
  if (width <= 0 || height <= 0) {
    return;
  }
  // The restorer puts the old clip back when the method returns. DrawNotice relies on that, since
  // its text rectangle spans the margins too.
  TSurfaceClipRectRestorer restorer(surface);
  surface.IntersectClipRect({x0, y, width, height});

  const TSample& sample = *mSample;
  const double displayStart = sample.mDisplayStart.Value();
  const double framesPerPixel = std::max(kMinimumFramesPerPixel, double(sample.mDisplayLength.Value()) / width);
  const int channels = std::clamp(sample.ChannelCount(), 1, 2);
  // For a height of 200, a mono row is 198 pixels high and a stereo row 97. DrawAt in the mouse
  // code arrives at the same row heights, so the pencil's values fit the drawn wave; change both
  // together.
  const int rowHeight = height / channels - channels - 1;
  const int halfHeight = rowHeight / 2;
  // Sample units per pixel. With a row of 97 pixels and a zoom factor of 1 this is about 675.6, so
  // a peak of 32767 lands on 48, exactly halfHeight. A smaller factor makes the wave taller, until
  // the floor of 1 allows one pixel per sample unit.
  const double divisor = std::max(1.0, 65536.0 / rowHeight * sample.mVZoomFactor.Value());
  const int selectedChannel = sample.mSelectedChannel.Value();

  // The selection's columns; −1 when there is none on display.
  int px0 = -1;
  int px1 = -1;
  if (HasSelectionOrCursor()) {
    const int start = sample.mSelectionRangeStart.Value();
    const int end = sample.mSelectionRangeEnd.Value();
    // A selection that only touches an end of the display still counts as shown.
    if (end >= displayStart && start <= displayStart + sample.mDisplayLength.Value()) {
      px0 = TruncatedInt((start - displayStart) / framesPerPixel);
      // At least one column is kept, so a cursor whose start equals its end still has a width:
      // column 50 gives 50 to 51. The clamps come after this and can never produce -1, which
      // leaves that value free to mean no selection.
      px1 = std::max(px0 + 1, TruncatedInt((end - displayStart) / framesPerPixel));
      px0 = std::clamp(px0, 0, width);
      px1 = std::clamp(px1, 0, width);
    }
  }
  const bool proper = HasProperSelection();
  const bool focusActive = IsFocusActive();
  const TColor back = colours.mMain_Back.Value();
  const TColor selectionBack =
      focusActive ? colours.mSelection_Back.Value() : colours.mStandBy_Selection_Back.Value();
  const TColor selectionFont =
      focusActive ? colours.mSelection_Font.Value() : colours.mStandBy_Selection_Font.Value();
  TColor normal = colours.mMain_Font.Value();
  TColor highlighted = proper ? selectionFont : normal;
  if (sample.IsAlias()) {
    // An alias is drawn faded: its frames belong to another sample.
    normal = Blended(normal, back, 0.5f);
    highlighted = Blended(highlighted, proper ? back : selectionBack, 0.5f);
  }

  // The band goes down before the wave so that the peak lines lie on top of it.
  if (proper && px0 != -1) {
    int bandTop = 0;
    int bandHeight = 0;
    ChannelBand(selectedChannel, y, height, bandTop, bandHeight);
    surface.FillRect({x0 + px0, bandTop, px1 - px0, bandHeight}, selectionBack, 1.0f);
  }

  // At most one line per view pixel is drawn, even where the cache holds more columns. After
  // RebuildPeaks has cleared the cache the count can fall short of the width.
  const int columns = std::min(width, PeakColumnCount());
  const TColor palette[2] = {normal, highlighted};
  for (int channel = 0; channel < channels; ++channel) {
    // For a height of 200, the stereo centres lie at 50 and 151 and the mono centre at 100. The
    // zero line loop below repeats this formula, and the two must agree for the line to run
    // through the wave.
    const int centre = y + height / (2 * channels) + channel * (2 * (height / (2 * channels)) + 1);
    const bool otherChannelSelected = (channel == 1 && selectedChannel == TAudioTypes::kChannelMixLeft) ||
                                      (channel == 0 && selectedChannel == TAudioTypes::kChannelMixRight);
    // Resetting the entries matters because columns skipped below keep their default line instead
    // of one from the previous channel or paint.
    mWaveColumns.assign(size_t(std::max(columns, 0)), TSurface::TColumnLine{});
    mPeaks.DrawnBands(channel, columns, width, mBandMinima, mBandMaxima);
    for (int column = 0; column < columns; ++column) {
      int lo = static_cast<int>(float(mBandMinima[size_t(column)]) / divisor);
      int hi = static_cast<int>(float(mBandMaxima[size_t(column)]) / divisor);
      // Columns wholly outside the row (zoomed in vertically) are not drawn.
      if ((lo < 0 && hi < 0 && lo < -halfHeight && hi < -halfHeight) ||
          (lo > 0 && hi > 0 && lo > halfHeight && hi > halfHeight)) {
        continue;
      }
      lo = std::clamp(lo, -halfHeight, halfHeight);
      hi = std::clamp(hi, -halfHeight, halfHeight);
      // With no selection on display px1 is -1, so the second comparison fails for each column and
      // none is highlighted.
      const bool inSelection = px0 <= column && column < px1 && !otherChannelSelected;
      // Screen rows grow downward, hence centre minus the maximum. A column from -10 to 20 starts
      // 20 rows above the centre and is 31 rows long, and silence still gives one pixel. The last
      // value is the index into palette.
      mWaveColumns[size_t(column)] = {centre - hi, std::max(1, hi - lo + 1), inSelection ? 1 : 0};
    }
    surface.DrawVerticalLines(x0, mWaveColumns.data(), columns, palette, 2, 1.0f);
  }

  TSkin* skin = TSkin::Current();
  for (int channel = 0; channel < channels; ++channel) {
    const int centre = y + height / (2 * channels) + channel * (2 * (height / (2 * channels)) + 1);
    if (skin) {
      skin->DrawContrastFrame(surface, {x0, centre, width, 1});
    }
  }
  if (channels == 2) {
    const TColor divider = Blended(back, colours.mBody_Back.Value(), 0.25f);
    // Dashes of two pixels with gaps of two, on the row between the two channel bands.
    for (int k = 0; k < width - 2; k += 4) {
      surface.DrawHorizontalLine({x0 + k, y + height / 2 + 1}, 2, divider, 1.0f);
    }
  }
  if (HasCursorOnly() && px0 != -1) {
    int bandTop = 0;
    int bandHeight = 0;
    ChannelBand(selectedChannel, y, height, bandTop, bandHeight);
    // The cursor's column is first wiped to the background so that the dashes do not mix with the
    // wave. This is why the cursor is drawn after the peaks, while a proper selection is drawn
    // before them.
    surface.FillRect({x0 + px0, bandTop, px1 - px0, bandHeight}, back, 1.0f);
    for (int dash = bandTop; dash < bandTop + bandHeight - 2; dash += 4) {
      surface.DrawVerticalLine({x0 + px0, dash}, 2, selectionBack, 1.0f);
    }
  }
}

// Draws the positions that the last OnUpdate kept. The frame to column mapping must match the one
// there, or lines would fall outside the strips it invalidates.
void TSampleWaveView::DrawPlayPositions(TSurface& surface) {
  if (mPlayPositions.empty() || !HasSampleData()) {
    return;
  }
  const TRectT<int> rect = AbsoluteRect();
  const int x0 = rect.mX + kMargin;
  const int width = rect.mWidth - 2 * kMargin;
  const int height = rect.mHeight;
  if (width <= 0 || height <= 0) {
    return;
  }
  TSurfaceClipRectRestorer restorer(surface);
  surface.IntersectClipRect({x0, rect.mY, width, height});
  const double displayStart = mSample->mDisplayStart.Value();
  const double framesPerPixel = std::max(kMinimumFramesPerPixel, double(mSample->mDisplayLength.Value()) / width);
  const TColor colour = TSkinColors::Instance()->mAutomation_Marker_Play.Value();
  for (const TPlayPosition& position : mPlayPositions) {
    const int column = TruncatedInt((position.mFrame - displayStart) / framesPerPixel);
    if (column < 0 || column >= width) {
      continue;
    }
    int top = rect.mY;
    int length = height;
    // Exactly 0 means the left half and exactly 1 the right half, with the same rows as
    // ChannelBand. Other values, such as 0.5, get a line over the full height.
    if (position.mChannel == 0.0f) {
      length = height / 2 + 1;
    } else if (position.mChannel == 1.0f) {
      top = rect.mY + height / 2 + 2;
      length = height / 2;
    }
    surface.DrawVerticalLine({x0 + column, top}, length, colour, 1.0f);
  }
}

// Shows one notice at most. The preview notice wins over the loop notice, which can therefore
// appear once the view loses focus.
void TSampleWaveView::DrawNotice(TSurface& surface) {
  TString text;
  const TPlayerPrefs* prefs = TPlayerPrefs::Instance();
  if (HasSampleData() && IsFocusActive() && prefs && prefs->mSampleEditorPrehearSampleSelections.Value()) {
    text = TString(u"NB: Sample preview option enabled for MIDI and computer keyboard input.\n"
                   u"Phrases, keyzones, modulation and sample DSP effects are bypassed.");
  } else if (IsLoopPlaybackDisabled()) {
    // mSample can be used here because IsLoopPlaybackDisabled() is true only with sample data. If
    // both reasons apply, the note-off layer is the one named.
    const bool noteOff = mSample->Mapping().mLayer.Value() == TInstrumentTypes::kSampleSplitNoteOffLayer;
    text = TString(u"NB: Loop playback is disabled. ") +
           TString(noteOff ? u"Sample is in note-off layer" : u"One-shot triggering option is enabled") +
           TString(u".");
  } else {
    return;
  }
  text = ExpandProductPlaceholders(text);
  TGraphPort* port = TGraphPort::Instance();
  const TPtr<TFont> font = port ? port->Font(kFontRoleStandard) : TPtr<TFont>();
  if (!font) {
    return;
  }
  const TSkinColors& colours = *TSkinColors::Instance();
  const TRectT<int> rect = AbsoluteRect();
  const int textHeight = font->LineHeight(surface) * text.CountLines();
  // The block sits 4 pixels above the bottom edge: in a view 200 high, two lines of 15 pixels
  // start at row 166.
  DrawTextWithShadow(surface, {rect.mX, rect.mY + rect.mHeight - textHeight - 4, rect.mWidth, textHeight}, text,
                     kTextAlignCentre, Blended(colours.mMain_Font.Value(), colours.mMain_Back.Value(), 0.5f),
                     colours.mMain_Back.Value(), kFontRoleStandard);
}

// ---- play positions ------------------------------------------------------------------------------

void TSampleWaveView::OnUpdate() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (Width() <= 0 || Height() <= 0) {
    return;
  }
  // The explicit clear is needed because a moved-from vector is left in an unspecified state, and
  // the list is filled again below.
  std::vector<TPlayPosition> old = std::move(mPlayPositions);
  mPlayPositions.clear();
  if (!HasSampleData()) {
    // Lines of a sample that lost its data go with the next paint of the whole view.
    if (!old.empty()) {
      Invalidate();
    }
    return;
  }
  std::vector<TPlayPosition> playing;
  // A source set from outside replaces the engine's song voices entirely; the two are not merged.
  if (mPlayPositionSource) {
    mPlayPositionSource(*mSample, playing);
  } else {
    PlayingSongVoicePositions(mEnginePlayPositions, *mSample, playing);
  }
  const double displayStart = mSample->mDisplayStart.Value();
  const double framesPerPixel = FramesPerPixel();
  const int right = Width() - kMargin;
  const auto xOf = [&](int32_t frame) { return TruncatedInt((frame - displayStart) / framesPerPixel) + kMargin; };
  // Positions are matched by exact frame. A line that moved counts as gone at its old frame and
  // new at the other, so both places are drawn again, while a line that stands still costs no
  // repaint.
  const auto holds = [](const std::vector<TPlayPosition>& positions, int32_t frame) {
    return std::any_of(positions.begin(), positions.end(),
                       [frame](const TPlayPosition& position) { return position.mFrame == frame; });
  };
  // Only the strips around lines that came or went are drawn again.
  const auto invalidateStrip = [this](int x) { InvalidateRect({x - kPlayStripWidth / 2, 0, kPlayStripWidth, Height()}); };
  // Only positions inside the wave area are kept, so a voice that runs off the display drops out
  // of mPlayPositions, and one that enters it is treated as new.
  for (const TPlayPosition& position : playing) {
    const int x = xOf(position.mFrame);
    if (x < kMargin || x >= right) {
      continue;
    }
    mPlayPositions.push_back(position);
    if (!holds(old, position.mFrame)) {
      invalidateStrip(x);
    }
  }
  // The second pass needs the finished new list, since it looks for old lines that are no longer
  // in it.
  for (const TPlayPosition& position : old) {
    const int x = xOf(position.mFrame);
    if (!holds(mPlayPositions, position.mFrame) && x >= kMargin && x < right) {
      invalidateStrip(x);
    }
  }
}
