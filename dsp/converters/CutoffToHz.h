#pragma once

// The cutoff law of the first two filter generations: a cutoff value 0 .. 127 as a frequency,
// (x × 0.00787401574802)^1.7 × 18000 + 20 Hz (20 Hz at 0, 18020 Hz at 127). The factor is a
// shade below 1/127. Computed in double precision and rounded to float; not clamped, so values
// outside 0 .. 127 follow the curve (negative ones give NaN). A pure function: safe on every
// thread, the audio thread included.
float CutoffToHz(float cutoff);
