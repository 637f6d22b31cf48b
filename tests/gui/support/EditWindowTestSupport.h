#pragma once

// A multi-line field's edit window under test: the test's frame moves into the application's
// main window of a plug-in, so that focusing a field there opens its edit copy through the
// opener installed here, in a dialog window of its own over a frame of the field's size.
//
//   mHarness = std::make_unique<TEditWindowHarness>(mWindow, mFrame.Get(), &PumpRole);
//   ...                                // mHarness->mCopy is the open copy
//   mField = nullptr;
//   mHarness.reset();                  // before the fixture's own tear-down

#include "app/application/Application.h"
#include "gui/core/MainFrameView.h"
#include "gui/core/ToolkitMode.h"
#include "gui/widgets/multiline/MultilineTextField.h"
#include "tests/gui/support/ViewTestSupport.h"

#include <memory>

class TEditWindowHarness {
public:
  // window: the fixture's window, replaced by the main window around the same frame; pump: the
  // fixture's drain of a role's queues.
  TEditWindowHarness(TPtr<TViewTestWindow>& window, TMainFrameView* frame, void (*pump)(EThreadRole))
      : mWindow(window), mPump(pump) {
    mRole = std::make_unique<TScopedThreadRole>(kThreadRoleGui);
    mApplication = new TApplication();
    mWindow->SetFrame(nullptr);
    mWindow->DestroyNativeWindow();
    mWindow = new TViewTestWindow(nullptr, TWindow::kMainWindow, frame);
    mApplication->SetMainWindow(mWindow.Get());
    SetRunsAsPlugin(true);
    TMultilineTextField::SetEditWindowOpener([this](TMultilineTextField& field) -> TWindow* {
      ++mOpened;
      mCopy = field.CreateEditCopy();
      field.InitEditCopy(*mCopy);
      mCopyFrame = new TMainFrameView();
      mCopyFrame->SetSize(field.Width(), field.Height());
      mCopyFrame->InsertChild(mCopy.Get(), 0);
      mCopy->SetSize(field.Width(), field.Height());
      mCopy->SetSelection(field.CursorPosition(), field.AnchorPosition());
      mEditWindow = new TViewTestWindow(mWindow.Get(), TWindow::kDialog, mCopyFrame.Get());
      return mEditWindow.Get();
    });
  }
  ~TEditWindowHarness() {
    TMultilineTextField::SetEditWindowOpener(nullptr);
    SetRunsAsPlugin(false);
    if (mEditWindow) {
      mEditWindow->SetFrame(nullptr);
      mEditWindow->DestroyNativeWindow();
    }
    mEditWindow = nullptr;
    mCopy = nullptr;
    mCopyFrame = nullptr;
    mWindow->SetFrame(nullptr);
    mWindow->DestroyNativeWindow();
    mPump(kThreadRoleGui);
    mApplication->ReleaseMainWindow();
    mWindow = nullptr;
    mApplication = nullptr;
    mPump(kThreadRoleGui);
    mRole.reset();
  }
  TEditWindowHarness(const TEditWindowHarness&) = delete;
  TEditWindowHarness& operator=(const TEditWindowHarness&) = delete;

  TPtr<TMultilineTextField> mCopy;
  TPtr<TMainFrameView> mCopyFrame;
  TPtr<TViewTestWindow> mEditWindow;
  int mOpened = 0;

private:
  TPtr<TViewTestWindow>& mWindow;
  void (*mPump)(EThreadRole);
  std::unique_ptr<TScopedThreadRole> mRole;
  TPtr<TApplication> mApplication;
};
