#include "player/voices/PlayerTimeStretcher.h"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <cstddef>

TPlayerTimeStretcher::TPlayerTimeStretcher(int sampleRate, int options)
    : mpStretcher(std::make_unique<RubberBand::RubberBandStretcher>(static_cast<std::size_t>(std::max(sampleRate, 1)),
                                                                    2, options, 1.0, 1.0)) {}

TPlayerTimeStretcher::~TPlayerTimeStretcher() = default;
