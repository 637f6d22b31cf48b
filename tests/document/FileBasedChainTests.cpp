/*
 * Tests undo storage on two levels. The file chain writes maneuvers one after another into a
 * temporary file and keeps an entry for each with its place, name, auxiliary files and kept
 * objects; the tests compare entries, raw bytes and what reads back. The undo chain of a document
 * root holds a current index into these entries: undo and redo read a maneuver, restore its states
 * and move the index, with -1 meaning that nothing is left to undo. Text states supply known
 * contents, can be told to fail on writing and list what was restored.
 */
#include "document/FileBasedChain.h"

#include "base/files/File.h"
#include "base/folders/TemporaryFolders.h"
#include "document/Maneuver.h"
#include "document/UndoChain.h"
#include "tests/document/UndoTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

class FileBasedChainTest : public UndoTest {
protected:
  static std::string Path(const TFileBasedChain& chain) { return Utf8(chain.FilePath()); }
  // Reads the file from disk on each call, so the result shows what is stored there at that
  // moment.
  static std::vector<uint8_t> StoredBytes(const TFileBasedChain& chain) { return FileBytes(Path(chain)); }
  // Flattens a maneuver to undo text, redo text, record by record: {{"old", "new"}, {"a", "bc"}}
  // becomes old, new, a, bc. A missing state becomes "(none)", so the positions of the others stay
  // the same.
  static std::vector<std::string> Texts(const TManeuver& maneuver) {
    std::vector<std::string> texts;
    for (const TPtr<TActionRecord>& record : maneuver.Records()) {
      for (const TRestorableState* state : {record->UndoState(), record->RedoState()}) {
        // The cast is unchecked, so this helper is fit just for maneuvers whose states are text
        // states.
        texts.push_back(state ? static_cast<const TTextState*>(state)->mText : "(none)");
      }
    }
    return texts;
  }
};

TEST_F(FileBasedChainTest, WritesAManeuverAsItsRecordCountAndEachStateAsKindAndData) {
  TFileBasedChain chain;
  ASSERT_TRUE(chain.AppendManeuver(*TextManeuver("Change Gain", {{"old", "new"}, {"a", "bc"}})));

  std::vector<uint8_t> expected;
  // The block starts with the number of records, and then undo and redo states follow in turn.
  // Nothing in the bytes says which of the two a state is, so reading depends on this order.
  AppendInt32(expected, 2);
  for (const char* text : {"old", "new", "a", "bc"}) {
    AppendCounted(expected, "TTextState");
    AppendCounted(expected, text);
  }
  EXPECT_EQ(StoredBytes(chain), expected);
  ASSERT_EQ(chain.Count(), 1);
  EXPECT_EQ(chain.EntryAt(0).mOffset, 0);
  EXPECT_EQ(chain.EntryAt(0).mSize, static_cast<int64_t>(expected.size()));
  // The name is kept in the entry and is not part of the block compared above.
  EXPECT_EQ(Utf8(chain.EntryAt(0).mName), "Change Gain");
}

TEST_F(FileBasedChainTest, TheFolderIsMadeOnFirstUseInsideTheInstancesTemporaryFolderAndGoesWithTheChain) {
  std::string folder;
  {
    TFileBasedChain chain;
    // Making a chain touches no disk; the first append creates the folder and the file.
    EXPECT_TRUE(chain.Folder().IsEmpty());
    EXPECT_TRUE(std::filesystem::is_empty(TemporaryFolder()));
    ASSERT_TRUE(chain.AppendManeuver(*TextManeuver("Step", {{"u", "r"}})));
    folder = Utf8(chain.Folder().Path());
    // Searching backwards from position 0 can match only at the start, so this checks the prefix.
    EXPECT_EQ(folder.rfind(Utf8(TemporaryDirectory().Path()) + "Korvane Lumbo_TmpPath-", 0), 0u) << folder;
    EXPECT_EQ(Path(chain).rfind(folder + "Korvane Lumbo_TmpFile-", 0), 0u) << Path(chain);
    EXPECT_EQ(Path(chain).substr(Path(chain).size() - 4), ".tmp");
    EXPECT_TRUE(std::filesystem::exists(Path(chain)));
  }
  // The chain was destroyed at the end of the block above and took its folder along.
  EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST_F(FileBasedChainTest, AnAppendAfterTruncationOverwritesTheDroppedBlocksRightAfterTheKeptEntry) {
  TFileBasedChain chain;
  ASSERT_TRUE(chain.AppendManeuver(*TextManeuver("one", {{"u1", "r1"}})));
  ASSERT_TRUE(chain.AppendManeuver(*TextManeuver("two", {{"u2-long", "r2-long"}})));
  ASSERT_TRUE(chain.AppendManeuver(*TextManeuver("three", {{"u3", "r3"}})));
  // Blocks lie next to each other without gaps: entry 1 starts where entry 0 ends, and entry 2
  // where entry 1 ends.
  EXPECT_EQ(chain.EntryAt(1).mOffset, chain.EntryAt(0).mSize);
  EXPECT_EQ(chain.EntryAt(2).mOffset, chain.EntryAt(1).mOffset + chain.EntryAt(1).mSize);
  const std::size_t fullSize = StoredBytes(chain).size();

  // Keeps entries up to and including index 0. Entries 1 and 2 leave the list, while their bytes
  // stay in the file.
  chain.TruncateAfter(0);
  ASSERT_EQ(chain.Count(), 1);
  // Written right after entry 0, not at the end of the file. The block is shorter than the two
  // dropped ones together, so the file keeps its length.
  ASSERT_TRUE(chain.AppendManeuver(*TextManeuver("four", {{"u4", "r4"}})));
  ASSERT_EQ(chain.Count(), 2);
  EXPECT_EQ(chain.EntryAt(1).mOffset, chain.EntryAt(0).mSize);
  EXPECT_EQ(Utf8(chain.EntryAt(1).mName), "four");
  // The file is never shortened: bytes of dropped blocks stay behind the last entry.
  EXPECT_EQ(StoredBytes(chain).size(), fullSize);
  // The entry's size limits the reading, so the old bytes behind this block do no harm.
  EXPECT_EQ(Texts(*chain.ReadManeuver(1)), (std::vector<std::string>{"u4", "r4"}));
  EXPECT_EQ(Texts(*chain.ReadManeuver(0)), (std::vector<std::string>{"u1", "r1"}));
}

TEST_F(FileBasedChainTest, ARewrittenLastEntryKeepsItsOffsetAndTakesTheNewSizeAndName) {
  TFileBasedChain chain;
  ASSERT_TRUE(chain.AppendManeuver(*TextManeuver("one", {{"u1", "r1"}})));
  ASSERT_TRUE(chain.AppendManeuver(*TextManeuver("Live Recording", {{"u2", "r2"}})));
  const int64_t offset = chain.EntryAt(1).mOffset;
  const int64_t size = chain.EntryAt(1).mSize;

  // The last block can grow in place because no other entry follows it. A second record makes it
  // longer here.
  ASSERT_TRUE(chain.ReplaceLastManeuver(*TextManeuver("Live Recording!", {{"u2", "r2"}, {"u3", "r3"}})));
  EXPECT_EQ(chain.EntryAt(1).mOffset, offset);
  EXPECT_GT(chain.EntryAt(1).mSize, size);
  EXPECT_EQ(Utf8(chain.EntryAt(1).mName), "Live Recording!");
  EXPECT_EQ(Texts(*chain.ReadManeuver(1)), (std::vector<std::string>{"u2", "r2", "u3", "r3"}));
}

TEST_F(FileBasedChainTest, ARewriteWithoutAnEntryTouchesNothing) {
  TFileBasedChain chain;
  EXPECT_FALSE(chain.ReplaceLastManeuver(*TextManeuver("one", {{"u1", "r1"}})));
  EXPECT_EQ(chain.Count(), 0);
  EXPECT_TRUE(chain.AppendManeuver(*TextManeuver("two", {{"u2", "r2"}})));
  // The refused rewrite left no gap: the first real block still starts at 0.
  EXPECT_EQ(chain.EntryAt(0).mOffset, 0);
}

TEST_F(FileBasedChainTest, AStateOfAKindTheRegistryDoesNotKnowReadsBackAsNoState) {
  TFileBasedChain chain;
  const TPtr<TManeuver> maneuver = TextManeuver("one", {{"u1", "r1"}});
  // The state is written like any other, but its kind is not in the registry, so reading cannot
  // build an object from it.
  maneuver->Records()[0]->SetUndoState(TPtr<TRestorableState>(new TUnregisteredTextState(nullptr, "lost")));
  ASSERT_TRUE(chain.AppendManeuver(*maneuver));

  const TPtr<TManeuver> read = chain.ReadManeuver(0);
  ASSERT_TRUE(read);
  // The redo state after the unknown one still reads correctly, so the reader gets past the data
  // of a kind it does not know.
  EXPECT_EQ(Texts(*read), (std::vector<std::string>{"(none)", "r1"}));
  // A block holds no name, so a maneuver read back has none; the entry is where to look for it.
  EXPECT_TRUE(read->Name().IsEmpty());
  EXPECT_EQ(TakeStatusMessages(), std::vector<TRecordedStatus>{});
}

TEST_F(FileBasedChainTest, ABlockThatReadsBackToAnotherLengthIsUnreadableWithoutAMessage) {
  TFileBasedChain chain;
  ASSERT_TRUE(chain.AppendManeuver(*TextManeuver("one", {{"u1", "r1"}, {"u2", "r2"}})));
  std::vector<uint8_t> bytes = StoredBytes(chain);
  bytes[0] = 1;  // one record instead of two: the block reads shorter than it was written
  WriteFileBytes(Path(chain), bytes);

  // The reader stops after the first record, short of the size in the entry. The result is null
  // rather than a maneuver with half its records.
  EXPECT_FALSE(chain.ReadManeuver(0));
  EXPECT_EQ(TakeStatusMessages(), std::vector<TRecordedStatus>{});
}

TEST_F(FileBasedChainTest, AReadFailureShowsTheErrorWithTheFilesText) {
  TFileBasedChain chain;
  ASSERT_TRUE(chain.AppendManeuver(*TextManeuver("one", {{"u1", "r1"}})));
  std::vector<uint8_t> bytes = StoredBytes(chain);
  // Stepping back three bytes from the end is valid only if there are that many.
  ASSERT_GT(bytes.size(), 3u);
  // The entry still has the full size, so the last state runs into the end of the file. Unlike a
  // wrong length, this raises an error whose text goes into the message.
  bytes.erase(bytes.end() - 3, bytes.end());
  WriteFileBytes(Path(chain), bytes);

  EXPECT_FALSE(chain.ReadManeuver(0));
  EXPECT_EQ(TakeStatusMessages(),
            (std::vector<TRecordedStatus>{
                {"There was an error while reading an undo action from disk. Undo/redo failed! (Unexpected end of file!)",
                 2}}));
  // There is just one entry, so index 1 yields null.
  EXPECT_FALSE(chain.ReadManeuver(1));
}

TEST_F(FileBasedChainTest, AWriteFailureShowsTheErrorDeletesThePendingFilesAndKeepsTheEntries) {
  TFileBasedChain chain;
  ASSERT_TRUE(chain.AppendManeuver(*TextManeuver("one", {{"u1", "r1"}})));
  const TString auxiliary = chain.NewTemporaryFilePath(TString(u".wav"));
  // A real file is put at the pending path, so that its deletion can be observed.
  WriteFileBytes(Utf8(auxiliary), {1, 2, 3});

  // The flag is static and holds for every text state, so it has to be switched off again before
  // the test goes on.
  TTextState::sFailWriting = true;
  EXPECT_FALSE(chain.AppendManeuver(*TextManeuver("two", {{"u2", "r2"}})));
  EXPECT_FALSE(chain.ReplaceLastManeuver(*TextManeuver("two", {{"u2", "r2"}})));
  TTextState::sFailWriting = false;

  const TRecordedStatus failure{"There was an error while writing an undo action to disk! (disk gone)", 2};
  // The append and the rewrite each report their failure, so the same message comes twice.
  EXPECT_EQ(TakeStatusMessages(), (std::vector<TRecordedStatus>{failure, failure}));
  EXPECT_FALSE(std::filesystem::exists(Utf8(auxiliary)));
  EXPECT_TRUE(chain.PendingAuxiliaryPaths().empty());
  ASSERT_EQ(chain.Count(), 1);
  EXPECT_EQ(Utf8(chain.EntryAt(0).mName), "one");
  // The failed rewrite was aimed at this very entry, and its block still reads back with the old
  // texts.
  EXPECT_EQ(Texts(*chain.ReadManeuver(0)), (std::vector<std::string>{"u1", "r1"}));
}

TEST_F(FileBasedChainTest, AuxiliaryFilesBelongToTheNextStoredManeuverAndGoWithIt) {
  TFileBasedChain chain;
  const TString first = chain.NewTemporaryFilePath(TString(u".raw"));
  // An empty extension stands for ".tmp".
  const TString second = chain.NewTemporaryFilePath(TString());
  EXPECT_EQ(Utf8(first).rfind(Utf8(chain.Folder().Path()), 0), 0u);
  EXPECT_EQ(Utf8(first).substr(Utf8(first).size() - 4), ".raw");
  EXPECT_EQ(Utf8(second).substr(Utf8(second).size() - 4), ".tmp");
  EXPECT_NE(first, second);
  WriteFileBytes(Utf8(first), {1});
  WriteFileBytes(Utf8(second), {2});

  ASSERT_TRUE(chain.AppendManeuver(*TextManeuver("Edit Sample", {{"u", "r"}})));
  // The entry takes over the pending paths in the order they were requested. The pending list is
  // empty after that, so the next maneuver gets none of them.
  EXPECT_EQ(chain.EntryAt(0).mAuxiliaryPaths, (std::deque<TString>{first, second}));
  EXPECT_TRUE(chain.PendingAuxiliaryPaths().empty());
  ASSERT_TRUE(chain.AppendManeuver(*TextManeuver("Other", {{"u", "r"}})));
  EXPECT_TRUE(chain.EntryAt(1).mAuxiliaryPaths.empty());

  // Drops entry 1, which has no auxiliary files; those of the kept entry 0 must survive.
  chain.TruncateAfter(0);
  EXPECT_TRUE(std::filesystem::exists(Utf8(first)));
  // An index of -1 keeps no entry, and with entry 0 both of its files go.
  chain.TruncateAfter(-1);
  EXPECT_EQ(chain.Count(), 0);
  EXPECT_FALSE(std::filesystem::exists(Utf8(first)));
  EXPECT_FALSE(std::filesystem::exists(Utf8(second)));
}

TEST_F(FileBasedChainTest, ARewriteTakesThePendingPathsInPlaceOfTheFormerOnes) {
  TFileBasedChain chain;
  const TString former = chain.NewTemporaryFilePath(TString());
  ASSERT_TRUE(chain.AppendManeuver(*TextManeuver("one", {{"u", "r"}})));
  const TString later = chain.NewTemporaryFilePath(TString());
  // The file has to exist, or the last check would prove nothing.
  WriteFileBytes(Utf8(former), {1});
  ASSERT_TRUE(chain.ReplaceLastManeuver(*TextManeuver("one", {{"u", "r"}})));
  // The former path is replaced, not added to, yet its file stays on disk. Keys of kept objects
  // behave differently: a rewrite adds to them.
  EXPECT_EQ(chain.EntryAt(0).mAuxiliaryPaths, (std::deque<TString>{later}));
  EXPECT_TRUE(std::filesystem::exists(Utf8(former)));
}

// An object kept for a maneuver lives as long as the maneuver's entry, and no longer.
TEST_F(FileBasedChainTest, KeptObjectsLiveWithTheEntryOfTheManeuverWrittenNext) {
  TFileBasedChain chain;
  std::vector<TWeakPtr<TTextState>> kept;
  // Makes an object, hands it to the chain and returns its key. The local pointer ends with the
  // call, so from then on the object lives only if the chain holds it.
  const auto keep = [&] {
    const TPtr<TTextState> object(new TTextState());
    // A weak pointer, so that watching the object does not keep it alive.
    kept.emplace_back(object.Get());
    const uint64_t key = chain.KeepObject(object.Get());
    EXPECT_EQ(chain.FindKeptObject(key), object.Get());
    return key;
  };
  // Gives one flag per object, in the order they were kept.
  const auto alive = [&] {
    std::vector<bool> flags;
    for (const TWeakPtr<TTextState>& object : kept) {
      flags.push_back(object.Get() != nullptr);
    }
    return flags;
  };
  const uint64_t first = keep();
  ASSERT_TRUE(chain.AppendManeuver(*TextManeuver("one", {{"u", "r"}})));
  // A key waits until a maneuver is written and then belongs to that maneuver's entry.
  EXPECT_EQ(chain.EntryAt(0).mKeptKeys, (std::vector<uint64_t>{first}));
  const uint64_t second = keep();
  ASSERT_TRUE(chain.AppendManeuver(*TextManeuver("two", {{"u", "r"}})));
  // A maneuver continued and written over the last entry holds the earlier states as well.
  const uint64_t third = keep();
  ASSERT_TRUE(chain.ReplaceLastManeuver(*TextManeuver("two", {{"u", "r"}, {"u", "r"}})));
  // The rewrite keeps the entry's earlier key and puts the waiting one behind it.
  EXPECT_EQ(chain.EntryAt(1).mKeptKeys, (std::vector<uint64_t>{second, third}));
  EXPECT_EQ(alive(), (std::vector<bool>{true, true, true}));
  EXPECT_EQ(chain.KeptObjectCount(), 3);

  // Drops entry 1 and with it the second and the third object; the first belongs to entry 0 and
  // stays.
  chain.TruncateAfter(0);
  EXPECT_EQ(alive(), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(chain.FindKeptObject(second), nullptr);
  EXPECT_EQ(chain.FindKeptObject(first), kept[0].Get());

  // One that waits for a maneuver that cannot be written goes with it.
  keep();
  TTextState::sFailWriting = true;
  EXPECT_FALSE(chain.AppendManeuver(*TextManeuver("three", {{"u", "r"}})));
  TTextState::sFailWriting = false;
  TakeStatusMessages();
  // The fourth object had no entry yet and was released when the write failed. The first one, held
  // by a stored entry, is not affected.
  EXPECT_EQ(alive(), (std::vector<bool>{true, false, false, false}));

  chain.Clear();
  EXPECT_EQ(alive(), (std::vector<bool>{false, false, false, false}));
  EXPECT_EQ(chain.KeptObjectCount(), 0);
}

TEST_F(FileBasedChainTest, ClearingDeletesTheFileAndTheAuxiliaryFilesButKeepsTheFolder) {
  TFileBasedChain chain;
  // Clearing is allowed before anything has been stored.
  chain.Clear();
  EXPECT_EQ(chain.Count(), 0);
  const TString auxiliary = chain.NewTemporaryFilePath(TString());
  ASSERT_TRUE(chain.AppendManeuver(*TextManeuver("one", {{"u1", "r1"}})));
  WriteFileBytes(Utf8(auxiliary), {1});
  const std::string path = Path(chain);

  // Here the file itself is deleted, whereas truncating leaves its bytes in place.
  chain.Clear();
  EXPECT_EQ(chain.Count(), 0);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_FALSE(std::filesystem::exists(Utf8(auxiliary)));
  EXPECT_TRUE(std::filesystem::is_directory(Utf8(chain.Folder().Path())));

  ASSERT_TRUE(chain.AppendManeuver(*TextManeuver("two", {{"u2", "r2"}})));
  // The chain uses its former path again, with a new file that starts at offset 0.
  EXPECT_EQ(Path(chain), path);
  EXPECT_EQ(chain.EntryAt(0).mOffset, 0);
  EXPECT_EQ(Texts(*chain.ReadManeuver(0)), (std::vector<std::string>{"u2", "r2"}));
}

TEST_F(FileBasedChainTest, WithoutATemporaryFolderUndoIsDisabledWithOneWarning) {
  // A folder that exists but in which nothing can be made.
  TSystemGlobals::Instance()->mTemporaryFolderPath = TString(u"/proc/self/");
  TFileBasedChain chain;
  EXPECT_FALSE(chain.AppendManeuver(*TextManeuver("one", {{"u1", "r1"}})));
  // The second failure is silent: two appends and a read lead to the single warning expected
  // below.
  EXPECT_FALSE(chain.AppendManeuver(*TextManeuver("two", {{"u2", "r2"}})));
  EXPECT_FALSE(chain.ReadManeuver(0));
  EXPECT_EQ(chain.Count(), 0);
  EXPECT_EQ(TakeStatusMessages(),
            (std::vector<TRecordedStatus>{
                {"Failed to create or access the system's temporary directory! Undo/Redo is disabled.", 2}}));
}

// --- the chain ------------------------------------------------------------------------------

class UndoChainTest : public UndoTest {
protected:
  void SetUp() override {
    UndoTest::SetUp();
    // The root owns the undo chain under test. It is made once the base fixture is ready and
    // released before that is torn down.
    mRoot = new TDocumentRoot();
  }
  void TearDown() override {
    mRoot = nullptr;
    UndoTest::TearDown();
  }
  TUndoChain& Chain() { return mRoot->UndoChain(); }
  // Writes straight into the file chain without going through the root's recording, so the index
  // has to be moved by hand. If the append fails, the assertion leaves this helper before the
  // index changes.
  void Store(const char* name, const std::vector<std::pair<std::string, std::string>>& records) {
    ASSERT_TRUE(Chain().FileChain().AppendManeuver(*TextManeuver(name, records)));
    Chain().SetCurrentIndex(Chain().CurrentIndex() + 1);
  }

  TPtr<TDocumentRoot> mRoot;
};

TEST_F(UndoChainTest, UndoRestoresTheUndoStatesBackwardsAndRedoTheRedoStatesForwards) {
  Store("one", {{"u1", "r1"}});
  Store("two", {{"u2a", "r2a"}, {"u2b", "r2b"}});
  EXPECT_EQ(Utf8(Chain().UndoName()), "two");

  // The index goes from 1 to 0. The later record is restored first, because its change was made on
  // top of the earlier one.
  Chain().Undo();
  EXPECT_EQ(TTextState::TakeRestored(), (std::vector<std::string>{"u2b internal", "u2a internal"}));
  EXPECT_EQ(Chain().CurrentIndex(), 0);
  EXPECT_EQ(Utf8(Chain().UndoName()), "one");
  // The redo name comes from the entry after the current index, the undo name from the one at it.
  EXPECT_EQ(Utf8(Chain().RedoName()), "two");
  Chain().Undo();
  EXPECT_EQ(TTextState::TakeRestored(), (std::vector<std::string>{"u1 internal"}));
  EXPECT_EQ(Chain().CurrentIndex(), -1);
  // At -1 there is nothing to undo: no state is restored and the index stays.
  Chain().Undo();
  EXPECT_EQ(TTextState::TakeRestored(), std::vector<std::string>{});
  EXPECT_EQ(Chain().CurrentIndex(), -1);

  Chain().Redo();
  EXPECT_EQ(Chain().CurrentIndex(), 0);
  Chain().Redo();
  // Collects the restored texts of both redo calls: the maneuvers and the records in them run in
  // the order they were stored.
  EXPECT_EQ(TTextState::TakeRestored(), (std::vector<std::string>{"r1 internal", "r2a internal", "r2b internal"}));
  EXPECT_EQ(Chain().CurrentIndex(), 1);
  // The index is at the last entry, so this call restores nothing.
  Chain().Redo();
  EXPECT_EQ(TTextState::TakeRestored(), std::vector<std::string>{});
  // The mark that the root is changing its own tree must be off again once undo and redo are done.
  EXPECT_FALSE(mRoot->IsChangingItsOwnTree());
}

TEST_F(UndoChainTest, AManeuverThatCannotBeReadLeavesTheIndex) {
  Store("one", {{"u1", "r1"}});
  std::vector<uint8_t> bytes = FileBytes(Utf8(Chain().FileChain().FilePath()));
  // With a count of zero the block reads shorter than its entry says, which makes the maneuver
  // unreadable.
  bytes[0] = 0;
  WriteFileBytes(Utf8(Chain().FileChain().FilePath()), bytes);

  Chain().Undo();
  // The index moves only after a successful read, so it still points at the entry that could not
  // be undone.
  EXPECT_EQ(Chain().CurrentIndex(), 0);
  // Set back by hand so that Redo aims at the same broken entry 0.
  Chain().SetCurrentIndex(-1);
  Chain().Redo();
  EXPECT_EQ(Chain().CurrentIndex(), -1);
  EXPECT_EQ(TTextState::TakeRestored(), std::vector<std::string>{});
}

TEST_F(UndoChainTest, ClearingEmptiesTheChain) {
  Store("one", {{"u1", "r1"}});
  Chain().Clear();
  EXPECT_EQ(Chain().CurrentIndex(), -1);
  EXPECT_EQ(Chain().Count(), 0);
  // A second clear on the empty chain must leave the index at -1.
  Chain().Clear();
  EXPECT_EQ(Chain().CurrentIndex(), -1);
}

}  // namespace
