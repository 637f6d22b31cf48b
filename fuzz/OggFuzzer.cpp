// The Ogg Vorbis reader on any bytes.

#include "formats/audio/OggVorbisFile.h"
#include "fuzz/support/AudioFileFuzzing.h"

namespace {

// Runs arbitrary bytes through the Ogg Vorbis reader by way of the shared audio-file routine, with
// mono and 48 kHz stereo seeds that ffmpeg encodes from one tone command.
void WriteOggSeeds(const std::string& folder) {
  const std::string& ffmpeg = fuzz::kFfmpegTone;
  fuzz::WriteToolSeed(folder, "mono.ogg", ffmpeg + " -ac 1 -c:a libvorbis", "");
  fuzz::WriteToolSeed(folder, "stereo.ogg", ffmpeg + " -ac 2 -ar 48000 -c:a libvorbis", "");
}

}  // namespace

LUMBO_FUZZ_TARGET(&WriteOggSeeds, true)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::FuzzAudioFile<TOggVorbisFile>(data, size, "input.ogg");
  return 0;
}
