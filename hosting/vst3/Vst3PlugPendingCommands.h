#pragma once

// The pending command lists of a hosted VST3 plug-in (one run by the audio side before each
// block, one by the GUI side's idle call), with the closed state that release sets: a post to
// a closed list is refused and its command released without running.

#include "base/threads/Command.h"
#include "base/threads/PendingCommandList.h"
#include "hosting/vst3/Vst3Plug.h"

#include <atomic>
#include <type_traits>
#include <utility>

struct TVst3Plug::TPendingCommands {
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

template <class TFunction>
bool TVst3Plug::PostToAudio(TFunction&& function) {
  if (mAudioCommands == nullptr) {
    return false;
  }
  using TStored = std::decay_t<TFunction>;
  return mAudioCommands->Post(new TVst3FunctionCommand<TStored>(std::forward<TFunction>(function)));
}

template <class TFunction>
bool TVst3Plug::PostToGui(TFunction&& function) {
  if (mGuiCommands == nullptr) {
    return false;
  }
  using TStored = std::decay_t<TFunction>;
  return mGuiCommands->Post(new TVst3FunctionCommand<TStored>(std::forward<TFunction>(function)));
}
