#pragma once

// TVoiceFilterBank: the filter of one sample voice. It holds exactly one filter bank of the
// modulation set's generation inline (a variant: version 1, 2 or 3; a new holder has a version
// 3 bank), so a version change allocates nothing. Cutoff, resonance and drive (0..127) come from
// the voice's three ramps; versions 1 and 2 have no drive.
//
// A block is filtered with constant parameters when no follower acts and no ramp would move,
// else with the banks' ramped block processing; with an acting follower of the compatibility
// device every sample shifts cutoff or resonance by the follower level, which tracks the
// voice's own signal (rising by 1 / (attack × 10) per sample above it, falling by
// 1 / (release × 100) below it, never under 100 for cutoff and 10 for resonance).
//
// Thread: the one rendering the voice. Nothing allocates.

#include "dsp/audio/Rampable.h"
#include "dsp/filters/FilterBank3.h"
#include "dsp/filters/legacy/FilterBank1.h"
#include "dsp/filters/legacy/FilterBank2.h"

#include <variant>

class TPlayerSampleCompatibilityModulationDevice;

class TVoiceFilterBank {
public:
  // A compatibility device's follower for one parameter and the processor's level it moves.
  struct TFollower {
    TPlayerSampleCompatibilityModulationDevice* mpDevice = nullptr;
    float* mpLevel = nullptr;
    bool mNoDisplay = false;
    // Counts when the device is active and its follower switched on.
    bool Acts() const;
  };
  struct TRamps {
    TRampable<float>& mCutoff;
    TRampable<float>& mResonance;
    TRampable<float>& mDrive;
  };

  TVoiceFilterBank() = default;
  TVoiceFilterBank(const TVoiceFilterBank& other) = default;
  TVoiceFilterBank& operator=(const TVoiceFilterBank& other);

  // 1, 2 or 3.
  int Version() const { return static_cast<int>(mBank.index()) + 1; }
  // A fresh bank unless the held one has that version; 1 and 2 select their generations, any
  // other value version 3.
  void SelectVersion(int version);
  void SetType(int type, int sampleRate);
  void Clear();
  // Versions 1 and 2: the right filter continues from the left one's state (a mono block).
  void CopyLeftStateToRight();

  void ProcessMono(const TFollower& cutoff, const TFollower& resonance, const TRamps& ramps, float* samples,
                   int frames);
  void ProcessStereo(const TFollower& cutoff, const TFollower& resonance, const TRamps& ramps, float* left,
                     float* right, int frames);

  // The left (or only) and right filters of versions 1 and 2; null for other versions.
  const TFilterBank1* Bank1(int channel) const;
  const TFilterBank2* Bank2(int channel) const;
  const TFilterBank3* Bank3() const { return std::get_if<TFilterBank3>(&mBank); }
  TFilterBank3* MutableBank3() { return std::get_if<TFilterBank3>(&mBank); }

private:
  template <class TBank>
  struct TPair {
    TBank mLeft;
    TBank mRight;
  };

  void ProcessWithFollowers(const TFollower& cutoff, const TFollower& resonance, const TRamps& ramps, float* left,
                            float* right, int frames);

  std::variant<TPair<TFilterBank1>, TPair<TFilterBank2>, TFilterBank3> mBank{std::in_place_index<2>};
};
