#pragma once

// TLinkwitzRileyBands: what the Linkwitz-Riley crossovers share, the running of the bands. Each
// channel has a low and a high band; a band is a chain of kStages biquads in transposed direct
// form II, stage i taking the band's section i % kSections (a section applied twice gives the
// Linkwitz-Riley characteristic). Coefficients and states are doubles; each biquad's output is
// rounded to float before it enters the next one. The subclass designs the sections.
//
// A plain object used on its owner's processing thread; nothing allocates.

template <int kSections, int kStages>
class TLinkwitzRileyBands {
public:
  // Every frame of the inputs into the four outputs (which may not alias the inputs).
  void Process(const float* inLeft, const float* inRight, float* lowLeft, float* lowRight, float* highLeft,
               float* highRight, int frames) {
    for (int frame = 0; frame < frames; ++frame) {
      const float left = inLeft[frame];
      const float right = inRight[frame];
      lowLeft[frame] = RunBand(mSections[0], mStates[0][0], left);
      highLeft[frame] = RunBand(mSections[1], mStates[1][0], left);
      lowRight[frame] = RunBand(mSections[0], mStates[0][1], right);
      highRight[frame] = RunBand(mSections[1], mStates[1][1], right);
    }
  }

  // States to zero; coefficients stay.
  void Reset() {
    for (auto& band : mStates) {
      for (TBandState& state : band) {
        state = TBandState();
      }
    }
  }

protected:
  struct TBiquad {
    double mB0 = 0.0;
    double mB1 = 0.0;
    double mB2 = 0.0;
    double mA1 = 0.0;
    double mA2 = 0.0;
  };

  // [band][section]: band 0 low pass, 1 high pass.
  TBiquad mSections[2][kSections];

private:
  struct TBandState {
    double mS1[kStages] = {};
    double mS2[kStages] = {};
  };

  static float RunBand(const TBiquad* sections, TBandState& state, float input) {
    float sample = input;
    for (int stage = 0; stage < kStages; ++stage) {
      const TBiquad& biquad = sections[stage % kSections];
      const double x = sample;
      const double y = biquad.mB0 * x + state.mS1[stage];
      state.mS1[stage] = biquad.mB1 * x - biquad.mA1 * y + state.mS2[stage];
      state.mS2[stage] = biquad.mB2 * x - biquad.mA2 * y;
      sample = static_cast<float>(y);
    }
    return sample;
  }

  // [band][channel].
  TBandState mStates[2][2];
};
