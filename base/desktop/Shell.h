#pragma once

// Small services that connect the plug-in to the desktop: the window that stands for the
// program, the file manager, the web browser, the direction of the keyboard layout and the
// processor architecture of a plug-in file.
//
// Desktop programs are started with an argument vector, the path or address as one argument
// (never through a shell), untied from the library so that they outlive it
// (LaunchDesktopProgram). Nothing here throws; failed starts only show in the results.

#include "base/files/Directory.h"
#include "base/instance/SystemGlobals.h"
#include "base/text/String.h"

#include <cstdint>
#include <vector>

// ---- the main window

// The window that owns shell operations, message boxes and dialogs: the instance's, set by the
// plug-in shell while its editor is open; 0 when none (or without system globals).
TNativeWindowHandle MainWindowHandle();
void SetMainWindowHandle(TNativeWindowHandle window);

// ---- the file manager

// The command that opens the folder in the desktop's file manager: "xdg-open" with the
// folder's path. xdg-open opens folders and cannot select an entry in them, so a name (of a
// file or folder inside it) gives the same command: the folder that holds it opens. Empty
// for an empty folder or one whose path could be taken for an option (a leading '-').
TStringDeque FileManagerCommand(const TDirectory& folder, const TString& name);
// The command that asks the file manager on the session bus to show the named entry selected
// in its folder: the freedesktop file manager interface's ShowItems
// (org.freedesktop.FileManager1), sent with dbus-send, the entry's file URI one argument
// (percent-encoded, so that no comma splits dbus-send's array). Empty without a name and for
// the folders FileManagerCommand refuses.
TStringDeque FileManagerBusCommand(const TDirectory& folder, const TString& name);
// Shows the entry (or, without a name, the folder): through FileManagerBusCommand where the
// session bus offers the file manager's interface (its name owned or activatable, asked with
// dbus-send at most half a second) and the entry exists, else through FileManagerCommand when
// xdg-open is found on the search path. The process id of the started program, 0 when nothing
// was started.
uint32_t ShowInExplorer(const TDirectory& folder, const TString& name);
// "Explorer": menu and key-binding texts name the file manager with it, and those texts are
// stored in key-binding files shared with other systems.
TString FileManagerName();

// ---- web addresses

// The commands tried in order to open the address: the default browser's program (when one is
// known) with the address, then "xdg-open" with the address. The address is one argument as it
// is (with its spaces, unquoted). None for an empty address or one that starts with '-', which
// the programs would take as an option.
std::vector<TStringDeque> BrowserCommands(const TString& address, const TString& browserPath);
// Tries the commands (with DefaultBrowserPath, DefaultBrowser.h) until one starts: the process
// id of the program that started, 0 when none did.
uint32_t StartUrlOpener(const TString& address);
// True when StartUrlOpener started a program.
bool OpenUrlInBrowser(const TString& address);

// ---- the keyboard layout

// Writes the active keyboard layout's name as eight hexadecimal digits in the form of
// layout identifiers ("00000409" US, "0000040D" Hebrew); false when it cannot be read. The
// window layer installs one (KeyboardLayoutIdentifier maps its XKB layouts).
using TKeyboardLayoutNameProvider = bool (*)(TString& name);
void SetKeyboardLayoutNameProvider(TKeyboardLayoutNameProvider provider);

// True when the provider's name ends with "040D" (Hebrew) or "0401" (Arabic), compared
// exactly; false without a provider or a name.
bool IsRightToLeftKeyboardLayout();
bool IsRightToLeftKeyboardLayoutName(const TString& name);
// The identifier of an XKB layout's symbol name: "il" Hebrew "0000040D", "ara" Arabic
// "00000401"; other layouts keep their name (which ends in neither).
TString KeyboardLayoutIdentifier(const TString& xkbLayout);

// ---- binary architectures

inline constexpr int32_t kArchitectureUnknown = -1;
inline constexpr int32_t kArchitectureX86 = 0;
inline constexpr int32_t kArchitectureX86_64 = 1;

struct TArchitectureSlice {
  int32_t mArchitecture = kArchitectureUnknown;
  // In bytes: on this system a file holds one slice, at 0, as large as the file.
  int64_t mOffset = 0;
  int64_t mSize = 0;
};

// The architecture of an executable or library from its ELF header: 32-bit x86 (class 32,
// machine 3) or x86-64 (class 64, machine 62), in either byte order; anything else, or a file
// shorter than 64 bytes, is unknown. One slice for every file that opens, none for one that
// does not.
std::vector<TArchitectureSlice> BinaryArchitectures(const TString& path);
