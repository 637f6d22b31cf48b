/*
 * Turns the frames of the selected sample into the grid lines and labels of the sample editor's
 * rulers. The converter takes one frames-per-pixel value, mTimePerPixel, from the view, picks a
 * label step and a tick step to suit the width of a label, and turns single frames into text. The
 * view listens to the song, the selected sample and the format preference, and answers a change by
 * refitting the zoom and invalidating itself. Drawing then asks the converter for the steps and
 * walks the visible frames, so UpdateZoom has to run before Draw when the sample, its display
 * length or the view's width changes.
 */
#include "views/sample_editor/SampleTimeRuler.h"

#include "app/graphics/fonts/Font.h"
#include "app/graphics/surface/Surface.h"
#include "base/text/NumberFormatting.h"
#include "base/threads/ThreadManager.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/menus/ContextMenu.h"
#include "model/GlobalSongData.h"
#include "model/hooks/EditorEngine.h"
#include "model/instrument/Sample.h"
#include "model/instrument/SampleBufferChangedObservable.h"
#include "model/instrument/SampleBuffers.h"
#include "model/instrument/SampleSliceMarker.h"
#include "model/instrument/SampleSliceMarkerList.h"
#include "model/song/KorvaneSong.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Saturating truncation: a zoom of 0 gives infinities, which must not overflow an int.
int SampleRulerTruncate(double value) {
  // std::clamp hands NaN straight through, and converting NaN to int is undefined, so a result
  // such as 0 divided by 0 becomes 0 first.
  if (std::isnan(value)) {
    return 0;
  }
  return static_cast<int>(std::clamp(std::trunc(value), double(INT32_MIN), double(INT32_MAX)));
}

// The transposition as a playback rate, kept to the 32.32 fixed point the player uses.
double SampleRulerPitch(const TSample& sample) {
  // Finetune counts in 128ths of a semitone, so 64 adds half a semitone. A transpose of 12 without
  // finetune gives a rate of 2.0, and -12 gives 0.5.
  const double semitones = sample.mFinetune.Value() / 128.0 + sample.mTranspose.Value();
  const double fixed = std::trunc(std::pow(2.0, semitones / 12.0) * 4294967296.0);
  return fixed / 4294967296.0;
}

}  // namespace

TSampleTimePixelConverter::TSampleTimePixelConverter(TKorvaneSong* song, int rulerFormat,
                                                     const TDoor<TEngineTiming>& timing)
    : mRulerFormat(rulerFormat), mSong(song), mEngineTiming(timing) {}

bool TSampleTimePixelConverter::CompatibilityMode() const {
  return mSong && mSong->GlobalSongData().mSampleOffsetCompatibilityMode.Value();
}

// Collects what the formats measure with in one pass, so that a call to GetGridSteps or TimeToText
// works with a single set of values. Without a selected sample the struct's defaults come back,
// with mFrames at 0.
TSampleTimePixelConverter::TTiming TSampleTimePixelConverter::Timing() const {
  TTiming timing;
  const TSample* sample = mSong ? mSong->GetSelectedSample() : nullptr;
  if (!sample) {
    return timing;
  }
  timing.mFrames = sample->Buffer().NumberOfFrames();
  timing.mRate = std::max(1, sample->Buffer().SampleRate());
  double tempo = 120.0;
  double samplesPerLine = 1000.0;
  if (const TEngineTiming* engine = mEngineTiming.Open()) {
    timing.mLinesPerBeat = std::max(1, engine->CurrentLinesPerBeat());
    tempo = std::max(1.0f, engine->CurrentTempo());
    samplesPerLine = engine->SampleRate() * 60.0 / (tempo * timing.mLinesPerBeat);
  }
  const double lines = std::max<int>(1, sample->mBeatSyncLines.Value());
  const double pitch = SampleRulerPitch(*sample);
  if (sample->mBeatSyncIsActive.Value()) {
    // Beat sync stretches the sample over a fixed number of lines, so its pitch plays no part
    // here. 88200 frames over 16 lines, at 4 lines per beat, give 22050 frames per beat. With
    // 5512.5 engine samples per line (44100 Hz, 120 beats per minute) the speed is 88200 / 88200 =
    // 1.
    timing.mFramesPerBeat = timing.mFrames / lines * timing.mLinesPerBeat;
    timing.mSpeed = timing.mFrames / (lines * samplesPerLine);
  } else {
    // Unsynced, a beat covers as many frames as are played during it: 44100 * 60 / 120 = 22050 at
    // the original pitch, and twice that an octave up.
    timing.mFramesPerBeat = timing.mRate * 60.0 * pitch / tempo;
    timing.mSpeed = pitch;
  }
  // A beat-synced sample without frames would make every step 0 and stall the ruler.
  timing.mFramesPerBeat = std::max(timing.mFramesPerBeat, 1e-9);
  timing.mSpeed = std::max(timing.mSpeed, 1e-9);
  return timing;
}

void TSampleTimePixelConverter::GetGridSteps(double& labelStep, double& tickStep) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TTiming timing = Timing();
  switch (mRulerFormat) {
    case kSampleRulerFormatBeats:
      BeatSteps(timing, labelStep, tickStep);
      break;
    case kSampleRulerFormatSamples:
      SampleSteps(labelStep, tickStep);
      break;
    case kSampleRulerFormatMinutes:
      MinuteSteps(timing, labelStep, tickStep);
      break;
    default:
      EffectSteps(timing, labelStep, tickStep);
      break;
  }
}

// Works on the 256 positions of the effect format. Normally they divide the sample's length
// evenly; in compatibility mode a position stands for 256 frames, whatever the length.
void TSampleTimePixelConverter::EffectSteps(const TTiming& timing, double& labelStep, double& tickStep) {
  const double covered = LabelWidth() * mTimePerPixel;
  if (!CompatibilityMode()) {
    tickStep = timing.mFrames / 256.0;
    // Labels every position when they fit, otherwise every 16th, where the second hex digit is 0.
    // A sample of 51200 frames has a tick every 200 frames and then a label every 3200.
    labelStep = tickStep > covered ? tickStep : 16.0 * tickStep;
    return;
  }
  if (covered > 4096) {
    labelStep = tickStep = 1e14;
  } else if (covered > 256) {
    labelStep = 4096;
    tickStep = 256;
  } else {
    labelStep = tickStep = 256;
  }
}

void TSampleTimePixelConverter::BeatSteps(const TTiming& timing, double& labelStep, double& tickStep) {
  const double width = LabelWidth();
  const double zoom = mTimePerPixel;
  const double beat = timing.mFramesPerBeat;
  const double line = beat / timing.mLinesPerBeat;
  const double tick = line / 256.0;
  if (tick / zoom > width) {
    labelStep = tickStep = tick;
  } else if (line / zoom > width) {
    const int perLine = SampleRulerTruncate(line / zoom / width) + 1;
    double division = 1;
    while (perLine * 0.5 > division) {
      division *= 2;
    }
    labelStep = line / division;
    tickStep = std::max(labelStep * 0.125, tick);
  } else {
    // Adding 3 and dropping the remainder of 4 rounds up to a multiple of 4 beats. 80 px labels
    // over 20 px beats give 4 + 3 = 7, cut to 4. Over 100 px beats the sum truncates to 3, is cut
    // to 0 and raised to 1.
    int beats = SampleRulerTruncate(width / (beat / zoom) + 3);
    beats = std::max(1, beats - beats % 4);
    labelStep = beats * beat;
    tickStep = beats * line;
  }
}

void TSampleTimePixelConverter::SampleSteps(double& labelStep, double& tickStep) {
  const double covered = LabelWidth() * mTimePerPixel;
  if (covered > 10) {
    // Cutting the step down to a multiple of ten keeps the tick step a whole number of frames: 37
    // covered frames give labels every 30 and ticks every 3.
    labelStep = 10.0 * SampleRulerTruncate(covered / 10);
    tickStep = labelStep / 10;
  } else if (covered > 1) {
    labelStep = 10;
    tickStep = 1;
  } else {
    labelStep = tickStep = 1;
  }
}

void TSampleTimePixelConverter::MinuteSteps(const TTiming& timing, double& labelStep, double& tickStep) {
  const double width = LabelWidth();
  const double zoom = mTimePerPixel;
  const double second = timing.mRate * timing.mSpeed;
  const double millisecond = second / 1000;
  const double minute = 60 * second;
  const double hour = 60 * minute;
  // Depends on the entries standing in falling order: the first one not above count is the largest
  // that fits. 0 means that none does.
  const auto firstFitting = [](std::initializer_list<int> entries, int count) {
    for (const int entry : entries) {
      if (entry <= count) {
        return entry;
      }
    }
    return 0;
  };
  if (millisecond / zoom > width) {
    labelStep = tickStep = millisecond;
    return;
  }
  if (second / zoom > width) {
    // A second with room for 30 labels is cut into 25, so labels stand 40 ms and ticks 8 ms apart.
    // The closing 1 always fits because the test above puts the count at 1 or more, so the divisor
    // can't be 0.
    labelStep = second / firstFitting({100, 50, 25, 5, 1}, SampleRulerTruncate(second / zoom / width));
    tickStep = labelStep / 5;
    return;
  }
  if (minute / zoom > width) {
    const int entry = firstFitting({60, 30, 20, 15, 12, 6, 3, 2, 1}, SampleRulerTruncate(minute / zoom / width));
    if (entry != 0) {
      labelStep = minute / entry;
      tickStep = labelStep / 10;
      return;
    }
  }
  const int entry =
      firstFitting({100, 90, 80, 70, 60, 50, 40, 20, 10, 5, 2, 1}, SampleRulerTruncate(hour / zoom / width));
  if (entry != 0) {
    labelStep = hour / entry;
  } else {
    // When an hour is too narrow for a label, whole hours are skipped: 80 px labels over 30 px
    // hours give ceil(2.67) = 3 hours per label.
    labelStep = std::max(1.0, std::ceil(width / (hour / zoom))) * hour;
  }
  tickStep = labelStep / 10;
}

int TSampleTimePixelConverter::LabelWidth() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  switch (mRulerFormat) {
    case kSampleRulerFormatBeats:
      return DefaultFontTextWidth(TString(u"000.0.000")) + 16;
    case kSampleRulerFormatSamples:
      return DefaultFontTextWidth(TString(u"000000000")) + 16;
    case kSampleRulerFormatMinutes:
      return DefaultFontTextWidth(TString(u"00.00,000")) + 16;
    default:
      return DefaultFontTextWidth(TString(u"00")) + 4;
  }
}

TString TSampleTimePixelConverter::TimeToText(double frame) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TTiming timing = Timing();
  switch (mRulerFormat) {
    case kSampleRulerFormatBeats: {
      // The small addition lifts a quotient that rounding left a hair below a whole beat, which
      // would otherwise print as the last tick of the beat before.
      const double beats = frame / timing.mFramesPerBeat + 1e-13;
      const int beat = SampleRulerTruncate(beats);
      const double fraction = beats - beat;
      const int line = SampleRulerTruncate(fraction * timing.mLinesPerBeat);
      const int tick = SampleRulerTruncate((fraction - double(line) / timing.mLinesPerBeat) * timing.mLinesPerBeat * 256);
      return IntToString(beat + 1) + TString(u".") + IntToString(line) + TString(u".") + IntToString(tick);
    }
    case kSampleRulerFormatSamples:
      return IntToString(SampleRulerTruncate(frame));
    case kSampleRulerFormatMinutes: {
      if (timing.mFrames == 0) {
        return TString();
      }
      const double total = std::clamp(frame / (timing.mRate * timing.mSpeed / 1000) + 0.5, 0.0, 9.0e15);
      const int64_t milliseconds = static_cast<int64_t>(total);
      const int64_t minutes = milliseconds / 60000;
      const int64_t seconds = (milliseconds - minutes * 60000) / 1000;
      const int64_t rest = milliseconds - minutes * 60000 - seconds * 1000;
      return IntToString(int32_t(std::min<int64_t>(minutes, INT32_MAX)), TString(u"%.2d.")) +
             IntToString(int32_t(seconds), TString(u"%.2d.")) + IntToString(int32_t(rest), TString(u"%.3d"));
    }
    default: {
      if (CompatibilityMode()) {
        const int offset = SampleRulerTruncate(frame);
        return offset > 65535 ? TString() : IntToString(offset >> 8, TString(u"%.2X"));
      }
      if (timing.mFrames == 0) {
        return TString();
      }
      const int value = SampleRulerTruncate(frame * 256 / timing.mFrames);
      // The sample's end works out at 256, one more than two hex digits hold, and shows as FF.
      // Halfway through, the value is 128, printed as 80.
      return value > 255 ? TString(u"FF") : IntToString(value, TString(u"%.2X"));
    }
  }
}

// ---- the ruler view ------------------------------------------------------------------------------

TSampleEditorTimeView::TSampleEditorTimeView(TKorvaneSong* song,
                                             TObservableEnum<TSampleRulerFormat>* formatPreference,
                                             bool upper, const TDoor<TEngineTiming>& timing)
    : mpConverter(new TSampleTimePixelConverter(
          song, formatPreference ? int(formatPreference->Value()) : int(kSampleRulerFormatEffect), timing)),
      mSong(song),
      mpFormatPreference(formatPreference),
      mUpper(upper) {
  if (mpFormatPreference) {
    mpFormatPreference->AddNotifier(this, &TSampleEditorTimeView::OnFormatChanged, TObservable::kDeliverDirect);
  }
  if (song) {
    song->SelectedSampleChangedObservable().AddNotifier(this, &TSampleEditorTimeView::OnSelectedSampleChanged,
                                                        TObservable::kDeliverDirect);
    // In the view's own role: the engine writes the song's tempo on the Audio role when the host
    // sets it.
    TGlobalSongData& global = song->GlobalSongData();
    global.mSampleOffsetCompatibilityMode.AddNotifier(this, &TSampleEditorTimeView::OnTimingChanged);
    global.mBeatsPerMin.AddNotifier(this, &TSampleEditorTimeView::OnTimingChanged);
    global.mLinesPerBeat.AddNotifier(this, &TSampleEditorTimeView::OnTimingChanged);
    ObserveSample(song->GetSelectedSample());
  }
}

TSampleEditorTimeView::~TSampleEditorTimeView() {
  // Passes through UpdateZoom and so needs mpConverter to exist still. The song below is held
  // weakly and may already be gone, in which case its notifiers are skipped.
  ObserveSample(nullptr);
  if (TKorvaneSong* song = mSong.Get()) {
    song->SelectedSampleChangedObservable().RemoveNotifier(this, &TSampleEditorTimeView::OnSelectedSampleChanged);
    TGlobalSongData& global = song->GlobalSongData();
    global.mSampleOffsetCompatibilityMode.RemoveNotifier(this, &TSampleEditorTimeView::OnTimingChanged);
    global.mBeatsPerMin.RemoveNotifier(this, &TSampleEditorTimeView::OnTimingChanged);
    global.mLinesPerBeat.RemoveNotifier(this, &TSampleEditorTimeView::OnTimingChanged);
  }
  if (mpFormatPreference) {
    mpFormatPreference->RemoveNotifier(this, &TSampleEditorTimeView::OnFormatChanged);
  }
}

// Moves the view's notifiers from the old sample to the new one. The two lists must match entry
// for entry, or an old sample would go on calling this view. Returning early for the same sample
// keeps a notifier from being added twice.
void TSampleEditorTimeView::ObserveSample(TSample* sample) {
  if (sample == mSample.Get()) {
    return;
  }
  if (TSample* old = mSample.Get()) {
    old->DisplayChangedObservable().RemoveNotifier(this, &TSampleEditorTimeView::OnTimingChanged);
    old->BufferChangedObservable().RemoveNotifier(this, &TSampleEditorTimeView::OnTimingChanged);
    old->SliceMarkers().MarkersChangedObservable().RemoveNotifier(this, &TSampleEditorTimeView::OnTimingChanged);
    old->mTranspose.RemoveNotifier(this, &TSampleEditorTimeView::OnTimingChanged);
    old->mFinetune.RemoveNotifier(this, &TSampleEditorTimeView::OnTimingChanged);
    old->mBeatSyncIsActive.RemoveNotifier(this, &TSampleEditorTimeView::OnTimingChanged);
    old->mBeatSyncLines.RemoveNotifier(this, &TSampleEditorTimeView::OnTimingChanged);
  }
  mSample = sample;
  if (sample) {
    // In the view's own role: the sample loading thread changes the sample's buffer, display
    // and markers, and the ruler hears of it on the GUI thread.
    sample->DisplayChangedObservable().AddNotifier(this, &TSampleEditorTimeView::OnTimingChanged);
    sample->BufferChangedObservable().AddNotifier(this, &TSampleEditorTimeView::OnTimingChanged);
    sample->SliceMarkers().MarkersChangedObservable().AddNotifier(this,
                                                                  &TSampleEditorTimeView::OnTimingChanged);
    sample->mTranspose.AddNotifier(this, &TSampleEditorTimeView::OnTimingChanged);
    sample->mFinetune.AddNotifier(this, &TSampleEditorTimeView::OnTimingChanged);
    sample->mBeatSyncIsActive.AddNotifier(this, &TSampleEditorTimeView::OnTimingChanged);
    sample->mBeatSyncLines.AddNotifier(this, &TSampleEditorTimeView::OnTimingChanged);
  }
  UpdateZoom();
  Invalidate();
}

void TSampleEditorTimeView::OnTimingChanged(TObservable*, int) {
  UpdateZoom();
  Invalidate();
}

void TSampleEditorTimeView::OnSelectedSampleChanged(TObservable*, int) {
  TKorvaneSong* song = mSong.Get();
  ObserveSample(song ? song->GetSelectedSample() : nullptr);
}

void TSampleEditorTimeView::OnFormatChanged(TObservable*, int) {
  mpConverter->mRulerFormat = int(mpFormatPreference->Value());
  UpdateZoom();
  Invalidate();
}

void TSampleEditorTimeView::UpdateZoom() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSample* sample = mSample.Get();
  if (!sample || !sample->HasSampleData() || Width() <= 0 || Height() <= 0) {
    return;
  }
  const int length = sample->mDisplayLength.Value();
  // 80000 displayed frames on an 812 px wide view give 80000 / 800 = 100 frames per pixel. The
  // floor keeps the value above 0 for an empty display range or a view narrower than its two
  // margins, since the converter divides by it.
  mpConverter->mTimePerPixel = std::max(1e-9, double(length) / double(Width() - 2 * kFrameMargin));
  mpConverter->mSampleDisplayLength = length;
}

void TSampleEditorTimeView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  UpdateZoom();
}

TMenuEntry::TEntries TSampleEditorTimeView::ContextMenuEntries() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TMenuEntry::TEntries entries;
  // The index doubles as the enum value, so the names must stand in the order of
  // TSampleRulerFormat.
  static constexpr const char16_t* kNames[] = {u"0S Effect", u"Beats", u"Samples", u"Minutes"};
  TObservableEnum<TSampleRulerFormat>* preference = mpFormatPreference;
  for (int format = 0; format < 4; ++format) {
    TPtr<TMenuEntry> entry = TMenuEntry::Named(kNames[format], [preference, format] {
      if (preference) {
        preference->SetEnumValue(TSampleRulerFormat(format));
      }
    });
    entry->SetCheckedQuery([preference, format] { return preference && int(preference->Value()) == format; });
    entries.push_back(entry);
  }
  return entries;
}

bool TSampleEditorTimeView::OnRightButtonDown(int x, int y, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mRightPress = {x, y};
  return true;
}

bool TSampleEditorTimeView::OnRightButtonUp(int x, int y, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (std::abs(x - mRightPress.mX) >= 2 || std::abs(y - mRightPress.mY) >= 2) {
    return false;
  }
  new TContextMenu(this, TString(u"Sample Editor Ruler"), ContextMenuEntries(), {x, y}, false);
  return true;
}

void TSampleEditorTimeView::Draw(TSurface& surface) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSkinColors* colours = TSkinColors::Instance();
  if (!colours) {
    return;
  }
  TColor back = colours->mMain_Back.Value();
  back.Blend(colours->mBody_Back.Value(), 0.75f);
  surface.FillRect(AbsoluteRect(), back, 1.0f);
  const TSample* sample = mSample.Get();
  // The background is already filled, so a ruler without sample data stays blank. DrawTicks and
  // DrawSliceNumbers use mSample unchecked and rely on this return.
  if (!sample || !sample->HasSampleData()) {
    return;
  }
  if (mpConverter->mRulerFormat != kSampleRulerFormatEffect || !sample->IsSliced()) {
    DrawTicks(surface);
  } else {
    DrawSliceNumbers(surface);
  }
}

void TSampleEditorTimeView::DrawTicks(TSurface& surface) {
  TSampleTimePixelConverter& converter = *mpConverter;
  double labelStep = 0.0;
  double tickStep = 0.0;
  converter.GetGridSteps(labelStep, tickStep);
  // A grid without ticks, or one finer than a pixel could be, would never advance.
  if (!(tickStep > 0.0) || !(converter.mTimePerPixel > 0.0) || !std::isfinite(tickStep)) {
    return;
  }
  const int ratio = TPixelTimeConverter::RoundHalfAway(labelStep / tickStep);
  const double start = mSample->mDisplayStart.Value();
  // Starts on the last tick at or before the display start. With ticks every 300 frames and frames
  // 1000 to 3000 shown, the walk begins at 900 and, with end at 3300, finishes at 3000.
  double frame = std::trunc(start / tickStep) * tickStep;
  const double end = std::trunc((start + mSample->mDisplayLength.Value() + tickStep) / tickStep) * tickStep;
  // Counts ticks from frame 0, not from the display start, so labels stay on the same frames while
  // the view scrolls.
  int64_t index = static_cast<int64_t>(std::llround(frame / tickStep));
  int lastX = INT32_MIN;
  for (; end > frame; ++index, frame += tickStep) {
    // Computed afresh from the step because the repeated addition gathers rounding error.
    const double snapped = std::round(frame / tickStep) * tickStep;
    const int x = TPixelTimeConverter::RoundHalfAway(std::round(snapped - start) / converter.mTimePerPixel);
    if (x == lastX) {
      continue;
    }
    if (ratio != 0 && index % ratio != 0) {
      DrawTick(surface, x);
    } else {
      DrawLabelledTick(surface, x, converter.TimeToText(snapped));
    }
    lastX = x;
  }
}

void TSampleEditorTimeView::DrawSliceNumbers(TSurface& surface) {
  const TSampleSliceMarkerList& markers = mSample->SliceMarkers();
  const double start = mSample->mDisplayStart.Value();
  const double end = start + mSample->mDisplayLength.Value();
  int previousX = INT32_MIN;
  // Half of the minimum, so that subtracting it from an x inside the view can't overflow while the
  // first slice still counts as far away.
  int lastLabelledX = INT32_MIN / 2;
  for (int slice = 1; slice <= markers.Count(); ++slice) {
    const double position = markers.At(slice - 1)->mSamplePosition.Value();
    if (position < start) {
      continue;
    }
    // Ends the walk at the first marker past the display, which relies on the list being in order
    // of position.
    if (position > end) {
      break;
    }
    const int x = SampleRulerTruncate((position - start) / mpConverter->mTimePerPixel);
    if (x == previousX) {
      continue;
    }
    // Numbers need more than 12 px between them: with slices at 0, 8 and 13 px, the first and
    // third are numbered and the second gets a plain tick.
    if (std::abs(x - lastLabelledX) > 12) {
      DrawLabelledTick(surface, x, IntToString(slice, TString(u"%02X")));
      lastLabelledX = x;
    } else {
      DrawTick(surface, x);
    }
    previousX = x;
  }
}

void TSampleEditorTimeView::DrawLabelledTick(TSurface& surface, int x, const TString& text) {
  const TSkinColors* colours = TSkinColors::Instance();
  const TColor colour = colours ? colours->mAutomation_Grid.Value() : TColor();
  const TRectT<int> rect = AbsoluteRect();
  if (x + 20 < rect.mWidth) {
    surface.DrawText({rect.mX + x + 3, mUpper ? rect.mY - 2 : rect.mY + 3}, text, colour, kFontRoleStandard);
  }
  const int length = rect.mHeight / 2 - 3;
  // The line touches the edge that faces the wave view. On a ruler 24 px high it is 9 px long and
  // starts at 15 in the upper ruler, ending at the bottom, or at 0 in the lower one.
  const int from = mUpper ? rect.mY + rect.mHeight - rect.mHeight / 2 + 3 : rect.mY;
  surface.DrawVerticalLine({rect.mX + x + kFrameMargin, from}, length, colour, 0.75f);
}

void TSampleEditorTimeView::DrawTick(TSurface& surface, int x) {
  const TSkinColors* colours = TSkinColors::Instance();
  const TColor colour = colours ? colours->mAutomation_Grid.Value() : TColor();
  const TRectT<int> rect = AbsoluteRect();
  const int length = rect.mHeight / 4;
  const int from = mUpper ? rect.mY + rect.mHeight - length : rect.mY;
  surface.DrawVerticalLine({rect.mX + x + kFrameMargin, from}, length, colour, 0.35f);
}
