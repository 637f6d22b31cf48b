#pragma once

// The sample rate the response graphs of the filter devices design at: the running engine's,
// 44100 while no engine runs. GUI thread.
double FilterResponseSampleRate();
