// The ".vstpreset" reader (also the VST3 state chunk of documents) on any bytes: every chunk
// it accepts lies inside the bytes, and a file written from what it read reads back the same.

#include "fuzz/support/FuzzSupport.h"
#include "hosting/vst3/Vst3PresetFile.h"

#include <string>

namespace {

fuzz::TBytes Vst3PresetSeed(bool withProgram) {
  TVst3PresetFileWriter writer("4C554D425445535450524F4300000001");
  const uint8_t component[] = {0x34, 0x12, 0, 0};
  const uint8_t controller[] = {0x78, 0x56, 0, 0};
  const uint8_t program[] = {1, 0, 0, 0, 3, 0, 0, 0};
  writer.AddChunk("Comp", component, sizeof(component));
  writer.AddChunk("Cont", controller, sizeof(controller));
  if (withProgram) {
    writer.AddChunk("Prog", program, sizeof(program));
  }
  return writer.Finish();
}

void WriteVst3PresetSeeds(const std::string& folder) {
  fuzz::WriteSeed(folder, "state.vstpreset", Vst3PresetSeed(false));
  fuzz::WriteSeed(folder, "program.vstpreset", Vst3PresetSeed(true));
}

}  // namespace

LUMBO_FUZZ_TARGET(&WriteVst3PresetSeeds, true)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const fuzz::TAllocationBound bound(size);
  TVst3PresetFile file;
  if (!file.Read(data, size)) {
    return 0;
  }
  TVst3PresetFileWriter writer(file.ClassId());
  for (const TVst3PresetChunk& chunk : file.Chunks()) {
    fuzz::Require(chunk.mOffset + chunk.mSize <= size, "a chunk inside the bytes");
    writer.AddChunk(chunk.mId.c_str(), data + chunk.mOffset, static_cast<std::size_t>(chunk.mSize));
  }
  const fuzz::TBytes again = writer.Finish();
  TVst3PresetFile reread;
  fuzz::Require(reread.Read(again.data(), again.size()), "a written file reads back");
  fuzz::Require(reread.Chunks().size() == file.Chunks().size(), "the same chunks");
  return 0;
}
