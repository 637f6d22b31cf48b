#pragma once

// An X server of the test's own: Xvfb on the first free display number (it reports the number
// through -displayfd), without a window manager, stopped with the object. Tests that need a
// display start one and skip only when none can be started:
//
//   TXvfbServer server;
//   if (!server.Start()) GTEST_SKIP() << server.Failure();
//   Display* display = XOpenDisplay(server.DisplayName().c_str());
//
// A test program that dies without its destructors (an X error's exit, a sanitizer's abort)
// takes its servers along: each is ended at exit, and dies with the thread that started it
// when that is the program's main thread, so no Xvfb outlives the test and holds its output.
//
// or started at once with a screen of that size and depth, some extensions switched off, and
// $DISPLAY pointing at it while the object lives:
//
//   TXvfbServer server(640, 480, 16, {"MIT-SHM"});
//   if (!server.IsRunning()) GTEST_SKIP() << server.Failure();

#include "tests/base/EnvironmentSupport.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

class TXvfbServer {
public:
  TXvfbServer() = default;
  // The extensions listed are switched off on the server ("MIT-SHM").
  TXvfbServer(int width, int height, int depth, const std::vector<std::string>& disabledExtensions = {}) {
    std::vector<std::string> arguments = {"-noreset"};
    for (const std::string& extension : disabledExtensions) {
      arguments.push_back("-extension");
      arguments.push_back(extension);
    }
    if (Start(std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(depth), arguments)) {
      mDisplayVariable = std::make_unique<TScopedVariable>("DISPLAY", mDisplayName);
    }
  }
  ~TXvfbServer() {
    mDisplayVariable.reset();
    Stop();
  }
  TXvfbServer(const TXvfbServer&) = delete;
  TXvfbServer& operator=(const TXvfbServer&) = delete;

  // screen: Xvfb's -screen 0 argument ("1280x1024x24").
  bool Start(const std::string& screen = "1280x1024x24", const std::vector<std::string>& extraArguments = {}) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
      mFailure = "no pipe";
      return false;
    }
    const pid_t parent = ::getpid();
    // The death signal follows the starting thread, not the process: only the main thread's
    // end is the program's.
    const bool fromMainThread = ::syscall(SYS_gettid) == parent;
    const pid_t pid = ::fork();
    if (pid < 0) {
      mFailure = "fork failed";
      ::close(pipeFds[0]);
      ::close(pipeFds[1]);
      return false;
    }
    if (pid == 0) {
      if (fromMainThread && (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || ::getppid() != parent)) {
        ::_exit(126);
      }
      ::close(pipeFds[0]);
      const int devNull = ::open("/dev/null", O_RDWR);
      if (devNull >= 0) {
        ::dup2(devNull, 1);
        ::dup2(devNull, 2);
      }
      // Nothing else of the test's (another pipe a runner reads) stays open in the server.
      if (pipeFds[1] != 3) {
        ::dup2(pipeFds[1], 3);
      }
      ::close_range(4, ~0U, 0);
      const std::string fd = "3";
      std::vector<std::string> arguments = {"Xvfb", "-displayfd", fd, "-screen", "0", screen, "-nolisten", "tcp"};
      arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
      std::vector<char*> argv;
      for (std::string& argument : arguments) {
        argv.push_back(argument.data());
      }
      argv.push_back(nullptr);
      ::execvp("Xvfb", argv.data());
      ::_exit(127);
    }
    ::close(pipeFds[1]);
    mPid = pid;
    Running(pid, true);
    std::string number;
    pollfd waiting{pipeFds[0], POLLIN, 0};
    while (::poll(&waiting, 1, 10000) > 0) {
      char buffer[16];
      const ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
      if (got <= 0) {
        break;
      }
      number.append(buffer, static_cast<size_t>(got));
      if (number.find('\n') != std::string::npos) {
        break;
      }
    }
    ::close(pipeFds[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) {
      number.pop_back();
    }
    if (number.empty()) {
      mFailure = "Xvfb did not start (is it installed?)";
      Stop();
      return false;
    }
    mDisplayName = ":" + number;
    return true;
  }

  void Stop() {
    if (mPid > 0) {
      // Not when the exit already ended it: the number may be another process's by now.
      if (Running(mPid, false)) {
        EndServer(mPid);
      }
      mPid = -1;
    }
  }

  // Runs a command with DISPLAY set to this server; its exit status.
  int Run(const std::string& command) const {
    const std::string line = "DISPLAY=" + mDisplayName + " " + command + " >/dev/null 2>&1";
    return std::system(line.c_str());
  }

  bool IsRunning() const { return !mDisplayName.empty(); }
  const std::string& DisplayName() const { return mDisplayName; }
  const std::string& Failure() const { return mFailure; }

private:
  // Asks the server to end and reaps it. A server has been seen to go on waiting for clients
  // after its terminate signal (a second one ended it): the request is repeated every half
  // second, and a server still running after a few seconds is killed.
  static void EndServer(pid_t pid) {
    ::kill(pid, SIGTERM);
    for (int round = 0; round < 500; ++round) {
      int status = 0;
      if (::waitpid(pid, &status, WNOHANG) != 0) {
        return;
      }
      if (round % 50 == 49) {
        ::kill(pid, round < 249 ? SIGTERM : SIGKILL);
      }
      ::poll(nullptr, 0, 10);
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
  }

  // The servers of the process that are still running, ended by an exit that skips their
  // owners. Whether the server was still listed.
  static bool Running(pid_t pid, bool running) {
    static std::mutex lock;
    static std::vector<pid_t> pids;
    static std::once_flag registered;
    const std::lock_guard<std::mutex> hold(lock);
    const auto listed = std::find(pids.begin(), pids.end(), pid);
    const bool wasListed = listed != pids.end();
    if (running) {
      pids.push_back(pid);
    } else if (wasListed) {
      pids.erase(listed);
    }
    std::call_once(registered, [] {
      std::atexit([] {
        const std::lock_guard<std::mutex> held(lock);
        for (const pid_t left : pids) {
          EndServer(left);
        }
        pids.clear();
      });
    });
    return wasListed;
  }

  pid_t mPid = -1;
  std::string mDisplayName;
  std::string mFailure;
  std::unique_ptr<TScopedVariable> mDisplayVariable;
};
