#pragma once

// TTimerResolutionRequest: asks, for the scope's lifetime, that timed waits of this process
// wake with at least the given precision (the GUI frame loop asks for 5 ms around its wait,
// the MIDI server thread for 1 ms).
//
// Linux has no process-wide timer period to raise: sleeps and timed waits already run on
// high-resolution timers. The request therefore only settles the period it stands for (the
// finer of the requested one and the system's finest, in whole milliseconds) and begins and
// ends nothing. A period below 1 ms cannot be stood for and is refused as on other systems.

class TTimerResolutionRequest {
public:
  explicit TTimerResolutionRequest(int periodMilliseconds);
  ~TTimerResolutionRequest() = default;
  TTimerResolutionRequest(const TTimerResolutionRequest&) = delete;
  TTimerResolutionRequest& operator=(const TTimerResolutionRequest&) = delete;

  // The period in force, or -1 when the request was refused.
  int PeriodMilliseconds() const { return mPeriod; }

  // The finest timer period of the system in whole milliseconds (at least 1).
  static int SystemMinimumPeriod();

private:
  int mPeriod = -1;
};

// The names it also goes by, so that a search under either finds it.
using TScopedTimerResolution = TTimerResolutionRequest;
using TTimerResolution = TTimerResolutionRequest;
