#pragma once

// TProgressDialog: one long task on a worker thread of its own ("GUI Progress", role "GUI
// Idle") behind a small modal dialog with a status text, a progress bar and "Cancel". The task
// is called with an action code: 0 prepare (GUI thread, at construction), 1 run (the worker),
// 2 cancel requested (GUI thread, from "Cancel"), 3 finished (GUI thread, after a run that was
// not cancelled). A cancelled task never gets code 3.
//
//   const TPtr<TProgressDialog> dialog = new TProgressDialog(TString(u"Installing Content Library"),
//       [&](int code) { ... }, [&] { return progress.load(); }, [&] { return status; });
//   dialog->RunModal();
//
// A negative progress disables "Cancel". Only one progress dialog runs per instance: a new
// one cancels and closes the one before and waits for its worker. The progress and status
// getters run on the GUI thread while the worker runs: what they read must be safe to read
// meanwhile. The worker never touches views; it reaches the GUI through posted commands.

#include "base/core/Ptr.h"
#include "base/globals/Singleton.h"
#include "base/text/String.h"
#include "gui/windows/Dialog.h"
#include "views/prefs/ViewsGlobalStorageSlots.h"

#include <atomic>
#include <functional>

class TProgressBar;

class TProgressDialog : public TGloballyAccessible<TProgressDialog>, public TDialog {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotProgressDialog;
  static constexpr int kGlobalStoragePreviousSlot = kGlobalStorageSlotProgressDialogPrevious;
  enum TTaskCode : int { kPrepare = 0, kRun = 1, kCancelRequested = 2, kFinished = 3 };
  using TTask = std::function<void(int code)>;
  using TProgressGetter = std::function<float()>;
  using TStatusGetter = std::function<TString()>;

  // Sets the dialog up, shows it centred and starts the worker; the caller then runs it
  // modally and releases it afterwards.
  TProgressDialog(const TString& title, TTask task, TProgressGetter progress, TStatusGetter status);
  ~TProgressDialog() override;

  // "Cancel": code 2, then waits for the worker in 10 ms steps with the window messages pumped
  // in between, then asks the window to close.
  void CancelAndClose();
  bool CanCancel() const;
  // The GUI timer's step: the bar shows the progress.
  void UpdateProgress();

  bool IsRunning() const { return mRunning.load(std::memory_order_acquire); }
  bool IsCancelled() const { return mCancelled.load(std::memory_order_acquire); }
  TProgressBar* ProgressBar() const { return mProgressBar.Get(); }
  // The dialog's width for a status text: its width in font 0 plus 82, within 300 … 800.
  static int WidthForStatus(const TString& text);

  // The worker's test seam: a start that fails as a refused thread does.
  static void SetThreadStartFailsForTesting(bool fails);

private:
  friend class TProgressDialogCloseCommand;
  static uint32_t RunWorker(void* argument);
  void Finish();

  TTask mTask;
  TProgressGetter mProgress;
  TPtr<TProgressBar> mProgressBar;
  std::atomic<bool> mRunning{true};
  std::atomic<bool> mCancelled{false};
};
