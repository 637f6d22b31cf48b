// Content libraries: the manifest's rules, the check of a bundle, installing (with its message,
// replacement, cancel and failures that keep the installed version), the scan and the preset
// folders of the installed libraries.

#include "base/files/FolderChanges.h"
#include "base/log/Log.h"
#include "base/threads/ThreadManager.h"
#include "formats/zip/ZipArchive.h"
#include "model/devices/PresetLibraries.h"
#include "model/devices/ContentLibraries.h"
#include "tests/model/PresetTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <thread>

namespace {

// The log observer is a plain function without a context argument, so it finds the fixture's lines
// through this pointer. It is null outside a running test, and entries are then dropped.
std::vector<std::string>* sLibraryLogLines = nullptr;

void RecordLibraryLogEntry(const TString& category, const TString& text) {
  // Other categories are ignored, so unrelated log output cannot disturb the exact comparison of
  // lines.
  if (sLibraryLogLines && PresetUtf8(category) == "Content Libraries") {
    sLibraryLogLines->push_back(PresetUtf8(text));
  }
}

// The texts go into the XML unescaped, so callers must not pass characters such as '<' or '&'. The
// id has no default because the tests choose it to match or break the manifest rules.
std::string ManifestXml(const std::string& id, const std::string& name = "Drums", const std::string& version = "1.5") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KorvaneContentLibrary>\n  <Id>" + id + "</Id>\n  <Name>" +
         name + "</Name>\n  <Author>Someone</Author>\n  <Version>" + version +
         "</Version>\n  <Description></Description>\n</KorvaneContentLibrary>\n";
}

// Context of ObserveInstallFolderChange. It must outlive its registration as a listener, and
// mState must be set before the first matching change, because the callback reads it without a
// null check.
struct TInstallObservation {
  // Paths without this text are ignored. The default matches the temporary folder an installation
  // unpacks into; a test can narrow it to a folder name that occurs in one bundle.
  std::string mStagingMarker = "_TmpPath-";
  // Empty means that the observer just records progress and does not cancel.
  std::string mCancelWhenPathHolds;
  TContentLibraryInstallState* mState = nullptr;
  std::vector<float> mProgress;
};

// Runs while an installation writes its files. It notes the progress reached so far and can ask
// for a cancel from inside the installation, which gives the tests a fixed point in the work
// without timing or sleeps.
void ObserveInstallFolderChange(void* context, const TString& folder) {
  auto* observation = static_cast<TInstallObservation*>(context);
  const std::string path = PresetUtf8(folder);
  if (path.find(observation->mStagingMarker) == std::string::npos) {
    return;
  }
  const float progress = observation->mState->mProgress.load();
  // Equal neighbours are stored once, since several folder changes can arrive at the same
  // progress. The exact comparison in the progress test depends on this.
  if (observation->mProgress.empty() || observation->mProgress.back() != progress) {
    observation->mProgress.push_back(progress);
  }
  if (!observation->mCancelWhenPathHolds.empty() && path.find(observation->mCancelWhenPathHolds) != std::string::npos) {
    // This only raises the flag. The installation stops when it next looks at it, so the entry
    // being written may still be finished.
    observation->mState->mCancel.store(true);
  }
}

}  // namespace

class ContentLibrariesTest : public PresetTest {
protected:
  void SetUp() override {
    PresetTest::SetUp();
    // Both paths must point into the sandbox before the scan below, or it would read the folders
    // configured before. The log observer is set before the scan too, so that scan's lines are
    // already in mLogLines when a test begins.
    SetConfiguredInstalledLibrariesPath(SandboxFolder("Installed/"));
    SetConfiguredUserLibraryPath(SandboxFolder("User/"));
    sLibraryLogLines = &mLogLines;
    SetLogEntryObserver(&RecordLibraryLogEntry);
    ScanInstalledContentLibraries();
  }
  void TearDown() override {
    // The observer goes first, so that later log entries cannot reach mLogLines while the fixture
    // is being taken down. The scanned libraries are released and the paths cleared before the
    // base fixture ends.
    SetLogEntryObserver(nullptr);
    sLibraryLogLines = nullptr;
    ReleaseInstalledContentLibraries();
    SetConfiguredInstalledLibrariesPath(TDirectory());
    SetConfiguredUserLibraryPath(TDirectory());
    PresetTest::TearDown();
  }

  // A bundle made with the zip tool from a folder of the sandbox holding the files.
  std::string ZippedBundle(const std::string& name, const std::vector<std::pair<std::string, std::string>>& files) {
    // Each bundle has a source folder named after it, so files of two bundles in one test do not
    // mix.
    const std::string source = "bundle-source-" + name + "/";
    for (const auto& [relative, content] : files) {
      WriteFileQuietly(source + relative, content);
    }
    const std::string bundle = SandboxPath(name);
    // Changing into the source folder stores names relative to it, which puts manifest.xml at the
    // root of the archive. The single quotes allow spaces in the sandbox path, but not a single
    // quote. The zip tool adds to an archive that exists, so a bundle name may be used once per
    // test.
    const std::string command = "cd '" + SandboxPath(source) + "' && zip -q -r '" + bundle + "' . >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return bundle;
  }
  // A bundle written entry by entry, for names the zip tool would not store.
  std::string WrittenBundle(const std::string& name, const std::vector<std::pair<std::string, std::string>>& entries) {
    const std::string path = SandboxPath(name);
    // Entries are stored in the order given, which the cancel and progress tests rely on. No
    // folder or name check happens here, so a name such as "../evil" gets in as it is.
    TZipArchive archive(PresetText(path));
    EXPECT_TRUE(archive.Open(TZipArchive::kModeCreate));
    for (const auto& [entryName, text] : entries) {
      TZipEntryRecord record;
      record.SetName(PresetText(entryName));
      EXPECT_TRUE(archive.BeginEntry(record, 6, TString()));
      EXPECT_TRUE(archive.WriteEntryData(text.data(), text.size()));
      // An entry has to be ended before the next one begins.
      EXPECT_TRUE(archive.EndEntry());
    }
    // Closing writes the archive's directory of entries, without which the file cannot be read as
    // a zip.
    EXPECT_TRUE(archive.Close());
    return path;
  }

  // Turns the outcome into one string: "ok", or the error text. A null id is passed on as null,
  // which selects the check by file name alone.
  static std::string Check(const std::string& path, std::string* id) {
    TString idText;
    TString error;
    const bool ok = CheckContentLibraryFile(PresetText(path), id ? &idText : nullptr, &error);
    // Copied back on failure as well, so a caller's old value is overwritten and a test can see
    // that the check cleared the id.
    if (id) {
      *id = PresetUtf8(idText);
    }
    return ok ? "ok" : PresetUtf8(error);
  }
  // Passes both outputs even if the caller wants no message, because without them the outcome
  // would go to message boxes. An empty result means a failure without an error text, which is how
  // a cancel shows. A null state leaves the installation to the default one.
  static std::string Install(const std::string& path, std::string* message = nullptr,
                             TContentLibraryInstallState* state = nullptr) {
    TString error;
    TString text;
    const bool ok = InstallContentLibrary(PresetText(path), &error, &text, state);
    if (message) {
      *message = PresetUtf8(text);
    }
    return ok ? "ok" : PresetUtf8(error);
  }
  static std::vector<std::string> InstalledNames() {
    std::vector<std::string> names;
    for (const TPresetFolder& library : GetInstalledLibraryFolders()) {
      // The name from the manifest and the folder, as in "Drums=/.../com.test.drums/", so one
      // comparison covers both and the order.
      names.push_back(PresetUtf8(library.library) + "=" + PresetUtf8(library.folder.Path()));
    }
    return names;
  }

  std::vector<std::string> mLogLines;
};

TEST_F(ContentLibrariesTest, TheManifestRulesFailInOrderWithTheirTexts) {
  struct TManifestCase {
    const char* mId;
    const char* mFolder;
    const char* mName;
    const char* mAuthor;
    double mVersion;
    const char* mError;
  };
  // Has to outlive the table below, which keeps pointers into this string.
  const std::string idForm =
      "Expected a 'Id' text field value in the form 'abc.def.ghi' e.g. 'com.yourname.drumkits' in the manifest.xml file.";
  // The first row breaks every rule and reports the Id, so the rules run in order and stop at the
  // first failure. An id needs three non-empty parts: ".." splits into three empty ones, and
  // "a/b.c.d" fails for its slash. An empty folder skips the comparison with the folder name,
  // which is case-sensitive, as "A.B.C" shows.
  const TManifestCase cases[] = {
      {"", "", "", "", 0.0, "Expected a non empty 'Id' text field in the manifest.xml file."},
      {"one.two", "", "N", "A", 1.0, idForm.c_str()},
      {"a.b.c.d", "", "N", "A", 1.0, idForm.c_str()},
      {"..", "", "N", "A", 1.0, idForm.c_str()},
      {"a..b", "", "N", "A", 1.0, idForm.c_str()},
      {".a.b", "", "N", "A", 1.0, idForm.c_str()},
      {"a/b.c.d", "", "N", "A", 1.0, idForm.c_str()},
      {"a.b.c", "/libs/a.b.d/", "N", "A", 1.0,
       "Expected the 'Id' text field in the manifest.xml file to match the library folder name."},
      {"a.b.c", "/libs/A.B.C/", "N", "A", 1.0,
       "Expected the 'Id' text field in the manifest.xml file to match the library folder name."},
      {"a.b.c", "/libs/a.b.c/", "", "A", 1.0, "Expected a non empty 'Name' text field in the manifest.xml file."},
      {"a.b.c", "", "N", "", 1.0, "Expected a non empty 'Author' text field in the manifest.xml file."},
      {"a.b.c", "", "N", "A", 0.0, "Expected a 'Version' field > 0 (floating point) in the manifest.xml file."},
      {"a.b.c", "", "N", "A", -1.0, "Expected a 'Version' field > 0 (floating point) in the manifest.xml file."},
      {"a.b.c", "/libs/a.b.c/", "N", "A", 0.5, ""},
  };
  for (const TManifestCase& c : cases) {
    const TPtr<TKorvaneContentLibrary> library(new TKorvaneContentLibrary(TDirectory(PresetText(c.mFolder))));
    library->mId = PresetText(c.mId);
    library->mName = PresetText(c.mName);
    library->mAuthor = PresetText(c.mAuthor);
    library->mVersion = c.mVersion;
    // Stays empty when nothing is thrown, so an empty expected text, as in the last row, stands
    // for a valid manifest.
    std::string error;
    try {
      // A valid manifest returns its version. When Validate throws, this comparison is skipped and
      // the text below decides.
      EXPECT_EQ(library->Validate(), c.mVersion) << c.mId;
    } catch (const TReadableException& exception) {
      error = PresetUtf8(exception.Message());
    }
    EXPECT_EQ(error, c.mError) << c.mId << " in '" << c.mFolder << "'";
  }
}

TEST_F(ContentLibrariesTest, ABundleIsCheckedByNameAloneOrWholeWithItsManifest) {
  // The file does not exist, yet it passes: without an id output just the extension is looked at,
  // in any case.
  EXPECT_EQ(Check("/anywhere/Drums.XKVL", nullptr), "ok");
  EXPECT_EQ(Check("/anywhere/drums.zip", nullptr), "The file '/anywhere/drums.zip' is not a library file.");
  // Filled in advance to prove that a failed check empties the id instead of leaving the old one.
  std::string id = "stale";
  EXPECT_EQ(Check(SandboxPath("Missing.xkvl"), &id), "The file '" + SandboxPath("Missing.xkvl") + "' (no longer?) exists.");
  EXPECT_EQ(id, "");

  WriteFileQuietly("NoZip.xkvl", "plain text");
  EXPECT_EQ(Check(SandboxPath("NoZip.xkvl"), &id),
            "Failed to open the library zip archive '" + SandboxPath("NoZip.xkvl") + "' for reading.");
  // A valid manifest one folder down does not count; it has to lie at the root of the archive.
  const std::string nested = ZippedBundle("Nested.xkvl", {{"Inner/manifest.xml", ManifestXml("com.test.drums")}});
  EXPECT_EQ(Check(nested, &id), "No manifest.xml file present in the library zip archive '" + nested + "'.");
  const std::string invalid = ZippedBundle("Invalid.xkvl", {{"manifest.xml", ManifestXml("one.two")}});
  // Looks for the rule's text inside the error, so the wording around it is left open.
  EXPECT_NE(Check(invalid, &id).find("Expected a 'Id' text field value in the form"), std::string::npos);

  const std::string good = ZippedBundle("Drums.xkvl", {{"manifest.xml", ManifestXml("com.test.drums")}});
  EXPECT_EQ(Check(good, &id), "ok");
  EXPECT_EQ(id, "com.test.drums");
  // Each check extracts into a folder of its own and leaves nothing behind.
  EXPECT_TRUE(std::filesystem::is_empty(SandboxPath("tmp")));
}

TEST_F(ContentLibrariesTest, InstallingTellsWhatTheLibraryHoldsAndReplacesAnInstalledVersionWhole) {
  // Two phrase files are packed, but the message names the kind once. It also names the bundle by
  // its file name, while the list of installed libraries uses "Old Drums" from the manifest.
  const std::string first = ZippedBundle("Drums.xkvl", {{"manifest.xml", ManifestXml("com.test.drums", "Old Drums")},
                                                        {"Instruments/Kit.xkvi", "kit"},
                                                        {"Multi-Samples/Zone.xkvm", "zone"},
                                                        {"Phrases/Beat.xkvp", "beat"},
                                                        {"Phrases/Old.xkvp", "old"}});
  std::string message;
  EXPECT_EQ(Install(first, &message), "ok");
  EXPECT_EQ(message,
            "Library 'Drums.xkvl' was successfully installed.\n"
            "It contains Instrument, Multi-Sample (Keyzone) and Phrase presets.");
  // No state was passed, so the progress of this installation ended up in the default one.
  EXPECT_EQ(DefaultContentLibraryInstallState().mProgress.load(), 1.0f);
  // The test does not scan again: the installation itself refreshed the list.
  EXPECT_EQ(InstalledNames(), (std::vector<std::string>{"Old Drums=" + SandboxPath("Installed/com.test.drums/")}));

  // The same Id under another file name. The Id decides the target folder, so this replaces the
  // first library.
  const std::string second = ZippedBundle("Drums2.xkvl", {{"manifest.xml", ManifestXml("com.test.drums", "Drums")},
                                                          {"Samples/Hit.flac", "hit"}});
  EXPECT_EQ(Install(second, &message), "ok");
  EXPECT_EQ(message, "Library 'Drums2.xkvl' was successfully installed.\nIt contains Sample presets.");
  // The new version has no Phrases folder. If the bundle were merged into the installed folder,
  // the old one would still be there.
  EXPECT_FALSE(Exists("Installed/com.test.drums/Phrases"));
  EXPECT_TRUE(Exists("Installed/com.test.drums/Samples/Hit.flac"));
  EXPECT_EQ(InstalledNames(), (std::vector<std::string>{"Drums=" + SandboxPath("Installed/com.test.drums/")}));
  // Only the library folder stays in the installed libraries folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(SandboxPath("Installed")),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(ContentLibrariesTest, AFailedOrCancelledInstallationKeepsTheInstalledVersion) {
  const std::string working = ZippedBundle("Keys.xkvl", {{"manifest.xml", ManifestXml("com.test.keys", "Keys")},
                                                         {"Instruments/Piano.xkvi", "piano"}});
  ASSERT_EQ(Install(working), "ok");

  // The manifest is valid and has the Id of the installed library, and the entry that leads out of
  // the folder comes last. The refusal therefore has to protect an installed version even though
  // two ordinary entries precede it.
  const std::string evil = WrittenBundle("Evil.xkvl", {{"manifest.xml", ManifestXml("com.test.keys", "Evil")},
                                                       {"Instruments/New.xkvi", "new"},
                                                       {"../evil", "outside"}});
  EXPECT_EQ(Install(evil), "Failed to extract library archive contents from '" + evil + "'.");
  // "../evil" would end up beside the folder it is unpacked into, so the sandbox root and the
  // installed libraries folder are both looked at.
  EXPECT_FALSE(Exists("evil"));
  EXPECT_FALSE(Exists("Installed/evil"));
  EXPECT_EQ(ReadFile("Installed/com.test.keys/Instruments/Piano.xkvi"), "piano");
  EXPECT_FALSE(Exists("Installed/com.test.keys/Instruments/New.xkvi"));
  EXPECT_EQ(InstalledNames(), (std::vector<std::string>{"Keys=" + SandboxPath("Installed/com.test.keys/")}));

  // Cancelled once the first entry is out: no message, the previous version, a fresh scan.
  const std::string update = WrittenBundle("Update.xkvl", {{"manifest.xml", ManifestXml("com.test.keys", "Keys 2")},
                                                           {"Instruments/A.xkvi", "a"},
                                                           {"Instruments/B.xkvi", "b"}});
  TContentLibraryInstallState state;
  TInstallObservation observation;
  observation.mState = &state;
  // The same text as the default marker, so the first change seen in the temporary folder already
  // asks for the cancel.
  observation.mCancelWhenPathHolds = "_TmpPath-";
  // Removal takes the same context and number, and has to happen before the observation goes out
  // of scope.
  AddFolderChangeListener(&ObserveInstallFolderChange, &observation, 1);
  std::string message = "stale";
  // An empty result and an emptied message tell a cancel from a failure, which would bring an
  // error text.
  EXPECT_EQ(Install(update, &message, &state), "");
  RemoveFolderChangeListener(&observation, 1);
  EXPECT_EQ(message, "");
  EXPECT_TRUE(state.mCancel.load());
  EXPECT_EQ(ReadFile("Installed/com.test.keys/Instruments/Piano.xkvi"), "piano");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(SandboxPath("Installed")),
                          std::filesystem::directory_iterator()),
            1);
  EXPECT_EQ(InstalledNames(), (std::vector<std::string>{"Keys=" + SandboxPath("Installed/com.test.keys/")}));
  // The default state saw nothing of it.
  EXPECT_FALSE(DefaultContentLibraryInstallState().mCancel.load());
}

TEST_F(ContentLibrariesTest, ABundleThatUnpacksBeyondItsBoundOrTheFreeSpaceIsRefusedBeforeAnythingIsWritten) {
  const std::string working = ZippedBundle("Keys.xkvl", {{"manifest.xml", ManifestXml("com.test.keys", "Keys")},
                                                         {"Instruments/Piano.xkvi", "piano"}});
  ASSERT_EQ(Install(working), "ok");
  // A small file that unpacks to 400 KB.
  const std::string big = WrittenBundle("Big.xkvl", {{"manifest.xml", ManifestXml("com.test.keys", "Big")},
                                                     {"Samples/Silence.wav", std::string(400 * 1024, '\0')}});
  ASSERT_LT(std::filesystem::file_size(big), 8u * 1024u);
  const int64_t free = TDirectory(PresetText(SandboxPath("Installed/"))).AvailableBytes();
  // The free space has to be known and above zero here, since the second case and the final
  // installation both depend on it.
  ASSERT_GT(free, 0);
  struct TBoundCase {
    const char* mName;
    int64_t mMaximum;
    int64_t mKeptFree;
    // The word "free" is a marker, not a whole message: the real text holds the free space of the
    // machine and cannot be written down in advance.
    std::string mError;
  };
  // In the first case 400 KB is about 0.39 MB, shown as 0.4, against 100 KB, shown as 0.1. The
  // second case keeps the content bound at its normal maximum and demands the largest int64 value
  // as space left over, which no disk can offer. Adding anything to that value would overflow, and
  // the refusal still has to come.
  for (const TBoundCase& c : {
           TBoundCase{"beyond the bound", 100 * 1024, 0,
                      "The library archive '" + big +
                          "' unpacks to 0.4 MB, more than the 0.1 MB a library may take. Nothing was installed."},
           TBoundCase{"beyond the free space", TContentLibraryInstallState::kMaximumContentBytes,
                      std::numeric_limits<int64_t>::max(), "free"},
       }) {
    SCOPED_TRACE(c.mName);
    TContentLibraryInstallState state;
    state.mMaximumContentBytes = c.mMaximum;
    state.mKeptFreeBytes = c.mKeptFree;
    std::string message = "stale";
    const std::string error = Install(big, &message, &state);
    if (c.mError == "free") {
      // rfind with position 0 tests for a prefix. Start and end of the message are compared, and
      // the amount between them is skipped.
      EXPECT_EQ(error.rfind("There is not enough free disk space to install the library archive '" + big +
                                "': it unpacks to 0.4 MB, and ",
                            0),
                0u)
          << error;
      EXPECT_NE(error.find(" are free. Nothing was installed."), std::string::npos) << error;
    } else {
      EXPECT_EQ(error, c.mError);
    }
    EXPECT_EQ(message, "");
    // Nothing unpacked beside the installed version, which stays as it was.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(SandboxPath("Installed")),
                            std::filesystem::directory_iterator()),
              1);
    EXPECT_EQ(ReadFile("Installed/com.test.keys/Instruments/Piano.xkvi"), "piano");
    EXPECT_FALSE(Exists("Installed/com.test.keys/Samples/Silence.wav"));
  }
  // Within both bounds it installs.
  EXPECT_EQ(Install(big), "ok");
  EXPECT_EQ(std::filesystem::file_size(SandboxPath("Installed/com.test.keys/Samples/Silence.wav")), 400u * 1024u);
}

TEST_F(ContentLibrariesTest, ProgressRisesEntryByEntryAndTwoInstallationsKeepTheirOwnCancel) {
  // Four entries, so each one adds a quarter to the progress. The folder name OnlyOne occurs in
  // this bundle alone, which lets an observer tell its changes from those of the other bundle.
  const std::string one = WrittenBundle("One.xkvl", {{"manifest.xml", ManifestXml("com.test.one", "One")},
                                                     {"Phrases/OnlyOne/A.xkvp", "a"},
                                                     {"Phrases/OnlyOne/B.xkvp", "b"},
                                                     {"Phrases/OnlyOne/C.xkvp", "c"}});
  const std::string two = WrittenBundle("Two.xkvl", {{"manifest.xml", ManifestXml("com.test.two", "Two")},
                                                     {"Phrases/OnlyTwo/A.xkvp", "a"}});
  TContentLibraryInstallState first;
  TInstallObservation watchFirst;
  watchFirst.mState = &first;
  // Narrower than the default marker: the manifest at the root is not seen, and recording starts
  // with the first phrase.
  watchFirst.mStagingMarker = "OnlyOne";
  AddFolderChangeListener(&ObserveInstallFolderChange, &watchFirst, 2);
  EXPECT_EQ(Install(one, nullptr, &first), "ok");
  RemoveFolderChangeListener(&watchFirst, 2);
  // Seen while entries 1, 2 and 3 were written: the progress after entries 0, 1 and 2 (i / 4
  // once entry i is out).
  EXPECT_EQ(watchFirst.mProgress, (std::vector<float>{0.0f, 0.25f, 0.5f}));
  // The observer's last value is 0.5 because it looks while an entry is still being written; the
  // state itself reaches 1 at the end.
  EXPECT_EQ(first.mProgress.load(), 1.0f);

  // The first cancels itself at its first phrase; the second goes on to the end.
  TContentLibraryInstallState cancelled;
  TContentLibraryInstallState finished;
  TInstallObservation watchCancelled;
  watchCancelled.mState = &cancelled;
  // Folder changes of the second installation do not match, so they neither add to this
  // observation nor raise its cancel flag.
  watchCancelled.mStagingMarker = "OnlyOne";
  watchCancelled.mCancelWhenPathHolds = "OnlyOne";
  // Registered before the thread starts and removed after the join, so the observation is in place
  // for the whole run of the cancelled installation.
  AddFolderChangeListener(&ObserveInstallFolderChange, &watchCancelled, 3);
  std::string cancelledResult;
  std::string finishedResult;
  std::thread worker([&] {
    // The new thread takes on the file role for as long as it installs.
    const TScopedThreadRole role(kThreadRoleFile);
    cancelledResult = Install(one, nullptr, &cancelled);
  });
  finishedResult = Install(two, nullptr, &finished);
  // The lambda writes cancelledResult by reference, so the result may be read only after the join.
  worker.join();
  RemoveFolderChangeListener(&watchCancelled, 3);
  EXPECT_EQ(cancelledResult, "");
  EXPECT_EQ(finishedResult, "ok");
  // Each installation was given its own state, so the cancel of the first must not show up here.
  EXPECT_FALSE(finished.mCancel.load());
  EXPECT_EQ(finished.mProgress.load(), 1.0f);
  // The cancelled update kept the version installed before.
  EXPECT_TRUE(Exists("Installed/com.test.one/Phrases/OnlyOne/C.xkvp"));
  EXPECT_TRUE(Exists("Installed/com.test.two/Phrases/OnlyTwo/A.xkvp"));
}

TEST_F(ContentLibrariesTest, TheScanListsValidLibrariesAndThePresetFoldersOfAKind) {
  // The scan in SetUp found no libraries, so there are no preset folders yet.
  EXPECT_TRUE(ContentLibraryPresetFolders(TString(u"Phrases")).empty());
  // The Id differs from the folder name in its last part, which the manifest rules refuse.
  WriteFileQuietly("Installed/a.b.c/manifest.xml", ManifestXml("a.b.d"));
  WriteFileQuietly("Installed/NoManifest/Phrases/x.xkvp");
  WriteFileQuietly("Installed/com.test.beta/manifest.xml", ManifestXml("com.test.beta", "Beta"));
  WriteFileQuietly("Installed/com.test.beta/Phrases/x.xkvp");
  WriteFileQuietly("Installed/com.test.alpha/manifest.xml", ManifestXml("com.test.alpha", "Alpha"));
  WriteFileQuietly("Installed/com.test.alpha/Instruments/x.xkvi");
  // Drops the lines of the scan in SetUp, so the comparison covers the next scan alone.
  mLogLines.clear();
  ScanInstalledContentLibraries();
  // The folders are taken in the order of their names, not in the order they were written: alpha
  // comes before beta, and the capital N sorts before the small a. A refused library leaves a line
  // with its reason and does not stop the scan.
  EXPECT_EQ(mLogLines,
            (std::vector<std::string>{
                "Ignoring library 'NoManifest' (no manifest.xml present)",
                "Ignoring library 'a.b.c' (error: Expected the 'Id' text field in the manifest.xml file to match the "
                "library folder name.)",
                "Found library 'com.test.alpha'", "Found library 'com.test.beta'"}));
  EXPECT_EQ(InstalledNames(), (std::vector<std::string>{"Alpha=" + SandboxPath("Installed/com.test.alpha/"),
                                                        "Beta=" + SandboxPath("Installed/com.test.beta/")}));
  const std::vector<TPresetFolder> phrases = ContentLibraryPresetFolders(TString(u"Phrases"));
  // Alpha holds just Instruments, so it adds no folder for Phrases.
  ASSERT_EQ(phrases.size(), 1u);
  EXPECT_EQ(PresetUtf8(phrases[0].library), "Beta");
  EXPECT_EQ(PresetUtf8(phrases[0].folder.Path()), SandboxPath("Installed/com.test.beta/Phrases/"));
  const std::vector<TPresetFolder> withUser = GetUserAndInstalledLibraryFolders(TString(u"Phrases"));
  ASSERT_EQ(withUser.size(), 2u);
  // The user library comes before the installed ones, so its place in the list does not depend on
  // their names.
  EXPECT_EQ(PresetUtf8(withUser[0].library), "User Library");
  EXPECT_EQ(PresetUtf8(withUser[1].library), "Beta");

  // Without the installed libraries folder the scan finds nothing.
  std::filesystem::remove_all(SandboxPath("Installed"));
  // The scan must replace the list from before. If it returned early and kept it, Alpha and Beta
  // would still show up below.
  ScanInstalledContentLibraries();
  EXPECT_TRUE(InstalledNames().empty());
  EXPECT_TRUE(ContentLibraryPresetFolders(TString(u"Phrases")).empty());
}

TEST_F(ContentLibrariesTest, WithoutOutputsTheOutcomeGoesToTheBoxes) {
  std::vector<std::string> boxes;
  // Stands in for the real boxes: it keeps caption and text in order and answers "OK", so that
  // nothing waits for a user.
  SetMessageBoxHandler([&boxes](TString& result, int, const TString& text, const TString& caption,
                                const std::vector<TString>&, const TString&) {
    boxes.push_back(PresetUtf8(caption) + ": " + PresetUtf8(text));
    result = TString(u"OK");
  });
  // No such file exists, but the extension is refused first. With null for both outputs the error
  // goes to a box, which adds a closing sentence that the error output does not have.
  EXPECT_FALSE(InstallContentLibrary(SandboxText("drums.zip"), nullptr, nullptr));
  const std::string good = ZippedBundle("Good.xkvl", {{"manifest.xml", ManifestXml("com.test.good")}});
  EXPECT_TRUE(InstallContentLibrary(PresetText(good), nullptr, nullptr));
  // The second bundle holds a manifest and no preset folders, so its message ends without the line
  // about what it contains.
  EXPECT_EQ(boxes, (std::vector<std::string>{"Library installation: The file '" + SandboxPath("drums.zip") +
                                                 "' is not a library file.\n\nLibrary installation failed.",
                                             "Library installation: Library 'Good.xkvl' was successfully installed."}));
}
