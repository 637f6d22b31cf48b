#pragma once

// The program's own file dialog as a user meets it inside a host: TOwnFileDialogWindows
// installs it (with windows that need no display) for its life; OpenOwnFileDialog is the one
// dialog open without a modal loop; AnswerOwnFileDialog tabs to the name field, types a path
// and presses Return, CancelOwnFileDialog presses Escape, both then run what the caller
// continues with on the GUI thread.

#include "app/keyboard/KeyboardKey.h"
#include "base/desktop/FileDialogs.h"
#include "base/folders/KnownFolders.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "gui/widgets/text/TextField.h"
#include "gui/windows/Dialog.h"
#include "tests/gui/support/DialogTestSupport.h"
#include "views/browser/FileListView.h"
#include "views/browser/OpenFileDialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

struct TOwnFileDialogWindows {
  TOwnFileDialogWindows() {
    InstallNativeWindowSystem(&mSystem);
    SetSystemDialogs(&OwnFileDialogs());
    // The dialog starts on the desktop, where a typed absolute path is read.
    DesktopDirectory().Create(true);
  }
  ~TOwnFileDialogWindows() {
    // The folders the dialog remembers per process would carry over into the next test.
    ForgetOwnFileDialogState();
    SetSystemDialogs(nullptr);
    InstallNativeWindowSystem(nullptr);
  }
  TOwnFileDialogWindows(const TOwnFileDialogWindows&) = delete;
  TOwnFileDialogWindows& operator=(const TOwnFileDialogWindows&) = delete;
  TFakeDialogWindowSystem mSystem;
};

// Null (with a test failure) unless exactly one own dialog is open, shown in its window.
// Held by the caller: the dialog lets go of itself when it closes.
inline TPtr<TOpenFileDialog> OpenOwnFileDialog() {
  const std::vector<TPtr<TDialog>> open = DialogsWithoutModalLoop();
  EXPECT_EQ(open.size(), 1u);
  TPtr<TOpenFileDialog> dialog(open.size() == 1 ? dynamic_cast<TOpenFileDialog*>(open[0].Get()) : nullptr);
  EXPECT_TRUE(dialog && dialog->HasNativeWindow());
  return dialog;
}

// Key codes of the plug-in's keyboard handler.
inline constexpr int kOwnDialogTabKey = 92;
inline constexpr int kOwnDialogReturnKey = 104;
inline constexpr int kOwnDialogEscapeKey = 91;

// The dialog answers its caller through the GUI thread's queue.
inline void FinishOwnFileDialog() {
  {
    const TScopedThreadRole as(kThreadRoleGui);
    TThreadCommunicator::Instance()->ProcessCommands();
  }
  EXPECT_TRUE(DialogsWithoutModalLoop().empty());
}

inline void AnswerOwnFileDialog(TOpenFileDialog& dialog, const std::string& path) {
  const TPointT<int> size = dialog.NativeWindow()->GetSize();
  dialog.Frame()->SetSize(size.mX, size.mY);
  EXPECT_TRUE(dialog.FileList()->OnKeyDown(TKeyboardKey(kOwnDialogTabKey, 0), 0, 0));
  ASSERT_TRUE(dialog.FileNameField()->IsEditing());
  // A save dialog proposes a name: it goes first.
  dialog.FileNameField()->SelectAll();
  for (const char ch : path) {
    dialog.Frame()->OnKeyDown(TKeyboardKey(0, 0, char16_t(ch)), 0, 0);
  }
  dialog.Frame()->OnKeyDown(TKeyboardKey(kOwnDialogReturnKey, 0), 0, 0);
  EXPECT_FALSE(dialog.HasNativeWindow());
  FinishOwnFileDialog();
}

inline void CancelOwnFileDialog(TOpenFileDialog& dialog) {
  dialog.Frame()->OnKeyDown(TKeyboardKey(kOwnDialogEscapeKey, 0), 0, 0);
  FinishOwnFileDialog();
}
