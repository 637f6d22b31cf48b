// The WAV reader on any bytes.

#include "formats/audio/WaveFile.h"
#include "fuzz/support/AudioFileFuzzing.h"

namespace {

// Each format gives a mono and a stereo file, at most ten: seed0.wav is unsigned 8 bit mono,
// seed1.wav the same in stereo, seed2.wav 16 bit mono.
void WriteWaveSeeds(const std::string& folder) {
  fuzz::WriteAudioSeeds<TWaveFile>(folder, ".wav", {kSampleFormatUnsigned8, kSampleFormatInt16, kSampleFormatInt24, kSampleFormatInt32, kSampleFormatFloat32});
}

}  // namespace

LUMBO_FUZZ_TARGET(&WriteWaveSeeds, true)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::FuzzAudioFile<TWaveFile>(data, size, "input.wav");
  return 0;
}
