#pragma once

// TSpectrumFrame: one analysed frame of the onset analysis (OnsetAnalyzer.h), as the
// detector (OnsetDetector.h) reads it. The transform's bin 0 appears twice, signed as
// mFirstReal / mFirstImag and as the magnitude of mBins[0]; the frame's last two bins below and
// at the Nyquist frequency are left out, so a frame of N samples has N/2 - 1 bins.

#include <vector>

struct TSpectrumBin {
  float mMagnitude = 0.0f;
  float mPhase = 0.0f;  // radians, (-pi, pi]
};

struct TSpectrumFrame {
  float mFirstReal = 0.0f;
  float mFirstImag = 0.0f;
  std::vector<TSpectrumBin> mBins;
};
