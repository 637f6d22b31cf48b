#include "base/core/Ptr.h"
#include "base/process/ChildProcess.h"
#include "tests/base/ProcessTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <atomic>
#include <string>
#include <thread>

using namespace ProcessTestSupport;

namespace {

TPtr<TRedirectedProcessImpl> StartCat() {
  return TPtr<TRedirectedProcessImpl>(new TRedirectedProcessImpl(TString(u"/bin/cat"), TStringDeque()));
}

// Runs the call on a thread of its own and answers once that thread sleeps in it.
class TBlockedCall {
public:
  template <typename TCallable>
  explicit TBlockedCall(TCallable call)
      : mThread([this, call] {
          mThreadId = static_cast<pid_t>(::gettid());
          call();
        }) {}
  ~TBlockedCall() {
    if (mThread.joinable()) {
      mThread.join();
    }
  }

  bool WaitUntilItWaits() {
    while (mThreadId.load() == 0) {
      std::this_thread::yield();
    }
    return WaitUntilThreadPolls(mThreadId.load());
  }
  void Join() { mThread.join(); }

private:
  std::atomic<pid_t> mThreadId{0};
  std::thread mThread;
};

}  // namespace

TEST(ChildProcessConcurrencyTest, AChildOutlivesTheThreadThatStartedIt) {
  TPtr<TRedirectedProcessImpl> child;
  std::thread([&child] { child = StartCat(); }).join();
  ASSERT_TRUE(child->IsRunning());
  EXPECT_EQ(child->Write("still here\n", 11, kNoBound), 11);
  EXPECT_EQ(child->ReadLine(kLine, kNoBound), "still here\n");
  child->Terminate(0);
}

TEST(ChildProcessConcurrencyTest, MoreThanAPipeHoldsIsReadBackWhileItIsWritten) {
  TPtr<TRedirectedProcessImpl> cat = StartCat();
  ASSERT_TRUE(cat->IsRunning());
  std::string block(3 * 1048576, '\0');
  for (std::size_t i = 0; i < block.size(); ++i) {
    block[i] = static_cast<char>(i * 7);
  }
  std::string echoed;
  std::thread reader([&] { echoed = cat->Read(static_cast<int>(block.size()), kNoBound); });
  EXPECT_EQ(cat->Write(block.data(), static_cast<int32_t>(block.size()), kNoBound), static_cast<int>(block.size()));
  reader.join();
  EXPECT_TRUE(echoed == block);
  cat->Terminate(0);
}

TEST(ChildProcessConcurrencyTest, TerminateEndsAReadThatWaitsForTheChild) {
  TLogRecorder log;
  TPtr<TRedirectedProcessImpl> cat = StartCat();
  ASSERT_TRUE(cat->IsRunning());
  std::string line = "unset";
  TBlockedCall reader([&] { line = cat->ReadLine(kLine, kNoBound); });
  ASSERT_TRUE(reader.WaitUntilItWaits());
  TWatchedProcess watched(static_cast<pid_t>(cat->ProcessId()));
  cat->Terminate(0);
  reader.Join();
  EXPECT_EQ(line, "");
  EXPECT_TRUE(WasLogged(log, u"Process", u"Child process exited..."));
  EXPECT_TRUE(watched.HasEnded());
  EXPECT_FALSE(cat->IsRunning());
  EXPECT_EQ(cat->ReadLine(kLine, kNoBound), "") << "ended: nothing waits any more";
}

TEST(ChildProcessConcurrencyTest, TerminateEndsAWriteThatWaitsForTheChild) {
  // The helper reads nothing: the pipe fills and the write waits.
  TPtr<TRedirectedProcessImpl> child(new TRedirectedProcessImpl(HelperPath(), Arguments({"sleep"})));
  ASSERT_TRUE(child->IsRunning());
  const std::string block(4 * 1048576, 'w');
  int written = -1;
  TBlockedCall writer([&] { written = child->Write(block.data(), static_cast<int32_t>(block.size()), kNoBound); });
  ASSERT_TRUE(writer.WaitUntilItWaits());
  child->Terminate(0);
  writer.Join();
  EXPECT_GT(written, 0);
  EXPECT_LT(written, static_cast<int>(block.size()));
}
