#include "base/desktop/Shell.h"
#include "base/folders/KnownFolders.h"
#include "base/process/ChildProcess.h"
#include "tests/base/ProcessTestSupport.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <sstream>
#include <string>
#include <vector>

using namespace ProcessTestSupport;

namespace {

// Waits until the started program has ended, so that its record is complete.
void WaitForRun(uint32_t processId) {
  // Zero means that nothing was started. ASSERT leaves only this helper, so the calling test goes
  // on after a failure.
  ASSERT_NE(processId, 0u);
  TWatchedProcess watched(static_cast<pid_t>(processId));
  // A program that is gone already (and reaped) cannot be opened any more: it ended.
  if (watched.IsValid()) {
    ASSERT_TRUE(watched.Ends());
  }
}

// A sandbox whose search path holds only the stand-ins, with no browser configured.
class DesktopProgramsTest : public ::testing::Test {
protected:
  // The members below are constructed before SetUp runs, so the variables already point into the
  // sandbox when the caches are dropped. Lookups from here on read the sandbox's folders.
  void SetUp() override { ForgetKnownFolderCaches(); }
  void TearDown() override { ForgetKnownFolderCaches(); }

  // Must stay the first member: the variables and the programs below are built from it, and being
  // destroyed in reverse order they are gone before it.
  TSandbox mSandbox;
  TScopedVariable mConfigHome{"XDG_CONFIG_HOME", mSandbox.Native("config").string()};
  TScopedVariable mConfigDirs{"XDG_CONFIG_DIRS", mSandbox.Native("etc-xdg").string()};
  TScopedVariable mDataDirs{"XDG_DATA_DIRS", mSandbox.Native("share").string()};
  TFakeDesktopPrograms mPrograms{mSandbox};
  TFolderChangeRecorder mGlobals;
};

// The three header values that the cases vary. In ELF, class 1 is 32 bits and 2 is 64 bits, and
// byte order 1 is little-endian and 2 is big-endian.
struct TElfHeader {
  uint8_t mClass;
  uint8_t mByteOrder;
  uint16_t mMachine;
};

// An ELF header of 64 bytes, then the rest of a file of `size` bytes.
std::vector<uint8_t> ElfFile(const TElfHeader& header, std::size_t size) {
  // Bytes not written below stay zero. The size has to be at least 24, since the version can reach
  // byte 23; the smallest size used is 63.
  std::vector<uint8_t> bytes(size, 0);
  const uint8_t identification[] = {0x7f, 'E', 'L', 'F', header.mClass, header.mByteOrder, 1};
  std::copy(std::begin(identification), std::end(identification), bytes.begin());
  const bool bigEndian = header.mByteOrder == 2;
  // e_type ET_DYN, e_machine, e_version 1.
  const uint16_t type = 3;
  // The type takes two bytes: 3, 0 in little-endian order and 0, 3 in big-endian order.
  bytes[16] = bigEndian ? 0 : type;
  bytes[17] = bigEndian ? type : 0;
  // The same for the machine: 62 is 0x3E, written as 3E 00 or, in big-endian order, as 00 3E.
  bytes[18] = static_cast<uint8_t>(bigEndian ? header.mMachine >> 8 : header.mMachine & 0xff);
  bytes[19] = static_cast<uint8_t>(bigEndian ? header.mMachine & 0xff : header.mMachine >> 8);
  // The version is a four-byte 1 at bytes 20 to 23, so its only set byte comes first or last,
  // depending on the byte order.
  bytes[bigEndian ? 23 : 20] = 1;
  return bytes;
}

// The "Class:" and "Machine:" values that readelf -h prints for the file.
std::pair<std::string, std::string> ReadelfClassAndMachine(const TString& readelf, const std::string& path) {
  std::string output;
  // The outcome of the run is not looked at. If readelf prints neither line, both strings stay
  // empty, which ArchitectureOfReadelf maps to unknown.
  RunChildProcess(readelf, TStringDeque{TString(u"-h"), TString(path.c_str(), TString::kEncodingUtf8)}, output);
  std::pair<std::string, std::string> found;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t colon = line.find(':');
    const std::size_t keyStart = line.find_first_not_of(' ');
    // In a line without a colon, colon + 1 wraps round to 0. That is well defined for an unsigned
    // type, and the next check drops the line.
    const std::size_t valueStart = line.find_first_not_of(' ', colon + 1);
    // Also drops lines with nothing before or after the colon, such as a heading. For "  Class:
    // ELF64" the key starts at 2 and the colon is at 7, which gives "Class" and "ELF64".
    if (colon == std::string::npos || keyStart >= colon || valueStart == std::string::npos) {
      continue;
    }
    const std::string key = line.substr(keyStart, colon - keyStart);
    const std::string value = line.substr(valueStart);
    if (key == "Class") {
      found.first = value;
    } else if (key == "Machine") {
      found.second = value;
    }
  }
  return found;
}

// What readelf's answer means in our terms.
int32_t ArchitectureOfReadelf(const std::pair<std::string, std::string>& classAndMachine) {
  // Class and machine must both fit. A 32-bit file for the x86-64 machine matches neither pair and
  // counts as unknown.
  if (classAndMachine.first == "ELF64" && classAndMachine.second == "Advanced Micro Devices X86-64") {
    return kArchitectureX86_64;
  }
  if (classAndMachine.first == "ELF32" && classAndMachine.second == "Intel 80386") {
    return kArchitectureX86;
  }
  return kArchitectureUnknown;
}

}  // namespace

// ---- the main window

TEST(MainWindowTest, TheHandleIsKeptInTheInstancesSystemGlobals) {
  EXPECT_EQ(MainWindowHandle(), 0u) << "no instance";
  SetMainWindowHandle(7);
  // The 7 was dropped, as there was no instance to keep it in.
  EXPECT_EQ(MainWindowHandle(), 0u);
  {
    TFolderChangeRecorder globals;
    // The new instance starts at zero, so the earlier 7 was not kept elsewhere either.
    EXPECT_EQ(MainWindowHandle(), 0u);
    SetMainWindowHandle(0x4200007);
    EXPECT_EQ(MainWindowHandle(), 0x4200007u);
    EXPECT_EQ(TSystemGlobals::Instance()->mMainWindow, 0x4200007u);
    SetMainWindowHandle(0);
    EXPECT_EQ(MainWindowHandle(), 0u);
  }
}

// ---- the file manager

TEST_F(DesktopProgramsTest, TheFileManagerOpensTheFolderWhetherOrNotANameIsGiven) {
  mSandbox.WriteText("S/kick.wav", "");
  const TDirectory folder(mSandbox.Path("S/"));
  // The same command is expected for a present, a missing and an empty name, because xdg-open is
  // given only the folder.
  const std::vector<std::string> expected = {"xdg-open", Utf8(folder.Path())};
  EXPECT_EQ(Texts(FileManagerCommand(folder, TString(u"kick.wav"))), expected);
  EXPECT_EQ(Texts(FileManagerCommand(folder, TString(u"missing.wav"))), expected);
  EXPECT_EQ(Texts(FileManagerCommand(folder, TString())), expected);
  EXPECT_TRUE(FileManagerCommand(TDirectory(), TString()).empty());
  // A path that begins with a dash would reach the program as an option, so no command is made.
  EXPECT_TRUE(FileManagerCommand(TDirectory(TString(u"-rf/")), TString()).empty()) << "no option";
  EXPECT_EQ(FileManagerName(), TString(u"Explorer"));

  EXPECT_EQ(ShowInExplorer(folder, TString(u"kick.wav")), 0u) << "no xdg-open on the search path";
  mPrograms.Install("xdg-open");
  const TDirectory spaced(mSandbox.Path("My Samples/"));
  // The program runs on its own after the call returns. Reading the runs without waiting could
  // miss its record.
  WaitForRun(ShowInExplorer(spaced, TString(u"kick.wav")));
  EXPECT_EQ(mPrograms.Runs(), std::vector<TRecordedRun>{{Utf8(spaced.Path())}}) << "the path is one argument";
}

// What dbus-send --print-reply writes for the bus's ListNames (as a session bus answered it),
// with the file manager's name among the names or not.
std::string BusNamesReply(bool withFileManager) {
  return std::string("method return time=1798818236.542461 sender=org.freedesktop.DBus -> destination=:1.0 "
                     "serial=3 reply_serial=2\n   array [\n      string \"org.freedesktop.DBus\"\n") +
         (withFileManager ? "      string \"org.freedesktop.FileManager1\"\n" : "") +
         "      string \":1.0\"\n   ]\n";
}

TEST_F(DesktopProgramsTest, TheFileManagerOnTheSessionBusSelectsTheEntryAndXdgOpenOpensTheFolderElse) {
  mSandbox.WriteText("My Samples, Old/kick ä.wav", "");
  const TDirectory folder(mSandbox.Path("My Samples, Old/"));
  // Blanks become %20, the comma %2C and the two UTF-8 bytes of ä %C3%A4. The sandbox's own path
  // is inserted as it is, which holds as long as nothing in it needs encoding.
  const std::string uri = "file://" + Utf8(mSandbox.Path("")) + "My%20Samples%2C%20Old/kick%20%C3%A4.wav";
  EXPECT_EQ(Texts(FileManagerBusCommand(folder, TString(u"kick ä.wav"))),
            (std::vector<std::string>{"dbus-send", "--session", "--type=method_call",
                                      "--dest=org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                      "org.freedesktop.FileManager1.ShowItems", "array:string:" + uri, "string:"}))
      << "one URI, its comma encoded so that dbus-send's array keeps it whole";
  // Without a name there is nothing to select, and a folder that looks like an option is refused
  // here too.
  EXPECT_TRUE(FileManagerBusCommand(folder, TString()).empty());
  EXPECT_TRUE(FileManagerBusCommand(TDirectory(TString(u"-rf/")), TString(u"a")).empty());

  mPrograms.Install("dbus-send");
  mPrograms.Install("xdg-open");
  const std::vector<std::string> listNames = {"--session", "--print-reply", "--reply-timeout=500",
                                              "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                                              "org.freedesktop.DBus.ListNames"};
  std::vector<std::string> listActivatable = listNames;
  // The second question differs from the first only in the method: which names the bus could
  // start, not which are running.
  listActivatable.back() = "org.freedesktop.DBus.ListActivatableNames";
  const TRecordedRun showItems = {"--session", "--type=method_call", "--dest=org.freedesktop.FileManager1",
                                  "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1.ShowItems",
                                  "array:string:" + uri, "string:"};
  const TRecordedRun opensFolder = {Utf8(folder.Path())};
  // The runs of the five shows below, in order, with the bus's answers: the file manager
  // running; started on demand only; absent; the bus unreachable; no name given.
  mPrograms.Answer({BusNamesReply(true), "", BusNamesReply(false), BusNamesReply(true), "", BusNamesReply(false),
                    BusNamesReply(false), "", "", "", ""},
                   "0,0,0,0,0,0,0,0,1,1,0,0");
  // Answers and exit codes are used up per program run, not per show. The shows take 2, 3, 3, 3
  // and 1 runs, twelve in all. In the fourth show, runs 9 and 10 exit with 1 and print nothing,
  // which stands for the unreachable bus; the show then falls back to xdg-open.
  const std::vector<TString> names = {TString(u"kick ä.wav"), TString(u"kick ä.wav"), TString(u"kick ä.wav"),
                                      TString(u"kick ä.wav"), TString()};
  // Waiting after each show keeps the runs in order, so that a program gets the answer meant for
  // it.
  for (const TString& name : names) {
    WaitForRun(ShowInExplorer(folder, name));
  }
  EXPECT_EQ(mPrograms.Runs(),
            (std::vector<TRecordedRun>{listNames, showItems, listNames, listActivatable, showItems, listNames,
                                       listActivatable, opensFolder, listNames, listActivatable, opensFolder,
                                       opensFolder}));

  // A name of nothing there opens the folder without asking the bus.
  const std::size_t before = mPrograms.Runs().size();
  WaitForRun(ShowInExplorer(folder, TString(u"gone.wav")));
  const std::vector<TRecordedRun> runs = mPrograms.Runs();
  // Compares only the runs added since the count was taken. One run, the opened folder, shows that
  // the bus was not asked.
  EXPECT_EQ(std::vector<TRecordedRun>(runs.begin() + std::ptrdiff_t(before), runs.end()),
            std::vector<TRecordedRun>{opensFolder});
}

// ---- web addresses

TEST_F(DesktopProgramsTest, AnAddressIsOneArgumentForTheBrowserAndThenForXdgOpen) {
  const TString address(u"/home/me/My Docs/Manual.pdf");
  const std::vector<std::vector<std::string>> both = {{"/usr/bin/firefox", "/home/me/My Docs/Manual.pdf"},
                                                      {"xdg-open", "/home/me/My Docs/Manual.pdf"}};
  std::vector<std::vector<std::string>> commands;
  // The order counts: the known browser comes first and xdg-open is the fallback.
  for (const TStringDeque& command : BrowserCommands(address, TString(u"/usr/bin/firefox"))) {
    commands.push_back(Texts(command));
  }
  EXPECT_EQ(commands, both);
  EXPECT_EQ(BrowserCommands(address, TString()).size(), 1u) << "no browser known";
  // An address that starts with a dash, or an empty one, yields no command at all, not even the
  // fallback.
  EXPECT_TRUE(BrowserCommands(TString(u"--version"), TString(u"/usr/bin/firefox")).empty());
  EXPECT_TRUE(BrowserCommands(TString(), TString(u"/usr/bin/firefox")).empty());
}

TEST_F(DesktopProgramsTest, AddressesOpenInTheDefaultBrowserElseThroughXdgOpen) {
  // A shell would split this address at the blank and run the command substitutions. The recorded
  // run has to show it unchanged as a single argument.
  const TString address(u"https://example.org/a page?x=$(id)&y=`id`");
  EXPECT_FALSE(OpenUrlInBrowser(address)) << "neither program exists";

  mPrograms.Install("xdg-open");
  WaitForRun(StartUrlOpener(address));
  EXPECT_EQ(mPrograms.Runs(), std::vector<TRecordedRun>{{Utf8(address)}});

  mPrograms.Install("fake-browser");
  // The lookup takes two steps: this list names the desktop file for the scheme, and that file's
  // Exec line names the program. The %u there marks the place of the address and must not reach
  // the program itself.
  mSandbox.WriteText("config/mimeapps.list", "[Default Applications]\nx-scheme-handler/http=fake.desktop\n");
  mSandbox.WriteText("share/applications/fake.desktop",
                     "[Desktop Entry]\nExec=" + mPrograms.ProgramPath("fake-browser") + " %u\n");
  WaitForRun(StartUrlOpener(address));
  EXPECT_EQ(mPrograms.Runs().size(), 2u);
  EXPECT_EQ(mPrograms.Runs().back(), TRecordedRun{Utf8(address)});

  EXPECT_FALSE(OpenUrlInBrowser(TString(u"-new-window"))) << "never an option";
  // Still two runs, so the refused address started nothing.
  EXPECT_EQ(mPrograms.Runs().size(), 2u);
}

// ---- the keyboard layout

namespace {

// What the provider below reports. It is a global because the provider is a plain function without
// state of its own; null makes the provider fail.
const char16_t* gLayoutName = nullptr;
bool FixedLayoutName(TString& name) {
  if (!gLayoutName) {
    return false;
  }
  name = TString(gLayoutName);
  return true;
}

}  // namespace

TEST(KeyboardLayoutTest, HebrewAndArabicLayoutsWriteRightToLeft) {
  EXPECT_FALSE(IsRightToLeftKeyboardLayout()) << "no provider";
  SetKeyboardLayoutNameProvider(&FixedLayoutName);
  struct TCase {
    const char16_t* mName;
    bool mRightToLeft;
  };
  // The name has to match exactly: the lower-case "0000040d" and the short "0401 " do not count.
  // The null case stands for a provider that cannot tell the name.
  const TCase cases[] = {{u"0000040D", true}, {u"00000401", true}, {u"00000409", false},
                         {u"0000040d", false}, {u"0401 ", false},  {nullptr, false}};
  for (const TCase& c : cases) {
    gLayoutName = c.mName;
    EXPECT_EQ(IsRightToLeftKeyboardLayout(), c.mRightToLeft) << (c.mName ? Utf8(TString(c.mName)) : "(none)");
  }
  SetKeyboardLayoutNameProvider(nullptr);
  // This name was right-to-left a moment ago, so a false result shows that the provider is really
  // no longer asked.
  gLayoutName = u"0000040D";
  EXPECT_FALSE(IsRightToLeftKeyboardLayout());

  EXPECT_EQ(KeyboardLayoutIdentifier(TString(u"il")), TString(u"0000040D"));
  EXPECT_EQ(KeyboardLayoutIdentifier(TString(u"ara")), TString(u"00000401"));
  // A name without a known identifier comes back unchanged, and the right-to-left check then
  // simply does not match it.
  EXPECT_EQ(KeyboardLayoutIdentifier(TString(u"us")), TString(u"us"));
  EXPECT_TRUE(IsRightToLeftKeyboardLayoutName(KeyboardLayoutIdentifier(TString(u"il"))));
  EXPECT_FALSE(IsRightToLeftKeyboardLayoutName(KeyboardLayoutIdentifier(TString(u"de"))));
}

// ---- binary architectures

TEST(BinaryArchitectureTest, ThePluginLibraryAndTheProgramsAgreeWithReadelf) {
  const TString readelf = FindExecutableInSearchPath(TString(u"readelf"));
  if (readelf.IsEmpty()) {
    GTEST_SKIP() << "readelf is not installed";
  }
  // The running module and the helper program are always examined, the plugin library only if the
  // build defines its path.
  std::vector<std::string> paths = {Utf8(ModuleFilePath(false)), HelperNativePath()};
#ifdef LUMBO_PLUGIN_LIBRARY
  paths.push_back(LUMBO_PLUGIN_LIBRARY);
#endif
  for (const std::string& path : paths) {
    const std::vector<TArchitectureSlice> slices = BinaryArchitectures(TString(path.c_str(), TString::kEncodingUtf8));
    // ASSERT, because the checks below read the first slice. An ELF file gives a single slice that
    // spans the whole file.
    ASSERT_EQ(slices.size(), 1u) << path;
    EXPECT_EQ(slices[0].mArchitecture, ArchitectureOfReadelf(ReadelfClassAndMachine(readelf, path))) << path;
    // Agreement alone would also hold if both sides said unknown. This line demands x86-64, so the
    // test expects a build for that machine.
    EXPECT_EQ(slices[0].mArchitecture, kArchitectureX86_64) << path;
    EXPECT_EQ(slices[0].mOffset, 0);
    EXPECT_EQ(slices[0].mSize, static_cast<int64_t>(std::filesystem::file_size(path)));
  }
}

TEST(BinaryArchitectureTest, TheElfHeaderDecides) {
  const TString readelf = FindExecutableInSearchPath(TString(u"readelf"));
  TSandbox sandbox;
  struct TCase {
    const char* mName;
    std::vector<uint8_t> mBytes;
    int32_t mArchitecture;
  };
  // The sizes probe the limit of the 64-byte header: 64 bytes are enough, while 63 are unknown
  // despite a valid start. The machine decides together with the class, so 62 with class 1 is
  // unknown, and either byte order is read.
  const TCase cases[] = {
      {"x86.so", ElfFile({1, 1, 3}, 4096), kArchitectureX86},
      {"x86_64.so", ElfFile({2, 1, 62}, 200), kArchitectureX86_64},
      {"x86_64-big-endian.so", ElfFile({2, 2, 62}, 64), kArchitectureX86_64},
      {"arm64.so", ElfFile({2, 1, 183}, 128), kArchitectureUnknown},
      {"x32.so", ElfFile({1, 1, 62}, 128), kArchitectureUnknown},
      {"short.so", ElfFile({2, 1, 62}, 63), kArchitectureUnknown},
      {"plugin.dll", std::vector<uint8_t>{'M', 'Z', 0x90, 0}, kArchitectureUnknown},
      {"notes.txt", std::vector<uint8_t>(100, 'a'), kArchitectureUnknown},
      {"empty", std::vector<uint8_t>(), kArchitectureUnknown},
  };
  for (const TCase& c : cases) {
    sandbox.WriteBytes(c.mName, c.mBytes);
    const std::vector<TArchitectureSlice> slices = BinaryArchitectures(sandbox.Path(c.mName));
    ASSERT_EQ(slices.size(), 1u) << c.mName;
    EXPECT_EQ(slices[0].mArchitecture, c.mArchitecture) << c.mName;
    EXPECT_EQ(slices[0].mOffset, 0) << c.mName;
    EXPECT_EQ(slices[0].mSize, static_cast<int64_t>(c.mBytes.size())) << c.mName;
    // The table holds even without readelf; the comparison is an extra check. Files shorter than a
    // full header are left out of it.
    if (!readelf.IsEmpty() && c.mBytes.size() >= 64) {
      EXPECT_EQ(c.mArchitecture, ArchitectureOfReadelf(ReadelfClassAndMachine(readelf, sandbox.Native(c.mName))))
          << c.mName;
    }
  }
  // A missing file gives no slices, whereas the empty file above gives one unknown slice of size
  // 0.
  EXPECT_TRUE(BinaryArchitectures(sandbox.Path("missing.so")).empty());
}
