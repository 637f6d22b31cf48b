#pragma once

// An X server of the test's own: Xvfb on the first free display number (it reports the number
// through -displayfd), without a window manager, stopped with the object. Tests that need a
// display start one and skip only when none can be started:
//
//   TXvfbServer server;
//   if (!server.Start()) GTEST_SKIP() << server.Failure();
//   Display* display = XOpenDisplay(server.DisplayName().c_str());
//
// or started at once with a screen of that size and depth, some extensions switched off, and
// $DISPLAY pointing at it while the object lives:
//
//   TXvfbServer server(640, 480, 16, {"MIT-SHM"});
//   if (!server.IsRunning()) GTEST_SKIP() << server.Failure();

#include "tests/base/EnvironmentSupport.h"

#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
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
    const pid_t pid = ::fork();
    if (pid < 0) {
      mFailure = "fork failed";
      ::close(pipeFds[0]);
      ::close(pipeFds[1]);
      return false;
    }
    if (pid == 0) {
      ::close(pipeFds[0]);
      const int devNull = ::open("/dev/null", O_RDWR);
      if (devNull >= 0) {
        ::dup2(devNull, 1);
        ::dup2(devNull, 2);
      }
      const std::string fd = std::to_string(pipeFds[1]);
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
      ::kill(mPid, SIGTERM);
      int status = 0;
      ::waitpid(mPid, &status, 0);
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
  pid_t mPid = -1;
  std::string mDisplayName;
  std::string mFailure;
  std::unique_ptr<TScopedVariable> mDisplayVariable;
};
