// A sample's file reference forms, FLAC eligibility and file patterns, and the temporary file
// that backs data an edit may remove.

#include "tests/model/SampleGeneratorTestSupport.h"

#include <filesystem>

class SampleFileReferenceTest : public SampleGeneratorTest {};

TEST_F(SampleFileReferenceTest, AFileReferenceCarriesOneStarOnceTheDataChanged) {
  FillSamples(1);
  TSample& sample = *Generator().GetSample(0);
  // The second argument picks the kind of reference: false writes the path behind "//File:", true,
  // as further down, behind "//Temp:". The star and TakeFileReference depend on that prefix.
  sample.SetFileReference(TString(u"/samples/Kick.wav"), false);
  EXPECT_FALSE(sample.IsFileReferenceModified());
  sample.MarkFileReferenceModified();
  // Marking twice must still leave a single star, since each edit of the data may mark the
  // reference again.
  sample.MarkFileReferenceModified();
  EXPECT_EQ(SongUtf8(sample.mFileName.Value()), "//File:/samples/Kick.wav*");
  EXPECT_TRUE(sample.IsFileReferenceModified());
  EXPECT_EQ(SongUtf8(sample.GetFileReferencePath()), "/samples/Kick.wav");
  // Taking the reference returns the path without prefix or star and clears the name, so it can be
  // taken once only.
  EXPECT_EQ(SongUtf8(sample.TakeFileReference()), "/samples/Kick.wav");
  EXPECT_TRUE(sample.mFileName.Value().IsEmpty());

  sample.SetFileReference(TString(u"/tmp/x.flac"), true);
  sample.MarkFileReferenceModified();
  EXPECT_EQ(SongUtf8(sample.mFileName.Value()), "//Temp:/tmp/x.flac") << "only file references take the star";
  // A temporary file is not handed out as a file reference, so the caller gets an empty path here.
  EXPECT_TRUE(sample.TakeFileReference().IsEmpty());
}

TEST_F(SampleFileReferenceTest, FlacIsOfferedForTheDepthsAndRatesItHolds) {
  FillSamples(1);
  TSample& sample = *Generator().GetSample(0);
  const struct {
    int mBits;
    int mRate;
    bool mAllowAbove24;
    std::vector<std::string> mPatterns;
  } cases[] = {
      {24, 44100, false, {"*.wav", "*.flac"}}, {12, 44100, true, {"*.wav"}},
      {32, 44100, false, {"*.wav"}},           {32, 44100, true, {"*.wav", "*.flac"}},
      {16, 655351, true, {"*.wav"}},
  };
  // 24 bits pass without the flag, 32 bits only with it, and 12 bits not even then. The last case
  // turns on the rate, one hertz above 655350.
  for (const auto& format : cases) {
    ASSERT_TRUE(sample.CreateSampleBuffer(10, 1, format.mBits, format.mRate));
    std::vector<std::string> patterns;
    for (const TString& pattern : sample.SampleFilePatterns(format.mAllowAbove24)) {
      patterns.push_back(SongUtf8(pattern));
    }
    EXPECT_EQ(patterns, format.mPatterns) << format.mBits << " bits at " << format.mRate;
  }
}

TEST_F(SampleFileReferenceTest, DataWithoutAnUnchangedFileIsWrittenToATemporaryFileOfTheSong) {
  FillSamples(1);
  TSample& sample = *Generator().GetSample(0);
  sample.EnsureBackedByFile(true);
  EXPECT_TRUE(sample.mFileName.Value().IsEmpty()) << "no frames, no file";
  ASSERT_TRUE(sample.CreateSampleBuffer(100, 1, 24, 44100));
  sample.ChannelData(0)[10] = 1000.0f;
  // Creating the buffer may record steps of its own; cleared here, the count of 0 below speaks for
  // EnsureBackedByFile alone.
  mSong->ClearUndoHistory();
  sample.EnsureBackedByFile(true);
  const std::string reference = SongUtf8(sample.mFileName.Value());
  // rfind with position 0 tests only the start of the text, so this checks the prefix.
  ASSERT_EQ(reference.rfind("//Temp:", 0), 0u) << reference;
  const std::string path = SongUtf8(sample.GetFileReferencePath());
  EXPECT_EQ(std::filesystem::path(path).extension(), ".flac");
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(UndoStepCount(*mSong), 0) << "written without undo";
  // Backed now: a second call writes nothing new.
  sample.EnsureBackedByFile(true);
  // An equal name shows that the existing temporary file was kept.
  EXPECT_EQ(SongUtf8(sample.mFileName.Value()), reference);
}
