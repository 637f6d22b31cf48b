/*
 * Exercises the operating-system helpers in two ways. The name composer and the os-release parser
 * get fixed text from tables, while the version and error-text tests ask the running system and
 * compare the answer with uname and errno. The message-pump and entry-point tests change state
 * that outlives a single call, so each ends by putting back a neutral value: no pump, and the
 * module's own handle.
 */
#include "base/core/Memory.h"
#include "base/system/OperatingSystem.h"
#include "tests/base/FileTestSupport.h"

#include <gtest/gtest.h>

#include <sys/utsname.h>
#include <cerrno>
#include <cstdlib>

// An empty part takes its separator with it, so a missing distribution leaves no leading comma.
// With all three parts empty a fixed fallback name appears, still followed by the architecture.
TEST(OperatingSystemTest, TheNameJoinsDistributionKernelAndArchitecture) {
  const struct {
    const char16_t* mDistribution;
    const char16_t* mKernel;
    const char16_t* mRelease;
    const char16_t* mExpected;
  } cases[] = {
      {u"Debian GNU/Linux 12 (bookworm)", u"Linux", u"6.1.0-18-amd64",
       u"Debian GNU/Linux 12 (bookworm), Linux 6.1.0-18-amd64 (x86_64)"},
      {u"", u"Linux", u"6.1.0", u"Linux 6.1.0 (x86_64)"},
      {u"Fedora Linux 40", u"", u"", u"Fedora Linux 40 (x86_64)"},
      {u"", u"", u"", u"Unknown Linux Version (x86_64)"},
      {u"", u"Linux", u"", u"Linux (x86_64)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ComposeOperatingSystemName(TString(c.mDistribution), TString(c.mKernel), TString(c.mRelease)),
              TString(c.mExpected))
        << Utf8(TString(c.mExpected));
  }
}

// PRETTY_NAME wins over NAME and VERSION, which are otherwise joined with a space, as in "Void
// Linux rolling". Quotes, backslash escapes, carriage returns and outer blanks are gone from the
// result. An ID alone yields an empty name.
TEST(OperatingSystemTest, TheDistributionNameIsReadFromOsRelease) {
  const struct {
    const char* mText;
    const char16_t* mExpected;
  } cases[] = {
      {"NAME=\"Debian GNU/Linux\"\nVERSION=\"12 (bookworm)\"\nPRETTY_NAME=\"Debian GNU/Linux 12 "
       "(bookworm)\"\n",
       u"Debian GNU/Linux 12 (bookworm)"},
      {"NAME=Arch\r\nID=arch\r\n", u"Arch"},
      {"# comment\nNAME='Void Linux'\nVERSION=rolling\n", u"Void Linux rolling"},
      {"PRETTY_NAME=\"A \\\"quoted\\\" \\$name\"\n", u"A \"quoted\" $name"},
      {"PRETTY_NAME=\"  padded  \"\n", u"padded"},
      {"ID=unknown\n", u""},
      {"", u""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OsReleaseDisplayName(c.mText), TString(c.mExpected)) << c.mText;
  }
}

TEST(OperatingSystemTest, TheVersionIsTheRunningKernels) {
  utsname names;
  ASSERT_EQ(::uname(&names), 0);
  int major = -1;
  int minor = -1;
  TString distribution;
  GetOSVersion(major, minor, distribution);
  // atoi stops at the first non-digit, so a release such as "6.1.0-18-amd64" gives 6.
  EXPECT_EQ(major, std::atoi(names.release));
  EXPECT_GE(minor, 0);
  EXPECT_LE(distribution.Length(), 128);
  const TString name = OperatingSystemName();
  EXPECT_TRUE(name.EndsWith(TString(u" (x86_64)"))) << Utf8(name);
  EXPECT_GE(name.Find(TString(names.release, TString::kEncodingUtf8)), 0) << Utf8(name);
}

TEST(OperatingSystemTest, LastErrorTextIsTheSystemsMessageOnOneLine) {
  // The C library translates its messages, so the exact English wording is compared only when no
  // locale variable is set.
  const bool english = !std::getenv("LC_ALL") && !std::getenv("LC_MESSAGES") && !std::getenv("LANG");
  errno = ENOENT;
  const TString text = LastErrorText();
  EXPECT_EQ(errno, ENOENT) << "the error code survives the call";
  if (english) {
    EXPECT_EQ(text, TString(u"No such file or directory"));
  }
  EXPECT_FALSE(text.IsEmpty());
  EXPECT_LT(text.FindChar(u'\n'), 0);
  EXPECT_EQ(LastErrorText(987654), TString(u"Unknown error"));
  EXPECT_EQ(LastErrorText(-3), TString(u"Unknown error"));
}

namespace {

int gSteps = 0;
int gPending = 0;

EPendingMessage DispatchPending() {
  // Each call counts, including the last one that finds nothing, so three pending messages make
  // four steps.
  ++gSteps;
  if (gPending == 0) {
    return EPendingMessage::kNone;
  }
  --gPending;
  return EPendingMessage::kDispatched;
}

EPendingMessage QuitAtOnce() {
  ++gSteps;
  return EPendingMessage::kQuit;
}

}  // namespace

TEST(OperatingSystemTest, PumpingDispatchesPendingMessagesUntilNoneOrAQuit) {
  PumpPendingMessages();  // without a pump: nothing to do
  SetPendingMessagePump(&DispatchPending);
  gSteps = 0;
  gPending = 3;
  PumpPendingMessages();
  EXPECT_EQ(gSteps, 4) << "three dispatched, then nothing pending";
  // This pump never reports kNone, so only obeying kQuit ends the loop.
  SetPendingMessagePump(&QuitAtOnce);
  gSteps = 0;
  PumpPendingMessages();
  EXPECT_EQ(gSteps, 1);
  // The installed pump stays in force between calls; clearing it keeps later tests from running
  // QuitAtOnce.
  SetPendingMessagePump(nullptr);
}

TEST(OperatingSystemTest, TheEntryPointStoresTheHandleAndCountsProcessAttaches) {
  const int attached = ModuleAttachCount();
  int handle = 0;
  const struct {
    // Measured against the count before the loop, not the previous row, so the order of the rows
    // matters: the attach raises it to 1, the thread detach leaves it there, and the process
    // detach returns it to 0.
    int mReason;
    int mCountChange;
  } cases[] = {{kLibraryThreadAttach, 0},
               {kLibraryProcessAttach, 1},
               {kLibraryThreadDetach, 1},
               {kLibraryProcessDetach, 0}};
  for (const auto& c : cases) {
    EXPECT_TRUE(LibraryEntryPoint(&handle, c.mReason));
    EXPECT_EQ(ModuleHandle(), &handle) << c.mReason;
    EXPECT_EQ(ModuleAttachCount(), attached + c.mCountChange) << c.mReason;
  }
  // The stored handle still points at a local variable that ends with this test. A thread attach
  // replaces it without changing the count.
  LibraryEntryPoint(OwnModuleHandle(), kLibraryThreadAttach);
  EXPECT_EQ(ModuleHandle(), OwnModuleHandle());
}
