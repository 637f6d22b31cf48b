#pragma once

// The phasers' cascade of first-order all-pass stages over one channel's sample, in the type the
// phaser keeps its stage states in (the first phaser float, the second double), so that each
// renders as it always has.
//
// Real time: no allocation.

template <class TSample>
TSample RunAllPassStages(TSample input, TSample coefficient, TSample* states, int count) {
  TSample y = input;
  for (int stage = 0; stage < count; ++stage) {
    TSample& state = states[stage];
    const TSample out = state - coefficient * y;
    state = out * coefficient + y;
    y = out;
  }
  return y;
}
