/*
 * Handles files given to the application and guards where and under what name files are saved.
 * OpenFiles splits its paths into library bundles, which are installed under a modal progress
 * dialog, and other files, which go to the disk browser. The dialog drives RunInstallTask by phase
 * codes and polls InstallProgress and InstallStatusText. The pending list, index, error and report
 * are members because these calls share them. The save guards are free functions that do not use
 * this state.
 */
#include "views/app/KorvaneSongViewsApp.h"

#include "base/desktop/MessageBoxes.h"
#include "base/desktop/StatusMessages.h"
#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/folders/KnownFolders.h"
#include "base/folders/TemporaryFolders.h"
#include "base/text/Placeholders.h"
#include "model/devices/PresetLibraries.h"
#include "views/browser/DiskBrowserView.h"
#include "views/browser/ProgressDialog.h"
#include "views/files/FileHandler.h"

#include <filesystem>
#include <string>
#include <string_view>

bool TKorvaneSongViewsApp::HasDocument() const { return Document() != nullptr; }

TStringDeque TKorvaneSongViewsApp::DocumentFilePatterns() const { return TStringDeque{DocumentFileFilter()}; }

TString TKorvaneSongViewsApp::DocumentFileFilter() const { return TString(u"*.xml"); }

// ---- dropped and opened files

namespace {

// CanOpenFiles asks the file handler for the patterns of kinds 0 to 9, so a new kind there needs a
// larger count here.
constexpr int kSongViewsFileKindCount = 10;

TStringDeque LibraryBundlePatterns() { return TStringDeque{TString(u"*.xkvl")}; }

TString LibraryInstallFailedText(const TString& error) {
  TString text(u"%s\n\nLibrary installation failed.");
  text.ReplaceFirst(TString(u"%s"), error);
  return text;
}

}  // namespace

// One suitable path is enough for true, and an empty list gives false. Without a file handler,
// library bundles are still recognised.
bool TKorvaneSongViewsApp::CanOpenFiles(const TStringDeque& paths) const {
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

// Checks and questions come first, for all paths, and installing starts after the last one. Other
// files reach the browser when no library is left to install.
void TKorvaneSongViewsApp::OpenFiles(const TStringDeque& paths) {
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
    // Also fills in the id, which names the folder looked up below to see whether the library is
    // installed.
    if (!CheckContentLibraryFile(path, &id, &error)) {
      ShowErrorMessage(LibraryInstallFailedText(error), caption);
      continue;
    }
    const TDirectory installed(GetInstalledLibrariesPath().Path() + id + TString(u"/"));
    if (installed.Exists()) {
      TString question(u"The library '%s' is already installed. Would you like to update/overwrite the existing "
                       u"library with the new one?");
      question.ReplaceFirst(TString(u"%s"), id);
      const int answer = AskYesNoCancel(question, caption);
      // Cancel ends the whole call, including libraries already collected. Yes adds this one, and
      // any other answer skips it and goes on.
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
    // Filled before the dialog runs, because RunInstallTask takes its work from these members.
    mPendingLibraries = installs;
    mInstallIndex = 0;
    mInstallError = TString();
    mInstallReport = TString();
    // The callbacks capture this and read its members, which hold still until RunModal returns.
    const TPtr<TProgressDialog> dialog = new TProgressDialog(
        ExpandProductPlaceholders(TString(u"Installing Content Library")), [this](int code) { RunInstallTask(code); },
        [this] { return InstallProgress(); }, [this] { return InstallStatusText(); });
    dialog->RunModal();
    // The worker is done with the list once the window went.
    mPendingLibraries.clear();
    mInstallIndex = -1;
    // An error takes precedence: reports from libraries installed before the failure are then not
    // shown.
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

// Called by the progress dialog once per phase. Prepare clears the results and the cancel flag of
// an earlier run, so it has to come before Run.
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
        // The shared state carries the cancel request in and the progress out. The first failure
        // ends the loop, and libraries installed before it are not undone here.
        if (!InstallContentLibrary(path, &error, &report, &mInstallState)) {
          mInstallError = error;
          break;
        }
        if (!report.IsEmpty()) {
          // Reports are joined with a blank line between them, and empty ones leave no gap.
          mInstallReport = mInstallReport.IsEmpty() ? report : mInstallReport + TString(u"\n\n") + report;
        }
        // Raised after a success, so during an install the index points at the library being
        // worked on.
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
  // Read once into a local, so the value that passes the range check is the one used below even if
  // the worker moves on. Both -1 and the position past the last library give an empty text.
  const int index = mInstallIndex.load();
  if (index < 0 || index >= static_cast<int>(mPendingLibraries.size())) {
    return TString();
  }
  TString text(u"Installing %s'");
  text.ReplaceFirst(TString(u"%s"), ExtractFileName(mPendingLibraries[size_t(index)]));
  return text;
}

// ---- saving guards

namespace {

// Makes two spellings of a folder comparable. weakly_canonical resolves links and dots in the part
// that exists and accepts a missing rest, so a folder not yet created works too. On an error the
// path is tidied by its text alone.
std::filesystem::path NormalisedFolder(const TDirectory& folder) {
  const std::filesystem::path path(folder.Path().ToStdString(TString::kEncodingUtf8));
  std::error_code error;
  std::filesystem::path normal = std::filesystem::weakly_canonical(path, error);
  if (error) {
    normal = path.lexically_normal();
  }
  // "a/b/" and "a/b" are one folder.
  if (!normal.has_filename() && normal.has_parent_path() && normal != normal.root_path()) {
    normal = normal.parent_path();
  }
  return normal;
}

}  // namespace

// Refuses the program folder and everything below it. Comparing part by part avoids false matches
// by text: with the program in /opt/app, /opt/app2 is allowed and /opt/app/songs is refused.
bool CheckSaveDirectoryAgainst(const TDirectory& folder, const TDirectory& moduleFolder) {
  const std::filesystem::path target = NormalisedFolder(folder);
  const std::filesystem::path program = NormalisedFolder(moduleFolder);
  auto programPart = program.begin();
  auto targetPart = target.begin();
  for (; programPart != program.end() && targetPart != target.end(); ++programPart, ++targetPart) {
    if (*programPart != *targetPart) {
      return true;
    }
  }
  // The target ended first, so it lies above the program folder and is allowed.
  if (programPart != program.end()) {
    return true;
  }
  TString text(u"Cannot save into directory '%s'.\n\nThis directory will be overwritten by $MProductString when "
               u"installing new versions.\nPlease choose a different directory, then save the file again.");
  text.ReplaceFirst(TString(u"%s"), folder.Path());
  // The user is told here, so a caller that gets false need not show a message of its own.
  ShowStatusMessage(ExpandProductPlaceholders(text), 2);
  return false;
}

bool CheckSaveDirectory(const TDirectory& folder) { return CheckSaveDirectoryAgainst(folder, ModuleDirectory()); }

// Turns any text into a usable file name, without folder or extension handling. For example "
// a/b:c" followed by a tab becomes "a_b_c": the ends are trimmed first, then the slash and the
// colon are replaced.
TString MakeSafeFileName(const TString& name) {
  std::u16string text;
  // Tabs become spaces before the control characters are replaced, so they do not end up as
  // underscores.
  for (const char16_t c : std::u16string_view(name.Chars(), size_t(name.Length()))) {
    if (c == u'\t') {
      text += u"  ";
    } else {
      text += c;
    }
  }
  const auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; };
  while (!text.empty() && blank(text.back())) {
    text.pop_back();
  }
  size_t first = 0;
  while (first < text.size() && blank(text[first])) {
    ++first;
  }
  text.erase(0, first);
  // Covers both an empty name and one made of blanks.
  if (text.empty()) {
    return TString(u"Unnamed");
  }
  for (char16_t& c : text) {
    if ((c >= 1 && c <= 31) || std::u16string_view(u"\"*:<>?|\\/").find(c) != std::u16string_view::npos) {
      c = u'_';
    }
  }
  // The cleaned name can still be refused by the general check, so the steps below go further.
  if (IsValidFileName(TString(text.c_str()), false)) {
    return TString(text.c_str());
  }
  // Second attempt: characters above 126 become X, which leaves plain ASCII. If that is refused
  // too, the fixed name "XXX" is used.
  for (char16_t& c : text) {
    if (c > 126) {
      c = u'X';
    }
  }
  return IsValidFileName(TString(text.c_str()), false) ? TString(text.c_str()) : TString(u"XXX");
}
