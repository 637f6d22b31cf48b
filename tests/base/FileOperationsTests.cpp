/*
 * Runs the folder and file operations against real trees on disk and compares what they return,
 * what they leave behind and which folders they announce as changed. A fixture test builds its
 * tree through mSandbox, calls an operation on paths inside it, then checks the disk through the
 * standard library or POSIX calls rather than through the code under test alone. Announcements
 * gather in mChanges, and Take empties that record, so a check sees just the changes since the
 * previous Take. Listings are sorted before they are compared. Modification times have to be set
 * after the entries they belong to are complete, because creating entries changes them again.
 */
#include "base/core/LogEntry.h"
#include "base/files/Directory.h"
#include "base/files/File.h"
#include "base/files/FileOperations.h"
#include "base/files/FileProperties.h"
#include "base/files/VisitedLinkTargets.h"
#include "tests/support/StringPrinting.h"

#include "tests/base/FileTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

using TNames = std::vector<std::string>;

// Sorting makes the comparison independent of the order in which the folder is read. It goes by
// byte value, so expected lists must be written with dots before capitals and capitals before
// small letters: ".cache", "Drums", "linked".
TNames Sorted(const TStringDeque& names) {
  TNames result;
  for (const TString& name : names) {
    result.push_back(Utf8(name));
  }
  std::sort(result.begin(), result.end());
  return result;
}

// Every entry is dereferenced, so a list with null entries must not be passed in.
TNames SortedNames(const TFilePropertiesList& list) {
  TNames result;
  for (const TPtr<TFileProperties>& entry : list) {
    result.push_back(Utf8(entry->Name()));
  }
  std::sort(result.begin(), result.end());
  return result;
}

// Sets access and modification time alike. A link gets the time itself and its target keeps its
// own, because of AT_SYMLINK_NOFOLLOW. A failed ASSERT here marks the test as failed but returns
// from this helper alone, so the test body runs on.
void SetModificationTime(const std::filesystem::path& path, std::time_t time, long nanoseconds = 0) {
  const struct timespec times[2] = {{time, nanoseconds}, {time, nanoseconds}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// GoogleTest makes a new fixture object for each test, so every test starts with its own mSandbox
// and mChanges and cannot rely on files left by another one.
class FileOperationsTest : public ::testing::Test {
protected:
  TSandbox mSandbox;
  TFolderChangeRecorder mChanges;

  TDirectory Folder(const std::string& relative) const { return TDirectory(mSandbox.Path(relative)); }
  // Passes the name through TDirectory, so the expected text is spelled as TDirectory spells
  // paths, with the slash at the end.
  std::string Announced(const std::string& relative) const { return Utf8(Folder(relative).Path()); }
  // The target text is stored as given. A relative one is therefore resolved from the folder that
  // holds the link, not from the sandbox root, and it may name something that does not exist.
  void Link(const std::string& target, const std::string& relative) const {
    ASSERT_EQ(::symlink(target.c_str(), mSandbox.Native(relative).c_str()), 0) << relative;
  }
};

// ---- existence, listings and properties

TEST_F(FileOperationsTest, ExistenceOfFoldersAndFiles) {
  mSandbox.MakeFolder("dir");
  mSandbox.WriteText("file.txt", "x");
  Link(mSandbox.Native("dir").string(), "link");
  EXPECT_TRUE(Folder("dir").Exists());
  EXPECT_TRUE(Folder("link").Exists());  // a link to a folder is a folder
  EXPECT_FALSE(Folder("file.txt").Exists());
  EXPECT_FALSE(Folder("none").Exists());
  EXPECT_FALSE(TDirectory().Exists());
  EXPECT_TRUE(FileExists(mSandbox.Path("file.txt")));
  EXPECT_FALSE(FileExists(mSandbox.Path("dir")));
}

// The pattern has to cover the whole name and ignores letter case: "*.wav" takes a.WAV but not
// b.wavx. A pipe counts as a file here, while the folder c.wav is left out although its name
// matches.
TEST_F(FileOperationsTest, FileNamesMatchThePatternsAndLeaveFoldersOut) {
  mSandbox.WriteText("l/a.WAV", "1");
  mSandbox.WriteText("l/b.wavx", "1");
  mSandbox.WriteText("l/.hidden.wav", "1");
  mSandbox.MakeFolder("l/c.wav");
  ASSERT_EQ(::mkfifo(mSandbox.Native("l/pipe.wav").c_str(), 0600), 0);
  EXPECT_EQ(Sorted(Folder("l").FileNames(TStringDeque{u"*.wav"})),
            (TNames{".hidden.wav", "a.WAV", "pipe.wav"}));
  EXPECT_EQ(Sorted(Folder("l").FileNames(TStringDeque{u"*.*"})),
            (TNames{".hidden.wav", "a.WAV", "b.wavx", "pipe.wav"}));
  // No patterns means no files, not all files.
  EXPECT_TRUE(Folder("l").FileNames(TStringDeque{}).empty());
  EXPECT_TRUE(Folder("missing").FileNames(TStringDeque{u"*"}).empty());
}

TEST_F(FileOperationsTest, FilePropertiesLeaveOutSystemEntriesAndHiddenOnesUnlessAsked) {
  mSandbox.WriteText("p/take.wav", "12345");
  mSandbox.WriteText("p/.hidden.wav", "1");
  ASSERT_EQ(::mkfifo(mSandbox.Native("p/pipe.wav").c_str(), 0600), 0);
  Link(mSandbox.Native("p/none.wav").string(), "p/dangling.wav");
  // Mode 0444 has no write bit, which is what the read-only attribute checked below reports.
  ASSERT_EQ(::chmod(mSandbox.Native("p/take.wav").c_str(), 0444), 0);
  const std::time_t written = 1700000000;
  // Has to follow the writing of the file, which would set the time to now. The chmod above does
  // not touch the modification time.
  SetModificationTime(mSandbox.Native("p/take.wav"), written);

  const TFilePropertiesList visible = Folder("p").FileProperties(TStringDeque{u"*.wav"}, false);
  ASSERT_EQ(SortedNames(visible), TNames{"take.wav"});
  const TFileProperties& take = *visible[0];
  // The expected date and time go through localtime_r, since the records carry local time. The
  // test then holds in any time zone, even where this moment falls on another day.
  std::tm local{};
  ASSERT_TRUE(::localtime_r(&written, &local));
  // tm_year counts from 1900 and tm_mon from zero, so the values 123 and 10 stand for November
  // 2023.
  EXPECT_EQ(take.ModificationDate(), TDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday));
  EXPECT_EQ(take.ModificationTime(), TDayTime(local.tm_hour, local.tm_min, local.tm_sec));
  EXPECT_EQ(take.Size(), 5u);
  EXPECT_EQ(take.Attributes(), TFileProperties::kAttributeReadOnly);

  // Asking for hidden entries adds .hidden.wav alone. The pipe and the dangling link stay out in
  // both cases.
  const TFilePropertiesList all = Folder("p").FileProperties(TStringDeque{u"*.wav"}, true);
  EXPECT_EQ(SortedNames(all), (TNames{".hidden.wav", "take.wav"}));
  for (const TPtr<TFileProperties>& entry : all) {
    EXPECT_EQ(entry->IsHidden(), entry->Name() == u".hidden.wav");
    EXPECT_FALSE(entry->IsSystem());
  }
}

// A large folder's records share blocks; each one still lives as long as it is held, whatever
// the order and the thread the others go in, and keeps its own name, size and time. Times of a
// few seconds met in any order (and seconds a multiple of sixteen apart) convert each right.
TEST_F(FileOperationsTest, RecordsOfALargeListingLiveAsLongAsTheyAreHeldAndKeepTheirTimes) {
  constexpr int kFiles = 1500;
  const std::time_t base = 1700000000;
  // 200 days are 17280000 seconds, or 16 times 1080000, so four of these five times leave the same
  // remainder modulo sixteen; only base + 1 differs. The late one also lies in the other half of
  // the year, where zones with summer time have another offset.
  const std::time_t seconds[] = {base, base + 1, base + 16, base + 3600 * 24 * 200, base - 32};
  for (int i = 0; i < kFiles; ++i) {
    const std::string relative = "big/take " + std::to_string(i) + ".wav";
    // Sizes repeat every seven files and times every five, so a pair of size and time comes back
    // only after 35 files. A record that took over a neighbour's values would show.
    mSandbox.WriteText(relative, std::string(static_cast<size_t>(i % 7), 'x'));
    SetModificationTime(mSandbox.Native(relative), seconds[i % std::size(seconds)]);
  }
  TFilePropertiesList list = Folder("big").FileProperties(TStringDeque{u"*.wav"}, false);
  ASSERT_EQ(list.size(), size_t(kFiles));
  // Works out the expected values from the record's own name, so it needs no particular order. For
  // "take 12.wav", substr(5) leaves "12.wav" and stoi stops at the dot, giving 12: the size must
  // be 12 % 7 = 5 and the time seconds[12 % 5], which is base + 16.
  const auto expectRecord = [&](const TFileProperties& record) {
    const std::string name = Utf8(record.Name());
    const int i = std::stoi(name.substr(5));
    ASSERT_EQ(name, "take " + std::to_string(i) + ".wav");
    EXPECT_EQ(record.Size(), uint64_t(i % 7)) << name;
    std::tm local{};
    const std::time_t written = seconds[size_t(i) % std::size(seconds)];
    ASSERT_TRUE(::localtime_r(&written, &local));
    EXPECT_EQ(record.ModificationDate(), TDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday)) << name;
    EXPECT_EQ(record.ModificationTime(), TDayTime(local.tm_hour, local.tm_min, local.tm_sec)) << name;
  };
  for (const TPtr<TFileProperties>& record : list) {
    expectRecord(*record);
  }
  // Every third record is kept, half of the others go on another thread, the rest here.
  TFilePropertiesList kept;
  TFilePropertiesList elsewhere;
  // Indices 0 to 5 go to kept, elsewhere, kept, kept, kept, elsewhere. Over 1500 records that
  // makes 1000 in kept and 500 in elsewhere.
  for (size_t i = 0; i < list.size(); ++i) {
    (i % 3 == 0 ? kept : (i % 2 ? elsewhere : kept)).push_back(list[i]);
  }
  // Drops the list's own references, so from here on kept and elsewhere alone hold the records.
  list.clear();
  // The release runs on another thread, and the join makes sure it has finished before the
  // remaining records are read.
  std::thread([&elsewhere] { elsewhere.clear(); }).join();
  // Gives up every second kept record as well, so the 500 checked below have released neighbours.
  for (size_t i = 0; i < kept.size(); i += 2) {
    kept[i] = nullptr;
  }
  for (const TPtr<TFileProperties>& record : kept) {
    if (record) {
      expectRecord(*record);
    }
  }
}

// The names include the hidden folder without being asked, while the properties leave it out
// unless the flag is set. A link to a folder counts as a sub-folder, a plain file does not, and
// patterns ignore letter case here too.
TEST_F(FileOperationsTest, SubFoldersByNameAndAsProperties) {
  mSandbox.MakeFolder("s/Drums");
  mSandbox.MakeFolder("s/.cache");
  mSandbox.MakeFolder("s/pads.xkvx");
  mSandbox.WriteText("s/file", "x");
  Link(mSandbox.Native("s/Drums").string(), "s/linked");
  // The null second argument means that no table of visited link targets is kept. A recursive scan
  // passes one, as Scan does further down.
  EXPECT_EQ(Sorted(Folder("s").SubDirectoryNames(TString(u"*"), nullptr)),
            (TNames{".cache", "Drums", "linked", "pads.xkvx"}));
  EXPECT_EQ(Sorted(Folder("s").SubDirectoryNames(TString(u"*.XKVX"), nullptr)), TNames{"pads.xkvx"});
  EXPECT_EQ(Sorted(Folder("s").SubDirectoryNames(TString(u"D?ums"), nullptr)), TNames{"Drums"});
  const TFilePropertiesList visible = Folder("s").SubDirectoryProperties(TString(u"*"), false);
  EXPECT_EQ(SortedNames(visible), (TNames{"Drums", "linked", "pads.xkvx"}));
  for (const TPtr<TFileProperties>& entry : visible) {
    EXPECT_EQ(entry->Size(), 0u);
  }
  EXPECT_EQ(SortedNames(Folder("s").SubDirectoryProperties(TString(u"*"), true)),
            (TNames{".cache", "Drums", "linked", "pads.xkvx"}));
  EXPECT_TRUE(Folder("s").HasSubDirectories());
  EXPECT_TRUE(Folder("s").ShellHasSubFolders());
  EXPECT_FALSE(Folder("s/Drums").HasSubDirectories());
  EXPECT_FALSE(Folder("s/Drums").ShellHasSubFolders());
  EXPECT_FALSE(Folder("missing").ShellHasSubFolders());
}

// A file list's listing: the matching files as FileProperties gives them and the sub-folders
// as SubDirectoryProperties does, from one reading; a folder that the kernel names as one
// carries its name and its hidden flag only, a link to one what its target's status says.
TEST_F(FileOperationsTest, AListingGivesTheMatchingFilesAndTheSubFoldersAtOnce) {
  mSandbox.WriteText("l/take.wav", "12345");
  mSandbox.WriteText("l/notes.txt", "1");
  mSandbox.WriteText("l/.hidden.wav", "1");
  mSandbox.MakeFolder("l/Drums");
  mSandbox.MakeFolder("l/.cache");
  Link(mSandbox.Native("l/Drums").string(), "l/linked");
  Link(mSandbox.Native("l/take.wav").string(), "l/alias.wav");
  Link(mSandbox.Native("l/none.wav").string(), "l/dangling.wav");
  ASSERT_EQ(::mkfifo(mSandbox.Native("l/pipe.wav").c_str(), 0600), 0);
  const std::time_t written = 1700000000;
  SetModificationTime(mSandbox.Native("l/take.wav"), written);
  // The link l/linked leads to this folder, so this is the date its record has to show below,
  // while the record of Drums itself stays without one.
  SetModificationTime(mSandbox.Native("l/Drums"), written);
  std::tm local{};
  ASSERT_TRUE(::localtime_r(&written, &local));
  const TDate writtenDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);

  for (const bool hidden : {false, true}) {
    SCOPED_TRACE(hidden);
    TFilePropertiesList files;
    TFilePropertiesList folders;
    Folder("l").ListingProperties(TStringDeque{u"*.wav"}, hidden, files, &folders);
    EXPECT_EQ(SortedNames(files), SortedNames(Folder("l").FileProperties(TStringDeque{u"*.wav"}, hidden)));
    EXPECT_EQ(SortedNames(folders), SortedNames(Folder("l").SubDirectoryProperties(TString(u"*"), hidden)));
    // The names are also spelled out, because comparing the two ways of listing with each other
    // would not notice a mistake that both share.
    EXPECT_EQ(SortedNames(files), hidden ? (TNames{".hidden.wav", "alias.wav", "take.wav"}) : (TNames{"alias.wav", "take.wav"}));
    for (const TPtr<TFileProperties>& file : files) {
      // The hidden file holds one byte and has the time of its creation. The other two are
      // take.wav and a link to it, so both show its five bytes and its date.
      if (file->Name() != u".hidden.wav") {
        EXPECT_EQ(file->Size(), 5u);
        EXPECT_EQ(file->ModificationDate(), writtenDate);
      }
    }
    for (const TPtr<TFileProperties>& folder : folders) {
      EXPECT_EQ(folder->Size(), 0u);
      EXPECT_EQ(folder->IsHidden(), folder->Name() == u".cache");
      EXPECT_FALSE(folder->IsSystem());
      if (folder->Name() == u"Drums") {
        EXPECT_EQ(folder->ModificationDate(), TDate::Unset()) << "named by the kernel, not asked";
      } else if (folder->Name() == u"linked") {
        EXPECT_EQ(folder->ModificationDate(), writtenDate) << "a link is asked where it leads";
      }
    }
  }
  // Without a list for the sub-folders, the files alone.
  TFilePropertiesList files;
  Folder("l").ListingProperties(TStringDeque{u"*.txt"}, false, files, nullptr);
  EXPECT_EQ(SortedNames(files), TNames{"notes.txt"});
}

TEST_F(FileOperationsTest, TheQuickSubFolderTestFindsFoldersAndLinksToFoldersOnly) {
  mSandbox.MakeFolder("q/files");
  mSandbox.WriteText("q/files/a.wav", "x");
  mSandbox.MakeFolder("q/real/inner");
  mSandbox.MakeFolder("q/linked");
  Link(mSandbox.Native("q/real").string(), "q/linked/folder");
  mSandbox.MakeFolder("q/filelink");
  Link(mSandbox.Native("q/files/a.wav").string(), "q/filelink/file");
  mSandbox.MakeFolder("q/dangling");
  Link(mSandbox.Native("q/gone").string(), "q/dangling/link");
  mSandbox.MakeFolder("q/locked/inner");
  // A link counts by where it leads: the only entry of q/linked leads to a folder, that of
  // q/filelink to a file and that of q/dangling nowhere. The quick test and the full one must
  // agree on each row.
  const struct {
    const char* mFolder;
    bool mHasSubFolders;
  } cases[] = {{"q/files", false}, {"q/real", true},      {"q/linked", true},  {"q/filelink", false},
               {"q/dangling", false}, {"q/missing", false}, {"q/real/inner", false}};
  for (const auto& c : cases) {
    EXPECT_EQ(Folder(c.mFolder).HasSubDirectoriesQuick(), c.mHasSubFolders) << c.mFolder;
    EXPECT_EQ(Folder(c.mFolder).HasSubDirectories(), c.mHasSubFolders) << c.mFolder;
  }
  EXPECT_FALSE(TDirectory().HasSubDirectoriesQuick());

  EXPECT_TRUE(Folder("q/locked").CanBeListed());
  // Taking the owner's bits away is enough to lock an ordinary user out of their own folder: for
  // the owner the kernel looks at the owner bits alone, whatever the group and others may do.
  std::filesystem::permissions(mSandbox.Native("q/locked"), std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::remove);
  // The superuser passes permission checks regardless of the mode, so these expectations hold only
  // for other users.
  if (::geteuid() != 0) {
    EXPECT_FALSE(Folder("q/locked").CanBeListed()) << "no read permission";
    EXPECT_FALSE(Folder("q/locked").HasSubDirectoriesQuick());
  }
  // Given back before the test ends, since an ordinary user could not empty the folder without
  // these bits.
  std::filesystem::permissions(mSandbox.Native("q/locked"), std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add);
  EXPECT_FALSE(Folder("q/missing").CanBeListed());
  EXPECT_FALSE(TDirectory().CanBeListed());
}

TEST_F(FileOperationsTest, LinkTargetsAreAbsolute) {
  mSandbox.MakeFolder("t/real");
  Link(mSandbox.Native("t/real").string(), "t/absolute");
  // Resolved from the folder t that holds the link: one level up, then into t/real again, so it
  // names the same folder as the absolute link.
  Link("../t/real", "t/relative");
  EXPECT_EQ(ReparsePointTarget(mSandbox.Path("t/absolute")), mSandbox.Path("t/real"));
  // The slash at the end must not make the call look through the link at the folder behind it.
  EXPECT_EQ(ReparsePointTarget(mSandbox.Path("t/relative/")), mSandbox.Path("t/real"));
  // An empty result covers both an entry that is no link and one that does not exist.
  EXPECT_TRUE(ReparsePointTarget(mSandbox.Path("t/real")).IsEmpty());
  EXPECT_TRUE(ReparsePointTarget(mSandbox.Path("t/none")).IsEmpty());
}

// IsRevisit takes the place of a link and the folder it leads to. It answers true if that place
// lies inside the target or inside an earlier entry point into the same target; otherwise it
// records the place and answers false. The calls therefore change the table, and their order
// matters: /home/u/fav/ has to be recorded before /home/u/fav/kits/again/ can count as a revisit.
TEST(VisitedLinkTargetsTest, RecordsWhereTheScanEnteredEachTarget) {
  TVisitedLinkTargets table;
  const TDirectory samples(TString(u"/data/samples/"));
  EXPECT_TRUE(
      table.IsRevisit(TDirectory(TString(u"/data/samples/x/back/")), samples));  // inside its own target
  EXPECT_FALSE(table.IsRevisit(TDirectory(TString(u"/home/u/fav/")), samples));
  EXPECT_TRUE(
      table.IsRevisit(TDirectory(TString(u"/home/u/fav/kits/again/")), samples));  // inside the first entry
  EXPECT_FALSE(
      table.IsRevisit(TDirectory(TString(u"/home/u/other/")), samples));  // a second way in is recorded
  EXPECT_TRUE(table.IsRevisit(TDirectory(TString(u"/home/u/other/a/")), samples));
}

// Walks a tree the way the preset and plug-in scans do: one link table for the whole scan.
void Scan(const TDirectory& folder, TVisitedLinkTargets& table, TNames& visited, const TDirectory& root) {
  // Cuts off the root's path, so the root itself is noted as "" and a folder below it as "a/b/".
  // The folder's path must begin with the root's path.
  visited.push_back(Utf8(folder.Path()).substr(Utf8(root.Path()).size()));
  // A failed ASSERT leaves this call only, but visited never shrinks, so every further call
  // returns here at once and a runaway scan still winds down.
  ASSERT_LT(visited.size(), 100u) << "the scan does not end";
  for (const TString& name : folder.SubDirectoryNames(TString(u"*"), &table)) {
    // A copy is extended for each name, as folder stays the starting point for the names that
    // follow.
    TDirectory sub = folder;
    Scan(sub.Append(name), table, visited, root);
  }
}

TEST_F(FileOperationsTest, AScanThroughLinkLoopsEnds) {
  mSandbox.MakeFolder("tree/a/b");
  mSandbox.MakeFolder("tree/c");
  Link(mSandbox.Native("tree").string(), "tree/a/b/loop");  // back to the root
  Link("..", "tree/c/up");                                  // back to the root, relatively
  Link("../c", "tree/a/toC");                               // a second way into c
  TVisitedLinkTargets table;
  TNames visited;
  // Both links back to the root lie inside the tree they lead to, so they are revisits from the
  // start. The link tree/a/toC lies outside its target tree/c and is entered once; the link up
  // found below it again lies inside the root.
  Scan(Folder("tree"), table, visited, Folder("tree"));
  std::sort(visited.begin(), visited.end());
  // The links back to the root are left out; the link into c is followed once, and the link
  // back from c is not followed again below it.
  EXPECT_EQ(visited, (TNames{"", "a/", "a/b/", "a/toC/", "c/"}));
}

TEST_F(FileOperationsTest, RecursiveModificationTimesEndInLinkLoopsAndTakeTheLatest) {
  mSandbox.MakeFolder("m/a/b");
  Link(mSandbox.Native("m").string(), "m/a/b/loop");
  // The times are set once the tree is complete, because adding an entry updates the modification
  // time of the folder that receives it.
  SetModificationTime(mSandbox.Native("m/a/b/loop"), 1000);  // the link itself, not the folder
  SetModificationTime(mSandbox.Native("m/a/b"), 1600000000);
  SetModificationTime(mSandbox.Native("m/a"), 1500000000);
  SetModificationTime(mSandbox.Native("m"), 1400000000);
  EXPECT_EQ(Folder("m").ModificationTime(false), 1400000000);
  // The latest time comes from m/a/b, two levels down. The older time of the folder itself must
  // not win, and the loop back to m must not keep the walk going.
  EXPECT_EQ(Folder("m").ModificationTime(true), 1600000000);
  EXPECT_EQ(Folder("missing").ModificationTime(true), 0);
}

TEST_F(FileOperationsTest, PreciseModificationTimesTellChangesWithinOneSecondApart) {
  mSandbox.MakeFolder("p/sub");
  SetModificationTime(mSandbox.Native("p"), 1600000000, 100);
  SetModificationTime(mSandbox.Native("p/sub"), 1600000000, 900000000);
  // The LL suffix makes the product 64 bits wide: 1600000000 times 1000000000 is 1.6e18, far
  // beyond an int but below the limit of about 9.2e18. The check needs a file system that stores
  // times to 100 nanoseconds or finer.
  EXPECT_EQ(Folder("p").PreciseModificationTime(false), 1600000000LL * 1000000000 + 100);
  EXPECT_EQ(Folder("p").PreciseModificationTime(true), 1600000000LL * 1000000000 + 900000000);
  // Both lie in one second: the whole-second time cannot tell them apart.
  EXPECT_EQ(Folder("p").ModificationTime(true), Folder("p").ModificationTime(false));
  EXPECT_EQ(Folder("missing").PreciseModificationTime(true), 0);
}

// ---- creation and removal

TEST_F(FileOperationsTest, CreateMakesMissingParentsAndAnnouncesEach) {
  // Without leave to make parents, a missing parent makes the call fail, and nothing is announced.
  EXPECT_FALSE(Folder("a/b/c").Create(false));
  EXPECT_TRUE(mChanges.Folders().empty());
  EXPECT_TRUE(Folder("a/b/c").Create(true));
  EXPECT_TRUE(Folder("a/b/c").Exists());
  // Announced from the outermost new folder inwards.
  EXPECT_EQ(mChanges.Take(), (TNames{Announced("a"), Announced("a/b"), Announced("a/b/c")}));
  EXPECT_TRUE(Folder("a/b/c").Create(false));  // exists already: nothing to announce
  EXPECT_TRUE(mChanges.Folders().empty());
  EXPECT_FALSE(TDirectory().Create(true));
}

TEST_F(FileOperationsTest, RemoveTakesEverythingReadOnlyEntriesIncluded) {
  mSandbox.WriteText("r/keep-out.txt", "x");
  mSandbox.WriteText("r/sub/deep/file.bin", "y");
  ASSERT_EQ(::chmod(mSandbox.Native("r/keep-out.txt").c_str(), 0444), 0);
  // An ordinary user cannot delete file.bin while its folder lacks the write bit, so Remove has to
  // deal with the folder's mode first. The read-only file above is a different case, as deleting a
  // file depends on its folder's permissions.
  ASSERT_EQ(::chmod(mSandbox.Native("r/sub/deep").c_str(), 0555), 0);
  EXPECT_TRUE(Folder("r").Remove());
  EXPECT_FALSE(mSandbox.Exists("r"));
  const TNames announced = mChanges.Take();
  for (const char* folder : {"r", "r/sub", "r/sub/deep"}) {
    EXPECT_NE(std::find(announced.begin(), announced.end(), Announced(folder)), announced.end()) << folder;
  }
  // The removed folder itself has to come last. The order of the folders below it is left open by
  // the search above.
  EXPECT_EQ(announced.back(), Announced("r"));
  EXPECT_FALSE(Folder("r").Remove());
  EXPECT_FALSE(TDirectory(TString(u"/")).Remove());
}

TEST_F(FileOperationsTest, RemoveNeverFollowsALink) {
  mSandbox.WriteText("precious/sample.wav", "data");
  mSandbox.MakeFolder("doomed");
  Link(mSandbox.Native("precious").string(), "doomed/inner-link");
  // Folder() spells this path with a slash at the end, which the system would resolve to the
  // folder behind the link. Remove has to act on the link itself all the same.
  Link(mSandbox.Native("precious").string(), "outer-link");
  // The folder's own path is a link: the link goes, its target stays.
  EXPECT_TRUE(Folder("outer-link").Remove());
  EXPECT_FALSE(mSandbox.Exists("outer-link"));
  EXPECT_TRUE(mSandbox.Exists("precious/sample.wav"));
  // A link inside a removed folder goes as a link.
  EXPECT_TRUE(Folder("doomed").Remove());
  EXPECT_FALSE(mSandbox.Exists("doomed"));
  EXPECT_EQ(mSandbox.ReadBytes("precious/sample.wav").size(), 4u);
}

TEST_F(FileOperationsTest, WorkingFolderAndRoots) {
  // The working folder belongs to the whole process, so it is remembered here and set back at the
  // end for the tests that follow.
  const TDirectory previous = CurrentWorkingDirectory();
  ASSERT_FALSE(previous.IsEmpty());
  mSandbox.MakeFolder("cwd");
  Folder("cwd").SetAsCurrentWorkingDirectory();
  // The system reports the working folder with links resolved. The expected path is made canonical
  // as well, in case the sandbox itself is reached through a link.
  EXPECT_EQ(CurrentWorkingDirectory(),
            TDirectory(
                TString(std::filesystem::canonical(mSandbox.Native("cwd")).c_str(), TString::kEncodingUtf8)));
  std::vector<std::string> log;
  // The observer captures nothing and reaches the local log through this static pointer, which a
  // lambda may use without a capture.
  static std::vector<std::string>* sLog = nullptr;
  sLog = &log;
  SetLogEntryObserver([](const TString& category, const TString& text) {
    sLog->push_back(Utf8(category) + ": " + Utf8(text));
  });
  Folder("missing").SetAsCurrentWorkingDirectory();
  TDirectory().SetAsCurrentWorkingDirectory();  // nothing for an empty path
  // The observer is taken off before log goes out of scope, since sLog would otherwise point to a
  // destroyed vector.
  SetLogEntryObserver(nullptr);
  // Exactly one entry: the missing folder is logged with its error number, the empty path not at
  // all.
  EXPECT_EQ(log, TNames{"System: Failed to change current working dir: error " + std::to_string(ENOENT)});
  previous.SetAsCurrentWorkingDirectory();
  EXPECT_EQ(CurrentWorkingDirectory(), previous);
  ASSERT_EQ(DriveRootDirectories().size(), 1u);
  EXPECT_EQ(DriveRootDirectories()[0].Path(), TString(u"/"));
}

// ---- writable files and temporary names

TEST_F(FileOperationsTest, MakeFileWritableGivesBackTheWritePermission) {
  mSandbox.WriteText("w/ro.txt", "x");
  ASSERT_EQ(::chmod(mSandbox.Native("w/ro.txt").c_str(), 0444), 0);
  EXPECT_TRUE(MakeFileWritable(mSandbox.Path("w/ro.txt")));
  EXPECT_EQ(mChanges.Take(), TNames{Announced("w")});
  struct stat status;
  ASSERT_EQ(::stat(mSandbox.Native("w/ro.txt").c_str(), &status), 0);
  // The mask strips the file type bits. Only the owner's write bit has been added, so 0444 becomes
  // 0644 and group and others still cannot write.
  EXPECT_EQ(status.st_mode & 0777, 0644u);
  EXPECT_TRUE(MakeFileWritable(mSandbox.Path("w/ro.txt")));  // writable already: nothing changes
  EXPECT_TRUE(mChanges.Folders().empty());
  EXPECT_FALSE(MakeFileWritable(mSandbox.Path("w/none.txt")));
}

TEST_F(FileOperationsTest, TemporaryNamesAreFreshAndFreeOfExistingEntries) {
  const std::regex fileName(".*/Korvane Lumbo_TmpFile-0-[0-9]+\\.tmp");
  const TString first = UniqueTempFilePath(Folder("tmp"), TString(u".tmp"));
  const TString second = UniqueTempFilePath(Folder("tmp"), TString(u".tmp"));
  EXPECT_TRUE(std::regex_match(Utf8(first), fileName)) << Utf8(first);
  EXPECT_NE(first, second);
  EXPECT_FALSE(mSandbox.Exists("tmp"));  // nothing is created

  // A name that is taken is skipped.
  const TDirectory made = CreateUniqueTempDirectory(Folder("tmp"));
  EXPECT_TRUE(std::regex_match(Utf8(made.Path()), std::regex(".*/tmp/Korvane Lumbo_TmpPath-0-[0-9]+/")));
  EXPECT_TRUE(made.Exists());
  const std::string madeName = Utf8(made.Path());
  // The counter's present value is read from the name, as earlier calls in the process may have
  // advanced it. If the name ends in "-7/", the text after the last dash is "7/", stoi yields 7
  // and next is 8.
  const int next = std::stoi(madeName.substr(madeName.rfind('-') + 1)) + 1;
  // A plain file takes the next name, which shows that any entry blocks it, not just a folder.
  // With next at 8, the folder made below must end in 9.
  mSandbox.WriteText("tmp/Korvane Lumbo_TmpPath-0-" + std::to_string(next), "taken");
  const TDirectory skipped = CreateUniqueTempDirectory(Folder("tmp"));
  EXPECT_EQ(Utf8(skipped.Path()),
            Utf8(Folder("tmp/Korvane Lumbo_TmpPath-0-" + std::to_string(next + 1)).Path()));
}

// Another process starts its counters where this one's stood when it was forked, as every
// process starts them at zero: the replacement it takes first is not handed out here again.
TEST_F(FileOperationsTest, AReplacementNameTakenByAnotherProcessIsNotHandedOutAgain) {
  mSandbox.WriteText("kit/Piano.xml", "old");
  const TString target = mSandbox.Path("kit/Piano.xml");
  const auto targetText = [this] {
    const std::vector<uint8_t> bytes = mSandbox.ReadBytes("kit/Piano.xml");
    return std::string(bytes.begin(), bytes.end());
  };
  // The child sends the name it was given back through this pipe, since memory written after the
  // fork is not shared.
  int names[2];
  ASSERT_EQ(::pipe(names), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const std::string taken = Utf8(ReplacementFilePath(target));
    const bool sent = ::write(names[1], taken.data(), taken.size()) == static_cast<ssize_t>(taken.size());
    // _Exit ends the child without running destructors or exit handlers, so the child's copy of
    // the fixture does not clean up files the parent still needs.
    std::_Exit(sent ? 0 : 1);
  }
  ::close(names[1]);
  int status = 0;
  // Waiting before reading works because a path fits into the pipe's buffer, so the child's write
  // does not block. It also makes sure the child has taken its name before the parent asks for
  // one.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  char buffer[4096];
  // One read is enough: the child wrote the whole name in one call and has already ended.
  const ssize_t length = ::read(names[0], buffer, sizeof buffer);
  ::close(names[0]);
  ASSERT_GT(length, 0);
  const std::string theirs(buffer, static_cast<std::size_t>(length));
  const std::string ours = Utf8(ReplacementFilePath(target));
  EXPECT_NE(ours, theirs);
  // Each is taken by a file of its own beside the target, which stays as it was.
  EXPECT_TRUE(std::filesystem::is_regular_file(theirs)) << theirs;
  EXPECT_TRUE(std::filesystem::is_regular_file(ours)) << ours;
  EXPECT_EQ(std::filesystem::path(ours).parent_path(), std::filesystem::path(theirs).parent_path());
  EXPECT_EQ(targetText(), "old");
  // Committed, ours replaces the target whole.
  {
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the commit below moves it into place.
    std::ofstream(ours, std::ios::binary) << "new";
  }
  EXPECT_TRUE(CommitReplacementFile(TString(ours.c_str(), TString::kEncodingUtf8), target));
  EXPECT_EQ(targetText(), "new");
}

// ---- copy, move, rename and the Trash

TEST_F(FileOperationsTest, CopyFilesAndFoldersAnnouncingTheReceivingFolder) {
  mSandbox.WriteText("src/kit/kick.wav", "kick");
  mSandbox.WriteText("src/kit/sub/snare.wav", "snare");
  Link("sub/snare.wav", "src/kit/snare-link.wav");
  mSandbox.MakeFolder("dst");
  // An old time, so that a copy which merely got the time of copying would be noticed.
  SetModificationTime(mSandbox.Native("src/kit/kick.wav"), 1600000000);

  // A file to a new name, with the folders on the way.
  EXPECT_TRUE(CopyFileOrFolder(mSandbox.Path("src/kit/kick.wav"), mSandbox.Path("dst/new/k.wav")));
  EXPECT_EQ(mSandbox.ReadBytes("dst/new/k.wav").size(), 4u);
  EXPECT_EQ(std::filesystem::last_write_time(mSandbox.Native("dst/new/k.wav")),
            std::filesystem::last_write_time(mSandbox.Native("src/kit/kick.wav")));
  TNames announced = mChanges.Take();
  // Only the last announcement is checked, because making the missing folder dst/new is a change
  // of its own.
  EXPECT_EQ(announced.back(), Announced("dst/new"));

  // A folder into an existing folder: it goes in under its own name, links stay links.
  EXPECT_TRUE(CopyFileOrFolder(mSandbox.Path("src/kit/"), mSandbox.Path("dst")));
  EXPECT_EQ(mSandbox.ReadBytes("dst/kit/sub/snare.wav").size(), 5u);
  EXPECT_TRUE(std::filesystem::is_symlink(mSandbox.Native("dst/kit/snare-link.wav")));
  // One announcement for the whole copy: the folders created inside dst are not announced
  // separately.
  EXPECT_EQ(mChanges.Take(), TNames{Announced("dst")});
  EXPECT_TRUE(mSandbox.Exists("src/kit/kick.wav"));

  // Never into itself.
  EXPECT_FALSE(CopyFileOrFolder(mSandbox.Path("src/kit"), mSandbox.Path("src/kit/sub")));
  // The refusal has to come before anything is created. Since src/kit/sub exists, the copy would
  // otherwise have gone to src/kit/sub/kit.
  EXPECT_FALSE(mSandbox.Exists("src/kit/sub/kit"));
  EXPECT_FALSE(CopyFileOrFolder(mSandbox.Path("src/none.wav"), mSandbox.Path("dst/none.wav")));
}

// Here name is the entry's name in the Trash, which differs from the original one when that was
// already taken there. The Trash is looked for below the home folder inside the sandbox.
std::string TrashInfo(const TSandbox& sandbox, const std::string& name) {
  const std::vector<uint8_t> bytes = sandbox.ReadBytes("home/.local/share/Trash/info/" + name + ".trashinfo");
  return std::string(bytes.begin(), bytes.end());
}

TEST_F(FileOperationsTest, CopyOverAnExistingFileSendsItToTheTrashFirst) {
  mSandbox.WriteText("c/new.txt", "new");
  mSandbox.WriteText("c/old.txt", "old");
  EXPECT_TRUE(CopyFileOrFolder(mSandbox.Path("c/new.txt"), mSandbox.Path("c/old.txt")));
  EXPECT_EQ(mSandbox.ReadBytes("c/old.txt"), std::vector<uint8_t>({'n', 'e', 'w'}));
  EXPECT_EQ(mSandbox.ReadBytes("home/.local/share/Trash/files/old.txt"),
            std::vector<uint8_t>({'o', 'l', 'd'}));
  // The path is looked for as plain text, so this relies on the sandbox path having no characters
  // that the Trash info percent-encodes.
  EXPECT_NE(TrashInfo(mSandbox, "old.txt").find("Path=" + mSandbox.Native("c/old.txt").string() + "\n"),
            std::string::npos);
}

TEST_F(FileOperationsTest, MoveAndRenameAnnounceBothFolders) {
  mSandbox.WriteText("m/a/song.xkvs", "song");
  mSandbox.MakeFolder("m/b");
  // Identical paths: nothing happens.
  EXPECT_TRUE(MoveFileOrFolder(mSandbox.Path("m/a/song.xkvs"), mSandbox.Path("m/a/song.xkvs")));
  // A slash at the end does not make the paths different, so a folder is not moved into itself
  // here.
  EXPECT_TRUE(MoveFileOrFolder(mSandbox.Path("m/a/"), mSandbox.Path("m/a")));
  EXPECT_TRUE(mChanges.Folders().empty());
  EXPECT_TRUE(mSandbox.Exists("m/a/song.xkvs"));
  // Into an existing folder.
  EXPECT_TRUE(MoveFileOrFolder(mSandbox.Path("m/a/song.xkvs"), mSandbox.Path("m/b")));
  EXPECT_TRUE(mSandbox.Exists("m/b/song.xkvs"));
  EXPECT_FALSE(mSandbox.Exists("m/a/song.xkvs"));
  // The folder the entry leaves comes first, then the one that receives it.
  EXPECT_EQ(mChanges.Take(), (TNames{Announced("m/a"), Announced("m/b")}));
  // A rename, and a folder rename.
  EXPECT_TRUE(MoveFileOrFolder(mSandbox.Path("m/b/song.xkvs"), mSandbox.Path("m/b/tune.xkvs")));
  EXPECT_TRUE(mSandbox.Exists("m/b/tune.xkvs"));
  EXPECT_TRUE(MoveFileOrFolder(mSandbox.Path("m/b/"), mSandbox.Path("m/c/")));
  EXPECT_TRUE(mSandbox.Exists("m/c/tune.xkvs"));
  // Source and target are announced even when they are the same folder. The rename inside m/b
  // gives m/b twice, and renaming the folder m/b to m/c gives its parent m twice.
  EXPECT_EQ(mChanges.Take(), (TNames{Announced("m/b"), Announced("m/b"), Announced("m"), Announced("m")}));
  EXPECT_FALSE(MoveFileOrFolder(mSandbox.Path("m/none"), mSandbox.Path("m/other")));
}

TEST_F(FileOperationsTest, ALetterCaseRenameGoesThroughAFreeTemporaryName) {
  mSandbox.WriteText("x/Song.xkvs", "song");
  mSandbox.MakeFolder("x/Kits");
  EXPECT_TRUE(MoveFileOrFolder(mSandbox.Path("x/Song.xkvs"), mSandbox.Path("x/song.xkvs")));
  // Each of the two moves announces its source and target folder.
  EXPECT_EQ(mChanges.Take(), TNames(4, Announced("x")));
  EXPECT_TRUE(MoveFileOrFolder(mSandbox.Path("x/Kits"), mSandbox.Path("x/KITS")));
  // A folder's free name is found by making a temporary folder and removing it again.
  const TNames announced = mChanges.Take();
  // Two announcements come from making and removing the temporary folder, then two from each of
  // the two moves.
  ASSERT_EQ(announced.size(), 6u);
  EXPECT_EQ(announced[0], announced[1]);
  EXPECT_TRUE(std::regex_match(announced[0], std::regex(".*/x/Korvane Lumbo_TmpPath-0-[0-9]+/")))
      << announced[0];
  EXPECT_EQ(TNames(announced.begin() + 2, announced.end()), TNames(4, Announced("x")));
  TNames names;
  // Reads the names as stored on disk. An existence check could not tell "KITS" from "Kits" on a
  // file system that ignores letter case, and the list also shows that no temporary entry is left.
  for (const auto& entry : std::filesystem::directory_iterator(mSandbox.Native("x"))) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (TNames{"KITS", "song.xkvs"}));
  EXPECT_FALSE(MoveFileOrFolder(mSandbox.Path("x/Missing"), mSandbox.Path("x/missing")));
}

TEST_F(FileOperationsTest, RecycledEntriesGoToTheTrashWithTheirInfo) {
  mSandbox.WriteText("r/My Take #1.wav", "take");
  mSandbox.WriteText("r/kit/kick.wav", "kick");
  mSandbox.MakeFolder("elsewhere");
  mSandbox.WriteText("elsewhere/My Take #1.wav", "second");

  const std::time_t before = std::time(nullptr);
  EXPECT_TRUE(MoveToRecycleBin(mSandbox.Path("r/My Take #1.wav")));
  EXPECT_TRUE(MoveToRecycleBin(mSandbox.Path("r/kit/")));
  EXPECT_TRUE(MoveToRecycleBin(mSandbox.Path("elsewhere/My Take #1.wav")));
  // Only the folders that lose an entry are announced, in the order of the calls. The Trash
  // folders are not.
  EXPECT_EQ(mChanges.Take(), (TNames{Announced("r"), Announced("r"), Announced("elsewhere")}));
  EXPECT_FALSE(mSandbox.Exists("r/My Take #1.wav"));
  EXPECT_FALSE(mSandbox.Exists("r/kit"));

  EXPECT_EQ(mSandbox.ReadBytes("home/.local/share/Trash/files/My Take #1.wav").size(), 4u);
  // The second file of this name gets a number before its extension. Its six bytes, against four
  // in the first, show that the earlier entry was not overwritten.
  EXPECT_EQ(mSandbox.ReadBytes("home/.local/share/Trash/files/My Take #1.2.wav").size(),
            6u);  // the name was taken
  EXPECT_TRUE(mSandbox.Exists("home/.local/share/Trash/files/kit/kick.wav"));

  const std::string info = TrashInfo(mSandbox, "My Take #1.wav");
  // A space is written as %20 and # as %23, while the slashes stay as they are.
  const std::string encodedPath = mSandbox.Native("r").string() + "/My%20Take%20%231.wav";
  std::smatch match;
  ASSERT_TRUE(std::regex_match(
      info, match,
      std::regex("\\[Trash Info\\]\nPath=(.*)\nDeletionDate=(\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d)\n")))
      << info;
  EXPECT_EQ(match[1].str(), encodedPath);
  std::tm deleted{};
  ASSERT_NE(::strptime(match[2].str().c_str(), "%Y-%m-%dT%H:%M:%S", &deleted), nullptr);
  // The info file holds local time without saying whether summer time applied; -1 lets mktime work
  // that out. Left at zero, the result could be an hour off in summer.
  deleted.tm_isdst = -1;
  // The recorded date has whole seconds only, and one more second is allowed for.
  EXPECT_GE(std::mktime(&deleted), before - 1);
  // The info file follows the entry's new name in the Trash, but its Path still gives the original
  // name and place.
  EXPECT_NE(TrashInfo(mSandbox, "My Take #1.2.wav").find("/elsewhere/My%20Take%20%231.wav\n"),
            std::string::npos);
  // The slash the folder was passed with does not appear in the recorded path.
  EXPECT_NE(TrashInfo(mSandbox, "kit").find("Path=" + mSandbox.Native("r").string() + "/kit\n"),
            std::string::npos);

  EXPECT_FALSE(MoveToRecycleBin(mSandbox.Path("r/none.wav")));
  EXPECT_TRUE(mChanges.Folders().empty());
}

TEST_F(FileOperationsTest, RecyclingALinkTrashesTheLinkOnly) {
  mSandbox.WriteText("target/data.bin", "data");
  Link(mSandbox.Native("target").string(), "link");
  EXPECT_TRUE(MoveToRecycleBin(mSandbox.Path("link/")));
  EXPECT_FALSE(mSandbox.Exists("link"));
  EXPECT_TRUE(mSandbox.Exists("target/data.bin"));
  EXPECT_TRUE(std::filesystem::is_symlink(mSandbox.Native("home/.local/share/Trash/files/link")));
}

}  // namespace

namespace {

// A move to another file system cannot rename: the entry is copied and the source removed.
TEST_F(FileOperationsTest, AMoveAcrossFileSystemsCopiesAndRemoves) {
  struct stat here;
  struct stat shm;
  // Equal device numbers mean one file system, where a plain rename would do and the copying would
  // not be exercised.
  if (::stat("/dev/shm", &shm) != 0 || ::stat(mSandbox.Root().c_str(), &here) != 0 ||
      shm.st_dev == here.st_dev) {
    GTEST_SKIP() << "no second file system to move to";
  }
  // mkdtemp writes the generated name over the X characters, so this has to be a writable array
  // and not a pointer to a literal.
  char pattern[] = "/dev/shm/lumbo-files-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::filesystem::path other(pattern);
  mSandbox.WriteText("kit/kick.wav", "kick");
  // The relative target keeps working after the move, since kick.wav lands beside the link again.
  // Below, the link must arrive as a link and not as a copy of the file.
  Link("kick.wav", "kit/alias.wav");
  // The name does not exist yet, so the folder kit becomes "moved" itself. With an existing folder
  // it would go inside under its own name.
  const TString destination = TString((other.string() + "/moved").c_str(), TString::kEncodingUtf8);
  EXPECT_TRUE(MoveFileOrFolder(mSandbox.Path("kit"), destination));
  EXPECT_FALSE(mSandbox.Exists("kit"));
  EXPECT_TRUE(std::filesystem::is_regular_file(other / "moved/kick.wav"));
  EXPECT_TRUE(std::filesystem::is_symlink(other / "moved/alias.wav"));
  const TNames announced = mChanges.Take();
  ASSERT_FALSE(announced.empty());
  EXPECT_EQ(announced.back(),
            Utf8(TDirectory(TString((other.string() + "/").c_str(), TString::kEncodingUtf8)).Path()));
  // This folder lies outside the sandbox, so the test removes it itself.
  std::filesystem::remove_all(other);
}

}  // namespace
