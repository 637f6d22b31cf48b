#pragma once

// The pending command lists of a hosted VST3 plug-in (one run by the audio side before each
// block, one by the GUI side's idle call), with the closed state that release sets: a post to
// a closed list is refused and its command released without running.

#include "base/threads/Command.h"
#include "base/threads/CommandList.h"
#include "hosting/vst3/Vst3Plug.h"

#include <atomic>

struct TVst3Plug::TPendingCommands {
  std::atomic<bool> mClosed{false};
  TCommandList mList;

  // False (and the command released) once closed.
  bool Post(TCommand* command) {
    if (command == nullptr) {
      return false;
    }
    command->AddReference();
    const bool posted = !mClosed.load(std::memory_order_acquire);
    if (posted) {
      mList.Push(command);
    }
    command->Release();
    return posted;
  }
  void Close() {
    mClosed.store(true, std::memory_order_release);
    mList.ReleaseAll();
  }
};
