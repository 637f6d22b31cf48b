#pragma once

// Brings up the thread system in the default storage the way the process-wide start-up does
// (the flag, the thread manager, whose constructing thread becomes the GUI thread, the
// communicator and the command pools) and takes it down the way the shut-down does: every
// queue drained first, then the singletons in reverse order.

#include "base/core/Ptr.h"
#include "base/globals/GlobalStorage.h"
#include "base/threads/Command.h"
#include "base/threads/CommandPoolGlobals.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"

#include "base/core/LogEntry.h"
#include "base/text/String.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

// Records the log entries written while it lives (from any thread).
class TLogRecorder {
public:
  using TEntries = std::vector<std::pair<std::u16string, std::u16string>>;
  TLogRecorder() {
    Entries().clear();
    SetLogEntryObserver(&Record);
  }
  ~TLogRecorder() { SetLogEntryObserver(nullptr); }
  TEntries Recorded() const {
    std::lock_guard<std::mutex> lock(Lock());
    return Entries();
  }

private:
  static TEntries& Entries() {
    static TEntries entries;
    return entries;
  }
  static std::mutex& Lock() {
    static std::mutex lock;
    return lock;
  }
  static void Record(const TString& category, const TString& text) {
    std::lock_guard<std::mutex> lock(Lock());
    Entries().emplace_back(category.Chars(), text.Chars());
  }
};

// How often the text was logged under the category while the recorder lived.
inline int CountLogged(const TLogRecorder& log, const std::u16string& category, const std::u16string& text) {
  int count = 0;
  for (const auto& [entryCategory, entryText] : log.Recorded()) {
    count += entryCategory == category && entryText == text;
  }
  return count;
}

// Takes, in the Audio role, every command the audio thread's pool still gives (its unclaimed
// blocks, then its reserve), as the audio thread meets its pool when the GUI role drains late:
// while the commands live, the audio thread gets no command of their size (a delete command's)
// nor of any size its pool has not begun to cut. The pool has asked the GUI role for a refill,
// which comes with the GUI role's next drain.
inline std::vector<TPtr<TCommand>> UseUpTheAudioCommandPool() {
  class TBallastCommand : public TCommand {
  public:
    void Execute() override {}
    void* mPayload = nullptr;
  };
  static_assert(sizeof(TBallastCommand) == sizeof(TDeleteCommand<TReferenceCountable>));
  const TScopedThreadRole audio(kThreadRoleAudio);
  std::vector<TPtr<TCommand>> ballast;
  while (TCommand* command = new TBallastCommand()) {
    ballast.emplace_back(command);
  }
  return ballast;
}

class ThreadSystemTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetThreadSystemRunning(true);
    TThreadManager::CreateInstance()->OnCreated();
    TThreadCommunicator::CreateInstance()->OnCreated();
    TCommandPoolGlobals::CreateInstance()->OnCreated();
  }

  void TearDown() override {
    Communicator().ProcessAllCommands();
    TCommandPoolGlobals::DestroyInstance();
    TThreadCommunicator::DestroyInstance();
    SetThreadSystemRunning(false);
    TThreadManager::DestroyInstance();
    ClearGlobalStorageRegistrations();
  }

  static TThreadManager& Manager() { return *TThreadManager::Instance(); }
  static TThreadCommunicator& Communicator() { return *TThreadCommunicator::Instance(); }
  static TCommandPoolGlobals& Pools() { return *TCommandPoolGlobals::Instance(); }
};
