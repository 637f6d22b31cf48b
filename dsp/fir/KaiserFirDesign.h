#pragma once

// Linear-phase FIR band-passes (low-passes when the lower edge is 0) by the window method with
// a Kaiser window. The FIR oversamplers, the resampler's decimator and the linear-phase
// crossover design their fixed filters with it; it allocates nothing, so a design may also run
// on the audio thread.

// Kaiser's beta for a stop-band attenuation in dB: 0 below 21 dB, 0.1102 (A - 8.7) above
// 50 dB, 0.5842 (A - 21)^0.4 + 0.07886 (A - 21) between.
double KaiserBeta(double attenuationDb);

// The modified Bessel function of order 0 by its power series, summed while the last term
// added exceeds 1e-6 of the sum.
double BesselI0(double z);

// Writes the numTaps taps of a symmetric filter centred at M = (numTaps - 1) / 2: the ideal
// band-pass (sin(2 pi i highEdge / rate) - sin(2 pi i lowEdge / rate)) / (pi i), and
// 2 (highEdge - lowEdge) / rate at the centre, rounded to float, times the Kaiser window.
// Callers pass the rate 1.0 with edges as fractions of the rate, or the real rate with edges
// in Hz. Every design has an odd count; an even one writes only the first numTaps - 1 taps.
// A count of 0 or less writes nothing.
void DesignKaiserBandPass(float* taps, int numTaps, double sampleRate, double lowEdge, double highEdge,
                          double attenuationDb);
