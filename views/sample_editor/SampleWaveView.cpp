/*
 * Maps pixels to frames for the sample editor's wave display and carries out its snapping, cursor,
 * selection, loop, zoom and scroll commands. Selection, display range and loop points are stored
 * in the sample itself, and the notifiers that ShowSample registers bring changes back to repaint
 * the view. ShowSample swaps the sample, and AdoptSampleBuffer follows it and later buffer
 * changes. Loop-handle positions pass through XToFrame and SnapFrame, keyboard moves through
 * SnapStep. A cursor or selection value of -1 means there is none.
 */
#include "views/sample_editor/SampleWaveView.h"

#include "app/application/BusyCursor.h"
#include "app/keyboard/KeyboardKey.h"
#include "app/windows/KeyboardState.h"
#include "base/threads/ThreadManager.h"
#include "gui/widgets/LinkedViewValue.h"
#include "model/GlobalSongData.h"
#include "model/hooks/EditorEngine.h"
#include "model/hooks/LiveNoteInputHook.h"
#include "model/instrument/OverviewBufferChangedObservable.h"
#include "model/instrument/Sample.h"
#include "model/instrument/SampleBufferChangedObservable.h"
#include "model/instrument/SampleSliceMarker.h"
#include "model/instrument/SampleSliceMarkerList.h"
#include "model/prefs/PlayerPrefs.h"
#include "model/song/KorvaneSong.h"
#include "views/prefs/SampleEditorPrefs.h"
#include "views/sample_editor/SampleMarkerViews.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr int kMinimumZoomLength = 4;
constexpr float kZoomFactor = 1.25f;
constexpr int kZeroCrossingRange = 5000;
constexpr int kZeroCrossingSearch = 50000;

// Half away from zero, as every conversion of the view rounds.
int Round(double value) { return static_cast<int>(std::lround(value)); }

}  // namespace

TSampleWaveView::TSampleWaveView(TKorvaneSong* song, const TEditorDoors& doors)
    : mSong(song),
      mTiming(doors.mTiming),
      mEnginePlayPositions(doors.mPlayPositions),
      mLiveInput(doors.mLiveInput),
      mPreview(new TSampleWaveViewPreviewState(doors.mPreviewNotes)) {
  // The markers have to exist before ShowSample, which detaches and attaches mSliceMarkerViews
  // without a null check.
  CreateMarkerViews();
  if (song) {
    song->SelectedSampleChangedObservable().AddNotifier(this, &TSampleWaveView::OnSelectedSampleChanged,
                                                        TObservable::kDeliverDirect);
    ShowSample(song->GetSelectedSample());
  }
  if (TPlayerPrefs* prefs = TPlayerPrefs::Instance()) {
    prefs->mSampleEditorPrehearSampleSelections.AddDidChangeNotifier<&TSampleWaveView::Invalidate>(
        this, TObservable::kDeliverDirect);
  }
  if (TSampleEditorPrefs* prefs = TSampleEditorPrefs::Instance()) {
    prefs->mDrawToolEnabled.AddDidChangeNotifier<&TSampleWaveView::UpdateCursor>(this, TObservable::kDeliverDirect);
  }
}

void TSampleWaveView::BeginBusyDisplay() { mBusyCursors.push_back(std::make_unique<TBusyCursor>()); }

void TSampleWaveView::EndBusyDisplay() {
  if (!mBusyCursors.empty()) {
    mBusyCursors.pop_back();
  }
}

TSampleWaveView::~TSampleWaveView() {
  if (TSampleEditorPrefs* prefs = TSampleEditorPrefs::Instance()) {
    prefs->mDrawToolEnabled.RemoveDidChangeNotifier<&TSampleWaveView::UpdateCursor>(this);
  }
  if (TPlayerPrefs* prefs = TPlayerPrefs::Instance()) {
    prefs->mSampleEditorPrehearSampleSelections.RemoveDidChangeNotifier<&TSampleWaveView::Invalidate>(this);
  }
  if (TKorvaneSong* song = mSong.Get()) {
    song->SelectedSampleChangedObservable().RemoveNotifier(this, &TSampleWaveView::OnSelectedSampleChanged);
  }
  // The marker views go with this view's children; the loop handles let go of their linked
  // values before the view deletes them.
  mSliceMarkerViews->DetachFromSample(false);
  EndStrokeStep();
  // Takes this view's notifiers off the sample and drops the reference, so it comes after the
  // marker views have let go and EndStrokeStep has run.
  ShowSample(nullptr);
  mLoopStartMarker->ForgetPosition();
  mLoopEndMarker->ForgetPosition();
}

void TSampleWaveView::CreateMarkerViews() {
  mSliceMarkerViews = new TSampleSliceMarkerViewList(this);
  mLoopStartX = new TLinkedViewValue<int>(this, {this, &TSampleWaveView::LoopStartPixel},
                                          {this, &TSampleWaveView::SetLoopStartFromPixel});
  mLoopEndX = new TLinkedViewValue<int>(this, {this, &TSampleWaveView::LoopEndPixel},
                                        {this, &TSampleWaveView::SetLoopEndFromPixel});
  mLoopStartMarker = new TSampleLoopMarkerView(mLoopStartX, TSampleLoopMarkerView::kLoopStart, this);
  mLoopEndMarker = new TSampleLoopMarkerView(mLoopEndX, TSampleLoopMarkerView::kLoopEnd, this);
  mLoopStartMarker->SetVisibilityCondition(
      [this] { return IsLoopOn() && IsFrameVisible(static_cast<int>(mSample->mLoopStart.Value())); });
  mLoopEndMarker->SetVisibilityCondition(
      [this] { return IsLoopOn() && IsFrameVisible(static_cast<int>(mSample->mLoopEnd.Value())); });
  InsertChild(mLoopStartMarker.Get(), ChildCount());
  InsertChild(mLoopEndMarker.Get(), ChildCount());
}

void TSampleWaveView::LayOutLoopMarkers() {
  for (const TPtr<TSampleLoopMarkerView>& marker : {mLoopStartMarker, mLoopEndMarker}) {
    marker->SetSize(TSampleLoopMarkerView::kHandleSide + 2, Height());
    marker->OnUpdate();
    marker->UpdatePosition();
  }
}

int TSampleWaveView::LoopStartPixel() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!IsLoopOn()) {
    return 0;
  }
  // The unsigned position is capped at INT32_MAX because a larger one would turn negative in the
  // cast.
  return AbsolutePosition().mX + FrameToX(static_cast<int>(std::min<unsigned>(mSample->mLoopStart.Value(), INT32_MAX)));
}

int TSampleWaveView::LoopEndPixel() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!HasSampleData()) {
    return 0;
  }
  return AbsolutePosition().mX + FrameToX(static_cast<int>(std::min<unsigned>(mSample->mLoopEnd.Value(), INT32_MAX)));
}

void TSampleWaveView::SetLoopStartFromPixel(int x) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  MoveLoopPoint(true, x);
}

void TSampleWaveView::SetLoopEndFromPixel(int x) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  MoveLoopPoint(false, x);
}

// Takes an absolute x and writes one loop point. The start may go from 0 to one frame before the
// loop end, the end from the loop start to the sample's frame count. The range is applied again
// after snapping, which can overshoot it.
void TSampleWaveView::MoveLoopPoint(bool start, int x) {
  if (!HasSampleData()) {
    return;
  }
  const int local = x - AbsolutePosition().mX;
  const int loopStart = static_cast<int>(std::min<unsigned>(mSample->mLoopStart.Value(), INT32_MAX));
  const int loopEnd = static_cast<int>(std::min<unsigned>(mSample->mLoopEnd.Value(), INT32_MAX));
  const int low = start ? 0 : loopStart;
  const int high = start ? std::max(0, loopEnd - 1) : FrameCount();
  int frame = std::clamp(XToFrame(local), low, high);
  const TSampleEditorPrefs* prefs = TSampleEditorPrefs::Instance();
  // Marker snapping is left out because SnapFrame counts the loop points themselves as markers: a
  // move of less than ten pixels could snap the point back to where it stands.
  if (!prefs || prefs->mSnapMode.Value() != kSnapMarkers) {
    frame = std::clamp(SnapFrame(frame), low, high);
  }
  if (IsModifierKeyDown(TKeyboardKey::kShiftModifier)) {
    // The whole loop moves: the other point first, by the same distance.
    if (start) {
      // With a loop from 1000 to 5000, moving the start to 1500 puts the end at 5500. The sum runs
      // in 64 bits and is held at 0, since a negative value would become a huge unsigned one.
      mSample->mLoopEnd = static_cast<unsigned>(std::max<int64_t>(0, int64_t(loopEnd) + frame - loopStart));
    } else {
      mSample->mLoopStart = static_cast<unsigned>(std::max<int64_t>(0, int64_t(loopStart) + frame - loopEnd));
    }
    mSample->ClampLoopRange();
  }
  if (start) {
    mSample->mLoopStart = static_cast<unsigned>(frame);
  } else {
    mSample->mLoopEnd = static_cast<unsigned>(frame);
  }
  mSample->ClampLoopRange();
  // A handle at the edge reaches over the wave view into the rulers' column.
  if ((start && local > Width() - 14) || (!start && local < 14)) {
    if (TView* parent = Parent()) {
      parent->Invalidate();
    }
  }
  Invalidate();
}

// Swaps the shown sample. Notifiers come off through the old mSample, so that must happen before
// the assignment, and the list removed must match the list added below. Cursor, selection anchor
// and play positions refer to the old sample and are reset. Passing the sample already shown does
// nothing.
void TSampleWaveView::ShowSample(TSample* sample) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (sample == mSample.Get()) {
    return;
  }
  if (mSample) {
    mSample->OverviewChangedObservable().RemoveNotifier(this, &TSampleWaveView::OnOverviewChanged);
    mSample->BufferChangedObservable().RemoveDidChangeNotifier<&TSampleWaveView::AdoptSampleBuffer>(this);
    mSample->SelectionChangedObservable().RemoveNotifier(this, &TSampleWaveView::OnSelectionChanging);
    mSample->DisplayChangedObservable().RemoveNotifier(this, &TSampleWaveView::OnDisplayChanged);
  }
  mSliceMarkerViews->DetachFromSample();
  mSample = sample;
  mCursorFrame = -1;
  mSelectionAnchor = -1;
  mPlayPositions.clear();
  if (mSample) {
    // In the view's own role: the sample loading thread installs a read buffer and resets the
    // display; the view hears of it on the GUI thread.
    mSample->OverviewChangedObservable().AddNotifier(this, &TSampleWaveView::OnOverviewChanged);
    mSample->BufferChangedObservable().AddDidChangeNotifier<&TSampleWaveView::AdoptSampleBuffer>(this);
    mSample->SelectionChangedObservable().AddNotifier(this, &TSampleWaveView::OnSelectionChanging);
    mSample->DisplayChangedObservable().AddNotifier(this, &TSampleWaveView::OnDisplayChanged);
    mSliceMarkerViews->AttachToSample(mSample.Get());
  }
  AdoptSampleBuffer();
}

void TSampleWaveView::AdoptSampleBuffer() {
  TPtr<TReferenceCountable> buffer;
  if (mSample) {
    buffer = mSample->BufferReference();
  }
  // A repeated notification for the buffer already shown is ignored, while two null buffers still
  // refresh, which covers a switch between samples without one. mShownBuffer holds a reference, so
  // a new buffer can't turn up at the old address and be mistaken for it.
  if (buffer == mShownBuffer && buffer) {
    return;
  }
  mShownBuffer = buffer;
  mCursorFrame = mSample ? mSample->mSelectionRangeStart.Value() : -1;
  RefreshAll();
}

// Pressing Shift in the middle of drawing ends the stroke. Either change of the key clears
// mKeyboardExtensionStarted, so the next Shift move picks anew which end of the selection it
// extends.
void TSampleWaveView::SetShiftHeld(bool held) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (held == mShiftHeld) {
    return;
  }
  if (held && mDrawing) {
    mDrawing = false;
    mDrawChannel = -1;
    EndStrokeStep();
  }
  mShiftHeld = held;
  mKeyboardExtensionStarted = false;
  UpdateCursor();
}

void TSampleWaveView::OnStateChanged(int state) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TFocusRootView::OnStateChanged(state);
  SetShiftHeld((state & 0x01) != 0);
}

// ---- queries -------------------------------------------------------------------------------------

int TSampleWaveView::FrameCount() const {
  return mSample ? static_cast<int>(std::min<int64_t>(mSample->FrameCount(), INT32_MAX)) : 0;
}

bool TSampleWaveView::HasSampleData() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return FrameCount() > 0;
}

// The sample's selection pair holds three states: -1 in either value means none, equal values are
// a bare cursor, and an end beyond the start is a proper selection.
bool TSampleWaveView::HasSelectionOrCursor() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mSample && mSample->mSelectionRangeStart.Value() != -1 && mSample->mSelectionRangeEnd.Value() != -1;
}

bool TSampleWaveView::HasCursorOnly() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return HasSelectionOrCursor() && mSample->mSelectionRangeStart.Value() == mSample->mSelectionRangeEnd.Value();
}

bool TSampleWaveView::HasProperSelection() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return HasSelectionOrCursor() && mSample->mSelectionRangeEnd.Value() > mSample->mSelectionRangeStart.Value();
}

TIntRange TSampleWaveView::SelectionRange() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return HasSelectionOrCursor() ? TIntRange(mSample->mSelectionRangeStart.Value(), mSample->mSelectionRangeEnd.Value())
                                : TIntRange(-1, -1);
}

bool TSampleWaveView::IsZoomedIn() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mSample && (mSample->mDisplayStart.Value() > 0 || mSample->mDisplayLength.Value() < FrameCount());
}

double TSampleWaveView::FramesPerPixel() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int areaWidth = Width() - 2 * kMargin;
  if (!HasSampleData() || areaWidth <= 0) {
    return kMinimumFramesPerPixel;
  }
  return std::max(kMinimumFramesPerPixel, double(mSample->mDisplayLength.Value()) / areaWidth);
}

int TSampleWaveView::FrameToX(int frame) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!HasSampleData() || Width() <= 0) {
    return 0;
  }
  const double x = kMargin + (double(frame) - mSample->mDisplayStart.Value()) / FramesPerPixel();
  return static_cast<int>(std::clamp(x, double(INT32_MIN), double(INT32_MAX)));
}

// The result may equal FrameCount(), the position after the last frame, so it marks a boundary and
// mustn't be used unchecked as an index into the data.
int TSampleWaveView::XToFrame(int x) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!HasSampleData() || Width() <= 0) {
    return 0;
  }
  return std::clamp(Round(mSample->mDisplayStart.Value() + FramesPerPixel() * (x - kMargin)), 0, FrameCount());
}

bool TSampleWaveView::IsFrameVisible(int frame) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int x = FrameToX(frame);
  return HasSampleData() && x >= kMargin && x <= Width() - kMargin;
}

// The outer quarters of a stereo view pick a single channel: at a height of 400, y below 100 gives
// 0 and above 300 gives 1. The middle, and a sample that doesn't have two channels, gives 2.
int TSampleWaveView::ChannelAtY(int y) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mSample || mSample->ChannelCount() != 2) {
    return 2;
  }
  if (y < 0.25 * Height()) {
    return 0;
  }
  return y > 0.75 * Height() ? 1 : 2;
}

// ---- snapping ------------------------------------------------------------------------------------

TSampleWaveView::TSnapSettings TSampleWaveView::SnapSettings() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Preferences, song and engine are read once, so that a snap decides and computes with the same
  // settings. A source that is absent leaves the struct's defaults in place.
  TSnapSettings settings;
  if (const TSampleEditorPrefs* prefs = TSampleEditorPrefs::Instance()) {
    settings.mEnabled = prefs->mSnappingEnabled.Value();
    settings.mMode = prefs->mSnapMode.Value();
  }
  TKorvaneSong* song = mSong.Get();
  if (!song && mSample) {
    song = dynamic_cast<TKorvaneSong*>(mSample->GetDocumentRoot());
  }
  if (song) {
    settings.mSampleOffsetCompatibilityMode = song->GlobalSongData().mSampleOffsetCompatibilityMode.Value();
  }
  if (const TEngineTiming* engine = mTiming.Open()) {
    const TEngineTiming::TEditorTiming timing = engine->EditorTiming();
    settings.mLinesPerBeat = timing.mLinesPerBeat;
    settings.mBeatsPerMinute = timing.mBeatsPerMinute;
  }
  return settings;
}

double TSampleWaveView::SnapGridFrames() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return SnapGridFrames(SnapSettings());
}

double TSampleWaveView::SnapGridFrames(const TSnapSettings& snap) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int mode = snap.mMode;
  // 1.0 means a grid of single frames: there is no data, snapping is off, the mode looks for
  // crossings or markers, or its number is out of range.
  if (!HasSampleData() || !snap.mEnabled || mode == kSnapZeroCrossing || mode == kSnapMarkers || mode < 0 ||
      mode > 8) {
    return 1.0;
  }
  if (mode == kSnapEffectGrid) {
    return snap.mSampleOffsetCompatibilityMode ? 256.0 : FrameCount() / 256.0;
  }
  const int linesPerBeat = std::max(1, snap.mLinesPerBeat);
  // kSnapBeats spans a whole beat and each mode after it half as much: 4, 2, 1 and 0.5 lines at 4
  // lines per beat. Modes below kSnapBeats have to be dealt with before this line, since a
  // negative shift is undefined.
  const double lines = double(linesPerBeat) / double(1 << (mode - kSnapBeats));
  if (mSample->mBeatSyncIsActive.Value()) {
    // A synced sample lasts a fixed number of lines, so tempo and pitch drop out: 88200 frames
    // over 16 lines give 22050 frames for a 4-line grid.
    return FrameCount() * lines / std::max<int>(1, mSample->mBeatSyncLines.Value());
  }
  const double semitones = mSample->mFinetune.Value() / 128.0 + mSample->mTranspose.Value();
  // The engine's pitch is 32.32 fixed point.
  const double pitch = std::ldexp(std::trunc(std::ldexp(std::pow(2.0, semitones / 12.0), 32)), -32);
  const double tempo = snap.mBeatsPerMinute > 0 ? snap.mBeatsPerMinute : 120.0;
  return mSample->SampleRate() * 60.0 * pitch / tempo * lines / linesPerBeat;
}

int TSampleWaveView::SnapFrame(int frame) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int frames = FrameCount();
  frame = std::clamp(frame, 0, frames);
  if (!HasSampleData()) {
    return frame;
  }
  const TSnapSettings snap = SnapSettings();
  if (!snap.mEnabled) {
    return frame;
  }
  if (snap.mMode == kSnapZeroCrossing) {
    return std::clamp(mSample->FindZeroCrossing(frame, kZeroCrossingRange), 0, frames);
  }
  // The nearest slice marker or loop point wins, the one met first on a tie. It has to lie less
  // than ten pixels away: at 50 frames per pixel a marker 400 frames off attracts, and one 600 off
  // leaves the frame alone.
  if (snap.mMode == kSnapMarkers) {
    int64_t best = -1;
    int64_t bestDistance = INT64_MAX;
    const auto consider = [&](int64_t position) {
      const int64_t distance = std::llabs(position - frame);
      if (distance < bestDistance) {
        best = position;
        bestDistance = distance;
      }
    };
    const TSampleSliceMarkerList& markers = mSample->SliceMarkers();
    for (int index = 0; index < markers.Count(); ++index) {
      consider(markers.At(index)->mSamplePosition.Value());
    }
    if (mSample->mLoopMode.Value() != TAudioTypes::kLoopModeOff) {
      consider(mSample->mLoopStart.Value());
      consider(mSample->mLoopEnd.Value());
    }
    return best >= 0 && bestDistance < int64_t(FramesPerPixel() * 10) ? static_cast<int>(best) : frame;
  }
  const double grid = SnapGridFrames(snap);
  if (grid == 0.0) {
    return frame;
  }
  const double half = frame >= 0 ? grid / 2 : -grid / 2;
  // Adding half a grid and truncating rounds to the nearest line: with a grid of 1000, 2400
  // becomes 2000 and 2600 becomes 3000. The clamp catches a last line beyond the sample's end.
  return std::clamp(Round(std::trunc((frame + half) / grid) * grid), 0, frames);
}

// Moves by step and then on to a snap position in the same direction, so a key press doesn't fall
// back to where it began, as rounding to the nearest could. Without data or snapping the target
// comes back unclamped, and the caller has to limit it, as MoveCursor does.
int TSampleWaveView::SnapStep(int frame, int step) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int64_t target64 = int64_t(frame) + step;
  const int target = static_cast<int>(std::clamp<int64_t>(target64, INT32_MIN, INT32_MAX));
  if (!HasSampleData()) {
    return target;
  }
  const TSnapSettings snap = SnapSettings();
  if (!snap.mEnabled) {
    return target;
  }
  const int frames = FrameCount();
  if (snap.mMode == kSnapZeroCrossing) {
    const float* data = mSample->ChannelData(0);
    const auto crossesAt = [&](int i) {
      // A crossing is an exact zero, or a frame whose sign differs from the next one's. A next
      // value of 0 is left out since it counts as a crossing of its own. Testing i + 1 first keeps
      // the read inside the channel.
      return data[i] == 0.0f || (i + 1 < frames && data[i + 1] != 0.0f && (data[i] < 0.0f) != (data[i + 1] < 0.0f));
    };
    if (step > 0) {
      // The search goes at most kZeroCrossingSearch frames past the target, in the first channel,
      // and stops short of the sample's last three frames. If it finds nothing, the plain target
      // is returned below.
      const int limit = static_cast<int>(std::clamp<int64_t>(int64_t(target) + kZeroCrossingSearch, 0, frames - 1));
      for (int i = std::clamp(target, 0, frames - 1); i < frames - 3 && i < limit; ++i) {
        if (crossesAt(i)) {
          return i;
        }
      }
    } else {
      const int last = std::max(0, frames - 2);
      const int limit = static_cast<int>(std::clamp<int64_t>(int64_t(target) - kZeroCrossingSearch, 0, last));
      for (int i = std::clamp(target, 0, last); i > 0 && i > limit; --i) {
        if (crossesAt(i)) {
          return i;
        }
      }
    }
    return target;
  }
  const double grid = SnapGridFrames(snap);
  if (grid == 0.0 || snap.mMode == kSnapMarkers) {
    return std::clamp(target, 0, frames);
  }
  // On a grid of 100, a step of 1 from 230 gives 200 here and then 300, and a step of -1 gives
  // 200. From 300 the two steps reach 400 and 200.
  double snapped = std::floor(target / grid) * grid;
  if (step > 0 && snapped != target) {
    snapped += grid;
  }
  return std::clamp(Round(snapped), 0, frames);
}

// ---- commands ------------------------------------------------------------------------------------

void TSampleWaveView::SelectVisibleRange(int channel) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!HasSampleData()) {
    return;
  }
  const int start = mSample->mDisplayStart.Value();
  mSample->SetSelectionRange(start, start + mSample->mDisplayLength.Value());
  mSample->SetSelectedChannel(channel);
  mCursorFrame = start;
}

void TSampleWaveView::SelectRegionAt(int x, int channel) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!HasSampleData()) {
    return;
  }
  // The borders of the regions are the sample's ends, its slice markers and, with a loop, the loop
  // points. With 0, 1000, 4000 and 10000, a position at frame 2500 selects 1000 to 4000.
  std::vector<int64_t> bounds{0, FrameCount()};
  if (mSample->IsSliced()) {
    const TSampleSliceMarkerList& markers = mSample->SliceMarkers();
    for (int index = 0; index < markers.Count(); ++index) {
      bounds.push_back(markers.At(index)->mSamplePosition.Value());
    }
  }
  if (mSample->mLoopMode.Value() != TAudioTypes::kLoopModeOff) {
    bounds.push_back(mSample->mLoopStart.Value());
    bounds.push_back(mSample->mLoopEnd.Value());
  }
  std::sort(bounds.begin(), bounds.end());
  const int frame = XToFrame(x);
  // Starting at the second entry keeps next - 1 valid. As upper_bound wants a strictly larger
  // border, equal borders never give an empty region, and a position at the very end finds none
  // and clears the selection.
  const auto next = std::upper_bound(bounds.begin() + 1, bounds.end(), int64_t(frame));
  if (next == bounds.end()) {
    mSample->SetSelectionRange(-1, -1);
    mCursorFrame = -1;
  } else {
    mSample->SetSelectionRange(static_cast<int>(*(next - 1)), static_cast<int>(*next));
    mCursorFrame = static_cast<int>(*(next - 1));
  }
  mSample->SetSelectedChannel(channel);
}

void TSampleWaveView::MoveCursor(int kind, bool isRepeat, double stepSize) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!HasSampleData()) {
    return;
  }
  if (!isRepeat) {
    mKeyRepeatStopwatch.Restart();
  }
  TSample& sample = *mSample;
  const int frames = FrameCount();
  const int displayStart = sample.mDisplayStart.Value();
  const int displayEnd = displayStart + sample.mDisplayLength.Value();
  int cursor = mCursorFrame;
  // A bare cursor in the selection goes before mCursorFrame. With neither, Left enters at the
  // right end of the display and the other moves at its left end.
  if (HasCursorOnly()) {
    cursor = sample.mSelectionRangeStart.Value();
  } else if (cursor == -1) {
    cursor = kind == kCursorLeft ? displayEnd : displayStart;
  }
  if (mShiftHeld && !HasProperSelection()) {
    sample.SetSelectionRange(cursor, cursor);
  }
  // A held key speeds up: one step during the first quarter second, twenty after five seconds.
  const double factor = std::clamp(mKeyRepeatStopwatch.ElapsedMilliseconds() / 250.0, 1.0, 20.0);
  // After 1000 ms the factor is 4, so a stepSize of 2.5 moves 10 frames. The floor keeps a small
  // stepSize from standing still.
  const int step = std::max(1, static_cast<int>(factor * stepSize));
  int anchor = cursor;
  const bool proper = HasProperSelection();
  const int selectionStart = sample.mSelectionRangeStart.Value();
  const int selectionEnd = sample.mSelectionRangeEnd.Value();
  switch (kind) {
    case kCursorLeft:
    case kCursorRight:
      // Without Shift, Left and Right drop a selection by going to its matching end, without a
      // step. The first Shift move after the key went down extends that same end, and later ones
      // carry on from the cursor.
      if (!mShiftHeld && proper) {
        cursor = kind == kCursorLeft ? selectionStart : selectionEnd;
      } else if (mShiftHeld && proper && !mKeyboardExtensionStarted) {
        anchor = cursor = kind == kCursorLeft ? selectionStart : selectionEnd;
        cursor = SnapStep(cursor, kind == kCursorLeft ? -step : step);
      } else {
        cursor = SnapStep(cursor, kind == kCursorLeft ? -step : step);
      }
      break;
    case kCursorSampleStart:
    case kCursorSampleEnd:
    case kCursorDisplayStart:
    case kCursorDisplayEnd:
      cursor = kind == kCursorSampleStart ? 0
               : kind == kCursorSampleEnd ? frames
               : kind == kCursorDisplayStart ? displayStart
                                              : displayEnd;
      if (!mKeyboardExtensionStarted && proper) {
        anchor = kind == kCursorSampleStart || kind == kCursorDisplayStart ? selectionStart : selectionEnd;
      }
      break;
    default:
      return;
  }
  cursor = std::clamp(cursor, 0, frames);
  if (cursor >= sample.mDisplayStart.Value() + sample.mDisplayLength.Value()) {
    sample.SetDisplayStart(cursor - sample.mDisplayLength.Value());
  } else if (cursor < sample.mDisplayStart.Value()) {
    sample.SetDisplayStart(cursor);
  }
  mCursorFrame = cursor;
  if (mShiftHeld) {
    int start = sample.mSelectionRangeStart.Value();
    int end = sample.mSelectionRangeEnd.Value();
    // The end that equals anchor is the one that moves. From a bare cursor at 100, Shift and Right
    // to 110 set start to 110 with end still 100, and the min and max below turn this into 100 to
    // 110. The next move finds its anchor 110 at the end.
    if (anchor == start) {
      start = cursor;
      mMovingStart = true;
    } else {
      end = cursor;
      mMovingStart = false;
    }
    sample.SetSelectionRange(std::min(start, end), std::max(start, end));
    mKeyboardExtensionStarted = true;
  } else {
    sample.SetSelectionRange(cursor, cursor);
  }
  // Repeated because the selection change can reach OnSelectionChanging, which may write
  // mCursorFrame too.
  mCursorFrame = cursor;
}

// Works like XToFrame, but relative to the display start and for a display length passed in, so
// that ZoomAt can compare the offset under x before and after.
int TSampleWaveView::ZoomOffset(int x, int length) const {
  const int areaWidth = Width() - 2 * kMargin;
  const double framesPerPixel =
      areaWidth > 0 ? std::max(kMinimumFramesPerPixel, double(length) / areaWidth) : kMinimumFramesPerPixel;
  return std::clamp(Round(framesPerPixel * (x - kMargin)), 0, std::max(0, length - 1));
}

// Keeps the frame under x in place. With 1000 px between the margins, x 400 px in and frames 5000
// to 15000 shown, the offset is 4000. Zooming in to 8000 frames makes it 3200, so the start moves
// to 5800 and frame 9000 stays put.
void TSampleWaveView::ZoomAt(int x, bool zoomIn) {
  if (!HasSampleData()) {
    return;
  }
  // While the guard is set OnDisplayChanged skips its refresh, so the two display changes share
  // the one made at the end. The old value is put back, not false, so that a guard set further out
  // survives.
  const bool guard = mRefreshGuard;
  mRefreshGuard = true;
  TSample& sample = *mSample;
  const int frames = FrameCount();
  const int oldLength = sample.mDisplayLength.Value();
  const int offsetBefore = ZoomOffset(x, oldLength);
  const int oldStart = sample.mDisplayStart.Value();
  int length = zoomIn ? std::max(kMinimumZoomLength, static_cast<int>(oldLength / kZoomFactor))
                      : std::clamp(Round(float(oldLength) * kZoomFactor), kMinimumZoomLength, frames);
  length = std::min(length, frames);
  sample.SetDisplayRange(0, length);
  const int offsetAfter = ZoomOffset(x, sample.mDisplayLength.Value());
  sample.SetDisplayStart(oldStart + offsetBefore - offsetAfter);
  RefreshAll();
  mRefreshGuard = guard;
}

void TSampleWaveView::ZoomInAt(int x) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  ZoomAt(x, true);
}

void TSampleWaveView::ZoomOutAt(int x) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  ZoomAt(x, false);
}

void TSampleWaveView::ScrollBy(int steps, bool widen) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!HasSampleData()) {
    return;
  }
  TSample& sample = *mSample;
  const int frames = FrameCount();
  // Eight pixels' worth of frames per step. Zoomed in far, that truncates to 0, so the next line
  // forces at least one frame.
  int step = steps * static_cast<int>(FramesPerPixel() * 8);
  step = steps > 0 ? std::max(step, 1) : std::min(step, -1);
  const int start = sample.mDisplayStart.Value();
  const int length = sample.mDisplayLength.Value();
  if (!widen) {
    sample.SetDisplayStart(start + step);
  } else if (step > 0) {
    if (int64_t(start) + length + step >= frames) {
      sample.SetDisplayStart(frames - length);
    } else {
      sample.SetDisplayLength(length + step);
    }
  } else if (start != 0) {
    const int newStart = std::clamp(start + step, 0, frames);
    // Subtracting the negative step restores the old right end: start 1000, length 500 and step
    // -100 give 900 and 1500.
    const int newEnd = static_cast<int>(std::clamp<int64_t>(int64_t(newStart) + length - step, 0, frames));
    sample.SetDisplayRange(newStart, newEnd);
  }
}

void TSampleWaveView::ShowWholeSample() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!HasSampleData()) {
    return;
  }
  const bool guard = mRefreshGuard;
  mRefreshGuard = true;
  mSample->SetDisplayRange(0, FrameCount());
  mSample->SetVZoomFactor(1.0f);
  RefreshAll();
  mRefreshGuard = guard;
}

void TSampleWaveView::OnFocusChanged(TFocusRootView* previous, TFocusRootView* next, bool inFocusChain) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TFocusRootView::OnFocusChanged(previous, next, inFocusChain);
  if (HasSampleData()) {
    const TPlayerPrefs* prefs = TPlayerPrefs::Instance();
    if (HasSelectionOrCursor() || (prefs && prefs->mSampleEditorPrehearSampleSelections.Value())) {
      Invalidate();
    }
  }
  TellNoteInputAboutFocus(HasFocus());
}

// Computer-keyboard and MIDI notes preview the shown sample while the view has the focus.
void TSampleWaveView::TellNoteInputAboutFocus(bool focused) const {
  if (TLiveNoteInputHook* input = mLiveInput.Open()) {
    input->mSampleWaveViewFocused = focused;
  }
}

// ---- notifications -------------------------------------------------------------------------------

void TSampleWaveView::OnSelectionChanging(TObservable*, int code) {
  if (code == 2) {
    // Code 2 comes before the change: the old range is kept so that code 3 can also repaint where
    // it used to be.
    const bool data = HasSampleData();
    mSavedSelectionStart = data ? mSample->mSelectionRangeStart.Value() : -1;
    mSavedSelectionEnd = data ? mSample->mSelectionRangeEnd.Value() : -1;
    mSavedSelectedChannel = data ? int(mSample->mSelectedChannel.Value()) : 2;
    return;
  }
  if (code != 3) {
    return;
  }
  if (!HasSelectionOrCursor()) {
    mCursorFrame = -1;
  } else {
    // A selection set elsewhere pulls the cursor to its nearer end (the end on a tie).
    const int start = mSample->mSelectionRangeStart.Value();
    const int end = mSample->mSelectionRangeEnd.Value();
    if (mCursorFrame != start && mCursorFrame != end) {
      mCursorFrame = std::abs(int64_t(mCursorFrame) - start) < std::abs(int64_t(mCursorFrame) - end) ? start : end;
    }
  }
  if (!HasSampleData()) {
    return;
  }
  const int64_t displayStart = mSample->mDisplayStart.Value();
  const int64_t displayEnd = displayStart + mSample->mDisplayLength.Value();
  const auto touchesDisplay = [&](int64_t start, int64_t end) {
    return start != -1 && end != -1 && start <= displayEnd && end >= displayStart;
  };
  // The old range counts as well as the new one, or a selection that is cleared or moved out of
  // the display would stay on screen.
  if (touchesDisplay(mSavedSelectionStart, mSavedSelectionEnd) ||
      touchesDisplay(mSample->mSelectionRangeStart.Value(), mSample->mSelectionRangeEnd.Value())) {
    Invalidate();
  }
}

void TSampleWaveView::OnDisplayChanged(TObservable*, int code) {
  if (code == 3 && !mRefreshGuard) {
    RefreshAll();
  }
}

void TSampleWaveView::OnSelectedSampleChanged(TObservable*, int code) {
  TKorvaneSong* song = mSong.Get();
  if (code == 3 && song) {
    ShowSample(song->GetSelectedSample());
  }
}

void TSampleWaveView::OnOverviewChanged(TObservable* sender, int code) {
  const auto* event = dynamic_cast<const TOverviewBufferChangedObservable*>(sender);
  // Events for a sample other than the shown one are dropped, as their frame range means nothing
  // here.
  if (code != 3 || !event || !mSample || event->Sample() != mSample.Get()) {
    return;
  }
  // The bound sits one below INT32_MAX so that adding 1, which turns the last frame into an
  // exclusive end, can't overflow.
  const auto toInt = [](int64_t frame) { return static_cast<int>(std::clamp<int64_t>(frame, 0, INT32_MAX - 1)); };
  RefreshRange(toInt(event->FirstFrame()), toInt(event->LastFrame()) + 1);
}


