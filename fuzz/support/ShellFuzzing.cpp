/*
 * Plays a VST 2.4 host around the library's entry point, so that fuzz targets can open instances,
 * drive them and check their answers. The transport and process level are globals that the host
 * callback reads at each request, so a target changes them between calls and the next request sees
 * the change. PrepareShellProcess has to come first, since it sets the resource folder and the
 * transport before it opens an instance.
 */
#include "fuzz/support/ShellFuzzing.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

extern "C" AEffect* VSTPluginMain(audioMasterCallback audioMaster);

namespace fuzz {

namespace {

VstTimeInfo gTransport{};
int gProcessLevel = 0;
// Closed by the exit handler, last opened first. Being empty also tells OpenEffectUntilExit that
// the handler is not registered yet.
std::vector<AEffect*> gEffectsUntilExit;

// Ignores the effect argument, so it can also answer while VSTPluginMain is still building the
// instance and has returned no pointer to it.
VstIntPtr FuzzHostCallback(AEffect*, int32_t opcode, int32_t, VstIntPtr, void* ptr, float) {
  switch (opcode) {
    case audioMasterVersion:
      return 2400;
    case audioMasterGetTime:
      return reinterpret_cast<VstIntPtr>(&gTransport);
    case audioMasterGetCurrentProcessLevel:
      return gProcessLevel;
    case audioMasterGetVendorString:
      std::strcpy(static_cast<char*>(ptr), "Lumbo");
      return 1;
    case audioMasterGetProductString:
      std::strcpy(static_cast<char*>(ptr), "FuzzHost");
      return 1;
    case audioMasterGetVendorVersion:
      return 1;
    default:
      return 0;
  }
}

// Calls the effect's text opcode with a buffer of exactly `size` bytes.
void CheckText(AEffect* effect, int32_t opcode, int32_t index, VstIntPtr value, int size, const char* what) {
  const std::unique_ptr<char[]> buffer(new char[static_cast<std::size_t>(size)]);
  // Zeroed first, so an effect that leaves the buffer alone passes with an empty text; a text that
  // fills all the bytes without a terminator fails below.
  std::memset(buffer.get(), 0, static_cast<std::size_t>(size));
  Dispatch(effect, opcode, index, value, buffer.get());
  Require(::memchr(buffer.get(), 0, static_cast<std::size_t>(size)) != nullptr, what);
}

}  // namespace

VstTimeInfo& HostTransport() { return gTransport; }
int& HostProcessLevel() { return gProcessLevel; }

void PrepareShellProcess() {
  PrepareProcess(false);
  ::setenv("LUMBO_RESOURCE_DIR", LUMBO_SOURCE_DIR "/resources", 1);
  gTransport.sampleRate = 44100.0;
  gTransport.tempo = 120.0;
  gTransport.timeSigNumerator = 4;
  gTransport.timeSigDenominator = 4;
  gTransport.flags = kVstTempoValid | kVstTimeSigValid | kVstPpqPosValid;
  // The instance that keeps the API started; closed by the process's end.
  Require(OpenEffectUntilExit() != nullptr, "the library makes an instance");
}

AEffect* OpenEffectUntilExit() {
  AEffect* effect = OpenEffect();
  if (!effect) {
    return nullptr;
  }
  if (gEffectsUntilExit.empty()) {
    // Registered once the first instance went through its chunk round trip, so that the
    // library's static objects made on that road are destroyed after the instances close.
    TBytes chunk = EffectChunk(effect, true);
    Dispatch(effect, effSetChunk, 1, static_cast<VstIntPtr>(chunk.size()), chunk.data());
    // Exit handlers and static destructors run in reverse order of registration, so this one runs
    // before the vector, built earlier, is destroyed.
    std::atexit([] {
      while (!gEffectsUntilExit.empty()) {
        CloseEffect(gEffectsUntilExit.back());
        gEffectsUntilExit.pop_back();
      }
    });
  }
  gEffectsUntilExit.push_back(effect);
  return effect;
}

AEffect* OpenEffect() {
  AEffect* effect = VSTPluginMain(&FuzzHostCallback);
  if (effect) {
    Dispatch(effect, effOpen);
  }
  return effect;
}

// The pointer is dead after effClose. An instance from OpenEffectUntilExit must not be passed here
// by a target, as the exit handler would close it again.
void CloseEffect(AEffect* effect) {
  if (effect) {
    Dispatch(effect, effClose);
  }
}

VstIntPtr Dispatch(AEffect* effect, int32_t opcode, int32_t index, VstIntPtr value, void* ptr, float opt) {
  return effect->dispatcher(effect, opcode, index, value, ptr, opt);
}

void CheckEffectAnswers(AEffect* effect) {
  for (int32_t index = 0; index < effect->numParams; ++index) {
    const float value = effect->getParameter(effect, index);
    // NaN fails too, as both comparisons are false for it.
    Require(value >= 0.0f && value <= 1.0f, "a parameter's value lies in 0..1");
    CheckText(effect, effGetParamName, index, 0, 16, "a parameter name ends inside its buffer");
    CheckText(effect, effGetParamLabel, index, 0, 16, "a parameter label ends inside its buffer");
    CheckText(effect, effGetParamDisplay, index, 0, kVstMaxProgNameLen, "a parameter display ends inside its buffer");
  }
  CheckText(effect, effGetProgramName, 0, 0, kVstMaxProgNameLen, "the program name ends inside its buffer");
  // Samples every 17th name: with 128 programs that is 0, 17, 34 and so on up to 119, eight calls
  // instead of 128.
  for (int32_t index = 0; index < effect->numPrograms; index += 17) {
    CheckText(effect, effGetProgramNameIndexed, index, 0, kVstMaxProgNameLen, "a program name ends inside its buffer");
  }
  CheckText(effect, effGetEffectName, 0, 0, kVstMaxEffectNameLen, "the effect name ends inside its buffer");
  CheckText(effect, effGetVendorString, 0, 0, kVstMaxVendorStrLen, "the vendor ends inside its buffer");
  CheckText(effect, effGetProductString, 0, 0, kVstMaxProductStrLen, "the product ends inside its buffer");
  const int32_t program = static_cast<int32_t>(Dispatch(effect, effGetProgram));
  // An effect without programs may still report 0.
  Require(program >= 0 && program < std::max(effect->numPrograms, 1), "the program is one of the effect's");
}

TBytes EffectChunk(AEffect* effect, bool preset) {
  void* data = nullptr;
  const VstIntPtr size = Dispatch(effect, effGetChunk, preset ? 1 : 0, 0, &data);
  if (size <= 0 || !data) {
    return {};
  }
  // Copied because the effect hands out a pointer to memory of its own, which the caller does not
  // free and a later call may replace.
  return TBytes(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
}

}  // namespace fuzz
