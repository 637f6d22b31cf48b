/*
 * Measures a sample into per-column extremes and reduces these again to the columns a view paints.
 * Resize sets the column count, Rebuild fills the cache through TSample::GetMinMax, and
 * DrawnColumn and DrawnBands only read it. Both channels keep vectors of the same length, which
 * lets Count() look at the first alone. Resize zeroes everything, so a Rebuild has to follow
 * before a waveform shows again.
 */
#include "views/sample_editor/SamplePeakColumns.h"

#include "app/graphics/port/GraphPort.h"
#include "model/hooks/EditorEngine.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"

#include <algorithm>
#include <climits>

void TSamplePeakColumns::Resize(int columns) {
  for (int channel = 0; channel < 2; ++channel) {
    mMinimum[channel].assign(size_t(std::max(0, columns)), 0);
    mMaximum[channel].assign(size_t(std::max(0, columns)), 0);
    mMinimum[channel].shrink_to_fit();
    mMaximum[channel].shrink_to_fit();
  }
}

void TSamplePeakColumns::Clear() {
  ClearChannel(0);
  ClearChannel(1);
}

// Masking with 1 keeps the index inside the two-element arrays, so 2 addresses channel 0. The
// column count stays as it is.
void TSamplePeakColumns::ClearChannel(int channel) {
  std::fill(mMinimum[channel & 1].begin(), mMinimum[channel & 1].end(), int16_t(0));
  std::fill(mMaximum[channel & 1].begin(), mMaximum[channel & 1].end(), int16_t(0));
}

void TSamplePeakColumns::Rebuild(const TSample& sample, int channel, int64_t firstFrame, double framesPerColumn,
                                 int from, int to) {
  const int64_t frames = sample.FrameCount();
  const int columns = Count();
  for (int column = 0; column < columns; ++column) {
    // Both edges come from the same formula, so neighbours meet without a gap and rounding never
    // adds up: from frame 0 at 2.5 frames per column, column 0 runs from 0 to 2 and column 1 from
    // 2 to 5.
    const int64_t start = firstFrame + int64_t(column * framesPerColumn);
    const int64_t end = firstFrame + int64_t((column + 1) * framesPerColumn);
    int64_t length = end - start;
    // start + length then lands on frames - 1: with 5 frames, the column from 2 to 5 gets length
    // 2.
    if (end >= frames) {
      length = frames - start - 1;
    }
    // The test is one column length wider on the right: at 80 frames per column, a change of [800,
    // 880] measures columns 9 to 12.
    if (from != -1 && !(start + length >= from && start - length <= to)) {
      continue;
    }
    short minimum = 0;
    short maximum = 0;
    sample.GetMinMax(minimum, maximum, channel, static_cast<int>(start), static_cast<int>(length));
    mMinimum[channel & 1][size_t(column)] = minimum;
    mMaximum[channel & 1][size_t(column)] = maximum;
  }
}

void TSamplePeakColumns::DrawnColumn(int channel, int column, int width, int& minimum, int& maximum) const {
  const int columns = Count();
  const std::vector<int16_t>& lows = mMinimum[channel & 1];
  const std::vector<int16_t>& highs = mMaximum[channel & 1];
  if (columns == width) {
    minimum = lows[size_t(column)];
    maximum = highs[size_t(column)];
    return;
  }
  // With 300 cached columns for a width of 200, drawn column 1 combines cached columns 1 and 2.
  // With 100 for 200, drawn columns 2 and 3 both read cached column 1, because last is kept at
  // least one past first.
  const int first = static_cast<int>(int64_t(column) * columns / width);
  const int last = std::max(first + 1, static_cast<int>(int64_t(column + 1) * columns / width));
  minimum = INT32_MAX;
  maximum = INT32_MIN;
  for (int index = first; index < std::min(last, columns); ++index) {
    minimum = std::min<int>(minimum, lows[size_t(index)]);
    maximum = std::max<int>(maximum, highs[size_t(index)]);
  }
  // The start values survive only if no cached column was read, as with an empty cache; the result
  // is then a flat line at zero.
  if (minimum > maximum) {
    minimum = maximum = 0;
  }
}

void TSamplePeakColumns::DrawnBands(int channel, int columns, int width, std::vector<int>& minima,
                                    std::vector<int>& maxima) const {
  columns = std::max(columns, 0);
  // The columns' own peaks first, kept in `lows` and `highs` while the bands go out.
  mLows.resize(size_t(columns));
  mHighs.resize(size_t(columns));
  for (int column = 0; column < columns; ++column) {
    DrawnColumn(channel, column, width, mLows[size_t(column)], mHighs[size_t(column)]);
  }
  // The joins below read mLows and mHighs but write to these copies, so a widened band never
  // spreads into the next column's.
  minima = mLows;
  maxima = mHighs;
  if (columns < 3) {
    return;
  }
  // A column turns where its minimum lies below both neighbours' or its maximum above both (a
  // peak that two columns share, through the frame between them, counts at the first); the
  // row's end columns, with one neighbour, never count.
  mTurns.assign(size_t(columns), 0);
  for (size_t at = 1; at + 1 < size_t(columns); ++at) {
    mTurns[at] = int(mLows[at] < mLows[at - 1] && mLows[at] <= mLows[at + 1]) +
                 int(mHighs[at] > mHighs[at - 1] && mHighs[at] >= mHighs[at + 1]);
  }
  for (int column = 0; column < columns; ++column) {
    // With 5 columns, column 0 looks at 0 to 2 and column 4 at 2 to 4. Rows under three columns
    // have returned above, as the upper bound here would be negative.
    const size_t first = size_t(std::clamp(column - 1, 0, columns - 3));
    if (mTurns[first] + mTurns[first + 1] + mTurns[first + 2] < 2) {
      continue;
    }
    for (size_t each = first; each < first + 3; ++each) {
      minima[size_t(column)] = std::min(minima[size_t(column)], mLows[each]);
      maxima[size_t(column)] = std::max(maxima[size_t(column)], mHighs[each]);
    }
  }
}

int DevicePixelColumns(int left, int width) {
  width = std::max(0, width);
  if (TGraphPort* port = TGraphPort::Instance()) {
    const TRatio scale = port->GetUIScaleFactor();
    if (scale.mDenominator > 0 && scale.mNumerator > 0) {
      // Each edge is scaled and rounded by itself, so adjoining stretches add up exactly. At 3/2,
      // one pixel at left 0 gives 1 - 0 = 1 column and one at left 1 gives 3 - 1 = 2.
      return static_cast<int>(int64_t(left + width) * scale.mNumerator / scale.mDenominator -
                              int64_t(left) * scale.mNumerator / scale.mDenominator);
    }
  }
  return width;
}

void PlayingSongVoicePositions(const TDoor<TEnginePlayPositions>& playPositions, const TSample& sample,
                               std::vector<TSampleVoicePosition>& positions) {
  const TEnginePlayPositions* engine = playPositions.Open();
  const TKorvaneInstrument* instrument = sample.GetInstrument();
  // Without an engine behind the door or an instrument around the sample, the caller's list stays
  // as it came.
  if (!engine || !instrument) {
    return;
  }
  std::vector<TEnginePlayPositions::TSamplePlayPosition> playing;
  engine->SamplePlayPositions(instrument->InstrumentIndex(), sample.SampleIndex(), playing);
  for (const TEnginePlayPositions::TSamplePlayPosition& position : playing) {
    positions.push_back({position.mFrame, position.mChannel});
  }
}
