/*
 * Turns the host's request for a VST 2.4 effect into a live shell, then stands between the host
 * and that shell's dispatcher. Creation checks that the host reports a version, logs the host
 * while the instance count is one, has the factory build the shell and puts VstShellDispatcher
 * into its effect. Later opcodes pass through that function, which supplies the gate, the storage
 * and the role the shell's own dispatcher works under. Creation and close share one instance
 * count.
 */
#include "shell/vst2/VstEntry.h"

#include "base/core/LogEntry.h"
#include "base/globals/GlobalStorage.h"
#include "base/startup/ProcessStartUp.h"
#include "base/text/Formatting.h"
#include "base/text/NumberFormatting.h"
#include "base/threads/HostCallGate.h"
#include "base/threads/ThreadManager.h"
#include "shell/instance/PluginInstanceFactory.h"
#include "shell/vst2/VstPluginShell.h"
#include "shell/vst2/VstTexts.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace {

std::atomic<int> gVst2InstanceCount{0};

// Asked with a null effect, since none exists yet. The buffer is zeroed and one byte longer than
// the limit, so a host that writes nothing gives an empty text and one that fills the limit still
// ends in a zero.
TString VstEntryHostText(audioMasterCallback audioMaster, int32_t opcode) {
  char text[kVstMaxVendorStrLen + 1] = {};
  audioMaster(nullptr, opcode, 0, 0, text, 0.0f);
  text[kVstMaxVendorStrLen] = 0;
  return ReadVstText(text, kVstMaxVendorStrLen);
}

void VstEntryLogHost(audioMasterCallback audioMaster) {
  const TString vendor = VstEntryHostText(audioMaster, audioMasterGetVendorString);
  const TString product = VstEntryHostText(audioMaster, audioMasterGetProductString);
  const TString version = IntToString(static_cast<int32_t>(audioMaster(nullptr, audioMasterGetVendorVersion, 0, 0, nullptr, 0.0f)));
  // A name used for both vendor and product is logged once: 'Host' twice with version 7 gives
  // 'Host 7', while 'Maker' and 'Host' give 'Maker Host 7'.
  const TString text = vendor == product
                           ? FormatWithStrings2(TString(u"Running in '%s %s'"), vendor, version)
                           : FormatWithStrings3(TString(u"Running in '%s %s %s'"), vendor, product, version);
  WriteLogEntry(TString(u"VST Shell"), text);
}

// The host's effect for a new shell, or null.
AEffect* CreateVstEffect(audioMasterCallback audioMaster);

VstIntPtr VstShellDispatcher(AEffect* effect, int32_t opcode, int32_t index, VstIntPtr value, void* ptr, float opt) {
  auto* shell = static_cast<TVstPluginShell*>(AudioEffect::FromAeffect(effect));
  VstIntPtr result = 0;
  try {
    if (opcode == effProcessEvents) {
      // Event delivery is processing: the shell takes the Audio role itself.
      return shell->dispatcher(opcode, index, value, ptr, opt);
    }
    // Every other call waits until no other thread's call is inside the process's GUI side
    // (HostCallGate.h), whichever host thread makes it.
    const TScopedHostCallGate gate;
    if (opcode != effClose) {
      const TGlobalStorageScope scope(shell->GlobalStorageIndex());
      const TScopedThreadRole gui(kThreadRoleGui);
      return shell->dispatcher(opcode, index, value, ptr, opt);
    }
    // Close runs outside the scopes above, so no storage scope of this function is open while the
    // instance goes. The shell pointer must not be used afterwards. The host gets 1 once the
    // release has returned, 0 if it threw.
    ReleaseHostInstance(
        shell, [](TAudioPluginShell* closing) { static_cast<TVstPluginShell*>(closing)->dispatcher(effClose, 0, 0, nullptr, 0.0f); },
        gVst2InstanceCount);
    result = 1;
  } catch (...) {
    // Nothing may leave into the host.
  }
  return result;
}

AEffect* CreateVstEffect(audioMasterCallback audioMaster) {
  if (!audioMaster || audioMaster(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) {
    return nullptr;
  }
  if (gVst2InstanceCount == 1) {
    VstEntryLogHost(audioMaster);
  }
  TAudioPluginShell* shell = CreatePluginShellInstance(EPluginShellKind::kVst2, reinterpret_cast<void*>(audioMaster));
  if (!shell) {
    return nullptr;
  }
  AEffect* effect = static_cast<TVstPluginShell*>(shell)->getAeffect();
  // Replaced before the host receives the effect, so its first opcode already passes the gate and
  // the scopes.
  effect->dispatcher = &VstShellDispatcher;
  return effect;
}

}  // namespace

int Vst2InstanceCount() { return gVst2InstanceCount.load(std::memory_order_acquire); }

AEffect* Vst2PluginMain(audioMasterCallback audioMaster) {
  return static_cast<AEffect*>(CreateHostInstance(
      [](void* callback) -> void* { return CreateVstEffect(reinterpret_cast<audioMasterCallback>(callback)); },
      reinterpret_cast<void*>(audioMaster), gVst2InstanceCount));
}
