/*
 * Pins down the starting values, the value names and the weak-pointer behaviour of the two render
 * option documents. The default checks go through text: a table pairs members with the strings
 * expected from them, and one loop compares them. Value names are checked as whole ordered lists,
 * so a renamed, added or moved entry fails. Each test builds its own option objects, so a change
 * made in one does not reach the next.
 */
#include "base/core/WeakPtr.h"
#include "model/prefs/RenderToDiskOptions.h"
#include "tests/model/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Goes through the common serializable base, so that booleans, numbers, enums and strings can
// share one table of expected texts.
std::string OptionText(const TSerializable& value) { return value.ToString().ToStdString(TString::kEncodingUtf8); }

// Keeps the order in which GetValueNames lists the entries; the comparisons below depend on that
// order as well as on the spelling.
std::vector<std::string> Names(const TObservableEnumBase& value) {
  std::vector<std::string> names;
  for (const TString& name : value.GetValueNames()) {
    names.push_back(name.ToStdString(TString::kEncodingUtf8));
  }
  return names;
}

class RenderOptionsTest : public ModelTest {};

TEST_F(RenderOptionsTest, InstrumentOptionsStartAtTheirDefaults) {
  const TPtr<TRenderToInstrumentOptions> options(new TRenderToInstrumentOptions());
  // The rows hold raw pointers into the object owned by options, which therefore has to outlive
  // the loop. Numbers appear as their text: a first note of 36 is expected as "36".
  const std::pair<const TSerializable*, std::string> defaults[] = {
      {&options->mBitDepthMode, "16 Bit"},
      {&options->mChannels, "Auto"},
      {&options->mFirstNote, "36"},
      {&options->mLastNote, "72"},
      {&options->mNoteStep, "12"},
      {&options->mFirstVelocity, "0"},
      {&options->mLastVelocity, "127"},
      {&options->mVelocityLayerCount, "1"},
      {&options->mNoteLengthMilliseconds, "500"},
      {&options->mMaxReleaseSeconds, "8"},
      {&options->mSilenceThresholdMilliseconds, "500"},
      {&options->mRoundRobinCount, "4"},
      {&options->mNormalizeSamples, "false"},
      {&options->mTrimSilence, "false"},
      {&options->mCreateLoopedSamples, "true"},
      {&options->mTargetInstrumentIndex, "0"},
      {&options->mPluginProgramIndex, "0"},
  };
  for (const auto& [member, text] : defaults) {
    EXPECT_EQ(OptionText(*member), text);
  }
}

TEST_F(RenderOptionsTest, DiskOptionsStartAtTheirDefaults) {
  const TPtr<TRenderToDiskOptions> options(new TRenderToDiskOptions());
  const std::pair<const TSerializable*, std::string> defaults[] = {
      {&options->mRenderSection, "Entire Song"},
      {&options->mQualityMode, "Default (as played)"},
      {&options->mSampleRate, "44100 Hz"},
      {&options->mFormat, "16 Bit"},
      {&options->mRenderTracksIndividually, "false"},
      {&options->mRenderPriority, "High (as fast as possible)"},
      {&options->mRenderPatternsIndividually, "false"},
      {&options->mUseAutomaticNaming, "false"},
      {&options->mOpenDestinationFolder, "false"},
      {&options->mRenderIntoNewInstrument, "false"},
      {&options->mDestinationDirectory, ""},
      {&options->mFileName, ""},
      {&options->mAutomaticNamingPattern, ""},
  };
  for (const auto& [member, text] : defaults) {
    EXPECT_EQ(OptionText(*member), text);
  }
  // The selection members are compared directly as numbers, outside the text table. The two track
  // bounds start at -1, while the ranges, the line offset and the sequence index start at 0.
  EXPECT_EQ(options->mSequenceSelectionRange, std::make_pair(0, 0));
  EXPECT_EQ(options->mSequenceSelectionLineOffset, 0);
  EXPECT_EQ(options->mPatternSelectionLineRange, std::make_pair(0, 0));
  EXPECT_EQ(options->mPatternSelectionSequenceIndex, 0);
  EXPECT_EQ(options->mPatternSelectionFirstTrack, -1);
  EXPECT_EQ(options->mPatternSelectionLastTrack, -1);
}

TEST_F(RenderOptionsTest, EnumValuesAreNamedInIndexOrder) {
  const TPtr<TRenderToDiskOptions> disk(new TRenderToDiskOptions());
  const TPtr<TRenderToInstrumentOptions> instrument(new TRenderToInstrumentOptions());
  using TNames = std::vector<std::string>;
  EXPECT_EQ(Names(disk->mRenderSection), (TNames{"Entire Song", "Selection in Sequence", "Selection in Pattern"}));
  EXPECT_EQ(Names(disk->mQualityMode), (TNames{"Default (as played)", "Precise (HQ, but slow)"}));
  EXPECT_EQ(Names(disk->mSampleRate),
            (TNames{"22050 Hz", "44100 Hz", "48000 Hz", "88200 Hz", "96000 Hz", "192000 Hz"}));
  EXPECT_EQ(Names(disk->mFormat), (TNames{"16 Bit", "24 Bit", "32 Bit"}));
  EXPECT_EQ(Names(disk->mRenderPriority), (TNames{"Low (render in background)", "High (as fast as possible)"}));
  EXPECT_EQ(Names(instrument->mBitDepthMode), (TNames{"16 Bit", "24 Bit", "32 Bit"}));
  EXPECT_EQ(Names(instrument->mChannels), (TNames{"Auto", "Mono", "Stereo"}));
  // The value is the index of its name.
  disk->mSampleRate.FromString(TString(u"192000 Hz"));
  // "192000 Hz" stands at index 5 of the list checked above, and "Stereo" at index 2 of its own.
  // Reordering the names without the enumerators, or the reverse, breaks these checks.
  EXPECT_EQ(disk->mSampleRate.EnumValue(), TRenderToDiskOptions::kSampleRate192000);
  instrument->mChannels.FromString(TString(u"Stereo"));
  EXPECT_EQ(instrument->mChannels.EnumValue(), TRenderToInstrumentOptions::kChannelsStereo);
}

TEST_F(RenderOptionsTest, AWeakPointerToTheDiskOptionsTurnsNullWhenTheyAreReleased) {
  TPtr<TRenderToDiskOptions> holder(new TRenderToDiskOptions());
  const TWeakPtr<TRenderToDiskOptions> watched(holder.Get());
  EXPECT_EQ(watched.Get(), holder.Get());
  // The weak pointer does not keep the first object alive, so replacing the holder's reference
  // releases it. The replacement is created before that release, and the watcher must become null
  // instead of following the holder to the new object.
  holder = new TRenderToDiskOptions();
  EXPECT_EQ(watched.Get(), nullptr);
}

}  // namespace
