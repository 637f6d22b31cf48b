#pragma once

// What the plug-in targets share: instances made through the library's own entry points as a
// host makes them (the target links the entry points and the load functions), a host callback
// that answers VST 2.4 with a transport the target may change, one instance kept open for the
// whole process (so that the API starts once, not for every input), and the checks on what an
// instance tells its host.

#include "fuzz/support/FuzzSupport.h"
#include "hosting/vst2/Vst2Interface.h"

#include <string>

namespace fuzz {

// The host's transport and process level, as the callback answers them.
VstTimeInfo& HostTransport();
int& HostProcessLevel();

// The resources folder of the source tree, the user folders of the process, and an instance
// that stays open until the process ends.
void PrepareShellProcess();
// A new effect, opened (null when the library refused it); closing gives it back.
AEffect* OpenEffect();
// A new effect that the process closes when it ends (as a host's exit handler would).
AEffect* OpenEffectUntilExit();
void CloseEffect(AEffect* effect);
VstIntPtr Dispatch(AEffect* effect, int32_t opcode, int32_t index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                   float opt = 0.0f);

// Every parameter's value lies in 0..1, and every text the effect writes ends inside the
// buffer of the size it promises (each buffer has exactly that size, so the sanitizer sees a
// byte beyond it).
void CheckEffectAnswers(AEffect* effect);

// The effect's chunk (bank or preset) as bytes.
TBytes EffectChunk(AEffect* effect, bool preset);

}  // namespace fuzz
