#pragma once

// The conversions between logical (UI) units and pixels by a scale ratio: the pair (numerator,
// denominator) whose quotient is pixels per logical unit (the UI scale is (n, 8), n from 8 to
// 28, GraphPort.h). Integer arithmetic throughout, so that every window and view rounds alike:
// products wrap in 32 bits and divisions truncate towards zero.
//
//   UnscaleByRatio({10, 5}, {12, 8})   (15, 7)   logical units to pixels
//   ScaleByRatio({15, 7}, {12, 8})     (10, 4)   pixels to logical units

#include "base/values/Decibels.h"
#include "base/values/Point.h"

// The coordinate a zero divisor gives.
inline constexpr int kUnscalableCoordinate = 2147483647;

// (x · denominator / numerator, y · denominator / numerator); a numerator of 0 gives
// kUnscalableCoordinate in both coordinates.
TPointT<int> ScaleByRatio(const TPointT<int>& point, const TRatio& ratio);
// (x · numerator / denominator, y · numerator / denominator); a denominator of 0 gives
// kUnscalableCoordinate in both coordinates.
TPointT<int> UnscaleByRatio(const TPointT<int>& point, const TRatio& ratio);
