/*
 * Starts real child processes and checks how they are launched, spoken to through pipes and ended.
 * LaunchChildProcess ties its children to a job whose closing kills them, RunChildProcess collects
 * output and status in one call, and TRedirectedProcessImpl keeps a conversation open through
 * Write, Read and ReadLine. The counterpart is /bin/cat, which echoes, or a helper program whose
 * first argument selects its behaviour. Log lines are compared word for word, so changing a log
 * text breaks tests here.
 */
#include "base/core/Ptr.h"
#include "base/process/ChildProcess.h"
#include "tests/base/ProcessTestSupport.h"
#include "tests/base/ThreadSystemFixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdint>
#include <fstream>
#include <string>

using namespace ProcessTestSupport;

namespace {

std::u16string Utf16(const std::string& text) { return TString(text.c_str(), TString::kEncodingUtf8).Chars(); }

TPtr<TRedirectedProcessImpl> StartHelper(const TStringDeque& arguments) {
  return TPtr<TRedirectedProcessImpl>(new TRedirectedProcessImpl(HelperPath(), arguments));
}

TPtr<TRedirectedProcessImpl> StartCat() {
  return TPtr<TRedirectedProcessImpl>(new TRedirectedProcessImpl(TString(u"/bin/cat"), TStringDeque()));
}

// The read calls this thread made so far.
int64_t ThreadReadCalls() {
  // These counters belong to the calling thread alone, so reads by other threads do not disturb a
  // difference between two calls. Reading this file adds a few calls of its own.
  std::ifstream io("/proc/thread-self/io");
  std::string name;
  int64_t value = 0;
  while (io >> name >> value) {
    if (name == "syscr:") {
      return value;
    }
  }
  return -1;
}

// Everything the child writes until it ends.
std::string ReadToEnd(TRedirectedProcessImpl& process) {
  std::string all;
  // A blank line still carries its line feed, so an empty string means the end here, as the reads
  // have no time limit. A last piece without a line feed is dropped by ReadLine and is absent from
  // the result.
  for (std::string line = process.ReadLine(kLine, kNoBound); !line.empty(); line = process.ReadLine(kLine, kNoBound)) {
    all += line;
  }
  return all;
}

}  // namespace

// ---- command lines

TEST(CommandLineTest, ArgumentsAreQuotedForTheLogLine) {
  struct TCase {
    const char16_t* mArgument;
    const char16_t* mQuoted;
  };
  // Backslashes turn into slashes, a space brings surrounding quotes, and an inner quote becomes
  // an apostrophe, a backslash and the quote. An empty argument stays empty, so the result suits a
  // log and cannot be split back into arguments.
  const TCase cases[] = {
      {u"plain", u"plain"},
      {u"with space", u"\"with space\""},
      {u"back\\slash", u"back/slash"},
      {u"say \"hi\"", u"\"say '\\\"hi'\\\"\""},
      {u"a\"b", u"a'\\\"b"},
      {u"", u""},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(QuoteCommandLineArgument(TString(c.mArgument)), TString(c.mQuoted)) << Utf8(TString(c.mArgument));
  }
  EXPECT_EQ(BuildCommandLine(TString(u"/opt/My Server/server"), Arguments({"-pipe", "C:\\x y"})),
            TString(u"\"/opt/My Server/server\" -pipe \"C:/x y\""));
  EXPECT_EQ(BuildCommandLine(TString(u"/bin/cat"), TStringDeque()), TString(u"/bin/cat"));
}

TEST(CommandLineTest, ProgramsAreFoundOnTheSearchPathButNeverInTheCurrentFolder) {
  TSandbox sandbox;
  sandbox.WriteText("bin/tool", "");
  sandbox.WriteText("bin/data", "");
  sandbox.WriteText("here/tool2", "");
  ::chmod(sandbox.Native("bin/tool").c_str(), 0755);
  ::chmod(sandbox.Native("here/tool2").c_str(), 0755);
  // A folder normally has its execute bits set, so a check of the permission alone would take it
  // for a program.
  sandbox.MakeFolder("bin/folder");
  const std::string current = std::filesystem::current_path().string();
  std::filesystem::current_path(sandbox.Native("here"));
  {
    // The empty entry, which traditionally means the current folder, the dot and the name are all
    // relative and come first. The working folder holds an executable tool2, so using the empty
    // entry or the dot would find it. The slash at the end must not be doubled in the path found.
    TScopedVariable path("PATH", ":.:here:" + sandbox.Native("bin").string() + "/");
    EXPECT_EQ(Utf8(FindExecutableInSearchPath(TString(u"tool"))), sandbox.Native("bin/tool").string());
    EXPECT_TRUE(FindExecutableInSearchPath(TString(u"tool2")).IsEmpty()) << "relative entries are skipped";
    EXPECT_TRUE(FindExecutableInSearchPath(TString(u"data")).IsEmpty()) << "not executable";
    EXPECT_TRUE(FindExecutableInSearchPath(TString(u"folder")).IsEmpty()) << "a folder";
    EXPECT_TRUE(FindExecutableInSearchPath(TString()).IsEmpty());
    EXPECT_EQ(FindExecutableInSearchPath(sandbox.Path("bin/tool")), sandbox.Path("bin/tool"));
    EXPECT_TRUE(FindExecutableInSearchPath(sandbox.Path("bin/data")).IsEmpty());
  }
  std::filesystem::current_path(current);
}

// ---- launching

TEST(LaunchChildProcessTest, APathThatNamesNoFileStartsNothingAndLogsNoLaunch) {
  TLogRecorder log;
  EXPECT_EQ(LaunchChildProcess(TString(u"/nonexistent/server"), Arguments({"a"})), 0u);
  EXPECT_TRUE(log.Recorded().empty());
}

TEST(LaunchChildProcessTest, AFileThatCannotRunLogsTheLaunchAndTheFailure) {
  TSandbox sandbox;
  sandbox.WriteText("notes.txt", "not a program");
  TLogRecorder log;
  EXPECT_EQ(LaunchChildProcess(sandbox.Path("notes.txt"), Arguments({"x y"})), 0u);
  const std::u16string path = Utf16(sandbox.Native("notes.txt").string());
  EXPECT_TRUE(WasLogged(log, u"Process", u"Launching child process: " + path + u" \"x y\""));
  EXPECT_TRUE(WasLogged(log, u"Process", u"CreateProcess failed (Error: 13)"));
}

TEST(LaunchChildProcessTest, TheChildRunsUntilTheJobClosesAndANewJobIsMadeOnTheNextLaunch) {
  const uint32_t first = LaunchChildProcess(HelperPath(), Arguments({"sleep"}));
  ASSERT_NE(first, 0u);
  TWatchedProcess watched(static_cast<pid_t>(first));
  ASSERT_TRUE(watched.IsValid());
  EXPECT_FALSE(watched.HasEnded());

  CloseProcessCleanupJob();
  EXPECT_TRUE(watched.Ends()) << "closing the job kills its children";

  // Closing the job must not leave later launches without one, or this child would outlive the
  // second close.
  const uint32_t second = LaunchChildProcess(HelperPath(), Arguments({"sleep"}));
  ASSERT_NE(second, 0u);
  TWatchedProcess watchedAgain(static_cast<pid_t>(second));
  CloseProcessCleanupJob();
  EXPECT_TRUE(watchedAgain.Ends());
}

TEST(LaunchChildProcessTest, AChildDiesWithItsParentProcess) {
  // The grandchild, orphaned, comes to this process, which can then see how it ended.
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  TPtr<TRedirectedProcessImpl> parent = StartHelper(Arguments({"launch-and-wait", LUMBO_PROCESS_HELPER, "sleep"}));
  ASSERT_TRUE(parent->IsRunning());
  // The helper prints the process number of the child it launched as its first line. stoi stops at
  // the line feed, and throws if the line is empty because the helper has ended.
  const pid_t grandchild = static_cast<pid_t>(std::stoi(parent->ReadLine(kLine, kNoBound)));
  ASSERT_GT(grandchild, 0);
  TWatchedProcess watched(grandchild);
  ASSERT_TRUE(watched.IsValid());
  EXPECT_FALSE(watched.HasEnded());

  // SIGKILL: the parent gets no chance to clean up.
  parent->Terminate(0);
  // This has to be an ASSERT ahead of waitpid, which has no time limit and would hang the test if
  // the grandchild lived on.
  ASSERT_TRUE(watched.Ends());
  int status = 0;
  ASSERT_EQ(::waitpid(grandchild, &status, 0), grandchild);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGKILL);
  ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

TEST(RunChildProcessTest, TheOutputAndTheExitStatusComeBack) {
  std::string output;
  // The status is the raw wait status and needs the macros: on Linux an exit code of 3 is held as
  // 3 * 256 = 768.
  const int status = RunChildProcess(HelperPath(), Arguments({"exit-with", "3", "done"}), output);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  EXPECT_EQ(output, "done\n");
  // The string still holds the text of the first run, so the next check shows that a failed start
  // empties it.
  EXPECT_EQ(RunChildProcess(TString(u"/nonexistent"), TStringDeque(), output), -1);
  EXPECT_EQ(output, "");
}

// ---- redirected children

TEST(RedirectedProcessTest, CatRoundTripsLinesAndBytes) {
  TLogRecorder log;
  TPtr<TRedirectedProcessImpl> cat = StartCat();
  ASSERT_TRUE(cat->IsRunning());
  EXPECT_NE(cat->ProcessId(), 0u);
  EXPECT_TRUE(WasLogged(log, u"Process", u"Launching redirected child process: /bin/cat"));

  EXPECT_EQ(cat->Write("one\ntwo\n", 8, kNoBound), 8);
  // Both lines may arrive in one block, so the first ReadLine has to keep what follows its line
  // feed for the second.
  EXPECT_EQ(cat->ReadLine(kLine, kNoBound), "one\n");
  EXPECT_EQ(cat->ReadLine(kLine, kNoBound), "two\n");

  // Longer than the line buffer: returned whole.
  std::string longLine(700, 'x');
  for (std::size_t i = 0; i < longLine.size(); ++i) {
    longLine[i] = static_cast<char>('a' + i % 26);
  }
  longLine += '\n';
  EXPECT_EQ(cat->Write(longLine.data(), static_cast<int32_t>(longLine.size()), kNoBound), static_cast<int>(longLine.size()));
  EXPECT_EQ(cat->ReadLine(kLine, kNoBound), longLine);

  EXPECT_EQ(cat->Write("abc", 3, kNoBound), 3);
  EXPECT_EQ(cat->Read(2, kNoBound), "ab");
  EXPECT_EQ(cat->Read(1, kNoBound), "c");
  EXPECT_EQ(cat->Read(0, kNoBound), "");

  cat->Terminate(0);
  EXPECT_FALSE(cat->IsRunning());
  EXPECT_EQ(cat->ReadLine(kLine, kNoBound), "");
  EXPECT_EQ(cat->Write("late\n", 5, kNoBound), 0);
}

TEST(RedirectedProcessTest, ALineWithoutEndIsCutAtTheBoundAndTheOutputIsReadInBlocks) {
  TPtr<TRedirectedProcessImpl> child = StartHelper(Arguments({"flood"}));
  ASSERT_TRUE(child->IsRunning());
  const int64_t before = ThreadReadCalls();
  ASSERT_GE(before, 0);
  // The helper sends no line feed, so each call ends at its bound. The loop takes 64 * 4096 =
  // 262144 bytes; reading byte by byte would make as many calls, far above the limit of 1000.
  for (int line = 0; line < 64; ++line) {
    ASSERT_EQ(child->ReadLine(4096, kNoBound), std::string(4096, 'x')) << "line " << line;
  }
  // 256 KiB: a read call per block the pipe held, not one per byte.
  EXPECT_LT(ThreadReadCalls() - before, 1000);
  EXPECT_EQ(child->Read(10, kNoBound), std::string(10, 'x')) << "the rest of the line comes next";
  EXPECT_TRUE(child->IsRunning());
  child->Terminate(0);
}

TEST(RedirectedProcessTest, ReadsAndWritesReturnWhenTheirTimeRunsOutAndEndNothing) {
  TPtr<TRedirectedProcessImpl> cat = StartCat();
  EXPECT_FALSE(cat->WaitForOutput(20));
  EXPECT_EQ(cat->ReadLine(kLine, 20), "");
  ASSERT_EQ(cat->Write("abc", 3, kNoBound), 3);
  // Waiting for the echo first keeps the 20 ms of the next read from running out before cat has
  // answered.
  EXPECT_TRUE(cat->WaitForOutput(kNoBound));
  EXPECT_EQ(cat->ReadLine(kLine, 20), "abc") << "what arrived, without a line feed";
  ASSERT_EQ(cat->Write("def\nghi", 7, kNoBound), 7);
  EXPECT_EQ(cat->ReadLine(kLine, kNoBound), "def\n");
  EXPECT_EQ(cat->Read(5, 20), "ghi");
  EXPECT_TRUE(cat->IsRunning());

  // The helper reads nothing: the pipe fills, and the write gives up once no byte went for 20 ms.
  TPtr<TRedirectedProcessImpl> sleeper = StartHelper(Arguments({"sleep"}));
  // Linux pipes hold 64 KiB by default, so 4 MiB cannot fit, and the result is the part that went
  // in.
  const std::string block(4 * 1048576, 'w');
  const int written = sleeper->Write(block.data(), static_cast<int32_t>(block.size()), 20);
  EXPECT_GT(written, 0);
  EXPECT_LT(written, static_cast<int>(block.size()));
  EXPECT_TRUE(sleeper->IsRunning());
  cat->Terminate(0);
  sleeper->Terminate(0);
}

TEST(RedirectedProcessTest, AChildThatEndsWithoutALineFeedEndsTheReadAndItsBytesAreDropped) {
  TLogRecorder log;
  TPtr<TRedirectedProcessImpl> child = StartHelper(Arguments({"write-and-exit", "abc"}));
  // The helper may already have ended at this point, so IsRunning would depend on timing; a
  // process number shows that it was started.
  ASSERT_TRUE(child->ProcessId() != 0);
  // Here the partial line is thrown away, while a timeout returns it and Read hands out what came
  // before the end.
  EXPECT_EQ(child->ReadLine(kLine, kNoBound), "");
  EXPECT_TRUE(WasLogged(log, u"Process", u"Child process exited..."));
  EXPECT_FALSE(child->IsRunning());
  EXPECT_EQ(child->ReadLine(kLine, kNoBound), "") << "no longer running";
}

TEST(RedirectedProcessTest, ReadStopsWithWhatTheChildWroteBeforeItEnded) {
  TPtr<TRedirectedProcessImpl> child = StartHelper(Arguments({"write-and-exit", "0123456789"}));
  EXPECT_EQ(child->Read(4, kNoBound), "0123");
  EXPECT_EQ(child->Read(100, kNoBound), "456789");
  EXPECT_FALSE(child->IsRunning());
}

TEST(RedirectedProcessTest, WritingToAChildThatEndedFailsWithoutEndingThisProcess) {
  TPtr<TRedirectedProcessImpl> child = StartHelper(Arguments({"exit-with", "0"}));
  // The read returns only when the child's output has closed, so the write below meets a child
  // that has finished rather than racing with it.
  EXPECT_EQ(child->Read(1, kNoBound), "") << "seen to end";
  const std::string block(1048576 * 2, 'p');
  EXPECT_LT(child->Write(block.data(), static_cast<int32_t>(block.size()), kNoBound), static_cast<int>(block.size()));
  sigset_t pending;
  // The default action of SIGPIPE ends the process, so getting here shows that it was not
  // delivered; a blocked one left behind would still be pending.
  sigpending(&pending);
  EXPECT_FALSE(sigismember(&pending, SIGPIPE)) << "the broken pipe's signal was taken back";
}

TEST(RedirectedProcessTest, ArgumentsArriveExactlyAsGiven) {
  const std::vector<std::string> texts = {"with space", "\"quoted\"", "back\\slash", "$(touch /tmp/x)", "*",
                                          "a\nb",       "",           "-e",          "Grüße ♪",       "'"};
  TStringDeque arguments{TString(u"print-arguments")};
  std::string expected;
  for (const std::string& text : texts) {
    arguments.push_back(TString(text.c_str(), TString::kEncodingUtf8));
    // The helper gives each argument its length in bytes, so a line feed inside one cannot pass
    // for a separator. The empty text gives "0:", and "Grüße ♪" gives 11, since ü and ß take two
    // bytes each and ♪ three.
    expected += std::to_string(text.size()) + ":" + text + "\n";
  }
  TPtr<TRedirectedProcessImpl> child = StartHelper(arguments);
  EXPECT_EQ(child->Read(static_cast<int>(expected.size()) + 100, kNoBound), expected);
}

TEST(RedirectedProcessTest, TheChildGetsNoDescriptorOfOurs) {
  const int leaky = ::open("/dev/null", O_RDONLY);  // without close-on-exec
  ASSERT_GE(leaky, 3);
  TPtr<TRedirectedProcessImpl> child = StartHelper(Arguments({"print-descriptors"}));
  EXPECT_EQ(ReadToEnd(*child), "0\n1\n2\n");
  ::close(leaky);
}

TEST(RedirectedProcessTest, TheChildStartsWithDefaultSignalHandling) {
  struct sigaction ignore {};
  struct sigaction previous {};
  // An ignored signal and a blocked one both survive fork and exec unless they are reset. On x86
  // Linux a leak would read 0000000000000800 in SigIgn for SIGUSR2, number 12, and
  // 0000000000000200 in SigBlk for SIGUSR1, number 10.
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGUSR2, &ignore, &previous);
  sigset_t blocked;
  sigset_t previousMask;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &blocked, &previousMask);

  TPtr<TRedirectedProcessImpl> child = StartHelper(Arguments({"print-signal-state"}));
  EXPECT_EQ(ReadToEnd(*child), "SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n");

  pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
  ::sigaction(SIGUSR2, &previous, nullptr);
}

TEST(RedirectedProcessTest, AProgramThatCannotStartGivesAnObjectThatIsNotRunning) {
  TLogRecorder log;
  TPtr<TRedirectedProcessImpl> child(new TRedirectedProcessImpl(TString(u"/nonexistent/server"), TStringDeque()));
  EXPECT_FALSE(child->IsRunning());
  EXPECT_EQ(child->ProcessId(), 0u);
  EXPECT_TRUE(WasLogged(log, u"Process", u"Failed to create process"));
  EXPECT_EQ(child->ReadLine(kLine, kNoBound), "");
  EXPECT_EQ(child->Read(5, kNoBound), "");
  EXPECT_EQ(child->Write("x", 1, kNoBound), 0);
  child->Terminate(100);
}

TEST(RedirectedProcessTest, DestroyingARunningChildEndsIt) {
  // A plain pointer, so that the test chooses when the destructor runs. The process number has to
  // be taken before that.
  TRedirectedProcessImpl* cat = new TRedirectedProcessImpl(TString(u"/bin/cat"), TStringDeque());
  ASSERT_TRUE(cat->IsRunning());
  TWatchedProcess watched(static_cast<pid_t>(cat->ProcessId()));
  ASSERT_TRUE(watched.IsValid());
  delete cat;
  EXPECT_TRUE(watched.HasEnded()) << "terminated and reaped by the destructor";
}
