#pragma once

// One topology-preserving one-pole stage as the ladder-type models chain them: with the stage
// gain G = g / (1 + g), a = (v - z) G, the low-pass output is z + a, the high-pass output
// v - (z + a), and the state moves to z + 2a.

struct TVAOnePoleOutputs {
  double mLowPass;
  double mHighPass;
};

inline TVAOnePoleOutputs StepVAOnePole(double& z, double v, double stageGain) {
  const double a = (v - z) * stageGain;
  const double lowPass = z + a;
  z = z + 2.0 * a;
  return {lowPass, v - lowPass};
}
