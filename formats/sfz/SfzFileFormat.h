#pragma once

// The sections of SFZ text: the control section and the sample regions, each a set of
// opcode values read from "name=value" entries.
//
// A region starts as a copy of the section it inherits from (the last "<group>", or
// "<global>" before any group), so that the opcodes of a group or of the global section reach
// only the regions opened after them. Opcode names and enumerated values compare ignoring
// case; integers read as "%d" and floats as "%g" do (leading white space skipped, trailing
// text ignored). Unknown opcodes and invalid values are ignored: the value stays as it was.

#include "base/core/ReferenceCountable.h"
#include "base/text/String.h"

class TSfzFileFormat {
public:
  // "trigger" values.
  static constexpr int kTriggerAttack = 0;
  static constexpr int kTriggerRelease = 1;
  static constexpr int kTriggerFirst = 2;
  static constexpr int kTriggerLegato = 3;

  // "loop_mode" values.
  static constexpr int kLoopNoLoop = 0;
  static constexpr int kLoopOneShot = 1;
  static constexpr int kLoopContinuous = 2;
  static constexpr int kLoopSustain = 3;
  static constexpr int kLoopUnset = 4;

  // "interpolation" values.
  static constexpr int kNoInterpolation = 0;
  static constexpr int kInterpolateLinear = 1;
  static constexpr int kInterpolateCubic = 2;
  static constexpr int kInterpolateSinc = 3;

  // "overlapping_mode" values.
  static constexpr int kOverlapAll = 0;
  static constexpr int kOverlapCycle = 1;
  static constexpr int kOverlapRandom = 2;

  class TControlRegion : public TReferenceCountable {
  public:
    // True when the entry's opcode is "default_path" or "overlapping_mode" and its value is
    // valid; the value is then stored.
    bool ParseOpcode(const TString& entry);

    TString mDefaultPath;
    int mOverlappingMode = kOverlapAll;
  };

  class TSampleRegion : public TReferenceCountable {
  public:
    TSampleRegion() = default;
    // A region inheriting every value of another.
    TSampleRegion(const TSampleRegion& other) = default;

    // True when the entry's opcode is known and its value valid; the value is then stored.
    bool ParseOpcode(const TString& entry);

    TString mSample;
    int mLoChan = 1;
    int mHiChan = 16;
    int mLoKey = 0;
    int mHiKey = 127;
    int mLoVel = 0;
    int mHiVel = 127;
    int mLoBend = -8192;
    int mHiBend = 8192;
    int mLoBpm = 0;
    int mHiBpm = 500;
    int mLoChanAft = 0;
    int mHiChanAft = 127;
    int mLoPolyAft = 0;
    int mHiPolyAft = 127;
    int mLoProg = 0;
    int mHiProg = 127;
    float mLoRand = 0;
    float mHiRand = 1;
    float mLoTimer = 0;
    float mHiTimer = 0;
    int mSeqLength = 0;
    int mSeqPosition = 0;
    float mVolume = 0;
    float mPan = 0;
    float mWidth = 0;
    float mPosition = 0;
    int mTranspose = 0;
    int mTune = 0;
    int mPitchKeyCenter = 60;
    float mAmpVelTrack = 100;
    int mPitchKeyTrack = 100;
    int mTrigger = kTriggerAttack;
    int mInterpolation = kInterpolateCubic;
    int mOversampling = 0;
    int mAutoFade = 0;
    int mAutoSeek = 0;
    int mMuteGroup = -1;
    int mBeatSync = -1;
    int mLoopMode = kLoopUnset;
    int mLoopStart = 0;
    int mLoopEnd = 0;
  };
};

// A key from an SFZ note value: an integer is the key number; otherwise a note name of a
// letter (c d e f g a b, either case), an optional '#' or 'b', and the octave, where c4 is
// 60, a#3 is 58 and c-1 is 0. False, with the key unchanged, for anything else.
bool ParseNote(const TString& text, int& key);
