#pragma once

// Evaluation of a flat, time-sorted copy of an envelope's points, for the audio side (pattern
// automation, meta devices), which never reads the envelope document. Times are envelope steps
// (1/256 line for pattern automation); play modes 0 "Points", 1 "Lines", 2 "Curves". Pure
// functions: they read the points and write only their results; no allocation.

#include "document/EnvelopePoint.h"

#include <cstddef>
#include <cstdint>

// The bend of a Lines segment at t in 0..1: t itself for curvature 0; t^(16 c^k + 1) for c > 0
// and 1 - (1 - t)^(16 (-c)^k + 1) for c < 0, k = e / 2.
double BendEnvelopeCurve(double t, double curvature);

// The cubic Hermite segment from p0 to p1 with the slopes m0 and m1 (per step, used as they
// are) at t, limited to 0..1.
float HermiteInterpolate(double t, double p0, double p1, double m0, double m1);

// The envelope's value at step + fraction (the next step is the key when the fraction is above
// 0); -1 where it gives none: without points, and for a single point at or beyond the end
// time. Before the first point its value; after the last point, or where the next point lies
// at or beyond the end time, the value of the point before.
float EvaluateEnvelope(const TEnvelopePoint* points, std::size_t count, int endTime, int playMode, int step,
                       float fraction);

// The point in force at the time: the first point at or before its own time, else the point at
// the time or the last one before it. -1 (and point time -1) without points.
float EnvelopeValueAtTime(const TEnvelopePoint* points, std::size_t count, int time, int* pointTime);
