// The compressed formats' reader (FFmpeg's demuxers and decoders) on any bytes. The seeds are
// WAV files of the product's writer (a container the reader takes too) and short files of
// each compressed format made by the ffmpeg tool when it is installed.

#include "formats/audio/MediaFoundationAudioFile.h"
#include "formats/audio/WaveFile.h"
#include "fuzz/support/AudioFileFuzzing.h"

namespace {

void WriteFfmpegSeeds(const std::string& folder) {
  fuzz::WriteAudioSeeds<TWaveFile>(folder, ".wav", {kSampleFormatInt16, kSampleFormatFloat32});
  const std::string& ffmpeg = fuzz::kFfmpegTone;
  fuzz::WriteToolSeed(folder, "tone.mp3", ffmpeg + " -ac 2 -c:a libmp3lame -b:a 64k", "");
  fuzz::WriteToolSeed(folder, "tone.m4a", ffmpeg + " -ac 2 -c:a aac -b:a 64k", "");
  fuzz::WriteToolSeed(folder, "tone.aac", ffmpeg + " -ac 1 -c:a aac -f adts", "");
  fuzz::WriteToolSeed(folder, "tone.ac3", ffmpeg + " -ac 2 -c:a ac3", "");
  fuzz::WriteToolSeed(folder, "tone.wma", ffmpeg + " -ac 2 -c:a wmav2", "");
  fuzz::WriteToolSeed(folder, "adpcm.wav", ffmpeg + " -ac 1 -c:a adpcm_ms", "");
}

}  // namespace

LUMBO_FUZZ_TARGET(&WriteFfmpegSeeds, true)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::FuzzAudioFile<TMediaFoundationAudioFile>(data, size, "input.m4a");
  return 0;
}
