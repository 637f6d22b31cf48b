#include "base/memory/LowMemoryWarningCommand.h"
#include "base/memory/Memory.h"
#include "base/system/StatusMessages.h"
#include "base/system/SystemGlobals.h"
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

std::vector<TShown> gShown;

void RecordStatus(void* context, const TString& text, int severity) {
  gShown.push_back({context, text.Chars(), severity});
}

struct TBox {
  std::u16string mText;
  std::u16string mCaption;
  int mSeverity;
  bool operator==(const TBox&) const = default;
};

std::vector<TBox> gBoxes;

void RecordBox(const TString& text, const TString& caption, int severity) {
  gBoxes.push_back({text.Chars(), caption.Chars(), severity});
}

using TEntry = std::pair<std::u16string, std::u16string>;

// An instance with its thread system and system globals; the test thread is its GUI thread.
class StatusMessagesTest : public ThreadSystemTest {
protected:
  void SetUp() override {
    ThreadSystemTest::SetUp();
    TSystemGlobals::CreateInstance()->OnCreated();
    gShown.clear();
    gBoxes.clear();
  }
  void TearDown() override {
    SetStatusMessageBox(nullptr);
    TSystemGlobals::DestroyInstance();
    ThreadSystemTest::TearDown();
  }
  static TSystemGlobals& Globals() { return *TSystemGlobals::Instance(); }
};

TEST_F(StatusMessagesTest, MessagesReachTheHandlerAsSuppressionAllows) {
  int context = 0;
  Globals().mStatusHandler = &RecordStatus;
  Globals().mStatusHandlerContext = &context;
  const struct {
    const char* mName;
    int mBoxSuppression;
    int mInfoSuppression;
    int mSeverity;
    std::vector<TShown> mShown;
    std::vector<TEntry> mLogged;
  } cases[] = {
      {"information", 0, 0, 0, {{&context, u"a\nb", 0}}, {}},
      {"warning", 0, 0, 1, {{&context, u"a\nb", 1}}, {}},
      {"error", 0, 0, 2, {{&context, u"a\nb", 2}}, {}},
      {"information suppressed", 0, 1, 0, {}, {}},
      {"warnings pass information suppression", 0, 1, 1, {{&context, u"a\nb", 1}}, {}},
      {"boxes suppressed: a warning is logged and shown as information",
       1,
       0,
       1,
       {{&context, u"a\nb", 0}},
       {{u"Warning Message", u"a"}, {u"Warning Message", u"b"}}},
      {"boxes suppressed: an error is logged and shown as information",
       2,
       0,
       2,
       {{&context, u"a\nb", 0}},
       {{u"Error Message", u"a"}, {u"Error Message", u"b"}}},
      {"both suppressed: an error is logged and dropped",
       1,
       1,
       2,
       {},
       {{u"Error Message", u"a"}, {u"Error Message", u"b"}}},
      {"information is never logged", 1, 0, 0, {{&context, u"a\nb", 0}}, {}},
  };
  for (const auto& c : cases) {
    gShown.clear();
    const TLogRecorder log;
    Globals().mBoxSuppressionCount = c.mBoxSuppression;
    Globals().mInfoSuppressionCount = c.mInfoSuppression;
    ShowStatusMessage(TString(u"a\n\nb"), c.mSeverity);
    std::vector<TShown> expected = c.mShown;
    for (TShown& shown : expected) {
      shown.mText = u"a\n\nb";
    }
    EXPECT_EQ(gShown, expected) << c.mName;
    EXPECT_EQ(log.Recorded(), c.mLogged) << c.mName;
  }
}

TEST_F(StatusMessagesTest, OnTheGuiThreadWarningsAndErrorsBecomeMessageBoxes) {
  SetStatusMessageBox(&RecordBox);
  const TLogRecorder log;
  testing::internal::CaptureStdout();
  ShowStatusMessage(TString(u"careful"), 1);
  ShowStatusMessage(TString(u"broken"), 2);
  ShowStatusMessage(TString(u"just so"), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "just so\n");
  EXPECT_EQ(gBoxes, (std::vector<TBox>{{u"careful", u"Warning", 1}, {u"broken", u"Error", 2}}));
  EXPECT_TRUE(log.Recorded().empty());

  // Without a message-box service the text goes to standard error.
  SetStatusMessageBox(nullptr);
  testing::internal::CaptureStderr();
  ShowStatusMessage(TString(u"no boxes yet"), 2);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "no boxes yet\n");
}

TEST_F(StatusMessagesTest, OtherThreadsLogWarningsAndErrorsAndPrintEverything) {
  SetStatusMessageBox(&RecordBox);
  const TLogRecorder log;
  testing::internal::CaptureStdout();
  std::thread roleless([] {
    ShowStatusMessage(TString(u"careful"), 1);
    ShowStatusMessage(TString(u"broken"), 2);
    ShowStatusMessage(TString(u"just so"), 0);
  });
  roleless.join();
  {
    const TScopedThreadRole fileRole(kThreadRoleFile);
    ShowStatusMessage(TString(u"from the file role"), 1);
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "careful\nbroken\njust so\nfrom the file role\n");
  EXPECT_TRUE(gBoxes.empty());
  EXPECT_EQ(log.Recorded(), (std::vector<TEntry>{{u"System", u"Warning: careful"},
                                                 {u"System", u"Error: broken"},
                                                 {u"System", u"Warning: from the file role"}}));
}

TEST(StatusMessagesWithoutInstanceTest, BeforeTheThreadManagerExistsBoxesAreShown) {
  gBoxes.clear();
  SetStatusMessageBox(&RecordBox);
  std::thread any([] { ShowStatusMessage(TString(u"early"), 1); });
  any.join();
  SetStatusMessageBox(nullptr);
  EXPECT_EQ(gBoxes, (std::vector<TBox>{{u"early", u"Warning", 1}}));
}

// ---- the low-memory warning of the emergency reserve

class LowMemoryWarningTest : public StatusMessagesTest {
protected:
  void SetUp() override {
    StatusMessagesTest::SetUp();
    SetUpEmergencyReserve();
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
  FreeMemory(first);
  FreeMemory(second);
  FreeMemory(third);
}

TEST_F(LowMemoryWarningTest, AWarningFromAnotherThreadRunsOnTheGuiRole) {
  std::thread worker([] {
    void* block = AllocateFromEmergencyReserve(64);
    FreeMemory(block);
  });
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

}  // namespace
