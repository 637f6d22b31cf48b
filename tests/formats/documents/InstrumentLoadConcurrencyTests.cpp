// An instrument whose samples are decoded on several threads at once must load exactly as one
// whose samples are decoded one after another, and save again to the same bytes.

#include "formats/documents/DocumentArchiveReader.h"
#include "formats/documents/InstrumentFiles.h"
#include "model/instrument/SampleBuffers.h"
#include "model/GlobalSongData.h"
#include "tests/formats/documents/DocumentFilesTestSupport.h"
#include "tests/model/SampleImage.h"

#include <cstring>
#include <filesystem>

namespace {

class InstrumentLoadConcurrencyTest : public DocumentFilesTest {
protected:
  void TearDown() override {
    SetSampleDecodeThreadLimit(0);
    DocumentFilesTest::TearDown();
  }

  // The samples of the instrument file "Many" of the folder (a folder of the user's one),
  // loaded with so many decoding threads; saved again into another such folder when given.
  std::vector<TSampleImage> LoadImages(const std::string& folder, int threads, const std::string& saveInto = "") {
    SetSampleDecodeThreadLimit(threads);
    const TPtr<TKorvaneSong> song = NewSong();
    AddInstrumentWithSamples(*song, u"Old", {10});
    EXPECT_TRUE(LoadInstrumentFile(*song, Folder(folder), TString(u"Many.xkvi")));
    std::vector<TSampleImage> images;
    TDocumentList<TSample>& samples = song->SelectedInstrument()->SampleGenerator().Samples();
    for (int i = 0; i < samples.Count(); ++i) {
      images.push_back(ImageOf(*samples.At(i)));
      // The overview measured with the decoding is the one the sample measures itself.
      samples.At(i)->RebuildOverview();
      EXPECT_EQ(ImageOf(*samples.At(i)), images.back()) << "sample " << i;
    }
    if (!saveInto.empty()) {
      // Saved again from what was decoded, at one tempo (a new song draws its own).
      song->GlobalSongData().mBeatsPerMin = 120.0f;
      std::filesystem::create_directories(UserPath(saveInto));
      EXPECT_TRUE(SaveInstrumentFile(*song, Folder(saveInto), TString(u"Many")));
    }
    return images;
  }

  TDirectory Folder(const std::string& folder) const {
    return TDirectory(TString((UserPath(folder) + (folder.empty() ? "" : "/")).c_str()));
  }
  std::string Member(const std::string& archive, const std::string& member) {
    std::string bytes;
    EXPECT_EQ(RunDocumentTool({"unzip", "-p", UserPath(archive), member}, &bytes), 0);
    return bytes;
  }
};

TEST_F(InstrumentLoadConcurrencyTest, SamplesDecodedAtOnceEqualAOneByOneLoadAndSaveToTheSameBytes) {
  const TPtr<TKorvaneSong> song = NewSong();
  TKorvaneInstrument* saved = AddInstrumentWithSamples(
      *song, u"Many", {3000, 0, 12345, 700, 20000, 1, 9000, 5000, 64, 4096, 4097, 0, 800, 2500, 17000, 333});
  TDocumentList<TSample>& samples = saved->SampleGenerator().Samples();
  // Other depths, rates and channel counts among them.
  FillSample(*samples.At(3), 700, 1, 24, 48000);
  FillSample(*samples.At(6), 9000, 2, 8, 22050);
  FillSample(*samples.At(13), 2500, 1, 16, 96000);
  ASSERT_TRUE(SaveInstrumentFile(*song, UserFolder(), TString(u"Many")));

  const std::vector<TSampleImage> oneByOne = LoadImages("", 1);
  const std::vector<TSampleImage> atOnce = LoadImages("", 4, "again");
  ASSERT_EQ(oneByOne.size(), 16u);
  // Data and overview alike.
  EXPECT_TRUE(oneByOne == atOnce);
  // And hold what was saved (by value: a stored zero reads back without its sign).
  for (std::size_t i = 0; i < oneByOne.size(); ++i) {
    const TSample& original = *samples.At(static_cast<int>(i));
    ASSERT_EQ(oneByOne[i].mFrames, original.FrameCount()) << "sample " << i;
    ASSERT_EQ(oneByOne[i].mChannels, original.ChannelCount()) << "sample " << i;
    EXPECT_EQ(oneByOne[i].mBits, original.BitsPerSample()) << "sample " << i;
    EXPECT_EQ(oneByOne[i].mRate, original.SampleRate()) << "sample " << i;
    for (int c = 0; c < original.ChannelCount(); ++c) {
      const std::vector<uint32_t>& read = oneByOne[i].mBits32[static_cast<std::size_t>(c)];
      for (int64_t f = 0; f < original.FrameCount(); ++f) {
        float value;
        std::memcpy(&value, &read[static_cast<std::size_t>(f)], sizeof value);
        ASSERT_EQ(value, original.ChannelData(c)[f]) << "sample " << i << ", channel " << c << ", frame " << f;
      }
    }
  }
  EXPECT_TRUE(TakeErrorStatusTexts().empty());

  // A loaded instrument saves to the same bytes again: every sample member as it went in, and
  // the document as the next load and save give it (the first load brings the instrument up
  // to its default sets and chains and names its preset).
  LoadImages("again", 4, "again2");
  const std::vector<std::string> names = ArchiveEntryNames(UserPath("Many.xkvi"));
  ASSERT_EQ(names.size(), 15u);
  ASSERT_EQ(ArchiveEntryNames(UserPath("again/Many.xkvi")), names);
  ASSERT_EQ(ArchiveEntryNames(UserPath("again2/Many.xkvi")), names);
  for (const std::string& name : names) {
    if (name != "Instrument.xml") {
      EXPECT_EQ(Member("again/Many.xkvi", name), Member("Many.xkvi", name)) << name;
    }
    EXPECT_EQ(Member("again2/Many.xkvi", name), Member("again/Many.xkvi", name)) << name;
  }
}

// Members of noise hold more than the extraction lets wait for the decoders: it waits for
// them, later members take the memory of decoded ones, and every sample still holds what was
// saved.
TEST_F(InstrumentLoadConcurrencyTest, LargeMembersWaitForTheDecodersAndTakeTheirMemoryBitForBit) {
  const TPtr<TKorvaneSong> song = NewSong();
  // Frame counts that shrink and grow, so that taken memory is longer and shorter than needed.
  const std::vector<int64_t> frames = {700000, 900000, 400000, 800000, 650000, 900000, 600000, 850000};
  TKorvaneInstrument* saved = AddInstrumentWithSamples(*song, u"Many", frames);
  TDocumentList<TSample>& samples = saved->SampleGenerator().Samples();
  uint32_t noise = 4711;
  std::vector<TSampleImage> originals;
  for (int i = 0; i < samples.Count(); ++i) {
    TSample& sample = *samples.At(i);
    for (int c = 0; c < 2; ++c) {
      float* data = sample.ChannelData(c);
      for (int64_t f = 0; f < sample.FrameCount(); ++f) {
        noise = noise * 1664525u + 1013904223u;
        data[f] = static_cast<float>(static_cast<int16_t>(noise >> 16));
      }
    }
    sample.RebuildOverview();
    originals.push_back(ImageOf(sample));
  }
  std::filesystem::create_directories(UserPath("big"));
  ASSERT_TRUE(SaveInstrumentFile(*song, Folder("big"), TString(u"Many")));

  const std::vector<TSampleImage> oneThread = LoadImages("big", 1);
  const std::vector<TSampleImage> fourThreads = LoadImages("big", 4);
  ASSERT_EQ(oneThread.size(), frames.size());
  for (std::size_t i = 0; i < frames.size(); ++i) {
    EXPECT_TRUE(oneThread[i] == originals[i]) << "sample " << i;
    EXPECT_TRUE(fourThreads[i] == originals[i]) << "sample " << i;
  }
  EXPECT_TRUE(TakeErrorStatusTexts().empty());
}

}  // namespace
