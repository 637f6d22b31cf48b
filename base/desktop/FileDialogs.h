#pragma once

// The system's file and folder dialogs: open one file, open several, save a file (with the
// program's own extension handling and overwrite confirmation) and choose a folder. Callers
// pass the file-name patterns of the file kind ("*.xkvi", "*.wav"), an initial folder, a
// proposed name and a title (empty: the dialog's own), and get a path, paths or a folder
// back, empty when the user cancelled.
//
// The dialogs run on the GUI thread, modally (Show...Dialog, the answer returned) or, for a
// caller that must return to its host at once, as Show...DialogAsync: the call returns and the
// completion runs on the GUI thread once the user chose or cancelled (at once where the dialogs
// in place can only run modally). They are shown by the system dialogs in place
// (SetSystemDialogs; their interface, SystemDialogs.h): by default the desktop's dialog
// programs (ShellDialogs.h), which answer "cancelled" when there is no display or no such
// program; the toolkit installs its own.
// Nothing here keeps state between calls or throws.

#include "base/desktop/SystemDialogs.h"
#include "base/files/Directory.h"
#include "base/instance/SystemGlobals.h"
#include "base/text/String.h"

#include <functional>
#include <string>

// Sizes of the name buffers of the dialogs, in UTF-16 units with the terminating zero: a
// proposed name is cut to fit.
inline constexpr int kFileNameBufferSize = 1024;
inline constexpr int kMultipleFileNameBufferSize = 8192;
inline constexpr int kFolderPathBufferSize = 260;

TString ShowOpenFileDialog(const TStringDeque& patterns, const TDirectory& initialFolder,
                           const TString& proposedName, const TString& title);
TStringDeque ShowOpenFilesDialog(const TStringDeque& patterns, const TDirectory& initialFolder,
                                 const TString& proposedName, const TString& title);
// Empty also when the user declined to overwrite an existing file.
TString ShowSaveFileDialog(const TStringDeque& patterns, const TDirectory& initialFolder,
                           const TString& proposedName, const TString& title);
// A chosen folder that does not exist is refused with the warning "The entered path is not
// valid." ("Invalid path") and the dialog is shown again.
TDirectory ShowFolderDialog(const TDirectory& initialFolder, const TString& title);

// The same dialogs without a modal loop where the dialogs in place allow it: `done` gets what
// the modal form would return, exactly once, on the GUI thread (the save form asks its
// overwrite question the same way before it answers).
using TFileDialogPathDone = std::function<void(const TString& path)>;
using TFileDialogPathsDone = std::function<void(const TStringDeque& paths)>;
using TFolderDialogDone = std::function<void(const TDirectory& folder)>;
void ShowOpenFileDialogAsync(const TStringDeque& patterns, const TDirectory& initialFolder,
                             const TString& proposedName, const TString& title, TFileDialogPathDone done);
void ShowOpenFilesDialogAsync(const TStringDeque& patterns, const TDirectory& initialFolder,
                              const TString& proposedName, const TString& title, TFileDialogPathsDone done);
void ShowSaveFileDialogAsync(const TStringDeque& patterns, const TDirectory& initialFolder,
                             const TString& proposedName, const TString& title, TFileDialogPathDone done);
void ShowFolderDialogAsync(const TDirectory& initialFolder, const TString& title, TFolderDialogDone done);

// ---- the owner window

// What the window layer tells about windows; a missing function counts as "visible", "none"
// and "no owner".
struct TDesktopWindowQueries {
  bool (*mIsVisible)(TNativeWindowHandle window) = nullptr;
  TNativeWindowHandle (*mForegroundWindow)() = nullptr;
  TNativeWindowHandle (*mOwnerOf)(TNativeWindowHandle window) = nullptr;
};
// Null removes them. The queries must outlive their use.
void SetDesktopWindowQueries(const TDesktopWindowQueries* queries);

// The main window (Shell.h); the foreground window when there is no main window or it is not
// visible; a foreground window owned by the main window (a dialog of ours in front) wins.
TNativeWindowHandle DialogOwnerWindow();

// The proposed name as the dialog shows it: invalid file-name characters replaced by '_'
// (sub-paths not allowed), then cut to the buffer (one unit stays for the terminating zero;
// a surrogate pair is never cut in half).
TString DialogProposedName(const TString& name, int bufferSize);

// The extension rules of the save dialog, with k the chosen filter (counted from 1) and n the
// number of patterns, each pattern's extension being the pattern without its last '*':
// k = n + 1 ("*.*"): the path stays when it ends, ignoring case, with any pattern's extension,
// otherwise the first pattern's is appended; 1 <= k <= n: pattern k's extension is appended
// unless the path already ends with it, ignoring case; any other k leaves the path.
TString ApplySaveDialogExtension(const TString& path, const TStringDeque& patterns, int filterIndex);

// ---- the dialogs in place

// Null restores the desktop's dialog programs. The dialogs must outlive their use.
void SetSystemDialogs(TSystemDialogs* dialogs);
// Which callers the fallback serves: every one, or only the forms without a modal loop (inside
// a host, whose call must return while the user chooses; a modal caller there gets the
// programs' "cancelled").
enum class EFallbackDialogUse { kModalAndAsync, kAsyncOnly };
// The dialogs that stand in for the desktop's dialog programs where there is a display but
// neither program is on the search path (the toolkit's own), so that loading and saving still
// work there; null for none. Without a display the programs' "cancelled" answer stays.
void SetFallbackSystemDialogs(TSystemDialogs* dialogs, EFallbackDialogUse use = EFallbackDialogUse::kModalAndAsync);
// The installed dialogs, else the fallback where it applies to modal callers, else the
// desktop's programs.
TSystemDialogs& SystemDialogs();
// The same for the forms without a modal loop: the fallback applies whatever its use.
TSystemDialogs& AsyncSystemDialogs();
