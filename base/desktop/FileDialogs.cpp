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

void AppendFilterEntry(std::u16string& filter, const TString& patterns) {
  for (int copy = 0; copy < 2; ++copy) {
    filter.append(patterns.Chars(), static_cast<std::size_t>(patterns.Length()));
    filter.push_back(u'\0');
  }
}

std::u16string FinishFilter(std::u16string filter, const TStringDeque& patterns) {
  for (const TString& pattern : patterns) {
    AppendFilterEntry(filter, pattern);
  }
  AppendFilterEntry(filter, TString(u"*.*"));
  filter.push_back(u'\0');
  return filter;
}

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

// The confirmed paths of a file dialog, or none.
TStringDeque RunFileDialog(const TFileDialogRequest& request, int& filterIndex) {
  TStringDeque paths;
  filterIndex = 0;
  if (!SystemDialogs().Run(request, paths, filterIndex)) {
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

TString FirstPath(const TStringDeque& paths) { return paths.empty() ? TString() : paths.front(); }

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
    const int answer = SystemDialogs().AskYesNoCancel(
        ExpandProductPlaceholders(TString(u"The file already exists.\nWould you like to overwrite it?")),
        ExpandProductPlaceholders(TString(u"Overwrite Existing File?")), MainWindowHandle());
    PumpPendingMessages();
    if (answer != 1) {
      return TString();
    }
  }
  return path;
}

TDirectory ShowFolderDialog(const TDirectory& initialFolder, const TString& title) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TFileDialogRequest request;
  request.mKind = EFileDialogKind::kFolder;
  request.mOwner = DialogOwnerWindow();
  request.mTitle = title;
  if (!initialFolder.IsEmpty()) {
    request.mInitialFolder = TDirectory(LongPathForm(initialFolder.Path()));
  }
  for (;;) {
    TStringDeque paths;
    int filterIndex = 0;
    if (!SystemDialogs().Run(request, paths, filterIndex) || paths.empty() || paths.front().IsEmpty()) {
      return TDirectory();
    }
    const TDirectory chosen(paths.front());
    if (chosen.Exists()) {
      PumpPendingMessages();
      return chosen;
    }
    // A typed path that names no folder: the user is told, and chooses again.
    SystemDialogs().ShowWarning(TString(u"The entered path is not valid."), TString(u"Invalid path"),
                                DialogOwnerWindow());
  }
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

// ---- filter lists

std::u16string BuildOpenDialogFilter(const TStringDeque& patterns) {
  std::u16string filter;
  if (patterns.size() >= 2) {
    AppendFilterEntry(filter, TString::Join(patterns, TString(u"; ")));
  }
  return FinishFilter(std::move(filter), patterns);
}

std::u16string BuildSaveDialogFilter(const TStringDeque& patterns) { return FinishFilter(std::u16string(), patterns); }

TStringDeque DialogFilterPatterns(const std::u16string& filter) {
  TStringDeque texts;
  std::size_t start = 0;
  bool shownText = true;
  while (start < filter.size() && filter[start] != u'\0') {
    const std::size_t end = filter.find(u'\0', start);
    if (end == std::u16string::npos) {
      break;
    }
    if (!shownText) {
      texts.push_back(TString(filter.data() + start, static_cast<int>(end - start)));
    }
    shownText = !shownText;
    start = end + 1;
  }
  return texts;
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

void SetFallbackSystemDialogs(TSystemDialogs* dialogs) { gFallbackDialogs = dialogs; }

TSystemDialogs& SystemDialogs() {
  if (TSystemDialogs* dialogs = gSystemDialogs.load()) {
    return *dialogs;
  }
  TSystemDialogs* fallback = gFallbackDialogs.load();
  if (fallback && HasGraphicalDisplay() && FindDialogProgram().mKind == EDialogProgram::kNone) {
    return *fallback;
  }
  return DesktopDialogPrograms();
}
