#pragma once

// One topology-preserving one-pole stage as the ladder-type models chain them: with the stage
// gain G = g / (1 + g), a = (v - z) G, the low-pass output is z + a, the high-pass output
// v - (z + a), and the state moves to z + 2a. Written for any lane type as the clips are
// (VAFilterMath.h): double, or both channels in a TVADoublePair.

template <class V>
struct TVAOnePoleOutputsOf {
  V mLowPass;
  V mHighPass;
};
using TVAOnePoleOutputs = TVAOnePoleOutputsOf<double>;

template <class V>
inline TVAOnePoleOutputsOf<V> StepVAOnePole(V& z, V v, double stageGain) {
  const V a = (v - z) * stageGain;
  const V lowPass = z + a;
  z = z + 2.0 * a;
  return {lowPass, v - lowPass};
}
