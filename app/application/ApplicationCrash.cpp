// The fatal-error handler of the application and its crash backups.

#include "app/application/Application.h"
#include "app/application/CrashBackups.h"
#include "app/graphics/port/GraphPortPrefs.h"
#include "base/core/LogEntry.h"
#include "base/crash/CrashHandling.h"
#include "base/desktop/MessageBoxes.h"
#include "base/desktop/StatusMessages.h"
#include "base/files/File.h"
#include "base/text/Formatting.h"
#include "base/text/ReadableException.h"
#include "base/threads/Command.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"

#include <cstdio>

namespace {

constexpr const char16_t* kCrashMessageTail =
    u"This either happened because of a bug in $MProductString, or because of a bug in one of its loaded "
    u"components (plugins). Please contact $MBugReportEMailAddress and report this problem, so that it can be "
    u"fixed.\n\nNote: It's very important that we know exactly what has happened (what you were doing before "
    u"this message popped up), or the problem cannot be replicated/analyzed. Please include a description of "
    u"what you were doing and which components were being used...";

bool OnGuiRole() {
  TThreadManager* manager = TThreadManager::Instance();
  return manager && manager->CurrentRole() == kThreadRoleGui;
}

// Runs the save that another thread's fatal error left to the GUI role. The GUI role's drain
// runs its hooks only when a command is queued: this is that command.
class TFatalErrorSaveCommand : public TCommand {
public:
  explicit TFatalErrorSaveCommand(TApplication* application) : mApplication(application) {}
  void Execute() override {
    if (TApplication* application = mApplication.load(std::memory_order_acquire)) {
      application->RunPendingFatalErrorSave();
    }
  }
  // The application goes: a post still queued finds none.
  void Forget() { mApplication.store(nullptr, std::memory_order_release); }

private:
  std::atomic<TApplication*> mApplication;
};

}  // namespace

void TApplication::ReserveFatalErrorSave() {
  mFatalErrorSaveCommand = new TFatalErrorSaveCommand(this);
  if (mFatalErrorSaveCommand) {
    mFatalErrorSaveCommand->AddReference();
  }
}

void TApplication::DropFatalErrorSave() {
  if (mFatalErrorSaveCommand) {
    static_cast<TFatalErrorSaveCommand*>(mFatalErrorSaveCommand)->Forget();
    mFatalErrorSaveCommand->Release();
    mFatalErrorSaveCommand = nullptr;
  }
}

TString TApplication::SaveCrashBackup() {
  if (!HasDocument()) {
    return TString();
  }
  const TDirectory folder = CrashBackupDirectory();
  if (!folder.Exists()) {
    folder.Create(true);
  }
  const TString path =
      folder.Path() + CrashBackupFileName(DocumentFilePath(), CrashBackupNow(), CrashBackupFileFilter());
  ShowStatusMessage(FormatWithString(TString(u"Saving crashbackup '%s'..."), path), 0);
  // The backup is made new, never written through what sits at its name: a link planted there
  // would have it overwrite the link's target, a second name of another file that file. What
  // is there (an older backup of the same minute too) goes first; the link itself, not its
  // target.
  TFile(path).Delete();
  return SaveCrashBackupFile(path) ? path : TString();
}

TString TApplication::SaveCrashBackupAndLog() {
  WriteLogEntry(TString(u"Application"), TString(u"Saving a backup..."));
  const TString path = SaveCrashBackup();
  // Made new as the backup is.
  TFile log(CrashBackupLogFilePath());
  log.Delete();
  if (!path.IsEmpty() && log.CreateNew()) {
    try {
      const std::string text = path.ToStdString(TString::kEncodingUtf8);
      log.WriteExactly(text.data(), text.size());
      log.Close();
    } catch (const TReadableException&) {
      log.Close();
      log.Delete();
    }
  }
  return path;
}

void TApplication::HandleFatalErrorOfCurrentInstance(const char* threadName) {
  if (TApplication* application = GetApplication()) {
    application->HandleFatalError(threadName);
  } else {
    EmergencyExit();
  }
}

void TApplication::HandleFatalError(const char* threadName) {
  // A second fault while the first is handled (or after it disabled the instance) returns
  // at once. Nothing below allocates: the fault may have hit inside the allocator.
  if (mFatalErrorClaimed.exchange(true, std::memory_order_acq_rel)) {
    return;
  }
  std::snprintf(mFatalErrorThreadName, sizeof(mFatalErrorThreadName), "%s", threadName ? threadName : "???");
  std::snprintf(mFatalErrorLogLine, sizeof(mFatalErrorLogLine), "Caught an unhandled fatal exception (Thread: %s)!",
                mFatalErrorThreadName);
  // From the next block on the engine is silent and the editor shows its notice.
  mDisabledByFatalError.store(true, std::memory_order_release);
  if (OnGuiRole()) {
    HandleFatalErrorOnGui();
  } else {
    mFatalErrorSavePending.store(true, std::memory_order_release);
    // The command's link is free: the claim above lets only one fault get here.
    TThreadCommunicator* communicator = TThreadCommunicator::Instance();
    if (communicator && mFatalErrorSaveCommand) {
      communicator->PostCommand(kThreadRoleGui, mFatalErrorSaveCommand);
    }
  }
}

void TApplication::RunPendingFatalErrorSave() {
  if (mFatalErrorSavePending.exchange(false, std::memory_order_acq_rel)) {
    HandleFatalErrorOnGui();
  }
}

void TApplication::HandleFatalErrorOnGui() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TBusyScope busy;
  const TCriticalSection::TScopedLock lock(mFrameLock);
  if (mInFatalError) {
    return;
  }
  mInFatalError = true;
  WriteLogEntry(TString(u"Application"), TString(mFatalErrorLogLine, TString::kEncodingUtf8));
  const TGraphPortPrefs* prefs = TGraphPortPrefs::Instance();
  if (!prefs || prefs->mQuitAndSaveBackupOnFatalError.Value()) {
    const TString threadName(mFatalErrorThreadName, TString::kEncodingUtf8);
    const bool faultOnGui = threadName == TString(u"GUI");
    TString path;
    if (faultOnGui) {
      path = SaveCrashBackupAndLog();
      const TString tail(kCrashMessageTail);
      if (!path.IsEmpty()) {
        ShowStatusMessage(
            FormatWithStrings2(TString(u"A fatal error or crash occurred (unhandled exception in thread: %s).\n\nA "
                                       u"backup of the current document was saved at\n'%s'...\n\n") +
                                   tail,
                               threadName, path),
            2);
      } else {
        ShowStatusMessage(
            FormatWithString(
                TString(u"A fatal error or crash occurred (unhandled exception in thread: %s).\n\n") + tail,
                threadName),
            2);
      }
    } else {
      const TScopedMessageBoxSuppression suppression;
      path = SaveCrashBackupAndLog();
    }
    if (!path.IsEmpty()) {
      ShowStatusMessage(FormatWithString(TString(u"A fatal error occurred (unhandled exception in thread: %s). "
                                                 u"Nevertheless, a backup of the current document was successfully "
                                                 u"saved..."),
                                         threadName),
                        0);
    }
    if (mCrashMessageMode != 1) {
      // The program of its own ends after the backup; a plug-in instance stays, disabled, so
      // that the host and its unsaved work survive.
      WriteLogEntry(TString(u"Application"), TString(u"Terminating..."));
      EmergencyExit();
    }
  }
  mInFatalError = false;
}
