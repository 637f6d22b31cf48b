// The AIFF reader on any bytes.

#include "formats/audio/AifFile.h"
#include "fuzz/support/AudioFileFuzzing.h"

namespace {

void WriteAiffSeeds(const std::string& folder) {
  const std::string sox = "sox -D -n -r 44100 ";
  const std::string synth = "synth 0.01 sine 440";
  fuzz::WriteToolSeed(folder, "int16.aif", sox + "-c 2 -b 16", synth);
  fuzz::WriteToolSeed(folder, "int24.aif", sox + "-c 1 -b 24", synth);
  fuzz::WriteToolSeed(folder, "int8.aif", sox + "-c 1 -b 8", synth);
  fuzz::WriteToolSeed(folder, "float.aifc", sox + "-c 2 -e floating-point -b 32", synth);
}

}  // namespace

LUMBO_FUZZ_TARGET(&WriteAiffSeeds, true)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::FuzzAudioFile<TAifFile>(data, size, "input.aif");
  return 0;
}
