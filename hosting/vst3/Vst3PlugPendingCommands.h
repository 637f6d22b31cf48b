#pragma once

// The pending command lists of a hosted VST3 plug-in (one run by the audio side before each
// block, one by the GUI side's idle call), with the closed state that release sets: a post to
// a closed list is refused and its command released without running. The plug-in's posts
// (TVst3Plug::PostToAudio, PostToGui) wrap a function object in a TVst3FunctionCommand.

#include "base/threads/Command.h"
#include "base/threads/PendingCommandList.h"

#include <atomic>
#include <utility>

struct TVst3PlugPendingCommands {
  std::atomic<bool> mClosed{false};
  TPendingCommandList mList;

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

// A command that runs one function object stored inside it.
template <class TFunction>
class TVst3FunctionCommand final : public TCommand {
public:
  explicit TVst3FunctionCommand(TFunction function) : mFunction(std::move(function)) {}
  void Execute() override { mFunction(); }

private:
  TFunction mFunction;
};
