#pragma once

// TSamplePeakColumns: the cache the sample waveform views draw from, one int16 minimum and
// maximum per pixel column and channel (channels 0 and 1), so that a paint never reads sample
// frames: the wave view draws each column as a band from a minimum to a maximum at every zoom.
// Short columns are measured on the frames, long ones on the sample's 256-frame overview
// (TSample::GetMinMax). Also what the waveform views share besides: the number of
// device pixels under a stretch of the window, and the playing voices of a sample. GUI thread.

#include "model/hooks/Door.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class TEnginePlayPositions;
class TSample;

// A playing voice of a sample: its frame and channel (0 left only, 1 right only, anything
// else both).
struct TSampleVoicePosition {
  int32_t mFrame = 0;
  float mChannel = 0.5f;
  bool operator==(const TSampleVoicePosition&) const = default;
};

class TSamplePeakColumns {
public:
  // Zeroed columns, the storage shrunk to fit.
  void Resize(int columns);
  void Clear();
  void ClearChannel(int channel);
  int Count() const { return static_cast<int>(mMinimum[0].size()); }
  int16_t Minimum(int channel, int column) const { return mMinimum[channel & 1][size_t(column)]; }
  int16_t Maximum(int channel, int column) const { return mMaximum[channel & 1][size_t(column)]; }

  // Recomputes the channel's columns whose frames touch [from, to] (from −1: all of them);
  // column j starts at firstFrame + int(j × framesPerColumn). A column that reaches the end of
  // the data stops at its last frame.
  void Rebuild(const TSample& sample, int channel, int64_t firstFrame, double framesPerColumn, int from, int to);
  // The peaks of drawn column `column` of `width`: the cache's columns under it, combined (the
  // cache holds one column per device pixel, which differ from drawn ones at other UI scales).
  void DrawnColumn(int channel, int column, int width, int& minimum, int& maximum) const;
  // The bands the wave view draws in the first `columns` drawn columns of `width`, into the
  // caller's arrays (resized to `columns`): each column's own peaks while the wave is resolved,
  // and the joined peaks of the three columns around it (moved inside the row at its ends)
  // where the wave turns at least twice among them. There each column holds only part of a
  // cycle, and its own peaks alone would leave columns that reach only one peak, or the
  // centre, inside what is one solid band of up and down.
  void DrawnBands(int channel, int columns, int width, std::vector<int>& minima, std::vector<int>& maxima) const;

private:
  std::array<std::vector<int16_t>, 2> mMinimum;
  std::array<std::vector<int16_t>, 2> mMaximum;
  // DrawnBands' scratch, kept between paints: the drawn columns' own peaks and their turns.
  mutable std::vector<int> mLows;
  mutable std::vector<int> mHighs;
  mutable std::vector<int> mTurns;
};

// The device pixels of the window's columns [left, left + width) at the UI scale.
int DevicePixelColumns(int left, int width);
// The voices of the sample in the playing song of the engine behind the door, appended.
void PlayingSongVoicePositions(const TDoor<TEnginePlayPositions>& playPositions, const TSample& sample,
                               std::vector<TSampleVoicePosition>& positions);
