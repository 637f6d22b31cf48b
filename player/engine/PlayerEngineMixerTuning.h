#pragma once

// The process-wide tuning of when the engine mixer's slaves are worth their handover, shared by
// the mixer's sources: defined with its defaults in PlayerEngineMixer.cpp, changed through
// TPlayerEngineMixer's setters, read by the plans and the handover (PlayerEngineMixerHandOver.cpp).

#include <atomic>

extern std::atomic<float> gMixerLeastSlaveWork;
extern std::atomic<float> gMixerLeastSlaveGain;
extern std::atomic<float> gMixerClearSlaveWorkFactor;
