#pragma once

// What the plug-in hosting asks of the display, which the graphics layer above it answers: the
// DPI awareness mode chosen for the process and the screen scale (a ratio in eighths). The
// application installs the queries at start-up; without them the process counts as DPI
// unaware (0) at a scale of 8/8.
//
// Threads: installed before plug-ins are opened; read on the GUI thread.

struct TPluginDisplayQueries {
  // 0 unaware, 1 system aware, 2 per-monitor aware.
  int (*mProcessDpiAwarenessMode)() = nullptr;
  void (*mScreenScaleStep)(int& numerator, int& denominator) = nullptr;
};

void SetPluginDisplayQueries(const TPluginDisplayQueries& queries);
int PluginProcessDpiAwarenessMode();
// The screen scale as a factor (1.0 at 8/8).
double PluginScreenScale();
