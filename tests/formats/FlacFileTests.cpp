/*
 * Checks TFlacFile from both sides: what it writes is tested, listed and decoded by the flac and
 * metaflac tools, and what the flac tool writes is read and compared with the tool's own decoding.
 * Other tests patch or cut a good file, often in the packed word of STREAMINFO, to see which text
 * refuses it or where a wrong length ends. Samples are compared as interleaved little-endian
 * bytes, the form that TestSignal, the tool and the raw reads share. The tests of FlacFileTest are
 * skipped without the tools; those of FlacSmallInputTest work on a byte array and need none.
 */
#include "formats/audio/FlacFile.h"

#include "formats/audio/AudioFile.h"
#include "formats/audio/AudioFileReaders.h"
#include "formats/audio/AudioStream.h"
#include "formats/audio/FlacDecoderFile.h"

#include "tests/formats/AudioCodecTestSupport.h"
#include "tests/formats/MemoryAudioStream.h"
#include "tests/support/FileSizeLimit.h"

#include <gtest/gtest.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// The address sanitizer replaces malloc, so mallinfo2 would not describe the heap in use and the
// sanitizer's own counter is asked instead. The two conditions are nested because a preprocessor
// without __has_feature could not evaluate the inner one.
#define LUMBO_FLAC_TEST_HEAP_FROM_SANITIZER 1
#endif
#endif
#ifdef LUMBO_FLAC_TEST_HEAP_FROM_SANITIZER
#include <sanitizer/allocator_interface.h>
#else
#include <malloc.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// Interleaved little-endian samples of `bits` bits: two tones with a little noise, so that the
// encoder has real work and every byte of a sample matters.
TBytes TestSignal(int frames, int channels, int bits) {
  const int width = bits / 8;
  // The two tones together reach at most 0.9 * 0.9 = 0.81 of full scale, about 26542 at 16 bits,
  // so the noise of -128 to 127 fits on top. At 8 bits the sum can pass the range; the loop below
  // keeps the low byte, and those bytes are themselves the reference.
  const double scale = std::ldexp(1.0, bits - 1) * 0.9;
  TBytes bytes;
  // The generator starts from a fixed number and wraps in 32 bits, so the same arguments give the
  // same bytes in each run and a failure can be repeated.
  uint32_t noise = 12345;
  for (int i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) {
      noise = noise * 1103515245u + 12345u;
      const double value = scale * (0.6 * std::sin(i * (0.013 + 0.007 * c)) + 0.3 * std::sin(i * 0.31)) +
                           static_cast<double>((noise >> 16) & 0xFF) - 128.0;
      const int64_t sample = static_cast<int64_t>(std::lround(value));
      for (int b = 0; b < width; ++b) {
        // The cast to an unsigned type makes the shift work on the two's complement bits of a
        // negative sample: -2 at 16 bits is appended as FE FF.
        bytes.push_back(static_cast<uint8_t>(static_cast<uint64_t>(sample) >> (8 * b)));
      }
    }
  }
  return bytes;
}

// The data of an APPLICATION block in a "metaflac --list" hex dump ("  00000000: 73 6D ...
// smpl"), whose last line is filled up with zeros: as many bytes as the block's length holds
// behind the 4-byte id.
TBytes DumpedBytes(const std::string& listing) {
  TBytes bytes;
  // Matches an eight-digit offset, a colon and then pairs of hex digits, each followed by a blank.
  // The capture ends at the first text that is no such pair, which keeps the readable column at
  // the end of the line out of the bytes.
  const std::regex line(R"(^\s*[0-9A-Fa-f]{8}: ((?:[0-9A-Fa-f]{2} )+))");
  std::istringstream in(listing);
  for (std::string text; std::getline(in, text);) {
    std::smatch match;
    if (std::regex_search(text, match, line)) {
      std::istringstream hex(match[1].str());
      for (std::string byte; hex >> byte;) {
        bytes.push_back(static_cast<uint8_t>(std::stoul(byte, nullptr, 16)));
      }
    }
  }
  std::smatch length;
  // Takes the first length in the text, so the listing passed in must begin at the APPLICATION
  // block; from the top of a whole listing it would find the length of STREAMINFO.
  if (std::regex_search(listing, length, std::regex(R"(length: (\d+))"))) {
    // The stated length includes the 4-byte id: a block of 72 leaves 68 bytes of data, and the
    // zeros behind them are dropped. The minimum keeps resize from adding bytes that the dump did
    // not hold.
    bytes.resize(std::min(bytes.size(), std::stoul(length[1].str()) - 4));
  }
  return bytes;
}

// A sampler chunk in little-endian order: 8 header bytes, nine 32-bit fields and one loop of six,
// 8 + 36 + 24 = 68 bytes, of which the size field counts 60. Only one loop is written whatever
// loops says; a caller that states more must append the others and correct the size.
TBytes SamplerChunkBytes(uint32_t type, uint32_t start, uint32_t end, uint32_t loops = 1) {
  TBytes bytes = {'s', 'm', 'p', 'l', 60, 0, 0, 0};
  for (uint32_t value : {0u, 0u, 0u, 60u, 0u, 0u, 0u, loops, 0u, 0u, type, start, end, 0u, 0u}) {
    for (int i = 0; i < 4; ++i) {
      bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
  }
  return bytes;
}

// STREAMINFO's packed word: sample rate (20 bits), channels - 1 (3), bits - 1 (5) and the
// total of samples per channel (36), big-endian at bytes 18 to 25 of a file whose first
// metadata block is STREAMINFO.
constexpr std::size_t kPackedStreamInfoAt = 18;
// Byte 18 comes after 4 bytes of signature, 4 of block header and 10 of block and frame sizes.
// With the first byte taken as the highest, the total starts at bit 0 of the result, bits - 1 at
// bit 36, channels - 1 at bit 41 and the rate at bit 44, the shifts used by the tests below. The
// file must hold at least 26 bytes.
uint64_t PackedStreamInfo(const TBytes& file) {
  uint64_t value = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    value = (value << 8) | file[kPackedStreamInfoAt + i];
  }
  return value;
}
// The reverse of PackedStreamInfo, highest byte first. Metadata blocks carry no checksum, so a
// patched word changes what the file states without making the block itself unreadable.
void SetPackedStreamInfo(TBytes& file, uint64_t value) {
  for (std::size_t i = 0; i < 8; ++i) {
    file[kPackedStreamInfoAt + i] = static_cast<uint8_t>(value >> (56 - 8 * i));
  }
}
// The low 36 bits, which is also the largest length the field can state: 68719476735.
constexpr uint64_t kTotalSamplesMask = (uint64_t(1) << 36) - 1;

class FlacFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, so the helpers and tests of this fixture
    // can take all three tools for granted.
    for (const char* tool : {"flac", "metaflac", "sox"}) {
      if (!HasTool(tool)) {
        GTEST_SKIP() << "the tool '" << tool << "' is missing";
      }
    }
  }

  // Writes raw frames in blocks of the stream's preferred size, with the loop set before.
  void WriteFlac(const std::string& name, int rate, ESampleFormat format, int channels, const TBytes& raw,
                 EAudioLoopMode loopMode = kAudioLoopNone,
                 int32_t loopStart = 0, int32_t loopEnd = 0) {
    TPtr<TFlacFile> flac(new TFlacFile());
    // The loop has to be known before Create, because the metadata of a FLAC file stands in front
    // of its frames.
    flac->SetLoop(loopMode, loopStart, loopEnd);
    flac->Create(mFolder.Path(name), rate, format, channels);
    ASSERT_TRUE(flac->IsOpen());
    TPtr<TAudioStream> stream = flac->Stream();
    EXPECT_EQ(stream->PreferredBlockSize(), 4096);
    // A file that is being written offers no second stream.
    EXPECT_FALSE(flac->SecondStream());
    const std::size_t frameBytes = static_cast<std::size_t>(channels * BytesPerSampleOfFormat(format));
    const int frames = static_cast<int>(raw.size() / frameBytes);
    // The last call passes only what is left: 10000 frames go out as 4096, 4096 and 1808. raw
    // should hold whole frames, since the division above drops a partial one.
    for (int start = 0; start < frames; start += 4096) {
      stream->WriteRaw(raw.data() + static_cast<std::size_t>(start) * frameBytes, std::min(4096, frames - start));
    }
    EXPECT_EQ(stream->WrittenCount(), frames);
    flac->Close();
  }
  TPtr<TFlacFile> OpenFlac(const std::string& name) { return OpenAudio<TFlacFile>(mFolder, name); }
  // What the flac tool decodes: interleaved signed little-endian samples.
  TBytes DecodedByTheTool(const std::string& name) {
    // The raw format leaves out the WAV header, and the sign is stated because 8-bit WAV samples
    // would be unsigned. The result can then be compared directly with TestSignal and with raw
    // reads.
    ExpectCommand("flac -s -d -f --force-raw-format --endian=little --sign=signed -o " +
                  mFolder.Quoted(name + ".raw") + " " + mFolder.Quoted(name));
    return mFolder.ReadBytes(name + ".raw");
  }
  // Asks for application data as a hex dump because DumpedBytes takes that form apart. The tool's
  // output is shown if the command fails.
  std::string Listing(const std::string& name) {
    std::string output;
    EXPECT_EQ(RunCommand("metaflac --list --application-data-format=hexdump " + mFolder.Quoted(name), &output), 0)
        << output;
    return output;
  }
  std::string OpenError(const std::string& name) { return OpenAudioError<TFlacFile>(mFolder, name); }
  // A file made by the flac tool from sox's synthesis (44.1 kHz, blocks of 4096 frames).
  void MakeToolFlac(const std::string& name, const std::string& format, const std::string& seconds) {
    // The source stays in the folder as the name with ".wav" added. Tests count on seconds times
    // 44100 frames: "0.5" gives 22050 and "0.1" gives 4410.
    ExpectCommand("sox -D -n -r 44100 " + format + " " + mFolder.Quoted(name + ".wav") + " synth " + seconds +
                  " sine 300 sine 470 gain -1");
    ExpectCommand("flac -s -f -o " + mFolder.Quoted(name) + " " + mFolder.Quoted(name + ".wav"));
  }

  TTempFolder mFolder;
};

// ---- what we write

TEST_F(FlacFileTest, LoopedFilesWePassTheFlacToolCarryTheLoopBlockAndReadBackBitExact) {
  struct TCase {
    ESampleFormat mFormat;
    int mChannels;
    EAudioLoopMode mLoopMode;
    uint32_t mLoopType;
  };
  // The last column is the number the sampler chunk stores for the mode: 0 forward, 1 ping-pong, 2
  // backward. The formats cover samples of one to four bytes.
  const TCase cases[] = {
      {kSampleFormatSigned8, 1, kAudioLoopForward, 0},
      {kSampleFormatInt16, 2, kAudioLoopForward, 0},
      {kSampleFormatInt24, 2, kAudioLoopBackward, 2},
      {kSampleFormatInt32, 1, kAudioLoopPingPong, 1},
  };
  constexpr int kFrames = 10000;
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << c.mFormat);
    const int bits = BitsPerSampleOfFormat(c.mFormat);
    const TBytes raw = TestSignal(kFrames, c.mChannels, bits);
    WriteFlac("looped.flac", 48000, c.mFormat, c.mChannels, raw, c.mLoopMode, 1000, 5000);

    ExpectCommand("flac -s -t " + mFolder.Quoted("looped.flac"));
    const std::string listing = Listing("looped.flac");
    const std::size_t block = listing.find("type: 2 (APPLICATION)");
    ASSERT_NE(block, std::string::npos) << listing;
    // Cuts off the blocks in front, as each block of a listing states a length of its own and the
    // searches below take the first they meet.
    const std::string application = listing.substr(block);
    // 72 bytes are the 4-byte id and the 68 bytes of the sampler chunk with its header. The id
    // 72696666 is "riff" in hex.
    EXPECT_NE(application.find("length: 72\n"), std::string::npos) << application;
    EXPECT_NE(application.find("application ID: 72696666\n"), std::string::npos) << application;
    EXPECT_EQ(DumpedBytes(application), SamplerChunkBytes(c.mLoopType, 1000, 5000)) << application;
    EXPECT_NE(listing.find("total samples: 10000\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find("bits-per-sample: " + std::to_string(bits) + "\n"), std::string::npos);
    // The tool's decoding is compared before our own reader is used, so an error that writer and
    // reader had in common would still show.
    EXPECT_EQ(DecodedByTheTool("looped.flac"), raw);

    TPtr<TFlacFile> flac = OpenFlac("looped.flac");
    EXPECT_EQ(flac->FormatName(), TString(u"FLAC"));
    EXPECT_EQ(flac->FrameCount(), kFrames);
    EXPECT_EQ(flac->Stream()->FrameCount(), uint64_t(kFrames));
    EXPECT_EQ(flac->Channels(), c.mChannels);
    EXPECT_EQ(flac->SampleRate(), 48000);
    EXPECT_EQ(flac->BitsPerSample(), bits);
    EXPECT_EQ(flac->SampleFormat(), c.mFormat);
    EXPECT_EQ(flac->LoopMode(), c.mLoopMode);
    EXPECT_EQ(flac->LoopStart(), 1000);
    EXPECT_EQ(flac->LoopEnd(), 5000);
    EXPECT_EQ(flac->Markers(), std::vector<int64_t>());
    EXPECT_EQ(ReadAllRaw(*flac), raw);
  }
}

TEST_F(FlacFileTest, AFileWithoutLoopHasNoApplicationBlock) {
  TPtr<TFlacFile> flac(new TFlacFile());
  // SetLoop answers 1 when it takes a loop and 0 for no loop. The second call must cancel the
  // first, positions included, or Create would still write an APPLICATION block.
  EXPECT_EQ(flac->SetLoop(kAudioLoopForward, 10, 20), 1);
  EXPECT_EQ(flac->SetLoop(kAudioLoopNone, 10, 20), 0);
  flac->Create(mFolder.Path("plain.flac"), 44100, kSampleFormatInt16, 2);
  const TBytes raw = TestSignal(5000, 2, 16);
  flac->Stream()->WriteRaw(raw.data(), 5000);
  flac->Close();
  EXPECT_EQ(Listing("plain.flac").find("APPLICATION"), std::string::npos);
  TPtr<TFlacFile> read = OpenFlac("plain.flac");
  EXPECT_EQ(read->LoopMode(), kAudioLoopNone);
  EXPECT_EQ(ReadAllRaw(*read), raw);
}

TEST_F(FlacFileTest, FloatFramesAreWrittenThroughTheSampleConversion) {
  TPtr<TFlacFile> flac(new TFlacFile());
  flac->Create(mFolder.Path("floats.flac"), 44100, kSampleFormatInt16, 2);
  // The floats are on the scale of the 16-bit samples and not from -1 to 1: 1000.0 is stored as
  // 1000, and 32767.0 is the largest sample.
  float left[3] = {1000, -3000, 32767};
  float* mono[1] = {left};
  // One buffer into a stereo file: both channels get it.
  flac->Stream()->WriteFloatFrames(TChannelBufferSet{mono, 1}, 3);
  flac->Close();
  EXPECT_EQ(Int16Samples(DecodedByTheTool("floats.flac")),
            (std::vector<int16_t>{1000, 1000, -3000, -3000, 32767, 32767}));
}

TEST_F(FlacFileTest, WritingRefusesWhatFlacCannotHold) {
  struct TCase {
    int mRate;
    ESampleFormat mFormat;
    int mChannels;
    std::string mText;
  };
  // Formats and rates are refused with texts of the class itself. Nine channels get as far as the
  // encoder, whose status name appears in the text; 8 channels, the most a FLAC stream can have,
  // pass in the last case.
  const std::vector<TCase> cases = {
      {44100, kSampleFormatUnsigned8, 2, "FLAC only supports 8, 16, 24 or 32 bit integer formats."},
      {44100, kSampleFormatFloat32, 2, "FLAC only supports 8, 16, 24 or 32 bit integer formats."},
      {44100, kSampleFormatFloat64, 2, "FLAC only supports 8, 16, 24 or 32 bit integer formats."},
      {700000, kSampleFormatInt16, 2, "FLAC only supports sample rates 8, 16, 22.05, 24, 32, 44.1, 48 or 96 kHz."},
      {0, kSampleFormatInt16, 2, "FLAC only supports sample rates 8, 16, 22.05, 24, 32, 44.1, 48 or 96 kHz."},
      {44100, kSampleFormatInt16, 9,
       "Failed to create a FLAC file (Error: FLAC__STREAM_ENCODER_INIT_STATUS_INVALID_NUMBER_OF_CHANNELS)."},
      {48000, kSampleFormatInt16, 2, "(nothing thrown)"},
      {192000, kSampleFormatInt24, 8, "(nothing thrown)"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.mText);
    TPtr<TFlacFile> flac(new TFlacFile());
    EXPECT_EQ(ExceptionText([&] { flac->Create(mFolder.Path("refused.flac"), c.mRate, c.mFormat, c.mChannels); }),
              c.mText);
    // The expected text doubles as the switch: only the cases that throw nothing may leave the
    // file open. The Close behind it runs in both situations, so it has to bear a file whose
    // Create failed.
    EXPECT_EQ(flac->IsOpen(), c.mText == "(nothing thrown)");
    flac->Close();
  }
  TPtr<TFlacFile> flac(new TFlacFile());
  EXPECT_EQ(ExceptionText([&] { flac->Create(mFolder.Path("missing/x.flac"), 44100, kSampleFormatInt16, 2); }),
            "Failed to open the file for writing.");
}

TEST_F(FlacFileTest, TheMostNegative32BitSampleIsStoredOneStepHigher) {
  // Only the first sample may change, from -2147483648 to -2147483647. The largest value, 0 and -5
  // show that the others are stored as given.
  const int32_t samples[4] = {INT32_MIN, INT32_MAX, 0, -5};
  TPtr<TFlacFile> flac(new TFlacFile());
  flac->Create(mFolder.Path("extremes.flac"), 44100, kSampleFormatInt32, 1);
  flac->Stream()->WriteRaw(samples, 4);
  flac->Close();
  int32_t back[4] = {};
  TPtr<TFlacFile> read = OpenFlac("extremes.flac");
  read->Stream()->ReadRaw(back, 4);
  EXPECT_EQ(std::vector<int32_t>(back, back + 4), (std::vector<int32_t>{-INT32_MAX, INT32_MAX, 0, -5}));
}

TEST_F(FlacFileTest, FailingWritesAreReportedNotSwallowed) {
  const std::string text =
      "File I/O error: Failed to save a FLAC file.\nPlease make sure that there is enough space available on the "
      "device!";
  // A disk that is full from the first byte on.
  const TFileSizeLimit full(0);
  // Blocks go out as they fill: the disk refuses one of them.
  {
    TPtr<TFlacFile> flac(new TFlacFile());
    flac->Create(mFolder.Path("blocks.flac"), 44100, kSampleFormatInt16, 2);
    const TBytes raw = TestSignal(4096, 2, 16);
    std::string thrown = "(nothing thrown)";
    // The call that fails need not be the first, because encoded data may wait in a buffer before
    // it goes to the disk. The 64 blocks of 16384 bytes, 1 MiB in all, bound the wait, and the
    // loop ends at the first text thrown.
    for (int block = 0; block < 64 && thrown == "(nothing thrown)"; ++block) {
      thrown = ExceptionText([&] { flac->Stream()->WriteRaw(raw.data(), 4096); });
    }
    EXPECT_EQ(thrown, text);
    // Reported once: closing after it does not throw again.
    EXPECT_EQ(ExceptionText([&] { flac->Close(); }), "(nothing thrown)");
  }
  // Less than a block stays with the encoder until the file is finished.
  TPtr<TFlacFile> flac(new TFlacFile());
  flac->Create(mFolder.Path("short.flac"), 44100, kSampleFormatInt16, 2);
  const TBytes raw = TestSignal(100, 2, 16);
  flac->Stream()->WriteRaw(raw.data(), 100);
  // The 100 frames were taken without an error, so Close is the last place where the loss can be
  // reported, and it has to throw.
  EXPECT_EQ(ExceptionText([&] { flac->Close(); }), text);
}

// ---- what the flac tool wrote

TEST_F(FlacFileTest, FilesOfTheFlacToolReadAsTheToolDecodesThem) {
  struct TCase {
    const char* mName;
    const char* mSoxFormat;
    ESampleFormat mFormat;
    int mChannels;
  };
  // The unsigned 8-bit source is expected back as signed 8-bit samples, since FLAC stores signed
  // values; the tool is told to decode to signed samples as well.
  const TCase cases[] = {
      {"s16.flac", "-c 2 -b 16 -e signed-integer", kSampleFormatInt16, 2},
      {"s24.flac", "-c 1 -b 24 -e signed-integer", kSampleFormatInt24, 1},
      {"u8.flac", "-c 1 -b 8 -e unsigned-integer", kSampleFormatSigned8, 1},
      {"six.flac", "-c 6 -b 16 -e signed-integer", kSampleFormatInt16, 6},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.mName);
    MakeToolFlac(c.mName, c.mSoxFormat, "0.5");
    const TBytes expected = DecodedByTheTool(c.mName);
    TPtr<TFlacFile> flac = OpenFlac(c.mName);
    EXPECT_EQ(flac->SampleRate(), 44100);
    EXPECT_EQ(flac->Channels(), c.mChannels);
    EXPECT_EQ(flac->SampleFormat(), c.mFormat);
    EXPECT_EQ(flac->FrameCount(), 22050);
    EXPECT_EQ(flac->LoopMode(), kAudioLoopNone);
    // Without a loop the start is 0 here, not -1 as in the AIFF reader.
    EXPECT_EQ(flac->LoopStart(), 0);
    EXPECT_EQ(ReadAllRaw(*flac), expected);
    // The second pass uses blocks of 1000 frames, which do not divide the 4096 of the file, so
    // reads end inside decoded blocks and must go on from there.
    ASSERT_TRUE(flac->Stream()->Seek(0));
    EXPECT_EQ(ReadAllRaw(*flac, 1000), expected);
  }
}

TEST_F(FlacFileTest, FilesWrittenToAPipeAreCountedAtOpening) {
  struct TCase {
    const char* mName;
    int mChannels;
    int mBits;
    int mFrames;
  };
  // Neither length is a multiple of the tool's blocks of 4096 frames: 10000 leaves 1808 over and
  // 30001 leaves 1329. Counting blocks and multiplying would give a wrong total.
  for (const TCase c : {TCase{"pipe16.flac", 2, 16, 10000}, TCase{"pipe24.flac", 1, 24, 30001}}) {
    SCOPED_TRACE(c.mName);
    const TBytes raw = TestSignal(c.mFrames, c.mChannels, c.mBits);
    mFolder.WriteBytes("pipe.raw", raw);
    // Written to standard output, the encoder cannot go back to state the length.
    ExpectCommand("(cat " + mFolder.Quoted("pipe.raw") +
                  " | flac -s --force-raw-format --endian=little --sign=signed --channels=" +
                  std::to_string(c.mChannels) + " --bps=" + std::to_string(c.mBits) +
                  " --sample-rate=22050 -c - > " + mFolder.Quoted(c.mName) + ")");
    std::string total;
    RunCommand("metaflac --show-total-samples " + mFolder.Quoted(c.mName), &total);
    // A total of 0 stands for an unknown length in STREAMINFO. Had the tool filled the number in,
    // the test would pass without any counting, so it stops here in that case.
    ASSERT_EQ(total, "0\n");
    ASSERT_EQ(DecodedByTheTool(c.mName), raw);

    TPtr<TFlacFile> flac = OpenFlac(c.mName);
    EXPECT_EQ(flac->FrameCount(), c.mFrames);
    EXPECT_EQ(flac->Stream()->FrameCount(), uint64_t(c.mFrames));
    EXPECT_EQ(flac->SampleRate(), 22050);
    EXPECT_EQ(ReadAllRaw(*flac), raw);
    // The second stream needs the counted length too, and 777 frames at a time make its reads
    // cross block borders at changing places.
    EXPECT_EQ(ReadRawFrames(*flac->SecondStream(), c.mFrames, 777), raw);
  }
}

TEST_F(FlacFileTest, ReadsOfAnySizeGoOnDecodingWithoutSeeking) {
  MakeToolFlac("blocks.flac", "-c 2 -b 16", "1");
  const TBytes expected = DecodedByTheTool("blocks.flac");
  // Exactly one block, less than one, more than one, and single frames. The samples alone would
  // not show a decoder that seeks before each read, which is why the seeks of the library are
  // counted as well.
  for (int block : {4096, 1000, 5000, 1}) {
    SCOPED_TRACE(block);
    TPtr<TFlacFile> flac = OpenFlac("blocks.flac");
    ASSERT_EQ(flac->Stream()->PreferredBlockSize(), 4096);
    EXPECT_EQ(ReadAllRaw(*flac, block), expected);
    EXPECT_EQ(flac->Decoder()->LibrarySeekCount(), 0);
    // What a read leaves of its last block is all that is kept.
    EXPECT_LE(flac->Decoder()->KeptFrameBytes(), 4096u * 2 * sizeof(int32_t));
  }
  // A seek into what is kept needs no library seek either; one before it does.
  TPtr<TFlacFile> flac = OpenFlac("blocks.flac");
  TAudioStream& stream = *flac->Stream();
  // Decodes frames 0 to 4095 and hands out the first 1000, so 1000 to 4095 stay behind. Frame 3000
  // is among them and is reached without the library, and the read from there runs on into the
  // next block. Frame 500 has been handed out by then and must be decoded again, which costs the
  // one seek counted below.
  ReadRawFrames(stream, 1000, 1000);
  ASSERT_TRUE(stream.Seek(3000));
  EXPECT_EQ(ReadRawFrames(stream, 2000, 2000), TBytes(expected.begin() + 3000 * 4, expected.begin() + 5000 * 4));
  EXPECT_EQ(flac->Decoder()->LibrarySeekCount(), 0);
  ASSERT_TRUE(stream.Seek(500));
  EXPECT_EQ(ReadRawFrames(stream, 2000, 2000), TBytes(expected.begin() + 500 * 4, expected.begin() + 2500 * 4));
  EXPECT_EQ(flac->Decoder()->LibrarySeekCount(), 1);
}

// Float reads take the decoder's planes in one pass: they must give exactly what converting
// the raw frames gives, for every depth, across block borders and after seeks.
TEST_F(FlacFileTest, FloatReadsEqualTheConversionOfTheRawFrames) {
  struct TCase {
    int mBits;
    int mChannels;
    ESampleFormat mFormat;
  };
  const TCase cases[] = {{8, 1, kSampleFormatSigned8},
                         {16, 2, kSampleFormatInt16},
                         {24, 2, kSampleFormatInt24},
                         {32, 3, kSampleFormatInt32},
                         {16, 1, kSampleFormatInt16}};
  constexpr int kFrames = 10000;
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mBits << " bits, " << c.mChannels << " channels");
    const TBytes raw = TestSignal(kFrames, c.mChannels, c.mBits);
    WriteFlac("floats.flac", 44100, c.mFormat, c.mChannels, raw);
    TPtr<TFlacFile> flac = OpenFlac("floats.flac");
    TAudioStream& stream = *flac->Stream();
    // A mono file fills every buffer it is given.
    const int buffers = c.mChannels == 1 ? 2 : c.mChannels;
    // Moves all the buffer pointers forward together, so the pieces join up in the planes whatever
    // the block size. It takes any stream, so the decoder and the reference pass through the same
    // loop.
    auto readFloats = [&](TAudioStream& from, int frames, int block) {
      std::vector<std::vector<float>> planes(static_cast<std::size_t>(buffers), std::vector<float>(frames));
      std::vector<float*> at(static_cast<std::size_t>(buffers));
      for (int start = 0; start < frames; start += block) {
        for (int b = 0; b < buffers; ++b) {
          at[static_cast<std::size_t>(b)] = planes[static_cast<std::size_t>(b)].data() + start;
        }
        from.ReadFloatFrames(TChannelBufferSet{at.data(), buffers}, std::min(block, frames - start));
      }
      return planes;
    };
    const std::size_t frameBytes = static_cast<std::size_t>(c.mChannels * (c.mBits / 8));
    // The reference: a slice of the original bytes in a memory stream of the same format, read as
    // floats in a single call. Positions are turned into bytes first: frame 4321 of 24-bit stereo
    // begins at 4321 * 6 = 25926.
    auto converted = [&](int64_t from, int frames) {
      TMemoryAudioStream memory(c.mChannels, c.mFormat,
                                TBytes(raw.begin() + static_cast<std::ptrdiff_t>(from * frameBytes),
                                       raw.begin() + static_cast<std::ptrdiff_t>((from + frames) * frameBytes)));
      return readFloats(memory, frames, frames);
    };
    EXPECT_EQ(readFloats(stream, kFrames, 1000), converted(0, kFrames));
    ASSERT_TRUE(stream.Seek(4321));
    EXPECT_EQ(readFloats(stream, 3000, 777), converted(4321, 3000));
    // Past the end: silence.
    ASSERT_TRUE(stream.Seek(kFrames - 5));
    std::vector<std::vector<float>> tail = converted(kFrames - 5, 5);
    for (std::vector<float>& plane : tail) {
      // Only 5 frames are left from the position sought, so the other 45 of the 50 must be zero.
      plane.resize(50, 0.0f);
    }
    EXPECT_EQ(readFloats(stream, 50, 50), tail);
  }
}

TEST_F(FlacFileTest, SeeksLandOnTheFrameAndReadsPastTheEndGiveZeros) {
  MakeToolFlac("seek.flac", "-c 2 -b 16", "1");
  const TBytes expected = DecodedByTheTool("seek.flac");
  TPtr<TFlacFile> flac = OpenFlac("seek.flac");
  TAudioStream& stream = *flac->Stream();
  const int64_t frames = flac->FrameCount();
  // Positions are in frames of 4 bytes, two channels of 16 bits.
  auto slice = [&](int64_t from, int64_t count) {
    return TBytes(expected.begin() + from * 4, expected.begin() + (from + count) * 4);
  };
  // A seek inside a block, then reads of whole blocks: each read must go on where the last
  // one ended, not where the library's decoding happens to be.
  ASSERT_TRUE(stream.Seek(1000));
  EXPECT_EQ(ReadRawFrames(stream, frames - 1000, 4096), slice(1000, frames - 1000));
  ASSERT_TRUE(stream.Seek(12345));
  EXPECT_EQ(ReadRawFrames(stream, 3, 3), slice(12345, 3));
  ASSERT_TRUE(stream.Seek(0));
  EXPECT_EQ(ReadRawFrames(stream, 4096, 4096), slice(0, 4096));

  // The last 10 frames, then zeros.
  ASSERT_TRUE(stream.Seek(frames - 10));
  TBytes tail = slice(frames - 10, 10);
  tail.resize(100 * 4, 0);
  // This read crosses the end after 10 frames, while the next one starts beyond it. Both must fill
  // the whole buffer, as a caller gets no count of the frames that were really there.
  EXPECT_EQ(ReadRawFrames(stream, 100, 100), tail);
  EXPECT_EQ(ReadRawFrames(stream, 4096, 4096), TBytes(4096 * 4, 0));

  // The frame count is itself one past the last frame, so the highest position a seek accepts in
  // this file of 44100 frames is 44099. After the refusal a read gives zeros instead of going on
  // at the old position.
  EXPECT_FALSE(stream.Seek(frames));
  EXPECT_EQ(ReadRawFrames(stream, 10, 10), TBytes(40, 0));
  EXPECT_FALSE(stream.Seek(-1));
  // A failed seek leaves a stream that seeks again.
  ASSERT_TRUE(stream.Seek(20000));
  EXPECT_EQ(ReadRawFrames(stream, 50, 50), slice(20000, 50));
}

TEST_F(FlacFileTest, TheTwoStreamsReadOnTheirOwn) {
  MakeToolFlac("two.flac", "-c 1 -b 16", "0.5");
  const TBytes expected = DecodedByTheTool("two.flac");
  TPtr<TFlacFile> flac = OpenFlac("two.flac");
  TPtr<TAudioStream> first = flac->Stream();
  TPtr<TAudioStream> second = flac->SecondStream();
  ASSERT_TRUE(second);
  // Asking again returns the same stream, with its position, and not a new one.
  EXPECT_EQ(flac->SecondStream(), second);
  EXPECT_EQ(second->FrameCount(), 22050u);
  ASSERT_TRUE(second->Seek(11025));
  TBytes a;
  TBytes b;
  // Five rounds of 2205 frames: the first stream covers frames 0 to 11024 and the second 11025 to
  // 22049. With a shared position or decoder, the alternating reads would take frames away from
  // each other.
  for (int i = 0; i < 11025; i += 2205) {
    const TBytes fromFirst = ReadRawFrames(*first, 2205, 2205);
    const TBytes fromSecond = ReadRawFrames(*second, 2205, 2205);
    a.insert(a.end(), fromFirst.begin(), fromFirst.end());
    b.insert(b.end(), fromSecond.begin(), fromSecond.end());
  }
  EXPECT_EQ(a, TBytes(expected.begin(), expected.begin() + 22050));
  EXPECT_EQ(b, TBytes(expected.begin() + 22050, expected.end()));
  // Streams kept beyond the file's closing read silence instead of a closed file.
  flac->Close();
  // first and second still hold their streams after Close, so neither a read nor a seek may reach
  // for the decoder that served them before.
  EXPECT_EQ(ReadRawFrames(*first, 10, 10), TBytes(20, 0));
  EXPECT_FALSE(second->Seek(0));
}

TEST_F(FlacFileTest, OneReadLargerThanTheBufferOfManyBlocks) {
  // 600000 frames are more than 128 blocks of 4096.
  const TBytes raw = TestSignal(600000, 1, 16);
  WriteFlac("long.flac", 44100, kSampleFormatInt16, 1, raw);
  TPtr<TFlacFile> flac = OpenFlac("long.flac");
  // A single call has to run through 147 blocks, since 600000 / 4096 is about 146.5, and join them
  // without a gap in one buffer.
  EXPECT_EQ(ReadRawFrames(*flac->Stream(), 600000, 600000), raw);
}

TEST_F(FlacFileTest, TheFirstLoopOfAnotherProgramsSamplerChunk) {
  // A WAV file with a sampler chunk of two loops; the flac tool keeps its chunks as "riff"
  // blocks, the RIFF header and format chunk included.
  const TBytes raw = TestSignal(3000, 1, 16);
  // Writes the backward loop from 100 to 900 but states two loops. The six values added below are
  // the second one, forward from 1500 to 2500, so a reader that took the last loop would differ in
  // mode, start and end.
  TBytes sampler = SamplerChunkBytes(2, 100, 900, 2);
  for (uint32_t value : {7u, 0u, 1500u, 2500u, 0u, 3u}) {
    for (int i = 0; i < 4; ++i) {
      sampler.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
  }
  // The chunk now holds its nine fields and two loops, 36 + 48 = 84 bytes, where SamplerChunkBytes
  // had written 60.
  Put32(sampler, 4, 36 + 2 * 24);
  // A 44-byte header for 16-bit mono at 44100 Hz. Its two sizes start as zero: the data size at
  // byte 40 is known from raw, while the RIFF size at byte 4 must wait until the sampler chunk has
  // been appended.
  TBytes wave = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
                 1, 0, 1, 0, 0x44, 0xAC, 0, 0, 0x88, 0x58, 1, 0, 2, 0, 16, 0, 'd', 'a', 't', 'a', 0, 0, 0, 0};
  Put32(wave, 40, static_cast<uint32_t>(raw.size()));
  wave.insert(wave.end(), raw.begin(), raw.end());
  wave.insert(wave.end(), sampler.begin(), sampler.end());
  Put32(wave, 4, static_cast<uint32_t>(wave.size() - 8));
  mFolder.WriteBytes("loops.wav", wave);
  ExpectCommand("flac -s -f --keep-foreign-metadata -o " + mFolder.Quoted("loops.flac") + " " +
                mFolder.Quoted("loops.wav"));
  ASSERT_NE(Listing("loops.flac").find("application ID: 72696666"), std::string::npos);

  TPtr<TFlacFile> flac = OpenFlac("loops.flac");
  // Both loops are counted, though only the first is offered as the loop of the file.
  EXPECT_EQ(flac->Sampler().mLoopCount, 2u);
  EXPECT_EQ(flac->LoopMode(), kAudioLoopBackward);
  EXPECT_EQ(flac->LoopStart(), 100);
  EXPECT_EQ(flac->LoopEnd(), 900);
  EXPECT_EQ(ReadAllRaw(*flac), raw);
}

// ---- what others may have written

TEST_F(FlacFileTest, DamagedAndUnsupportedFilesAreRefusedWithTheirTexts) {
  MakeToolFlac("good.flac", "-c 2 -b 16", "0.2");
  const TBytes good = mFolder.ReadBytes("good.flac");
  TBytes twelveBits = good;
  // Clears the five bits from bit 36 on and puts 12 - 1 = 11 there. Rate, channels and length stay
  // as the tool wrote them, so the depth alone is the reason for the refusal.
  SetPackedStreamInfo(twelveBits, (PackedStreamInfo(good) & ~(uint64_t(31) << 36)) | (uint64_t(11) << 36));
  struct TCase {
    const char* mWhat;
    TBytes mFile;
    std::string mText;
  };
  // The answer when no whole STREAMINFO can be read. It serves four cases; the one cut at 20 bytes
  // ends two bytes into the packed word.
  const std::string noMetadata = "Failed to open the FLAC file (Failed to read the meta data).";
  const std::vector<TCase> cases = {
      {"empty", {}, noMetadata},
      {"text", TextBytes(5000), noMetadata},
      {"signature only", {'f', 'L', 'a', 'C'}, noMetadata},
      {"cut inside STREAMINFO", TBytes(good.begin(), good.begin() + 20), noMetadata},
      {"12 bits", twelveBits, "Failed to open the FLAC file (Only 8, 16, 24 or 32 bit samples are currently supported)."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.mWhat);
    mFolder.WriteBytes("damaged.flac", c.mFile);
    EXPECT_EQ(OpenError("damaged.flac"), c.mText);
    // No other reader takes the name: the FLAC text is the answer.
    TPtr<TAudioFile> file;
    TString error;
    EXPECT_FALSE(OpenAudioFileForReading(mFolder.Path("damaged.flac"), file, error));
    EXPECT_EQ(Utf8(error), c.mText);
  }
  EXPECT_EQ(OpenError("missing.flac"), "Failed to open the file for reading.");

  // A STREAMINFO block stating a rate of 0.
  TBytes noRate = good;
  // Clears the 20 bits from bit 44 upwards, which is the whole rate and nothing else.
  SetPackedStreamInfo(noRate, PackedStreamInfo(good) & ~(uint64_t(0xFFFFF) << 44));
  mFolder.WriteBytes("norate.flac", noRate);
  EXPECT_EQ(OpenError("norate.flac"), "Failed to open the FLAC file (file cannot be accessed or is no valid FLAC file). "
                                      "The sample rate of the file '" + Utf8(TString(mFolder.Path("norate.flac"))) +
                                      "' is not valid.");
}

TEST_F(FlacFileTest, DamagedFramesAreLoggedAndReadAsWhatCanBeDecoded) {
  MakeToolFlac("frames.flac", "-c 2 -b 16", "1");
  const TBytes expected = DecodedByTheTool("frames.flac");
  const TBytes good = mFolder.ReadBytes("frames.flac");

  // Bytes of the middle of the stream overwritten: the library skips what it cannot decode.
  TBytes damaged = good;
  for (std::size_t i = damaged.size() / 2; i < damaged.size() / 2 + 400; ++i) {
    // An exclusive or with a value other than zero changes each byte for certain, whatever stood
    // there; a fixed value written over it might happen to match.
    damaged[i] ^= 0x5A;
  }
  mFolder.WriteBytes("damaged.flac", damaged);
  {
    TCodecLogRecorder log;
    TPtr<TFlacFile> flac = OpenFlac("damaged.flac");
    const TBytes read = ReadAllRaw(*flac);
    // STREAMINFO is untouched, so the reader returns as many bytes as the good file has, although
    // some blocks could not be decoded.
    ASSERT_EQ(read.size(), expected.size());
    // The first block comes before the damage.
    EXPECT_TRUE(std::equal(read.begin(), read.begin() + 4096 * 4, expected.begin()));
    const std::vector<std::string> errors = log.Entries("FLAC");
    ASSERT_FALSE(errors.empty());
    for (const std::string& error : errors) {
      // Which errors the library reports, and how many, depends on what the damaged bytes look
      // like to it, so any of the four names will do.
      EXPECT_TRUE(std::regex_match(error, std::regex("Decoder Error: (LOST_SYNC|BAD_HEADER|FRAME_CRC_MISMATCH|"
                                                     "UNPARSEABLE_STREAM)")))
          << error;
    }
  }

  // Cut off in the middle: the stated length stays until a read meets the end, the missing
  // frames read as zeros; from then on the stream ends where its frames end.
  mFolder.WriteBytes("cut.flac", TBytes(good.begin(), good.begin() + good.size() / 2));
  TCodecLogRecorder log;
  TPtr<TFlacFile> cut = OpenFlac("cut.flac");
  EXPECT_EQ(cut->FrameCount(), 44100);
  const TBytes read = ReadAllRaw(*cut);
  ASSERT_EQ(read.size(), expected.size());
  EXPECT_TRUE(std::equal(read.begin(), read.begin() + 4096 * 4, expected.begin()));
  EXPECT_TRUE(std::all_of(read.end() - 4096 * 4, read.end(), [](uint8_t b) { return b == 0; }));
  const int64_t frames = cut->FrameCount();
  EXPECT_GT(frames, 4096);
  EXPECT_LT(frames, 44100);
  EXPECT_EQ(frames % 4096, 0) << "whole blocks of the tool";
  EXPECT_EQ(cut->Stream()->FrameCount(), uint64_t(frames));
  // Compares everything up to the shortened end, not only the first block: no frame in front of
  // the cut may be lost or moved.
  EXPECT_TRUE(std::equal(read.begin(), read.begin() + frames * 4, expected.begin()));
  EXPECT_EQ(log.Entries("FLAC").back(), "The stream ends after " + std::to_string(frames) +
                                            " of the 44100 frames its STREAMINFO states: " +
                                            Utf8(mFolder.Path("cut.flac")));
}

TEST_F(FlacFileTest, LengthsBeyond32BitsAreKeptWhole) {
  MakeToolFlac("long.flac", "-c 1 -b 16", "0.1");
  TBytes bytes = mFolder.ReadBytes("long.flac");
  // The length is 4294971706. Cut down to 32 bits it would be 4410, the true number of frames of
  // this file, so the mistake would look like a correct answer.
  const uint64_t total = (uint64_t(1) << 32) + 4410;
  SetPackedStreamInfo(bytes, (PackedStreamInfo(bytes) & ~kTotalSamplesMask) | total);
  // Bytes behind the frames enough to hold such a length (65536 frames in 12 bytes at most).
  bytes.resize(bytes.size() + (total / 65536 + 1) * 12, 0);
  // The zeros added are (65536 + 1) * 12 = 786444 bytes. Without them the stated length would be
  // more than the file can hold and would be lowered at opening.
  mFolder.WriteBytes("long.flac", bytes);
  TPtr<TFlacFile> flac = OpenFlac("long.flac");
  EXPECT_EQ(flac->FrameCount(), static_cast<int64_t>(total));
  EXPECT_EQ(flac->Stream()->FrameCount(), total);
}

// A STREAMINFO length beyond the frames, as a damaged header states it: byte 22 of
// hydrogen-data's 808_Clap.flac changed from 0x00 to 0x20 states 536,878,713 frames for its
// 7,801. The length is bounded by what the file can hold at opening and ends where the
// frames end at the first read that meets the end; reads never take more than one block.
TEST_F(FlacFileTest, AStatedLengthBeyondTheFramesEndsWhereTheFramesEnd) {
  MakeToolFlac("frames.flac", "-c 2 -b 16", "0.2");
  const TBytes expected = DecodedByTheTool("frames.flac");
  const TBytes good = mFolder.ReadBytes("frames.flac");
  constexpr uint64_t kFrames = 8820;
  ASSERT_EQ(expected.size(), kFrames * 4);
  // No file holds more than 65536 frames per 12 bytes.
  const uint64_t most = (good.size() / 12 + 1) * 65536;
  struct TCase {
    const char* mName;
    uint64_t mStated;
  };
  // Byte 22 of the file is the fifth byte of the packed word, so 0x20 there adds 0x20 << 24 =
  // 536870912 to the 8820 frames and the file states 536879732. The other cases run from the
  // largest number the field holds down to a single frame too many.
  const TCase cases[] = {
      {"byte 22 set, as in the damaged clap", kFrames | (uint64_t(0x20) << 24)},
      {"the largest length", kTotalSamplesMask},
      {"a second more than the frames", kFrames + 44100},
      {"one frame more", kFrames + 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.mName);
    TBytes bytes = good;
    SetPackedStreamInfo(bytes, (PackedStreamInfo(bytes) & ~kTotalSamplesMask) | c.mStated);
    mFolder.WriteBytes("stated.flac", bytes);
    const std::string path = Utf8(mFolder.Path("stated.flac"));
    TCodecLogRecorder log;
    TPtr<TFlacFile> flac = OpenFlac("stated.flac");
    const uint64_t opened = static_cast<uint64_t>(flac->FrameCount());
    // Opening believes a length that the file could hold and lowers a greater one, with a log
    // entry naming both numbers. In either case the true end is still unknown and is only found by
    // reading.
    if (c.mStated <= most) {
      EXPECT_EQ(opened, c.mStated);
    } else {
      EXPECT_LE(opened, most);
      ASSERT_FALSE(log.Entries("FLAC").empty());
      EXPECT_EQ(log.Entries("FLAC").front(), "The STREAMINFO length of " + std::to_string(c.mStated) +
                                                 " frames is more than the file can hold (at most " +
                                                 std::to_string(opened) + "): " + path);
    }
    // Block after block until the stream says it ends, as a sample's decoding reads.
    TAudioStream& stream = *flac->Stream();
    const int block = stream.PreferredBlockSize();
    TBytes read;
    // The limit is asked again in each round, because the read that meets the end lowers
    // FrameCount. With 8820 frames this happens in the third block, and the loop ends with done at
    // 12288; a limit taken once at the start would run on for the stated length.
    for (uint64_t done = 0; done < static_cast<uint64_t>(flac->FrameCount()); done += block) {
      // Filled with 0xEE, so that bytes a read leaves untouched are not mistaken for the zeros it
      // has to write behind the last frame.
      TBytes frames(static_cast<std::size_t>(block) * 4, 0xEE);
      stream.ReadRaw(frames.data(), block);
      read.insert(read.end(), frames.begin(), frames.end());
      EXPECT_LE(flac->Decoder()->KeptFrameBytes(), 4096u * 2u * sizeof(int32_t));
    }
    EXPECT_EQ(flac->FrameCount(), int64_t(kFrames));
    EXPECT_EQ(stream.FrameCount(), kFrames);
    // The blocks read may reach beyond the frames, so the size is at least that of the expected
    // samples. The part in front must match them and the rest must be zero.
    ASSERT_GE(read.size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), read.begin()));
    EXPECT_TRUE(std::all_of(read.begin() + expected.size(), read.end(), [](uint8_t b) { return b == 0; }));
    ASSERT_FALSE(log.Entries("FLAC").empty());
    EXPECT_EQ(log.Entries("FLAC").back(), "The stream ends after 8820 of the " + std::to_string(c.mStated) +
                                              " frames its STREAMINFO states: " + path);
    // Nothing to seek to past the end; the frames before it are there.
    EXPECT_FALSE(stream.Seek(int64_t(kFrames) + 4096));
    ASSERT_TRUE(stream.Seek(100));
    EXPECT_EQ(ReadRawFrames(stream, 10, 10), TBytes(expected.begin() + 400, expected.begin() + 440));
  }
}

TEST_F(FlacFileTest, TheReaderTableOffersFlacNamesToTheFlacReader) {
  MakeToolFlac("tone.flac", "-c 1 -b 16", "0.1");
  // The same bytes under the other extension, in capitals, so the table must match names without
  // regard to case.
  std::filesystem::copy_file(mFolder.Native("tone.flac"), mFolder.Native("TONE.FLA"));
  for (const char* name : {"tone.flac", "TONE.FLA"}) {
    TPtr<TAudioFile> file;
    TString error;
    ASSERT_TRUE(OpenAudioFileForReading(mFolder.Path(name), file, error)) << Utf8(error);
    EXPECT_EQ(file->FormatName(), TString(u"FLAC"));
    EXPECT_EQ(file->FrameCount(), 4410);
  }
  const TStringDeque patterns = SupportedAudioFilePatterns();
  for (const char16_t* pattern : {u"*.flac", u"*.fla"}) {
    EXPECT_EQ(std::count(patterns.begin(), patterns.end(), TString(pattern)), 1);
  }
}

// What a reader of a file tells, for comparing two roads to the same bytes.
struct TFlacReadImage {
  bool mOpened = false;
  std::string mError;
  int64_t mFrames = 0;
  int mChannels = 0;
  int mBits = 0;
  int mRate = 0;
  int mLoopMode = 0;
  int32_t mLoopStart = 0;
  int32_t mLoopEnd = 0;
  TBytes mRaw;
  // Bit patterns instead of floats make the comparison exact: 0.0 and -0.0 count as different, and
  // a NaN equals itself.
  std::vector<uint32_t> mFloatBits;
  TBytes mSecondRaw;
  // The defaulted comparison goes through all the members, so a field added later takes part
  // without further code.
  bool operator==(const TFlacReadImage&) const = default;
};

// With memory null the file at path is read; otherwise the bytes come from memory and path gives
// only the name that picks the reader. After a refusal the image holds the text and the defaults
// of the other members, so two refusals can be compared just like two successful reads.
TFlacReadImage ReadFlacImage(const TString& path, std::vector<uint8_t>* memory) {
  TFlacReadImage image;
  TPtr<TAudioFile> file;
  TString error;
  image.mOpened = OpenAudioFileForReading(path, file, error, memory);
  image.mError = Utf8(error);
  if (!image.mOpened) {
    return image;
  }
  image.mFrames = file->FrameCount();
  image.mChannels = file->Channels();
  image.mBits = file->BitsPerSample();
  image.mRate = file->SampleRate();
  image.mLoopMode = static_cast<int>(file->LoopMode());
  image.mLoopStart = file->LoopStart();
  image.mLoopEnd = file->LoopEnd();
  // mFrames was taken before this read and keeps the length stated at opening, even if the read
  // meets an earlier end. The float reads and the second stream below are asked for that many
  // frames on both roads.
  image.mRaw = ReadAllRaw(*file);
  // The floats as the restore reads them: the first stream again, from the start.
  TAudioStream& stream = *file->Stream();
  EXPECT_TRUE(stream.Seek(0));
  std::vector<std::vector<float>> planes(static_cast<std::size_t>(image.mChannels),
                                         std::vector<float>(static_cast<std::size_t>(image.mFrames)));
  const int block = stream.PreferredBlockSize();
  for (int64_t done = 0; done < image.mFrames; done += block) {
    std::vector<float*> at;
    for (std::vector<float>& plane : planes) {
      at.push_back(plane.data() + done);
    }
    stream.ReadFloatFrames(TChannelBufferSet{at.data(), image.mChannels},
                           static_cast<int>(std::min<int64_t>(block, image.mFrames - done)));
  }
  for (const std::vector<float>& plane : planes) {
    for (float value : plane) {
      uint32_t bits = 0;
      std::memcpy(&bits, &value, sizeof bits);
      image.mFloatBits.push_back(bits);
    }
  }
  image.mSecondRaw = ReadRawFrames(*file->SecondStream(), image.mFrames, 1000);
  file->Close();
  return image;
}

TEST_F(FlacFileTest, BytesInMemoryReadAsTheSameFileOnDiskAndFailWithItsTexts) {
  MakeToolFlac("tone.flac", "-c 2 -b 16", "0.5");
  const TBytes good = mFolder.ReadBytes("tone.flac");
  WriteFlac("looped.flac", 48000, kSampleFormatInt24, 1, TestSignal(10000, 1, 24), kAudioLoopPingPong, 100, 9000);
  TBytes damaged = good;
  // The same kind of damage as in the test of damaged frames. What matters here is not how much
  // can be saved but that both roads save the same.
  for (std::size_t i = damaged.size() / 2; i < damaged.size() / 2 + 400; ++i) {
    damaged[i] ^= 0x5A;
  }
  TBytes noRate = good;
  SetPackedStreamInfo(noRate, PackedStreamInfo(good) & ~(uint64_t(0xFFFFF) << 44));
  struct TCase {
    const char* mWhat;
    TBytes mFile;
  };
  const std::vector<TCase> cases = {
      {"intact", good},
      {"looped, 24 bits", mFolder.ReadBytes("looped.flac")},
      {"damaged frames", damaged},
      {"cut in half", TBytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2))},
      {"cut inside a frame header", TBytes(good.begin(), good.begin() + 8300)},
      {"cut inside STREAMINFO", TBytes(good.begin(), good.begin() + 20)},
      {"no rate", noRate},
      {"empty", {}},
      {"text", TextBytes(5000)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.mWhat);
    mFolder.WriteBytes("case.flac", c.mFile);
    const TFlacReadImage fromFile = ReadFlacImage(mFolder.Path("case.flac"), nullptr);
    // The same name, with nothing on disk: the bytes are all the reader sees.
    std::filesystem::remove(mFolder.Native("case.flac"));
    // The reader gets a pointer to a vector it could change, so it works on a copy, which is
    // compared with the original at the end. The bytes must be intact after refusals as well.
    std::vector<uint8_t> bytes = c.mFile;
    const TFlacReadImage fromMemory = ReadFlacImage(mFolder.Path("case.flac"), &bytes);
    EXPECT_TRUE(fromMemory == fromFile) << fromMemory.mError << " / " << fromFile.mError;
    EXPECT_EQ(bytes, c.mFile);
  }
  // Two equal images could both have missed the loop, so one road is checked for the mode that was
  // written.
  EXPECT_TRUE(ReadFlacImage(mFolder.Path("looped.flac"), nullptr).mLoopMode == kAudioLoopPingPong);
}

TEST(AudioFileMemoryReadTest, OnlyNamesWhoseEveryReaderReadsMemoryAreReadFromMemory) {
  // A ".wav" the WAV parser refuses goes on to the decoder of compressed formats, which reads
  // memory as well; the AIFF and Ogg readers read files only; nothing at all reads ".txt".
  const std::pair<const char16_t*, bool> cases[] = {
      {u"a.flac", true}, {u"B.FLA", true}, {u"a.wav", true},  {u"a.aif", false},
      {u"a.ogg", false}, {u"a.mp3", true}, {u"a.txt", false}, {u"flac", false},
  };
  for (const auto& [name, reads] : cases) {
    // The last name, "flac", has no dot and therefore no extension, so it must not count as a FLAC
    // file.
    EXPECT_EQ(AudioFileReadsFromMemory(TString(name)), reads) << Utf8(TString(name));
  }
}


// ---- small inputs that once cost too much or read from nowhere

// A valid file of 92 bytes: STREAMINFO of 8 channels, 32 bits, one block of 65535 frames
// (44100 Hz, MD5 unset), then that block with a constant subframe per channel, channel c
// holding (c + 1) << 24.
constexpr uint8_t kLargestBlockFlac[] = {
    0x66, 0x4C, 0x61, 0x43, 0x80, 0x00, 0x00, 0x22, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x0A, 0xC4, 0x4F, 0xF0, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xF8, 0x70, 0x70, 0x00, 0xFF, 0xFE, 0xBB, 0x00, 0x01, 0x00, 0x00,
    0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x05,
    0x00, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00,
    0xB9, 0x36};
// Where its metadata ends and the frame begins.
constexpr std::size_t kLargestBlockFlacMetadataBytes = 42;

std::size_t HeapBytesInUse() {
#ifdef LUMBO_FLAC_TEST_HEAP_FROM_SANITIZER
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 info = mallinfo2();
  // mallinfo2 counts in two places: uordblks for allocations inside the heap's arenas and hblkhd
  // for large ones that are mapped on their own. A buffer of about 2 MiB can be either, so the two
  // are added.
  return info.uordblks + info.hblkhd;
#endif
}

// Works without the flac tools, unlike FlacFileTest, since its input is the byte array above or a
// part of it.
class FlacSmallInputTest : public ::testing::Test {
protected:
  TPtr<TFlacFile> OpenBytes(const TBytes& bytes) {
    mFolder.WriteBytes("small.flac", bytes);
    return OpenAudio<TFlacFile>(mFolder, "small.flac");
  }
  TTempFolder mFolder;
};

TEST_F(FlacSmallInputTest, TheMemoryOfAReadFollowsOneDecodedBlock) {
  // Taken before the file is opened, so the difference includes the reader, the decoder library
  // and whatever the first read leaves behind.
  const std::size_t before = HeapBytesInUse();
  TPtr<TFlacFile> flac = OpenBytes(TBytes(std::begin(kLargestBlockFlac), std::end(kLargestBlockFlac)));
  ASSERT_EQ(flac->FrameCount(), 65535);
  ASSERT_EQ(flac->Stream()->Channels(), 8);
  TAudioStream& stream = *flac->Stream();
  const TBytes first = ReadRawFrames(stream, 1000, 1000);
  // One block of 8 channels of 32 bits is 2 MiB; the library's own planes about as much.
  const std::size_t oneBlock = 65535u * 8u * sizeof(int32_t);
  EXPECT_LE(flac->Decoder()->KeptFrameBytes(), oneBlock);
  // Four blocks are 8388480 bytes. That leaves room for the kept frames, the planes of the library
  // and smaller buffers such as the 32000 bytes of first, but not for memory set aside for many
  // blocks of this size.
  EXPECT_LT(HeapBytesInUse() - before, 4 * oneBlock);
  for (std::size_t c = 0; c < 8; ++c) {
    const uint32_t expected = static_cast<uint32_t>(c + 1) << 24;
    uint32_t value;
    // Looks at the last of the 1000 frames: channel c of frame 999 lies at byte (999 * 8 + c) * 4,
    // which is 31968 for channel 0, where 0x01000000 is expected. Copying with memcpy avoids
    // reading an integer through a pointer to bytes.
    std::memcpy(&value, first.data() + (999 * 8 + c) * 4, 4);
    EXPECT_EQ(value, expected);
  }
}

TEST_F(FlacSmallInputTest, AFileWithoutFramesReadsAsSilence) {
  // Nothing behind the metadata holds no frame, whatever STREAMINFO states.
  mFolder.WriteBytes("small.flac", TBytes(std::begin(kLargestBlockFlac),
                                          std::begin(kLargestBlockFlac) + kLargestBlockFlacMetadataBytes));
  EXPECT_EQ(OpenAudioError<TFlacFile>(mFolder, "small.flac"),
            "Failed to open the FLAC file (file cannot be accessed or is no valid FLAC file).");
  // The frame's header alone: room for a frame, but none to decode.
  TPtr<TFlacFile> flac = OpenBytes(
      TBytes(std::begin(kLargestBlockFlac), std::begin(kLargestBlockFlac) + kLargestBlockFlacMetadataBytes + 8));
  // With 8 bytes behind the metadata the file might hold a frame, so the stated length stands at
  // opening and only a read can find out that there is nothing to decode.
  ASSERT_EQ(flac->FrameCount(), 65535);
  TAudioStream& stream = *flac->Stream();
  // Starts with 0xEE, as the float planes below start with 1.0, so silence in the result can only
  // have been written by the reads.
  TBytes read(100 * 8 * 4, 0xEE);
  stream.ReadRaw(read.data(), 100);
  EXPECT_EQ(read, TBytes(100 * 8 * 4, 0));
  std::vector<std::vector<float>> planes(8, std::vector<float>(100, 1.0f));
  std::vector<float*> at;
  for (std::vector<float>& plane : planes) {
    at.push_back(plane.data());
  }
  // The raw read has already met the end by now, so the float read starts on a stream that is
  // known to be over and must still clear all eight buffers.
  stream.ReadFloatFrames(TChannelBufferSet{at.data(), 8}, 100);
  for (const std::vector<float>& plane : planes) {
    EXPECT_EQ(plane, std::vector<float>(100, 0.0f));
  }
}

}  // namespace
