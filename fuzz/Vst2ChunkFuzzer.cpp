// The state chunk as a VST 2.4 host hands it over (effSetChunk, as bank and as preset), then
// what the instance tells its host afterwards and its own chunk again. The seeds are chunks
// the instance wrote.

#include "fuzz/support/ShellFuzzing.h"

#include <string>

namespace {

AEffect* gEffect = nullptr;

// The selector byte, then the chunk.
fuzz::TBytes ChunkInput(bool preset, const fuzz::TBytes& chunk) {
  fuzz::TBytes input{static_cast<uint8_t>(preset ? 1 : 0)};
  input.insert(input.end(), chunk.begin(), chunk.end());
  return input;
}

void WriteChunkSeeds(const std::string& folder) {
  AEffect* effect = fuzz::OpenEffect();
  fuzz::WriteSeed(folder, "plain-bank", ChunkInput(false, fuzz::EffectChunk(effect, false)));
  effect->setParameter(effect, 2, 0.75f);
  char name[kVstMaxProgNameLen] = "Seed program";
  fuzz::Dispatch(effect, effSetProgramName, 0, 0, name);
  fuzz::WriteSeed(folder, "changed-preset", ChunkInput(true, fuzz::EffectChunk(effect, true)));
  fuzz::CloseEffect(effect);
}

int PrepareChunkTarget() {
  fuzz::PrepareShellProcess();
  fuzz::WriteSeedsIfAsked(&WriteChunkSeeds);
  gEffect = fuzz::OpenEffectUntilExit();
  fuzz::Require(gEffect != nullptr, "the library makes an instance");
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return PrepareChunkTarget(); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  // The first byte picks bank or preset; the rest is the chunk.
  const bool preset = (data[0] & 1) != 0;
  fuzz::TBytes chunk(data + 1, data + size);
  {
    const fuzz::TAllocationBound bound(size);
    fuzz::Dispatch(gEffect, effSetChunk, preset ? 1 : 0, static_cast<VstIntPtr>(chunk.size()),
                   chunk.empty() ? nullptr : chunk.data());
  }
  fuzz::CheckEffectAnswers(gEffect);
  fuzz::Require(!fuzz::EffectChunk(gEffect, preset).empty(), "the instance gives a chunk after any chunk");
  return 0;
}
