/*
 * Drives the preset file cache against real folders in the sandbox. Most tests follow one path:
 * write files without an announcement, ask for a list so that an entry exists, change the disk,
 * mark the entry stale, and ask again. Whether the second list differs depends on two things: the
 * stale mark, without which the disk is not looked at, and the folder's modification time, which
 * decides if a stale entry is scanned again. The tests set that time by hand where the order of
 * two changes matters.
 */
#include "base/files/Directory.h"
#include "base/files/FolderChanges.h"
#include "model/devices/PresetFileCache.h"
#include "tests/model/PresetTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

class PresetFileCacheTest : public PresetTest {
protected:
  TPresetFileCache& Cache() { return *TPresetFileCache::Instance(); }

  // The presets of one folder under its own key, with the "Init" entry first.
  const std::vector<TPresetInfo>& Presets(const std::string& relative) {
    const TDirectory folder = SandboxFolder(relative);
    return Cache().GetPresets(folder, {{folder, TString(u"Lib")}}, {TString(u"*.xkdp")},
                              {{TString(u"Bundled Content"), TString(u"Init"), TString()}});
  }

  // Sets access and modification time alike, down to the nanosecond. It has to come after the
  // files are written, since creating a file in a folder updates the folder's time.
  void SetFolderTime(const std::string& relative, time_t seconds, long nanoseconds) const {
    const struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, SandboxPath(relative).c_str(), times, 0), 0);
  }
};

TEST_F(PresetFileCacheTest, AFreshEntryAnswersWithoutTouchingTheDisk) {
  WriteFileQuietly("Lib/one.xkdp");
  WriteFileQuietly("Lib/two.xkdp");
  const std::vector<TPresetInfo>& first = Presets("Lib/");
  EXPECT_EQ(Names(first), (std::vector<std::string>{"Bundled Content:Init", "Lib:one", "Lib:two"}));
  // Index 0 is the "Init" entry, so the first file stands at index 1.
  EXPECT_EQ(PresetUtf8(first[1].path), SandboxPath("Lib/one.xkdp"));

  // Gone behind the program's back: a fresh entry does not look.
  std::filesystem::remove_all(SandboxPath("Lib"));
  const std::vector<TPresetInfo>& second = Presets("Lib/");
  // The same address: the entry hands out its stored list and does not build a new one.
  EXPECT_EQ(&second, &first);
  EXPECT_EQ(Names(second), (std::vector<std::string>{"Bundled Content:Init", "Lib:one", "Lib:two"}));
}

// In each folder the sub-folders come before its own files, so "B2/Deep/e" precedes "B2/d".
// Numbers compare by value, which puts B2 before B10 and file2 before file10. The text file fails
// the pattern and is left out.
TEST_F(PresetFileCacheTest, SubFoldersComeFirstDepthFirstAndEverythingInNaturalOrder) {
  WriteFileQuietly("A/z.xkdp");
  WriteFileQuietly("A/B/a.xkdp");
  WriteFileQuietly("A/B10/c.xkdp");
  WriteFileQuietly("A/B2/d.xkdp");
  WriteFileQuietly("A/B2/Deep/e.xkdp");
  WriteFileQuietly("A/file10.xkdp");
  WriteFileQuietly("A/file2.xkdp");
  WriteFileQuietly("A/notes.txt");
  EXPECT_EQ(Names(Presets("A/")),
            (std::vector<std::string>{"Bundled Content:Init", "Lib:B/a", "Lib:B2/Deep/e", "Lib:B2/d", "Lib:B10/c",
                                      "Lib:file2", "Lib:file10", "Lib:z"}));
}

TEST_F(PresetFileCacheTest, AMissingKeyFolderIsLookedAtAfterEveryNotificationUntilItExists) {
  // A folder that does not exist still gets an entry, holding the fixed "Init" preset and nothing
  // else.
  EXPECT_EQ(Names(Presets("Later/")), (std::vector<std::string>{"Bundled Content:Init"}));
  Cache().OnFolderChanged(SandboxFolder("Later/"));
  EXPECT_EQ(Names(Presets("Later/")), (std::vector<std::string>{"Bundled Content:Init"}));

  WriteFileQuietly("Later/new.xkdp");
  // Nobody said anything: the entry is fresh.
  EXPECT_EQ(Names(Presets("Later/")), (std::vector<std::string>{"Bundled Content:Init"}));
  Cache().OnFolderChanged(SandboxFolder("Later/"));
  EXPECT_EQ(Names(Presets("Later/")), (std::vector<std::string>{"Bundled Content:Init", "Lib:new"}));
}

TEST_F(PresetFileCacheTest, ADeletedFolderKeepsItsPresetsUntilAChangeShows) {
  WriteFileQuietly("Gone/old.xkdp");
  // The time is put far into the past, so that the folder created again further down is certain to
  // look newer than the one scanned here.
  SetFolderTime("Gone", 1600000000, 0);
  Presets("Gone/");
  std::filesystem::remove_all(SandboxPath("Gone"));
  Cache().OnFolderChanged(SandboxFolder("Gone/"));
  EXPECT_EQ(Names(Presets("Gone/")), (std::vector<std::string>{"Bundled Content:Init", "Lib:old"}));

  WriteFileQuietly("Gone/fresh.xkdp");
  Cache().OnFolderChanged(SandboxFolder("Gone/"));
  EXPECT_EQ(Names(Presets("Gone/")), (std::vector<std::string>{"Bundled Content:Init", "Lib:fresh"}));
}

TEST_F(PresetFileCacheTest, APresetSavedInTheSecondOfTheLastScanStillAppears) {
  WriteFileQuietly("Same/first.xkdp");
  SetFolderTime("Same", 1700000000, 100);
  Presets("Same/");
  WriteFileQuietly("Same/second.xkdp");
  // Both times share one second and differ by 100 nanoseconds. A comparison in whole seconds would
  // take the folder for unchanged and miss the second preset.
  SetFolderTime("Same", 1700000000, 200);
  Cache().OnFolderChanged(SandboxFolder("Same/"));
  EXPECT_EQ(Names(Presets("Same/")), (std::vector<std::string>{"Bundled Content:Init", "Lib:first", "Lib:second"}));
}

TEST_F(PresetFileCacheTest, AnOlderTimeAfterANotificationKeepsTheList) {
  WriteFileQuietly("Old/kept.xkdp");
  SetFolderTime("Old", 1700000000, 0);
  Presets("Old/");
  WriteFileQuietly("Old/unseen.xkdp");
  // The stale entry does look at the folder, but a time before that of the last scan does not
  // count as a change, so the new file stays unlisted.
  SetFolderTime("Old", 1600000000, 0);
  Cache().OnFolderChanged(SandboxFolder("Old/"));
  EXPECT_EQ(Names(Presets("Old/")), (std::vector<std::string>{"Bundled Content:Init", "Lib:kept"}));
}

TEST_F(PresetFileCacheTest, AnnouncementsOfTheSystemReachTheCache) {
  // The entry has to exist before the announcement, or the later call would build it for the first
  // time and prove nothing.
  Presets("Announced/");
  WriteFileQuietly("Announced/file.xkdp");
  NotifyFolderChanged(SandboxFolder("Announced/"));
  EXPECT_EQ(Names(Presets("Announced/")), (std::vector<std::string>{"Bundled Content:Init", "Lib:file"}));
}

// "changed" marks the folder's own key and the keys above it: a change in User/Sub/Deep/ reaches
// User/Sub/ and User/. "below" marks the keys under the folder but not the folder itself, and
// "one" marks exactly one key. "Use/" is a mere text prefix of "User/" and must mark nothing.
TEST_F(PresetFileCacheTest, StaleMarksReachTheKeysTheirRuleNames) {
  struct TStaleCase {
    const char* mCall;
    const char* mFolder;
    std::vector<bool> mStale;  // User/, User/Sub/, Other/, user/
  };
  const std::vector<TStaleCase> cases{
      {"below", "User/", {false, true, false, false}},
      {"below", "", {true, true, true, true}},
      {"changed", "User/", {true, false, false, false}},
      {"changed", "User/Sub/Deep/", {true, true, false, false}},
      {"changed", "Other/", {false, false, true, false}},
      {"changed", "user/", {false, false, false, true}},
      {"changed", "Use/", {false, false, false, false}},
      {"one", "User/Sub/", {false, true, false, false}},
  };
  const std::vector<std::string> keys{"User/", "User/Sub/", "Other/", "user/"};
  for (const TStaleCase& testCase : cases) {
    // The cases share one cache, so the entries are asked for again to clear the marks the
    // previous case left.
    for (const std::string& key : keys) {
      Presets(key);
    }
    // An empty folder name stands for the sandbox itself, the parent of the four keys.
    const TDirectory folder = std::string(testCase.mFolder).empty() ? TDirectory(PresetText(mSandbox))
                                                                     : SandboxFolder(testCase.mFolder);
    if (std::string(testCase.mCall) == "below") {
      Cache().MarkStaleBelow(folder);
    } else if (std::string(testCase.mCall) == "changed") {
      Cache().OnFolderChanged(folder);
    } else {
      Cache().MarkStale(folder);
    }
    std::vector<bool> stale;
    for (const std::string& key : keys) {
      const TPresetFolderCacheEntry* entry = Cache().FindEntry(SandboxFolder(key));
      ASSERT_NE(entry, nullptr) << key;
      stale.push_back(entry->IsStale());
    }
    EXPECT_EQ(stale, testCase.mStale) << testCase.mCall << " " << testCase.mFolder;
  }
}

TEST_F(PresetFileCacheTest, KeysThatDifferInCaseAreTwoEntries) {
  // Needs a file system that tells case apart; otherwise both files would land in one folder.
  WriteFileQuietly("Case/upper.xkdp");
  WriteFileQuietly("case/lower.xkdp");
  EXPECT_EQ(Names(Presets("Case/")), (std::vector<std::string>{"Bundled Content:Init", "Lib:upper"}));
  EXPECT_EQ(Names(Presets("case/")), (std::vector<std::string>{"Bundled Content:Init", "Lib:lower"}));
}

TEST_F(PresetFileCacheTest, FoldersThatLeaveTheListCountAsAChange) {
  WriteFileQuietly("Key/a.xkdp");
  WriteFileQuietly("Extra/b.xkdp");
  const TDirectory key = SandboxFolder("Key/");
  const TDirectory extra = SandboxFolder("Extra/");
  const TStringDeque patterns{TString(u"*.xkdp")};
  EXPECT_EQ(Names(Cache().GetPresets(key, {{key, TString(u"K")}, {extra, TString(u"E")}}, patterns, {})),
            (std::vector<std::string>{"K:a", "E:b"}));
  // The key's folder is unchanged on disk, so the shorter folder list is the one reason to
  // rebuild. The mark is still needed, as a fresh entry would return the old list.
  Cache().MarkStale(key);
  EXPECT_EQ(Names(Cache().GetPresets(key, {{key, TString(u"K")}}, patterns, {})), (std::vector<std::string>{"K:a"}));
}

TEST_F(PresetFileCacheTest, ALinkLoopIsListedOnce) {
  WriteFileQuietly("Loop/a.xkdp");
  // The link points back at the folder that holds it. Following it blindly would list the same
  // preset again as "again/a" and then ever deeper.
  std::filesystem::create_directory_symlink(SandboxPath("Loop"), SandboxPath("Loop/again"));
  EXPECT_EQ(Names(Presets("Loop/")), (std::vector<std::string>{"Bundled Content:Init", "Lib:a"}));
}

}  // namespace
