/*
 * Makes compressed audio with sox and ffmpeg in a temporary folder, opens it through the Media
 * Foundation reader and checks the format, length and samples that come back. Expected samples
 * come from the ffmpeg or sox tool's own decoding, or from an earlier read of the whole file, and
 * are compared byte by byte. The tests that encode share a fixture, which owns the folder and
 * skips when a tool is missing. Further tests cover seeking, two streams over one file, refused
 * and damaged input, the reader table, and a bound on what a false header makes the process
 * allocate.
 */
#include "formats/audio/MediaFoundationAudioFile.h"

#include "formats/audio/AudioFileReaders.h"
#include "formats/audio/AudioStream.h"
#include "formats/audio/MediaFoundationAudioFileDecoder.h"

#include "tests/formats/AudioCodecTestSupport.h"

#include <gtest/gtest.h>

#if defined(LUMBO_ADDRESS_SANITIZER)
#include <sanitizer/allocator_interface.h>
#endif

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// Ends inside an open bracket and quote: a full message is this text, the internal error and then
// "').". Tests that cannot fix the internal error compare only this start.
const std::string kErrorStart =
    "Media Foundation Error: no decoder installed which can handle the given file, or decoding failed (Internal "
    "Error: '";

// Each test gets its own instance and so its own folder, which lets tests reuse file names without
// meeting each other's files.
class MediaFoundationAudioFileTest : public ::testing::Test {
protected:
  // A skip in SetUp also keeps the test's body from running, so the tests need no tool check of
  // their own.
  void SetUp() override {
    for (const char* tool : {"ffmpeg", "sox"}) {
      if (!HasTool(tool)) {
        GTEST_SKIP() << "the tool '" << tool << "' is missing";
      }
    }
  }

  // A WAV file of sox's synthesis, then ffmpeg's encoding of it.
  void MakeEncoded(const std::string& name, int rate, int channels, const std::string& seconds,
                   const std::string& codecOptions) {
    // -D turns off sox's dither, whose random noise would make the samples differ from run to run.
    // The source is named after the target with ".wav" added, so that "adpcm.wav" is encoded from
    // "adpcm.wav.wav" and never overwrites its own input.
    ExpectCommand("sox -D -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) + " -b 16 " +
                  mFolder.Quoted(name + ".wav") + " synth " + seconds + " sine 300 sine 470 gain -3");
    // The options stand between input and output and so apply to the output, whose container
    // ffmpeg picks from the name's extension. -nostdin keeps ffmpeg from waiting for keys.
    ExpectCommand("ffmpeg -nostdin -loglevel error -y -i " + mFolder.Quoted(name + ".wav") + " " + codecOptions +
                  " " + mFolder.Quoted(name));
  }
  // What the ffmpeg tool decodes, in the given raw sample format ("f32le", "s16le").
  TBytes DecodedByTheTool(const std::string& name, const std::string& format) {
    // Raw formats have no header, so the file's bytes are the samples alone and can be compared
    // directly with what the reader delivers.
    ExpectCommand("ffmpeg -nostdin -loglevel error -y -i " + mFolder.Quoted(name) + " -f " + format + " " +
                  mFolder.Quoted(name + ".raw"));
    return mFolder.ReadBytes(name + ".raw");
  }
  TPtr<TMediaFoundationAudioFile> OpenFile(const std::string& name) {
    return OpenAudio<TMediaFoundationAudioFile>(mFolder, name);
  }
  std::string OpenError(const std::string& name) {
    return OpenAudioError<TMediaFoundationAudioFile>(mFolder, name);
  }

  TTempFolder mFolder;
};

// The sample type is always 32-bit float here, whatever the bit rate of the file, because these
// codecs decode to float rather than to a stored integer format.
TEST_F(MediaFoundationAudioFileTest, Mp3AndM4aFilesDecodeWithTheirEncodedLengthRateAndChannels) {
  struct TCase {
    const char* mName;
    int mRate;
    int mChannels;
    const char* mCodec;
    // The samples per channel in one packet of the codec: MP3 holds 1152 at 44100 Hz but 576 at
    // the lower rate of 22050 Hz, and AAC holds 1024.
    int mBlockSize;
  };
  const TCase cases[] = {
      {"stereo.mp3", 44100, 2, "-c:a libmp3lame -b:a 128k", 1152},
      {"mono.mp3", 22050, 1, "-c:a libmp3lame -b:a 64k", 576},
      {"stereo.m4a", 44100, 2, "-c:a aac -b:a 128k", 1024},
      {"mono.m4a", 48000, 1, "-c:a aac -b:a 96k", 1024},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.mName);
    MakeEncoded(c.mName, c.mRate, c.mChannels, "1.5", c.mCodec);
    // The 1.5 seconds in frames, without rounding for the rates above: 44100 gives 66150, 22050
    // gives 33075 and 48000 gives 72000. An exact match means that the encoder's delay and padding
    // are not counted.
    const int64_t encoded = c.mRate * 3 / 2;
    TPtr<TMediaFoundationAudioFile> file = OpenFile(c.mName);
    EXPECT_EQ(file->FormatName(), TString(u"MF"));
    EXPECT_EQ(file->FrameCount(), encoded);
    EXPECT_EQ(file->SampleRate(), c.mRate);
    EXPECT_EQ(file->Channels(), c.mChannels);
    EXPECT_EQ(file->SampleFormat(), kSampleFormatFloat32);
    EXPECT_EQ(file->BitsPerSample(), 32);
    EXPECT_EQ(file->LoopMode(), kAudioLoopNone);
    EXPECT_EQ(file->LoopStart(), -1);
    EXPECT_EQ(file->Markers(), std::vector<int64_t>());
    TPtr<TAudioStream> stream = file->Stream();
    EXPECT_EQ(stream->FrameCount(), static_cast<uint64_t>(encoded));
    EXPECT_EQ(stream->Channels(), c.mChannels);
    EXPECT_EQ(stream->PreferredBlockSize(), c.mBlockSize);
    // The samples the decoder makes, as the ffmpeg tool decodes them (which for M4A goes on
    // past the encoded length with the encoder's padding).
    const TBytes expected = DecodedByTheTool(c.mName, "f32le");
    const TBytes read = ReadAllRaw(*file);
    // Must stop the test when it fails: std::equal below walks the whole of the first range and
    // would run past the end of a shorter expected one.
    ASSERT_LE(read.size(), expected.size());
    EXPECT_TRUE(std::equal(read.begin(), read.end(), expected.begin()));
  }
}

TEST_F(MediaFoundationAudioFileTest, OtherCompressedFormatsDecodeWithTheirRateAndChannels) {
  struct TCase {
    const char* mName;
    int mChannels;
    const char* mCodec;
  };
  const TCase cases[] = {
      {"tone.ac3", 2, "-c:a ac3"},
      {"tone.wma", 2, "-c:a wmav2"},
      {"tone.aac", 1, "-c:a aac"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.mName);
    MakeEncoded(c.mName, 48000, c.mChannels, "1", c.mCodec);
    TPtr<TMediaFoundationAudioFile> file = OpenFile(c.mName);
    EXPECT_EQ(file->SampleRate(), 48000);
    EXPECT_EQ(file->Channels(), c.mChannels);
    // Without marks for the encoder's delay and padding the length is what the packets hold:
    // the encoded second and at most a few codec frames more.
    EXPECT_GE(file->FrameCount(), 48000 - 2048);
    // With the line above, this allows 45952 to 52096 frames for the 48000 encoded.
    EXPECT_LE(file->FrameCount(), 48000 + 4096);
    const TBytes read = ReadAllRaw(*file);
    const std::size_t frameBytes = FrameBytes(*file->Stream());
    ASSERT_EQ(read.size(), static_cast<std::size_t>(file->FrameCount()) * frameBytes);
    // A tone, not silence, in the middle.
    float peak = 0;
    // Looks at 4000 floats, which are 4000 frames in mono and 2000 in stereo. Even a mono file at
    // the lower length bound has 91904 bytes after its middle, more than the 16000 read here.
    for (std::size_t at = read.size() / 2; at < read.size() / 2 + 4000 * 4; at += 4) {
      float sample;
      // Copied rather than read through a float pointer, since the bytes are not float objects.
      std::memcpy(&sample, read.data() + at, 4);
      peak = std::max(peak, std::fabs(sample));
    }
    EXPECT_GT(peak, 0.2f);
  }
}

// Opens through the shared entry point instead of the class itself, so the format name "MF" proves
// which reader took the file.
TEST_F(MediaFoundationAudioFileTest, WaveFilesTheWaveReaderRefusesAreDecodedHere) {
  ExpectCommand("sox -D -n -r 8000 -c 1 -e u-law " + mFolder.Quoted("ulaw.wav") + " synth 0.5 sine 300");
  // The reference for u-law is sox's own expansion to 16-bit samples, again without dither.
  ExpectCommand("sox -D " + mFolder.Quoted("ulaw.wav") + " -t raw -e signed -b 16 " + mFolder.Quoted("ulaw.raw"));
  MakeEncoded("adpcm.wav", 44100, 2, "0.5", "-c:a adpcm_ms");
  struct TCase {
    const char* mName;
    TBytes mExpected;
    // Half a second at 8000 Hz is 4000 frames. -1 leaves the count unchecked for ADPCM, which is
    // stored in whole blocks and may run past the encoded length.
    int64_t mFrames;
    int mChannels;
  };
  const std::vector<TCase> cases = {
      {"ulaw.wav", mFolder.ReadBytes("ulaw.raw"), 4000, 1},
      {"adpcm.wav", DecodedByTheTool("adpcm.wav", "s16le"), -1, 2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.mName);
    TPtr<TAudioFile> file;
    TString error;
    ASSERT_TRUE(OpenAudioFileForReading(mFolder.Path(c.mName), file, error)) << Utf8(error);
    EXPECT_EQ(file->FormatName(), TString(u"MF"));
    EXPECT_EQ(file->SampleFormat(), kSampleFormatInt16);
    EXPECT_EQ(file->Channels(), c.mChannels);
    EXPECT_EQ(file->Stream()->PreferredBlockSize(), 8192);
    if (c.mFrames >= 0) {
      EXPECT_EQ(file->FrameCount(), c.mFrames);
    }
    // Comparing vectors compares their sizes too, so the ADPCM file is still held to the length
    // the tool decodes.
    EXPECT_EQ(ReadAllRaw(*file), c.mExpected);
  }
}

TEST_F(MediaFoundationAudioFileTest, SeeksAreExactToTheFrame) {
  // The shortest of the three files, with 2 seconds at 8000 Hz or 16000 frames. The fixed target
  // 12345 plus the 3000 frames read ends at 15345 and still fits; a shorter file would take the
  // slice out of range.
  ExpectCommand("sox -D -n -r 8000 -c 2 -e u-law " + mFolder.Quoted("seek.wav") + " synth 2 sine 300 sine 470");
  MakeEncoded("seek.mp3", 44100, 2, "2", "-c:a libmp3lame -b:a 128k");
  // Without noise substitution: that draws from the decoder's own random state, so that
  // decoding from elsewhere would give other noise.
  MakeEncoded("seek.m4a", 44100, 2, "2", "-c:a aac -b:a 128k -aac_pns 0");
  for (const char* name : {"seek.wav", "seek.mp3", "seek.m4a"}) {
    SCOPED_TRACE(name);
    TPtr<TMediaFoundationAudioFile> file = OpenFile(name);
    // One read from start to end is the reference, so the test checks that seeking agrees with
    // plain reading, not that the decoding is right.
    const TBytes whole = ReadAllRaw(*file);
    const std::size_t frameBytes = FrameBytes(*file->Stream());
    const int64_t frames = file->FrameCount();
    // Turns a range of frames into bytes; from + count must not exceed the file's frames.
    auto slice = [&](int64_t from, int64_t count) {
      return TBytes(whole.begin() + from * frameBytes, whole.begin() + (from + count) * frameBytes);
    };
    TAudioStream& stream = *file->Stream();
    // Includes backward steps: in seek.wav 12345 is followed by 8007. The last target leaves
    // exactly the 3000 frames that are read.
    for (int64_t target : {int64_t(0), int64_t(1), int64_t(12345), frames / 2 + 7, frames - 3000}) {
      SCOPED_TRACE(target);
      ASSERT_TRUE(stream.Seek(target));
      EXPECT_EQ(ReadRawFrames(stream, 3000, 1000), slice(target, 3000));
    }
    // Past the end: what is left, then zeros (an encoder's padding is not read).
    ASSERT_TRUE(stream.Seek(frames - 100));
    // 100 real frames, then 900 of zeros to fill the 1000 asked for. The read after it starts
    // beyond the end and must give zeros alone.
    TBytes tail = slice(frames - 100, 100);
    tail.resize(1000 * frameBytes, 0);
    EXPECT_EQ(ReadRawFrames(stream, 1000, 1000), tail);
    EXPECT_EQ(ReadRawFrames(stream, 100, 100), TBytes(100 * frameBytes, 0));
    EXPECT_FALSE(stream.Seek(-1));
  }
}

// The time is in ticks of 100 ns, one less than the frame's own time, so that a seek lands before
// the frame and never after it.
TEST(FfmpegSeekTime, JustBeforeTheFrameNeverBelowZero) {
  EXPECT_EQ(TMediaFoundationAudioFileDecoder::SeekTime(0, 44100), 0);
  EXPECT_EQ(TMediaFoundationAudioFileDecoder::SeekTime(44100, 44100), 9999999);
  // Frame 1 at 44100 Hz starts at 226.75 ticks; that is cut to 226, and one less is 225.
  EXPECT_EQ(TMediaFoundationAudioFileDecoder::SeekTime(1, 44100), 225);
  EXPECT_EQ(TMediaFoundationAudioFileDecoder::SeekTime(1, 10000000), 0);
  EXPECT_EQ(TMediaFoundationAudioFileDecoder::SeekTime(24000, 48000), 4999999);
  // A rate of 0 gives time 0 instead of a division by zero.
  EXPECT_EQ(TMediaFoundationAudioFileDecoder::SeekTime(100, 0), 0);
  // A frame count from a damaged file past what 64-bit ticks hold stays a valid, late time.
  EXPECT_EQ(TMediaFoundationAudioFileDecoder::SeekTime(std::numeric_limits<int64_t>::max(), 1),
            int64_t(9.2e18));
  // About 1.05e21 ticks by calculation, far beyond 64 bits, so the result is the same cap of
  // 9.2e18, just under the largest int64_t.
  EXPECT_EQ(TMediaFoundationAudioFileDecoder::SeekTime(int64_t(1) << 62, 44100), int64_t(9.2e18));
}

TEST_F(MediaFoundationAudioFileTest, TheTwoStreamsDecodeOnTheirOwn) {
  MakeEncoded("two.mp3", 44100, 1, "1", "-c:a libmp3lame -b:a 96k");
  TPtr<TMediaFoundationAudioFile> file = OpenFile("two.mp3");
  const TBytes whole = ReadRawFrames(*file->Stream(), file->FrameCount(), 4096);
  // The read above left this stream at its end, and first is the same stream.
  ASSERT_TRUE(file->Stream()->Seek(0));
  TPtr<TAudioStream> first = file->Stream();
  TPtr<TAudioStream> second = file->SecondStream();
  ASSERT_TRUE(second);
  // The second stream is made once, and later calls return the same object.
  EXPECT_EQ(file->SecondStream(), second);
  EXPECT_NE(file->Decoder(), TPtr<TMediaFoundationAudioFileDecoder>());
  // Moves only the second stream: first, read next, must still start at frame 0. Both reads come
  // after this seek, so a shared decoder position would show in the bytes.
  ASSERT_TRUE(second->Seek(20000));
  const TBytes a = ReadRawFrames(*first, 5000, 1000);
  const TBytes b = ReadRawFrames(*second, 5000, 1000);
  // One frame is 4 bytes here: one channel of 32-bit floats.
  EXPECT_EQ(a, TBytes(whole.begin(), whole.begin() + 5000 * 4));
  EXPECT_EQ(b, TBytes(whole.begin() + 20000 * 4, whole.begin() + 25000 * 4));
  file->Close();
  // Streams kept beyond the file's closing read silence and do not seek.
  EXPECT_EQ(ReadRawFrames(*first, 10, 10), TBytes(40, 0));
  EXPECT_FALSE(second->Seek(0));
  EXPECT_EQ(first->PreferredBlockSize(), 0);
}

TEST_F(MediaFoundationAudioFileTest, FilesThatCannotBeDecodedAreRefusedWithTheReadersTexts) {
  mFolder.WriteBytes("text.mp3", TextBytes(5000));
  mFolder.WriteBytes("empty.m4a", {});
  // A valid MP4 file with a picture track and no sound, so it opens and fails only at the search
  // for audio.
  ExpectCommand("ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=d=0.2 -c:v mpeg4 -f mp4 " +
                mFolder.Quoted("video.m4a"));
  struct TCase {
    const char* mName;
    std::string mInternal;
  };
  const TCase cases[] = {
      {"video.m4a", "Failed to get audio stream duration or stream is empty"},
      {"missing.mp3", "Error opening input file [2]"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(OpenError(c.mName), kErrorStart + c.mInternal + "').") << c.mName;
  }
  // Content no demuxer takes.
  for (const char* name : {"text.mp3", "empty.m4a"}) {
    const std::string text = OpenError(name);
    // rfind with position 0 tests only the start of the text. The number after the bracket is left
    // open for these files.
    EXPECT_EQ(text.rfind(kErrorStart + "Error opening input file [", 0), 0u) << text;
  }
  // Never opened: creating must throw the reader's own text, and setting a loop must return 0.
  TPtr<TMediaFoundationAudioFile> file(new TMediaFoundationAudioFile());
  EXPECT_EQ(ExceptionText([&] { file->Create(mFolder.Path("new.mp3"), 44100, kSampleFormatInt16, 2); }),
            "Writing MediaFoundation files currently is not supported.");
  EXPECT_EQ(file->SetLoop(kAudioLoopForward, 1, 2), 0);
}

TEST_F(MediaFoundationAudioFileTest, DamagedFilesDecodeWhatTheyCanAndNeverMore) {
  MakeEncoded("good.mp3", 44100, 2, "3", "-c:a libmp3lame -b:a 128k");
  const TBytes good = mFolder.ReadBytes("good.mp3");
  TBytes damaged = good;
  // At 128 kbit/s the 3 seconds take about 48000 bytes, so the damage starts near 16000, about one
  // second in, and covers 2000 bytes or nearly five MP3 frames.
  for (std::size_t i = good.size() / 3; i < good.size() / 3 + 2000; ++i) {
    damaged[i] = static_cast<uint8_t>(i * 7);
  }
  mFolder.WriteBytes("damaged.mp3", damaged);
  mFolder.WriteBytes("cut.mp3", TBytes(good.begin(), good.begin() + good.size() / 2));
  TPtr<TMediaFoundationAudioFile> reference = OpenFile("good.mp3");
  const TBytes whole = ReadAllRaw(*reference);
  for (const char* name : {"damaged.mp3", "cut.mp3"}) {
    SCOPED_TRACE(name);
    TCodecLogRecorder log;
    TPtr<TMediaFoundationAudioFile> file = OpenFile(name);
    // More than 22050 frames, which covers the 20000 compared below. Those end near 0.45 seconds,
    // before both the damage and the cut at half the file.
    EXPECT_GT(file->FrameCount(), 44100 / 2);
    // Asks for 4096 frames more than the file claims to have, so the last 4096 frames of 8 bytes
    // must be the silence that fills up the read.
    const TBytes read = ReadRawFrames(*file->Stream(), file->FrameCount() + 4096, 4096);
    // The start, before the damage, decodes as in the whole file.
    EXPECT_TRUE(std::equal(read.begin(), read.begin() + 20000 * 8, whole.begin()));
    // Beyond the length there is only silence.
    EXPECT_TRUE(std::all_of(read.end() - 4096 * 8, read.end(), [](uint8_t b) { return b == 0; }));
  }
}

TEST_F(MediaFoundationAudioFileTest, TheReaderTableEndsWithTheCompressedFormats) {
  MakeEncoded("tone.mp3", 44100, 1, "0.3", "-c:a libmp3lame");
  // The same content under an upper-case name: the choice by extension must ignore case.
  std::filesystem::copy_file(mFolder.Native("tone.mp3"), mFolder.Native("TONE.MP3"));
  TPtr<TAudioFile> file;
  TString error;
  ASSERT_TRUE(OpenAudioFileForReading(mFolder.Path("TONE.MP3"), file, error)) << Utf8(error);
  EXPECT_EQ(file->FormatName(), TString(u"MF"));

  // A broken WAV file is refused by both WAV readers: the text is the last one's.
  mFolder.WriteBytes("broken.wav", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'});
  EXPECT_FALSE(OpenAudioFileForReading(mFolder.Path("broken.wav"), file, error));
  // The pointer still held the MP3 file from above, so a failed open must clear it.
  EXPECT_FALSE(file);
  EXPECT_EQ(Utf8(error).rfind(kErrorStart, 0), 0u) << Utf8(error);

  const TStringDeque patterns = SupportedAudioFilePatterns();
  for (const char16_t* pattern : {u"*.aac", u"*.ac3", u"*.mp3", u"*.mp4a", u"*.m4a", u"*.wav", u"*.wma"}) {
    // Exactly once, even for *.wav, which two readers accept.
    EXPECT_EQ(std::count(patterns.begin(), patterns.end(), TString(pattern)), 1);
  }
  EXPECT_TRUE(std::is_sorted(patterns.begin(), patterns.end(),
                             [](const TString& a, const TString& b) { return Utf8(a) < Utf8(b); }));
}

}  // namespace

#if defined(LUMBO_ADDRESS_SANITIZER)
namespace {

// The largest block the process allocates while recording.
std::atomic<bool> gFfmpegRecordAllocations{false};
// Atomic because the hook runs in whichever thread allocates.
std::atomic<std::size_t> gFfmpegLargestAllocation{0};

// Called from inside the allocator, so it must not allocate itself, or it would call itself again.
void RecordFfmpegAllocation(const volatile void*, std::size_t size) {
  if (gFfmpegRecordAllocations.load(std::memory_order_relaxed) &&
      size > gFfmpegLargestAllocation.load(std::memory_order_relaxed)) {
    gFfmpegLargestAllocation.store(size, std::memory_order_relaxed);
  }
}
// Hooks are installed in pairs; a free cannot raise the maximum.
void IgnoreFfmpegFree(const volatile void*) {}

}  // namespace
#endif

// A WAV container's INFO list whose one entry declares 2 GB in a file of 33 bytes: the header
// must be refused before FFmpeg allocates what it declares.
TEST(MediaFoundationAudioFileLimits, AHeaderAllocatesNoMoreThanABoundThatFollowsTheFilesSize) {
#if !defined(LUMBO_ADDRESS_SANITIZER)
  GTEST_SKIP() << "the allocation hooks come with the address sanitizer";
#else
  // Static, so that running the test again in one process does not install the pair a second time.
  // The call returns 0 when it fails.
  static const bool installed = __sanitizer_install_malloc_and_free_hooks(&RecordFfmpegAllocation, &IgnoreFfmpegFree) != 0;
  ASSERT_TRUE(installed);
  // The RIFF size is true: 0x19 is 25, the 33 bytes less the first 8. The INAM entry declares
  // 0x7DFBFFF0 bytes, about 2.1 billion, and a single byte follows.
  const TBytes bytes = {'R', 'I', 'F', 'F', 0x19, 0x00, 0x00, 0x00, 'W', 'A', 'V', 'E',
                        'L', 'I', 'S', 'T', 0x00, 0x00, 0xFE, 0x7D, 'I', 'N', 'F', 'O',
                        'I', 'N', 'A', 'M', 0xF0, 0xFF, 0xFB, 0x7D, 0x00};
  ASSERT_EQ(bytes.size(), 33u);
  TTempFolder folder;
  folder.WriteBytes("info.wav", bytes);
  // Reset after the file is written and before recording starts, so that only allocations made
  // while opening count.
  gFfmpegLargestAllocation = 0;
  gFfmpegRecordAllocations = true;
  const std::string text = OpenAudioError<TMediaFoundationAudioFile>(folder, "info.wav");
  gFfmpegRecordAllocations = false;
  EXPECT_EQ(text.rfind(kErrorStart + "Error opening input file [", 0), 0u) << text;
  // 8 MiB, or 8388608 bytes.
  EXPECT_LE(gFfmpegLargestAllocation.load(), std::size_t(8) << 20);
#endif
}
