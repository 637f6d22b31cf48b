/*
 * Shows one sample at full length and keeps the picture current. SetSample moves the notifiers
 * from the old sample to the new one; afterwards data changes lead to RebuildPeaks, while loop and
 * editor changes only invalidate the view. The peak cache gets its column count in OnResized, so
 * until then RebuildPeaks has nothing to measure. Draw works from that cache, the sample's
 * properties and the voice positions that OnUpdate polls and stores. The private drawing methods
 * rely on the checks Draw makes first.
 */
#include "views/sample_editor/SamplePreviewView.h"

#include "app/graphics/surface/Surface.h"
#include "app/graphics/surface/SurfaceRestorers.h"
#include "base/core/AssignIfChanged.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentListEvents.h"
#include "gui/core/GuiInputState.h"
#include "gui/skin/DrawingRoutines.h"
#include "gui/skin/SkinColors.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/OverviewBufferChangedObservable.h"
#include "model/instrument/Sample.h"
#include "model/instrument/SampleBufferChangedObservable.h"

#include <algorithm>
#include <cmath>

namespace {

// A lower limit for the frames per pixel, by which frames are divided to find their column.
constexpr double kPreviewMinimumFramesPerPixel = 1e-11;

// The colour is taken by value, so blending leaves the skin's own colour untouched.
TColor PreviewBlend(TColor colour, const TColor& towards, float amount) {
  colour.Blend(towards, amount);
  return colour;
}

// Truncation toward zero that saturates.
int PreviewColumnOf(double frame, double framesPerPixel) {
  // At 120 frames per pixel, frame 1250 gives 10.4 and so column 10.
  const double column = std::trunc(frame / framesPerPixel);
  // Converting a double outside the int range is undefined, hence the clamp. NaN would pass
  // through the clamp unchanged and is caught before it.
  return std::isnan(column) ? 0 : static_cast<int>(std::clamp(column, double(INT32_MIN), double(INT32_MAX)));
}

// The band of the selected channel: the upper half for the left one, the lower half for the
// right one, all of it for both.
void PreviewChannelBand(int selectedChannel, int top, int height, int& bandTop, int& bandHeight) {
  if (selectedChannel == TAudioTypes::kChannelMixLeft) {
    bandTop = top;
    bandHeight = height / 2;
  } else if (selectedChannel == TAudioTypes::kChannelMixRight) {
    bandTop = top + height / 2;
    // The lower half takes the odd pixel: of height 41 the left channel gets 20 rows and the right
    // one 21, so the two bands meet and fill the view.
    bandHeight = height - height / 2;
  } else {
    bandTop = top;
    bandHeight = height;
  }
}

}  // namespace

TSamplePreviewView::TSamplePreviewView(const TDoor<TEnginePlayPositions>& playPositions)
    : mEnginePlayPositions(playPositions) {}

// Takes the notifiers off the sample and its generator, which may outlive the view and would
// otherwise call into a destroyed object.
TSamplePreviewView::~TSamplePreviewView() { Detach(); }

bool TSamplePreviewView::HasSampleData() const { return mSample && mSample->FrameCount() > 0; }

// The number of waveform rows and of measured channels: 1 without a sample, and 2 for a sample
// with more than two channels, of which the first two are shown.
int TSamplePreviewView::RowCount() const {
  return mFirstChannelOnly || !mSample ? 1 : std::clamp(mSample->ChannelCount(), 1, 2);
}

// This divides by the cache's device pixel columns, whereas the drawing methods divide by the
// view's width. For 48000 frames in a view 400 wide at a UI scale of 3/2, the cache has 600
// columns of 80 frames, but a drawn pixel stands for 120.
double TSamplePreviewView::FramesPerPixel() const {
  const int columns = PeakColumnCount();
  if (!HasSampleData() || columns <= 0) {
    return 0.0;
  }
  return std::max(kPreviewMinimumFramesPerPixel, double(mSample->FrameCount()) / columns);
}

// ---- the shown sample ----------------------------------------------------------------------------

void TSamplePreviewView::SetSample(TSample* sample) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (sample == mSample.Get()) {
    return;
  }
  // This has to run while mSample still names the old sample, since the notifiers are removed
  // through it.
  Detach();
  mSample = sample;
  mBuffer = nullptr;
  mOwner = nullptr;
  mPlayPositions.clear();
  if (mSample) {
    Attach();
    // Remembering the buffer measured below lets OnBufferChanged ignore a later announcement of
    // the same one.
    mBuffer = mSample->BufferReference();
  }
  // Also needed without a sample: RebuildPeaks then zeroes the cache and requests the repaint that
  // shows the empty text.
  RebuildPeaks(-1, -1);
}

// Needs a non-null mSample. Each notifier added here has its removal in Detach, so the two lists
// must change together.
void TSamplePreviewView::Attach() {
  TSample& sample = *mSample;
  // The sample's parent node is the generator that holds it in its sample list.
  mOwner = dynamic_cast<TInstrumentSampleGenerator*>(sample.GetParentNode());
  // The cast gives null for a sample whose parent is no such generator; its removal is then not
  // observed.
  if (TInstrumentSampleGenerator* owner = mOwner.Get()) {
    owner->Samples().RemovedObservable().AddNotifier(this, &TSamplePreviewView::OnSampleRemoved);
  }
  sample.OverviewChangedObservable().AddNotifier(this, &TSamplePreviewView::OnOverviewChanged);
  sample.BufferChangedObservable().AddNotifier(this, &TSamplePreviewView::OnBufferChanged);
  sample.mLoopMode.AddDidChangeNotifier<&TSamplePreviewView::Invalidate>(this);
  sample.mLoopStart.AddDidChangeNotifier<&TSamplePreviewView::Invalidate>(this);
  sample.mLoopEnd.AddDidChangeNotifier<&TSamplePreviewView::Invalidate>(this);
  // mShowEditorRanges is public and may change while a sample is shown. The copy tells Detach
  // which notifiers were really added.
  mObservesEditorRanges = mShowEditorRanges;
  if (mObservesEditorRanges) {
    sample.mDisplayStart.AddDidChangeNotifier<&TSamplePreviewView::Invalidate>(this);
    sample.mDisplayLength.AddDidChangeNotifier<&TSamplePreviewView::Invalidate>(this);
    sample.mSelectionRangeStart.AddDidChangeNotifier<&TSamplePreviewView::Invalidate>(this);
    sample.mSelectionRangeEnd.AddDidChangeNotifier<&TSamplePreviewView::Invalidate>(this);
    sample.mSelectedChannel.AddDidChangeNotifier<&TSamplePreviewView::Invalidate>(this);
  }
}

// Undoes Attach but leaves mSample set; SetSample replaces it straight afterwards. Without a
// sample only the owner is dropped.
void TSamplePreviewView::Detach() {
  if (TInstrumentSampleGenerator* owner = mOwner.Get()) {
    owner->Samples().RemovedObservable().RemoveNotifier(this, &TSamplePreviewView::OnSampleRemoved);
  }
  mOwner = nullptr;
  if (!mSample) {
    return;
  }
  TSample& sample = *mSample;
  sample.OverviewChangedObservable().RemoveNotifier(this, &TSamplePreviewView::OnOverviewChanged);
  sample.BufferChangedObservable().RemoveNotifier(this, &TSamplePreviewView::OnBufferChanged);
  sample.mLoopMode.RemoveDidChangeNotifier<&TSamplePreviewView::Invalidate>(this);
  sample.mLoopStart.RemoveDidChangeNotifier<&TSamplePreviewView::Invalidate>(this);
  sample.mLoopEnd.RemoveDidChangeNotifier<&TSamplePreviewView::Invalidate>(this);
  if (mObservesEditorRanges) {
    sample.mDisplayStart.RemoveDidChangeNotifier<&TSamplePreviewView::Invalidate>(this);
    sample.mDisplayLength.RemoveDidChangeNotifier<&TSamplePreviewView::Invalidate>(this);
    sample.mSelectionRangeStart.RemoveDidChangeNotifier<&TSamplePreviewView::Invalidate>(this);
    sample.mSelectionRangeEnd.RemoveDidChangeNotifier<&TSamplePreviewView::Invalidate>(this);
    sample.mSelectedChannel.RemoveDidChangeNotifier<&TSamplePreviewView::Invalidate>(this);
  }
  mObservesEditorRanges = false;
}

TString TSamplePreviewView::EmptyStateText() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mSample) {
    return ExpandProductPlaceholders(TString(u"No sample selected"));
  }
  return HasSampleData() ? TString() : ExpandProductPlaceholders(TString(u"No sample loaded"));
}

// ---- notifications -------------------------------------------------------------------------------

void TSamplePreviewView::OnSampleRemoved(TObservable* sender, int code) {
  const auto* event = dynamic_cast<const TDocumentWasRemovedObservable*>(sender);
  // The generator's list reports the removal of any of its samples here, so the node has to be
  // compared with the shown one.
  if (code == TObservable::kDidChange && event && mSample && event->Node() == mSample.Get()) {
    SetSample(nullptr);
  }
}

void TSamplePreviewView::OnOverviewChanged(TObservable* sender, int code) {
  const auto* event = dynamic_cast<const TOverviewBufferChangedObservable*>(sender);
  if (code != TObservable::kDidChange || !event || event->Sample() != mSample.Get()) {
    return;
  }
  // Frames are 64-bit, the cache's range is int. The lower limit keeps the start from becoming -1,
  // which would mean a full rebuild, and the upper one leaves room for the + 1 below.
  const auto toInt = [](int64_t frame) { return static_cast<int>(std::clamp<int64_t>(frame, 0, INT32_MAX - 1)); };
  RebuildPeaks(toInt(event->FirstFrame()), toInt(event->LastFrame()) + 1);
}

void TSamplePreviewView::OnBufferChanged(TObservable*, int code) {
  if (code != TObservable::kDidChange || !HasSampleData()) {
    return;
  }
  TPtr<TReferenceCountable> buffer = mSample->BufferReference();
  // A full rebuild reads the whole sample, so it runs only when the buffer differs from the one
  // measured last.
  if (AssignIfChanged(mBuffer, buffer)) {
    RebuildPeaks(-1, -1);
  }
}

// ---- peak cache ----------------------------------------------------------------------------------

void TSamplePreviewView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The position matters as well as the width, because the edges are rounded to device pixels: at
  // a scale of 3/2 the same width can cover one column more or less after a move.
  mPeaks.Resize(DevicePixelColumns(AbsolutePosition().mX, Width()));
  RebuildPeaks(-1, -1);
}

void TSamplePreviewView::OnFontsChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The UI scale decides the number of columns.
  if (!IsUnsized()) {
    OnResized();
  }
}

void TSamplePreviewView::RebuildPeaks(int from, int to) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Zeroing the cache here keeps the peaks of an earlier sample from remaining in it.
  if (!HasSampleData() || IsUnsized() || PeakColumnCount() == 0) {
    mPeaks.Clear();
    Invalidate();
    return;
  }
  const double framesPerColumn = FramesPerPixel();
  const int rows = RowCount();
  // Going from a stereo to a mono sample leaves one row, and channel 1 would otherwise keep the
  // stereo sample's peaks.
  for (int channel = rows; channel < 2; ++channel) {
    mPeaks.ClearChannel(channel);
  }
  for (int channel = 0; channel < rows; ++channel) {
    mPeaks.Rebuild(*mSample, channel, 0, framesPerColumn, from, to);
  }
  Invalidate();
}

// ---- drawing -------------------------------------------------------------------------------------

void TSamplePreviewView::Draw(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TRectT<int> rect = AbsoluteRect();
  const TSkinColors* colours = TSkinColors::Instance();
  // The methods below divide by the width and use the skin colours without testing them again.
  if (rect.mWidth <= 0 || rect.mHeight <= 0 || !colours) {
    return;
  }
  // Puts the port's clip rectangle back on every return. Within it, flags and voice lines that
  // reach past the view are cut off.
  TSurfaceClipRectRestorer restorer(port);
  port.IntersectClipRect(rect);
  if (!HasSampleData()) {
    if (mShowEmptyText) {
      DrawTextInRect(port, rect, EmptyStateText(), kTextAlignCentre,
                     PreviewBlend(colours->mMain_Font.Value(), colours->mMain_Back.Value(), 0.5f), 0);
    }
    return;
  }
  // The order is the stacking: the loop flags cover the waveform, and the voice lines cover both.
  DrawWaveform(port, rect);
  DrawLoopFlags(port, rect);
  DrawPlayPositions(port, rect);
}

void TSamplePreviewView::DrawWaveform(TSurface& port, const TRectT<int>& rect) {
  const TSkinColors& colours = *TSkinColors::Instance();
  const TSample& sample = *mSample;
  const int left = rect.mX;
  const int top = rect.mY;
  const int width = rect.mWidth;
  const int height = rect.mHeight;
  // Drawn columns are window pixels; the cache may hold more of them at another UI scale.
  const double framesPerPixel = std::max(kPreviewMinimumFramesPerPixel, double(sample.FrameCount()) / width);
  const int rows = RowCount();

  const TColor normal = mUseCustomWaveColour ? mCustomWaveColour : colours.mMain_Font.Value();
  const TColor outside = PreviewBlend(colours.mMain_Font.Value(), colours.mMain_Back.Value(), 0.175f);
  const TColor inside = colours.mStandBy_Selection_Font.Value();
  const TColor selectionBack = colours.mStandBy_Selection_Back.Value();
  const int selectionStart = sample.mSelectionRangeStart.Value();
  const int selectionEnd = sample.mSelectionRangeEnd.Value();
  const int selectedChannel = sample.mSelectedChannel.Value();
  const int64_t displayStart = sample.mDisplayStart.Value();
  // The sum is made in 64 bits, so a start and length near the int limit cannot overflow.
  const int64_t displayEnd = displayStart + sample.mDisplayLength.Value();

  if (mShowEditorRanges && selectionEnd - selectionStart > 0 && selectionStart >= 0) {
    const int first = PreviewColumnOf(selectionStart, framesPerPixel);
    // A selection shorter than a pixel still shows: at 120 frames per pixel, 1200 to 1250 gives
    // columns 10 and 10, widened to one column.
    const int last = std::max(first + 1, PreviewColumnOf(selectionEnd, framesPerPixel));
    int bandTop = 0;
    int bandHeight = 0;
    PreviewChannelBand(selectedChannel, top, height, bandTop, bandHeight);
    // Filled before the waveform, which is drawn over it.
    port.FillRect({left + first, bandTop, last - first, bandHeight}, selectionBack, 1.0f);
  }

  const int rowHeight = std::max(1, (height / rows) / 2 * 2);
  // Scales the 16-bit range to the row. For one row of height 64 the divisor is 1024, so
  // full-scale peaks of -32768 and 32767 become -32 and 31.
  const double divisor = std::max(1.0, 65536.0 / rowHeight);
  const int columns = std::min(width, PeakColumnCount());
  for (int row = 0; row < rows; ++row) {
    // The row's zero line. At height 80 two rows have theirs at top + 19 and top + 59; one row of
    // height 64 has it at top + 31.
    const int centre = top + height / (2 * rows) - 1 + row * (height / rows);
    const bool selectedRow = selectedChannel == TAudioTypes::kChannelMixLeftAndRight || selectedChannel == row;
    for (int column = 0; column < columns; ++column) {
      int minimum = 0;
      int maximum = 0;
      mPeaks.DrawnColumn(row, column, width, minimum, maximum);
      const int lo = static_cast<int>(minimum / divisor);
      const int hi = static_cast<int>(maximum / divisor);
      TColor colour = normal;
      if (mShowEditorRanges) {
        const int64_t frame = static_cast<int64_t>(column * framesPerPixel);
        // The selection is tested before the display range, so it keeps its colour outside that
        // range, and in a row whose channel is not selected it keeps the normal one. Bounds of -1
        // match no column, as frames count from 0.
        if (selectionStart <= frame && frame <= selectionEnd) {
          colour = selectedRow ? inside : normal;
        } else if (frame < displayStart || frame > displayEnd) {
          colour = outside;
        }
      }
      // y grows downwards, so the line starts at the maximum. Full-scale peaks at height 64 start
      // at top + 31 - 31 and run 31 + 32 + 1 = 64 pixels; silence leaves one pixel on the centre
      // line.
      port.DrawVerticalLine({left + column, centre - hi}, std::max(1, hi - lo + 1), colour, 1.0f);
    }
  }

  // An empty selection is the cursor, drawn over the waveform as a line of every second pixel. A
  // start of -1 means there is none.
  if (mShowEditorRanges && selectionStart != -1 && selectionStart == selectionEnd) {
    const int x = left + PreviewColumnOf(selectionStart, framesPerPixel);
    for (int y = top; y < top + height; y += 2) {
      port.SetPixel({x, y}, selectionBack, 1.0f);
    }
  }
}

void TSamplePreviewView::DrawLoopFlags(TSurface& port, const TRectT<int>& rect) {
  const TSample& sample = *mSample;
  if (sample.mLoopMode.Value() == TAudioTypes::kLoopModeOff) {
    return;
  }
  const TColor colour = TSkinColors::Instance()->mAutomation_Marker_Pair.Value();
  const int top = rect.mY;
  const int height = rect.mHeight;
  const double framesPerPixel = std::max(kPreviewMinimumFramesPerPixel, double(sample.FrameCount()) / rect.mWidth);
  // The start flag points right from the top, the end flag left from the bottom; the end of a
  // loop over the last frame stays inside the view.
  const int xs = rect.mX + PreviewColumnOf(sample.mLoopStart.Value(), framesPerPixel);
  port.DrawVerticalLine({xs, top}, height, colour, 1.0f);
  port.FillRect({xs, top, 7, 8}, colour, 1.0f);
  // The flag's eighth column has half-opaque corner pixels and a solid line of 6 between them,
  // which rounds the flag's outer edge. The end flag below mirrors it.
  port.SetPixel({xs + 7, top}, colour, 0.5f);
  port.SetPixel({xs + 7, top + 7}, colour, 0.5f);
  port.DrawVerticalLine({xs + 7, top + 1}, 6, colour, 1.0f);
  // A loop end of 48000 in a sample of that length, shown 400 pixels wide, gives column 400 and is
  // drawn at 399.
  const int xe = rect.mX + std::min(PreviewColumnOf(sample.mLoopEnd.Value(), framesPerPixel), rect.mWidth - 1);
  const int bottom = top + height;
  port.DrawVerticalLine({xe, top}, height, colour, 1.0f);
  port.FillRect({xe - 6, bottom - 8, 7, 8}, colour, 1.0f);
  port.SetPixel({xe - 7, bottom - 8}, colour, 0.5f);
  port.SetPixel({xe - 7, bottom - 1}, colour, 0.5f);
  port.DrawVerticalLine({xe - 7, bottom - 7}, 6, colour, 1.0f);
}

void TSamplePreviewView::DrawPlayPositions(TSurface& port, const TRectT<int>& rect) {
  if (mPlayPositions.empty()) {
    return;
  }
  const TColor colour = TSkinColors::Instance()->mAutomation_Marker_Play.Value();
  const int height = rect.mHeight;
  const double framesPerPixel =
      std::max(kPreviewMinimumFramesPerPixel, double(mSample->FrameCount()) / rect.mWidth);
  for (const TSampleVoicePosition& position : mPlayPositions) {
    const int x = rect.mX + PreviewColumnOf(position.mFrame, framesPerPixel);
    // Exact comparison is meant: only 0 and 1 select one side, and a value between them, such as
    // the default 0.5, draws the full height.
    if (position.mChannel == 0.0f) {
      port.DrawVerticalLine({x, rect.mY}, height / 2 - 1, colour, 1.0f);
    } else if (position.mChannel == 1.0f) {
      // The two half lines leave the middle free: at height 40 the left one covers rows 0 to 18
      // and the right one rows 21 to 39.
      port.DrawVerticalLine({x, rect.mY + height / 2 + 1}, height / 2 - 1, colour, 1.0f);
    } else {
      port.DrawVerticalLine({x, rect.mY}, height, colour, 1.0f);
    }
  }
}

// ---- update pass and mouse -----------------------------------------------------------------------

void TSamplePreviewView::OnUpdate() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // A hidden view skips the query and keeps its last positions until it is visible again.
  if (!IsVisibleInTree() || IsUnsized()) {
    return;
  }
  std::vector<TSampleVoicePosition> playing;
  // Without data the list stays empty, which also removes the lines of voices shown before.
  if (HasSampleData()) {
    if (mPlayPositionSource) {
      mPlayPositionSource(*mSample, playing);
    } else {
      PlayingSongVoicePositions(mEnginePlayPositions, *mSample, playing);
    }
  }
  // Unchanged positions cost no repaint. The comparison is by frame, so a voice that moves within
  // one pixel still causes one.
  if (playing == mPlayPositions) {
    return;
  }
  mPlayPositions = std::move(playing);
  Invalidate();
}

// Capture is requested only while a callback is set.
bool TSamplePreviewView::WantsMouseCapture(int, int, int) { return bool(mClickCallback); }

bool TSamplePreviewView::OnLeftButtonUp(int, int, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Holding the capture shows that the press began on this view. The release position is not
  // examined.
  if (!mClickCallback || MouseCaptureView() != this) {
    return false;
  }
  // The callback may replace itself (or the page that owns the view).
  const std::function<void()> callback = mClickCallback;
  // No member may be used after this call, as the view may be gone by then.
  callback();
  return true;
}
