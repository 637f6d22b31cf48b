/*
 * Checks how single pieces of SFZ text are parsed: note names, region opcodes and control opcodes.
 * Each "name=value" entry goes to ParseOpcode, which returns whether it was taken and stores the
 * value in the region it was called on. The tests look at both the return value and the fields,
 * because a refused entry must leave the earlier values in place. Whole files are not read here.
 */
#include "formats/sfz/SfzFileFormat.h"

#include "base/text/String.h"

#include "tests/formats/FormatsTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using TSampleRegion = TSfzFileFormat::TSampleRegion;
using TControlRegion = TSfzFileFormat::TControlRegion;

TEST(SfzFileFormat, NotesAreNumbersOrNames) {
  struct TCase {
    const char* mText;
    bool mIsNote;
    int mKey;
  };
  // Names follow 12 * (octave + 1) + semitone, so c4 is 60 and a#3 is 48 + 10 = 58. A leading b is
  // the note and a second one the flat: bb2 is 36 + 11 - 1 = 46. Numbers may have spaces around
  // them, but names may not, and -3 shows that no key range is applied. The huge octaves must be
  // refused, since 12 times 999999999 no longer fits a 32-bit int.
  const TCase cases[] = {
      {"60", true, 60},   {" 72 ", true, 72},   {"-3", true, -3},   {"c4", true, 60},   {"C4", true, 60},
      {"a#3", true, 58},  {"c-1", true, 0},     {"Bb2", true, 46},  {"bb2", true, 46},  {"eB4", true, 63},
      {"g9", true, 127},  {"a4", true, 69},     {"f#-1", true, 6},  {"x", false, 0},    {"h3", false, 0},
      {"c", false, 0},    {"c#", false, 0},     {"", false, 0},     {" c4", false, 0},  {"cx", false, 0},
      {"c99999999999", false, 0}, {"c999999999", false, 0},
  };
  for (const TCase& c : cases) {
    // -1000 is not the result of any case, so it shows that a failed parse leaves the caller's key
    // untouched.
    int key = -1000;
    EXPECT_EQ(ParseNote(TString(c.mText), key), c.mIsNote) << "'" << c.mText << "'";
    EXPECT_EQ(key, c.mIsNote ? c.mKey : -1000) << "'" << c.mText << "'";
  }
}

TEST(SfzFileFormat, RegionDefaults) {
  // The defaults leave channel, key and bend ranges wide open, so a region is narrowed only by
  // opcodes it is given. Channels count from 1 to 16, while keys count from 0.
  const TSampleRegion region;
  EXPECT_EQ(region.mSample, TString());
  EXPECT_EQ(region.mLoChan, 1);
  EXPECT_EQ(region.mHiChan, 16);
  EXPECT_EQ(region.mLoKey, 0);
  EXPECT_EQ(region.mHiKey, 127);
  EXPECT_EQ(region.mLoBend, -8192);
  EXPECT_EQ(region.mHiBend, 8192);
  EXPECT_EQ(region.mHiBpm, 500);
  EXPECT_EQ(region.mHiRand, 1.0f);
  EXPECT_EQ(region.mPitchKeyCenter, 60);
  EXPECT_EQ(region.mAmpVelTrack, 100.0f);
  EXPECT_EQ(region.mPitchKeyTrack, 100);
  EXPECT_EQ(region.mTrigger, TSfzFileFormat::kTriggerAttack);
  EXPECT_EQ(region.mInterpolation, TSfzFileFormat::kInterpolateCubic);
  // Here and for the beat sync, -1 means that no value was set.
  EXPECT_EQ(region.mMuteGroup, -1);
  EXPECT_EQ(region.mBeatSync, -1);
  EXPECT_EQ(region.mLoopMode, TSfzFileFormat::kLoopUnset);
}

// Each entry parsed into a fresh region: whether it was taken, and what the region holds then.
TEST(SfzFileFormat, RegionOpcodes) {
  struct TCase {
    const char* mEntry;
    bool mTaken;
    // Run after every parse, refused ones included; for those it checks that a field still has its
    // default.
    std::function<bool(const TSampleRegion&)> mHolds;
  };
  // Opcode names and keyword values ignore case, and tabs around a name are dropped, but a sample
  // name keeps its spaces. Only the first '=' separates, so "sample=a=b.wav" names a=b.wav. "key"
  // sets the low key, high key and pitch centre together, and a bad note changes none of them.
  // Numbers are read as far as they go, so "100abc" gives 100 while "abc" is refused, and a comma
  // works as the decimal sign. The loop opcodes are accepted with and without the underscore.
  const TCase cases[] = {
      {"sample=My Piano C4.wav", true, [](auto& r) { return r.mSample == u"My Piano C4.wav"; }},
      {"SAMPLE= spaced .wav", true, [](auto& r) { return r.mSample == u" spaced .wav"; }},
      {"sample=a=b.wav", true, [](auto& r) { return r.mSample == u"a=b.wav"; }},
      {"key=c4", true, [](auto& r) { return r.mLoKey == 60 && r.mHiKey == 60 && r.mPitchKeyCenter == 60; }},
      {"key=x", false, [](auto& r) { return r.mLoKey == 0 && r.mHiKey == 127 && r.mPitchKeyCenter == 60; }},
      {"lokey=Bb2", true, [](auto& r) { return r.mLoKey == 46; }},
      {"lokey=x", false, [](auto& r) { return r.mLoKey == 0; }},
      {"lokey=h3", false, [](auto& r) { return r.mLoKey == 0; }},
      {"hikey=72", true, [](auto& r) { return r.mHiKey == 72; }},
      {"\tlokey\t=\t40", true, [](auto& r) { return r.mLoKey == 40; }},
      {"lochan=3", true, [](auto& r) { return r.mLoChan == 3; }},
      {"hivel=100abc", true, [](auto& r) { return r.mHiVel == 100; }},
      {"lovel=abc", false, [](auto& r) { return r.mLoVel == 0; }},
      {"lobend=-100", true, [](auto& r) { return r.mLoBend == -100; }},
      {"hiprog=5", true, [](auto& r) { return r.mHiProg == 5; }},
      {"lorand=0.25", true, [](auto& r) { return r.mLoRand == 0.25f; }},
      {"hirand=0,5", true, [](auto& r) { return r.mHiRand == 0.5f; }},
      {"hitimer=1.5", true, [](auto& r) { return r.mHiTimer == 1.5f; }},
      {"seq_length=3", true, [](auto& r) { return r.mSeqLength == 3; }},
      {"seq_position=2", true, [](auto& r) { return r.mSeqPosition == 2; }},
      {"volume=-6.5", true, [](auto& r) { return r.mVolume == -6.5f; }},
      {"pan=-50", true, [](auto& r) { return r.mPan == -50.0f; }},
      {"width=50", true, [](auto& r) { return r.mWidth == 50.0f; }},
      {"transpose=-12", true, [](auto& r) { return r.mTranspose == -12; }},
      {"tune=-7", true, [](auto& r) { return r.mTune == -7; }},
      {"pitch_keycenter=a4", true, [](auto& r) { return r.mPitchKeyCenter == 69; }},
      {"amp_veltrack=50.5", true, [](auto& r) { return r.mAmpVelTrack == 50.5f; }},
      {"pitch_keytrack=0", true, [](auto& r) { return r.mPitchKeyTrack == 0; }},
      {"trigger=release", true, [](auto& r) { return r.mTrigger == TSfzFileFormat::kTriggerRelease; }},
      {"trigger=Legato", true, [](auto& r) { return r.mTrigger == TSfzFileFormat::kTriggerLegato; }},
      {"trigger=later", false, [](auto& r) { return r.mTrigger == TSfzFileFormat::kTriggerAttack; }},
      {"interpolation=interpolate_sinc", true,
       [](auto& r) { return r.mInterpolation == TSfzFileFormat::kInterpolateSinc; }},
      {"interpolation=NO_INTERPOLATION", true,
       [](auto& r) { return r.mInterpolation == TSfzFileFormat::kNoInterpolation; }},
      {"oversampling=1", true, [](auto& r) { return r.mOversampling == 1; }},
      {"autofade=2", true, [](auto& r) { return r.mAutoFade == 2; }},
      {"autoseek=1", true, [](auto& r) { return r.mAutoSeek == 1; }},
      {"mutegroup=4", true, [](auto& r) { return r.mMuteGroup == 4; }},
      {"beatsync=8", true, [](auto& r) { return r.mBeatSync == 8; }},
      {"LOOP_MODE=loop_continuous", true, [](auto& r) { return r.mLoopMode == TSfzFileFormat::kLoopContinuous; }},
      {"loopmode=loop_continuous", true, [](auto& r) { return r.mLoopMode == TSfzFileFormat::kLoopContinuous; }},
      {"loop_mode=one_shot", true, [](auto& r) { return r.mLoopMode == TSfzFileFormat::kLoopOneShot; }},
      {"loop_mode=forever", false, [](auto& r) { return r.mLoopMode == TSfzFileFormat::kLoopUnset; }},
      {"loop_start=100", true, [](auto& r) { return r.mLoopStart == 100; }},
      {"loopstart=101", true, [](auto& r) { return r.mLoopStart == 101; }},
      {"loop_end=200", true, [](auto& r) { return r.mLoopEnd == 200; }},
      {"loopend=201", true, [](auto& r) { return r.mLoopEnd == 201; }},
      {"ampeg_release=0.5", false, [](auto& r) { return r.mAmpVelTrack == 100.0f; }},
      {"default_path=x/", false, [](auto& r) { return r.mSample.IsEmpty(); }},
      {"lokey", false, [](auto& r) { return r.mLoKey == 0; }},
  };
  for (const TCase& c : cases) {
    // A new region for each entry keeps one case from hiding the failure of another.
    TSampleRegion region;
    EXPECT_EQ(region.ParseOpcode(TString(c.mEntry)), c.mTaken) << c.mEntry;
    EXPECT_TRUE(c.mHolds(region)) << c.mEntry;
  }
}

TEST(SfzFileFormat, RegionCopiesEveryValue) {
  TSampleRegion group;
  // The entries cover a string, an integer, a float and an enum, each with a value other than its
  // default, so a field left out of the copy would be noticed.
  for (const char* entry : {"sample=a.wav", "lokey=10", "hirand=0.5", "loop_mode=loop_sustain", "loopend=9"}) {
    ASSERT_TRUE(group.ParseOpcode(TString(entry)));
  }
  // Copying is how a region can start from the values of its group and then apply opcodes of its
  // own.
  const TSampleRegion region(group);
  EXPECT_EQ(region.mSample, u"a.wav");
  EXPECT_EQ(region.mLoKey, 10);
  EXPECT_EQ(region.mHiRand, 0.5f);
  EXPECT_EQ(region.mLoopMode, TSfzFileFormat::kLoopSustain);
  EXPECT_EQ(region.mLoopEnd, 9);
  // The reference count belongs to the object and not to its values, so a copy starts with no
  // owners.
  EXPECT_EQ(region.ReferenceCount(), 0);
}

TEST(SfzFileFormat, ControlOpcodes) {
  TControlRegion control;
  // The path is stored as written: backslashes are not turned around and the last one is kept.
  EXPECT_TRUE(control.ParseOpcode(TString(u"default_path=..\\samples\\")));
  EXPECT_EQ(control.mDefaultPath, u"..\\samples\\");
  EXPECT_TRUE(control.ParseOpcode(TString(u"overlapping_mode=cycle")));
  EXPECT_EQ(control.mOverlappingMode, TSfzFileFormat::kOverlapCycle);
  EXPECT_TRUE(control.ParseOpcode(TString(u"Overlapping_Mode=RANDOM")));
  EXPECT_EQ(control.mOverlappingMode, TSfzFileFormat::kOverlapRandom);
  // An unknown mode is refused and the RANDOM set just before stays, rather than falling back to a
  // default.
  EXPECT_FALSE(control.ParseOpcode(TString(u"overlapping_mode=some")));
  EXPECT_EQ(control.mOverlappingMode, TSfzFileFormat::kOverlapRandom);
  // Region and control opcodes are separate sets. A region refuses default_path in the same way.
  EXPECT_FALSE(control.ParseOpcode(TString(u"sample=a.wav")));
  // A known name without '=' is refused, like "lokey" in a region.
  EXPECT_FALSE(control.ParseOpcode(TString(u"default_path")));
}

}  // namespace
