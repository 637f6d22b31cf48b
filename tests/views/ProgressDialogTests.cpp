// The progress dialog with fake tasks: the codes a finished and a cancelled task see, "Cancel"
// disabled while the progress is negative, a second dialog stopping the first, a failed thread
// start, a task that throws, and the widths the status text gives.

#include "views/browser/ProgressDialog.h"

#include "gui/widgets/statics/StaticViews.h"
#include "tests/views/ProgressDialogTestSupport.h"

namespace {

// Setting mStop releases the fake run, and FinishWorker then waits for the worker and pumps the
// GUI role, where the posted close runs. The window checks therefore come after it.
TEST_F(ProgressDialogTest, AFinishedTaskSeesPrepareRunAndFinishedAndTheWindowGoes) {
  TFakeProgressTask task;
  const TPtr<TProgressDialog> dialog = Open(task);
  EXPECT_TRUE(dialog->HasNativeWindow());
  task.WaitInRun();
  mProgress = 0.5f;
  Tick(100);
  EXPECT_EQ(dialog->ProgressBar()->mProgress.Value(), 0.5f) << "the timer shows the progress";
  task.mStop = true;
  FinishWorker(*dialog);
  EXPECT_EQ(task.Codes(), (std::vector<int>{0, 1, 3}));
  EXPECT_FALSE(dialog->HasNativeWindow());
  EXPECT_FALSE(dialog->IsCancelled());
}

TEST_F(ProgressDialogTest, ANegativeProgressKeepsCancelDisabledAndCancellingNeverFinishes) {
  // Set before Open, so the dialog already starts with a negative progress.
  mProgress = -1.0f;
  TFakeProgressTask task;
  const TPtr<TProgressDialog> dialog = Open(task);
  TButton* cancel = CancelButton(*dialog);
  ASSERT_NE(cancel, nullptr);
  EXPECT_FALSE(cancel->IsEnabled());
  EXPECT_FALSE(dialog->CanCancel());
  // No Tick follows, so the button has to read the progress itself when asked whether it is
  // enabled.
  mProgress = 0.0f;
  EXPECT_TRUE(cancel->IsEnabled()) << "0.0 enables it";
  task.WaitInRun();
  // The fake task sets its own mStop on the cancel code. Without that its run would spin on and
  // the wait inside this call would not end.
  dialog->CancelAndClose();
  EXPECT_FALSE(dialog->IsRunning()) << "the cancel waited for the worker";
  PumpRole(kThreadRoleGui);
  EXPECT_EQ(task.Codes(), (std::vector<int>{0, 1, 2}));
  EXPECT_FALSE(dialog->HasNativeWindow());
}

TEST_F(ProgressDialogTest, ASecondDialogStopsTheFirstAndWaitsForItsWorker) {
  TFakeProgressTask first;
  const TPtr<TProgressDialog> one = Open(first);
  first.WaitInRun();
  TFakeProgressTask second;
  const TPtr<TProgressDialog> two = Open(second);
  // Checked without pumping the GUI role, so the first dialog must be fully closed by the time the
  // second one's constructor returns.
  EXPECT_FALSE(one->IsRunning());
  EXPECT_FALSE(one->HasNativeWindow());
  EXPECT_EQ(TProgressDialog::Instance(), two.Get());
  second.mStop = true;
  FinishWorker(*two);
  EXPECT_EQ(first.Codes(), (std::vector<int>{0, 1, 2})) << "code 2 and never 3";
  EXPECT_EQ(second.Codes(), (std::vector<int>{0, 1, 3}));
}

TEST_F(ProgressDialogTest, AThrowingTaskIsReportedAndAFailedStartOnlyPrepares) {
  TFakeProgressTask task;
  task.mThrows = true;
  // Released in advance, so the run goes straight to its throw.
  task.mStop = true;
  const TPtr<TProgressDialog> dialog = Open(task);
  FinishWorker(*dialog);
  EXPECT_EQ(task.Codes(), (std::vector<int>{0, 1, 3})) << "it closes normally";
  EXPECT_EQ(mStatus, std::vector<std::string>{"2 The bundle is broken."});

  mStatus.clear();
  TProgressDialog::SetThreadStartFailsForTesting(true);
  TFakeProgressTask unstarted;
  const TPtr<TProgressDialog> failed = Open(unstarted);
  EXPECT_EQ(mStatus, std::vector<std::string>{"2 Failed to create a new thread for the progress dialog."});
  PumpRole(kThreadRoleGui);
  // Its mStop stays false, so a run started by mistake on this thread would hang here instead of
  // passing unnoticed.
  EXPECT_EQ(unstarted.Codes(), std::vector<int>{0});
  EXPECT_FALSE(failed->HasNativeWindow());
}

TEST_F(ProgressDialogTest, TheStatusTextSetsTheWidthWithinItsBounds) {
  EXPECT_EQ(TProgressDialog::WidthForStatus(TString()), 300);
  std::u16string text;
  // The width is the text's width plus 82, so the first text of at least 718 pixels reaches 718 +
  // 82 = 800, the upper bound.
  while (StaticTextWidth(TString(text.c_str()), 0) < 718) {
    text += u'm';
  }
  EXPECT_EQ(TProgressDialog::WidthForStatus(TString(text.c_str())), 800);
  // 900 + 82 = 982 would pass the bound, so the result stays at 800.
  while (StaticTextWidth(TString(text.c_str()), 0) < 900) {
    text += u'm';
  }
  EXPECT_EQ(TProgressDialog::WidthForStatus(TString(text.c_str())), 800);
  const TString middle(u"Installing 'A rather long library name here'");
  const int width = StaticTextWidth(middle, 0) + 82;
  // Below 300 the lower bound would replace the sum and the next check would compare the wrong
  // thing.
  ASSERT_GT(width, 300);
  EXPECT_EQ(TProgressDialog::WidthForStatus(middle), width);
}

}  // namespace
