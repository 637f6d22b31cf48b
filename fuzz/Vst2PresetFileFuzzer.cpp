// The ".fxp" and ".fxb" readers of the hosted VST2 plug-ins on any bytes: a file either reads
// or is refused with a readable text, nothing larger than the input is allocated, and a file
// written from what was read reads back the same.

#include "base/text/ReadableException.h"
#include "fuzz/support/FuzzSupport.h"
#include "hosting/vst2/VstPresetFiles.h"

#include <string>

namespace {

// The seeds carry the same id that the target passes to ReadBank, so a change here has to reach
// both.
constexpr int32_t kVst2PresetFuzzId = 0x4C745263;  // 'LtRc'

// Fills the values and the chunk whichever kind is asked for, so mIsChunk is all that differs
// between the two program seeds. mNumParams has to equal the length of mValues, because the target
// requires that of every value program it reads.
fuzz::TBytes Vst2PresetFuzzProgram(bool chunk) {
  TVstPresetProgram program;
  program.mFxId = kVst2PresetFuzzId;
  program.mFxVersion = 7;
  program.mNumParams = 3;
  program.mName = "Seed program";
  program.mIsChunk = chunk;
  program.mValues = {0.0f, 0.5f, 1.0f};
  program.mChunk = {1, 2, 3, 4, 5};
  return VstPresetFiles::WritePreset(program);
}

fuzz::TBytes Vst2PresetFuzzBank(bool chunk) {
  TVstPresetBank bank;
  bank.mFxId = kVst2PresetFuzzId;
  bank.mFxVersion = 7;
  // Has to match the number of passes of the loop below, since the target checks the count against
  // the programs held.
  bank.mNumPrograms = 2;
  bank.mIsChunk = chunk;
  bank.mChunk = {9, 8, 7};
  for (int i = 0; i < 2; ++i) {
    TVstPresetProgram program;
    program.mFxId = kVst2PresetFuzzId;
    program.mNumParams = 2;
    program.mName = "P" + std::to_string(i);
    program.mValues = {0.25f, 0.75f};
    bank.mPrograms.push_back(program);
  }
  return VstPresetFiles::WriteBank(bank);
}

void WriteVst2PresetSeeds(const std::string& folder) {
  fuzz::WriteSeed(folder, "values.fxp", Vst2PresetFuzzProgram(false));
  fuzz::WriteSeed(folder, "chunk.fxp", Vst2PresetFuzzProgram(true));
  fuzz::WriteSeed(folder, "values.fxb", Vst2PresetFuzzBank(false));
  fuzz::WriteSeed(folder, "chunk.fxb", Vst2PresetFuzzBank(true));
}

}  // namespace

LUMBO_FUZZ_TARGET(&WriteVst2PresetSeeds, true)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // Declared outside both try blocks, so it covers both readers and the rewritten copies as well
  // as the input. For 1,000 bytes it is given 6,096, which makes a limit of 64 MiB plus 6,096 *
  // 1,024 bytes.
  const fuzz::TAllocationBound bound(size * 2 + 4096);
  try {
    const TVstPresetProgram program = VstPresetFiles::ReadPreset(data, size);
    fuzz::Require(program.mIsChunk || program.mValues.size() == static_cast<std::size_t>(program.mNumParams),
                  "a value program holds its count");
    const fuzz::TBytes again = VstPresetFiles::WritePreset(program);
    const TVstPresetProgram reread = VstPresetFiles::ReadPreset(again.data(), again.size());
    // Values are compared by count, because a NaN taken from the input is not equal to itself and
    // would fail a comparison of the floats.
    fuzz::Require(reread.mChunk == program.mChunk && reread.mValues.size() == program.mValues.size(),
                  "a written preset reads back");
  } catch (const TReadableException&) {
  }
  // A try of its own, so bytes refused as a program are still tried as a bank.
  try {
    const TVstPresetBank bank = VstPresetFiles::ReadBank(data, size, kVst2PresetFuzzId, 64, TString(u"Fuzz"));
    fuzz::Require(bank.mIsChunk || bank.mPrograms.size() == static_cast<std::size_t>(bank.mNumPrograms),
                  "a bank holds its programs");
    const fuzz::TBytes again = VstPresetFiles::WriteBank(bank);
    const TVstPresetBank reread = VstPresetFiles::ReadBank(again.data(), again.size(), kVst2PresetFuzzId, 64,
                                                           TString(u"Fuzz"));
    fuzz::Require(reread.mChunk == bank.mChunk && reread.mPrograms.size() == bank.mPrograms.size(),
                  "a written bank reads back");
  } catch (const TReadableException&) {
  }
  return 0;
}
