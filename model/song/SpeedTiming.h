#pragma once

// Speed timing: songs of playback engine versions below 3 time their lines by ticks, each tick
// lasting 2.5 seconds divided by the tempo, instead of by lines per beat. Their lines per beat
// follow from the ticks per line: with mAdjustVstTempoWithTPL set, 24, 12 and 8 for 1, 2 and 3
// ticks per line and 4 for any other count; without it always 4.

inline int SpeedTimingLinesPerBeat(int ticksPerLine, bool adjustTempoWithTicksPerLine) {
  if (!adjustTempoWithTicksPerLine) {
    return 4;
  }
  switch (ticksPerLine) {
    case 1:
      return 24;
    case 2:
      return 12;
    case 3:
      return 8;
    default:
      return 4;
  }
}
