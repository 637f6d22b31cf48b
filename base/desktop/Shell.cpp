#include "base/desktop/Shell.h"

#include "base/desktop/DefaultBrowser.h"
#include "base/files/File.h"
#include "base/process/ChildProcess.h"
#include "base/text/ReadableException.h"

#include <atomic>
#include <string>

namespace {

std::atomic<TKeyboardLayoutNameProvider> gKeyboardLayoutNameProvider{nullptr};

// ELF identification and header fields.
constexpr int kElfHeaderBytes = 64;
constexpr int kElfClassOffset = 4;
constexpr int kElfDataOffset = 5;
constexpr int kElfMachineOffset = 18;
constexpr uint8_t kElfClass32 = 1;
constexpr uint8_t kElfClass64 = 2;
constexpr uint8_t kElfBigEndian = 2;
constexpr uint16_t kElfMachineX86 = 3;
constexpr uint16_t kElfMachineX86_64 = 62;

bool MayBeTakenForAnOption(const TString& argument) { return argument.IsEmpty() || argument[0] == u'-'; }

TString OpenerProgram() { return FindExecutableInSearchPath(TString(u"xdg-open")); }

// The freedesktop file manager interface on the session bus.
constexpr char16_t kFileManagerBusName[] = u"org.freedesktop.FileManager1";
// How long the bus may take to list its names; it answers in a moment unless it hangs.
constexpr char16_t kBusReplyTimeout[] = u"--reply-timeout=500";

// A file URI of the path: its UTF-8 bytes, all but the unreserved characters and '/'
// percent-encoded.
TString FileUri(const TString& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (const unsigned char byte : path.ToStdString(TString::kEncodingUtf8)) {
    const bool letterOrDigit = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9');
    if (letterOrDigit || byte == '-' || byte == '.' || byte == '_' || byte == '~' || byte == '/') {
      uri += static_cast<char>(byte);
    } else {
      uri += '%';
      uri += kHex[byte >> 4];
      uri += kHex[byte & 0x0f];
    }
  }
  return TString(uri.c_str(), TString::kEncodingUtf8);
}

// Whether the session bus has a file manager under the interface's name, running or to be
// started on demand.
bool SessionBusOffersFileManager(const TString& dbusSend) {
  const std::string listed = "string \"" + TString(kFileManagerBusName).ToStdString(TString::kEncodingUtf8) + "\"";
  for (const char16_t* method : {u"org.freedesktop.DBus.ListNames", u"org.freedesktop.DBus.ListActivatableNames"}) {
    std::string reply;
    const int status = RunChildProcess(dbusSend,
                                       TStringDeque{TString(u"--session"), TString(u"--print-reply"),
                                                    TString(kBusReplyTimeout), TString(u"--dest=org.freedesktop.DBus"),
                                                    TString(u"/org/freedesktop/DBus"), TString(method)},
                                       reply);
    if (status == 0 && reply.find(listed) != std::string::npos) {
      return true;
    }
  }
  return false;
}

int32_t ElfArchitecture(const uint8_t* header) {
  if (header[0] != 0x7f || header[1] != 'E' || header[2] != 'L' || header[3] != 'F') {
    return kArchitectureUnknown;
  }
  const uint8_t low = header[kElfMachineOffset];
  const uint8_t high = header[kElfMachineOffset + 1];
  const uint16_t machine = header[kElfDataOffset] == kElfBigEndian ? static_cast<uint16_t>(low << 8 | high)
                                                                   : static_cast<uint16_t>(high << 8 | low);
  const uint8_t elfClass = header[kElfClassOffset];
  if (machine == kElfMachineX86 && elfClass == kElfClass32) {
    return kArchitectureX86;
  }
  if (machine == kElfMachineX86_64 && elfClass == kElfClass64) {
    return kArchitectureX86_64;
  }
  return kArchitectureUnknown;
}

}  // namespace

// ---- the main window

TNativeWindowHandle MainWindowHandle() {
  const TSystemGlobals* globals = TSystemGlobals::Instance();
  return globals ? globals->mMainWindow : 0;
}

void SetMainWindowHandle(TNativeWindowHandle window) {
  if (TSystemGlobals* globals = TSystemGlobals::Instance()) {
    globals->mMainWindow = window;
  }
}

// ---- the file manager

TStringDeque FileManagerCommand(const TDirectory& folder, const TString& name) {
  if (MayBeTakenForAnOption(folder.Path())) {
    return TStringDeque();
  }
  return TStringDeque{TString(u"xdg-open"), folder.Path()};
}

TStringDeque FileManagerBusCommand(const TDirectory& folder, const TString& name) {
  if (name.IsEmpty() || FileManagerCommand(folder, name).empty()) {
    return TStringDeque();
  }
  return TStringDeque{TString(u"dbus-send"),
                      TString(u"--session"),
                      TString(u"--type=method_call"),
                      TString(u"--dest=") + kFileManagerBusName,
                      TString(u"/org/freedesktop/FileManager1"),
                      TString(kFileManagerBusName) + u".ShowItems",
                      TString(u"array:string:") + FileUri(folder.Path() + name),
                      TString(u"string:")};
}

uint32_t ShowInExplorer(const TDirectory& folder, const TString& name) {
  TStringDeque bus = FileManagerBusCommand(folder, name);
  if (!bus.empty()) {
    const TString entry = folder.Path() + name;
    const TString dbusSend = FindExecutableInSearchPath(bus.front());
    if (!dbusSend.IsEmpty() && (FileExists(entry) || TDirectory(entry).Exists()) &&
        SessionBusOffersFileManager(dbusSend)) {
      bus.pop_front();
      if (const uint32_t processId = LaunchDesktopProgram(dbusSend, bus)) {
        return processId;
      }
    }
  }
  TStringDeque command = FileManagerCommand(folder, name);
  const TString opener = OpenerProgram();
  if (command.empty() || opener.IsEmpty()) {
    return 0;
  }
  command.pop_front();
  return LaunchDesktopProgram(opener, command);
}

TString FileManagerName() { return TString(u"Explorer"); }

// ---- web addresses

std::vector<TStringDeque> BrowserCommands(const TString& address, const TString& browserPath) {
  std::vector<TStringDeque> commands;
  if (MayBeTakenForAnOption(address)) {
    return commands;
  }
  if (!browserPath.IsEmpty()) {
    commands.push_back(TStringDeque{browserPath, address});
  }
  commands.push_back(TStringDeque{TString(u"xdg-open"), address});
  return commands;
}

uint32_t StartUrlOpener(const TString& address) {
  TString browser;
  DefaultBrowserPath(browser);
  for (TStringDeque command : BrowserCommands(address, browser)) {
    const TString program = FindExecutableInSearchPath(command.front());
    command.pop_front();
    const uint32_t processId = program.IsEmpty() ? 0 : LaunchDesktopProgram(program, command);
    if (processId != 0) {
      return processId;
    }
  }
  return 0;
}

bool OpenUrlInBrowser(const TString& address) { return StartUrlOpener(address) != 0; }

// ---- the keyboard layout

void SetKeyboardLayoutNameProvider(TKeyboardLayoutNameProvider provider) { gKeyboardLayoutNameProvider = provider; }

bool IsRightToLeftKeyboardLayout() {
  const TKeyboardLayoutNameProvider provider = gKeyboardLayoutNameProvider.load();
  TString name;
  return provider && provider(name) && IsRightToLeftKeyboardLayoutName(name);
}

bool IsRightToLeftKeyboardLayoutName(const TString& name) {
  return name.EndsWith(TString(u"040D")) || name.EndsWith(TString(u"0401"));
}

TString KeyboardLayoutIdentifier(const TString& xkbLayout) {
  if (xkbLayout == u"il") {
    return TString(u"0000040D");
  }
  if (xkbLayout == u"ara") {
    return TString(u"00000401");
  }
  return xkbLayout;
}

// ---- binary architectures

std::vector<TArchitectureSlice> BinaryArchitectures(const TString& path) {
  TFile file(path);
  if (!file.Open(TFile::kModeRead)) {
    return {};
  }
  TArchitectureSlice slice;
  slice.mSize = static_cast<int64_t>(file.Size());
  if (slice.mSize >= kElfHeaderBytes) {
    uint8_t header[kElfHeaderBytes];
    try {
      file.ReadExactly(header, sizeof(header));
      slice.mArchitecture = ElfArchitecture(header);
    } catch (const TReadableException&) {
      // A file that shrank meanwhile, or a read error: no architecture.
    }
  }
  file.Close();
  return {slice};
}
