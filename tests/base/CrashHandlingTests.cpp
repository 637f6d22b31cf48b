/*
 * Checks crash reporting at three levels: the text of single trace lines, the exception filter
 * called directly in this process, and real faults in a spawned helper program. The in-process
 * filter tests point the crash log at a temporary file with SetCrashLogDescriptor and put the
 * earlier descriptor back before they assert, because that setting outlives a test. The helper
 * tests go through RunCrashHelper, whose mode string picks the scenario and which returns the wait
 * status, the standard output and the log. CrashLines and ParseFrame then cut that log into parts
 * that can be compared.
 */
#include "base/crash/CrashHandling.h"
#include "base/crash/StackTrace.h"
#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

// The symbol reader's sort, which the link hands to the crash traces' own.
extern "C" void backtrace_qsort(void* base, std::size_t count, std::size_t size, int (*compare)(const void*, const void*));

namespace {

// ---- the pieces of a trace line

TEST(StackTraceTest, SourcePathsKeepTheirLastThreeComponents) {
  struct TCase {
    const char* mPath;
    const char* mShort;
  };
  // A path with fewer than three separators comes back whole, so "/d/file.cpp" keeps its leading
  // slash, while "/c/d/file.cpp" loses it.
  const TCase cases[] = {
      {"/a/b/c/d/file.cpp", "c/d/file.cpp"}, {"/c/d/file.cpp", "c/d/file.cpp"}, {"c/d/file.cpp", "c/d/file.cpp"},
      {"/d/file.cpp", "/d/file.cpp"},       {"file.cpp", "file.cpp"},          {"", ""},
  };
  for (const TCase& c : cases) {
    EXPECT_STREQ(ShortSourcePath(c.mPath), c.mShort) << c.mPath;
  }
}

TEST(StackTraceTest, ALineShowsAddressNameDisplacementAndWhereKnownTheSource) {
  char line[kTraceLineCapacity];
  // The displacement is hexadecimal, padded to five digits but not cut to them: 0x1A gives +0001A
  // and 0x123456 gives +123456.
  FormatTraceLine(line, 0x55d0c0de1234, "TPlayerEngine::Process(int)", 0x1A, "/src/lumbo/player/engine/Engine.cpp", 412);
  EXPECT_STREQ(line, "0x55d0c0de1234: TPlayerEngine::Process(int) +0001A (player/engine/Engine.cpp, line 412)");
  FormatTraceLine(line, 0x10, "???", 0, nullptr, 0);
  EXPECT_STREQ(line, "0x10: ??? +00000");
  FormatTraceLine(line, 0, "f", 0x123456, nullptr, 0);
  EXPECT_STREQ(line, "(nil): f +123456");
  // A name longer than the whole buffer must be cut, leaving the last byte for the terminating
  // null.
  const std::string longName(5000, 'x');
  FormatTraceLine(line, 1, longName.c_str(), 0, nullptr, 0);
  EXPECT_EQ(std::string(line).size(), kTraceLineCapacity - 1);
}

// Records of the sizes the symbol reader sorts (and one larger, which its own sort takes), by a
// key with many repeats, in orders that a quicksort may find hard: each comes out ordered by
// its key, holding the same records, and allocating nothing.
template <std::size_t kSize>
struct TSortRecord {
  uint32_t mKey;
  // Fills the record to exactly kSize bytes. The sizes in use are multiples of four, so there is
  // no padding, and the byte-wise comparison below sees defined content alone.
  char mRest[kSize - sizeof(uint32_t)];
};

template <std::size_t kSize>
void ExpectReaderSortOrders() {
  using TRecord = TSortRecord<kSize>;
  // Compares instead of subtracting, since the difference of two unsigned keys may not fit the int
  // result. Without captures the lambda converts to the plain function pointer that the sort
  // takes.
  const auto compare = [](const void* a, const void* b) {
    const uint32_t x = static_cast<const TRecord*>(a)->mKey;
    const uint32_t y = static_cast<const TRecord*>(b)->mKey;
    return x < y ? -1 : (x > y ? 1 : 0);
  };
  // The fixed seed makes each run repeat the same data; the value carries on across counts and
  // orders.
  uint32_t noise = 7u;
  for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{13}, std::size_t{1000}}) {
    for (int order = 0; order < 4; ++order) {
      std::vector<TRecord> records(count);
      for (std::size_t i = 0; i < count; ++i) {
        noise = noise * 1664525u + 1013904223u;
        // Order 0 is pseudo-random with 97 possible keys, so 1000 records must repeat some; 1 is
        // ascending, 2 descending from count to 1, and 3 gives every record the key 5.
        const uint32_t key = order == 0 ? noise % 97 : order == 1 ? uint32_t(i) : order == 2 ? uint32_t(count - i) : 5u;
        records[i].mKey = key;
        // The filler differs between neighbouring records with equal keys, so a record that is
        // lost or copied twice shows up even where the keys still look right.
        std::memset(records[i].mRest, int(i % 251), sizeof(records[i].mRest));
      }
      std::vector<TRecord> expected = records;
      std::stable_sort(expected.begin(), expected.end(),
                       [](const TRecord& a, const TRecord& b) { return a.mKey < b.mKey; });
      const AllocationTrap::TScopedRealtimeThread realtime;
      // The counter is read directly before and after the sort, because the strings built further
      // down allocate while the realtime scope is still open.
      const int64_t before = AllocationTrap::RealtimeAllocationCount();
      backtrace_qsort(records.data(), count, sizeof(TRecord), compare);
      EXPECT_EQ(AllocationTrap::RealtimeAllocationCount(), before);
      const auto bytes = [](const TRecord& record) { return std::string(reinterpret_cast<const char*>(&record), sizeof(record)); };
      std::vector<std::string> sorted;
      std::vector<std::string> wanted;
      for (std::size_t i = 0; i < count; ++i) {
        EXPECT_EQ(records[i].mKey, expected[i].mKey) << kSize << " bytes, " << count << " records, order " << order;
        sorted.push_back(bytes(records[i]));
        wanted.push_back(bytes(expected[i]));
      }
      // The tested sort need not keep equal keys in their first order, so positions are compared
      // by key alone. Sorting the raw bytes of both sides then shows that they hold the same
      // records.
      std::sort(sorted.begin(), sorted.end());
      std::sort(wanted.begin(), wanted.end());
      EXPECT_EQ(sorted, wanted) << kSize << " bytes, " << count << " records, order " << order;
    }
  }
}

TEST(StackTraceTest, TheSymbolReadersSortOrdersRecordsOfEverySize) {
  ExpectReaderSortOrders<8>();
  ExpectReaderSortOrders<12>();
  ExpectReaderSortOrders<24>();
  ExpectReaderSortOrders<36>();
  ExpectReaderSortOrders<64>();
  ExpectReaderSortOrders<72>();
}

TEST(StackTraceTest, AnEmptyTraceIsOneLineSayingSo) {
  EXPECT_EQ(SymbolizeStack(TStackTrace()), std::vector<std::string>{"StackWalk failed"});
}

TEST(StackTraceTest, AnAddressThatNoSymbolHoldsIsUnknown) {
  void* page = mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(page, MAP_FAILED);
  TStackTrace trace;
  // The address lies 16 bytes into an anonymous mapping, which belongs to no module. The expected
  // displacement is still 0, as there is no symbol to measure from.
  trace.mAddresses[trace.mCount++] = reinterpret_cast<uintptr_t>(page) + 16;
  char expected[64];
  std::snprintf(expected, sizeof(expected), "%p: ??? +00000", static_cast<void*>(static_cast<char*>(page) + 16));
  EXPECT_EQ(SymbolizeStack(trace), std::vector<std::string>{expected});
  munmap(page, 4096);
}

// Set by CaptureHere and read by the test after it, so the expected line number follows when the
// code moves.
int gCaptureLine = 0;
__attribute__((noinline)) TStackTrace CaptureHere() {
  // Names the line directly below, so the capture call must stay there.
  gCaptureLine = __LINE__ + 1;
  TStackTrace trace = CaptureCurrentStack();
  // Leaves work to do after the call. Otherwise the compiler could turn it into a tail call, and
  // CaptureHere would have no frame in the trace.
  asm volatile("" ::: "memory");
  return trace;
}

TEST(StackTraceTest, TheCurrentStackStartsAtItsCallerWithNameAndLine) {
  const TStackTrace trace = CaptureHere();
  ASSERT_GE(trace.mCount, 2);
  EXPECT_FALSE(trace.mStartsAtFault);
  const std::vector<std::string> lines = SymbolizeStack(trace);
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(trace.mCount));
  EXPECT_NE(lines[0].find(": (anonymous namespace)::CaptureHere() +"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("(tests/base/CrashHandlingTests.cpp, line " + std::to_string(gCaptureLine) + ")"),
            std::string::npos)
      << lines[0];
  EXPECT_NE(lines[1].find("TheCurrentStackStartsAtItsCallerWithNameAndLine"), std::string::npos) << lines[1];
}

// ---- the filter

std::string ReadDescriptor(int descriptor) {
  std::string text;
  // The writes left the file offset at the end. The file no longer has a name, so it is read back
  // through the same descriptor.
  lseek(descriptor, 0, SEEK_SET);
  char buffer[4096];
  // Stops at end of file and also on a read error, in which case the text so far is returned.
  for (ssize_t read = 0; (read = ::read(descriptor, buffer, sizeof(buffer))) > 0;) {
    text.append(buffer, static_cast<std::size_t>(read));
  }
  return text;
}

// A crash may come from inside the allocator, holding its lock: the log entry and its trace
// are formatted into fixed buffers and allocate nothing.
TEST(CrashFilterTest, TheCrashLogEntryAllocatesNothing) {
  char path[] = "/tmp/lumbo-crash-log-XXXXXX";
  const int descriptor = mkstemp(path);
  ASSERT_GE(descriptor, 0);
  // The open descriptor keeps the file alive until close, so nothing is left in /tmp even if the
  // test ends early.
  unlink(path);
  const int previous = SetCrashLogDescriptor(descriptor);
  ucontext_t context;
  // Stands in for the context of a fault: it describes this very function, so the logged trace has
  // TestBody in it without a real signal.
  getcontext(&context);
  int64_t allocations = 0;
  {
    const AllocationTrap::TScopedRealtimeThread realtime;
    const int64_t before = AllocationTrap::ThreadAllocationCount();
    CrashExceptionFilter({SIGSEGV, nullptr, &context});
    // The difference is taken inside the block, before ReadDescriptor and the string searches
    // allocate on this thread.
    allocations = AllocationTrap::ThreadAllocationCount() - before;
  }
  SetCrashLogDescriptor(previous);
  const std::string written = ReadDescriptor(descriptor);
  close(descriptor);
  EXPECT_EQ(allocations, 0);
  EXPECT_NE(written.find("TheCrashLogEntryAllocatesNothing_Test::TestBody() +"), std::string::npos) << written;
}

TEST(CrashFilterTest, TheFilterLogsTheTraceAndAnswersByTheFlag) {
  for (const bool enabled : {true, false}) {
    SCOPED_TRACE(enabled);
    char path[] = "/tmp/lumbo-crash-log-XXXXXX";
    const int descriptor = mkstemp(path);
    ASSERT_GE(descriptor, 0);
    unlink(path);
    const int previous = SetCrashLogDescriptor(descriptor);
    SetCrashHandlingEnabled(enabled);
    ucontext_t context;
    getcontext(&context);
    const int answer = CrashExceptionFilter({SIGSEGV, nullptr, &context});
    // Both settings are put back before the first assertion on the result, since a failing ASSERT
    // returns at once and would leave them changed for later tests.
    SetCrashHandlingEnabled(true);
    SetCrashLogDescriptor(previous);
    // The flag changes the answer and not the log: the checks below are the same for both runs.
    EXPECT_EQ(answer, enabled ? 1 : 0);

    const std::string written = ReadDescriptor(descriptor);
    close(descriptor);
    // The code is the signal number in hexadecimal: SIGSEGV is 11, which prints as B.
    const std::string head = "\r\nCrashLog: Handling Exception! Code : B\r\nCrashLog: 0x";
    ASSERT_EQ(written.substr(0, head.size()), head);
    EXPECT_NE(written.find("TheFilterLogsTheTraceAndAnswersByTheFlag_Test::TestBody() +"), std::string::npos)
        << written;
    EXPECT_NE(written.find("(tests/base/CrashHandlingTests.cpp, line "), std::string::npos) << written;
    // The head matched above, so the text has at least two characters and the subtraction cannot
    // wrap.
    EXPECT_EQ(written.substr(written.size() - 2), "\r\n");
  }
}

// ---- crashes of a child process

struct THelperRun {
  // The raw value from waitpid, to be tested with WIFEXITED before WEXITSTATUS means anything. It
  // stays 0 if the helper could not start, which reads like a successful exit; the failure is then
  // reported by ADD_FAILURE.
  int mStatus = 0;
  std::string mOutput;
  // Empty when the helper left no Log.txt, which the tests read as nothing logged.
  std::string mLog;
};

// Runs the helper to its end in one mode, with a configuration folder of its own, and collects
// what it printed and logged. The folder name holds the process id and the mode, so parallel test
// processes do not share one.
THelperRun RunCrashHelper(const std::string& mode) {
  THelperRun run;
  const char* base = std::getenv("TMPDIR");
  const std::filesystem::path folder = std::filesystem::path(base && base[0] == '/' ? base : "/tmp") /
                                       ("lumbo-crash-" + std::to_string(getpid()) + "-" + mode);
  // A run that ended early under the same process id may have left a log here, which would be
  // taken for this one.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);

  std::vector<std::string> environment;
  // Copies the environment without XDG_CONFIG_HOME (16 characters with the equals sign), so that
  // the entry added below is the single one and the log lands in the folder.
  for (char** variable = environ; *variable; ++variable) {
    if (std::strncmp(*variable, "XDG_CONFIG_HOME=", 16) != 0) {
      environment.emplace_back(*variable);
    }
  }
  environment.push_back("XDG_CONFIG_HOME=" + folder.string());
  std::vector<char*> environmentPointers;
  // Pointers are taken once the vector is complete; a later push_back could move the strings and
  // leave them dangling.
  for (std::string& variable : environment) {
    environmentPointers.push_back(variable.data());
  }
  environmentPointers.push_back(nullptr);

  int output[2];
  if (pipe(output) != 0) {
    ADD_FAILURE() << "no pipe";
    return run;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, output[0]);
  std::string program = LUMBO_CRASH_HELPER;
  std::string argument = mode;
  char* arguments[] = {program.data(), argument.data(), nullptr};
  pid_t child = 0;
  const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, arguments, environmentPointers.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its copy of the write end, or the read loop below would never see end of
  // file.
  close(output[1]);
  if (spawned != 0) {
    close(output[0]);
    ADD_FAILURE() << "could not start " << program;
    return run;
  }
  char buffer[4096];
  // Drains the pipe before waiting: a helper that filled it would block, and waitpid would then
  // never return. End of file comes once no process holds the write end, including a child that
  // inherited it from the helper.
  for (ssize_t read = 0; (read = ::read(output[0], buffer, sizeof(buffer))) > 0;) {
    run.mOutput.append(buffer, static_cast<std::size_t>(read));
  }
  close(output[0]);
  waitpid(child, &run.mStatus, 0);

  // Searches all levels, so the tests need not know where below the folder the log is kept.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.path().filename() == "Log.txt") {
      std::ifstream file(entry.path(), std::ios::binary);
      std::ostringstream text;
      text << file.rdbuf();
      run.mLog = text.str();
    }
  }
  std::filesystem::remove_all(folder);
  return run;
}

// The "CrashLog" lines of a log, without the category and line end.
std::vector<std::string> CrashLines(const std::string& log) {
  std::vector<std::string> lines;
  std::istringstream stream(log);
  for (std::string line; std::getline(stream, line);) {
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    // A starts-with test; the prefix is 10 characters long. "CrashLog: Handling Exception! Code :
    // B" becomes "Handling Exception! Code : B".
    if (line.rfind("CrashLog: ", 0) == 0) {
      lines.push_back(line.substr(10));
    }
  }
  return lines;
}

// Gives an empty text if the command cannot be started and ignores its exit status. The caller
// notices through the missing colon in the location.
std::string RunAndRead(const std::string& command) {
  std::string text;
  if (std::FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[1024];
    while (std::fgets(buffer, sizeof(buffer), pipe)) {
      text += buffer;
    }
    pclose(pipe);
  }
  return text;
}

// One symbolised frame: "0x<address>: <name> +<displacement> (<file>, line <line>)".
struct TFrame {
  uintptr_t mAddress = 0;
  std::string mName;
  std::string mSource;  // "<file>, line <line>", empty without
};

TFrame ParseFrame(const std::string& line) {
  TFrame frame;
  const std::size_t colon = line.find(": ");
  // Base 16 accepts the 0x prefix, and the conversion stops at the colon.
  frame.mAddress = std::strtoull(line.c_str(), nullptr, 16);
  const std::size_t plus = line.rfind(" +", line.find(" (") == std::string::npos ? std::string::npos : line.rfind(" ("));
  frame.mName = line.substr(colon + 2, plus - colon - 2);
  const std::size_t open = line.rfind(" (");
  if (open != std::string::npos && open > plus && line.back() == ')') {
    frame.mSource = line.substr(open + 2, line.size() - open - 3);
  }
  return frame;
}

TEST(CrashHandlingTest, AGuardedCrashIsLoggedWithFramesThatAgreeWithAddr2line) {
  const THelperRun run = RunCrashHelper("guarded");
  // A normal exit shows that the fault was handled; an unhandled one would end the helper by a
  // signal.
  ASSERT_TRUE(WIFEXITED(run.mStatus)) << run.mOutput;
  EXPECT_EQ(WEXITSTATUS(run.mStatus), EXIT_FAILURE);
  // The application's handler got the role; the emergency exit ran the exit callbacks in order.
  EXPECT_NE(run.mOutput.find("fatal handler: GUI\nexit callback 1\nexit callback 2\n"), std::string::npos)
      << run.mOutput;
  EXPECT_EQ(run.mOutput.find("not reached"), std::string::npos);

  const std::vector<std::string> lines = CrashLines(run.mLog);
  ASSERT_GE(lines.size(), 4u) << run.mLog;
  EXPECT_EQ(lines[0], "Handling Exception! Code : B");
  // The entry is a block of its own, after an empty line, as the log writes one.
  const std::size_t entry = run.mLog.find("CrashLog: Handling Exception! Code : B\r\n");
  ASSERT_GE(entry, 2u);
  EXPECT_EQ(run.mLog.substr(entry - 2, 2), "\r\n");
  EXPECT_TRUE(entry == 2 || run.mLog.substr(entry - 4, 2) == "\r\n");

  // The log holds run-time addresses, while addr2line wants those within the file, so the helper
  // prints its load base for the subtraction.
  uintptr_t base = 0;
  ASSERT_EQ(std::sscanf(run.mOutput.c_str(), "module base %lx", &base), 1) << run.mOutput;
  const std::vector<std::string> expectedNames = {"(anonymous namespace)::WriteToNoAccessPage()",
                                                  "(anonymous namespace)::DoGuardedWork()"};
  std::vector<std::string> helperNames;
  int checked = 0;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const TFrame frame = ParseFrame(lines[i]);
    // Frames from other sources, such as the C library's start code, are left out of the
    // comparison.
    if (frame.mSource.find("base/helpers/CrashHelper.cpp") == std::string::npos) {
      continue;
    }
    helperNames.push_back(frame.mName);
    // The faulting instruction is looked up as it is, return addresses one byte back.
    const uintptr_t lookup = frame.mAddress - base - (i == 1 ? 0 : 1);
    char address[32];
    std::snprintf(address, sizeof(address), "0x%lx", static_cast<unsigned long>(lookup));
    std::istringstream answer(RunAndRead(std::string("addr2line -f -C -e '") + LUMBO_CRASH_HELPER + "' " + address));
    std::string function;
    std::string location;
    std::getline(answer, function);
    std::getline(answer, location);
    // addr2line may add a remark such as a discriminator after the line number; cutting at the
    // first space drops it.
    location = location.substr(0, location.find(' '));
    const std::size_t lineAt = location.rfind(':');
    ASSERT_NE(lineAt, std::string::npos) << location;
    const std::string expectedSource =
        std::string(ShortSourcePath(location.substr(0, lineAt).c_str())) + ", line " + location.substr(lineAt + 1);
    EXPECT_EQ(frame.mName, function) << lines[i];
    EXPECT_EQ(frame.mSource, expectedSource) << lines[i];
    ++checked;
  }
  ASSERT_GE(helperNames.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(helperNames.begin(), helperNames.begin() + 2), expectedNames);
  EXPECT_EQ(helperNames.back(), "main");
  // Keeps the test from passing when the loop compared too few frames.
  EXPECT_GE(checked, 3);
}

// The crash log's symbols are those of the module that holds the crash handling: reading them
// opens that module's file and looks for its separate debug file (by its build id), and opens
// none of the other loaded libraries nor their debug files.
TEST(CrashHandlingTest, TheSymbolsAreReadFromTheOwnModuleAlone) {
  const THelperRun run = RunCrashHelper("symbols");
  ASSERT_TRUE(WIFEXITED(run.mStatus)) << run.mOutput;
  EXPECT_EQ(WEXITSTATUS(run.mStatus), 0) << run.mOutput;
  // The line end is part of the searched text, otherwise a count such as 21 would match too.
  EXPECT_NE(run.mOutput.find("symbol files opened 2\n"), std::string::npos) << run.mOutput;
}

TEST(CrashHandlingTest, WithoutAFatalExceptionHandlerTheGuardedCrashEndsTheProcess) {
  const THelperRun run = RunCrashHelper("no-handler");
  ASSERT_TRUE(WIFEXITED(run.mStatus));
  EXPECT_EQ(WEXITSTATUS(run.mStatus), EXIT_FAILURE);
  EXPECT_NE(run.mOutput.find("exit callback 1\nexit callback 2\n"), std::string::npos) << run.mOutput;
  EXPECT_FALSE(CrashLines(run.mLog).empty());
}

TEST(CrashHandlingTest, AHandlerThatReturnsEndsOnlyTheGuardedPath) {
  const THelperRun run = RunCrashHelper("returning");
  ASSERT_TRUE(WIFEXITED(run.mStatus)) << run.mOutput;
  EXPECT_EQ(WEXITSTATUS(run.mStatus), 0);
  // One search over both lines also checks that the helper went on directly after the handler
  // returned.
  EXPECT_NE(run.mOutput.find("fatal handler returns\nfirst 0 second 1\n"), std::string::npos) << run.mOutput;
}

TEST(LoadInitialisersTest, TheUnloadEndsTheChildrenThatTheLibraryStarted) {
  const THelperRun run = RunCrashHelper("unload");
  ASSERT_TRUE(WIFEXITED(run.mStatus)) << run.mOutput;
  EXPECT_EQ(WEXITSTATUS(run.mStatus), 0) << run.mOutput;
  EXPECT_NE(run.mOutput.find("unloaded\nchild ended\n"), std::string::npos) << run.mOutput;
}

TEST(CrashHandlingTest, WithCrashHandlingOffTheTraceIsLoggedAndTheFaultPassesOn) {
  const THelperRun run = RunCrashHelper("handling-off");
  // The earlier handler (the system's, or a sanitizer's) ends the process its own way.
  EXPECT_TRUE(WIFSIGNALED(run.mStatus) || (WIFEXITED(run.mStatus) && WEXITSTATUS(run.mStatus) != 0));
  // The fault leaves by the earlier handler, so neither the application's handler nor the
  // emergency exit with its callbacks may have run.
  EXPECT_EQ(run.mOutput.find("fatal handler"), std::string::npos) << run.mOutput;
  EXPECT_EQ(run.mOutput.find("exit callback"), std::string::npos) << run.mOutput;
  const std::vector<std::string> lines = CrashLines(run.mLog);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Handling Exception! Code : B");
  EXPECT_NE(lines[1].find("WriteToNoAccessPage()"), std::string::npos) << lines[1];
}

TEST(CrashHandlingTest, AFaultOutsideAGuardedPathPassesOnUntouched) {
  const THelperRun run = RunCrashHelper("unguarded");
  EXPECT_TRUE(WIFSIGNALED(run.mStatus) || (WIFEXITED(run.mStatus) && WEXITSTATUS(run.mStatus) != 0));
  EXPECT_EQ(run.mOutput.find("fatal handler"), std::string::npos) << run.mOutput;
  // The empty crash log is what tells this case from the one with handling switched off, which
  // ends in the same way but logs first.
  EXPECT_TRUE(CrashLines(run.mLog).empty()) << run.mLog;
}

TEST(CrashHandlingTest, AStackOverflowOnAGuardedPathIsCaughtOnTheAlternateStack) {
  const THelperRun run = RunCrashHelper("overflow");
  // With the normal stack used up, a handler running on it could not start and the system would
  // kill the helper by a signal, so a normal exit is itself part of the proof.
  ASSERT_TRUE(WIFEXITED(run.mStatus)) << run.mOutput;
  EXPECT_NE(run.mOutput.find("fatal handler: GUI\n"), std::string::npos) << run.mOutput;
  const std::vector<std::string> lines = CrashLines(run.mLog);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_NE(lines[1].find("Recurse(int)"), std::string::npos) << lines[1];
}

}  // namespace
