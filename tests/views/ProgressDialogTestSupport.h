#pragma once

// What the progress dialog tests share: a fake task whose run waits until it is released or
// cancelled, recording the codes it saw, and a dialog fixture that records status texts.

#include "base/desktop/StatusMessages.h"
#include "base/text/ReadableException.h"
#include "gui/widgets/ProgressBar.h"
#include "gui/widgets/buttons/Button.h"
#include "tests/gui/support/DialogTestSupport.h"
#include "views/browser/ProgressDialog.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A task whose run waits until it is released or cancelled, recording the codes it saw.
class TFakeProgressTask {
public:
  void operator()(int code) {
    {
      const std::lock_guard<std::mutex> lock(mMutex);
      mCodes.push_back(code);
    }
    if (code == TProgressDialog::kCancelRequested) {
      mStop = true;
    }
    if (code == TProgressDialog::kRun) {
      mInRun = true;
      while (!mStop.load()) {
        std::this_thread::yield();
      }
      if (mThrows) {
        throw TReadableException(TString(u"The bundle is broken."));
      }
    }
  }
  std::vector<int> Codes() {
    const std::lock_guard<std::mutex> lock(mMutex);
    return mCodes;
  }
  void WaitInRun() const {
    while (!mInRun.load()) {
      std::this_thread::yield();
    }
  }

  std::atomic<bool> mStop{false};
  std::atomic<bool> mInRun{false};
  bool mThrows = false;

private:
  std::mutex mMutex;
  std::vector<int> mCodes;
};

class ProgressDialogTest : public DialogTest {
protected:
  void SetUp() override {
    DialogTest::SetUp();
    SetStatusHandler(&RecordStatus, this);
  }
  void TearDown() override {
    SetStatusHandler(nullptr, nullptr);
    TProgressDialog::SetThreadStartFailsForTesting(false);
    DialogTest::TearDown();
  }
  static void RecordStatus(void* context, const TString& text, int severity) {
    static_cast<ProgressDialogTest*>(context)->mStatus.push_back(std::to_string(severity) + " " +
                                                                 text.ToStdString(TString::kEncodingUtf8));
  }
  TPtr<TProgressDialog> Open(TFakeProgressTask& task, const char16_t* status = u"Installing 'Drums'") {
    return new TProgressDialog(
        TString(u"Installing Content Library"), [&task](int code) { task(code); },
        [this] { return mProgress.load(); }, [status] { return TString(status); });
  }
  static TButton* CancelButton(TProgressDialog& dialog) {
    TView* background = dialog.Frame()->Background();
    for (int i = 0; i < background->ChildCount(); ++i) {
      if (auto* button = dynamic_cast<TButton*>(background->ChildAt(i))) {
        return button;
      }
    }
    return nullptr;
  }
  // Waits for the worker to leave its run, then runs what it posted.
  static void FinishWorker(TProgressDialog& dialog) {
    while (dialog.IsRunning()) {
      std::this_thread::yield();
    }
    PumpRole(kThreadRoleGui);
  }

  std::atomic<float> mProgress{0.0f};
  std::vector<std::string> mStatus;
};
