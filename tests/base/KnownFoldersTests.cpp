/*
 * Each test builds a small file tree and environment in a sandbox, asks for a known folder, and
 * checks both the returned path and what happened on disk. The folder functions keep some answers
 * for the whole process, so the fixture forgets these before and after each test, and tests that
 * change the surroundings midway forget them again. The tests go from the settings folder and its
 * migration through the temporary folder and its clean-up to the library's resources and the
 * user's own folders. Some checks use real processes, real links and the test program's own file.
 */
#include "base/files/FolderChanges.h"
#include "base/files/Path.h"
#include "base/folders/KnownFolders.h"
#include "base/folders/TemporaryFolders.h"
#include "base/folders/UserSettings.h"
#include "base/instance/SystemGlobals.h"
#include "base/system/OperatingSystem.h"
#include "tests/base/EnvironmentSupport.h"
#include "tests/base/FileTestSupport.h"
#include "tests/base/ThreadSystemFixture.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <csignal>
#include <filesystem>

namespace {

std::string Pid() { return std::to_string(::getpid()); }

// A process id that no process has any more: a child that ended and was reaped.
int EndedProcessId() {
  const pid_t child = ::fork();
  if (child == 0) {
    ::_exit(0);
  }
  // Waiting for the child reaps it. Until then it would stay in the process table as a zombie and
  // its id would still count as taken.
  int status = 0;
  ::waitpid(child, &status, 0);
  return static_cast<int>(child);
}

// A child of this process, alive (blocked on a pipe) until the object goes.
class TLiveChild {
public:
  TLiveChild() {
    if (::pipe(mPipe) != 0) {
      ADD_FAILURE() << "no pipe";
      return;
    }
    // After the fork both processes hold both ends of the pipe. Each closes the end it does not
    // use; if the child kept its copy of the write end, its read would never see the end of the
    // file and it would never exit.
    mChild = ::fork();
    if (mChild == 0) {
      // Ends when the parent closes its end of the pipe.
      ::close(mPipe[1]);
      char byte;
      // Nothing is ever written, so the read blocks until the write end is closed and then returns
      // 0, which ends the loop. A negative result, such as an interrupted call, is tried again.
      while (::read(mPipe[0], &byte, 1) < 0) {
      }
      ::_exit(0);
    }
    ::close(mPipe[0]);
    mPipe[0] = -1;
  }
  // The write end is closed before the wait. The other way round, the parent would wait for a
  // child that is itself waiting for the pipe to close.
  ~TLiveChild() {
    ::close(mPipe[1]);
    int status = 0;
    ::waitpid(mChild, &status, 0);
  }
  // A copy would close the same descriptor and wait for the same child a second time.
  TLiveChild(const TLiveChild&) = delete;
  TLiveChild& operator=(const TLiveChild&) = delete;

private:
  int mPipe[2] = {-1, -1};
  pid_t mChild = -1;
};

std::vector<std::string> Names(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code ignored;
  // With an error code the iterator does not throw when the folder is missing, so such a folder
  // gives an empty list.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
    names.push_back(entry.path().filename().string());
  }
  // The iterator gives entries in no particular order, and the tests compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}

// A sandboxed home, configuration home and temporary folder, with the folder caches forgotten
// before and after, and system globals that record announced folders.
class FoldersTest : public ::testing::Test {
protected:
  // The members below are constructed before this runs, so the variables already point into the
  // sandbox when the next lookup fills the caches again.
  void SetUp() override { ForgetKnownFolderCaches(); }
  void TearDown() override { ForgetKnownFolderCaches(); }

  TDirectory Folder(const std::string& relative) const { return TDirectory(mSandbox.Path(relative)); }

  // Declared first because the initialisers below take their paths from it. Members are destroyed
  // in reverse order, so the sandbox also outlives the variables.
  TSandbox mSandbox;
  TScopedVariable mConfigHome{"XDG_CONFIG_HOME", mSandbox.Native("config").string()};
  TScopedVariable mTemporary{"TMPDIR", mSandbox.Native("tmp").string()};
  TFolderChangeRecorder mGlobals;
};

}  // namespace

// ---- the settings folder

TEST_F(FoldersTest, TheSettingsFolderIsTheVersionFolderInTheConfigurationHome) {
  EXPECT_EQ(UserSettingsDirectory(), Folder("config/Korvane Lumbo/V1.4.4/"));
  EXPECT_TRUE(mSandbox.Exists("config/Korvane Lumbo/V1.4.4"));
  mConfigHome.Set(mSandbox.Native("elsewhere").string());
  EXPECT_EQ(UserSettingsDirectory(), Folder("config/Korvane Lumbo/V1.4.4/")) << "cached for the process";
}

TEST_F(FoldersTest, TheConfigurationHomeIsAnAbsoluteXdgConfigHomeElseDotConfigAtHome) {
  const struct {
    const char* mValue;
    std::string mExpected;
  } cases[] = {
      {"/srv/settings", "/srv/settings/"},
      {nullptr, mSandbox.Native("home/.config/").string()},
      {"", mSandbox.Native("home/.config/").string()},
      {"relative/config", mSandbox.Native("home/.config/").string()},
  };
  for (const auto& c : cases) {
    // A null value unsets the variable. The caches are not forgotten between the cases, so this
    // lookup has to follow the variable each time.
    mConfigHome.Set(c.mValue);
    EXPECT_EQ(Utf8(UserConfigurationHomeDirectory().Path()), c.mExpected)
        << (c.mValue ? c.mValue : "(unset)");
  }
}

TEST_F(FoldersTest, AFreshVersionFolderGetsTheSettingsOfTheNewestOlderVersion) {
  // The running version is 1.4.4. In the first case V1.5.0 and V2.0.0 are newer and Temp is no
  // version, so V1.4.2 wins over V1.3.0. V1.4 ranks above V1.3.9, and V0.9.x above V0.8.5 despite
  // its last part. The leading letter may be small or absent. V1.4.4-beta is not taken as an older
  // version.
  const struct {
    std::vector<std::string> mVersions;
    std::string mChosen;  // empty: nothing migrated
  } cases[] = {
      {{"V1.3.0", "V1.4.2", "V1.5.0", "V2.0.0", "Temp"}, "V1.4.2"},
      {{"V1.5.0", "V2.0.0", "V1.4.4-beta"}, ""},
      {{"V1.4", "V1.3.9"}, "V1.4"},
      {{"v1.4.3", "V1.4.2"}, "v1.4.3"},
      {{"1.4.1", "V1.4.0"}, "1.4.1"},
      {{"V0.9.x", "V0.8.5"}, "V0.9.x"},
      {{"Temp", "Backups"}, ""},
  };
  int caseIndex = 0;
  for (const auto& c : cases) {
    // Every case gets its own configuration home, so that no folder of an earlier case can be
    // chosen, and the caches are forgotten so that the new home is looked up at all.
    const std::string home = "config" + std::to_string(caseIndex++);
    mConfigHome.Set(mSandbox.Native(home).string());
    ForgetKnownFolderCaches();
    for (const std::string& version : c.mVersions) {
      // Each Config.xml holds the name of its own version folder, so the content of the migrated
      // copy tells which folder it came from.
      mSandbox.WriteText(home + "/Korvane Lumbo/" + version + "/Config.xml", version);
    }
    // Called for its side effect: asking for the folder creates it and runs the migration.
    UserSettingsDirectory();
    const std::string migrated = home + "/Korvane Lumbo/V1.4.4/Config.xml";
    if (c.mChosen.empty()) {
      EXPECT_FALSE(mSandbox.Exists(migrated)) << home;
    } else {
      const std::vector<uint8_t> bytes = mSandbox.ReadBytes(migrated);
      EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.mChosen) << home;
    }
  }
}

TEST_F(FoldersTest, TheMigrationCopiesSettingsAndFoldersButNoCrashBackupsOrOtherFiles) {
  const std::string old = "config/Korvane Lumbo/V1.4.2/";
  // Letter case matters in this list. "Template Song.xkvs" is copied and "template.xkvs" is not;
  // "CrashBackups" and "CrashBackups 2024" stay behind while "crashbackups2" is copied like an
  // ordinary folder.
  for (const char* file : {"Config.xml", "Plugins.db", "Template Song.xkvs", "TemplateInstrument.xkvi",
                           "notes.txt", "Log.txt", "template.xkvs", "Presets/a.xkdp", "crashbackups2/b.xkvs",
                           "CrashBackups/c.xkvs", "CrashBackups 2024/d.xkvs"}) {
    mSandbox.WriteText(old + file, file);
  }
  UserSettingsDirectory();
  EXPECT_EQ(Names(mSandbox.Native("config/Korvane Lumbo/V1.4.4")),
            (std::vector<std::string>{"Config.xml", "Plugins.db", "Presets", "Template Song.xkvs",
                                      "TemplateInstrument.xkvi", "crashbackups2"}));
  EXPECT_TRUE(mSandbox.Exists("config/Korvane Lumbo/V1.4.4/Presets/a.xkdp"));
}

TEST_F(FoldersTest, AVersionFolderThatHoldsSettingsIsNeverOverwritten) {
  // One file of either kind, .xml or .db, is enough to mark the folder as in use.
  for (const char* existing : {"KeyBindings.xml", "Cache.db"}) {
    const std::string home = std::string("config-") + existing;
    mConfigHome.Set(mSandbox.Native(home).string());
    ForgetKnownFolderCaches();
    mSandbox.WriteText(home + "/Korvane Lumbo/V1.4.2/Config.xml", "old");
    mSandbox.WriteText(home + "/Korvane Lumbo/V1.4.2/Presets/a.xkdp", "old");
    mSandbox.WriteText(home + "/Korvane Lumbo/V1.4.4/" + existing, "mine");
    UserSettingsDirectory();
    // The existing file must be the sole entry: neither Config.xml nor Presets of the older
    // version may be added beside it.
    EXPECT_EQ(Names(mSandbox.Native(home + "/Korvane Lumbo/V1.4.4")), std::vector<std::string>{existing});
  }
}

// ---- the temporary folder

TEST_F(FoldersTest, TheTemporaryFolderIsPrivateStoredAndIgnored) {
  // The middle number is the index of the current global storage, 0 for the default one, and the
  // last is the process id.
  const std::string name = "Korvane Lumbo-0-" + Pid();
  EXPECT_EQ(Utf8(TemporaryFolderName()), name);
  const TDirectory temporary = TemporaryDirectory();
  EXPECT_EQ(temporary, Folder("tmp/" + name + "/"));
  struct stat status;
  ASSERT_EQ(::stat(mSandbox.Native("tmp/" + name).c_str(), &status), 0);
  // The mask drops the file type from the mode and keeps the permission and special bits, which
  // must be full access for the owner and none for others.
  EXPECT_EQ(status.st_mode & 07777, 0700u);
  EXPECT_EQ(TSystemGlobals::Instance()->mTemporaryFolderPath, temporary.Path());

  // Takes out whatever was recorded while the folder was made, so that the next Take shows the
  // three notifications below alone.
  mGlobals.Take();
  NotifyFolderChanged(TDirectory(temporary).Append(TString(u"undo/")));
  NotifyFolderChanged(temporary);
  NotifyFolderChanged(Folder("tmp/"));
  EXPECT_EQ(mGlobals.Take(), std::vector<std::string>{mSandbox.Native("tmp/").string()})
      << "changes inside the temporary folder are not announced";

  // Removed behind its back: made again.
  std::filesystem::remove_all(mSandbox.Native("tmp/" + name));
  EXPECT_EQ(TemporaryDirectory(), temporary);
  EXPECT_TRUE(mSandbox.Exists("tmp/" + name));
}

TEST_F(FoldersTest, EachInstanceOfTheProcessHasItsOwnTemporaryFolder) {
  const TDirectory first = TemporaryDirectory();
  // The fixture's globals are registered by now, so the new storage gets its own TSystemGlobals,
  // with its own stored temporary path.
  const int32_t index = CreateGlobalStorage();
  TDirectory second;
  {
    TGlobalStorageScope scope(index);
    second = TemporaryDirectory();
    EXPECT_EQ(TSystemGlobals::Instance()->mTemporaryFolderPath, second.Path());
  }
  // The path was copied into a variable outside the scope, so it can still be compared once the
  // storage is gone.
  DestroyGlobalStorage(index);
  EXPECT_EQ(second, Folder("tmp/Korvane Lumbo-" + std::to_string(index) + "-" + Pid() + "/"));
  EXPECT_NE(first, second);
}

TEST_F(FoldersTest, AnExistingTemporaryFolderIsTakenOnlyWhenItIsTheUsersOwnRealFolder) {
  const std::string name = "tmp/Korvane Lumbo-0-" + Pid();
  // The folder is already there under the expected name, owned by this user but readable by
  // others. It is accepted, and its mode goes from 0755 to 0700.
  mSandbox.MakeFolder(name);
  ::chmod(mSandbox.Native(name).c_str(), 0755);
  EXPECT_EQ(TemporaryDirectory(), Folder(name + "/"));
  struct stat status;
  ASSERT_EQ(::stat(mSandbox.Native(name).c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0700u) << "made private";

  // A link in its place (someone else's folder) is refused: the folder beside the library is
  // used instead.
  std::filesystem::remove(mSandbox.Native(name));
  mSandbox.MakeFolder("foreign");
  std::filesystem::create_directory_symlink(mSandbox.Native("foreign"), mSandbox.Native(name));
  // The stored path still names the folder that was just replaced by a link. Emptying it makes the
  // next call choose again.
  TSystemGlobals::Instance()->mTemporaryFolderPath.Clear();
  const TDirectory fallback = TDirectory(ModuleDirectory()).Append(TString(u"Temp"));
  // The fallback lies beside the test program and not in the sandbox, so nothing removes it
  // automatically. It is deleted at the end unless it was there before the test.
  const bool fallbackExisted = fallback.Exists();
  EXPECT_EQ(TemporaryDirectory(), fallback);
  EXPECT_TRUE(fallback.Exists());
  if (!fallbackExisted) {
    fallback.Remove();
  }
}

TEST_F(FoldersTest, TheSystemTemporaryFolderIsAnAbsoluteTmpdirElseTmp) {
  const struct {
    const char* mValue;
    const char* mExpected;
  } cases[] = {{"/var/tmp", "/var/tmp/"}, {nullptr, "/tmp/"}, {"", "/tmp/"}, {"relative", "/tmp/"}};
  // An empty or relative value counts as unset. In each case the result ends in a separator,
  // although the values have none.
  for (const auto& c : cases) {
    mTemporary.Set(c.mValue);
    EXPECT_EQ(Utf8(SystemTemporaryDirectory().Path()), c.mExpected) << (c.mValue ? c.mValue : "(unset)");
  }
}

TEST_F(FoldersTest, TheStartUpCleanUpRemovesOnlyFoldersOfEndedProcesses) {
  const std::string own = "Korvane Lumbo-0-" + Pid();
  const std::string ended = std::to_string(EndedProcessId());
  // The parent is a process that is certainly running and is not this one, so its folder must
  // survive.
  const std::string live = std::to_string(::getppid());
  const std::string ownOther = "Korvane Lumbo-3-" + Pid();
  const std::string endedFolder = "Korvane Lumbo-1-" + ended;
  const std::string endedFolder2 = "Korvane Lumbo-2-" + ended;
  const std::string liveFolder = "Korvane Lumbo-1-" + live;
  const std::string linked = "Korvane Lumbo-4-" + ended;
  // Names that come close to the pattern but miss it: text after the process id, no numbers, an
  // empty process id, and another prefix. Two of them even contain the ended process's id, so a
  // loose match would delete them.
  const std::vector<std::string> strangers = {"Korvane Lumbo-1-" + ended + "-x", "Korvane Lumbo-abc",
                                              "Korvane Lumbo-1-", "Other-1-" + ended};
  for (const std::string& folder : {ownOther, endedFolder, endedFolder2, liveFolder}) {
    mSandbox.WriteText("tmp/" + folder + "/undo/block", "data");
  }
  for (const std::string& folder : strangers) {
    mSandbox.MakeFolder("tmp/" + folder);
  }
  mSandbox.WriteText("target/keep", "data");
  // The name alone would qualify for removal, but the entry is a link. Both the link and the file
  // in its target have to stay, so the clean-up must not follow it.
  std::filesystem::create_directory_symlink(mSandbox.Native("target"), mSandbox.Native("tmp/" + linked));

  RemoveStaleTemporaryDirectories();

  // The test does not make the process's own folder itself, yet it is expected: it exists by the
  // time the clean-up has returned.
  std::vector<std::string> expected = {own, ownOther, liveFolder, linked};
  expected.insert(expected.end(), strangers.begin(), strangers.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Names(mSandbox.Native("tmp")), expected)
      << "the folders of process " << ended << " (ended) went, those of " << live << " (running) stay";
  EXPECT_TRUE(mSandbox.Exists("target/keep"));
}

TEST_F(FoldersTest, AnotherProcessRunningTheSameProgramIsFound) {
  // A process folder laid out like /proc.
  mSandbox.MakeFolder("proc/self");
  // The links point at programs that need not exist, since what counts is the path stored in the
  // link. "self" has no such link and is no process id.
  for (const auto& [pid, program] : std::vector<std::pair<std::string, std::string>>{
           {"100", "/usr/bin/host-program"}, {"200", "/opt/other"}, {"300", "/usr/bin/host-program-2"}}) {
    mSandbox.MakeFolder("proc/" + pid);
    std::filesystem::create_symlink(program, mSandbox.Native("proc/" + pid + "/exe"));
  }
  const TDirectory processes = Folder("proc/");
  // For process 100 the one host-program entry is itself, so the answer is false, while 400 sees
  // 100 as another process. The name must match as a whole: host-program-2 does not stand in for
  // host-program, nor the reverse. An empty name or an own id of 0 gives false.
  const struct {
    const char* mProgram;
    int mOwnProcessId;
    bool mExpected;
  } cases[] = {{"host-program", 100, false},
               {"host-program", 400, true},
               {"other", 100, true},
               {"host-program-2", 300, false},
               {"", 400, false},
               {"host-program", 0, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(IsProgramRunningInAnotherProcess(TString(c.mProgram), c.mOwnProcessId, processes), c.mExpected)
        << c.mProgram << " " << c.mOwnProcessId;
  }
  EXPECT_FALSE(IsProgramRunningInAnotherProcess(TString(u"host-program"), 400, Folder("no-proc/")));

  // A child of this process runs the same program file.
  TLiveChild child;
  // This asks the system's real process list. A forked child runs the same executable file, and it
  // stays alive until the end of this scope.
  EXPECT_TRUE(IsHostRunningInAnotherProcess());
}

TEST_F(FoldersTest, AFileNameIsValidWhenSuchAFileCanBeMadeInTheTemporaryFolder) {
  const TDirectory temporary = TemporaryDirectory();
  mSandbox.WriteText("tmp/Korvane Lumbo-0-" + Pid() + "/Keep.txt", "instance data");
  // The flag allows separators but no escape: "sub/name" passes with it and fails without, while
  // "../Keep.txt" and "sub/../../x" climb out of the folder and fail anyway. A backslash is
  // refused even with the flag, and "trailing/" names no file. Keep.txt exists already and is
  // still a valid name.
  const struct {
    const char16_t* mName;
    bool mAllowSubPaths;
    bool mValid;
  } cases[] = {
      {u"Song 1", false, true},      {u"Keep.txt", false, true}, {u"a?b", false, false},
      {u"", false, false},           {u"a\\b", true, false},     {u"sub/name", false, false},
      {u"sub/name", true, true},     {u"a/b/c.xml", true, true}, {u"../Keep.txt", true, false},
      {u"sub/../../x", true, false}, {u"..", false, false},      {u"trailing/", true, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsValidFileName(TString(c.mName), c.mAllowSubPaths), c.mValid) << Utf8(TString(c.mName));
    // Checked after every case. Names such as "a/b/c.xml" need folders on the way, and these must
    // be gone again too.
    EXPECT_EQ(Names(mSandbox.Native("tmp/Korvane Lumbo-0-" + Pid())), std::vector<std::string>{"Keep.txt"})
        << "nothing is left behind by " << Utf8(TString(c.mName));
  }
  const std::vector<uint8_t> kept = mSandbox.ReadBytes("tmp/Korvane Lumbo-0-" + Pid() + "/Keep.txt");
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "instance data")
      << "an existing file of the name is untouched";
}

// ---- the library and its resources

TEST(ModuleFoldersTest, TheTestProgramIsItsOwnModule) {
  char self[4096];
  // readlink writes no terminating zero. One byte is held back here so that the line below can add
  // it.
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof(self) - 1);
  ASSERT_GT(length, 0);
  self[length] = 0;
  EXPECT_EQ(Utf8(ModuleFilePath(true)), self) << "the layers are linked into the program";
  EXPECT_EQ(Utf8(ModuleFilePath(false)), self);
  EXPECT_EQ(ModuleDirectory(), ExtractDirectory(TString(self, TString::kEncodingUtf8)));
  EXPECT_NE(OwnModuleHandle(), nullptr);
  EXPECT_EQ(ModuleHandle(), OwnModuleHandle()) << "stored by the load initialisers";
  ASSERT_EQ(ApplicationDirectories().size(), 1u);
  EXPECT_EQ(ApplicationDirectories()[0], ModuleDirectory());
}

TEST_F(FoldersTest, TheResourceFolderIsFoundBesideTheLibraryOrInItsBundle) {
  // The cases differ in what lies near the library. A .vst3 or .VST bundle leads to
  // Contents/Resources, whatever the case of the extension. A Lumbo.res folder beside the library
  // wins over the bundle. "Plain" is no bundle, so its Contents/Resources is ignored: a Resources
  // folder beside the library is taken, and without one the library's own folder.
  const struct {
    std::vector<std::string> mFolders;  // made below the case's root
    std::string mLibrary;               // relative to the root
    std::string mExpected;
  } cases[] = {
      {{"Lumbo.vst3/Contents/x86_64-linux", "Lumbo.vst3/Contents/Resources"},
       "Lumbo.vst3/Contents/x86_64-linux/Lumbo.so",
       "Lumbo.vst3/Contents/Resources/"},
      {{"LUMBO.VST/Contents/x86_64-linux", "LUMBO.VST/Contents/Resources"},
       "LUMBO.VST/Contents/x86_64-linux/Lumbo.so",
       "LUMBO.VST/Contents/Resources/"},
      {{"Lumbo.vst3/Contents/x86_64-linux/Lumbo.res", "Lumbo.vst3/Contents/Resources"},
       "Lumbo.vst3/Contents/x86_64-linux/Lumbo.so",
       "Lumbo.vst3/Contents/x86_64-linux/Lumbo.res/"},
      {{"Plain/Contents/x86_64-linux/Resources", "Plain/Contents/Resources"},
       "Plain/Contents/x86_64-linux/Lumbo.so",
       "Plain/Contents/x86_64-linux/Resources/"},
      {{"Plain/Contents/x86_64-linux", "Plain/Contents/Resources"},
       "Plain/Contents/x86_64-linux/Lumbo.so",
       "Plain/Contents/x86_64-linux/"},
  };
  int caseIndex = 0;
  for (const auto& c : cases) {
    const std::string root = "case" + std::to_string(caseIndex++) + "/";
    for (const std::string& folder : c.mFolders) {
      mSandbox.MakeFolder(root + folder);
    }
    const TString library = mSandbox.Path(root + c.mLibrary);
    EXPECT_EQ(FindResourceBaseDirectory(ExtractDirectory(library), library), Folder(root + c.mExpected))
        << root;
  }
}

TEST_F(FoldersTest, TheResourceFolderIsLoggedOnceAndCanBeReplacedForTests) {
  // The recorder has to exist before the first call, since that is the one that logs. SetUp forgot
  // the cached folder, so the call below counts as the first even after other tests.
  TLogRecorder log;
  const TDirectory found = ResourceBaseDirectory();
  EXPECT_EQ(found, FindResourceBaseDirectory(ModuleDirectory(), ModuleFilePath(true)));
  EXPECT_EQ(ResourceBaseDirectory(), found);
  const TLogRecorder::TEntries expected = {
      {u"System", u"Using '" + std::u16string(found.Path().Chars()) + u"' as resource base directory..."}};
  EXPECT_EQ(log.Recorded(), expected) << "logged on the first call only";

  // Set after the folder was found and cached, so the variable must take precedence over the
  // cache.
  TScopedVariable resources(kResourceDirectoryVariable, mSandbox.Native("resources").string());
  EXPECT_EQ(ResourceBaseDirectory(), Folder("resources/"));
}

// ---- the user's folders

TEST_F(FoldersTest, DesktopAndDocumentsComeFromTheXdgUserDirectories) {
  EXPECT_EQ(HomeDirectory(), Folder("home/"));
  EXPECT_EQ(DesktopDirectory(), Folder("home/Desktop/")) << "without user-dirs.dirs";
  EXPECT_EQ(DocumentsDirectory(), Folder("home/Documents/"));
  ASSERT_EQ(UserHomeDirectories().size(), 1u);
  EXPECT_EQ(UserHomeDirectories()[0], Folder("home/"));

  // The lookups above ran without the file. Without forgetting them, the entries written below
  // would not be seen.
  ForgetKnownFolderCaches();
  mSandbox.WriteText("config/user-dirs.dirs",
                     "# written by xdg-user-dirs-update\n"
                     "XDG_DESKTOP_DIR=\"/srv/desk\"\n"
                     "#XDG_DOCUMENTS_DIR=\"$HOME/Commented\"\n"
                     "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n"
                     "XDG_MUSIC_DIR=\"relative/music\"\n");
  // An absolute entry is taken as it stands, and in "$HOME/Papers" the variable is replaced by the
  // sandbox home. The commented line must not win, although it comes before the real one.
  EXPECT_EQ(DesktopDirectory(), TDirectory(TString(u"/srv/desk/")));
  EXPECT_EQ(DocumentsDirectory(), Folder("home/Papers/"));
  EXPECT_TRUE(XdgUserDirectory("MUSIC").IsEmpty()) << "a relative entry names no folder";
  EXPECT_TRUE(XdgUserDirectory("VIDEOS").IsEmpty());
}

TEST_F(FoldersTest, WithoutHomeVariableTheAccountsHomeFolderServes) {
  // A null value unsets HOME, which leaves the user's entry in the account database as the source.
  TScopedVariable home("HOME", nullptr);
  const passwd* account = ::getpwuid(::getuid());
  ASSERT_NE(account, nullptr);
  EXPECT_EQ(HomeDirectory(), TDirectory(TString(account->pw_dir, TString::kEncodingUtf8)));
}

TEST_F(FoldersTest, PluginFoldersComeFromTheVariablesThenTheStandardFolders) {
  // The value has five parts: a, a relative path, an empty one, b, and a again. The relative and
  // empty parts are dropped and the repeated a is kept once at its first place, so a and b come
  // before the standard folders. None of them has to exist to be listed.
  TScopedVariable vst("VST_PATH", mSandbox.Native("a").string() + ":relative::" +
                                      mSandbox.Native("b").string() + ":" + mSandbox.Native("a").string());
  TScopedVariable vst3("VST3_PATH", nullptr);
  const std::vector<TDirectory> expectedVst = {Folder("a/"), Folder("b/"), Folder("home/.vst/"),
                                               TDirectory(TString(u"/usr/lib/vst/")),
                                               TDirectory(TString(u"/usr/local/lib/vst/"))};
  EXPECT_EQ(VstPluginSearchDirectories(), expectedVst);
  const std::vector<TDirectory> expectedVst3 = {Folder("home/.vst3/"), TDirectory(TString(u"/usr/lib/vst3/")),
                                                TDirectory(TString(u"/usr/local/lib/vst3/"))};
  EXPECT_EQ(Vst3PluginSearchDirectories(), expectedVst3);

  // A system-wide folder would be the first existing one, and the empty result expected below
  // could not occur.
  if (std::filesystem::exists("/usr/lib/vst") || std::filesystem::exists("/usr/local/lib/vst")) {
    GTEST_SKIP() << "this machine has system-wide VST folders";
  }
  // An empty answer must not be cached, or the folder made on the next line would never be found.
  EXPECT_TRUE(RegistryVstPluginsDirectory().IsEmpty()) << "no folder exists";
  mSandbox.MakeFolder("b");
  EXPECT_EQ(RegistryVstPluginsDirectory(), Folder("b/")) << "asked again, the first existing folder";
  std::filesystem::remove(mSandbox.Native("b"));
  EXPECT_EQ(RegistryVstPluginsDirectory(), Folder("b/")) << "cached once found";
}
