/*
 * Checks WAV reading and writing against judges that do not share the reader's code: bytes laid
 * out by hand, a small Python chunk lister, and the tools sox and ffprobe. The helpers build
 * chunks from the inside out, body first, then chunk, then container, in a little-endian set and a
 * big-endian one. The fixture puts those bytes into a temporary folder, opens them and turns
 * refusals into texts to compare. Files are opened either directly through the WAV class or
 * through the table that picks a reader. Both streams of an open file work on one file handle, so
 * a seek or read on one moves the other, and tests seek again before they reread.
 */
#include "formats/audio/WaveFile.h"

#include "base/files/File.h"
#include "formats/audio/AudioFileReaders.h"
#include "formats/audio/AudioFileStream.h"
#include "formats/audio/AudioStream.h"
#include "formats/audio/MediaFoundationAudioFile.h"
#include "formats/audio/SampleConversion.h"

#include "tests/formats/FormatsTestSupport.h"
#include "tests/support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

namespace {

// ---- building WAV files byte by byte

void Append16(TBytes& bytes, uint16_t value) {
  // The cast drops the high byte, so the low one goes first whatever the host's byte order: 0x1234
  // is stored as 34 12.
  bytes.push_back(static_cast<uint8_t>(value));
  bytes.push_back(static_cast<uint8_t>(value >> 8));
}

// Shifts by 0, 8, 16 and 24 bits put the lowest byte first, so 44100 (0xAC44) becomes 44 AC 00 00.
void Append32(TBytes& bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
  }
}

// A claimedSize changes the size field alone, while the body and its pad follow the real length,
// so a chunk can promise more than it holds. SIZE_MAX means the true size.
TBytes RiffChunk(const char* id, const TBytes& body, std::size_t claimedSize = SIZE_MAX) {
  TBytes bytes(id, id + 4);
  Append32(bytes, static_cast<uint32_t>(claimedSize == SIZE_MAX ? body.size() : claimedSize));
  bytes.insert(bytes.end(), body.begin(), body.end());
  // Chunks start on even offsets. The pad byte is not counted in the chunk's own size: a body of 3
  // bytes takes 8 + 3 + 1 = 12 bytes and states 3.
  if (body.size() & 1) {
    bytes.push_back(0);
  }
  return bytes;
}

TBytes Riff(const std::vector<TBytes>& chunks, const char* formType = "WAVE") {
  TBytes body(formType, formType + 4);
  for (const TBytes& chunk : chunks) {
    body.insert(body.end(), chunk.begin(), chunk.end());
  }
  TBytes bytes = {'R', 'I', 'F', 'F'};
  // The container's size counts the form type and the chunks with their pads, but not the 8 bytes
  // of "RIFF" and the size itself.
  Append32(bytes, static_cast<uint32_t>(body.size()));
  bytes.insert(bytes.end(), body.begin(), body.end());
  return bytes;
}

// The defaults describe a consistent 16-bit stereo format, so a test names just the fields it
// wants to change. Designated initializers must name them in the order declared here.
struct TFmt {
  uint16_t mTag = 1;
  uint16_t mChannels = 2;
  uint32_t mRate = 44100;
  uint16_t mBits = 16;
  int64_t mByteRate = -1;  // -1: the right one
};

// Gives the 16 bytes shared by every layout of the chunk. The defaults yield a byte rate of 2 *
// 44100 * 16 / 8 = 176400 and a frame of 4 bytes.
TBytes FmtBody(const TFmt& fmt) {
  TBytes body;
  Append16(body, fmt.mTag);
  Append16(body, fmt.mChannels);
  Append32(body, fmt.mRate);
  Append32(body, fmt.mByteRate >= 0 ? static_cast<uint32_t>(fmt.mByteRate)
                                     : (uint32_t(fmt.mChannels) * fmt.mRate * fmt.mBits) >> 3);
  // The frame size is computed from the channels and bits even when mByteRate is overridden, so
  // such a test breaks one field and no other.
  Append16(body, static_cast<uint16_t>(fmt.mChannels * fmt.mBits / 8));
  Append16(body, fmt.mBits);
  return body;
}

// The 40-byte "fmt " body of the extensible layout with the sub-format's tag.
TBytes ExtensibleFmtBody(TFmt fmt, uint16_t subFormat) {
  // The format was passed by value, so forcing the extensible tag here does not reach the caller's
  // copy.
  fmt.mTag = 0xFFFE;
  TBytes body = FmtBody(fmt);
  // The extension's length: 2 bytes of valid bits, 4 of speaker mask and 16 of sub-format GUID.
  // With the 16 bytes before it and this field itself, the body comes to 40.
  Append16(body, 22);
  Append16(body, fmt.mBits);
  Append32(body, 3);
  // The GUID's first two bytes are the data's real format tag, 1 for integers and 3 for floats.
  // The fixed 14 bytes below complete it.
  Append16(body, subFormat);
  const uint8_t tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
  body.insert(body.end(), tail, tail + sizeof tail);
  return body;
}

TBytes Int16Data(std::initializer_list<int16_t> samples) {
  TBytes bytes;
  for (int16_t sample : samples) {
    // The cast to unsigned keeps the two's complement bits, so -1 is stored as FF FF.
    Append16(bytes, static_cast<uint16_t>(sample));
  }
  return bytes;
}

// Nine header values (36 bytes) and one loop record (24 bytes) make 60 bytes. The record is
// written whatever `loops` says, so a count of 0 can be tested with a loop still lying there. The
// 60 in the header is the unity note.
TBytes SamplerBody(uint32_t loops, uint32_t type, uint32_t start, uint32_t end) {
  TBytes body;
  for (uint32_t value : {0u, 0u, 0u, 60u, 0u, 0u, 0u, loops, 0u}) {
    Append32(body, value);
  }
  // The record's order is identifier, type, first frame, last frame, fraction and play count.
  for (uint32_t value : {0u, type, start, end, 0u, 0u}) {
    Append32(body, value);
  }
  return body;
}

// The count is stated apart from the points, so it can exceed what follows. A body with n points
// has 4 + 24 * n bytes, 52 for two.
TBytes CueBody(uint32_t count, const std::vector<std::pair<uint32_t, uint32_t>>& points) {
  TBytes body;
  Append32(body, count);
  uint32_t id = 0;
  for (const auto& [position, offset] : points) {
    // Identifiers run from 0 in list order. Each record holds the position in its second field and
    // the sample offset in its last, and the reader may draw on either.
    Append32(body, id++);
    Append32(body, position);
    body.insert(body.end(), {'d', 'a', 't', 'a'});
    Append32(body, 0);
    Append32(body, 0);
    Append32(body, offset);
  }
  return body;
}

// A chunk walker of its own, in Python, to read back what we wrote without our reader.
constexpr const char* kChunkLister = R"(import struct, sys
d = open(sys.argv[1], "rb").read()
print(d[0:4].decode(), struct.unpack("<I", d[4:8])[0], len(d), d[8:12].decode())
p = 12
while p + 8 <= len(d):
    cid = d[p:p + 4]
    size = struct.unpack("<I", d[p + 4:p + 8])[0]
    body = d[p + 8:p + 8 + size]
    line = cid.decode("latin-1") + " " + str(size)
    if cid == b"fmt ":
        line += " " + " ".join(map(str, struct.unpack("<HHIIHH", body[:16])))
        if size >= 18:
            line += " ext " + str(struct.unpack("<H", body[16:18])[0])
        if size >= 40:
            line += " " + " ".join(map(str, struct.unpack("<HIH", body[18:26]))) + " " + body[26:40].hex()
    if cid == b"fact":
        line += " " + str(struct.unpack("<I", body[:4])[0])
    if cid == b"cue ":
        n = struct.unpack("<I", body[:4])[0]
        line += " " + str(n)
        for i in range(n):
            a, b, c, e, f, g = struct.unpack("<II4sIII", body[4 + 24 * i:28 + 24 * i])
            line += " [%d %d %s %d %d %d]" % (a, b, c.decode(), e, f, g)
    if cid == b"smpl":
        line += " " + " ".join(map(str, struct.unpack("<9I", body[:36])))
        line += " [" + " ".join(map(str, struct.unpack("<6I", body[36:60]))) + "]"
    print(line)
    p += 8 + size + (size & 1)
)";

// The fixture is built anew for each test, so tests can reuse file names without meeting each
// other's files. The helpers check with EXPECT and not ASSERT, because gtest's ASSERT can only be
// used in functions returning void.
class WaveFileTest : public ::testing::Test {
protected:
  std::string ListChunks(const std::string& file) {
    // The script is written again on each call, so a test can list chunks without any setup of its
    // own.
    mFolder.WriteText("chunks.py", kChunkLister);
    std::string output;
    EXPECT_EQ(RunCommand(Python() + " " + mFolder.Quoted("chunks.py") + " " + mFolder.Quoted(file), &output), 0)
        << output;
    return output;
  }
  std::string SoxInfo(const std::string& file) {
    std::string output;
    EXPECT_EQ(RunCommand("sox --i " + mFolder.Quoted(file), &output), 0) << output;
    // sox pads its labels with runs of blanks. Squeezed to one, a line can be searched for as
    // "Channels : 2".
    return std::regex_replace(output, std::regex(" +"), " ");
  }
  TPtr<TWaveFile> OpenWave(const std::string& file) {
    TPtr<TWaveFile> wave(new TWaveFile());
    // A refusal leaves Open as an exception and fails the test there, so callers use the returned
    // pointer without checking it.
    wave->Open(mFolder.Path(file));
    return wave;
  }
  // Besides the text, this proves that a refused file leaves the object closed and without a path.
  // Bytes that open after all fail the IsOpen check. The file is named refused.wav here, which
  // matters to tests whose expected text contains the path.
  std::string OpenError(const TBytes& bytes) {
    mFolder.WriteBytes("refused.wav", bytes);
    TPtr<TWaveFile> wave(new TWaveFile());
    const std::string text = ExceptionText([&] { wave->Open(mFolder.Path("refused.wav")); });
    EXPECT_FALSE(wave->IsOpen());
    EXPECT_EQ(wave->Path(), TString());
    return text;
  }

  TTempFolder mFolder;
};

// Reads every frame of the file into one float vector per channel.
std::vector<std::vector<float>> ReadAllFloats(TAudioFile& file) {
  const int channels = file.Channels();
  const int frames = static_cast<int>(file.FrameCount());
  std::vector<std::vector<float>> buffers(static_cast<std::size_t>(channels),
                                          std::vector<float>(static_cast<std::size_t>(frames)));
  // Reading starts wherever the file's handle stands, not at frame 0, so a test that has already
  // read from the file must seek back before calling this.
  TPtr<TAudioStream> stream = file.Stream();
  const int block = stream->PreferredBlockSize();
  std::vector<float*> pointers(static_cast<std::size_t>(channels));
  for (int start = 0; start < frames; start += block) {
    for (int c = 0; c < channels; ++c) {
      // The streams take one pointer per channel. Each round moves them on by the frames already
      // read, so the blocks join up in the buffers.
      pointers[static_cast<std::size_t>(c)] = buffers[static_cast<std::size_t>(c)].data() + start;
    }
    // The last block is cut to what is left, because asking for frames beyond the end throws.
    stream->ReadFloatFrames(TChannelBufferSet{pointers.data(), channels}, std::min(block, frames - start));
  }
  return buffers;
}

// ---- from memory

TEST_F(WaveFileTest, WaveBytesInMemoryReadAsTheFileDoesThroughEitherReader) {
  SKIP_WITHOUT_TOOL("sox");
  // PCM for the WAV parser; mu-law, which it refuses, for the decoder of compressed formats;
  // a file that is no WAV for both readers' failure.
  struct TCase {
    // The name doubles as the file name. Without sox options the file is written by hand, and an
    // empty format name marks the case that should not open.
    const char* mName;
    const char* mOptions;
    const char* mFormatName;
  };
  for (const TCase& c : {TCase{"pcm", "-c 2 -b 16 -e signed-integer", "WAV"}, TCase{"ulaw", "-c 1 -e u-law", "MF"},
                         TCase{"junk", nullptr, ""}}) {
    SCOPED_TRACE(c.mName);
    const std::string name = std::string(c.mName) + ".wav";
    if (c.mOptions) {
      // -D turns off sox's dither, which would otherwise add noise to the samples. 0.2 s at 22050
      // Hz are 4410 frames.
      ASSERT_EQ(RunCommand("sox -D -n -r 22050 " + std::string(c.mOptions) + " " + mFolder.Quoted(name) +
                           " synth 0.2 sine 300 gain -1"),
                0);
    } else {
      mFolder.WriteText(name, "RIFF....WAVEjunk");
    }
    TPtr<TAudioFile> fromFile;
    TString fileError;
    const bool fileOpened = OpenAudioFileForReading(mFolder.Path(name), fromFile, fileError);
    // The same name with nothing on disk: the bytes are all the readers see.
    TBytes bytes = mFolder.ReadBytes(name);
    // The copy is compared at the end of the round, so a reader that changes the caller's bytes is
    // caught, also when it refuses them.
    const TBytes original = bytes;
    std::filesystem::remove(mFolder.Native(name));
    TPtr<TAudioFile> fromMemory;
    TString memoryError;
    const bool memoryOpened = OpenAudioFileForReading(mFolder.Path(name), fromMemory, memoryError, &bytes);
    // This has to stop the test: the block below follows both pointers on the strength of
    // fileOpened alone.
    ASSERT_EQ(memoryOpened, fileOpened);
    // Both calls got the same path, so the two error texts must match to the letter, with the file
    // on disk or without it.
    EXPECT_EQ(Utf8(memoryError), Utf8(fileError));
    if (fileOpened) {
      EXPECT_EQ(Utf8(fromMemory->FormatName()), c.mFormatName);
      EXPECT_EQ(fromMemory->SampleRate(), fromFile->SampleRate());
      EXPECT_EQ(fromMemory->FrameCount(), fromFile->FrameCount());
      EXPECT_EQ(ReadAllFloats(*fromMemory), ReadAllFloats(*fromFile));
      fromMemory->Close();
      fromFile->Close();
    }
    EXPECT_EQ(bytes, original);
  }
}

// ---- what we write

// The "fmt " chunk's layouts as the WAV rules give them, as the Python lister prints them: the
// tag, then for the extensible one the format tag of its data.
std::string FormatChunkLine(uint16_t tag, uint16_t dataTag, int channels, int rate, int bits) {
  // For tag 1, two channels, 48000 Hz and 16 bits the result is "16 1 2 48000 192000 4 16": chunk
  // size, tag, channels, rate, byte rate, frame bytes, bits.
  const int frameBytes = channels * bits / 8;
  const std::string line = std::to_string(tag) + " " + std::to_string(channels) + " " + std::to_string(rate) + " " +
                           std::to_string(rate * frameBytes) + " " + std::to_string(frameBytes) + " " +
                           std::to_string(bits);
  if (tag == 0xFFFE) {
    // The speaker mask is a bit set: 4 is front centre for mono, 3 is front left and right for
    // stereo. Beyond two channels it is 0, which assigns none.
    const uint32_t mask = channels == 1 ? 4 : (channels == 2 ? 3 : 0);
    return "40 " + line + " ext 22 " + std::to_string(bits) + " " + std::to_string(mask) + " " +
           std::to_string(dataTag) + " 000000001000800000aa00389b71";
  }
  // The float tag takes 18 bytes, the last two stating an empty extension. Plain integers stop at
  // 16.
  return tag == 3 ? "18 " + line + " ext 0" : "16 " + line;
}

// What ffprobe names the stream: codec and channel count; empty when it refused the file.
std::string FfprobeStream(const std::string& path) {
  std::string output;
  // Failure gives an empty string and not a test error here. The caller's comparison then fails
  // and shows which file ffprobe refused.
  if (RunCommand("ffprobe -v error -show_entries stream=codec_name,channels -of csv=p=0 '" + path + "'", &output) != 0) {
    return std::string();
  }
  return output;
}

// Writes the same 1000 frames in six formats, then has each file judged by its size, the chunk
// lister, sox, ffprobe and our own reader. A tool that is not installed skips its block alone.
TEST_F(WaveFileTest, WrittenFilesCarryTheirFormatLoopAndMarkersForSoxAndForUs) {
  struct TCase {
    ESampleFormat mFormat;
    int mChannels;
    uint16_t mTag;
    const char* mSoxEncoding;
    // The precision sox reports, which is not the stored width for floats: 32-bit floats count as
    // 25 bits.
    int mSoxPrecision;
    const char* mCodec;
  };
  // Integers above 16 bits take the extensible layout, floats the float tag with its "fact".
  const TCase cases[] = {
      {kSampleFormatUnsigned8, 1, 1, "8-bit Unsigned Integer PCM", 8, "pcm_u8"},
      {kSampleFormatSigned8, 2, 1, "8-bit Unsigned Integer PCM", 8, "pcm_u8"},
      {kSampleFormatInt16, 2, 1, "16-bit Signed Integer PCM", 16, "pcm_s16le"},
      {kSampleFormatInt24, 2, 0xFFFE, "24-bit Signed Integer PCM", 24, "pcm_s24le"},
      {kSampleFormatInt32, 1, 0xFFFE, "32-bit Signed Integer PCM", 32, "pcm_s32le"},
      {kSampleFormatFloat32, 2, 3, "32-bit Floating Point PCM", 25, "pcm_f32le"},
  };
  constexpr int kFrames = 1000;
  std::vector<float> left(kFrames);
  std::vector<float> right(kFrames);
  for (int i = 0; i < kFrames; ++i) {
    // Samples live on the 16-bit scale of -32768 to 32767. Rounded to whole numbers they fit
    // exactly into every format here of 16 bits or more, so the read-back can be compared for
    // equality.
    left[i] = static_cast<float>(std::round(30000.0 * std::sin(i * 0.05)));
    right[i] = static_cast<float>(std::round(-20000.0 * std::cos(i * 0.03)));
  }
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << c.mFormat);
    const std::string name = "written" + std::to_string(c.mFormat) + ".wav";
    {
      TPtr<TWaveFile> wave(new TWaveFile());
      // Loop and markers may be set before the file exists. They have to survive Create and end up
      // behind the data. SetLoop answers 1 for a loop, while a later test gets 0 when it asks for
      // none.
      EXPECT_EQ(wave->SetLoop(kAudioLoopForward, 100, 899), 1);
      wave->SetMarkers({10, 500});
      wave->Create(mFolder.Path(name), 48000, c.mFormat, c.mChannels);
      EXPECT_TRUE(wave->IsOpen());
      EXPECT_EQ(wave->Path(), mFolder.Path(name));
      // A file being written has no second stream. The one opened for reading below has.
      EXPECT_FALSE(wave->SecondStream());
      float* pointers[2] = {left.data(), right.data()};
      TPtr<TAudioStream> stream = wave->Stream();
      // Blocks of 300 frames leave a last one of 100, which shows that successive writes join up
      // and that a short block is taken.
      for (int start = 0; start < kFrames; start += 300) {
        pointers[0] = left.data() + start;
        pointers[1] = right.data() + start;
        stream->WriteFloatFrames(TChannelBufferSet{pointers, c.mChannels}, std::min(300, kFrames - start));
      }
      wave->Close();
    }
    const int bits = BitsPerSampleOfFormat(c.mFormat);
    const int bytesPerFrame = c.mChannels * bits / 8;
    const int dataSize = kFrames * bytesPerFrame;
    const int formatSize = c.mTag == 0xFFFE ? 40 : (c.mTag == 3 ? 18 : 16);
    const int factSize = c.mTag == 3 ? 12 : 0;
    // Container header, format, optional "fact", data, cue points (4 + 2 * 24 = 52) and sampler
    // (60), each chunk with 8 bytes of its own header. For 16-bit stereo that is 12 + 24 + 4008 +
    // 60 + 68 = 4172. 1000 frames are an even number of bytes in each format, so no pad byte
    // enters the sum.
    const int fileSize = 12 + 8 + formatSize + factSize + 8 + dataSize + 8 + 52 + 8 + 60;
    const TBytes bytes = mFolder.ReadBytes(name);
    ASSERT_EQ(bytes.size(), static_cast<std::size_t>(fileSize));
    // Offset 20 is the format tag: 12 bytes of container header and 8 of chunk header come first.
    EXPECT_EQ(Get16(bytes, 20), c.mTag);

    if (HasTool("python3")) {
      // The lister prints one line per chunk in file order, so this comparison fixes the chunk
      // order along with each size and field: format, "fact", data, "cue ", "smpl".
      const std::string expected = "RIFF " + std::to_string(fileSize - 8) + " " + std::to_string(fileSize) +
                                   " WAVE\n" + "fmt  " + FormatChunkLine(c.mTag, c.mFormat == kSampleFormatFloat32 ? 3 : 1, c.mChannels, 48000, bits) + "\n" +
                                   (factSize ? "fact 4 " + std::to_string(kFrames) + "\n" : std::string()) + "data " +
                                   std::to_string(dataSize) + "\n" +
                                   "cue  52 2 [0 10 data 0 0 10] [1 500 data 0 0 500]\n" +
                                   "smpl 60 0 0 0 60 0 0 0 1 0 [0 0 100 899 0 0]\n";
      EXPECT_EQ(ListChunks(name), expected);
    }
    if (HasTool("sox")) {
      const std::string info = SoxInfo(name);
      for (const std::string& line :
           {"Channels : " + std::to_string(c.mChannels), std::string("Sample Rate : 48000"),
            "Precision : " + std::to_string(c.mSoxPrecision) + "-bit", std::string("= 1000 samples"),
            std::string("Sample Encoding: ") + c.mSoxEncoding}) {
        EXPECT_NE(info.find(line), std::string::npos) << line << "\n" << info;
      }
      EXPECT_EQ(info.find("WARN"), std::string::npos) << "sox finds the header as the rules want it\n" << info;
    }
    if (HasTool("ffprobe")) {
      // ffprobe names the codec by sample type and byte order, which confirms the data's meaning
      // and not only its width.
      EXPECT_EQ(FfprobeStream(Utf8(mFolder.Path(name))), std::string(c.mCodec) + "," + std::to_string(c.mChannels) + "\n");
    }

    TPtr<TWaveFile> wave = OpenWave(name);
    EXPECT_EQ(wave->FrameCount(), kFrames);
    EXPECT_EQ(wave->Channels(), c.mChannels);
    EXPECT_EQ(wave->SampleRate(), 48000);
    EXPECT_EQ(wave->BitsPerSample(), bits);
    // WAV holds 8-bit samples as unsigned only, so signed input is converted on writing and comes
    // back as the unsigned format.
    EXPECT_EQ(wave->SampleFormat(), c.mFormat == kSampleFormatSigned8 ? kSampleFormatUnsigned8 : c.mFormat);
    EXPECT_EQ(wave->LoopMode(), kAudioLoopForward);
    EXPECT_EQ(wave->LoopStart(), 100);
    EXPECT_EQ(wave->LoopEnd(), 899);
    EXPECT_EQ(wave->Markers(), (std::vector<int64_t>{10, 500}));
    EXPECT_TRUE(wave->SecondStream());
    const auto read = ReadAllFloats(*wave);
    for (int i = 0; i < kFrames; i += 37) {
      // What the format can hold of each sample: 8 bits keep the top byte.
      const float expectedLeft = c.mFormat <= kSampleFormatSigned8 ? std::floor(left[i] / 256) * 256 : left[i];
      EXPECT_EQ(read[0][static_cast<std::size_t>(i)], c.mFormat <= kSampleFormatSigned8
                                                           ? Unsigned8ToSample(SampleToUnsigned8(left[i]))
                                                           : expectedLeft)
          << i;
      // The comparison rests on the two 8-bit formats having the lowest values of the enumeration.
      // For the wider ones the right channel must return its exact values, so swapped channels
      // would show.
      if (c.mChannels == 2 && c.mFormat > kSampleFormatSigned8) {
        EXPECT_EQ(read[1][static_cast<std::size_t>(i)], right[i]) << i;
      }
    }
  }
}

// More than two channels always take the extensible layout, whose mask names no speakers.
TEST_F(WaveFileTest, MoreThanTwoChannelsAreWrittenExtensible) {
  struct TCase {
    ESampleFormat mFormat;
    int mChannels;
    const char* mCodec;
  };
  const TCase cases[] = {{kSampleFormatInt16, 3, "pcm_s16le"},
                         {kSampleFormatInt24, 6, "pcm_s24le"},
                         {kSampleFormatFloat32, 4, "pcm_f32le"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << c.mFormat << ", " << c.mChannels << " channels");
    // The cases differ in format, so the format's number is enough to keep their file names apart.
    const std::string name = "surround" + std::to_string(c.mFormat) + ".wav";
    constexpr int kFrames = 50;
    const int bytesPerFrame = c.mChannels * BytesPerSampleOfFormat(c.mFormat);
    TBytes raw(static_cast<std::size_t>(kFrames * bytesPerFrame));
    for (std::size_t i = 0; i < raw.size(); ++i) {
      // 7 is odd, so the pattern runs through all 256 byte values before it repeats. A lost,
      // doubled or swapped byte would shift it.
      raw[i] = static_cast<uint8_t>(i * 7);
    }
    if (c.mFormat == kSampleFormatFloat32) {
      // Plain float values, one per sample.
      for (std::size_t i = 0; i < raw.size() / 4; ++i) {
        const float value = static_cast<float>(i) / 1000.0f;
        std::memcpy(raw.data() + 4 * i, &value, 4);
      }
    }
    TPtr<TWaveFile> wave(new TWaveFile());
    wave->Create(mFolder.Path(name), 44100, c.mFormat, c.mChannels);
    wave->Stream()->WriteRaw(raw.data(), kFrames);
    wave->Close();
    const TBytes bytes = mFolder.ReadBytes(name);
    // Even 16-bit integers and floats take the extensible tag here, although in stereo they were
    // written with tags 1 and 3.
    EXPECT_EQ(Get16(bytes, 20), 0xFFFE);
    const bool isFloat = c.mFormat == kSampleFormatFloat32;
    if (HasTool("python3")) {
      const std::string listed = ListChunks(name);
      const std::string format =
          "fmt  " + FormatChunkLine(0xFFFE, isFloat ? 3 : 1, c.mChannels, 44100, BitsPerSampleOfFormat(c.mFormat));
      EXPECT_NE(listed.find(format + "\n"), std::string::npos) << format << "\n" << listed;
      // Compares two booleans: the "fact" chunk must be there for floats and absent for integers.
      // Its 50 counts frames, not the 200 single samples of the four-channel case.
      EXPECT_EQ(listed.find("fact 4 50\n") != std::string::npos, isFloat) << listed;
    }
    // sox asks the extensible float layout for a second extension size that the rules do not
    // have, and warns about every such file: only the integer ones are its to judge.
    if (HasTool("sox") && !isFloat) {
      const std::string info = SoxInfo(name);
      EXPECT_NE(info.find("Channels : " + std::to_string(c.mChannels)), std::string::npos) << info;
      EXPECT_EQ(info.find("WARN"), std::string::npos) << info;
    }
    if (HasTool("ffprobe")) {
      EXPECT_EQ(FfprobeStream(Utf8(mFolder.Path(name))), std::string(c.mCodec) + "," + std::to_string(c.mChannels) + "\n");
    }
    TPtr<TWaveFile> read = OpenWave(name);
    EXPECT_EQ(read->Channels(), c.mChannels);
    EXPECT_EQ(read->SampleFormat(), c.mFormat);
    EXPECT_EQ(read->FrameCount(), kFrames);
    TBytes back(raw.size());
    read->Stream()->ReadRaw(back.data(), kFrames);
    // Raw writing and reading pass the bytes through unconverted, so the comparison covers each
    // bit of the data.
    EXPECT_EQ(back, raw);
  }
}

TEST_F(WaveFileTest, SixtyFourBitFloatsAreWrittenWithTheFloatTag) {
  TPtr<TWaveFile> wave(new TWaveFile());
  wave->Create(mFolder.Path("double.wav"), 96000, kSampleFormatFloat64, 2);
  EXPECT_EQ(wave->SampleFormat(), kSampleFormatFloat64);
  // Three frames of two channels, interleaved: the left channel is 0.5, 1.0, 0.25.
  const double samples[6] = {0.5, -0.5, 1.0, -1.0, 0.25, 0.0};
  wave->Stream()->WriteRaw(samples, 3);
  // The float conversion writes no 64-bit data.
  float zero[3] = {0, 0, 0};
  float* pointers[2] = {zero, zero};
  // The 6 in the text is the number of the 64-bit format in the enumeration. The refused call must
  // add nothing: sox still counts 3 frames below.
  EXPECT_EQ(ExceptionText([&] { wave->Stream()->WriteFloatFrames(TChannelBufferSet{pointers, 2}, 3); }),
            "Unknown or unsupported audio file format: 6");
  wave->Close();
  const TBytes bytes = mFolder.ReadBytes("double.wav");
  EXPECT_EQ(Get16(bytes, 20), 3);
  // Offset 34 holds the bits per sample, the last field of the 16-byte format body.
  EXPECT_EQ(Get16(bytes, 34), 64);
  if (HasTool("sox")) {
    const std::string info = SoxInfo("double.wav");
    EXPECT_NE(info.find("Sample Encoding: 64-bit Floating Point PCM"), std::string::npos) << info;
    EXPECT_NE(info.find("= 3 samples"), std::string::npos) << info;
  }
  TPtr<TWaveFile> read = OpenWave("double.wav");
  EXPECT_EQ(read->SampleFormat(), kSampleFormatFloat64);
  // Floats are scaled by 32768 and clamped to 32767: 0.5 gives 16384, 1.0 would give 32768 and is
  // held at 32767, and 0.25 gives 8192.
  EXPECT_EQ(ReadAllFloats(*read)[0], (std::vector<float>{16384.0f, 32767.0f, 8192.0f}));
}

TEST_F(WaveFileTest, LoopModesAndTheOrderOfTheTrailingChunks) {
  struct TCase {
    EAudioLoopMode mMode;
    // The sampler chunk numbers its loop types differently from a plain count of our modes: 0 is
    // forward, 1 ping-pong and 2 backward.
    uint32_t mType;
  };
  for (const TCase c : {TCase{kAudioLoopForward, 0}, TCase{kAudioLoopBackward, 2}, TCase{kAudioLoopPingPong, 1}}) {
    TPtr<TWaveFile> wave(new TWaveFile());
    wave->SetLoop(c.mMode, 5, 50);
    wave->Create(mFolder.Path("loop.wav"), 44100, kSampleFormatInt16, 1);
    const int16_t samples[100] = {};
    wave->Stream()->WriteRaw(samples, 100);
    wave->Close();
    const TBytes bytes = mFolder.ReadBytes("loop.wav");
    // No markers: "smpl" follows the data directly.
    ASSERT_EQ(bytes.size(), 44u + 200 + 68);
    // The 44 bytes of header and 200 of data put the next chunk at 244.
    EXPECT_EQ(std::string(bytes.begin() + 244, bytes.begin() + 248), "smpl");
    // Past the chunk's 8-byte header, the 36 bytes of sampler header and the 4 of the loop's
    // identifier lies the loop type.
    EXPECT_EQ(Get32(bytes, 244 + 8 + 36 + 4), c.mType);
    TPtr<TWaveFile> read = OpenWave("loop.wav");
    EXPECT_EQ(read->LoopMode(), c.mMode);
    EXPECT_EQ(read->Markers(), std::vector<int64_t>());
  }
  TPtr<TWaveFile> wave(new TWaveFile());
  wave->SetLoop(kAudioLoopForward, 5, 50);
  // Setting no loop takes back the earlier one and answers 0, even though start and end are given.
  EXPECT_EQ(wave->SetLoop(kAudioLoopNone, 5, 50), 0);
  wave->Create(mFolder.Path("plain.wav"), 44100, kSampleFormatInt16, 1);
  wave->Close();
  // With neither loop nor markers nothing follows the data, and without samples the file is its 44
  // header bytes. Create and Close alone make a complete file.
  EXPECT_EQ(mFolder.ReadBytes("plain.wav").size(), 44u);
}

TEST_F(WaveFileTest, OddDataIsPaddedAndTheRiffSizeCountsThePad) {
  TPtr<TWaveFile> wave(new TWaveFile());
  wave->Create(mFolder.Path("odd.wav"), 8000, kSampleFormatUnsigned8, 1);
  const TBytes samples(1001, 0x80);
  wave->Stream()->WriteRaw(samples.data(), 1001);
  // The count still excludes the pad byte, since the file has not been closed yet.
  EXPECT_EQ(wave->Stream()->WrittenCount(), 1001);
  // Set after the samples and still saved: markers can change up to Close.
  wave->SetMarkers({3});
  wave->Close();
  const TBytes bytes = mFolder.ReadBytes("odd.wav");
  // Header, data, one pad byte, then a "cue " chunk with one marker of 4 + 24 = 28 bytes.
  ASSERT_EQ(bytes.size(), 44u + 1001 + 1 + 8 + 28);
  // The data chunk states 1001 without the pad. A reader that trusted a padded size would find a
  // frame too many.
  EXPECT_EQ(Get32(bytes, 40), 1001u);
  EXPECT_EQ(bytes[44 + 1001], 0);
  EXPECT_EQ(Get32(bytes, 4), bytes.size() - 8);
  // 44 + 1001 + 1 = 1046: the chunk after odd data begins behind the pad, on an even offset.
  EXPECT_EQ(std::string(bytes.begin() + 1046, bytes.begin() + 1050), "cue ");
  TPtr<TWaveFile> read = OpenWave("odd.wav");
  EXPECT_EQ(read->FrameCount(), 1001);
  EXPECT_EQ(read->Markers(), std::vector<int64_t>{3});
}

TEST_F(WaveFileTest, AFailingWriteIsReported) {
  // A disk that is full from the first byte on.
  const TFileSizeLimit full(0);
  TPtr<TWaveFile> wave(new TWaveFile());
  // The failure must surface in Create already, before a single sample is written, and must leave
  // the object closed.
  EXPECT_EQ(ExceptionText([&] { wave->Create(mFolder.Path("full.wav"), 44100, kSampleFormatInt16, 2); }),
            "File I/O error: Please make sure that there is enough space available on the device!");
  EXPECT_FALSE(wave->IsOpen());
}

// ---- what sox wrote

TEST_F(WaveFileTest, FilesMadeBySoxReadBackExactly) {
  SKIP_WITHOUT_TOOL("sox");
  struct TCase {
    const char* mName;
    const char* mOptions;
    ESampleFormat mFormat;
    // The tag expected in sox's file. Checking it keeps a case from passing on a layout other than
    // the one it is there for.
    uint16_t mTag;
  };
  const TCase cases[] = {
      {"u8", "-c 1 -b 8 -e unsigned-integer", kSampleFormatUnsigned8, 1},
      {"s16", "-c 2 -b 16 -e signed-integer", kSampleFormatInt16, 1},
      {"s24", "-t wavpcm -c 2 -b 24 -e signed-integer", kSampleFormatInt24, 1},
      {"s32", "-t wavpcm -c 1 -b 32 -e signed-integer", kSampleFormatInt32, 1},
      {"f32", "-c 2 -b 32 -e floating-point", kSampleFormatFloat32, 3},
      {"f64", "-c 1 -b 64 -e floating-point", kSampleFormatFloat64, 3},
      // Extensible: the sub-format says integer or float.
      {"e24", "-c 2 -b 24 -e signed-integer", kSampleFormatInt24, 0xFFFE},
      {"e32", "-c 2 -b 32 -e signed-integer", kSampleFormatInt32, 0xFFFE},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.mName);
    const std::string wav = std::string(c.mName) + ".wav";
    const std::string raw = std::string(c.mName) + ".raw";
    ASSERT_EQ(RunCommand("sox -D -n -r 22050 " + std::string(c.mOptions) + " " + mFolder.Quoted(wav) +
                         " synth 0.3 sine 300 sine 470 gain -0.5"),
              0);
    // sox decodes its own file to headerless data in the same encoding, which serves as the
    // reference for the raw read.
    ASSERT_EQ(RunCommand("sox -D " + mFolder.Quoted(wav) + " -t raw " + mFolder.Quoted(raw)), 0);
    const TBytes bytes = mFolder.ReadBytes(wav);
    EXPECT_EQ(Get16(bytes, 20), c.mTag);
    const TBytes expectedRaw = mFolder.ReadBytes(raw);

    TPtr<TWaveFile> wave = OpenWave(wav);
    EXPECT_EQ(wave->SampleFormat(), c.mFormat);
    EXPECT_EQ(wave->SampleRate(), 22050);
    const int channels = wave->Channels();
    const int bytesPerSample = BytesPerSampleOfFormat(c.mFormat);
    // This must stop the test on a mismatch: the buffer below is sized from sox's data but filled
    // by our frame count, so more frames would run past its end.
    ASSERT_EQ(static_cast<std::size_t>(wave->FrameCount() * channels * bytesPerSample), expectedRaw.size());

    TBytes actualRaw(expectedRaw.size());
    wave->Stream()->ReadRaw(actualRaw.data(), static_cast<int>(wave->FrameCount()));
    EXPECT_EQ(actualRaw, expectedRaw);

    // The float view follows the stored values by the reading rules.
    ASSERT_TRUE(wave->SecondStream()->Seek(0));
    // The raw read above left the file at its end. The seek on the second stream brings this read
    // on the first one back to frame 0, because both move one handle.
    const auto floats = ReadAllFloats(*wave);
    // Mismatches are counted and checked once, so a broken conversion gives one failure and not
    // thousands.
    int mismatches = 0;
    for (std::size_t frame = 0; frame < floats[0].size(); ++frame) {
      for (int channel = 0; channel < channels; ++channel) {
        // Frames are interleaved: frame 2, channel 1 of 16-bit stereo is sample 5, at byte 10.
        const uint8_t* at = expectedRaw.data() + (frame * channels + channel) * bytesPerSample;
        double expected = 0;
        switch (c.mFormat) {
          case kSampleFormatUnsigned8:
            // 8-bit data is unsigned around 128: 0x80 is silence, 0xFF gives 127 * 256 = 32512 and
            // 0x00 gives -32768.
            expected = (at[0] - 128) * 256.0;
            break;
          case kSampleFormatInt16:
            expected = static_cast<int16_t>(at[0] | (at[1] << 8));
            break;
          case kSampleFormatInt24:
            // The three bytes go into the upper 24 bits, so that the sample's sign lands on the
            // sign bit of the 32-bit integer. Dividing by 65536 returns to the 16-bit scale and
            // keeps the fraction: 00 00 40 gives 16384, 01 00 00 gives 1/256.
            expected = static_cast<int32_t>((at[0] << 8) | (at[1] << 16) | (uint32_t(at[2]) << 24)) / 65536.0;
            break;
          case kSampleFormatInt32:
            // The largest value divides to just under 32768 and is held at 32767. The smallest
            // gives exactly -32768, so no lower bound is needed.
            expected = std::min(static_cast<int32_t>(Get32(expectedRaw, at - expectedRaw.data())) / 65536.0, 32767.0);
            break;
          case kSampleFormatFloat32: {
            float value;
            std::memcpy(&value, at, 4);
            // Full scale is not symmetric: -1.0 reaches -32768, while 1.0 would be 32768 and is
            // held at 32767.
            expected = std::clamp(value * 32768.0, -32768.0, 32767.0);
            break;
          }
          case kSampleFormatFloat64: {
            double value;
            std::memcpy(&value, at, 8);
            expected = std::clamp(value * 32768.0, -32768.0, 32767.0);
            break;
          }
        }
        // The expectation is worked out in double and narrowed last, since the stream delivers
        // floats. The comparison is exact.
        mismatches += floats[static_cast<std::size_t>(channel)][frame] != static_cast<float>(expected);
      }
    }
    EXPECT_EQ(mismatches, 0);
  }
}

TEST_F(WaveFileTest, CompressedWavesAreRefused) {
  SKIP_WITHOUT_TOOL("sox");
  ASSERT_EQ(RunCommand("sox -n -r 8000 -c 1 -e u-law " + mFolder.Quoted("ulaw.wav") + " synth 0.1 sine 300"), 0);
  TPtr<TWaveFile> wave(new TWaveFile());
  // The WAV class alone refuses mu-law. Through the reader table the same kind of file opens,
  // because the decoder of compressed formats takes it.
  EXPECT_EQ(ExceptionText([&] { wave->Open(mFolder.Path("ulaw.wav")); }), "Unsupported file format.");
}

// ---- what others may have written

TEST_F(WaveFileTest, DamagedAndUnsupportedFilesAreRefusedWithTheirTexts) {
  // Eight bytes, two whole frames of the default stereo format, so the rows that use it are not
  // refused for lack of data.
  const TBytes data = RiffChunk("data", Int16Data({1, 2, 3, 4}));
  const TBytes fmt = RiffChunk("fmt ", FmtBody({}));
  struct TCase {
    const char* mWhat;
    TBytes mFile;
    std::string mText;
  };
  // Each row departs from a valid file in one respect, and the text shows which kind of check
  // caught it: the container, the format, the data or the end of the file. An empty chunk is
  // refused before the format, while the next test accepts one behind the data.
  const std::vector<TCase> cases = {
      {"other form type", Riff({fmt, data}, "WAVX"), "Not a valid WAV file."},
      {"no format chunk", Riff({data}), "Not a valid WAV file."},
      {"no data chunk", Riff({fmt}), "Not a valid WAV file."},
      {"empty chunk before the format", Riff({RiffChunk("junk", {}), fmt, data}), "Not a valid WAV file."},
      {"header only", TBytes{'R', 'I', 'F', 'F'}, "Unexpected end of file!"},
      {"ADPCM", Riff({RiffChunk("fmt ", FmtBody({.mTag = 2})), data}), "Unsupported file format."},
      {"12 bits", Riff({RiffChunk("fmt ", FmtBody({.mBits = 12})), data}), "Unsupported file format."},
      {"wrong byte rate", Riff({RiffChunk("fmt ", FmtBody({.mByteRate = 1000})), data}), "Unsupported file format."},
      {"no channels", Riff({RiffChunk("fmt ", FmtBody({.mChannels = 0})), data}), "Unsupported file format."},
      {"extensible A-law", Riff({RiffChunk("fmt ", ExtensibleFmtBody({}, 6)), data}), "Unsupported file format."},
      {"extensible 16-bit floats", Riff({RiffChunk("fmt ", ExtensibleFmtBody({}, 3)), data}), "Unsupported file format."},
      // No sample format holds 64-bit integers; read as floats they would be noise.
      {"extensible 64-bit integers", Riff({RiffChunk("fmt ", ExtensibleFmtBody({.mChannels = 1, .mBits = 64}, 1)), data}),
       "Unsupported file format."},
      {"less than a frame", Riff({fmt, RiffChunk("data", {1, 2, 3})}), "Unsupported file format or corrupt file."},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(OpenError(c.mFile), c.mText) << c.mWhat;
  }
  TPtr<TWaveFile> wave(new TWaveFile());
  // A missing file is told apart from a bad one: the text names the path and not a format.
  EXPECT_EQ(ExceptionText([&] { wave->Open(mFolder.Path("missing.wav")); }),
            "Failed to open the file '" + Utf8(mFolder.Path("missing.wav")) + "'.");
}

TEST_F(WaveFileTest, UnusualButValidLayoutsAreRead) {
  TBytes fmt18 = FmtBody({});
  Append16(fmt18, 0);
  // The extensible layout with an extension too short to hold a sub-format.
  TBytes shortExtension = FmtBody({.mTag = 0xFFFE, .mBits = 32});
  Append16(shortExtension, 0);
  // At 40 bytes the body looks like a full extensible one, but its extension size says 0. The
  // zeros where the sub-format would be must not be read as a tag, so the depth alone decides, and
  // 32 bits are floats.
  shortExtension.resize(40, 0);
  struct TCase {
    const char* mWhat;
    TBytes mFile;
    ESampleFormat mFormat;
    int64_t mFrames;
  };
  // The frame counts follow from the data size over the frame size: 9 bytes of 24-bit mono are 3
  // frames, 16 bytes of 32-bit stereo are 2. The end of the test takes cases[1] by its position,
  // so a new row must not go in before it.
  const std::vector<TCase> cases = {
      {"18-byte format chunk", Riff({RiffChunk("fmt ", fmt18), RiffChunk("data", Int16Data({1, 2, 3, 4}))}),
       kSampleFormatInt16, 2},
      {"odd chunk before the data", Riff({RiffChunk("fmt ", FmtBody({})), RiffChunk("note", {1, 2, 3}), RiffChunk("data", Int16Data({1, 2}))}),
       kSampleFormatInt16, 1},
      {"empty chunk behind the data", Riff({RiffChunk("fmt ", FmtBody({})), RiffChunk("data", Int16Data({1, 2})), RiffChunk("junk", {}), RiffChunk("list", {1, 2, 3, 4})}),
       kSampleFormatInt16, 1},
      {"extensible 32-bit integers", Riff({RiffChunk("fmt ", ExtensibleFmtBody({.mBits = 32}, 1)), RiffChunk("data", TBytes(16))}),
       kSampleFormatInt32, 2},
      {"extensible 32-bit floats", Riff({RiffChunk("fmt ", ExtensibleFmtBody({.mBits = 32}, 3)), RiffChunk("data", TBytes(16))}),
       kSampleFormatFloat32, 2},
      {"extensible 24-bit integers", Riff({RiffChunk("fmt ", ExtensibleFmtBody({.mChannels = 1, .mBits = 24}, 1)), RiffChunk("data", TBytes(9))}),
       kSampleFormatInt24, 3},
      {"64-bit data with the plain tag", Riff({RiffChunk("fmt ", FmtBody({.mChannels = 1, .mBits = 64})), RiffChunk("data", TBytes(16))}),
       kSampleFormatFloat64, 2},
      {"8-bit", Riff({RiffChunk("fmt ", FmtBody({.mChannels = 1, .mBits = 8})), RiffChunk("data", TBytes(5))}),
       kSampleFormatUnsigned8, 5},
      // The float tag with fewer than 32 bits: the bits decide, as integers.
      {"float tag, 8 bits", Riff({RiffChunk("fmt ", FmtBody({.mTag = 3, .mChannels = 1, .mBits = 8})), RiffChunk("data", TBytes(5))}),
       kSampleFormatUnsigned8, 5},
      {"float tag, 16 bits", Riff({RiffChunk("fmt ", FmtBody({.mTag = 3})), RiffChunk("data", Int16Data({1, 2, 3, 4}))}),
       kSampleFormatInt16, 2},
      {"float tag, 24 bits", Riff({RiffChunk("fmt ", FmtBody({.mTag = 3, .mBits = 24})), RiffChunk("data", TBytes(12))}),
       kSampleFormatInt24, 2},
      // Extensible without a sub-format: the bits decide, and 32 bits are floats.
      {"extensible 16-bit format chunk", Riff({RiffChunk("fmt ", FmtBody({.mTag = 0xFFFE})), RiffChunk("data", Int16Data({1, 2}))}),
       kSampleFormatInt16, 1},
      {"extensible 32 bits, 18-byte format chunk", Riff({RiffChunk("fmt ", [] {
                                                           // 18 bytes hold the extension's size but no
                                                           // sub-format, the shorter relative of shortExtension
                                                           // above.
                                                           TBytes body = FmtBody({.mTag = 0xFFFE, .mBits = 32});
                                                           Append16(body, 0);
                                                           return body;
                                                         }()),
                                                         RiffChunk("data", TBytes(16))}),
       kSampleFormatFloat32, 2},
      {"extensible 32 bits, extension without sub-format", Riff({RiffChunk("fmt ", shortExtension), RiffChunk("data", TBytes(8))}),
       kSampleFormatFloat32, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.mWhat);
    mFolder.WriteBytes("valid.wav", c.mFile);
    TPtr<TWaveFile> wave = OpenWave("valid.wav");
    EXPECT_EQ(wave->SampleFormat(), c.mFormat);
    EXPECT_EQ(wave->FrameCount(), c.mFrames);
    // None of these files has a sampler chunk, so an opened file must report no loop.
    EXPECT_EQ(wave->LoopMode(), kAudioLoopNone);
  }
  // The odd chunk's pad byte was skipped: the data is the frame (1, 2).
  mFolder.WriteBytes("odd.wav", cases[1].mFile);
  TPtr<TWaveFile> wave = OpenWave("odd.wav");
  // Zeros are not what the file holds, so a read that delivers nothing fails the checks below.
  int16_t frame[2] = {0, 0};
  wave->Stream()->ReadRaw(frame, 1);
  EXPECT_EQ(frame[0], 1);
  EXPECT_EQ(frame[1], 2);
}

TEST_F(WaveFileTest, SamplerAndCueChunksAsFound) {
  const TBytes fmt = RiffChunk("fmt ", FmtBody({.mChannels = 1}));
  const TBytes data = RiffChunk("data", Int16Data({0, 0, 0, 0}));
  // A whole 60-byte body, from which a row below takes the first 44 bytes: the header survives and
  // the loop record breaks off after its type.
  const TBytes sampler = SamplerBody(1, 0, 1, 3);
  struct TCase {
    const char* mWhat;
    std::vector<TBytes> mChunks;
    int mLoopMode;
    int32_t mLoopStart;
    std::vector<int64_t> mMarkers;
  };
  // A cue point's position counts unless it is 0, when the sample offset stands in: {5, 5} gives
  // 5, {0, 1000} gives 1000 and {7, 9} gives 7. Markers beyond the four frames are kept as found.
  // A loop whose start is not before its end is off, yet its start can still be read.
  const std::vector<TCase> cases = {
      {"forward loop", {fmt, data, RiffChunk("smpl", SamplerBody(1, 0, 1, 3))}, kAudioLoopForward, 1, {}},
      {"unknown loop type plays forward", {fmt, data, RiffChunk("smpl", SamplerBody(1, 7, 1, 3))}, kAudioLoopForward, 1, {}},
      {"start not before end", {fmt, data, RiffChunk("smpl", SamplerBody(1, 0, 3, 3))}, kAudioLoopNone, 3, {}},
      {"no loops counted", {fmt, data, RiffChunk("smpl", SamplerBody(0, 0, 1, 3))}, kAudioLoopNone, 0, {}},
      {"sampler chunk cut off", {fmt, data, RiffChunk("smpl", TBytes(sampler.begin(), sampler.begin() + 44))},
       kAudioLoopNone, 0, {}},
      {"cue positions or offsets", {fmt, data, RiffChunk("cue ", CueBody(3, {{5, 5}, {0, 1000}, {7, 9}}))}, kAudioLoopNone, 0,
       {5, 1000, 7}},
      // A count larger than the chunk can hold must not size the list: the markers go, the
      // file stays readable.
      {"cue count beyond the chunk", {fmt, data, RiffChunk("cue ", CueBody(0xFFFFFFFF, {{5, 5}}))}, kAudioLoopNone, 0, {}},
      {"cue chunk cut off", {fmt, data, RiffChunk("cue ", CueBody(2, {{5, 5}}), 52)}, kAudioLoopNone, 0, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.mWhat);
    mFolder.WriteBytes("chunks.wav", Riff(c.mChunks));
    TPtr<TWaveFile> wave = OpenWave("chunks.wav");
    EXPECT_EQ(wave->LoopMode(), c.mLoopMode);
    EXPECT_EQ(wave->LoopStart(), c.mLoopStart);
    EXPECT_EQ(wave->Markers(), c.mMarkers);
    // 60 is expected in the rows without a sampler chunk too, so it is also the value a file
    // starts with.
    EXPECT_EQ(wave->Sampler().mMidiUnityNote, 60u);
    // Whatever is wrong behind the data, the samples stay readable and their number does not
    // change.
    EXPECT_EQ(wave->FrameCount(), 4);
  }
}

// The offset of the "data" chunk's first byte in a file of sox's.
std::size_t DataStart(const TBytes& bytes) {
  const TBytes id = {'d', 'a', 't', 'a'};
  // Finds the first "data" in the file, wherever the format's length has put it. The 8 bytes added
  // skip the identifier and the size.
  const auto at = std::search(bytes.begin(), bytes.end(), id.begin(), id.end());
  EXPECT_NE(at, bytes.end());
  return static_cast<std::size_t>(at - bytes.begin()) + 8;
}

// An interrupted recording or copy: the header claims more frames than the file holds. The
// whole frames present are counted and read; sox decodes the same frames from the cut file.
TEST_F(WaveFileTest, FilesCutShortReadTheWholeFramesSoxDecodes) {
  SKIP_WITHOUT_TOOL("sox");
  struct TFormatCase {
    const char* mName;
    const char* mOptions;
  };
  const TFormatCase formats[] = {
      {"s16", "-c 2 -b 16 -e signed-integer"},
      {"s24", "-t wavpcm -c 1 -b 24 -e signed-integer"},
      {"e24", "-c 2 -b 24 -e signed-integer"},  // extensible, 6 bytes a frame
      {"u8", "-c 1 -b 8 -e unsigned-integer"},
  };
  struct TCutCase {
    const char* mName;
    double mShare;      // of the data chunk
    std::size_t mMore;  // bytes behind that share, to cut inside a frame
  };
  const TCutCase cuts[] = {{"25 %", 0.25, 0}, {"50 %", 0.5, 0}, {"75 %", 0.75, 0}, {"mid-frame", 0.5, 1},
                           {"mid-frame, late", 0.75, 3}};
  constexpr int64_t kFrames = 100000;
  for (const TFormatCase& format : formats) {
    const std::string full = std::string(format.mName) + ".wav";
    ASSERT_EQ(RunCommand("sox -D -r 44100 -n " + std::string(format.mOptions) + " " + mFolder.Quoted(full) +
                         " synth " + std::to_string(kFrames) + "s sine 300 sine 470 gain -0.5"),
              0);
    const TBytes bytes = mFolder.ReadBytes(full);
    const std::size_t dataStart = DataStart(bytes);
    const std::size_t dataSize = bytes.size() - dataStart;
    // The uncut file has to read in full first. Otherwise a reader that always loses frames could
    // pass the checks on the cut ones.
    ASSERT_EQ(OpenWave(full)->FrameCount(), kFrames);
    for (const TCutCase& cut : cuts) {
      SCOPED_TRACE(testing::Message() << format.mName << " cut at " << cut.mName);
      // For 16-bit stereo the data is 400000 bytes. A cut at 0.5 with 1 byte more leaves 200001,
      // which is 50000 whole frames and one stray byte to be ignored.
      const std::size_t length = dataStart + static_cast<std::size_t>(dataSize * cut.mShare) + cut.mMore;
      mFolder.WriteBytes("cut.wav", TBytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length)));
      // sox decodes the cut file itself, so the expected frames come from a second reader and not
      // from our own arithmetic.
      ASSERT_EQ(RunCommand("sox -D " + mFolder.Quoted("cut.wav") + " -t raw " + mFolder.Quoted("cut.raw")), 0);
      const TBytes decoded = mFolder.ReadBytes("cut.raw");

      TPtr<TWaveFile> wave = OpenWave("cut.wav");
      const std::size_t frameBytes =
          static_cast<std::size_t>(wave->Channels() * BytesPerSampleOfFormat(wave->SampleFormat()));
      ASSERT_EQ(decoded.size() % frameBytes, 0u);
      const int64_t expectedFrames = static_cast<int64_t>(decoded.size() / frameBytes);
      // Guards the test itself: if the cut had taken nothing away, the comparison below would
      // prove little.
      EXPECT_LT(expectedFrames, kFrames);
      EXPECT_EQ(wave->FrameCount(), expectedFrames);
      EXPECT_EQ(wave->Stream()->FrameCount(), static_cast<uint64_t>(expectedFrames));
      TBytes read(decoded.size());
      wave->Stream()->ReadRaw(read.data(), static_cast<int>(wave->FrameCount()));
      // Compared as a boolean, because EXPECT_EQ would print both buffers when they differ.
      EXPECT_TRUE(read == decoded) << "the frames differ from sox's";
      // The second stream reaches the last frame too.
      TBytes last(frameBytes);
      // Seeking to the last whole frame checks that this stream works with the corrected count and
      // not with the one in the header.
      ASSERT_TRUE(wave->SecondStream()->Seek(wave->FrameCount() - 1));
      wave->SecondStream()->ReadRaw(last.data(), 1);
      EXPECT_TRUE(std::equal(last.begin(), last.end(), decoded.end() - static_cast<std::ptrdiff_t>(frameBytes)));
    }
  }
  // Cut inside the first frame: nothing whole is left.
  mFolder.WriteBytes("first.wav", Riff({RiffChunk("fmt ", FmtBody({})), RiffChunk("data", Int16Data({1, 2}), 400)}));
  TBytes firstFrameOnly = mFolder.ReadBytes("first.wav");
  // The size field claims 400 bytes, 4 were there, and 3 remain: less than one stereo 16-bit
  // frame, so the file is refused and not opened empty.
  firstFrameOnly.pop_back();
  EXPECT_EQ(OpenError(firstFrameOnly), "Unsupported file format or corrupt file.");
}

// Every length in time and every pitch divides by the rate: a rate that cannot time a frame,
// or that SampleRate cannot answer, refuses the file with a text naming it.
TEST_F(WaveFileTest, UnusableSampleRatesAreRefusedNamingTheFile) {
  struct TRateCase {
    const char* mWhat;
    uint32_t mRate;
    // The limit is what an int can hold: 0x7FFFFFFF passes, one more does not. -44100 is stored as
    // its unsigned bits and so lies above the limit too.
    bool mUsable;
  };
  const TRateCase cases[] = {
      {"0", 0, false},
      {"-44100", static_cast<uint32_t>(-44100), false},
      {"2^31, beyond an int", 0x80000000u, false},
      {"the largest int", 0x7FFFFFFFu, true},
      {"1", 1, true},
  };
  for (const TRateCase& c : cases) {
    SCOPED_TRACE(c.mWhat);
    const TBytes file = Riff({RiffChunk("fmt ", FmtBody({.mChannels = 1, .mRate = c.mRate, .mBits = 8})),
                              RiffChunk("data", TBytes(4, 0x80))});
    if (c.mUsable) {
      mFolder.WriteBytes("usable.wav", file);
      EXPECT_EQ(OpenWave("usable.wav")->SampleRate(), static_cast<int>(c.mRate));
    } else {
      // The expected text carries the path, so it must name refused.wav, the file OpenError
      // writes.
      EXPECT_EQ(OpenError(file), SampleRateRefusalText("Unsupported file format.", mFolder.Path("refused.wav")));
    }
  }
}

// The writer refuses what the reader would refuse: no file without a usable rate is made.
TEST_F(WaveFileTest, WritingWithoutAPositiveSampleRateIsRefusedNamingTheFile) {
  for (const int rate : {0, -1, -44100}) {
    SCOPED_TRACE(rate);
    TPtr<TWaveFile> wave(new TWaveFile());
    const TString path = mFolder.Path("rateless.wav");
    EXPECT_EQ(ExceptionText([&] { wave->Create(path, rate, kSampleFormatInt16, 2); }),
              SampleRateRefusalText("Unsupported file format.", path));
    // The rate must be checked before the file is created, or a refusal would leave an empty one
    // behind.
    EXPECT_FALSE(mFolder.Exists("rateless.wav"));
  }
}

// ---- streams

TEST_F(WaveFileTest, StreamsSeekByFrameOverOneHandle) {
  std::vector<int16_t> samples(200);
  for (int i = 0; i < 200; ++i) {
    // Each sample is its own index, so frame n must read as 2n and 2n + 1, and a wrong offset
    // shows at once.
    samples[static_cast<std::size_t>(i)] = static_cast<int16_t>(i);
  }
  TBytes data(samples.size() * 2);
  std::memcpy(data.data(), samples.data(), data.size());
  mFolder.WriteBytes("seek.wav", Riff({RiffChunk("fmt ", FmtBody({})), RiffChunk("data", data)}));
  TPtr<TWaveFile> wave = OpenWave("seek.wav");
  TPtr<TAudioStream> first = wave->Stream();
  TPtr<TAudioStream> second = wave->SecondStream();
  EXPECT_EQ(first->PreferredBlockSize(), 8192);
  // 200 samples in stereo are 100 frames. Streams count and seek in frames, not in samples or
  // bytes.
  EXPECT_EQ(first->FrameCount(), 100u);
  int16_t frame[2];
  ASSERT_TRUE(first->Seek(10));
  first->ReadRaw(frame, 1);
  EXPECT_EQ(frame[0], 20);
  EXPECT_EQ(frame[1], 21);
  // The second stream now moves the handle that the first one has just used. Seeking before
  // reading is what keeps the two apart.
  ASSERT_TRUE(second->Seek(99));
  second->ReadRaw(frame, 1);
  EXPECT_EQ(frame[0], 198);
  // The read above ended behind frame 99, the last. One more frame throws instead of returning an
  // unfilled buffer.
  EXPECT_EQ(ExceptionText([&] { second->ReadRaw(frame, 1); }), "Unexpected end of file!");
}

TEST_F(WaveFileTest, ABigEndianStreamReversesEachSampleAndLeavesTheCallersBufferAlone) {
  TFile file(mFolder.Path("big.raw"));
  ASSERT_TRUE(file.Open(TFile::kModeUpdate));
  // Two streams of different widths share one file. This one starts at byte 0 and writes one
  // stereo frame of 4 bytes, and the second starts right behind it at byte 4.
  TPtr<TAudioFileStream> int16(
      new TAudioFileStream(file, 0, 0, 2, kSampleFormatInt16, TFile::kBigEndianByteOrder));
  const int16_t samples[2] = {0x0102, 0x0304};
  int16->WriteRaw(samples, 1);
  EXPECT_EQ(samples[0], 0x0102);
  TPtr<TAudioFileStream> int24(
      new TAudioFileStream(file, 4, 0, 1, kSampleFormatInt24, TFile::kBigEndianByteOrder));
  const uint8_t bytes[3] = {0x0A, 0x0B, 0x0C};
  // Reversal goes by the sample's width: 0A 0B 0C is stored as 0C 0B 0A. The caller's buffer is
  // const and must keep its order, so the swap needs a copy.
  int24->WriteRaw(bytes, 1);
  EXPECT_EQ(bytes[0], 0x0A);
  // The count is in bytes: one mono frame of 24 bits is 3.
  EXPECT_EQ(int24->WrittenCount(), 3);
  // The streams swap the bytes themselves and leave the file's own byte order as it was, so
  // another user of the file is not affected.
  EXPECT_EQ(file.ByteOrder(), TFile::kNativeByteOrder);
  // The file is still open here, so what it holds back must reach the disk before its bytes are
  // read by name.
  file.Flush();
  EXPECT_EQ(mFolder.ReadBytes("big.raw"), (TBytes{0x01, 0x02, 0x03, 0x04, 0x0C, 0x0B, 0x0A}));
  ASSERT_TRUE(int16->Seek(0));
  int16_t back[2];
  int16->ReadRaw(back, 1);
  EXPECT_EQ(back[0], 0x0102);
  EXPECT_EQ(back[1], 0x0304);
}

// ---- choosing a reader

// ---- the big-endian container

// Big-endian numbers of 1 to 8 bytes.
void AppendBigEndian(TBytes& bytes, uint64_t value, int width) {
  // The highest byte goes first, and a value narrower than the width is filled with leading zeros:
  // 0x0102 in 4 bytes is 00 00 01 02.
  for (int i = width - 1; i >= 0; --i) {
    bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
  }
}

// The counterpart of RiffChunk: the identifier keeps its reading order and only the size is turned
// round. The pad byte again stays out of the size.
TBytes RifxChunk(const char* id, const TBytes& body) {
  TBytes bytes(id, id + 4);
  AppendBigEndian(bytes, body.size(), 4);
  bytes.insert(bytes.end(), body.begin(), body.end());
  if (body.size() & 1) {
    bytes.push_back(0);
  }
  return bytes;
}

// The "RIFX" container with the form type "WAVE", sizes big-endian.
TBytes Rifx(const std::vector<TBytes>& chunks) {
  TBytes body = {'W', 'A', 'V', 'E'};
  for (const TBytes& chunk : chunks) {
    body.insert(body.end(), chunk.begin(), chunk.end());
  }
  TBytes bytes = {'R', 'I', 'F', 'X'};
  // As in Riff, the first 8 bytes are left out of the size.
  AppendBigEndian(bytes, body.size(), 4);
  bytes.insert(bytes.end(), body.begin(), body.end());
  return bytes;
}

// The 16 bytes of the "fmt " body, big-endian.
TBytes RifxFmtBody(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
  TBytes body;
  AppendBigEndian(body, tag, 2);
  AppendBigEndian(body, channels, 2);
  AppendBigEndian(body, rate, 4);
  // The product is formed in 64 bits before the shift. Three channels at 8000 Hz and 24 bits give
  // 72000 bytes a second, and the line below gives 9 bytes a frame.
  AppendBigEndian(body, (uint64_t(channels) * rate * bits) >> 3, 4);
  AppendBigEndian(body, uint64_t(channels) * bits / 8, 2);
  AppendBigEndian(body, bits, 2);
  return body;
}

// How the writers lay out the extensible sub-format GUID in the big-endian container.
enum class ERifxGuid {
  // sox: the data's tag as a big-endian 16-bit value, then the rest of the little-endian GUID.
  kSox,
  // scipy and libsndfile: the GUID's three number groups big-endian, then its eight bytes.
  kNumberGroups,
};

// Both layouts are 40 bytes long and differ only inside the GUID, so a reader cannot tell them
// apart by size. For tag 1 it begins 00 01 00 00 in sox's files and 00 00 00 01 in the others, and
// both must be recognised.
TBytes RifxExtensibleFmtBody(uint16_t dataTag, uint16_t channels, uint32_t rate, uint16_t bits, uint32_t mask,
                             ERifxGuid guid) {
  TBytes body = RifxFmtBody(0xFFFE, channels, rate, bits);
  AppendBigEndian(body, 22, 2);
  AppendBigEndian(body, bits, 2);
  AppendBigEndian(body, mask, 4);
  if (guid == ERifxGuid::kSox) {
    // Two bytes of tag and 14 fixed ones. The groups 0x0000 and 0x0010 stay little-endian here, as
    // 00 00 and 10 00.
    AppendBigEndian(body, dataTag, 2);
    body.insert(body.end(), {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71});
  } else {
    // Four bytes of tag and 12 fixed ones, where the group 0x0010 is now stored as 00 10.
    AppendBigEndian(body, dataTag, 4);
    body.insert(body.end(), {0x00, 0x00, 0x00, 0x10, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71});
  }
  return body;
}

TBytes FactBody(uint32_t frames) {
  TBytes body;
  AppendBigEndian(body, frames, 4);
  return body;
}

// The samples, each `width` bytes, in the given byte order.
TBytes SampleBytes(const std::vector<uint64_t>& samples, int width, bool bigEndian) {
  TBytes bytes;
  for (uint64_t sample : samples) {
    for (int i = 0; i < width; ++i) {
      // Picks which byte of the value comes next. For 0x800001 at width 3 the shifts are 16, 8, 0
      // in big-endian order, giving 80 00 01, and 0, 8, 16 otherwise, giving 01 00 80.
      bytes.push_back(static_cast<uint8_t>(sample >> (8 * (bigEndian ? width - 1 - i : i))));
    }
  }
  return bytes;
}

// Copies the bits rather than converting the value, so that floats fit into the same lists as
// integer samples. The upper half of the result is zero, and a width of 4 leaves it out.
uint64_t FloatBits(float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, 4);
  return bits;
}

uint64_t DoubleBits(double value) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, 8);
  return bits;
}

// Each case states its samples once as numbers. The file stores them big-endian, the raw read must
// return them little-endian, and the float read must match the conversion of the numbers.
TEST_F(WaveFileTest, BigEndianFilesReadAsTheirBytesMean) {
  // Full scale both ways, one step off it, the steps around zero, and bytes that differ.
  const std::vector<uint64_t> s16 = {0x8000, 0x7FFF, 0x8001, 0xFFFF, 0x0000, 0x0001, 0x0102, 0xFEDC};
  // The samples of scipy's test-8000Hz-be-3ch-5S-24bit.wav: five frames of three channels.
  const std::vector<uint64_t> s24 = {0x800000, 0x800001, 0xFFFFFE, 0xC00000, 0xC00001, 0xFFFFFF, 0, 0, 0,
                                     0x400000, 0x3FFFFF, 0x000001, 0x7FFFFF, 0x7FFFFF, 0x000002};
  const std::vector<uint64_t> s32 = {0x80000000, 0x7FFFFFFF, 0x00000001, 0xFFFFFFFF, 0x01020304, 0xFEDCBA98};
  const std::vector<uint64_t> u8 = {0x00, 0xFF, 0x80, 0x7F, 0x01, 0xFE};
  const std::vector<uint64_t> f32 = {FloatBits(-1.0f), FloatBits(1.0f), FloatBits(0.5f), FloatBits(-0.25f),
                                     FloatBits(0.0051f), FloatBits(-0.9999f)};
  const std::vector<uint64_t> f64 = {DoubleBits(-1.0), DoubleBits(0.75), DoubleBits(1e-7), DoubleBits(-0.123456789)};
  struct TCase {
    const char* mName;
    TBytes mFile;
    ESampleFormat mFormat;
    int mChannels;
    int mRate;
    // A reference to one of the lists above, two cases sharing the 24-bit one. The lists must
    // therefore stay alive as long as the cases.
    const std::vector<uint64_t>& mSamples;
  };
  const auto data = [](const std::vector<uint64_t>& samples, int width) {
    return RifxChunk("data", SampleBytes(samples, width, true));
  };
  const TCase cases[] = {
      // sox -B -b 16: the plain PCM tag.
      {"sox 16-bit", Rifx({RifxChunk("fmt ", RifxFmtBody(1, 2, 8000, 16)), data(s16, 2)}), kSampleFormatInt16, 2,
       8000, s16},
      // scipy's three-channel file: the plain tag, 45 bytes of data and the pad byte.
      {"scipy 24-bit", Rifx({RifxChunk("fmt ", RifxFmtBody(1, 3, 8000, 24)), data(s24, 3)}), kSampleFormatInt24, 3,
       8000, s24},
      // sox -B -b 24: extensible, a "fact" chunk, sox's GUID.
      {"sox 24-bit",
       Rifx({RifxChunk("fmt ", RifxExtensibleFmtBody(1, 1, 8000, 24, 4, ERifxGuid::kSox)), RifxChunk("fact", FactBody(15)),
             data(s24, 3)}),
       kSampleFormatInt24, 1, 8000, s24},
      // scipy's test-44100Hz-be-1ch-4bytes.wav: extensible with the GUID's groups big-endian.
      {"scipy 32-bit",
       Rifx({RifxChunk("fmt ", RifxExtensibleFmtBody(1, 1, 44100, 32, 4, ERifxGuid::kNumberGroups)),
             RifxChunk("fact", FactBody(6)), data(s32, 4)}),
       kSampleFormatInt32, 1, 44100, s32},
      // sox -B -b 8: unsigned, as in every WAV.
      {"sox 8-bit", Rifx({RifxChunk("fmt ", RifxFmtBody(1, 2, 8000, 8)), data(u8, 1)}), kSampleFormatUnsigned8, 2,
       8000, u8},
      // scipy's float file: the float tag with its empty extension, and a "fact" chunk.
      {"scipy float",
       Rifx({RifxChunk("fmt ", [] {
               TBytes body = RifxFmtBody(3, 2, 44100, 32);
               AppendBigEndian(body, 0, 2);
               return body;
             }()),
             RifxChunk("fact", FactBody(3)), data(f32, 4)}),
       kSampleFormatFloat32, 2, 44100, f32},
      // Doubles as libsndfile writes them big-endian: no extension size, a "fact" and a "PEAK"
      // chunk (version, time stamp, the peak's value and frame).
      {"libsndfile doubles",
       Rifx({RifxChunk("fmt ", RifxFmtBody(3, 1, 48000, 64)), RifxChunk("fact", FactBody(4)),
             RifxChunk("PEAK", SampleBytes({1, 0x6B393DED, FloatBits(1.0f), 0}, 4, true)), data(f64, 8)}),
       kSampleFormatFloat64, 1, 48000, f64},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.mName);
    mFolder.WriteBytes("rifx.wav", c.mFile);
    TPtr<TAudioFile> file;
    TString error;
    // The product's way in: the reader table; only the WAV reader may take the file.
    ASSERT_TRUE(OpenAudioFileForReading(mFolder.Path("rifx.wav"), file, error)) << Utf8(error);
    // Stops the test if another reader took the file, because the cast on the next line is valid
    // only for the WAV class.
    ASSERT_EQ(file->FormatName(), TString(u"WAV"));
    EXPECT_TRUE(static_cast<TWaveFile&>(*file).IsBigEndian());
    EXPECT_EQ(file->SampleFormat(), c.mFormat);
    EXPECT_EQ(file->Channels(), c.mChannels);
    EXPECT_EQ(file->SampleRate(), c.mRate);
    const int width = BytesPerSampleOfFormat(c.mFormat);
    // The same 15 samples are 5 frames in the three-channel file and 15 in the mono one.
    ASSERT_EQ(file->FrameCount(), static_cast<int64_t>(c.mSamples.size()) / c.mChannels);
    // Raw frames are little-endian: each value as the big-endian bytes stated it.
    TBytes raw(c.mSamples.size() * static_cast<std::size_t>(width));
    file->Stream()->ReadRaw(raw.data(), static_cast<int>(file->FrameCount()));
    EXPECT_EQ(raw, SampleBytes(c.mSamples, width, false));
    // Reading starts where the raw read stopped, so without this the float read would begin at the
    // end of the file.
    ASSERT_TRUE(file->Stream()->Seek(0));
    const std::vector<std::vector<float>> floats = ReadAllFloats(*file);
    for (std::size_t i = 0; i < c.mSamples.size(); ++i) {
      const uint8_t* at = raw.data() + i * static_cast<std::size_t>(width);
      float stored = 0.0f;
      // Both copies are made for every format, though only the matching one is used. Limiting them
      // to the sample's width keeps the last sample's copy from reading past the buffer.
      std::memcpy(&stored, at, std::min<std::size_t>(sizeof stored, static_cast<std::size_t>(width)));
      double storedDouble = 0.0;
      std::memcpy(&storedDouble, at, std::min<std::size_t>(sizeof storedDouble, static_cast<std::size_t>(width)));
      const float expected = c.mFormat == kSampleFormatInt16       ? Int16ToSample(static_cast<int16_t>(c.mSamples[i]))
                             : c.mFormat == kSampleFormatInt24     ? Int24ToSample(at)
                             : c.mFormat == kSampleFormatInt32     ? Int32ToSample(static_cast<int32_t>(c.mSamples[i]))
                             : c.mFormat == kSampleFormatUnsigned8 ? Unsigned8ToSample(at[0])
                             : c.mFormat == kSampleFormatFloat64   ? Float64ToSample(storedDouble)
                                                                   : Float32ToSample(stored);
      // Undoes the interleaving: sample 7 of a three-channel file is channel 1 of frame 2.
      EXPECT_EQ(floats[i % static_cast<std::size_t>(c.mChannels)][i / static_cast<std::size_t>(c.mChannels)],
                expected)
          << i;
    }
  }
  // As long as scipy's and libsndfile's files, pad byte and all.
  EXPECT_EQ(cases[1].mFile.size(), 90u);
  // The sums are 12 + 24 + 8 + 45 + 1 = 90 and 12 + 24 + 12 + 24 + 40 = 112. Both files are picked
  // by position, so the order of the cases is fixed up to here.
  EXPECT_EQ(cases[6].mFile.size(), 112u);
}

TEST_F(WaveFileTest, BigEndianFilesTheWaveReaderRefusesAreRefusedByEveryReader) {
  // An ADPCM tag and a depth of 12 bits: the decoder of compressed formats would read the
  // integers of the one it takes byte-swapped.
  const TBytes adpcm = Rifx({RifxChunk("fmt ", RifxFmtBody(2, 1, 8000, 4)), RifxChunk("data", TBytes(64, 0x5A))});
  const TBytes twelve = Rifx({RifxChunk("fmt ", RifxFmtBody(1, 1, 8000, 12)), RifxChunk("data", TBytes(64, 0x5A))});
  const TBytes sixteen =
      Rifx({RifxChunk("fmt ", RifxFmtBody(1, 1, 8000, 16)), RifxChunk("data", SampleBytes({0x0102, 0x8000}, 2, true))});
  // The table goes on to the compressed-format decoder when the WAV reader refuses, and the last
  // text is the one returned. The decoder must therefore recognise this container too.
  for (const TBytes* bytes : {&adpcm, &twelve}) {
    mFolder.WriteBytes("refused.wav", *bytes);
    TPtr<TAudioFile> file;
    TString error;
    EXPECT_FALSE(OpenAudioFileForReading(mFolder.Path("refused.wav"), file, error));
    EXPECT_FALSE(file);
    EXPECT_EQ(Utf8(error), "Unsupported big-endian (RIFX) WAV file.");
  }
  // Nor does that decoder take one that the WAV reader reads.
  mFolder.WriteBytes("sixteen.wav", sixteen);
  TPtr<TMediaFoundationAudioFile> decoder(new TMediaFoundationAudioFile());
  // Opened directly, past the table, where the WAV reader would have taken this file first.
  EXPECT_EQ(ExceptionText([&] { decoder->Open(mFolder.Path("sixteen.wav")); }),
            "Unsupported big-endian (RIFX) WAV file.");
  EXPECT_FALSE(decoder->IsOpen());
}

TEST_F(WaveFileTest, ReadersAreChosenByNameAndRefusalsBecomeTheErrorText) {
  // The name is in capitals on purpose: the reader is chosen by the extension without regard to
  // case.
  mFolder.WriteBytes("SOUND.WAV", Riff({RiffChunk("fmt ", FmtBody({})), RiffChunk("data", Int16Data({1, 2}))}));
  mFolder.WriteBytes("broken.wav", Riff({RiffChunk("data", Int16Data({1, 2}))}));
  mFolder.WriteBytes("notes.txt", {1, 2, 3});
  TPtr<TAudioFile> file;
  // Starts with an old text, so the check below proves that success clears it.
  TString error(u"old");
  EXPECT_TRUE(OpenAudioFileForReading(mFolder.Path("SOUND.WAV"), file, error));
  ASSERT_TRUE(file);
  EXPECT_EQ(file->FormatName(), TString(u"WAV"));
  EXPECT_TRUE(file->IsOpen());
  EXPECT_EQ(error, TString());
  // The pointer still holds the file opened before. A refusal must empty it, so that no caller
  // goes on with the earlier file.
  EXPECT_FALSE(OpenAudioFileForReading(mFolder.Path("broken.wav"), file, error));
  EXPECT_FALSE(file);
  // The compressed-format reader tried it last: its text is the answer.
  EXPECT_EQ(Utf8(error),
            "Media Foundation Error: no decoder installed which can handle the given file, or decoding failed "
            "(Internal Error: 'Error opening input file [4e49]').");
  // No pattern matches this name, so the answer is a general text and not one from a reader.
  EXPECT_FALSE(OpenAudioFileForReading(mFolder.Path("notes.txt"), file, error));
  EXPECT_EQ(Utf8(error), "The specified file is not a valid audio file!");

  const TStringDeque patterns = SupportedAudioFilePatterns();
  EXPECT_TRUE(std::is_sorted(patterns.begin(), patterns.end(),
                             [](const TString& a, const TString& b) { return Utf8(a) < Utf8(b); }));
  // Two readers can take WAV data, yet the pattern must be listed once.
  EXPECT_EQ(std::count(patterns.begin(), patterns.end(), TString(u"*.wav")), 1);
}

TEST(AudioFile, BitsPerSampleOfEachFormat) {
  // Indexed by the enumeration's value, so this fixes the order of the formats as well. The two
  // entries of 32 are the integer and the float format.
  const int expected[] = {8, 8, 16, 24, 32, 32, 64};
  for (int format = 0; format < 7; ++format) {
    EXPECT_EQ(BitsPerSampleOfFormat(static_cast<ESampleFormat>(format)), expected[format]) << format;
  }
  // A value just outside either end answers 8 instead of failing, so the width is never 0 where a
  // caller divides by it.
  EXPECT_EQ(BitsPerSampleOfFormat(static_cast<ESampleFormat>(-1)), 8);
  EXPECT_EQ(BitsPerSampleOfFormat(static_cast<ESampleFormat>(7)), 8);
  EXPECT_EQ(BytesPerSampleOfFormat(kSampleFormatInt24), 3);
}

}  // namespace
