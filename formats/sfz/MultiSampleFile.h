#pragma once

// TMultiSampleFile: an instrument described as a list of samples, each with its key and
// velocity zone and a few playback settings, independent of the file format that holds it.
// The importer turns the records into samples and keyzones; the exporter builds them from an
// instrument and writes them; renaming an instrument's sample folder reads and rewrites them.
//
// Reading fills the list in file order and then resolves the sample paths against the
// multi-sample file's folder (ResolvePaths). Sample files that do not exist stay in the list:
// the importer reports them.
//
// A multi-sample file belongs to one thread at a time.

#include "base/core/Ptr.h"
#include "base/core/ReferenceCountable.h"
#include "base/text/String.h"

#include <vector>

class TMultiSampleFile : public TReferenceCountable {
public:
  // How the samples of one zone sound.
  static constexpr int kOverlapAll = 0;     // all together
  static constexpr int kOverlapCycle = 1;   // one after the other, note by note
  static constexpr int kOverlapRandom = 2;  // one picked at random

  // Loop modes of the records.
  static constexpr int kLoopUnset = -1;
  static constexpr int kLoopOff = 0;
  static constexpr int kLoopOneShot = 1;
  static constexpr int kLoopContinuous = 2;
  static constexpr int kLoopSustain = 3;

  // One sample and how it is played.
  class TSampleFile : public TReferenceCountable {
  public:
    TString mName;
    TString mPath;
    int mLoopMode = kLoopOff;
    int mLoopStart = 0;  // frames
    int mLoopEnd = 0;    // frames
    float mVolume = 0;   // dB
    float mPanning = 0;  // -100 .. 100
    int mTranspose = 0;  // semitones
    int mFineTune = 0;   // cents
    bool mReleaseTrigger = false;
    int mBaseNote = 60;  // the key at which the sample plays unshifted
    int mLowKey = 0;
    int mHighKey = 127;
    int mLowVelocity = 0;
    int mHighVelocity = 127;
    int mKeyTracking = 100;         // cents per key
    float mVelocityTracking = 100;  // percent
    int mInterpolation = 2;         // 0 none, 1 linear, 2 cubic, 3 sinc
    bool mOversampling = false;
    bool mAutoFade = false;
    bool mAutoSeek = false;
    int mMuteGroup = -1;  // none when negative
    int mBeatSync = -1;   // none when negative
  };
  using TSampleFiles = std::vector<TPtr<TSampleFile>>;

  explicit TMultiSampleFile(const TString& path);
  ~TMultiSampleFile() override;

  const TString& Path() const { return mPath; }
  int OverlappingMode() const { return mOverlappingMode; }
  void SetOverlappingMode(int mode) { mOverlappingMode = mode; }
  TSampleFiles SampleFiles() const { return mSampleFiles; }
  void SetSampleFiles(const TSampleFiles& sampleFiles) { mSampleFiles = sampleFiles; }

  // Empties the list and reads the file. A failure after some records were read is shown as
  // a warning (caption "$MProductString") and the records read so far are kept; a failure
  // before the first record passes on as TReadableException. Then ResolvePaths.
  void Load();

  // Drops records without a path; a relative path that names no existing file is taken
  // relative to this file's folder; records without a name are named after their file
  // (without folder and extension).
  void ResolvePaths();

  // The format's own reading and writing; both throw TReadableException. Writers set the
  // overlapping mode and the list first.
  virtual void Read() = 0;
  virtual void Write() = 0;

protected:
  TString mPath;
  int mOverlappingMode = kOverlapAll;
  TSampleFiles mSampleFiles;
};
