/*
 * Two small modal forms over one shared layout: a path line, a text field bound to the typed name
 * and a row with a confirm and a cancel button. A derived constructor prepares the name and then
 * calls Build, which shows the window and starts editing, so whatever the field should show has to
 * be set before that call. Confirming, by button or by Return, first takes the open edit into the
 * name, then acts on the disk and asks the weakly held browser to rescan. Both confirm methods
 * hold a reference to the dialog, because they go on using its members after asking the window to
 * close.
 */
#include "views/browser/FolderDialogs.h"

#include "app/graphics/text/TextFitting.h"
#include "app/keyboard/KeyboardKey.h"
#include "app/keyboard/NamedKeyCodes.h"
#include "base/desktop/MessageBoxes.h"
#include "base/desktop/StatusMessages.h"
#include "base/files/File.h"
#include "base/files/FileOperations.h"
#include "base/files/Path.h"
#include "base/text/Formatting.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadManager.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/text/TextField.h"
#include "gui/windows/chrome/WindowChrome.h"
#include "views/files/SavePaths.h"

#include <algorithm>

namespace {

// The heights add up without slack: the path line covers 8 to 22, the field 26 to 44, and the
// button row the last 38, from 44 to 82. The row itself is a button of 22 between two margins of
// 8, so a change to one value has to be carried into the others.
constexpr int kFolderDialogContentHeight = 82;
constexpr int kFolderDialogPathPadding = 40;
constexpr int kFolderDialogMargin = 8;
constexpr int kFolderDialogFieldTop = 26;
constexpr int kFolderDialogFieldHeight = 18;
constexpr int kFolderDialogPathHeight = 14;
constexpr int kFolderDialogButtonRowHeight = 38;
constexpr int kFolderDialogButtonWidth = 80;
constexpr int kFolderDialogButtonHeight = 22;
// The aligner's kind that spreads its children with equal gaps before, between and after.
constexpr int kFolderDialogButtonSpread = 5;

// Why a typed name is no plain entry name of the folder; empty when it is one.
TString InvalidEntryNameText(const TString& name) {
  // "Kick.wav" passes. "a/b" would land in a sub-folder, and "." and ".." name folders that exist
  // already, so joining them to the folder's path would not give a new entry in it.
  if (name.IsEmpty() || name == u"." || name == u".." || name.FindChar(u'/') >= 0) {
    return FormatWithString(
        ExpandProductPlaceholders(TString(u"'%s' is not a valid name: please enter a name without '/' that is not "
                                          u"empty, '.' or '..'.")),
        name);
  }
  return TString();
}

}  // namespace

// ---- the shared part

TFolderNameDialog::TFolderNameDialog(TDiskBrowserListOwner* browser, const TDirectory& folder)
    : TDialog(nullptr, kDialog, TWindowCaption::kCloseButton, true), mBrowser(browser), mFolder(folder) {}

void TFolderNameDialog::Build(const char16_t* title, const char16_t* confirmText, const TString& pathText,
                              int maximumWidth, int pathCut, TAction confirm) {
  // The path decides the width within 200 and the maximum: a text 300 wide gives 340, while one
  // 700 wide under a maximum of 600 gives 600 and is then shortened to 560 with a pathCut of 40.
  const int width = std::clamp(StaticTextWidth(pathText, 0) + kFolderDialogPathPadding, 200, maximumWidth);
  const TPointT<int> size =
      Frame()->LayoutForContent(ExpandProductPlaceholders(TString(title)), {width, kFolderDialogContentHeight});
  TDialogBackgroundView* background = Frame()->Background();
  background->AddTextView({kFolderDialogMargin, kFolderDialogMargin},
                          {width - kFolderDialogPathPadding, kFolderDialogPathHeight},
                          AbbreviatePathToWidth(pathText, width - pathCut, 0), 1, 0, 0);
  mTextField = new TTextField(&mName, 2);
  mTextField->SetPosition(kFolderDialogMargin, kFolderDialogFieldTop);
  mTextField->SetSize(width - 2 * kFolderDialogMargin, kFolderDialogFieldHeight);
  // The field would take Return and Escape for itself: here they confirm and cancel.
  mTextField->SetKeyCallback([this](const TKeyboardKey& key, int released, int repeat) {
    const int modifiers = key.Modifiers();
    const bool plainOrControl = modifiers == 0 || modifiers == TKeyboardKey::kControlModifier;
    const int code = key.KeyCode();
    // Keys pressed with a modifier other than Control stay with the field, as does every key other
    // than these three.
    if (!plainOrControl || (code != key_code::kReturn && code != key_code::kNumpadEnter && code != key_code::kEscape)) {
      return false;
    }
    // The first press alone acts. Repeats and the release are still reported as handled, so the
    // field does not see them either.
    if (!released && !repeat) {
      // The action may close the window, and this reference keeps the dialog alive until the
      // callback has returned.
      const TPtr<TWindow> keep = this;
      const TAction action = code == key_code::kEscape ? mEscapeAction : mDefaultAction;
      if (action) {
        action();
      }
    }
    return true;
  });
  background->InsertChild(mTextField.Get(), background->ChildCount());

  TPtr<THorizontalAligner> row = new THorizontalAligner(kFolderDialogButtonSpread);
  row->SetMargins(kFolderDialogMargin, kFolderDialogMargin, kFolderDialogMargin, kFolderDialogMargin);
  row->AddTextButton({0, 0}, {kFolderDialogButtonWidth, kFolderDialogButtonHeight},
                     ExpandProductPlaceholders(TString(confirmText)), confirm, nullptr);
  row->AddTextButton({0, 0}, {kFolderDialogButtonWidth, kFolderDialogButtonHeight},
                     ExpandProductPlaceholders(TString(u"Cancel")), [this] { Cancel(); }, nullptr);
  row->SetSize(size.mX, kFolderDialogButtonRowHeight);
  row->SetPosition(0, kFolderDialogContentHeight - kFolderDialogButtonRowHeight);
  background->InsertChild(row.Get(), background->ChildCount());

  // Moved only now, because the confirm button above took its own copy and an earlier move would
  // have left it an empty action.
  mDefaultAction = std::move(confirm);
  mEscapeAction = [this] { Cancel(); };
  ShowCentered(size, false);
  mTextField->BeginEditing();
}

void TFolderNameDialog::TakeTypedName() {
  // When no edit is open, mName already holds the text and nothing has to be done.
  if (mTextField && mTextField->IsEditing()) {
    mTextField->EndEditing();
  }
}

// ---- new folder

TNewDirectoryDialog::TNewDirectoryDialog(TDiskBrowserListOwner* browser, const TDirectory& folder)
    : TFolderNameDialog(browser, folder) {
  Build(u"Create a new directory", u"Create", folder.Path(), 600, 40, [this] { Create(); });
}

void TNewDirectoryDialog::Create() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Closing may drop the last other reference, yet mFolder is still read for the message below.
  const TPtr<TWindow> keep = this;
  TakeTypedName();
  const TString name = mName.Value();
  bool failed = false;
  // An empty name makes nothing and just closes the dialog.
  if (!name.IsEmpty()) {
    TDirectory target = mFolder;
    target.Append(name);
    if (!target.Exists()) {
      failed = !target.Create(false);
      // The rescan follows a failed attempt as well as a successful one, and is left out when the
      // browser has closed in the meantime.
      if (TDiskBrowserListOwner* browser = mBrowser.Get()) {
        browser->Rescan(false);
      }
    }
  }
  RequestClose();
  if (failed) {
    ShowStatusMessage(FormatWithString(ExpandProductPlaceholders(TString(
                                           u"Failed to create a new directory in '%s'.\n\nPlease make sure that you "
                                           u"have permissions to modify the given directory.")),
                                       mFolder.Path()),
                      2);
  }
}


// ---- rename

TRenameDirOrFileDialog::TRenameDirOrFileDialog(TDiskBrowserListOwner* browser, const TDirectory& folder,
                                               const TString& name)
    : TFolderNameDialog(browser, folder), mOldName(name) {
  // A folder may come with its closing slash: "Drums/" is edited as "Drums", while the path line
  // shows the name as it was given.
  TString shown = name;
  if (shown.EndsWithChar(u'/')) {
    shown.EraseAt(shown.Length() - 1);
  }
  mName.SetValue(shown);
  mEscapeMnemonic = u'c';
  mDefaultMnemonic = u'r';
  Build(u"Rename a file", u"Rename", folder.Path() + name, 500, 44, [this] { Rename(); });
  // For "Kick.wav" the first four characters are selected, so typing replaces "Kick" and keeps
  // ".wav". This has to follow Build, which makes the field and starts editing.
  const TString base = RemoveFileExtension(shown);
  if (base != shown) {
    mTextField->SetSelection(0, base.Length());
  }
}

void TRenameDirOrFileDialog::Rename() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TPtr<TWindow> keep = this;
  TakeTypedName();
  const TString name = mName.Value();
  TString old = mOldName;
  if (old.EndsWithChar(u'/')) {
    old.EraseAt(old.Length() - 1);
  }
  // The window closes before the checks, so a refused name is reported without the dialog and the
  // user has to open it again to retry.
  RequestClose();
  // Compared without the closing slash, so confirming an unchanged folder name counts as no
  // change.
  if (name == old) {
    return;
  }
  // The typed name is one entry of the same folder: it may neither climb out of it nor reach
  // into a sub-folder.
  if (const TString refusal = InvalidEntryNameText(name); !refusal.IsEmpty()) {
    ShowStatusMessage(refusal, 2);
    return;
  }
  if (!CheckMovablePath(mFolder.Path() + old)) {
    return;
  }
  const TString target = mFolder.Path() + name;
  // A rename onto an existing folder would replace it when that folder is empty: never.
  if (TDirectory(target).Exists()) {
    ShowStatusMessage(FormatWithString(ExpandProductPlaceholders(TString(
                                           u"Cannot rename to '%s': a directory of that name already exists.")),
                                       target),
                      2);
    return;
  }
  const TString source = mFolder.Path() + old;
  // The move may run from the answer to a question, long after this dialog is gone. It therefore
  // captures copies of both paths and the weak browser reference, not the dialog.
  const TDiskBrowserListOwnerRef browser = mBrowser;
  const auto move = [source, target, browser] {
    if (MoveFileOrFolder(source, target)) {
      if (TDiskBrowserListOwner* owner = browser.Get()) {
        owner->Rescan(false);
      }
    }
  };
  if (!FileExists(target)) {
    move();
    return;
  }
  // Inside a host the question's box is shown without a loop of its own, so that the host's call
  // returns while the user reads it.
  AskYesNoAsync(FormatWithString(ExpandProductPlaceholders(TString(
                                     u"The file '%s' already exists. Would you like to overwrite it?")),
                                 ExtractFileName(target)),
                ExpandProductPlaceholders(TString(u"Overwrite File")), [move](int answer) {
                  // With another answer both files stay as they are.
                  if (answer == 1) {
                    move();
                  }
                });
}

