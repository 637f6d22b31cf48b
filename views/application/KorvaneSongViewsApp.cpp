/*
 * Tells what a song document is called on disk and takes dropped or opened files to where they
 * belong. OpenFiles splits the paths into library bundles and the rest: bundles go into
 * mPendingLibraries and are installed by RunInstallTask, which the progress dialog calls with its
 * codes, while the rest go to the disk browser when no bundle is to be installed. During the run,
 * InstallProgress and InstallStatusText read the atomics that the task moves on. The pending list
 * must not change while the task walks through it.
 */
#include "views/application/KorvaneSongViewsApp.h"

#include "base/desktop/MessageBoxes.h"
#include "base/desktop/StatusMessages.h"
#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/folders/KnownFolders.h"
#include "base/folders/TemporaryFolders.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadManager.h"
#include "model/devices/PresetLibraries.h"
#include "views/browser/DiskBrowserView.h"
#include "views/browser/ProgressDialog.h"
#include "views/files/FileHandler.h"

#include <string>
#include <string_view>

bool TKorvaneSongViewsApp::HasDocument() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return Document() != nullptr;
}

TStringDeque TKorvaneSongViewsApp::DocumentFilePatterns() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return TStringDeque{DocumentFileFilter()};
}

TString TKorvaneSongViewsApp::DocumentFileFilter() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return TString(u"*.xml");
}

// ---- dropped and opened files

namespace {

// Kinds are numbered 0 to 9 and passed to TFileHandler::FileExtensions, so this count has to
// follow the handler's.
constexpr int kSongViewsFileKindCount = 10;

TStringDeque LibraryBundlePatterns() { return TStringDeque{TString(u"*.xkvl")}; }

TString LibraryInstallFailedText(const TString& error) {
  TString text(u"%s\n\nLibrary installation failed.");
  text.ReplaceFirst(TString(u"%s"), error);
  return text;
}

}  // namespace

bool TKorvaneSongViewsApp::CanOpenFiles(const TStringDeque& paths) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Without a file handler the loop over the kinds is skipped, and a library bundle is then the
  // one thing that can be opened.
  const TFileHandler* files = TFileHandler::Instance();
  for (const TString& path : paths) {
    // A pipe, a device or a socket named like a sample is no file to load: refused before any
    // reader could block on it.
    if (IsSpecialFile(path)) {
      continue;
    }
    const TString name = ExtractFileName(path);
    for (int kind = 0; files && kind < kSongViewsFileKindCount; ++kind) {
      if (MatchesFilePatterns(name, files->FileExtensions(kind))) {
        return true;
      }
    }
    if (MatchesFilePatterns(name, LibraryBundlePatterns())) {
      return true;
    }
  }
  return false;
}

void TKorvaneSongViewsApp::OpenFiles(const TStringDeque& paths) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  std::vector<TString> others;
  std::vector<TString> installs;
  const TString caption(u"Library installation");
  for (const TString& path : paths) {
    if (IsSpecialFile(path)) {
      ShowStatusMessage(NoRegularFileText(path), 2);
      continue;
    }
    if (!MatchesFilePatterns(ExtractFileName(path), LibraryBundlePatterns())) {
      others.push_back(path);
      continue;
    }
    TString id;
    TString error;
    if (!CheckContentLibraryFile(path, &id, &error)) {
      ShowErrorMessage(LibraryInstallFailedText(error), caption);
      continue;
    }
    // Each library lives in a folder named by its id under the libraries path, so a folder of that
    // name means the library is installed.
    const TDirectory installed(GetInstalledLibrariesPath().Path() + id + TString(u"/"));
    if (installed.Exists()) {
      TString question(u"The library '%s' is already installed. Would you like to update/overwrite the existing "
                       u"library with the new one?");
      question.ReplaceFirst(TString(u"%s"), id);
      const int answer = AskYesNoCancel(question, caption);
      // -1 is Cancel: installs is still a local list, so bundles accepted earlier in the loop are
      // dropped with it. 1 is Yes; with No, this bundle alone is left out and the loop goes on.
      if (answer == -1) {
        return;
      }
      if (answer == 1) {
        installs.push_back(path);
      }
      continue;
    }
    installs.push_back(path);
  }
  if (!installs.empty()) {
    // Set before the dialog is made, because its three callbacks read these members through this.
    mPendingLibraries = installs;
    mInstallIndex = 0;
    mInstallError = TString();
    mInstallReport = TString();
    const TPtr<TProgressDialog> dialog = new TProgressDialog(
        ExpandProductPlaceholders(TString(u"Installing Content Library")), [this](int code) { RunInstallTask(code); },
        [this] { return InstallProgress(); }, [this] { return InstallStatusText(); });
    dialog->RunModal();
    // The worker is done with the list once the window went.
    mPendingLibraries.clear();
    mInstallIndex = -1;
    // An error takes precedence: the reports of libraries installed before the failure are then
    // not shown.
    if (!mInstallError.IsEmpty()) {
      ShowErrorMessage(LibraryInstallFailedText(mInstallError), caption);
    } else if (!mInstallReport.IsEmpty()) {
      ShowInfoMessage(mInstallReport, caption);
    }
    return;
  }
  if (!others.empty()) {
    if (TDiskBrowserView* browser = TDiskBrowserView::Instance()) {
      const TPtr<TDiskBrowserView> keep(browser);
      browser->OnFilesActivated(others, true, false);
    }
  }
}

void TKorvaneSongViewsApp::RunInstallTask(int code) {
  switch (code) {
    case TProgressDialog::kPrepare:
      mInstallReport = TString();
      mInstallError = TString();
      mInstallState.mCancel = false;
      mInstallState.mProgress = -1.0f;
      break;
    case TProgressDialog::kRun:
      mInstallIndex = 0;
      for (const TString& path : mPendingLibraries) {
        TString error;
        TString report;
        // mInstallState carries the cancel flag in and the progress out. The first failure ends
        // the run: its text is kept, and the bundles after it are not tried.
        if (!InstallContentLibrary(path, &error, &report, &mInstallState)) {
          mInstallError = error;
          break;
        }
        if (!report.IsEmpty()) {
          // Reports are joined by a blank line: "A" and then "B" give "A\n\nB".
          mInstallReport = mInstallReport.IsEmpty() ? report : mInstallReport + TString(u"\n\n") + report;
        }
        // Moved on after a success. With two bundles it goes 0, 1, 2, and 2 equals the list's
        // size, for which InstallStatusText gives an empty text.
        ++mInstallIndex;
      }
      break;
    case TProgressDialog::kCancelRequested:
      // The worker still reads the pending list: it is emptied with the finish below.
      mInstallState.mCancel = true;
      mInstallIndex = -1;
      break;
    case TProgressDialog::kFinished:
      mPendingLibraries.clear();
      mInstallIndex = -1;
      break;
    default:
      break;
  }
}

float TKorvaneSongViewsApp::InstallProgress() const { return mInstallState.mProgress.load(); }

TString TKorvaneSongViewsApp::InstallStatusText() const {
  // Loaded once, so that the range check and the access below use the same value even when the
  // task moves the index in between.
  const int index = mInstallIndex.load();
  if (index < 0 || index >= static_cast<int>(mPendingLibraries.size())) {
    return TString();
  }
  TString text(u"Installing %s'");
  text.ReplaceFirst(TString(u"%s"), ExtractFileName(mPendingLibraries[size_t(index)]));
  return text;
}
