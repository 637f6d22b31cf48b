#include "tests/views/ProgressDialogTestSupport.h"

namespace {

// Dialogs opened, run and finished, cancelled, or replaced by the next one, over and over: the
// worker's run, its posted close and the GUI thread's cancel meet without a race.
TEST_F(ProgressDialogTest, OpeningCancellingAndFinishingInALoopIsRaceFree) {
  for (int round = 0; round < 30; ++round) {
    TFakeProgressTask task;
    const TPtr<TProgressDialog> dialog = Open(task);
    task.WaitInRun();
    mProgress = float(round) / 30.0f;
    Tick(100);
    switch (round % 3) {
      case 0:
        task.mStop = true;
        FinishWorker(*dialog);
        EXPECT_EQ(task.Codes(), (std::vector<int>{0, 1, 3}));
        break;
      case 1:
        dialog->CancelAndClose();
        PumpRole(kThreadRoleGui);
        EXPECT_EQ(task.Codes(), (std::vector<int>{0, 1, 2}));
        break;
      default: {
        TFakeProgressTask next;
        next.mStop = true;
        const TPtr<TProgressDialog> replacing = Open(next);
        FinishWorker(*replacing);
        EXPECT_EQ(task.Codes(), (std::vector<int>{0, 1, 2}));
        EXPECT_EQ(next.Codes(), (std::vector<int>{0, 1, 3}));
        break;
      }
    }
    EXPECT_FALSE(dialog->HasNativeWindow()) << round;
  }
}

}  // namespace
