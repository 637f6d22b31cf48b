#include "base/desktop/FileDialogs.h"

#include "base/desktop/Shell.h"
#include "base/desktop/ShellDialogs.h"
#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/system/OperatingSystem.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadManager.h"

#include <atomic>

namespace {

std::atomic<const TDesktopWindowQueries*> gWindowQueries{nullptr};
std::atomic<TSystemDialogs*> gSystemDialogs{nullptr};
std::atomic<TSystemDialogs*> gFallbackDialogs{nullptr};
std::atomic<EFallbackDialogUse> gFallbackUse{EFallbackDialogUse::kModalAndAsync};

// The pattern without its last '*': ".wav" of "*.wav".
TString PatternExtension(const TString& pattern) {
  TString extension = pattern;
  const int star = extension.FindChar(u'*', extension.Length() - 1, true);
  if (star >= 0) {
    extension.EraseAt(star);
  }
  return extension;
}

bool EndsWithExtension(const TString& path, const TString& extension) {
  return !extension.IsEmpty() && path.EndsWithNoCase(extension);
}

TFileDialogRequest FileRequest(EFileDialogKind kind, std::u16string filter, const TStringDeque& patterns,
                               const TDirectory& initialFolder, const TString& proposedName, const TString& title,
                               int bufferSize) {
  TFileDialogRequest request;
  request.mKind = kind;
  request.mOwner = DialogOwnerWindow();
  request.mFilter = std::move(filter);
  request.mPatterns = patterns;
  request.mTitle = title;
  if (!initialFolder.IsEmpty() && initialFolder.Exists()) {
    request.mInitialFolder = TDirectory(LongPathForm(initialFolder.Path()));
  }
  request.mProposedName = DialogProposedName(proposedName, bufferSize);
  return request;
}

// The non-empty paths of a confirmed file dialog, or none.
TStringDeque ConfirmedPaths(bool confirmed, const TStringDeque& paths) {
  if (!confirmed) {
    return TStringDeque();
  }
  // The windows behind the dialog repaint before the result is worked out.
  PumpPendingMessages();
  TStringDeque chosen;
  for (const TString& path : paths) {
    if (!path.IsEmpty()) {
      chosen.push_back(path);
    }
  }
  return chosen;
}

TStringDeque RunFileDialog(const TFileDialogRequest& request, int& filterIndex) {
  TStringDeque paths;
  filterIndex = 0;
  const bool confirmed = SystemDialogs().Run(request, paths, filterIndex);
  return ConfirmedPaths(confirmed, paths);
}

void RunFileDialogAsync(const TFileDialogRequest& request, std::function<void(const TStringDeque&, int)> done) {
  AsyncSystemDialogs().RunAsync(request, [done = std::move(done)](bool confirmed, const TStringDeque& paths,
                                                                 int filterIndex) {
    done(ConfirmedPaths(confirmed, paths), confirmed ? filterIndex : 0);
  });
}

TString FirstPath(const TStringDeque& paths) { return paths.empty() ? TString() : paths.front(); }

const char16_t kOverwriteQuestion[] = u"The file already exists.\nWould you like to overwrite it?";
const char16_t kOverwriteCaption[] = u"Overwrite Existing File?";

TFileDialogRequest FolderRequest(const TDirectory& initialFolder, const TString& title) {
  TFileDialogRequest request;
  request.mKind = EFileDialogKind::kFolder;
  request.mOwner = DialogOwnerWindow();
  request.mTitle = title;
  if (!initialFolder.IsEmpty()) {
    request.mInitialFolder = TDirectory(LongPathForm(initialFolder.Path()));
  }
  return request;
}

// The chosen folder of a confirmed folder dialog; empty when cancelled or when it names
// nothing (`valid` is then false when the path names no existing folder).
TDirectory FolderOfAnswer(bool confirmed, const TStringDeque& paths, bool& valid) {
  valid = true;
  if (!confirmed || paths.empty() || paths.front().IsEmpty()) {
    return TDirectory();
  }
  const TDirectory chosen(paths.front());
  valid = chosen.Exists();
  return chosen;
}

void WarnInvalidFolder(TSystemDialogs& dialogs) {
  // A typed path that names no folder: the user is told, and chooses again.
  dialogs.ShowWarning(TString(u"The entered path is not valid."), TString(u"Invalid path"), DialogOwnerWindow());
}

void RunFolderDialogAsync(const TFileDialogRequest& request, TFolderDialogDone done) {
  AsyncSystemDialogs().RunAsync(request, [request, done = std::move(done)](bool confirmed, const TStringDeque& paths,
                                                                          int) {
    bool valid = true;
    const TDirectory chosen = FolderOfAnswer(confirmed, paths, valid);
    if (!valid) {
      WarnInvalidFolder(AsyncSystemDialogs());
      RunFolderDialogAsync(request, done);
      return;
    }
    if (!chosen.IsEmpty()) {
      PumpPendingMessages();
    }
    done(chosen);
  });
}

}  // namespace

// ---- the dialogs

TString ShowOpenFileDialog(const TStringDeque& patterns, const TDirectory& initialFolder,
                           const TString& proposedName, const TString& title) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  int filterIndex = 0;
  return FirstPath(RunFileDialog(FileRequest(EFileDialogKind::kOpenFile, BuildOpenDialogFilter(patterns), patterns,
                                             initialFolder, proposedName, title, kFileNameBufferSize),
                                 filterIndex));
}

TStringDeque ShowOpenFilesDialog(const TStringDeque& patterns, const TDirectory& initialFolder,
                                 const TString& proposedName, const TString& title) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  int filterIndex = 0;
  return RunFileDialog(FileRequest(EFileDialogKind::kOpenFiles, BuildOpenDialogFilter(patterns), patterns,
                                   initialFolder, proposedName, title, kMultipleFileNameBufferSize),
                       filterIndex);
}

TString ShowSaveFileDialog(const TStringDeque& patterns, const TDirectory& initialFolder,
                           const TString& proposedName, const TString& title) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  int filterIndex = 0;
  const TString chosen =
      FirstPath(RunFileDialog(FileRequest(EFileDialogKind::kSaveFile, BuildSaveDialogFilter(patterns), patterns,
                                          initialFolder, proposedName, title, kFileNameBufferSize),
                              filterIndex));
  if (chosen.IsEmpty()) {
    return TString();
  }
  const TString path = ApplySaveDialogExtension(chosen, patterns, filterIndex);
  if (FileExists(path)) {
    const int answer = SystemDialogs().AskYesNoCancel(ExpandProductPlaceholders(TString(kOverwriteQuestion)),
                                                      ExpandProductPlaceholders(TString(kOverwriteCaption)),
                                                      MainWindowHandle());
    PumpPendingMessages();
    if (answer != 1) {
      return TString();
    }
  }
  return path;
}

TDirectory ShowFolderDialog(const TDirectory& initialFolder, const TString& title) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TFileDialogRequest request = FolderRequest(initialFolder, title);
  for (;;) {
    TStringDeque paths;
    int filterIndex = 0;
    const bool confirmed = SystemDialogs().Run(request, paths, filterIndex);
    bool valid = true;
    const TDirectory chosen = FolderOfAnswer(confirmed, paths, valid);
    if (valid) {
      if (!chosen.IsEmpty()) {
        PumpPendingMessages();
      }
      return chosen;
    }
    WarnInvalidFolder(SystemDialogs());
  }
}

// ---- the dialogs without a modal loop

void ShowOpenFileDialogAsync(const TStringDeque& patterns, const TDirectory& initialFolder,
                             const TString& proposedName, const TString& title, TFileDialogPathDone done) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  RunFileDialogAsync(FileRequest(EFileDialogKind::kOpenFile, BuildOpenDialogFilter(patterns), patterns, initialFolder,
                                 proposedName, title, kFileNameBufferSize),
                     [done = std::move(done)](const TStringDeque& paths, int) { done(FirstPath(paths)); });
}

void ShowOpenFilesDialogAsync(const TStringDeque& patterns, const TDirectory& initialFolder,
                              const TString& proposedName, const TString& title, TFileDialogPathsDone done) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  RunFileDialogAsync(FileRequest(EFileDialogKind::kOpenFiles, BuildOpenDialogFilter(patterns), patterns,
                                 initialFolder, proposedName, title, kMultipleFileNameBufferSize),
                     [done = std::move(done)](const TStringDeque& paths, int) { done(paths); });
}

void ShowSaveFileDialogAsync(const TStringDeque& patterns, const TDirectory& initialFolder,
                             const TString& proposedName, const TString& title, TFileDialogPathDone done) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  RunFileDialogAsync(
      FileRequest(EFileDialogKind::kSaveFile, BuildSaveDialogFilter(patterns), patterns, initialFolder, proposedName,
                  title, kFileNameBufferSize),
      [patterns, done = std::move(done)](const TStringDeque& paths, int filterIndex) {
        const TString chosen = FirstPath(paths);
        if (chosen.IsEmpty()) {
          done(TString());
          return;
        }
        const TString path = ApplySaveDialogExtension(chosen, patterns, filterIndex);
        if (!FileExists(path)) {
          done(path);
          return;
        }
        AsyncSystemDialogs().AskYesNoCancelAsync(
            ExpandProductPlaceholders(TString(kOverwriteQuestion)),
            ExpandProductPlaceholders(TString(kOverwriteCaption)), MainWindowHandle(), [path, done](int answer) {
              PumpPendingMessages();
              // Only an explicit "Yes" overwrites.
              done(answer == 1 ? path : TString());
            });
      });
}

void ShowFolderDialogAsync(const TDirectory& initialFolder, const TString& title, TFolderDialogDone done) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  RunFolderDialogAsync(FolderRequest(initialFolder, title), std::move(done));
}

// ---- the owner window

void SetDesktopWindowQueries(const TDesktopWindowQueries* queries) { gWindowQueries = queries; }

TNativeWindowHandle DialogOwnerWindow() {
  const TDesktopWindowQueries* queries = gWindowQueries.load();
  const TNativeWindowHandle main = MainWindowHandle();
  const TNativeWindowHandle foreground = queries && queries->mForegroundWindow ? queries->mForegroundWindow() : 0;
  const bool mainVisible = main != 0 && (!queries || !queries->mIsVisible || queries->mIsVisible(main));
  if (!mainVisible) {
    return foreground;
  }
  if (foreground != 0 && foreground != main && queries && queries->mOwnerOf && queries->mOwnerOf(foreground) == main) {
    return foreground;
  }
  return main;
}

TString DialogProposedName(const TString& name, int bufferSize) {
  TString valid = ReplaceInvalidFileNameChars(name, false);
  int length = valid.Length();
  if (length < bufferSize) {
    return valid;
  }
  length = bufferSize - 1;
  if (length > 0 && valid[length - 1] >= 0xD800 && valid[length - 1] <= 0xDBFF) {
    --length;
  }
  return valid.SubString(0, length);
}

TString ApplySaveDialogExtension(const TString& path, const TStringDeque& patterns, int filterIndex) {
  const int patternCount = static_cast<int>(patterns.size());
  if (filterIndex == patternCount + 1) {
    if (patterns.empty()) {
      return path;
    }
    for (const TString& pattern : patterns) {
      if (EndsWithExtension(path, PatternExtension(pattern))) {
        return path;
      }
    }
    return path + PatternExtension(patterns.front());
  }
  if (filterIndex >= 1 && filterIndex <= patternCount) {
    const TString extension = PatternExtension(patterns[static_cast<std::size_t>(filterIndex - 1)]);
    return EndsWithExtension(path, extension) || extension.IsEmpty() ? path : path + extension;
  }
  return path;
}

// ---- the dialogs in place

void SetSystemDialogs(TSystemDialogs* dialogs) { gSystemDialogs = dialogs; }

void SetFallbackSystemDialogs(TSystemDialogs* dialogs, EFallbackDialogUse use) {
  gFallbackUse = use;
  gFallbackDialogs = dialogs;
}

namespace {

TSystemDialogs& DialogsInPlace(bool modal) {
  if (TSystemDialogs* dialogs = gSystemDialogs.load()) {
    return *dialogs;
  }
  TSystemDialogs* fallback = gFallbackDialogs.load();
  const bool serves = !modal || gFallbackUse.load() == EFallbackDialogUse::kModalAndAsync;
  if (fallback && serves && HasGraphicalDisplay() && FindDialogProgram().mKind == EDialogProgram::kNone) {
    return *fallback;
  }
  return DesktopDialogPrograms();
}

}  // namespace

TSystemDialogs& SystemDialogs() { return DialogsInPlace(true); }

TSystemDialogs& AsyncSystemDialogs() { return DialogsInPlace(false); }
