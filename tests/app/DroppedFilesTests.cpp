/*
 * Checks how dropped file URIs, alone or in a list, become paths, and what is logged when one is
 * refused. The fixture installs a log observer that copies each entry into the running test's
 * list, so a test can compare the paths returned as well as the number and start of the log lines.
 */
#include "app/windows/DroppedFiles.h"

#include "base/core/LogEntry.h"
#include "tests/support/StringPrinting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The observer is a plain function without a context argument, so it finds the running test's list
// through this pointer, which is null outside the fixture's tests.
std::vector<std::string>* gDropLogLines = nullptr;

void RecordDropLog(const TString& category, const TString& text) {
  if (gDropLogLines) {
    gDropLogLines->push_back(category.ToStdString(TString::kEncodingUtf8) + ": " +
                             text.ToStdString(TString::kEncodingUtf8));
  }
}

class DroppedFilesTest : public ::testing::Test {
protected:
  void SetUp() override {
    gDropLogLines = &mLog;
    SetLogEntryObserver(&RecordDropLog);
  }
  void TearDown() override {
    SetLogEntryObserver(nullptr);
    gDropLogLines = nullptr;
  }
  std::vector<std::string> mLog;
};

TEST_F(DroppedFilesTest, FileUrisOfThisHostBecomeDecodedPathsAndTheRestIsSkippedWithALogLine) {
  struct TCase {
    std::string mUri;
    std::string mPath;  // empty: skipped
  };
  // Escapes are decoded to bytes, so %C3%A9 gives the two UTF-8 bytes C3 A9. Refused are another
  // scheme or host, a scheme in capitals, a missing path, a malformed or cut escape, a zero byte,
  // and bytes that are not valid UTF-8, such as a lone E9.
  const TCase cases[] = {
      {"file:///tmp/a%20b.xkvi", "/tmp/a b.xkvi"},
      {"file://localhost/x", "/x"},
      {"file:///caf%C3%A9/%e2%82%ac.wav", "/caf\xC3\xA9/\xE2\x82\xAC.wav"},
      {"file:///plain/\xC3\xA9.wav", "/plain/\xC3\xA9.wav"},
      {"file:///100%25", "/100%"},
      {"http://x/y", ""},
      {"file://otherhost/x", ""},
      {"file:///bad%zz", ""},
      {"file:///cut%2", ""},
      {"file:///cut%", ""},
      {"file://", ""},
      {"FILE:///x", ""},
      {"file:///latin1%E9", ""},
      {"file:///overlong%C0%AF", ""},
      {"file:///nul%00byte", ""},
      {"file:///surrogate%ED%A0%80", ""},
  };
  for (const TCase& testCase : cases) {
    mLog.clear();
    const TString path = DroppedUriToPath(testCase.mUri);
    EXPECT_EQ(path.ToStdString(TString::kEncodingUtf8), testCase.mPath) << testCase.mUri;
    if (testCase.mPath.empty()) {
      ASSERT_EQ(mLog.size(), 1u) << testCase.mUri;
      EXPECT_EQ(mLog[0].rfind("Application: Dropped file skipped", 0), 0u) << mLog[0];
    } else {
      EXPECT_TRUE(mLog.empty()) << testCase.mUri;
    }
  }
}

TEST_F(DroppedFilesTest, AListKeepsItsOrderAndSkipsCommentsEmptyAndBadLines) {
  const TStringDeque paths =
      ParseDroppedUriList("# dragged from a file manager\r\nfile:///b/second.wav\r\n\r\nhttp://x/y\r\n"
                          "file:///a/first.wav\nfile:///last");
  // Lines may end in CRLF or in LF alone, and the last one needs no ending.
  EXPECT_EQ(paths, (TStringDeque{TString(u"/b/second.wav"), TString(u"/a/first.wav"), TString(u"/last")}));
  EXPECT_EQ(mLog.size(), 1u) << "only the http line is logged";
  EXPECT_TRUE(ParseDroppedUriList("").empty());
}

TEST_F(DroppedFilesTest, AListOverOneMegabyteIsRefusedWhole) {
  std::string list = "file:///a\r\n";
  const std::string line = "file:///" + std::string(1000, 'p') + "\r\n";
  // Stops with less than one line of room left, so the single line added further down takes the
  // list over the limit.
  while (list.size() <= kMaxDroppedUriListBytes - line.size()) {
    list += line;
  }
  // The first line is 11 bytes long with its CRLF; the rest divides evenly into the long lines.
  EXPECT_EQ(ParseDroppedUriList(list).size(), 1 + (list.size() - 11) / line.size()) << "just under the limit";
  mLog.clear();
  list += line;
  ASSERT_GT(list.size(), kMaxDroppedUriListBytes);
  EXPECT_TRUE(ParseDroppedUriList(list).empty());
  ASSERT_EQ(mLog.size(), 1u);
  EXPECT_EQ(mLog[0].rfind("Application: Dropped file list refused", 0), 0u) << mLog[0];
}

}  // namespace
