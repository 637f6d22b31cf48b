#include "formats/audio/OggVorbisFile.h"

#include "formats/audio/AudioFileReaders.h"
#include "formats/audio/AudioStream.h"
#include "formats/audio/OggVorbisFileDecoder.h"

#include "tests/formats/AudioCodecTestSupport.h"
#include "tests/formats/VorbisPacketWriting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// A tone of 440 Hz, and 660 Hz on a second channel.
std::vector<TVorbisPacket> EncodeTone(int rate, int channels, int frames) {
  return EncodeVorbisPackets(rate, channels, frames, 0.3f, [rate](int channel, int64_t frame) {
    return 0.5f * static_cast<float>(std::sin(2.0 * M_PI * (440.0 + 220.0 * channel) * static_cast<double>(frame) / rate));
  });
}

class OggVorbisFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    for (const char* tool : {"oggenc", "oggdec", "sox", "soxi"}) {
      if (!HasTool(tool)) {
        GTEST_SKIP() << "the tool '" << tool << "' is missing";
      }
    }
  }

  // An oggenc file of sox's synthesis.
  void MakeOgg(const std::string& name, int rate, int channels, const std::string& seconds) {
    ExpectCommand("sox -D -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) + " -b 16 " +
                  mFolder.Quoted(name + ".wav") + " synth " + seconds + " sine 300 sine 470 gain -3");
    ExpectCommand("oggenc -Q -o " + mFolder.Quoted(name) + " " + mFolder.Quoted(name + ".wav"));
  }
  // The length soxi reports, in frames.
  int64_t SoxLength(const std::string& name) {
    std::string output;
    EXPECT_EQ(RunCommand("soxi -s " + mFolder.Quoted(name), &output), 0) << output;
    return std::stoll(output);
  }
  // What oggdec decodes: 16-bit signed little-endian frames.
  TBytes Decoded(const std::string& name) {
    ExpectCommand("oggdec -Q -R -o " + mFolder.Quoted(name + ".raw") + " " + mFolder.Quoted(name));
    return mFolder.ReadBytes(name + ".raw");
  }
  TPtr<TOggVorbisFile> OpenOgg(const std::string& name) { return OpenAudio<TOggVorbisFile>(mFolder, name); }
  std::string OpenError(const std::string& name) { return OpenAudioError<TOggVorbisFile>(mFolder, name); }

  TTempFolder mFolder;
};

TEST_F(OggVorbisFileTest, OggencFilesReadWithTheLengthSoxReports) {
  struct TCase {
    const char* mName;
    int mRate;
    int mChannels;
  };
  for (const TCase c : {TCase{"mono.ogg", 44100, 1}, TCase{"stereo.ogg", 48000, 2}, TCase{"low.ogg", 22050, 2}}) {
    SCOPED_TRACE(c.mName);
    MakeOgg(c.mName, c.mRate, c.mChannels, "1.3");
    const TBytes expected = Decoded(c.mName);
    TPtr<TOggVorbisFile> ogg = OpenOgg(c.mName);
    EXPECT_EQ(ogg->FormatName(), TString(u"OGG"));
    EXPECT_EQ(ogg->FrameCount(), SoxLength(c.mName));
    EXPECT_EQ(ogg->Stream()->FrameCount(), static_cast<uint64_t>(ogg->FrameCount()));
    EXPECT_EQ(ogg->SampleRate(), c.mRate);
    EXPECT_EQ(ogg->Channels(), c.mChannels);
    EXPECT_EQ(ogg->BitsPerSample(), 16);
    EXPECT_EQ(ogg->SampleFormat(), kSampleFormatInt16);
    EXPECT_EQ(ogg->Stream()->SampleFormat(), kSampleFormatInt16);
    EXPECT_EQ(ogg->LoopMode(), kAudioLoopNone);
    EXPECT_EQ(ogg->LoopStart(), -1);
    EXPECT_EQ(ogg->LoopEnd(), -1);
    EXPECT_EQ(ogg->Markers(), std::vector<int64_t>());
    EXPECT_EQ(ogg->Stream()->PreferredBlockSize(), 4096);
    EXPECT_EQ(ReadAllRaw(*ogg), expected);
    // Reading on never seeks.
    EXPECT_EQ(ogg->Decoder()->PcmSeekCount(), 0);
  }
}

TEST_F(OggVorbisFileTest, SeeksAndReadsPastTheEnd) {
  MakeOgg("seek.ogg", 44100, 2, "1");
  const TBytes expected = Decoded("seek.ogg");
  TPtr<TOggVorbisFile> ogg = OpenOgg("seek.ogg");
  TAudioStream& stream = *ogg->Stream();
  const int64_t frames = ogg->FrameCount();
  auto slice = [&](int64_t from, int64_t count) {
    return TBytes(expected.begin() + from * 4, expected.begin() + (from + count) * 4);
  };
  // A seek to where the stream is asks nothing.
  EXPECT_TRUE(stream.Seek(0));
  EXPECT_EQ(ogg->Decoder()->PcmSeekCount(), 0);
  ASSERT_TRUE(stream.Seek(12345));
  EXPECT_EQ(ogg->Decoder()->PcmSeekCount(), 1);
  EXPECT_EQ(ReadRawFrames(stream, 5000, 1000), slice(12345, 5000));
  EXPECT_EQ(ogg->Decoder()->PcmSeekCount(), 1);

  // 4096 frames asked where 1000 remain: the 1000, then zeros.
  ASSERT_TRUE(stream.Seek(frames - 1000));
  TBytes tail = slice(frames - 1000, 1000);
  tail.resize(4096 * 4, 0);
  EXPECT_EQ(ReadRawFrames(stream, 4096, 4096), tail);
  EXPECT_EQ(ReadRawFrames(stream, 100, 100), TBytes(400, 0));

  EXPECT_FALSE(stream.Seek(frames + 100000));
  ASSERT_TRUE(stream.Seek(0));
  EXPECT_EQ(ReadRawFrames(stream, 100, 100), slice(0, 100));
}

TEST_F(OggVorbisFileTest, TheTwoStreamsReadOnTheirOwn) {
  MakeOgg("two.ogg", 44100, 1, "0.5");
  const TBytes expected = Decoded("two.ogg");
  TPtr<TOggVorbisFile> ogg = OpenOgg("two.ogg");
  TPtr<TAudioStream> first = ogg->Stream();
  TPtr<TAudioStream> second = ogg->SecondStream();
  ASSERT_TRUE(second);
  EXPECT_EQ(ogg->SecondStream(), second);
  const int64_t half = ogg->FrameCount() / 2;
  ASSERT_TRUE(second->Seek(half));
  const TBytes a = ReadRawFrames(*first, 2000, 500);
  const TBytes b = ReadRawFrames(*second, 2000, 500);
  EXPECT_EQ(a, TBytes(expected.begin(), expected.begin() + 4000));
  EXPECT_EQ(b, TBytes(expected.begin() + half * 2, expected.begin() + half * 2 + 4000));
  ogg->Close();
  // Streams kept beyond the file's closing read silence instead of a closed file.
  EXPECT_EQ(ReadRawFrames(*first, 10, 10), TBytes(20, 0));
}

TEST_F(OggVorbisFileTest, ChainedStreamsCountTogether) {
  MakeOgg("a.ogg", 44100, 2, "0.4");
  MakeOgg("b.ogg", 44100, 2, "0.7");
  ExpectCommand("cat " + mFolder.Quoted("a.ogg") + " " + mFolder.Quoted("b.ogg") + " > " + mFolder.Quoted("ab.ogg"));
  TBytes expected = Decoded("a.ogg");
  const TBytes second = Decoded("b.ogg");
  expected.insert(expected.end(), second.begin(), second.end());
  TPtr<TOggVorbisFile> ogg = OpenOgg("ab.ogg");
  EXPECT_EQ(ogg->FrameCount(), SoxLength("a.ogg") + SoxLength("b.ogg"));
  EXPECT_EQ(ReadAllRaw(*ogg), expected);
}

// A later link of fewer channels than the first gives its own in the first channels and silence
// in the others: its frames stay frames.
TEST_F(OggVorbisFileTest, ALaterLinkOfFewerChannelsKeepsItsFrames) {
  MakeOgg("stereo.ogg", 44100, 2, "0.4");
  MakeOgg("mono.ogg", 44100, 1, "0.6");
  ExpectCommand("cat " + mFolder.Quoted("stereo.ogg") + " " + mFolder.Quoted("mono.ogg") + " > " +
                mFolder.Quoted("chain.ogg"));
  TBytes expected = Decoded("stereo.ogg");
  const TBytes mono = Decoded("mono.ogg");
  for (std::size_t at = 0; at + 1 < mono.size(); at += 2) {
    expected.insert(expected.end(), {mono[at], mono[at + 1], 0, 0});
  }
  TPtr<TOggVorbisFile> ogg = OpenOgg("chain.ogg");
  EXPECT_EQ(ogg->Channels(), 2);
  EXPECT_EQ(ogg->FrameCount(), SoxLength("stereo.ogg") + SoxLength("mono.ogg"));
  EXPECT_EQ(ReadAllRaw(*ogg), expected);
}

// A chain whose next link breaks off behind its first page is refused as a whole, each time
// it is offered (and nothing of the refused decoder is left behind).
TEST_F(OggVorbisFileTest, AChainWhoseNextLinkBreaksOffIsRefused) {
  MakeOgg("first.ogg", 44100, 2, "0.3");
  MakeOgg("next.ogg", 44100, 2, "0.3");
  const TBytes first = mFolder.ReadBytes("first.ogg");
  const TBytes next = mFolder.ReadBytes("next.ogg");
  const TBytes pageStart = {'O', 'g', 'g', 'S'};
  const auto secondPage = std::search(next.begin() + 1, next.end(), pageStart.begin(), pageStart.end());
  ASSERT_NE(secondPage, next.end());
  TBytes chain = first;
  chain.insert(chain.end(), next.begin(), secondPage);
  mFolder.WriteBytes("chain.ogg", chain);
  for (int attempt = 0; attempt < 3; ++attempt) {
    EXPECT_EQ(OpenError("chain.ogg"), "File does not appear to be an OGG bitstream.") << attempt;
  }
}

TEST_F(OggVorbisFileTest, DamagedFilesAreRefusedOrReadAsFarAsTheyGo) {
  mFolder.WriteBytes("text.ogg", TextBytes(3000));
  mFolder.WriteBytes("empty.ogg", {});
  EXPECT_EQ(OpenError("text.ogg"), "File does not appear to be an OGG bitstream.");
  EXPECT_EQ(OpenError("empty.ogg"), "File does not appear to be an OGG bitstream.");
  EXPECT_EQ(OpenError("missing.ogg"), "Failed to open the file for reading.");
  TPtr<TAudioFile> file;
  TString error;
  EXPECT_FALSE(OpenAudioFileForReading(mFolder.Path("text.ogg"), file, error));
  EXPECT_EQ(Utf8(error), "File does not appear to be an OGG bitstream.");

  // Long enough that its middle is audio, not the codebooks of the headers.
  MakeOgg("good.ogg", 44100, 2, "4");
  const TBytes good = mFolder.ReadBytes("good.ogg");
  const TBytes expected = Decoded("good.ogg");
  // Cut in the middle: the length is what the last whole page reaches.
  mFolder.WriteBytes("cut.ogg", TBytes(good.begin(), good.begin() + good.size() / 2));
  TPtr<TOggVorbisFile> cut = OpenOgg("cut.ogg");
  EXPECT_GT(cut->FrameCount(), 0);
  EXPECT_LT(cut->FrameCount(), 4 * 44100);
  const TBytes read = ReadAllRaw(*cut);
  EXPECT_TRUE(std::equal(read.begin(), read.end(), expected.begin()));

  // Overwritten pages in the middle: what can be decoded is, the rest is silence, and the
  // length stays.
  TBytes damaged = good;
  for (std::size_t i = good.size() / 2; i < good.size() / 2 + 300; ++i) {
    damaged[i] ^= 0x33;
  }
  mFolder.WriteBytes("damaged.ogg", damaged);
  TPtr<TOggVorbisFile> ogg = OpenOgg("damaged.ogg");
  EXPECT_EQ(ogg->FrameCount(), 4 * 44100);
  const TBytes damagedRead = ReadAllRaw(*ogg);
  ASSERT_EQ(damagedRead.size(), expected.size());
  EXPECT_TRUE(std::equal(damagedRead.begin(), damagedRead.begin() + 4096 * 4, expected.begin()));
}

// Pages lost in the middle leave silence where their frames were: every frame is the
// undamaged file's or zero, and the frames behind the hole stay where they belong.
TEST_F(OggVorbisFileTest, AHoleLeavesSilenceAndTheFramesBehindItInPlace) {
  MakeOgg("good.ogg", 44100, 2, "4");
  TBytes damaged = mFolder.ReadBytes("good.ogg");
  for (std::size_t i = damaged.size() / 2; i < damaged.size() / 2 + 300; ++i) {
    damaged[i] ^= 0x33;
  }
  mFolder.WriteBytes("damaged.ogg", damaged);
  const TBytes expected = Decoded("good.ogg");
  TPtr<TOggVorbisFile> ogg = OpenOgg("damaged.ogg");
  ASSERT_EQ(ogg->FrameCount(), 4 * 44100);
  const TBytes read = ReadAllRaw(*ogg);
  ASSERT_EQ(read.size(), expected.size());
  const std::size_t frames = expected.size() / 4;
  std::size_t misplaced = 0;
  std::size_t lastDifferent = 0;
  std::size_t different = 0;
  for (std::size_t f = 0; f < frames; ++f) {
    if (!std::equal(read.begin() + f * 4, read.begin() + f * 4 + 4, expected.begin() + f * 4)) {
      ++different;
      lastDifferent = f;
      misplaced += std::any_of(read.begin() + f * 4, read.begin() + f * 4 + 4, [](uint8_t b) { return b != 0; });
    }
  }
  EXPECT_GT(different, 0u);
  EXPECT_EQ(misplaced, 0u);
  EXPECT_LT(lastDifferent, frames - 44100);
  EXPECT_EQ(ogg->Decoder()->PcmSeekCount(), 0);
}

// Files of 2002 put the first audio packets on the setup header's page. Every one of them is
// delivered, in order and in place: the frames of the same packets on pages of their own, as
// vorbisfile decodes those, and the count is the count read. Reading on never seeks.
TEST_F(OggVorbisFileTest, AudioPacketsOnTheSetupHeadersPageAreReadInPlace) {
  struct TCase {
    int mRate;
    int mChannels;
    int mFrames;
    std::size_t mAudioOnSetupPage;
  };
  for (const TCase c : {TCase{44100, 2, 70000, 24}, TCase{22050, 1, 30000, 40}, TCase{48000, 2, 9000, 6}}) {
    SCOPED_TRACE(c.mFrames);
    const std::vector<TVorbisPacket> packets = EncodeTone(c.mRate, c.mChannels, c.mFrames);
    mFolder.WriteBytes("plain.ogg", PageVorbisPackets(packets, 0));
    mFolder.WriteBytes("early.ogg", PageVorbisPackets(packets, c.mAudioOnSetupPage));
    const TBytes expected = Decoded("plain.ogg");
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(c.mFrames) * c.mChannels * 2);
    // The fixture holds what vorbisfile drops when it decodes in sequence.
    ASSERT_LT(Decoded("early.ogg").size(), expected.size());

    TPtr<TOggVorbisFile> ogg = OpenOgg("early.ogg");
    EXPECT_EQ(ogg->FrameCount(), c.mFrames);
    EXPECT_EQ(ogg->Stream()->FrameCount(), static_cast<uint64_t>(c.mFrames));
    EXPECT_EQ(ogg->Channels(), c.mChannels);
    EXPECT_EQ(ogg->SampleRate(), c.mRate);
    EXPECT_EQ(ReadAllRaw(*ogg), expected);
    EXPECT_EQ(ogg->Decoder()->PcmSeekCount(), 0);
    // Past the end there is nothing more.
    EXPECT_EQ(ReadRawFrames(*ogg->Stream(), 10, 10), TBytes(10 * c.mChannels * 2, 0));
  }
}

// Seeks back and forth, across the seek entries of a long file and into the audio of the
// setup header's page, read what reading in sequence reads there.
TEST_F(OggVorbisFileTest, SeeksLandOnTheFramesOfReadingInSequence) {
  const int frames = 20 * 44100;
  const std::vector<TVorbisPacket> packets = EncodeTone(44100, 2, frames);
  mFolder.WriteBytes("plain.ogg", PageVorbisPackets(packets, 0));
  mFolder.WriteBytes("early.ogg", PageVorbisPackets(packets, 30));
  const TBytes expected = Decoded("plain.ogg");
  ASSERT_EQ(expected.size(), static_cast<std::size_t>(frames) * 4);
  for (const char* name : {"plain.ogg", "early.ogg"}) {
    SCOPED_TRACE(name);
    TPtr<TOggVorbisFile> ogg = OpenOgg(name);
    ASSERT_EQ(ogg->FrameCount(), frames);
    TAudioStream& stream = *ogg->Stream();
    int64_t seeks = 0;
    for (const int64_t at : {int64_t{700000}, int64_t{100}, int64_t{440000}, int64_t{441000}, int64_t{5},
                             int64_t{frames - 3000}, int64_t{20000}, int64_t{300000}, int64_t{0}}) {
      SCOPED_TRACE(at);
      ASSERT_TRUE(stream.Seek(at));
      EXPECT_EQ(ogg->Decoder()->PcmSeekCount(), ++seeks);
      EXPECT_EQ(ReadRawFrames(stream, 3000, 1000),
                TBytes(expected.begin() + at * 4, expected.begin() + (at + 3000) * 4));
      EXPECT_EQ(ogg->Decoder()->PcmSeekCount(), seeks);
    }
  }
}

TEST_F(OggVorbisFileTest, NothingIsWritten) {
  TPtr<TOggVorbisFile> ogg(new TOggVorbisFile());
  EXPECT_EQ(ExceptionText([&] { ogg->Create(mFolder.Path("new.ogg"), 44100, kSampleFormatInt16, 2); }),
            "Encoding OGG vorbis files is currently not supported.");
  EXPECT_FALSE(ogg->IsOpen());
  EXPECT_FALSE(mFolder.Exists("new.ogg"));
  EXPECT_EQ(ogg->SetLoop(kAudioLoopForward, 1, 2), 0);
}

TEST_F(OggVorbisFileTest, TheReaderTableOffersOggNamesToTheOggReader) {
  MakeOgg("tone.ogg", 44100, 1, "0.2");
  std::filesystem::copy_file(mFolder.Native("tone.ogg"), mFolder.Native("TONE.OGG"));
  TPtr<TAudioFile> file;
  TString error;
  ASSERT_TRUE(OpenAudioFileForReading(mFolder.Path("TONE.OGG"), file, error)) << Utf8(error);
  EXPECT_EQ(file->FormatName(), TString(u"OGG"));
  const TStringDeque patterns = SupportedAudioFilePatterns();
  EXPECT_EQ(std::count(patterns.begin(), patterns.end(), TString(u"*.ogg")), 1);
}

}  // namespace
