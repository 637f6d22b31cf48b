/*
 * Defines the one factor the process shares and checks at build time that reading it takes no
 * lock.
 */
#include "dsp/audio/RampRateFactor.h"

std::atomic<float> gRampRateFactor{1.0f};

static_assert(std::atomic<float>::is_always_lock_free, "the factor is read on the audio thread");
