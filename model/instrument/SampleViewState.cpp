// A sample's view state (display range, zoom, selection, selected channel), its loop clamping,
// and the calculations on its data: zero crossings and beat sync.

#include "model/instrument/Sample.h"
#include "model/instrument/SampleBuffers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// The beats a loop of that many seconds counts at the tempo: 2 or 4 below four beats, else
// the first of 8, 16 and 32 that is longer; 0 when shorter than a beat or not below 32 beats.
int SampleLoopLengthInBeats(double tempo, double seconds) {
  const double beat = 60.0 / tempo;
  if (seconds < beat) {
    return 0;
  }
  // At tempo 80 a beat lasts 0.75 s, so 1.4 s gives 2 beats and 1.5 s already gives 4.
  if (seconds < 4.0 * beat) {
    return seconds < 2.0 * beat ? 2 : 4;
  }
  for (const int beats : {8, 16, 32}) {
    // The comparison is strict, so a length of exactly 8 beats moves on to 16, and exactly 32
    // beats falls through to 0.
    if (static_cast<double>(beats) * beat > seconds) {
      return beats;
    }
  }
  return 0;
}

// An exact zero counts by itself; otherwise the sign has to flip between j and j + 1, which reads
// the sample after j.
bool IsSampleZeroCrossingAt(const float* x, int j) {
  return x[j] == 0.0f || (x[j] < 0.0f && x[j + 1] > 0.0f) || (x[j] > 0.0f && x[j + 1] < 0.0f);
}

}  // namespace

unsigned TSample::BufferFrames() const { return mpBuffer->NumberOfFrames(); }

void TSample::NotifyDisplay(int code) {
  // While a batch is open the single setters stay silent; the method that opened it sends one pair
  // straight through mDisplayChanged.
  if (!mBatchingDisplay) {
    mDisplayChanged.Notify(code);
  }
}

void TSample::NotifySelection(int code) { mSelectionChanged.Notify(code); }

void TSample::SetDisplayStart(int start) {
  const int frames = static_cast<int>(BufferFrames());
  // The last allowed start still shows a full display length: 1000 frames with 300 shown stop at
  // 700. The inner max keeps the upper bound from going below 0, which std::clamp does not allow.
  const int limited = std::clamp(start, 0, std::max(0, frames - mDisplayLength.Value()));
  if (limited == mDisplayStart.Value()) {
    return;
  }
  NotifyDisplay(TObservable::kWillChange);
  mDisplayStart = limited;
  NotifyDisplay(TObservable::kDidChange);
}

void TSample::SetDisplayLength(int length) {
  const int frames = static_cast<int>(BufferFrames());
  // The length is at least 1 even for an empty buffer, and the start is not moved to fit;
  // SetDisplayRange and ClampDisplayAndSelection take care of both together.
  const int limited = std::clamp(length, 1, std::max(1, frames));
  if (limited == mDisplayLength.Value()) {
    return;
  }
  NotifyDisplay(TObservable::kWillChange);
  mDisplayLength = limited;
  NotifyDisplay(TObservable::kDidChange);
}

void TSample::SetDisplayRange(int start, int end) {
  const int length = end - start;
  if (start == mDisplayStart.Value() && length == mDisplayLength.Value()) {
    return;
  }
  // The earlier flag is put back at the end instead of false, so a batch opened further out stays
  // open.
  const bool wasBatching = mBatchingDisplay;
  mDisplayChanged.Notify(TObservable::kWillChange);
  mBatchingDisplay = true;
  // The order matters because the start is limited by the current length. Narrowing 0-1000 to
  // 600-800 in 1000 frames must set the length first, or the start would be held at 0. Widening
  // sets the start first, so that the longer length does not run past the end in between.
  if (length > mDisplayLength.Value()) {
    SetDisplayStart(start);
    SetDisplayLength(length);
  } else {
    SetDisplayLength(length);
    SetDisplayStart(start);
  }
  mBatchingDisplay = wasBatching;
  mDisplayChanged.Notify(TObservable::kDidChange);
}

void TSample::LimitSelection() {
  const int frames = static_cast<int>(BufferFrames());
  int start = mSelectionRangeStart.Value();
  int end = mSelectionRangeEnd.Value();
  // This turns a start of -1 into 0, so SetSelectionRange and ClampDisplayAndSelection test for
  // the -1 that means no selection before they call here. Both ends may equal the frame count.
  start = std::clamp(start, 0, frames);
  end = std::clamp(end, start, std::max(start, frames));
  mSelectionRangeStart = start;
  mSelectionRangeEnd = end;
}

void TSample::SetSelectionStart(int start) {
  NotifySelection(TObservable::kWillChange);
  // A start dragged past the end makes the ends trade places: 100-200 with a new start of 250
  // becomes 200-250.
  if (start > mSelectionRangeEnd.Value()) {
    const int oldEnd = mSelectionRangeEnd.Value();
    mSelectionRangeEnd = start;
    mSelectionRangeStart = oldEnd;
  } else {
    mSelectionRangeStart = start;
  }
  LimitSelection();
  NotifySelection(TObservable::kDidChange);
}

void TSample::SetSelectionEnd(int end) {
  NotifySelection(TObservable::kWillChange);
  // The mirror case: 100-200 with a new end of 50 becomes 50-100.
  if (end < mSelectionRangeStart.Value()) {
    const int oldStart = mSelectionRangeStart.Value();
    mSelectionRangeStart = end;
    mSelectionRangeEnd = oldStart;
  } else {
    mSelectionRangeEnd = end;
  }
  LimitSelection();
  NotifySelection(TObservable::kDidChange);
}

void TSample::SetSelectionRange(int start, int end) {
  NotifySelection(TObservable::kWillChange);
  mSelectionRangeStart = start;
  mSelectionRangeEnd = end;
  // A -1 at either end is stored as given, since limiting would turn it into a real position.
  if (start != -1 && end != -1) {
    LimitSelection();
  }
  NotifySelection(TObservable::kDidChange);
}

void TSample::SetSelectedChannel(int channel) {
  if (channel == mSelectedChannel.Value()) {
    return;
  }
  // The channel counts as part of the selection and shares its signal.
  NotifySelection(TObservable::kWillChange);
  mSelectedChannel.SetValue(channel);
  NotifySelection(TObservable::kDidChange);
}

void TSample::SetVZoomFactor(float factor) {
  NotifyDisplay(TObservable::kWillChange);
  mVZoomFactor = factor;
  NotifyDisplay(TObservable::kDidChange);
}

void TSample::ResetDisplayAndSelection() {
  const bool wasBatching = mBatchingDisplay;
  mDisplayChanged.Notify(TObservable::kWillChange);
  mBatchingDisplay = true;
  // Writes the values directly instead of through the setters, and one display pair covers the
  // zoom, selection and channel as well.
  mDisplayStart = 0;
  mDisplayLength = static_cast<int>(BufferFrames());
  mVZoomFactor = 1.0f;
  mSelectionRangeStart = -1;
  mSelectionRangeEnd = -1;
  mSelectedChannel.SetEnumValue(TAudioTypes::kChannelMixLeftAndRight);
  mBatchingDisplay = wasBatching;
  mDisplayChanged.Notify(TObservable::kDidChange);
}

void TSample::ClampDisplayAndSelection() {
  const int frames = static_cast<int>(BufferFrames());
  const bool wasBatching = mBatchingDisplay;
  mDisplayChanged.Notify(TObservable::kWillChange);
  mBatchingDisplay = true;
  const int length = std::clamp(mDisplayLength.Value(), 1, std::max(1, frames));
  mDisplayLength = length;
  int start = std::clamp(mDisplayStart.Value(), 0, std::max(0, frames - length));
  if (start + length > frames) {
    start = frames - length;
  }
  mDisplayStart = start;
  // Reversed ends are swapped before limiting, because LimitSelection would shrink 200-100 to the
  // empty 200-200.
  if (mSelectionRangeEnd.Value() < mSelectionRangeStart.Value()) {
    const int oldStart = mSelectionRangeStart.Value();
    mSelectionRangeStart = mSelectionRangeEnd.Value();
    mSelectionRangeEnd = oldStart;
  }
  if (mSelectionRangeStart.Value() != -1 && mSelectionRangeEnd.Value() != -1) {
    LimitSelection();
  }
  mBatchingDisplay = wasBatching;
  mDisplayChanged.Notify(TObservable::kDidChange);
}

void TSample::ClampLoopRange() {
  const unsigned frames = BufferFrames();
  // Without frames there is nothing to clamp against, and the stored loop points stay as they are.
  if (frames == 0) {
    return;
  }
  if (mLoopStart.Value() > frames) {
    mLoopStart = frames;
  }
  if (mLoopEnd.Value() == 0) {
    mLoopEnd = 1u;
  } else if (mLoopEnd.Value() > frames) {
    mLoopEnd = frames;
  }
  const unsigned start = mLoopStart.Value();
  const unsigned end = mLoopEnd.Value();
  // Runs after both points are limited: a start of 5 with an end of 0 has become 5 and 1 by now
  // and is swapped to 1 and 5.
  if (start > end) {
    mLoopStart = end;
    mLoopEnd = start;
  } else if (start == end) {
    if (start + 1u > frames) {
      mLoopStart = frames;
      mLoopEnd = frames;
    } else {
      // An empty loop grows by one frame: 500-500 becomes 500-501.
      mLoopEnd = start + 1u;
    }
  }
}

int TSample::FindZeroCrossing(int frame, int range) const {
  const int frames = static_cast<int>(BufferFrames());
  // Every selection other than the right channel alone searches channel 0, which also stands in
  // when channel 1 has no data.
  const unsigned channel = mSelectedChannel.Value() == TAudioTypes::kChannelMixRight ? 1u : 0u;
  const float* x = static_cast<const TBuffer&>(*mpBuffer).ChannelData(channel);
  if (!x) {
    x = static_cast<const TBuffer&>(*mpBuffer).ChannelData(0);
  }
  if (!x || frames < 2 || frame < 0 || frame >= frames) {
    return frame;
  }
  // Computed in 64 bits so that a very large range cannot overflow when added to or taken from the
  // frame.
  const int64_t low = std::clamp<int64_t>(static_cast<int64_t>(frame) - range, 0, frames - 2);
  const int64_t high = std::clamp<int64_t>(static_cast<int64_t>(frame) + range, 0, frames - 1);
  int backward = -1;
  for (int j = frame; j > 0 && j > low; --j) {
    if (IsSampleZeroCrossingAt(x, j)) {
      // The result is the frame after the crossing: with -0.2 at frame 10 and 0.3 at frame 11 it
      // is 11.
      backward = j + 1;
      break;
    }
  }
  int forward = -1;
  for (int i = frame; i < frames - 3 && i < high; ++i) {
    if (IsSampleZeroCrossingAt(x, i)) {
      forward = i + 1;
      break;
    }
  }
  if (backward >= 0 && forward >= 0) {
    // The nearer crossing wins and a tie goes forward: from frame 100, 96 and 104 give 104.
    return frame - backward >= forward - frame ? forward : backward;
  }
  if (forward >= 0) {
    return forward;
  }
  return backward >= 0 ? backward : frame;
}

int TSample::SuggestedBeatSyncLines(int linesPerBeat) const {
  const unsigned frames = BufferFrames();
  const int rate = mpBuffer->SampleRate();
  if (frames == 0 || rate <= 0) {
    return -1;
  }
  // Judged at a fixed tempo of 80, not the song's. 88200 frames at 44100 Hz last 2 s and count as
  // 4 beats, which makes 16 lines at 4 lines per beat.
  const int beats = SampleLoopLengthInBeats(80.0, static_cast<double>(frames) / rate);
  if (beats == 0) {
    return -1;
  }
  const auto lines = static_cast<int64_t>(std::trunc(static_cast<double>(linesPerBeat) * beats + 0.5));
  // Keeps the low 16 bits and reads them as signed.
  return static_cast<int16_t>(static_cast<uint16_t>(lines));
}

bool TSample::BeatSyncToTranspose(int frameLength, int engineRate, int& transpose, int& finetune) const {
  transpose = 0;
  finetune = 0;
  const unsigned frames = BufferFrames();
  if (frames == 0 || engineRate <= 0) {
    return false;
  }
  // The number of sample frames that would fill the synced lines at the sample's own rate. 64
  // lines of 1000 frames at equal rates give 64000.
  const double target = static_cast<double>(mBeatSyncLines.Value()) * frameLength * mpBuffer->SampleRate() /
                        static_cast<double>(engineRate);
  // Written as a negation so that a NaN is turned away along with zero and negative targets.
  if (!(target > 0.0)) {
    return false;
  }
  // The ratio in 32.32 fixed point, as the voices compute their pitch steps.
  const double ratio = std::trunc(static_cast<double>(frames) / target * 4294967296.0) / 4294967296.0;
  // A sample twice as long as its target has to play an octave up: 128000 frames over 64000 give
  // 12 semitones.
  const double semitones = 12.0 * std::log2(ratio);
  if (semitones >= 0.0 && semitones <= 120.0) {
    transpose = static_cast<int>(std::trunc(semitones));
    // Finetune counts in 128ths of a semitone: a ratio of 1.5 is about 7.02 semitones, so
    // transpose is 7 and finetune 2.
    finetune = static_cast<int>(std::trunc((semitones - std::floor(semitones)) * 128.0));
    return true;
  }
  if (semitones >= -120.0 && semitones < 0.0) {
    // Truncation goes towards zero, to the semitone above: a ratio of 0.75 is about -4.98
    // semitones, giving transpose -4 and finetune -125.
    transpose = static_cast<int>(std::trunc(semitones));
    // Finetune counts down from the semitone above; a whole number of semitones has none (a
    // full -128 would lower it by one more semitone).
    const double fraction = semitones - std::floor(semitones);
    finetune = fraction > 0.0 ? -static_cast<int>(std::trunc(128.0 - fraction * 128.0)) : 0;
    return true;
  }
  return false;
}
