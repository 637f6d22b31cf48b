/*
 * Answers questions about the host system and carries the process-wide state behind them: a module
 * handle and a message pump in atomics, and version data and a message locale that are built on
 * first use and then kept. The version path runs from an os-release text through
 * OsReleaseDisplayName, joins it with the uname fields in ComposeOperatingSystemName and caches
 * the result for both GetOSVersion and OperatingSystemName. Error texts come from a locale object
 * passed explicitly to the C library, so the thread's current locale is not touched.
 */
#include "base/system/OperatingSystem.h"

#include "base/core/Memory.h"
#include "base/system/Clock.h"
#include "base/system/NarrowText.h"

#include <dlfcn.h>
#include <locale.h>
#include <string.h>
#include <sys/utsname.h>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

std::atomic<void*> gModuleHandle{nullptr};
std::atomic<TPendingMessagePump> gPendingMessagePump{nullptr};

constexpr int kDistributionMaxUnits = 128;

// Read once per process. Plain standard strings: nothing of the framework's memory outlives
// the library's unload in them.
struct TSystemVersion {
  int mMajor = 0;
  int mMinor = 0;
  std::u16string mDistribution;
  std::u16string mName;
};

// The leading decimal digits of text from position, advancing it past them.
int ReadNumber(const char* text, std::size_t& position) {
  // Without a digit at position the result is 0 and position stays where it was.
  int value = 0;
  while (text[position] >= '0' && text[position] <= '9') {
    value = value * 10 + (text[position] - '0');
    ++position;
  }
  return value;
}

const TSystemVersion& SystemVersion() {
  static TSystemVersion version;
  static std::once_flag once;
  // Threads that arrive during the first read wait here until it is complete. Afterwards the
  // strings are no longer written, so callers may read them without a lock.
  std::call_once(once, [] {
    std::string osRelease = ReadNarrowTextFile("/etc/os-release");
    // The second path is tried when the first is missing, unreadable or empty, as the reader
    // returns an empty text for all three.
    if (osRelease.empty()) {
      osRelease = ReadNarrowTextFile("/usr/lib/os-release");
    }
    TString distribution = OsReleaseDisplayName(osRelease);
    // The shortened text is also what goes into the composed name below, so the limit holds for
    // the log's description as well.
    if (distribution.Length() > kDistributionMaxUnits) {
      distribution = distribution.SubString(0, kDistributionMaxUnits);
    }
    version.mDistribution = distribution.Chars();

    TString kernelName;
    TString kernelRelease;
    utsname names;
    if (::uname(&names) == 0) {
      kernelName = TString(names.sysname, TString::kEncodingSystem);
      kernelRelease = TString(names.release, TString::kEncodingSystem);
      // "6.1.0-18-amd64" gives major 6 and stops at the '.', then gives minor 1 and stops again;
      // the rest is ignored. A release with no '.' after the first number leaves the minor version
      // at 0.
      std::size_t position = 0;
      version.mMajor = ReadNumber(names.release, position);
      if (names.release[position] == '.') {
        ++position;
        version.mMinor = ReadNumber(names.release, position);
      }
    }
    version.mName = ComposeOperatingSystemName(distribution, kernelName, kernelRelease).Chars();
  });
  return version;
}

// Drops surrounding quotes of an os-release value and resolves the escapes of double quotes.
std::string UnquoteOsReleaseValue(const std::string& raw) {
  if (raw.size() >= 2 && raw.front() == '\'' && raw.back() == '\'') {
    return raw.substr(1, raw.size() - 2);
  }
  if (raw.size() >= 2 && raw.front() == '"' && raw.back() == '"') {
    std::string value;
    for (std::size_t i = 1; i + 1 < raw.size(); ++i) {
      // The bound i + 2 keeps the closing quote from being taken as an escaped character. A
      // backslash before a character outside the set stays in the value: \$ becomes $, while \n
      // remains two characters.
      if (raw[i] == '\\' && i + 2 < raw.size() && std::strchr("\"\\$`", raw[i + 1])) {
        ++i;
      }
      value += raw[i];
    }
    return value;
  }
  return raw;
}

// The locale whose messages category is the user's: messages in the user's language, encoded
// in UTF-8 (the system code page). Made once; never the process's global locale.
locale_t UserMessagesLocale() {
  static const locale_t locale = [] {
    locale_t base = ::newlocale(LC_ALL_MASK, "C.UTF-8", nullptr);
    if (!base) {
      base = ::newlocale(LC_ALL_MASK, "C", nullptr);
    }
    if (!base) {
      return locale_t(nullptr);
    }
    // Only the messages category is taken from the environment; character encoding and the rest
    // stay as in base. On success newlocale takes base over, so it must not be freed or used
    // again; on failure base is still valid and serves instead.
    locale_t user = ::newlocale(LC_MESSAGES_MASK, "", base);
    return user ? user : base;
  }();
  return locale;
}

}  // namespace

// ---- the library entry point

bool LibraryEntryPoint(void* moduleHandle, int reason) {
  // Stored before the attach and detach calls, so code they reach already sees this handle through
  // ModuleHandle.
  gModuleHandle.store(moduleHandle, std::memory_order_release);
  if (reason == kLibraryProcessAttach) {
    AttachModule();
  } else if (reason == kLibraryProcessDetach) {
    DetachModule();
  }
  return true;
}

void* ModuleHandle() { return gModuleHandle.load(std::memory_order_acquire); }

void* OwnModuleHandle() {
  Dl_info info;
  if (::dladdr(reinterpret_cast<void*>(&OwnModuleHandle), &info) == 0) {
    return nullptr;
  }
  return info.dli_fbase;
}

// ---- the operating system's version

void GetOSVersion(int& major, int& minor, TString& distribution) {
  const TSystemVersion& version = SystemVersion();
  major = version.mMajor;
  minor = version.mMinor;
  distribution = TString(version.mDistribution.c_str());
}

TString OperatingSystemName() { return TString(SystemVersion().mName.c_str()); }

TString ComposeOperatingSystemName(const TString& distribution, const TString& kernelName,
                                   const TString& kernelRelease) {
  TString kernel = kernelName;
  if (!kernel.IsEmpty() && !kernelRelease.IsEmpty()) {
    kernel += u" ";
    kernel += kernelRelease;
  }
  TString name;
  if (!distribution.IsEmpty() && !kernel.IsEmpty()) {
    name = distribution + u", " + kernel;
  } else if (!distribution.IsEmpty()) {
    name = distribution;
  } else if (!kernel.IsEmpty()) {
    name = kernel;
  } else {
    name = TString(u"Unknown Linux Version");
  }
  // Trimmed before the architecture is appended, because blanks at the end of the parts would
  // otherwise be left inside the text.
  name.Trim();
  return name + u" (x86_64)";
}

TString OsReleaseDisplayName(const std::string& osReleaseText) {
  std::string prettyName;
  std::string name;
  std::string version;
  for (std::string line : SplitNarrowText(osReleaseText, '\n')) {
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    // The first '=' divides the line, so a value may contain further ones. Keys must match
    // exactly, and when a key occurs twice the later line wins.
    const std::size_t equals = line.find('=');
    if (line.empty() || line[0] == '#' || equals == std::string::npos) {
      continue;
    }
    const std::string key = line.substr(0, equals);
    const std::string value = UnquoteOsReleaseValue(line.substr(equals + 1));
    if (key == "PRETTY_NAME") {
      prettyName = value;
    } else if (key == "NAME") {
      name = value;
    } else if (key == "VERSION") {
      version = value;
    }
  }
  std::string display = prettyName;
  // An empty PRETTY_NAME counts as absent. NAME "Debian" with VERSION "12" gives "Debian 12";
  // VERSION without NAME gives an empty result.
  if (display.empty()) {
    display = name;
    if (!name.empty() && !version.empty()) {
      display += " " + version;
    }
  }
  TString result(display.c_str(), TString::kEncodingSystem);
  result.Trim();
  return result;
}

// ---- errors

TString LastErrorText() { return LastErrorText(errno); }

TString LastErrorText(int code) {
  // Creating the locale and converting the text may change errno, so it is put back before
  // returning and the caller can still examine its own error.
  const int savedError = errno;
  TString text;
  const locale_t locale = UserMessagesLocale();
  // strerrorname_np returns null for an unknown code, whereas strerror_l would still produce a
  // text with the number in it. The check leads such codes to the fixed text below.
  if (::strerrorname_np(code) && locale) {
    text = TString(::strerror_l(code, locale), TString::kEncodingSystem);
    text.Trim();
    text.ReplaceLineBreaksWithSpaces();
  }
  errno = savedError;
  return text.IsEmpty() ? TString(u"Unknown error") : text;
}

// ---- window messages

void SetPendingMessagePump(TPendingMessagePump pump) {
  gPendingMessagePump.store(pump, std::memory_order_release);
}

void PumpPendingMessages() {
  const TPendingMessagePump pump = gPendingMessagePump.load(std::memory_order_acquire);
  if (!pump) {
    return;
  }
  const TStopwatch stopwatch;
  // The time is checked only after a dispatched message, so at least one step runs and a slow
  // message is not interrupted. The limit keeps a steady stream of messages from holding the
  // caller here.
  while (pump() == EPendingMessage::kDispatched) {
    if (stopwatch.ElapsedMilliseconds() > kPendingMessagePumpMilliseconds) {
      break;
    }
  }
}
