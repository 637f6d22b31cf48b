/*
 * Checks where a status text ends up (installed handler, message box, log or console) depending on
 * severity, suppression and the calling thread, and how the first use of the emergency memory
 * reserve posts one such text as a warning. RecordStatus collects handler calls in the global
 * gShown, while boxes land in a list filled by the message-box handler. The low-memory fixture
 * builds on the status fixture and puts RecordStatus in place of the default handler. A posted
 * warning reaches gShown when the communicator processes its commands, not before.
 */
#include "base/core/LogEntry.h"
#include "base/core/Memory.h"
#include "base/desktop/MessageBoxes.h"
#include "base/desktop/StatusMessages.h"
#include "base/instance/SystemGlobals.h"
#include "base/memory/LowMemoryWarningCommand.h"
#include "tests/base/ThreadSystemFixture.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

struct TShown {
  void* mContext;
  std::u16string mText;
  int mSeverity;
  bool operator==(const TShown&) const = default;
};

// Process-wide and unlocked: in these tests RecordStatus runs on the test thread, and the list is
// cleared before a test relies on it, since entries outlive a test.
std::vector<TShown> gShown;

void RecordStatus(void* context, const TString& text, int severity) {
  gShown.push_back({context, text.Chars(), severity});
}

struct TBox {
  int mKind;
  std::u16string mText;
  std::u16string mCaption;
  bool operator==(const TBox&) const = default;
};

using TEntry = std::pair<std::u16string, std::u16string>;

// An instance with its thread system and system globals; the test thread is its GUI thread.
// Boxes are recorded by a message-box handler. The process-wide log has opened before a test
// captures the console: an earlier test may have shut the last instance down, which lets the
// log go, and the entry that opens the next one echoes its header first.
class StatusMessagesTest : public ThreadSystemTest {
protected:
  void SetUp() override {
    WriteLogEntry(TString(u"Tests"), TString(u"The status messages' console output begins."));
    ThreadSystemTest::SetUp();
    TSystemGlobals::CreateInstance()->OnCreated();
    gShown.clear();
    SetMessageBoxHandler([this](TString& result, int kind, const TString& text, const TString& caption,
                                const std::vector<TString>&, const TString&) {
      mBoxes.push_back({kind, text.Chars(), caption.Chars()});
      result = TString(u"Ok");
    });
  }
  void TearDown() override {
    TSystemGlobals::DestroyInstance();
    ThreadSystemTest::TearDown();
  }

  static TSystemGlobals& Globals() { return *TSystemGlobals::Instance(); }

  std::vector<TBox> mBoxes;
};

}  // namespace

TEST_F(StatusMessagesTest, TheInstalledHandlerReceivesTheStatusTextsAsSuppressionAllows) {
  int context = 0;
  SetStatusHandler(&RecordStatus, &context);
  const struct {
    const char* mName;
    int mBoxSuppression;
    int mInfoSuppression;
    int mSeverity;
    std::vector<TShown> mShown;
    std::vector<TEntry> mLogged;
  } cases[] = {
      {"information", 0, 0, 0, {{&context, u"a\n\nb", 0}}, {}},
      {"warning", 0, 0, 1, {{&context, u"a\n\nb", 1}}, {}},
      {"error", 0, 0, 2, {{&context, u"a\n\nb", 2}}, {}},
      {"information while information is suppressed", 0, 1, 0, {}, {}},
      {"a warning passes information suppression", 0, 1, 1, {{&context, u"a\n\nb", 1}}, {}},
      {"an error while boxes are suppressed",
       1,
       0,
       2,
       {{&context, u"a\n\nb", 0}},
       {{u"Error Message", u"a"}, {u"Error Message", u"b"}}},
      {"a warning while boxes are suppressed",
       1,
       0,
       1,
       {{&context, u"a\n\nb", 0}},
       {{u"Warning Message", u"a"}, {u"Warning Message", u"b"}}},
      {"an error while both are suppressed",
       1,
       1,
       2,
       {},
       {{u"Error Message", u"a"}, {u"Error Message", u"b"}}},
  };
  for (const auto& c : cases) {
    gShown.clear();
    TLogRecorder log;
    // A vector built from a count default-constructs that many guards, so 0 leaves suppression off
    // and 1 holds it until the round ends and the guards are destroyed.
    std::vector<TScopedMessageBoxSuppression> boxes(c.mBoxSuppression);
    std::vector<TScopedInfoSuppression> information(c.mInfoSuppression);
    // With boxes suppressed, a warning or error goes line by line to the log, without the blank
    // line, and reaches the handler lowered to severity 0. So severity 2 with both suppressions
    // gives the entries a and b and no handler call, because the lowered text then falls to
    // information suppression.
    ShowStatusMessage(TString(u"a\n\nb"), c.mSeverity);
    EXPECT_EQ(gShown, c.mShown) << c.mName;
    EXPECT_EQ(log.Recorded(), c.mLogged) << c.mName;
  }
  EXPECT_TRUE(mBoxes.empty());

  // A null handler selects the default one, and the context passed along with it is dropped rather
  // than stored.
  SetStatusHandler(nullptr, &context);
  EXPECT_EQ(TSystemGlobals::Instance()->mStatusHandler, &DefaultStatusHandler);
  EXPECT_EQ(TSystemGlobals::Instance()->mStatusHandlerContext, nullptr);
}

TEST_F(StatusMessagesTest, TheDefaultHandlerShowsBoxesOnTheGuiThread) {
  ::testing::internal::CaptureStdout();
  ShowStatusMessage(TString(u"careful"), 1);
  ShowStatusMessage(TString(u"broken"), 2);
  ShowStatusMessage(TString(u"fine"), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "Korvane Lumbo LOG> Warning Message: careful\n"
            "Korvane Lumbo LOG> Error Message: broken\n"
            "fine\n");
  EXPECT_EQ(mBoxes, (std::vector<TBox>{{1, u"careful", u"Warning"}, {2, u"broken", u"Error"}}));
}

TEST_F(StatusMessagesTest, TheDefaultHandlerLogsAndPrintsOnOtherThreads) {
  TLogRecorder log;
  ::testing::internal::CaptureStdout();
  // Off the GUI thread a warning is both logged and printed, so "careful" appears twice on the
  // console: once in the echo of the log entry and once bare. Severity 0 is printed without an
  // entry.
  std::thread worker([] {
    ShowStatusMessage(TString(u"careful"), 1);
    ShowStatusMessage(TString(u"broken"), 2);
    ShowStatusMessage(TString(u"fine"), 0);
  });
  worker.join();
  {
    // The test thread, which got boxes in the test above, loses that standing with another role:
    // the role decides, not which thread it is.
    const TScopedThreadRole fileRole(kThreadRoleFile);
    ShowStatusMessage(TString(u"from the file role"), 1);
  }
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "Korvane Lumbo LOG> System: Warning: careful\ncareful\n"
            "Korvane Lumbo LOG> System: Error: broken\nbroken\n"
            "fine\n"
            "Korvane Lumbo LOG> System: Warning: from the file role\nfrom the file role\n");
  EXPECT_EQ(log.Recorded(), (std::vector<TEntry>{{u"System", u"Warning: careful"},
                                                 {u"System", u"Error: broken"},
                                                 {u"System", u"Warning: from the file role"}}));
  EXPECT_TRUE(mBoxes.empty()) << "no box off the GUI thread";
}

TEST(StatusMessagesWithoutThreadsTest, BeforeTheThreadManagerExistsEveryThreadShowsBoxes) {
  TSystemGlobals::CreateInstance()->OnCreated();
  std::vector<TBox> boxes;
  SetMessageBoxHandler([&boxes](TString& result, int kind, const TString& text, const TString& caption,
                                const std::vector<TString>&, const TString&) {
    boxes.push_back({kind, text.Chars(), caption.Chars()});
    result = TString(u"Ok");
  });
  std::thread worker([] { ShowStatusMessage(TString(u"early"), 2); });
  // The join comes before the globals are destroyed and before boxes is read, as the worker's call
  // uses both.
  worker.join();
  TSystemGlobals::DestroyInstance();
  ClearGlobalStorageRegistrations();
  EXPECT_EQ(boxes, (std::vector<TBox>{{2, u"early", u"Error"}}));

  // Without system globals the default handler serves at once.
  ::testing::internal::CaptureStdout();
  ShowStatusMessage(TString(u"no instance"), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "no instance\n");
}

// ---- the low-memory warning of the emergency reserve

class LowMemoryWarningTest : public StatusMessagesTest {
protected:
  void SetUp() override {
    StatusMessagesTest::SetUp();
    // A new reserve has not warned yet; without this, an earlier test's warning would keep this
    // one's from being posted.
    SetUpEmergencyReserve();
    // Set directly, so the context stays null, which is the context the recorded warning is
    // compared with.
    Globals().mStatusHandler = &RecordStatus;
  }
  void TearDown() override {
    StatusMessagesTest::TearDown();
    SetUpEmergencyReserve();
  }
};

TEST_F(LowMemoryWarningTest, TheFirstReserveAllocationPostsOneWarningToTheGuiRole) {
  void* first;
  void* second;
  {
    // While the heap fails, AllocateMemory falls back to the reserve. The scope ends before the
    // commands run, so the warning is shown with a working heap.
    const TestEnvironment::TScopedFailingHeap failingHeap;
    first = AllocateMemory(100);
    second = AllocateMemory(2000);
    EXPECT_TRUE(IsEmergencyReserveBlock(first));
    EXPECT_TRUE(IsEmergencyReserveBlock(second));
    // Posted, not shown: the allocating thread does not wait for the GUI role.
    EXPECT_TRUE(gShown.empty());
  }
  Communicator().ProcessCommands();
  const std::u16string text =
      u"Memory is getting low! Please free up some memory, save the current document under a new name and "
      u"!restart! Korvane Lumbo.\n\nThis message is only shown once...";
  EXPECT_EQ(gShown, (std::vector<TShown>{{nullptr, text, 1}}));
  EXPECT_EQ(LowMemoryWarningText(), TString(text.c_str()));

  void* third = AllocateFromEmergencyReserve(64);
  Communicator().ProcessCommands();
  EXPECT_EQ(gShown.size(), 1u);
  // Reserve blocks go back through FreeMemory too, and must do so before TearDown sets the reserve
  // up anew.
  FreeMemory(first);
  FreeMemory(second);
  FreeMemory(third);
}

TEST_F(LowMemoryWarningTest, AWarningFromAnotherThreadRunsOnTheGuiRole) {
  std::thread worker([] {
    void* block = AllocateFromEmergencyReserve(64);
    FreeMemory(block);
  });
  // The posting thread has ended before the warning is shown, so the posted command must not
  // depend on it.
  worker.join();
  EXPECT_TRUE(gShown.empty());
  Communicator().ProcessCommands();
  ASSERT_EQ(gShown.size(), 1u);
  EXPECT_EQ(gShown[0].mSeverity, 1);
}

TEST(LowMemoryWarningWithoutInstanceTest, WithoutACommunicatorTheWarningIsNeverShown) {
  SetUpEmergencyReserve();
  // No thread system: nothing to post to, but the reserve counts as warned.
  void* early = AllocateFromEmergencyReserve(64);
  EXPECT_TRUE(EmergencyReserveState().mWarned);
  SetThreadSystemRunning(true);
  TThreadManager::CreateInstance()->OnCreated();
  TThreadCommunicator::CreateInstance()->OnCreated();
  TSystemGlobals::CreateInstance()->mStatusHandler = &RecordStatus;
  gShown.clear();
  // A communicator now exists, yet nothing is posted: the early allocation already marked the
  // reserve as warned, and the lost warning is not made up for.
  void* later = AllocateFromEmergencyReserve(64);
  TThreadCommunicator::Instance()->ProcessAllCommands();
  EXPECT_TRUE(gShown.empty());
  TSystemGlobals::DestroyInstance();
  TThreadCommunicator::DestroyInstance();
  SetThreadSystemRunning(false);
  TThreadManager::DestroyInstance();
  ClearGlobalStorageRegistrations();
  FreeMemory(early);
  FreeMemory(later);
  SetUpEmergencyReserve();
}
