#pragma once

// The desktop's dialog programs as the system dialogs (SystemDialogs.h) of FileDialogs.h: zenity or kdialog,
// run as a tied child with an argument vector (titles, names and paths each one argument,
// never through a shell), their answer read from their standard output.
//
// Without a display (neither DISPLAY nor WAYLAND_DISPLAY set) or without either program on the
// search path, every dialog answers "cancelled" at once and the confirmation answers Cancel,
// so that a host without a display is never blocked and nothing is overwritten unasked; the
// warning then goes to the log and standard error (ShowWarningMessage). kdialog is taken on a
// KDE desktop (XDG_CURRENT_DESKTOP names it) when it is there, zenity otherwise.
//
// The programs do not tell which filter the user chose, so a confirmed save reports the last
// entry ("*.*"): a typed name without one of the patterns' extensions gets the first
// pattern's. The programs wait for the user; the calling (GUI) thread waits with them.

#include "base/desktop/SystemDialogs.h"

#include <string>

enum class EDialogProgram { kNone, kZenity, kKdialog };

struct TDialogProgram {
  EDialogProgram mKind = EDialogProgram::kNone;
  TString mPath;
};

// True when DISPLAY or WAYLAND_DISPLAY is set to something.
bool HasGraphicalDisplay();
// The program to use now (none without a display).
TDialogProgram FindDialogProgram();

// The arguments (after the program) of each dialog. Zenity: "--file-selection" with
// "--multiple" and a line-feed separator, "--save" or "--directory", "--title=" and
// "--filename=" (the initial folder followed by the proposed name), and one "--file-filter="
// per filter entry ("*.wav; *.aif | *.wav *.aif"). Kdialog: "--title", "--attach" with the
// owner window, the command ("--getopenfilename", with "--multiple --separate-output" for
// several, "--getsavefilename", "--getexistingdirectory"), the start path (always absolute:
// the initial folder, else the home folder, else "/", followed by the proposed name) and the
// filter lines ("*.wav *.aif|*.wav; *.aif").
TStringDeque DialogProgramArguments(EDialogProgram program, const TFileDialogRequest& request, const TDirectory& home);
TStringDeque QuestionProgramArguments(EDialogProgram program, const TString& text, const TString& caption,
                                      TNativeWindowHandle owner);
TStringDeque WarningProgramArguments(EDialogProgram program, const TString& text, const TString& caption,
                                     TNativeWindowHandle owner);
// The answer of a dialog program: one path per non-empty line (UTF-8; a carriage return
// before the line feed is dropped).
TStringDeque DialogProgramPaths(const std::string& output);

// The process-wide instance.
TSystemDialogs& DesktopDialogPrograms();
