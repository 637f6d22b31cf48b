/*
 * Runs zenity or kdialog as a child process and turns its exit code and standard output into the
 * answers of the system dialogs. Each call looks the program up again through FindDialogProgram,
 * builds an argument vector for it and waits for the child. Exit code 0 confirms; file dialogs
 * then split the output into paths, while questions are answered by the exit code alone. No state
 * is kept between calls.
 */
#include "base/desktop/ShellDialogs.h"

#include "base/desktop/MessageBoxes.h"
#include "base/folders/KnownFolders.h"
#include "base/process/ChildProcess.h"
#include "base/text/NumberFormatting.h"

#include <sys/wait.h>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kKdialogNo = 1;

bool IsSet(const char* variable) {
  const char* value = std::getenv(variable);
  return value && value[0];
}

bool IsKdeDesktop() {
  const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
  return desktop && std::strstr(desktop, "KDE") != nullptr;
}

// Decodes a wait status, so 256 gives 1. A negative status or a child ended by a signal gives -1,
// which cannot pass for the 0 that confirms.
int ExitCode(int status) { return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

TString OwnerText(TNativeWindowHandle owner) { return UInt64ToString(static_cast<uint64_t>(owner)); }

// The shown text and the patterns of each filter entry.
struct TFilterEntry {
  TString mText;
  TStringDeque mPatterns;
};

// The whole pattern text stays as the shown text, and its pieces become the patterns: "*.wav;
// *.aif" gives "*.wav" and "*.aif". Pieces are taken by value because Trim changes them in place.
std::vector<TFilterEntry> FilterEntries(const std::u16string& filter) {
  std::vector<TFilterEntry> entries;
  for (const TString& text : DialogFilterPatterns(filter)) {
    TFilterEntry entry{text, {}};
    for (TString pattern : text.SplitAtChar(u';')) {
      pattern.Trim();
      if (!pattern.IsEmpty()) {
        entry.mPatterns.push_back(pattern);
      }
    }
    entries.push_back(entry);
  }
  return entries;
}

// The proposed name is appended without a separator, so Path() has to end in one. With absolute
// false and no initial folder the bare name comes back, possibly empty, and home is not read.
TString StartPath(const TFileDialogRequest& request, const TDirectory& home, bool absolute) {
  if (!request.mInitialFolder.IsEmpty()) {
    return request.mInitialFolder.Path() + request.mProposedName;
  }
  if (!absolute) {
    return request.mProposedName;
  }
  return (home.IsEmpty() ? TString(u"/") : home.Path()) + request.mProposedName;
}

TStringDeque ZenityArguments(const TFileDialogRequest& request) {
  TStringDeque arguments{TString(u"--file-selection")};
  switch (request.mKind) {
    case EFileDialogKind::kOpenFiles:
      arguments.push_back(TString(u"--multiple"));
      // Replaces zenity's default separator '|', because DialogProgramPaths splits the answer at
      // line feeds.
      arguments.push_back(TString(u"--separator=\n"));
      break;
    case EFileDialogKind::kSaveFile:
      arguments.push_back(TString(u"--save"));
      break;
    case EFileDialogKind::kFolder:
      arguments.push_back(TString(u"--directory"));
      break;
    case EFileDialogKind::kOpenFile:
      break;
  }
  if (!request.mTitle.IsEmpty()) {
    arguments.push_back(TString(u"--title=") + request.mTitle);
  }
  // The empty home folder is not read here, as absolute is false. An empty result leaves
  // --filename out, so zenity chooses where to start.
  const TString start = StartPath(request, TDirectory(), false);
  if (!start.IsEmpty()) {
    arguments.push_back(TString(u"--filename=") + start);
  }
  for (const TFilterEntry& entry : FilterEntries(request.mFilter)) {
    arguments.push_back(TString(u"--file-filter=") + entry.mText + u" | " +
                        TString::Join(entry.mPatterns, TString(u" ")));
  }
  return arguments;
}

void AddKdialogFrame(TStringDeque& arguments, const TString& title, TNativeWindowHandle owner) {
  if (!title.IsEmpty()) {
    arguments.push_back(TString(u"--title"));
    arguments.push_back(title);
  }
  if (owner != 0) {
    arguments.push_back(TString(u"--attach"));
    arguments.push_back(OwnerText(owner));
  }
}

TStringDeque KdialogArguments(const TFileDialogRequest& request, const TDirectory& home) {
  TStringDeque arguments;
  AddKdialogFrame(arguments, request.mTitle, request.mOwner);
  switch (request.mKind) {
    case EFileDialogKind::kOpenFile:
      arguments.push_back(TString(u"--getopenfilename"));
      break;
    case EFileDialogKind::kOpenFiles:
      arguments.push_back(TString(u"--getopenfilename"));
      arguments.push_back(TString(u"--multiple"));
      // Without this kdialog writes all chosen paths on one line, which DialogProgramPaths would
      // take for a single path.
      arguments.push_back(TString(u"--separate-output"));
      break;
    case EFileDialogKind::kSaveFile:
      arguments.push_back(TString(u"--getsavefilename"));
      break;
    case EFileDialogKind::kFolder:
      arguments.push_back(TString(u"--getexistingdirectory"));
      break;
  }
  // kdialog reads the start path and the filter by position after the command. The path is
  // therefore pushed in every case; without it the filter lines would be taken for the path.
  arguments.push_back(StartPath(request, home, true));
  if (request.mKind != EFileDialogKind::kFolder) {
    TStringDeque lines;
    for (const TFilterEntry& entry : FilterEntries(request.mFilter)) {
      lines.push_back(TString::Join(entry.mPatterns, TString(u" ")) + u"|" + entry.mText);
    }
    arguments.push_back(TString::Join(lines, TString(u"\n")));
  }
  return arguments;
}

// A message box of either program: zenity's kind of box, or kdialog's command.
TStringDeque MessageProgramArguments(EDialogProgram program, const TString& zenityKind, const TString& kdialogCommand,
                                     const TString& text, const TString& caption, TNativeWindowHandle owner) {
  if (program == EDialogProgram::kZenity) {
    // Plain text: zenity would read markup in it otherwise.
    return TStringDeque{zenityKind, TString(u"--title=") + caption, TString(u"--text=") + text,
                        TString(u"--no-markup")};
  }
  TStringDeque arguments;
  AddKdialogFrame(arguments, caption, owner);
  arguments.push_back(kdialogCommand);
  arguments.push_back(text);
  return arguments;
}

// Holds no data of its own. The asynchronous forms are inherited, so they run these modal methods
// and call back before they return.
class TDesktopDialogPrograms : public TSystemDialogs {
public:
  bool Run(const TFileDialogRequest& request, TStringDeque& paths, int& filterIndex) override {
    const TDialogProgram program = FindDialogProgram();
    if (program.mKind == EDialogProgram::kNone) {
      return false;
    }
    std::string output;
    const int status =
        RunChildProcess(program.mPath, DialogProgramArguments(program.mKind, request, HomeDirectory()), output);
    // A cancelled dialog and a child that did not exit normally both end here, with paths and
    // filterIndex left as the caller set them.
    if (ExitCode(status) != 0) {
      return false;
    }
    paths = DialogProgramPaths(output);
    // Entries count from 1, so the size is the index of the last one: a save filter built from
    // "*.wav" and "*.aif" gives 3, its "*.*" entry. An empty filter gives 0.
    filterIndex = static_cast<int>(DialogFilterPatterns(request.mFilter).size());
    return !paths.empty();
  }

  // Zenity exits with 1 for No and for a closed window alike, so its 1 becomes Cancel (-1); only
  // kdialog's 1 becomes No (0). A child without a normal exit also counts as Cancel. The output is
  // not read.
  int AskYesNoCancel(const TString& text, const TString& caption, TNativeWindowHandle owner) override {
    const TDialogProgram program = FindDialogProgram();
    if (program.mKind == EDialogProgram::kNone) {
      return -1;
    }
    std::string output;
    const int code =
        ExitCode(RunChildProcess(program.mPath, QuestionProgramArguments(program.mKind, text, caption, owner), output));
    if (code == 0) {
      return 1;
    }
    // Zenity has Yes and No only; kdialog answers 2 for Cancel.
    return program.mKind == EDialogProgram::kKdialog && code == kKdialogNo ? 0 : -1;
  }

  void ShowWarning(const TString& text, const TString& caption, TNativeWindowHandle owner) override {
    const TDialogProgram program = FindDialogProgram();
    if (program.mKind == EDialogProgram::kNone) {
      ShowWarningMessage(text, caption);
      return;
    }
    std::string output;
    RunChildProcess(program.mPath, WarningProgramArguments(program.mKind, text, caption, owner), output);
  }
};

}  // namespace

bool HasGraphicalDisplay() { return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY"); }

TDialogProgram FindDialogProgram() {
  if (!HasGraphicalDisplay()) {
    return TDialogProgram();
  }
  const TString zenity = FindExecutableInSearchPath(TString(u"zenity"));
  const TString kdialog = FindExecutableInSearchPath(TString(u"kdialog"));
  // Off KDE, kdialog is taken only when zenity is missing, so with both installed zenity wins
  // there. This is why both are looked up before choosing.
  if (!kdialog.IsEmpty() && (IsKdeDesktop() || zenity.IsEmpty())) {
    return TDialogProgram{EDialogProgram::kKdialog, kdialog};
  }
  if (!zenity.IsEmpty()) {
    return TDialogProgram{EDialogProgram::kZenity, zenity};
  }
  return TDialogProgram();
}

TStringDeque DialogProgramArguments(EDialogProgram program, const TFileDialogRequest& request, const TDirectory& home) {
  switch (program) {
    case EDialogProgram::kZenity:
      return ZenityArguments(request);
    case EDialogProgram::kKdialog:
      return KdialogArguments(request, home);
    case EDialogProgram::kNone:
      break;
  }
  return TStringDeque();
}

TStringDeque QuestionProgramArguments(EDialogProgram program, const TString& text, const TString& caption,
                                      TNativeWindowHandle owner) {
  return MessageProgramArguments(program, TString(u"--question"), TString(u"--yesnocancel"), text, caption, owner);
}

TStringDeque WarningProgramArguments(EDialogProgram program, const TString& text, const TString& caption,
                                     TNativeWindowHandle owner) {
  return MessageProgramArguments(program, TString(u"--warning"), TString(u"--sorry"), text, caption, owner);
}

// For example "/a\r\n\n/b" gives "/a" and "/b": the first line loses its carriage return, the
// empty one is skipped, and the last, lacking a line feed, runs to the end of the output.
TStringDeque DialogProgramPaths(const std::string& output) {
  TStringDeque paths;
  std::size_t start = 0;
  while (start < output.size()) {
    std::size_t end = output.find('\n', start);
    if (end == std::string::npos) {
      end = output.size();
    }
    std::size_t lineEnd = end;
    // The first test keeps an empty line from looking at the byte before it, which at offset 0
    // would lie outside the output.
    if (lineEnd > start && output[lineEnd - 1] == '\r') {
      --lineEnd;
    }
    if (lineEnd > start) {
      TString path;
      path.AssignBytes(output.data() + start, static_cast<int>(lineEnd - start), TString::kEncodingUtf8);
      paths.push_back(path);
    }
    start = end + 1;
  }
  return paths;
}

TSystemDialogs& DesktopDialogPrograms() {
  // Never destroyed: dialogs may be asked for while the program ends.
  static TDesktopDialogPrograms* const programs = new TDesktopDialogPrograms;
  return *programs;
}
