/*
 * Several threads write to one log at once, and the resulting file is then read back and checked.
 * A latch holds the threads until the whole group has arrived, so that their writes can overlap.
 * The first test splits the text with BodyLines and lets CheckedEntries rebuild what was written
 * per thread; the second takes the process-wide log away and checks that the threads end up with a
 * single new one. Both join their threads before reading the file.
 */
#include "base/core/LogEntry.h"
#include "base/folders/KnownFolders.h"
#include "base/log/Log.h"
#include "tests/base/EnvironmentSupport.h"
#include "tests/base/FileTestSupport.h"
#include "tests/base/LogTestSupport.h"
#include "tests/base/ThreadSystemFixture.h"

#include <gtest/gtest.h>

#include <latch>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

using namespace LogTestSupport;

namespace {

constexpr int kEntriesPerThread = 300;
// The padding is part of the pattern in CheckedEntries, so an entry torn or mixed with another one
// fails to match. It must stay free of characters that are special in regular expressions.
const std::string kPadding(120, 'p');

std::string CategoryOf(int thread) { return "Thread" + std::to_string(thread); }

// The entries of the file after its header, split into lines (the last line end removed).
std::vector<std::string> BodyLines(const std::string& text) {
  // For example "a\r\n\r\nb\r\n" gives "a", "" and "b": the loop ends once start reaches the size,
  // so a final line end adds no empty line.
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// Checks that every line is one whole entry and that an empty line stands exactly where the
// category changes (the clock stands still, so no pause starts a block). Returns, per thread,
// the entry numbers in file order.
std::map<int, std::vector<int>> CheckedEntries(const std::vector<std::string>& lines,
                                               std::size_t firstBodyLine) {
  const std::regex entry("Thread([0-9]+): entry ([0-9]+) " + kPadding);
  std::map<int, std::vector<int>> numbers;
  // Starting from an empty category means the first entry needs an empty line before it. The
  // closing line leaves category empty, so after an entry it needs one too.
  std::string lastCategory;
  bool blankBefore = false;
  for (std::size_t i = firstBodyLine; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.empty()) {
      EXPECT_FALSE(blankBefore) << "two empty lines before line " << i;
      blankBefore = true;
      continue;
    }
    std::string category;
    std::smatch match;
    if (std::regex_match(line, match, entry)) {
      category = CategoryOf(std::stoi(match[1]));
      numbers[std::stoi(match[1])].push_back(std::stoi(match[2]));
    } else {
      EXPECT_EQ(line, "Closing log file...") << "line " << i << " is no whole entry";
    }
    EXPECT_EQ(blankBefore, category != lastCategory) << "line " << i << ": " << line;
    lastCategory = category;
    blankBefore = false;
  }
  return numbers;
}

class LogConcurrencyTest : public ThreadSystemTest {
protected:
  TSandbox mSandbox;
  TScopedLogClocks mClocks;
};

}  // namespace

TEST_F(LogConcurrencyTest, EntriesOfManyThreadsAreWrittenWholeOneAfterAnother) {
  TLog::TOptions options;
  options.mConsoleEcho = false;
  TPtr<TLog> log(new TLog(TDirectory(mSandbox.Path("settings/")), TString(u"Log.txt"), options));

  // One thread per role except the GUI role, which the test thread plays; two without a role.
  const std::vector<EThreadRole> roles = {kThreadRoleMidi,    kThreadRoleMidiServer, kThreadRoleAudio,
                                  kThreadRoleGuiIdle, kThreadRoleFile,       kThreadRoleFilePreload,
                                  kThreadRoleNone,    kThreadRoleNone};
  const int threadCount = static_cast<int>(roles.size()) + 1;
  // Counts the eight started threads and the test thread. If one of them did not call
  // writeEntries, the others would wait for ever.
  std::latch start(threadCount);
  const auto writeEntries = [&](int thread) {
    start.arrive_and_wait();
    for (int i = 0; i < kEntriesPerThread; ++i) {
      log->Print(CategoryOf(thread).c_str(), "entry %d %s", i, kPadding.c_str());
    }
  };
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < roles.size(); ++t) {
    threads.emplace_back([&, t] {
      if (roles[t] == kThreadRoleNone) {
        writeEntries(static_cast<int>(t));
      } else {
        TScopedThreadRole role(roles[t]);
        writeEntries(static_cast<int>(t));
      }
    });
  }
  writeEntries(static_cast<int>(roles.size()));  // the GUI thread
  for (std::thread& thread : threads) {
    thread.join();
  }
  // Dropping the last reference closes the log and writes the closing line. The threads must be
  // joined first, because they use this pointer by reference.
  log = nullptr;

  const std::vector<std::string> lines = BodyLines(ReadFileBytes(mSandbox.Native("settings/Log.txt")));
  ASSERT_GT(lines.size(), 6u);
  EXPECT_EQ(lines[0], std::string(60, '='));
  const std::map<int, std::vector<int>> numbers = CheckedEntries(lines, 6);
  for (int thread = 0; thread < threadCount; ++thread) {
    // The test thread has number 8, one past the end of roles, so it must be recognised before
    // roles is indexed.
    const bool hasRole = thread == threadCount - 1 || roles[thread] != kThreadRoleNone;
    const auto found = numbers.find(thread);
    const std::vector<int> written = found == numbers.end() ? std::vector<int>() : found->second;
    // Numbers must rise strictly but may have gaps, which leaves room for entries skipped by
    // threads without a role.
    for (std::size_t i = 1; i < written.size(); ++i) {
      EXPECT_LT(written[i - 1], written[i]) << "thread " << thread << " out of order";
    }
    if (hasRole) {
      // Threads of different roles wait for each other: nothing is lost.
      EXPECT_EQ(written.size(), static_cast<std::size_t>(kEntriesPerThread)) << "thread " << thread;
    } else {
      // Two threads without a role skip each other's overlapping entries.
      EXPECT_LE(written.size(), static_cast<std::size_t>(kEntriesPerThread)) << "thread " << thread;
    }
  }
}

TEST_F(LogConcurrencyTest, ThreadsThatMeetNoLogYetShareTheOneTheyMake) {
  // Keeps the former log alive while the process-wide pointer is empty, so that it can be put back
  // below.
  const TPtr<TLog> previous = TLog::Instance();
  TScopedVariable configHome("XDG_CONFIG_HOME", mSandbox.Native("config").string());
  ForgetKnownFolderCaches();
  TLog::SetInstance(nullptr);

  const std::vector<EThreadRole> roles = {kThreadRoleMidi,    kThreadRoleMidiServer, kThreadRoleAudio,
                                  kThreadRoleGuiIdle, kThreadRoleFile,       kThreadRoleFilePreload};
  std::latch start(static_cast<std::ptrdiff_t>(roles.size()));
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < roles.size(); ++t) {
    threads.emplace_back([&, t] {
      TScopedThreadRole role(roles[t]);
      start.arrive_and_wait();
      WriteLogEntry(TString(CategoryOf(static_cast<int>(t)).c_str()), TString(u"first entry"));
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  const TPtr<TLog> made = TLog::Instance();
  ASSERT_TRUE(made);
  EXPECT_EQ(made->FilePath(), TString(mSandbox.Path("config/Korvane Lumbo/V1.4.4/Log.txt")));
  TLog::SetInstance(previous.Get());
  ForgetKnownFolderCaches();

  // The pointer made still holds the new log, so the file is read while open: the entries must
  // have reached it without the help of closing.
  const std::string text = ReadFileBytes(mSandbox.Native("config/Korvane Lumbo/V1.4.4/Log.txt"));
  std::size_t headers = 0;
  for (std::size_t at = text.find("Version : "); at != std::string::npos;
       at = text.find("Version : ", at + 1)) {
    ++headers;
  }
  EXPECT_EQ(headers, 1u) << "one log, opened once";
  for (std::size_t t = 0; t < roles.size(); ++t) {
    EXPECT_NE(text.find(CategoryOf(static_cast<int>(t)) + ": first entry\r\n"), std::string::npos) << t;
  }
}
