#pragma once

// What the VST3 shell's sources share: the scope of a host call (the instance's storage and
// the GUI role) and the command that tells the host on the GUI role what happened elsewhere.

#include "base/globals/GlobalStorage.h"
#include "base/threads/Command.h"
#include "base/threads/ThreadManager.h"
#include "shell/vst3/Vst3PluginShell.h"

// The instance's storage and the GUI role for the duration of a host call.
class TVst3ShellCall {
public:
  explicit TVst3ShellCall(int32_t storage) : mStorage(storage), mRole(kThreadRoleGui) {}

private:
  TGlobalStorageScope mStorage;
  TScopedThreadRole mRole;
};

// What the shell tells the host on the GUI role, posted from other threads.
class TVst3ShellHostCommand : public TCommand {
public:
  enum EKind { kRestart, kProgramChanged, kParametersReplaced };
  TVst3ShellHostCommand(TVst3PluginShell* shell, EKind kind, Steinberg::int32 value)
      : mpShell(shell), mKind(kind), mValue(value) {}
  void Execute() override {
    switch (mKind) {
      case kRestart:
        mpShell->RestartComponent(mValue);
        break;
      case kProgramChanged:
        mpShell->OnProgramChangedOnGuiRole(mValue != 0);
        break;
      case kParametersReplaced:
        mpShell->OnParametersReplacedOnGuiRole();
        break;
    }
  }

private:
  TPtr<TVst3PluginShell> mpShell;
  EKind mKind;
  Steinberg::int32 mValue;
};

