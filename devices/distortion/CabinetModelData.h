#pragma once

// The built-in data of the "Cabinet Simulator": 18 loudspeaker cabinet responses recorded at
// 44100 Hz, each peak-normalised (largest magnitude 0.95 .. 1.0) and with the gain factor its
// output is scaled by, and the preamp's transfer curve, 1668 points falling monotonically
// from 0.277 through exactly 0 at index 566 to -0.609.
//
// CabinetModelData.cpp is written by resources/cabinets/generate_cabinet_models.py. Constant:
// any thread.

inline constexpr int kCabinetModelCount = 18;
inline constexpr int kPreampTransferCurveLength = 1668;
// Where a zero input lands on the curve.
inline constexpr int kPreampTransferCurveZero = 566;

struct TCabinetModel {
  const char16_t* mName;
  const float* mSamples;
  int mCount;
  int mSampleRate;
  float mGain;
};

extern const TCabinetModel CabinetModels[kCabinetModelCount];
extern const double PreampTransferCurve[kPreampTransferCurveLength];
