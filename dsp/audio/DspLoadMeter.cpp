#include "dsp/audio/DspLoadMeter.h"

#include "dsp/DspRounding.h"
#include "dsp/audio/MeanOfFloats.h"

TDspLoadMeter::TDspLoadMeter() : mLoadHistory(kHistorySize) {
  for (std::atomic<float>& entry : mLoadHistory) {
    entry.store(0.0f, std::memory_order_relaxed);
  }
}

void TDspLoadMeter::Start() { mStopwatch.Restart(); }

void TDspLoadMeter::Stop(int frames, int sampleRate, float extraMilliseconds) {
  if (frames <= 0) {
    return;
  }
  const float elapsed = mStopwatch.ElapsedMilliseconds() + extraMilliseconds;
  // The elapsed time over the block's duration (frames / sampleRate seconds): the
  // microseconds in single precision, the rate factor and its product in double, the
  // division by the frames in single precision.
  const double microseconds = elapsed * 1000.0f;
  const float scaled = static_cast<float>(microseconds * (static_cast<double>(sampleRate) * 1e-6));
  const float load = scaled / static_cast<float>(frames);
  // Written so that NaN is kept as 4.0 as well.
  const float kept = load <= 4.0f ? load : 4.0f;
  mLoadHistory[mWritePosition].store(kept, std::memory_order_relaxed);
  mWritePosition = mWritePosition + 1 == kHistorySize ? 0 : mWritePosition + 1;
}

float TDspLoadMeter::TypicalLoad() const {
  const float bound = 4.0f * MeanOfFloats(mLoadHistory.data(), kHistorySize);
  float sum = 0.0f;
  int count = 0;
  for (int index = 0; index < kHistorySize; ++index) {
    const float load = mLoadHistory[index].load(std::memory_order_relaxed);
    if (load <= bound) {
      sum += load;
      ++count;
    }
  }
  return count > 0 ? sum / static_cast<float>(count) : 0.0f;
}

float TDspLoadMeter::GetLoadPercent(float quantum) const {
  const float mean = MeanOfFloats(mLoadHistory.data(), kHistorySize);
  const float percent = mean * 100.0f;
  double shown = percent;
  if (quantum != 0.0f) {
    // The quotient is formed from the two single-precision values in single precision: in
    // double, a whole multiple such as 50.0 / 0.1f would fall just short (0.1f lies above
    // 0.1) and be cut down a whole quantum.
    shown = static_cast<double>(TruncateToInt(percent / quantum)) * static_cast<double>(quantum);
  }
  const float result = static_cast<float>(shown);
  if (result > 99.9f) {
    return 99.9f;
  }
  return result > 0.0f ? result : 0.0f;
}

void TDspLoadMeter::Reset() {
  for (std::atomic<float>& entry : mLoadHistory) {
    entry.store(0.0f, std::memory_order_relaxed);
  }
}
