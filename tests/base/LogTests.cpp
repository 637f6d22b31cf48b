/*
 * Drives a log through its whole life in a sandbox folder and compares the bytes it leaves with
 * literal texts or golden files. A log opens its file at the first entry and writes its closing
 * line when the last reference goes, so the tests release the log before they check a complete
 * file. The stopwatch moves only when a test advances it, which makes the splitting into blocks
 * repeatable. Other tests block the path, fill the device or limit the file size, and check what
 * is echoed, told on standard error or counted as dropped.
 */
#include "base/core/LogEntry.h"
#include "base/files/File.h"
#include "base/files/FolderChanges.h"
#include "base/log/Log.h"
#include "base/text/ReadableException.h"
#include "tests/base/FileTestSupport.h"
#include "tests/base/LogTestSupport.h"
#include "tests/support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace LogTestSupport;

namespace {

// Turns the echo off so that entries do not reach standard output; tests of the echo build their
// own options instead.
TLog::TOptions Quiet() {
  TLog::TOptions options;
  options.mConsoleEcho = false;
  return options;
}

// A log in a fresh folder, with clocks the test moves.
class LogTest : public ::testing::Test {
protected:
  // Nothing is opened here, so a test can still prepare or block the path after the call. The
  // returned pointer is the sole reference, and letting it go closes the log.
  TPtr<TLog> MakeLog(const TLog::TOptions& options = Quiet()) {
    return TPtr<TLog>(new TLog(TDirectory(mSandbox.Path("settings/")), TString(u"Log.txt"), options));
  }
  std::string FileBytes() const { return ReadFileBytes(mSandbox.Native("settings/Log.txt")); }
  // The markers differ in length from the texts they replace, so sizes and offsets in the real
  // file must be taken from FileBytes.
  std::string FileText() const { return NormalisedLogText(FileBytes()); }

  TSandbox mSandbox;
  TScopedLogClocks mClocks;
};

// Holds the same markers that NormalisedLogText puts in, so it can be compared with FileText but
// not with FileBytes.
const std::string kHeader =
    "============================================================\r\n"
    "Version : Korvane Lumbo V1.4.4 ({BUILD_DATE})\r\n"
    "Date    : 2025-11-19\r\n"
    "Time    : 07:05:09\r\n"
    "OS      : {OS}\r\n"
    "============================================================\r\n";

}  // namespace

TEST_F(LogTest, AFreshFileGetsTheHeaderAndEntriesInBlocksSplitByCategoryAndPause) {
  {
    TPtr<TLog> log = MakeLog();
    EXPECT_FALSE(mSandbox.Exists("settings")) << "nothing is opened before the first entry";
    // The entries with a category "Player" fall at 0, 100, 2100 and 4600 ms. What counts is the
    // pause since the previous entry: 2000 ms keeps the block, 2500 ms starts another.
    log->PrintText("Player", "Loading instrument...");
    mClocks.Advance(100);
    log->Print("Player", "%d samples, %s", 3, "stereo");
    mClocks.Advance(2000);
    log->PrintText("Player", "exactly 2000 ms later: same block");
    mClocks.Advance(2500);
    log->PrintText("Player", "2500 ms later: a new block");
    mClocks.Advance(10);
    log->PrintText("VST Shell", "another category: a new block");
    log->PrintText("", "an empty category writes the text alone");
    log->PrintString("Audio Plugins", TString(u"text in the system code page: \u00C4\u00DF\u20AC"));
  }
  const std::string text = FileText();
  EXPECT_EQ(text.substr(0, kHeader.size()), kHeader) << "no separator before the header of a fresh file";
  // The closing text has 19 characters and its line end 2, hence 21.
  EXPECT_EQ(text.substr(text.size() - 21), "Closing log file...\r\n") << "the closing line comes last";
  ExpectMatchesGoldenFile("log/blocks.txt", text);
}

TEST_F(LogTest, ALaterRunIsSeparatedByFourEmptyLines) {
  mSandbox.WriteText("settings/Log.txt", "Player: the previous run\r\n");
  {
    TPtr<TLog> log = MakeLog();
    log->PrintText("Player", "the next run");
  }
  const std::string text = FileText();
  // The old line takes 26 bytes with its line end, and four empty lines add 8.
  EXPECT_EQ(text.substr(0, 26 + 8), "Player: the previous run\r\n\r\n\r\n\r\n\r\n");
  ExpectMatchesGoldenFile("log/second-run.txt", text);
}

TEST_F(LogTest, AFileAboveFourMebibytesIsCutToItsLastMebibyteAtOpening) {
  const struct {
    // The two sizes stand on either side of the limit: one byte above it trims, the limit itself
    // does not.
    uint64_t mSize;
    bool mTrimmed;
  } cases[] = {{TLog::kTrimThresholdBytes + 1, true}, {TLog::kTrimThresholdBytes, false}};
  for (const auto& c : cases) {
    std::string old;
    old.reserve(c.mSize);
    for (int line = 0; old.size() < c.mSize; ++line) {
      old += "Player: line " + std::to_string(line) + "\r\n";
    }
    // The loop stops at or past the wanted size, so the last line is cut to hit it to the byte.
    old.resize(c.mSize);
    mSandbox.WriteText("settings/Log.txt", old);
    {
      TPtr<TLog> log = MakeLog();
      log->PrintText("Player", "after the trim");
    }
    const std::string bytes = FileBytes();
    const std::string kept = c.mTrimmed ? old.substr(old.size() - TLog::kTrimmedSizeBytes) : old;
    ASSERT_GE(bytes.size(), kept.size()) << c.mSize;
    EXPECT_TRUE(bytes.compare(0, kept.size(), kept) == 0) << c.mSize;
    // Both cases share one golden file, since what is appended after the kept bytes must not
    // depend on trimming.
    ExpectMatchesGoldenFile("log/trimmed-tail.txt", NormalisedLogText(bytes.substr(kept.size())));
  }
}

TEST_F(LogTest, AFormattedEntryIsCutAt4095Characters) {
  {
    TPtr<TLog> log = MakeLog();
    log->Print("Player", "%s", std::string(5000, 'x').c_str());
  }
  const std::string text = FileText();
  // The line ends on both sides prove that exactly 4095 characters remain. The category and its
  // colon are not counted in them.
  EXPECT_NE(text.find("\r\nPlayer: " + std::string(4095, 'x') + "\r\n"), std::string::npos);
  ExpectMatchesGoldenFile("log/line-cut.txt", text);
}

TEST_F(LogTest, TheOptionsChangeOpening) {
  mSandbox.WriteText("settings/Log.txt", "old\r\n");
  TLog::TOptions overwrite = Quiet();
  overwrite.mOverwrite = true;
  // The temporary pointer dies at the end of the statement, so the log is already closed when the
  // file is read.
  MakeLog(overwrite)->PrintText("Player", "a");
  const std::string first = kHeader + "\r\nPlayer: a\r\n\r\nClosing log file...\r\n";
  EXPECT_EQ(FileText(), first) << "overwriting truncates and writes no separator";

  TLog::TOptions withoutHeader = Quiet();
  withoutHeader.mWriteHeader = false;
  MakeLog(withoutHeader)->PrintText("Player", "b");
  EXPECT_EQ(FileText(), first + "\r\nPlayer: b\r\n\r\nClosing log file...\r\n")
      << "without a header, a later run is not separated either";
}

TEST_F(LogTest, EntriesAreEchoedToStandardOutputAlsoWhileTheFileCannotBeOpened) {
  // A file in the way of the log's folder: the log cannot be opened.
  mSandbox.WriteText("settings", "not a folder");
  TLog::TOptions echo;
  echo.mWriteHeader = false;
  TPtr<TLog> log = MakeLog(echo);
  ::testing::internal::CaptureStdout();
  log->PrintText("Player", "first");
  log->PrintText("", "second");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "Korvane Lumbo LOG> Player: first\nKorvane Lumbo LOG> second\n");

  // Every later entry tries again.
  std::filesystem::remove(mSandbox.Native("settings"));
  ::testing::internal::CaptureStdout();
  log->PrintText("Player", "third");
  ::testing::internal::GetCapturedStdout();
  log = nullptr;
  // The first two entries are missing from the file: an entry that was echoed while the file could
  // not be opened is not written later.
  EXPECT_EQ(FileText(), "\r\nPlayer: third\r\n\r\nClosing log file...\r\n");
}

TEST_F(LogTest, AFullDeviceDropsLinesAndTellsItOnceWithoutFailingTheCaller) {
  TLog::TOptions options = Quiet();
  options.mWriteHeader = false;
  // On Linux this device can be opened, but writes to it fail for want of space, so the failure
  // comes after opening.
  TPtr<TLog> log(new TLog(TDirectory(TString(u"/dev/")), TString(u"full"), options));
  ::testing::internal::CaptureStderr();
  // A short line stays in the stream's buffer until the flush fails; a long one is written
  // through at once and comes up short.
  EXPECT_NO_THROW(log->PrintText("Player", "short"));
  EXPECT_NO_THROW(log->PrintString("Player", TString(std::string(10000, 'y').c_str())));
  EXPECT_NO_THROW(log->Print("Player", "%d", 3));
  EXPECT_NO_THROW(log = nullptr) << "closing writes one more line";
  // Three entries and the closing line fail, yet one message is expected. Its reason is the failed
  // flush of the first, short entry.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Korvane Lumbo LOG> Lines that cannot be written to '/dev/full' are dropped (" +
                FileFlushFailedText().ToStdString(TString::kEncodingSystem) + ")\n");
}

TEST_F(LogTest, LinesBeyondAFileSizeLimitAreDroppedWholeAndCountedOnceTheFileTakesThemAgain) {
  TPtr<TLog> log = MakeLog();
  log->PrintText("Player", "before");
  // The log is still open here, so this size is right only because the entry has already reached
  // the file.
  const std::size_t before = FileBytes().size();
  ::testing::internal::CaptureStderr();
  {
    // Leaves room for 100 bytes: two lines of 40 and 20 bytes of the third. The limit must end
    // with this scope, before the next entry is written.
    const TFileSizeLimit limit(before + 100);
    for (int i = 0; i < 20; ++i) {
      log->PrintText("Player", std::string(30, static_cast<char>('a' + i)).c_str());
    }
  }
  const std::string told = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(told.find("Lines that cannot be written to '" + mSandbox.Native("settings/Log.txt").string() + "' are dropped"),
            std::string("Korvane Lumbo LOG> ").size())
      << told;
  // The first line end is also the last character, so there can be no second message.
  EXPECT_EQ(told.find('\n'), told.size() - 1) << "told once: " << told;
  EXPECT_LE(FileBytes().size(), before + 100);

  log->PrintText("Player", "after");
  log = nullptr;
  const std::string text = FileText();
  // Lines of 40 bytes: two fit, and part of the third.
  EXPECT_NE(text.find("Player: aaa"), std::string::npos) << text;
  // The letter i belongs to the ninth line, well past the limit.
  EXPECT_EQ(text.find("Player: iii"), std::string::npos) << text;
  // The third line reached the file in part; it counts with the seventeen after it.
  EXPECT_NE(text.find("\r\n(18 log lines could not be written and were dropped)\r\nPlayer: after\r\n"),
            std::string::npos)
      << text;
  // The searched text has 23 bytes, so its first occurrence is also the end of the file.
  EXPECT_EQ(text.find("\r\nClosing log file...\r\n"), text.size() - 23);
}

TEST_F(LogTest, AFileThatCannotBeTrimmedIsToldAndTheEntryIsStillEchoed) {
  // A folder where the file should be: trimming finds no readable file.
  std::filesystem::create_directories(mSandbox.Native("settings/Log.txt"));
  TLog::TOptions echo;
  echo.mWriteHeader = false;
  TPtr<TLog> log = MakeLog(echo);
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  EXPECT_NO_THROW(log->PrintText("Player", "first"));
  EXPECT_NO_THROW(log->PrintText("Player", "second"));
  // Two entries fail but one message appears, while the echo below still shows both.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Korvane Lumbo LOG> Lines that cannot be written to '" + mSandbox.Native("settings/Log.txt").string() +
                "' are dropped (File I/O Error)\n");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "Korvane Lumbo LOG> Player: first\nKorvane Lumbo LOG> Player: second\n");
}

TEST_F(LogTest, EntriesMadeInsideAnEntryOnTheSameThreadAreDropped) {
  TFolderChangeRecorder globals;
  TPtr<TLog> log = MakeLog();
  // Making the log's folder announces it; a listener that logs to the same log from there is
  // inside the entry.
  struct TContext {
    // A plain pointer, so the listener's context does not keep the log open when the test lets it
    // go.
    TLog* mLog;
    int mCalls = 0;
  } context{log.Get()};
  AddFolderChangeListener(
      [](void* context, const TString&) {
        TContext& c = *static_cast<TContext*>(context);
        ++c.mCalls;
        c.mLog->PrintText("Listener", "inside the entry");
      },
      &context, 1);
  log->PrintText("Player", "outside");
  // Proves that the listener did run, so its text is missing below because it was dropped.
  EXPECT_EQ(context.mCalls, 1);
  // Must name the same context and number as the registration, and must come before context goes
  // out of scope.
  RemoveFolderChangeListener(&context, 1);
  log = nullptr;
  EXPECT_EQ(FileText(), kHeader + "\r\nPlayer: outside\r\n\r\nClosing log file...\r\n");
}

TEST_F(LogTest, WriteLogEntryWritesThroughTheProcessWideLog) {
  const TPtr<TLog> previous = TLog::Instance();
  ASSERT_TRUE(previous) << "the test programs open the process-wide log first";
  // The temporary pointer is gone after this statement, which leaves the process-wide pointer as
  // the holder of the new log.
  TLog::SetInstance(MakeLog().Get());
  WriteLogEntry(TString(u"Player"), TString(u"through the entry point"));
  { const TReadableException e(TString(u"a readable failure")); }
  EXPECT_NE(TLog::Instance(), previous);
  // Putting the former log back releases the test's log and so closes it, which is why the file is
  // read afterwards.
  TLog::SetInstance(previous.Get());
  EXPECT_EQ(TLog::Instance(), previous);
  EXPECT_EQ(FileText(), kHeader +
                            "\r\nPlayer: through the entry point\r\n"
                            "\r\nException: a readable failure\r\n"
                            "\r\nClosing log file...\r\n")
      << "the replaced log closed when its last reference went";
}

TEST(StringConsoleTest, PrintToConsoleWritesTheTextInTheSystemCodePageAndANewLine) {
  ::testing::internal::CaptureStdout();
  // The expected bytes are UTF-8: C3 B6 for the umlaut and E2 86 92 for the arrow. The empty
  // string below still prints its line end.
  TString(u"K\u00F6rper \u2192 ok").PrintToConsole();
  TString().PrintToConsole();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "K\xC3\xB6rper \xE2\x86\x92 ok\n\n");
}
