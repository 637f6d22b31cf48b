#pragma once

// How envelopes are drawn between their points, shared by TEnvelope::ValueAt, the table the
// envelope editor draws and the LFO's custom waveform reads, and the audio side's readers of
// snapshots. Pure functions, safe on any thread; they allocate only the table they fill.

#include "document/EnvelopePoint.h"

#include <vector>

// The bend of a Lines segment: u itself for curve 0; u to the power 16 × c^(e/2) + 1 for a
// curve c > 0; the mirror image of that for c < 0.
double ApplyCurve(double fraction, double curve);

// The cubic Hermite segment from p0 to p1 with the tangents m0 and m1 at u in 0..1, in double
// precision, limited to 0..1.
float EvalHermite(double u, double p0, double p1, double m0, double m1);

// Turns the points of an envelope of `length` units into cells, each the largest value met in
// it, `resolution` cells for the whole length (-1: one per unit). The table covers the cells
// from the first point to the last point before the length, its first and last cells the
// values of those points; the result is the index of the table's first cell on the envelope's
// scale (-1 and the table untouched when there is nothing between them). Without points the
// table is emptied, with one it holds that point's value. Curves use centred tangents at every
// inner point, one-sided ones at the ends. A length below 1 counts as 1.
int RenderEnvelopeTable(const std::vector<TEnvelopePoint>& points, int length, int mode,
                        std::vector<float>& table, int resolution);
