// The in-place range operations of the sample processor: each changes the values of the
// selected sample inside its selection, on its selected channels, in one pass (DC adjust: 50),
// without changing the length, channels or rate. Values stay at the ±32768 scale and are
// clamped after every computation. The processor's flow around them takes the snapshots,
// quantises and rebuilds the overview.

#include "base/desktop/StatusMessages.h"
#include "base/text/Placeholders.h"
#include "dsp/DcBlocker.h"
#include "model/instrument/Sample.h"
#include "model/sample_editing/SampleProcessor.h"
#include "model/song/KorvaneSong.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>
#include <vector>

namespace {

constexpr int kDcAdjustPasses = 50;

float ClampValue(float value) { return std::clamp(value, -32768.0f, 32767.0f); }

void ShowOperationStatus(const char16_t* text, int severity = 0) {
  ShowStatusMessage(ExpandProductPlaceholders(TString(text)), severity);
}

// Shows the operation's text on entry and its closing text when it returns, also after a
// warning; an operation left by an exception is not reported as done. The status handler may
// throw, hence noexcept(false).
class TOperationStatus {
public:
  explicit TOperationStatus(const char16_t* text, const char16_t* done = u"Done.")
      : mDone(done), mExceptions(std::uncaught_exceptions()) {
    ShowOperationStatus(text);
  }
  ~TOperationStatus() noexcept(false) {
    if (std::uncaught_exceptions() == mExceptions) {
      ShowOperationStatus(mDone);
    }
  }
  TOperationStatus(const TOperationStatus&) = delete;
  TOperationStatus& operator=(const TOperationStatus&) = delete;

private:
  const char16_t* mDone;
  int mExceptions;
};

// The lowest and highest value of the frames, folded into the two given. Independent lanes
// let the comparisons of neighbouring values overlap instead of waiting for each other.
void PeakRange(const float* data, int64_t count, float& lowest, float& highest) {
  constexpr int kLanes = 8;
  float low[kLanes];
  float high[kLanes];
  std::fill(low, low + kLanes, lowest);
  std::fill(high, high + kLanes, highest);
  int64_t i = 0;
  for (; i + kLanes <= count; i += kLanes) {
    for (int lane = 0; lane < kLanes; ++lane) {
      low[lane] = std::min(low[lane], data[i + lane]);
      high[lane] = std::max(high[lane], data[i + lane]);
    }
  }
  for (; i < count; ++i) {
    low[0] = std::min(low[0], data[i]);
    high[0] = std::max(high[0], data[i]);
  }
  lowest = *std::min_element(low, low + kLanes);
  highest = *std::max_element(high, high + kLanes);
}

}  // namespace

TSampleProcessor::TTarget TSampleProcessor::Target() const {
  TTarget target;
  TSample* sample = mSong->GetSelectedSample();
  if (!sample) {
    return target;
  }
  target.mSample = sample;
  const int64_t frames = sample->FrameCount();
  const int64_t start = sample->mSelectionRangeStart.Value();
  const int64_t end = sample->mSelectionRangeEnd.Value();
  if (start >= 0 && end >= 0) {
    target.mStart = std::clamp<int64_t>(start, 0, frames);
    target.mEnd = std::clamp<int64_t>(end, target.mStart, frames);
  }
  const int channels = sample->ChannelCount();
  const int selected = int(sample->mSelectedChannel.Value());
  if (channels <= 0) {
    target.mLastChannel = -1;
  } else if (selected == 0 || selected == 1) {
    // The selection's channel comes from files: a right channel that is not there is the left.
    target.mFirstChannel = target.mLastChannel = std::min(selected, channels - 1);
  } else {
    target.mFirstChannel = 0;
    target.mLastChannel = channels - 1;
  }
  return target;
}

void TSampleProcessor::Reverse() {
  const TOperationStatus status(u"Reversing Sample...");
  const TTarget target = Target();
  for (int channel = target.mFirstChannel; channel <= target.mLastChannel; ++channel) {
    float* data = target.mSample->ChannelData(channel);
    std::reverse(data + target.mStart, data + target.mEnd);
  }
}

void TSampleProcessor::CrossReverse() {
  const TOperationStatus status(u"Cross Reversing Sample...");
  const TTarget target = Target();
  if (!target.mSample || target.mSample->ChannelCount() != 2) {
    ShowOperationStatus(u"Cross Reverse can only be applied to stereo samples.", 1);
    return;
  }
  float* left = target.mSample->ChannelData(0);
  float* right = target.mSample->ChannelData(1);
  const int64_t half = target.Length() / 2;
  for (int64_t k = 0; k < half; ++k) {
    std::swap(right[target.mStart + k], left[target.mEnd - 1 - k]);
  }
}

void TSampleProcessor::CrossFade() {
  const TOperationStatus status(u"XFading Sample...");
  const TTarget target = Target();
  for (int channel = target.mFirstChannel; channel <= target.mLastChannel; ++channel) {
    float* data = target.mSample->ChannelData(channel);
    // Every pair becomes its mean, so the selection ends up its own mirror image.
    for (int64_t j = target.mStart, k = target.mEnd - 1; j < k; ++j, --k) {
      const float mean = ClampValue((data[k] + data[j]) * 0.5f);
      data[j] = mean;
      data[k] = mean;
    }
  }
}

void TSampleProcessor::Normalize() {
  const TOperationStatus status(u"Normalizing Sample...");
  const TTarget target = Target();
  float lowest = 0.0f;
  float highest = 0.0f;
  for (int channel = target.mFirstChannel; channel <= target.mLastChannel; ++channel) {
    const float* data = target.mSample->ChannelData(channel);
    PeakRange(data + target.mStart, target.Length(), lowest, highest);
  }
  float factor = 0.0f;
  if (highest != 0.0f && lowest != 0.0f) {
    factor = std::min(32767.0f / highest, -32768.0f / lowest);
  } else if (highest != 0.0f) {
    factor = 32767.0f / highest;
  } else if (lowest != 0.0f) {
    factor = -32768.0f / lowest;
  }
  // Normalising never attenuates.
  if (factor <= 1.0f) {
    return;
  }
  for (int channel = target.mFirstChannel; channel <= target.mLastChannel; ++channel) {
    float* data = target.mSample->ChannelData(channel);
    for (int64_t i = target.mStart; i < target.mEnd; ++i) {
      data[i] = ClampValue(factor * data[i]);
    }
  }
}

void TSampleProcessor::DcAdjust() {
  const TOperationStatus status(u"DC-Adjusting Sample...");
  const TTarget target = Target();
  if (!target.mSample || target.Length() <= 0) {
    return;
  }
  // One 1 Hz blocker per channel; each pass goes on from the state the last one left, so the
  // passes act as one long filter run that settles the offset.
  const double rate = target.mSample->SampleRate();
  std::vector<TDcBlocker> blockers(static_cast<size_t>(target.mSample->ChannelCount()), TDcBlocker(rate));
  for (TDcBlocker& blocker : blockers) {
    blocker.SetCutoff(rate, 0);
  }
  for (int pass = 0; pass < kDcAdjustPasses; ++pass) {
    for (int channel = target.mFirstChannel; channel <= target.mLastChannel; ++channel) {
      float* data = target.mSample->ChannelData(channel) + target.mStart;
      blockers[static_cast<size_t>(channel)].Process(data, static_cast<int>(target.Length()));
      std::transform(data, data + target.Length(), data, ClampValue);
    }
  }
}

void TSampleProcessor::Fade(bool fadeIn, bool logarithmic) {
  const TOperationStatus status(u"Fading Sample...");
  const TTarget target = Target();
  const int64_t length = target.Length();
  const double m = length > 1 ? double(length) : 1.0;
  const auto gain = [&](int64_t k) {
    if (!logarithmic) {
      return fadeIn ? double(k + 1) / m : 1.0 - double(k) / m;
    }
    const double t = fadeIn ? double(k) / m + 1.0 / m : 1.0 - double(k) / m;
    // (20^t - 1) / 19: silent at t = 0, full at t = 1, rising like the ear hears loudness.
    return t == 0.0 ? 0.0 : std::exp(std::log(20.0) * t) / 19.0 - 0.05263157894736842;
  };
  for (int channel = target.mFirstChannel; channel <= target.mLastChannel; ++channel) {
    float* data = target.mSample->ChannelData(channel);
    for (int64_t k = 0; k < length; ++k) {
      float& value = data[target.mStart + k];
      value = ClampValue(static_cast<float>(double(value) * gain(k)));
    }
  }
}

void TSampleProcessor::FadeOut() { Fade(false, false); }

void TSampleProcessor::FadeOutLogarithmic() { Fade(false, true); }

void TSampleProcessor::FadeIn() { Fade(true, false); }

void TSampleProcessor::FadeInLogarithmic() { Fade(true, true); }

void TSampleProcessor::Smooth() {
  const TOperationStatus status(u"Smoothing Sample...", u"Done..");
  const TTarget target = Target();
  for (int channel = target.mFirstChannel; channel <= target.mLastChannel; ++channel) {
    float* data = target.mSample->ChannelData(channel);
    // In place and rising, so each mean takes in the one smoothed just before it; the ends
    // keep their values.
    for (int64_t i = target.mStart + 1; i < target.mEnd - 1; ++i) {
      data[i] = (data[i + 1] + data[i] + data[i - 1]) / 3.0f;
    }
  }
}

void TSampleProcessor::Mute() {
  const TOperationStatus status(u"Muting Sample...");
  const TTarget target = Target();
  for (int channel = target.mFirstChannel; channel <= target.mLastChannel; ++channel) {
    float* data = target.mSample->ChannelData(channel);
    std::fill(data + target.mStart, data + target.mEnd, 0.0f);
  }
}

void TSampleProcessor::Invert() {
  const TOperationStatus status(u"Inverting Sample...");
  const TTarget target = Target();
  for (int channel = target.mFirstChannel; channel <= target.mLastChannel; ++channel) {
    float* data = target.mSample->ChannelData(channel);
    std::transform(data + target.mStart, data + target.mEnd, data + target.mStart,
                   [](float value) { return ClampValue(-value); });
  }
}

void TSampleProcessor::SwapStereoChannels() {
  const TOperationStatus status(u"Swapping Stereo Channels...");
  const TTarget target = Target();
  if (!target.mSample || target.mSample->ChannelCount() != 2) {
    ShowOperationStatus(u"Swap Stereo Channels can only be applied to stereo samples.", 1);
    return;
  }
  float* left = target.mSample->ChannelData(0);
  std::swap_ranges(left + target.mStart, left + target.mEnd, target.mSample->ChannelData(1) + target.mStart);
}

void TSampleProcessor::CrossFadeLoop() {
  const TOperationStatus status(u"Cross Fade Looping Sample...");
  const TTarget target = Target();
  TSample* sample = target.mSample;
  const int64_t length = target.Length();
  // With room after the selection the loop sits in its middle third and the audio after the
  // loop end fades from the loop start into the tail; else the loop is the selection's second
  // half.
  const bool post = sample && target.mEnd < sample->FrameCount();
  if (!sample || length < (post ? 6 : 4)) {
    ShowOperationStatus(u"Selection is too short to cross fade loop.", 1);
    return;
  }
  const int64_t loopLength = post ? length / 3 : length / 2;
  const int64_t loopStart = post ? target.mStart + loopLength : target.mEnd - loopLength;
  const int64_t loopEnd = post ? target.mStart + 2 * loopLength : target.mEnd;
  const double step = 1.0 / double(std::max<int64_t>(loopLength - 1, 1));
  for (int channel = 0; channel < sample->ChannelCount(); ++channel) {
    float* data = sample->ChannelData(channel);
    for (int64_t j = 0; j < loopLength; ++j) {
      const float w = static_cast<float>(double(j) * step);
      data[loopStart + j] = ClampValue(w * data[target.mStart + j] + (1.0f - w) * data[loopStart + j]);
    }
    if (post) {
      for (int64_t j = 0; j < loopLength; ++j) {
        const float w = static_cast<float>(double(j) * step);
        data[loopEnd + j] = ClampValue((1.0f - w) * data[loopStart + j] + w * data[loopEnd + j]);
      }
    }
  }
  sample->mLoopMode.SetEnumValue(TAudioTypes::kLoopModeForward);
  sample->mLoopStart = static_cast<unsigned>(loopStart);
  sample->mLoopEnd = static_cast<unsigned>(loopEnd);
}
