#pragma once

// The small services that bind the framework to the operating system: the library entry
// point and its module handle, the system's name and version for the log, the text of the
// last system error and a short pump of pending window messages.
//
// Nothing here throws. The version is read once per process (thread-safely); the other
// functions run on the calling thread.

#include "base/text/String.h"

#include <string>

// ---- the library entry point

// Why the entry point is called.
enum ELibraryEntryReason : int {
  kLibraryProcessDetach = 0,
  kLibraryProcessAttach = 1,
  kLibraryThreadAttach = 2,
  kLibraryThreadDetach = 3,
};

// Stores the module handle on every call; process attach raises the module attach count
// (Memory.h), process detach lowers it, thread attach and detach change nothing. Always true.
bool LibraryEntryPoint(void* moduleHandle, int reason);
// The handle the entry point stored; null before the library was attached.
void* ModuleHandle();
// The handle of the library this code is linked into: its load address, found with dladdr on
// one of its own functions (the test programs' own executable when they link the layers).
void* OwnModuleHandle();

// ---- the operating system's version

// The kernel's major and minor version (uname) and the distribution's name as the third text
// ("Debian GNU/Linux 12 (bookworm)" from os-release), at most 128 UTF-16 units; 0, 0 and an
// empty text for what cannot be read.
void GetOSVersion(int& major, int& minor, TString& distribution);

// The description in the log header ("OS      : " line): the distribution, the kernel's name
// and release, and the architecture, as ComposeOperatingSystemName puts them together.
TString OperatingSystemName();

// "Debian GNU/Linux 12 (bookworm), Linux 6.1.0-18-amd64 (x86_64)"; without a distribution
// "Linux 6.1.0-18-amd64 (x86_64)"; without a kernel name "Unknown Linux Version (x86_64)"
// (a distribution alone is kept: "Debian GNU/Linux 12 (bookworm) (x86_64)").
TString ComposeOperatingSystemName(const TString& distribution, const TString& kernelName,
                                   const TString& kernelRelease);

// The distribution's display name from the text of an os-release file: PRETTY_NAME, else NAME
// and VERSION joined by a space, else NAME; empty when none is there. Values may be quoted
// with '"' (backslash escapes '"', '\', '$' and '`') or with '\''.
TString OsReleaseDisplayName(const std::string& osReleaseText);

// ---- errors

// The system's message for the calling thread's last error code (errno) or for the given
// code, in the user's language (the messages category of the environment's locale), trimmed,
// with line breaks turned into spaces; "Unknown error" for a code the system does not know.
TString LastErrorText();
TString LastErrorText(int code);

// ---- window messages

// What one step of the window system's message pump did.
enum class EPendingMessage {
  kNone,        // nothing was pending
  kDispatched,  // one message was translated and dispatched
  kQuit,        // a quit message was taken (and posted again with its exit code)
};
using TPendingMessagePump = EPendingMessage (*)();

// The application layer installs the step of its window system; null (the default) has
// nothing to dispatch.
void SetPendingMessagePump(TPendingMessagePump pump);

// Dispatches the calling thread's pending window messages until none is pending, a quit
// message came, or more than 250 ms passed.
void PumpPendingMessages();
inline constexpr float kPendingMessagePumpMilliseconds = 250.0f;
