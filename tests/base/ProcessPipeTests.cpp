/*
 * Tests a pipe between processes that consists of a block of memory mapped from a file and two
 * named events, one for each direction. A creator makes the file and the events, and an opener
 * attaches to them by the three names, taking the creator's trigger as its wait event and the
 * other way round. The tests follow this pair through creation, exchange with a real second
 * process, closing and deletion. Others check what is logged and what is left behind when a step
 * fails. The last one covers the removal of event files that ended processes left in the shared
 * memory folder.
 */
#include "base/core/Ptr.h"
#include "base/folders/TemporaryFolders.h"
#include "base/process/ChildProcess.h"
#include "base/process/ProcessPipe.h"
#include "tests/base/ProcessPipeMessages.h"
#include "tests/base/ProcessTestSupport.h"
#include "tests/base/ThreadSystemFixture.h"
#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

using namespace ProcessTestSupport;

namespace {

// The sizes the plug-in bridge gives its main and audio pipes.
constexpr int64_t kMainPipeSize = 135192;
constexpr int64_t kAudioPipeSize = 135208;

std::u16string Chars(const TString& text) { return text.Chars(); }

// A named event shows up as a file of the same name in /dev/shm, which lets the tests look at its
// mode and owner and see when the name is gone.
std::string SharedObjectPath(const TString& eventName) { return "/dev/shm/" + Utf8(eventName); }

// Searches backwards from the last character, because event names hold more than one dash:
// "KVN_PipeWait-123-7" gives 7. The name must end in a number, otherwise std::stoi throws.
int NumberAfterLastDash(const TString& name) {
  return std::stoi(Utf8(name.SubString(name.FindChar(u'-', name.Length() - 1, true) + 1)));
}

// Two events of unique names, as a creator of a pipe would make them, for blocks that the
// test makes itself.
class TEventPair {
public:
  // The running count gives each pair fresh names within the process, since creating an event
  // under a name that exists fails. The pair must stay alive until a pipe has opened its events.
  TEventPair() {
    static int count = 0;
    const std::string base = std::to_string(::getpid()) + "-test" + std::to_string(count++);
    mTrigger.Create(TString(("KVN_PipeTrigger-" + base).c_str()));
    mWait.Create(TString(("KVN_PipeWait-" + base).c_str()));
  }
  const TString& TriggerName() const { return mTrigger.Name(); }
  const TString& WaitName() const { return mWait.Name(); }

private:
  TProcessEvent mTrigger;
  TProcessEvent mWait;
};

// A sandboxed temporary folder with the instance's system globals, so that the pipes' files
// land in a folder of the test.
class ProcessPipeTest : public ::testing::Test {
protected:
  // The order of these members matters: mTemporary takes its path from mSandbox, so the sandbox
  // has to be built before it and is destroyed after it.
  TSandbox mSandbox;
  TScopedVariable mTemporary{"TMPDIR", mSandbox.Native("tmp").string()};
  TFolderChangeRecorder mGlobals;
};

}  // namespace

TEST_F(ProcessPipeTest, CreateMakesAPrivateZeroFilledBlockAndTwoEventsUnderTheWireNames) {
  TProcessPipe pipe;
  ASSERT_TRUE(pipe.Create(kMainPipeSize));
  const TProcessPipe::TNames names = pipe.Names();
  const std::string pid = std::to_string(::getpid());

  const TString folder = TemporaryDirectory().Path();
  ASSERT_TRUE(names.mPath.StartsWith(folder + u"PipeMemory-"));
  // Rebuilding the path from its number shows that nothing else stands between the prefix and the
  // end of the name, in contrast to the event names, which carry the process id as well.
  EXPECT_EQ(names.mPath, folder + u"PipeMemory-" + TString(std::to_string(NumberAfterLastDash(names.mPath)).c_str()));
  EXPECT_TRUE(names.mTriggerEventName.StartsWith(TString(("KVN_PipeTrigger-" + pid + "-").c_str())));
  EXPECT_TRUE(names.mWaitEventName.StartsWith(TString(("KVN_PipeWait-" + pid + "-").c_str())));

  ASSERT_NE(pipe.View(), nullptr);
  EXPECT_EQ(pipe.Size(), kMainPipeSize);
  const auto* block = static_cast<const uint8_t*>(pipe.View());
  EXPECT_TRUE(std::all_of(block, block + kMainPipeSize, [](uint8_t byte) { return byte == 0; }));

  struct stat status;
  ASSERT_EQ(::stat(Utf8(names.mPath).c_str(), &status), 0);
  EXPECT_EQ(status.st_size, kMainPipeSize);
  // The mask 07777 keeps the set-id and sticky bits along with the permissions, so the test fails
  // if one of those is set too. 0600 lets just the owner read and write.
  EXPECT_EQ(status.st_mode & 07777, 0600u);
  for (const TString& event : {names.mTriggerEventName, names.mWaitEventName}) {
    ASSERT_EQ(::stat(SharedObjectPath(event).c_str(), &status), 0) << Utf8(event);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_EQ(status.st_uid, ::geteuid());
  }

  // Closing removes the events' names; the creator deletes the file itself.
  pipe.Close();
  EXPECT_EQ(pipe.View(), nullptr);
  EXPECT_FALSE(std::filesystem::exists(SharedObjectPath(names.mTriggerEventName)));
  EXPECT_FALSE(std::filesystem::exists(SharedObjectPath(names.mWaitEventName)));
  EXPECT_TRUE(std::filesystem::exists(Utf8(names.mPath)));
  // Works after Close because the pipe keeps its path. Unmapping and deleting are separate steps,
  // and the file is still there between them.
  EXPECT_TRUE(pipe.DeleteFile());
  EXPECT_FALSE(std::filesystem::exists(Utf8(names.mPath)));
}

TEST_F(ProcessPipeTest, EachCreationTakesTheNextNumbersAndSkipsAFileThatExists) {
  TProcessPipe first;
  ASSERT_TRUE(first.Create(16));
  const int block = NumberAfterLastDash(first.Names().mPath);
  const int trigger = NumberAfterLastDash(first.Names().mTriggerEventName);
  const int wait = NumberAfterLastDash(first.Names().mWaitEventName);

  // Someone else's file under the next number.
  const TString taken = TemporaryDirectory().Path() + u"PipeMemory-" + TString(std::to_string(block + 1).c_str());
  std::ofstream(Utf8(taken)) << "taken";
  TProcessPipe second;
  ASSERT_TRUE(second.Create(16));
  // The number after the first block's is taken by the foreign file, so the second pipe moves on
  // by one more: after 5 it skips 6 and uses 7. The events count separately and are not moved by
  // the skipped file.
  EXPECT_EQ(NumberAfterLastDash(second.Names().mPath), block + 2);
  EXPECT_EQ(NumberAfterLastDash(second.Names().mTriggerEventName), trigger + 1);
  EXPECT_EQ(NumberAfterLastDash(second.Names().mWaitEventName), wait + 1);
  first.DeleteFile();
  second.DeleteFile();
}

TEST_F(ProcessPipeTest, TheOpeningEndSharesTheBlockAndSwapsTheEvents) {
  TProcessPipe creator;
  ASSERT_TRUE(creator.Create(kAudioPipeSize));
  const TProcessPipe::TNames names = creator.Names();
  TProcessPipe opener;
  // The names are passed in the creator's order. Open does the swap itself, so a caller that
  // swapped them beforehand would connect each end to its own signals.
  ASSERT_TRUE(opener.Open(names.mPath, names.mTriggerEventName, names.mWaitEventName));
  EXPECT_EQ(opener.Size(), kAudioPipeSize) << "the block size is the file's length";
  EXPECT_EQ(Chars(opener.Names().mPath), Chars(names.mPath));
  EXPECT_EQ(Chars(opener.Names().mTriggerEventName), Chars(names.mWaitEventName));
  EXPECT_EQ(Chars(opener.Names().mWaitEventName), Chars(names.mTriggerEventName));

  // Written through one view and read through the other: both map the same file as shared memory,
  // so no copying step is needed.
  static_cast<uint8_t*>(creator.View())[100] = 42;
  EXPECT_EQ(static_cast<uint8_t*>(opener.View())[100], 42);

  // One end's trigger is the other end's wait, both ways; auto-reset: two signals pass one
  // wait, the next finds the event clear.
  EXPECT_FALSE(opener.WaitEvent().Wait(0));
  creator.TriggerEvent().Signal();
  creator.TriggerEvent().Signal();
  EXPECT_TRUE(opener.WaitEvent().Wait(0));
  EXPECT_FALSE(opener.WaitEvent().Wait(0));
  EXPECT_FALSE(creator.WaitEvent().Wait(0)) << "a signal reaches only the other end";
  opener.TriggerEvent().Signal();
  // With -1 the wait has no time limit. It returns here because the signal was given before, and
  // it uses that signal up, so the next wait runs out after its 10 milliseconds.
  EXPECT_TRUE(creator.WaitEvent().Wait(-1));
  EXPECT_FALSE(creator.WaitEvent().Wait(10));

  opener.Close();
  // The names belong to the creator. Closing the opener first shows that its Close leaves them in
  // place, and the creator's Close comes after the check because it removes them.
  EXPECT_TRUE(std::filesystem::exists(SharedObjectPath(names.mTriggerEventName))) << "the opener removes no name";
  creator.Close();
  creator.DeleteFile();
}

TEST_F(ProcessPipeTest, TwoProcessesExchangeBlocksAndWakeEachOther) {
  TProcessPipe pipe;
  ASSERT_TRUE(pipe.Create(kMainPipeSize));
  const TProcessPipe::TNames names = pipe.Names();
  constexpr int kMessages = 400;
  // The helper gets the names as the creator knows them, then the number of messages, which both
  // sides must agree on for the exchange to end.
  TPtr<TRedirectedProcessImpl> peer(new TRedirectedProcessImpl(
      HelperPath(), TStringDeque{TString(u"pipe-peer"), names.mPath, names.mTriggerEventName, names.mWaitEventName,
                                 TString(std::to_string(kMessages).c_str())}));
  ASSERT_TRUE(peer->IsRunning());
  auto* block = static_cast<uint8_t*>(pipe.View());
  const std::size_t size = static_cast<std::size_t>(pipe.Size());
  // Even numbers go out from here and the odd ones come back: 0 is answered by 1, and the last
  // message, 398, by 399. That makes 200 round trips for 400 messages.
  for (int number = 0; number < kMessages; number += 2) {
    // The block is filled before the signal and read after the wait. Both directions use the same
    // memory, so a write outside one's turn would overwrite a message that the other side is still
    // reading.
    ProcessPipeMessages::Write(block, size, number);
    pipe.TriggerEvent().Signal();
    ASSERT_TRUE(pipe.WaitEvent().Wait(ProcessPipeMessages::kWaitMilliseconds)) << "no answer to " << number;
    ASSERT_TRUE(ProcessPipeMessages::Holds(block, size, number + 1)) << "answer " << number + 1;
  }
  // The helper's own verdict is read before the pipe is closed. The answers checked above prove
  // just one direction, and this line stands for the other.
  EXPECT_EQ(peer->ReadLine(kLine, kNoBound), "ok\n");
  pipe.Close();
  EXPECT_TRUE(pipe.DeleteFile());
}

TEST_F(ProcessPipeTest, SignalAndWaitAllocateNothing) {
  TProcessPipe creator;
  ASSERT_TRUE(creator.Create(64));
  TProcessPipe opener;
  ASSERT_TRUE(opener.Open(creator.Names().mPath, creator.Names().mTriggerEventName, creator.Names().mWaitEventName));
  // The count is taken after both ends are open, because setting up may allocate; it is the signal
  // and the wait that must not.
  const int64_t before = AllocationTrap::RealtimeAllocationCount();
  {
    // Marks this thread as a realtime thread for the inner block, so that allocations made in the
    // loop are counted.
    AllocationTrap::TScopedRealtimeThread realtime;
    for (int i = 0; i < 100; ++i) {
      creator.TriggerEvent().Signal();
      EXPECT_TRUE(opener.WaitEvent().Wait(0));
      EXPECT_FALSE(opener.WaitEvent().Wait(0));
    }
  }
  EXPECT_EQ(AllocationTrap::RealtimeAllocationCount(), before);
  creator.DeleteFile();
}

TEST_F(ProcessPipeTest, AnExistingFileIsMappedAsItIsAndOnlyWithItsOwnLength) {
  // The bytes hold 7 and not 0, so a view that had been cleared or newly created on opening would
  // be noticed.
  mSandbox.WriteBytes("block", std::vector<uint8_t>(100, 7));
  TEventPair events;
  TProcessPipe pipe;
  ASSERT_TRUE(pipe.Open(mSandbox.Path("block"), events.TriggerName(), events.WaitName()));
  EXPECT_EQ(pipe.Size(), 100);
  EXPECT_EQ(static_cast<uint8_t*>(pipe.View())[99], 7);

  // A closed pipe keeps its path.
  pipe.Close();
  TLogRecorder log;
  // A size that is given has to match the file's length exactly: 99 is refused for a file of 100
  // bytes, and the pipe stays without a view.
  EXPECT_FALSE(MapSharedFile(pipe, 99));
  EXPECT_TRUE(WasLogged(log, u"System", u"Mem mapped file has an unexpected length. Wrong file?"));
  EXPECT_EQ(pipe.View(), nullptr);
  EXPECT_TRUE(MapSharedFile(pipe, 100));
  EXPECT_EQ(pipe.Size(), 100);
  pipe.Close();
  ASSERT_TRUE(pipe.DeleteFile());
  EXPECT_FALSE(MapSharedFile(pipe, -1)) << "a missing file with no size";
  // The one entry is the length message from above, so the attempt on the missing file has added
  // nothing.
  EXPECT_TRUE(log.Recorded().size() == 1) << "fails silently";
}

TEST_F(ProcessPipeTest, FailedOpensNameWhatFailed) {
  TLogRecorder log;
  TProcessPipe missing;
  EXPECT_FALSE(missing.Open(mSandbox.Path("nothing"), TString(u"a"), TString(u"b")));
  EXPECT_TRUE(WasLogged(log, u"ProcessPipe", u"Failed to open mem mapped file: '" + Chars(mSandbox.Path("nothing")) + u"'"));

  // A missing event: the opener takes its trigger from the creator's wait event and its wait
  // from the creator's trigger event.
  for (const bool triggerMissing : {true, false}) {
    TProcessPipe creator;
    ASSERT_TRUE(creator.Create(32));
    const TProcessPipe::TNames names = creator.Names();
    const TString missingName(u"KVN_PipeWait-missing");
    TProcessPipe opener;
    // The third argument is the creator's wait event, which becomes the opener's trigger. A
    // missing name there is therefore reported as a trigger event that could not be opened, and
    // one in the second place as a wait event.
    EXPECT_FALSE(triggerMissing ? opener.Open(names.mPath, names.mTriggerEventName, missingName)
                                : opener.Open(names.mPath, missingName, names.mWaitEventName));
    EXPECT_TRUE(WasLogged(log, u"ProcessPipe",
                          (triggerMissing ? u"Failed to open trigger event: '" : u"Failed to open wait event: '") +
                              Chars(missingName) + u"'"));
    // A failed Open leaves nothing half done: the event that could be opened is closed again, the
    // block is unmapped and the file is deleted, even though it was the creator who made it.
    EXPECT_FALSE(opener.TriggerEvent().IsOpen());
    EXPECT_FALSE(opener.WaitEvent().IsOpen());
    EXPECT_EQ(opener.View(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(Utf8(names.mPath))) << "no backing file is left";
  }
}

TEST_F(ProcessPipeTest, TheOpenerRefusesWhatIsNotAPlainFileOfItsUser) {
  TProcessPipe creator;
  ASSERT_TRUE(creator.Create(32));
  const TProcessPipe::TNames names = creator.Names();
  TLogRecorder log;

  // The link leads to a file that could be opened by its own path, so the link itself is the
  // reason for the refusal. Error 40 is ELOOP on Linux, which an open that may not follow a final
  // link reports.
  std::filesystem::create_symlink(Utf8(names.mPath), mSandbox.Native("link"));
  TProcessPipe throughLink;
  EXPECT_FALSE(throughLink.Open(mSandbox.Path("link"), names.mTriggerEventName, names.mWaitEventName));
  EXPECT_TRUE(WasLogged(log, u"System", u"Failed to open a mem mapped file (error=40)"));

  if (::geteuid() != 0) {
    GTEST_SKIP() << "only the superuser can give this test a file of another user";
  }
  const uid_t nobody = 65534;
  ASSERT_EQ(::chown(Utf8(names.mPath).c_str(), nobody, nobody), 0);
  TProcessPipe foreignFile;
  EXPECT_FALSE(foreignFile.Open(names.mPath, names.mTriggerEventName, names.mWaitEventName));
  // Error 1 is EPERM. The path is now the file's own, so the changed owner is what makes the
  // opening fail.
  EXPECT_TRUE(WasLogged(log, u"System", u"Failed to open a mem mapped file (error=1)"));
  ASSERT_EQ(::chown(Utf8(names.mPath).c_str(), ::geteuid(), ::getegid()), 0);

  // The same check for an event, opened directly and not through a pipe. The block file has its
  // owner back by now, so the two cases do not mix.
  ASSERT_EQ(::chown(SharedObjectPath(names.mWaitEventName).c_str(), nobody, nobody), 0);
  TProcessEvent foreignEvent;
  EXPECT_FALSE(foreignEvent.Open(names.mWaitEventName));
  EXPECT_TRUE(WasLogged(log, u"ProcessEvent", u"OpenEvent of process event '" + Chars(names.mWaitEventName) +
                                                  u"' failed with error: 1"));
  creator.Close();
  creator.DeleteFile();
}

TEST_F(ProcessPipeTest, AnEventNameThatExistsCannotBeCreatedAgain) {
  TProcessEvent first;
  const TString name = TString(("KVN_PipeTrigger-" + std::to_string(::getpid()) + "-test").c_str());
  ASSERT_TRUE(first.Create(name));
  TProcessEvent second;
  EXPECT_FALSE(second.Create(name));
  EXPECT_FALSE(second.IsOpen());
  // The name is kept after a failed Create, while IsOpen tells that there is no event behind it.
  // Waiting on such an event returns false at once.
  EXPECT_EQ(Chars(second.Name()), Chars(name));
  second.Signal();  // not open: logged, nothing else
  EXPECT_FALSE(second.Wait(0));
}

TEST_F(ProcessPipeTest, ABlockOfSizeZeroCannotBeMappedAndLeavesNoFile) {
  TLogRecorder log;
  TProcessPipe pipe;
  EXPECT_FALSE(pipe.Create(0));
  // Error 22 is EINVAL, the answer of mmap to a length of 0. The file already exists at that
  // point, so Create has to delete it again, which the last check of this test confirms.
  EXPECT_TRUE(WasLogged(log, u"System", u"CreateFileMapping failed for a mem mapped file (error=22)"));
  const TString path = pipe.Names().mPath;
  EXPECT_TRUE(WasLogged(log, u"ProcessPipe", u"Failed to create mem mapped file: '" + Chars(path) + u"'"));
  EXPECT_FALSE(std::filesystem::exists(Utf8(path)));
}

TEST_F(ProcessPipeTest, ABlockOfMoreThanFourGibibytesIsMappedWhole) {
  // A sparse file: its pages cost nothing until they are written.
  const int64_t size = (int64_t{1} << 32) + 4096;
  mSandbox.WriteText("big", "");
  // Lengthening the empty file leaves a hole. The size is 4294971296 bytes, and a length cut to 32
  // bits would come out as just 4096.
  ASSERT_EQ(::truncate(mSandbox.Native("big").c_str(), size), 0);
  TEventPair events;
  TProcessPipe pipe;
  ASSERT_TRUE(pipe.Open(mSandbox.Path("big"), events.TriggerName(), events.WaitName()));
  EXPECT_EQ(pipe.Size(), size);
  auto* block = static_cast<uint8_t*>(pipe.View());
  // The last byte lies beyond the reach of a 32-bit offset, so reading it back shows that the
  // mapping covers the far end as well.
  block[size - 1] = 9;
  EXPECT_EQ(block[size - 1], 9);
}

TEST(ProcessEventFolderTest, OnlyEventsOfEndedProcessesOfThisUserAreRemoved) {
  TSandbox sandbox;
  // A child that exits at once supplies the id of an ended process. It must be waited for, because
  // until then it remains as a zombie and its id still exists.
  const pid_t ended = [] {
    const pid_t child = ::fork();
    if (child == 0) {
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
  }();
  const std::string own = std::to_string(::getpid());
  const std::string gone = std::to_string(ended);
  const std::vector<std::string> removed = {"KVN_PipeTrigger-" + gone + "-0", "KVN_PipeWait-" + gone + "-12"};
  // These differ from a removable name in one point each: the process still runs, the number after
  // the id is missing, it is not a number, the word after the prefix is another, or something
  // stands before the prefix.
  const std::vector<std::string> kept = {"KVN_PipeTrigger-" + own + "-0", "KVN_PipeWait-" + own + "-3",
                                         "KVN_PipeTrigger-" + gone,        "KVN_PipeWait-" + gone + "-x",
                                         "KVN_PipeOther-" + gone + "-1",   "sem.KVN_PipeWait-" + gone + "-1"};
  for (const std::string& name : removed) {
    sandbox.WriteText("shm/" + name, "");
  }
  for (const std::string& name : kept) {
    sandbox.WriteText("shm/" + name, "");
  }
  // The link's name would qualify for removal, so it stays just because it is a link.
  std::filesystem::create_symlink(sandbox.Native("shm/" + kept[0]), sandbox.Native("shm/KVN_PipeWait-" + gone + "-7"));

  RemoveStaleProcessEvents(TDirectory(sandbox.Path("shm/")));
  for (const std::string& name : removed) {
    EXPECT_FALSE(sandbox.Exists("shm/" + name)) << name;
  }
  for (const std::string& name : kept) {
    EXPECT_TRUE(sandbox.Exists("shm/" + name)) << name;
  }
  EXPECT_TRUE(sandbox.Exists("shm/KVN_PipeWait-" + gone + "-7")) << "links stay";
  EXPECT_EQ(Utf8(ProcessEventDirectory().Path()), "/dev/shm/");
}
