// The FLAC reader on any bytes.

#include "formats/audio/FlacFile.h"
#include "fuzz/support/AudioFileFuzzing.h"

namespace {

// Runs the FLAC reader on each input as input.flac; the seeds come from the shared audio seed
// writer, in 16 and 24 bits.
void WriteFlacSeeds(const std::string& folder) {
  fuzz::WriteAudioSeeds<TFlacFile>(folder, ".flac", {kSampleFormatInt16, kSampleFormatInt24});
}

}  // namespace

LUMBO_FUZZ_TARGET(&WriteFlacSeeds, true)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::FuzzAudioFile<TFlacFile>(data, size, "input.flac");
  return 0;
}
