/*
 * Runs a task on a worker thread while a small window shows its status text, a progress bar and a
 * Cancel button. The constructor does the whole start: it shows the window, calls the task with
 * kPrepare on the GUI thread and starts RunWorker, which calls it with kRun. At the end the worker
 * posts a command, and Finish sends kFinished on the GUI thread and removes the window.
 * CancelAndClose takes the other way out: it sends kCancelRequested and waits for the worker. Both
 * threads share mCancelled, which decides between the two ways, and mRunning, which the wait
 * watches.
 */
#include "views/browser/ProgressDialog.h"

#include "app/application/TimerDispatcher.h"
#include "base/desktop/StatusMessages.h"
#include "base/globals/GlobalStorageSlots.h"
#include "base/system/OperatingSystem.h"
#include "base/text/Placeholders.h"
#include "base/text/ReadableException.h"
#include "base/threads/Command.h"
#include "base/threads/Thread.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "gui/widgets/LinkedViewValue.h"
#include "gui/widgets/ProgressBar.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/windows/chrome/WindowChrome.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

// The button row's top and height plus one margin: 26 + 18 + 8 = 52.
constexpr int kProgressContentHeight = 52;
constexpr int kProgressMinimumWidth = 300;
constexpr int kProgressMaximumWidth = 800;
constexpr int kProgressStatusPadding = 82;
constexpr int kProgressMargin = 8;
constexpr int kProgressRowTop = 26;
constexpr int kProgressRowHeight = 18;
constexpr int kProgressCancelWidth = 50;
constexpr int kProgressTimerMilliseconds = 100;
constexpr auto kProgressCancelPoll = std::chrono::milliseconds(10);

// Applies to the whole process and stays set until cleared, so each dialog built meanwhile fails
// to start its worker.
std::atomic<bool> gProgressThreadStartFails{false};

// The status text's view reads it through a linked value of the background view.
class TProgressStatusSource : public TView {
public:
  explicit TProgressStatusSource(TProgressDialog::TStatusGetter getter) : mGetter(std::move(getter)) {}
  // Turns the getter into a member function, the form the linked value is given; without a getter
  // the text is empty.
  TString Text() const { return mGetter ? mGetter() : TString(); }

private:
  TProgressDialog::TStatusGetter mGetter;
};

}  // namespace

// Finished: code 3, then the window goes, which ends the modal run.
class TProgressDialogCloseCommand : public TCommand {
public:
  // The counted reference keeps the dialog alive until the command has run, even if the worker has
  // dropped its own by then.
  explicit TProgressDialogCloseCommand(TProgressDialog* dialog) : mDialog(dialog) {}
  void Execute() override { mDialog->Finish(); }

private:
  TPtr<TProgressDialog> mDialog;
};

// A worker that could not start: the window goes without codes 1 and 3, and the reference
// taken for the worker is dropped (the command's own keeps the dialog alive meanwhile).
class TProgressDialogDestroyCommand : public TCommand {
public:
  explicit TProgressDialogDestroyCommand(TProgressDialog* dialog) : mDialog(dialog) {}
  void Execute() override {
    mDialog->DestroyNativeWindow();
    mDialog->Release();
  }

private:
  TPtr<TProgressDialog> mDialog;
};

int TProgressDialog::WidthForStatus(const TString& text) {
  // A text 400 wide gives 482; one of 100 gives 182, raised to 300; one of 900 gives 982, cut to
  // 800.
  return std::clamp(StaticTextWidth(text, 0) + kProgressStatusPadding, kProgressMinimumWidth, kProgressMaximumWidth);
}

void TProgressDialog::SetThreadStartFailsForTesting(bool fails) { gProgressThreadStartFails = fails; }

TProgressDialog::TProgressDialog(const TString& title, TTask task, TProgressGetter progress, TStatusGetter status)
    : TDialog(nullptr, kDialog, TWindowCaption::kMinimizeButton, true),
      mTask(std::move(task)),
      mProgress(std::move(progress)) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // One progress dialog at a time: the one before is stopped first.
  auto* previous = static_cast<TProgressDialog*>(
      static_cast<TGloballyAccessible<TProgressDialog>*>(GetGlobalStorageSlot(kGlobalStoragePreviousSlot)));
  if (previous && previous != this && previous->HasNativeWindow()) {
    // Closing may drop the last other reference. The call returns after the old worker has
    // stopped, so this constructor waits for it.
    const TPtr<TProgressDialog> keep(previous);
    previous->CancelAndClose();
  }

  const TPtr<TProgressStatusSource> source = new TProgressStatusSource(std::move(status));
  // Measured once from the status at this moment; a longer text later does not widen the window.
  const int width = WidthForStatus(source->Text());
  const TPointT<int> size = Frame()->LayoutForContent(title, {width, kProgressContentHeight});
  TDialogBackgroundView* background = Frame()->Background();
  // The source is in the view tree to back the linked value and takes up no room.
  source->SetSize(0, 0);
  background->InsertChild(source.Get(), background->ChildCount());
  auto* text = new TConstLinkedViewValue<TString>(source.Get(), {source.Get(), &TProgressStatusSource::Text});
  const TPtr<TTextView> statusView = new TTextView(text, 1, 0);
  statusView->SetPosition(kProgressMargin, kProgressMargin);
  statusView->SetSize(width - 2 * kProgressMargin, 14);
  background->InsertChild(statusView.Get(), background->ChildCount());
  mProgressBar = new TProgressBar();
  mProgressBar->SetPosition(kProgressMargin, kProgressRowTop);
  // 74 is three margins and the button: 3 * 8 + 50. At width 300 the bar is 226 wide, and the
  // button runs from 242 to 292, leaving the right margin. A new button width or margin must
  // change this number too.
  mProgressBar->SetSize(width - 74, kProgressRowHeight);
  background->InsertChild(mProgressBar.Get(), background->ChildCount());
  TButton* cancel = background->AddTextButton(
      {kProgressMargin + width - 74 + kProgressMargin, kProgressRowTop}, {kProgressCancelWidth, kProgressRowHeight},
      ExpandProductPlaceholders(TString(u"Cancel")), [this] { CancelAndClose(); }, nullptr);
  cancel->SetEnableCondition([this] { return CanCancel(); });

  ShowCentered(size, false);
  if (TTimerDispatcher* timers = TTimerDispatcher::Instance()) {
    timers->AddTimer(TTimerHandler(this, &TProgressDialog::UpdateProgress), kProgressTimerMilliseconds);
  }
  // Fills the bar at once instead of at the first timer tick.
  UpdateProgress();
  if (mTask) {
    // Runs to its end before the worker is started, so kRun can rely on what kPrepare set up.
    mTask(kPrepare);
  }
  // The worker's reference is taken here, so that the dialog outlives its start.
  AddReference();
  const uint32_t thread = gProgressThreadStartFails
                              ? 0
                              : StartThread(&TProgressDialog::RunWorker, this, kThreadRoleGuiIdle,
                                            kThreadPriorityNormal, TString(u"GUI Progress"));
  if (thread == 0) {
    // The reference taken for the worker goes with the destroy command: dropping it here, while
    // the caller holds none yet, would delete the dialog under construction.
    mCancelled = true;
    // No worker will clear this flag, and CancelAndClose would wait on it. The task has already
    // had kPrepare, and this path sends it no further code.
    mRunning = false;
    if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
      communicator->PostCommand(kThreadRoleGui, new TProgressDialogDestroyCommand(this));
    }
    ShowStatusMessage(ExpandProductPlaceholders(TString(u"Failed to create a new thread for the progress dialog.")),
                      2);
  }
}

TProgressDialog::~TProgressDialog() {
  if (TTimerDispatcher* timers = TTimerDispatcher::Instance()) {
    // The handler must name the same object and method as the one added in the constructor, or the
    // timer would go on calling a deleted dialog.
    timers->RemoveTimer(TTimerHandler(this, &TProgressDialog::UpdateProgress));
  }
  mProgressBar = nullptr;
}

uint32_t TProgressDialog::RunWorker(void* argument) {
  auto* dialog = static_cast<TProgressDialog*>(argument);
  // Takes the worker's own reference before releasing the constructor's, so the count cannot reach
  // zero in between.
  TPtr<TProgressDialog> keep(dialog);
  dialog->Release();
  dialog->mRunning = true;
  try {
    if (dialog->mTask) {
      dialog->mTask(kRun);
    }
  } catch (const TReadableException& exception) {
    // The error is shown and the normal end follows: unless cancelled, the task still gets
    // kFinished after a kRun that threw this.
    ShowStatusMessage(exception.Message(), 2);
  }
  // After a cancel, CancelAndClose closes the window itself, so no command is needed.
  if (!dialog->mCancelled) {
    if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
      communicator->PostCommand(kThreadRoleGui, new TProgressDialogCloseCommand(dialog));
    }
  }
  // Pairs with the acquire load in CancelAndClose: once that sees false, the task's writes are
  // visible to the GUI thread.
  dialog->mRunning.store(false, std::memory_order_release);
  return 0;
}

void TProgressDialog::Finish() {
  // The user can cancel after the worker has posted its command but before it runs; the task then
  // gets no kFinished.
  if (mCancelled) {
    return;
  }
  if (mTask) {
    mTask(kFinished);
  }
  DestroyNativeWindow();
}

// A negative progress value means that the task cannot be cancelled just now; without a getter the
// button stays disabled. The getter is called while kRun is working, so it must cope with that.
bool TProgressDialog::CanCancel() const { return mProgress && mProgress() >= 0.0f; }

void TProgressDialog::UpdateProgress() {
  if (mProgressBar && mProgress) {
    mProgressBar->mProgress = mProgress();
  }
}

void TProgressDialog::CancelAndClose() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TPtr<TProgressDialog> keep(this);
  // Set before the wait, because the messages pumped there may include the worker's close command,
  // which Finish must then ignore.
  mCancelled = true;
  if (mTask) {
    mTask(kCancelRequested);
  }
  // Ends when kRun returns, so a task has to react to kCancelRequested. Pumping keeps the windows
  // alive and lets commands posted to the GUI thread run meanwhile.
  while (mRunning.load(std::memory_order_acquire)) {
    std::this_thread::sleep_for(kProgressCancelPoll);
    PumpPendingMessages();
  }
  RequestClose();
}
