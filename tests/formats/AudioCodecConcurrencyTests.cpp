/*
 * Makes one tone of two seconds, encodes it as FLAC, Ogg Vorbis and MP3 with the command-line
 * tools, and reads the two streams of each file on two threads at the same time. The streams are
 * compared with each other and not with the source, because Vorbis and MP3 do not keep the samples
 * exactly.
 */
#include "formats/audio/FlacFile.h"
#include "formats/audio/MediaFoundationAudioFile.h"
#include "formats/audio/OggVorbisFile.h"

#include "formats/audio/AudioStream.h"

#include "tests/formats/AudioCodecTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

// The two streams of a compressed file have decoders and file handles of their own: one
// thread may read the first while another reads the second, each getting the whole file.
TEST(AudioCodecConcurrency, TheTwoStreamsOfAFileAreReadFromTwoThreadsAtOnce) {
  for (const char* tool : {"sox", "flac", "oggenc", "ffmpeg"}) {
    if (!HasTool(tool)) {
      GTEST_SKIP() << "the tool '" << tool << "' is missing";
    }
  }
  TTempFolder folder;
  ExpectCommand("sox -D -n -r 44100 -c 2 -b 16 " + folder.Quoted("tone.wav") + " synth 2 sine 300 sine 470 gain -3");
  ExpectCommand("flac -s -f -o " + folder.Quoted("tone.flac") + " " + folder.Quoted("tone.wav"));
  ExpectCommand("oggenc -Q -o " + folder.Quoted("tone.ogg") + " " + folder.Quoted("tone.wav"));
  ExpectCommand("ffmpeg -nostdin -loglevel error -y -i " + folder.Quoted("tone.wav") + " -c:a libmp3lame " +
                folder.Quoted("tone.mp3"));
  const TPtr<TAudioFile> files[] = {OpenAudio<TFlacFile>(folder, "tone.flac"),
                                    OpenAudio<TOggVorbisFile>(folder, "tone.ogg"),
                                    OpenAudio<TMediaFoundationAudioFile>(folder, "tone.mp3")};
  for (const TPtr<TAudioFile>& file : files) {
    SCOPED_TRACE(Utf8(file->FormatName()));
    TPtr<TAudioStream> second = file->SecondStream();
    ASSERT_TRUE(second);
    const int64_t frames = file->FrameCount();
    TBytes fromSecond;
    // Until the join only the new thread touches fromSecond, so the comparison must stay behind
    // it. The block sizes differ, 1000 frames against 4096, so that the two decoders do not
    // advance in step.
    std::thread reader([&] { fromSecond = ReadRawFrames(*second, frames, 1000); });
    const TBytes fromFirst = ReadRawFrames(*file->Stream(), frames, 4096);
    reader.join();
    EXPECT_EQ(fromFirst.size(), static_cast<std::size_t>(frames) * FrameBytes(*second));
    EXPECT_EQ(fromFirst, fromSecond);
  }
}

}  // namespace
