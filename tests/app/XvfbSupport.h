#pragma once

// An X server of the test's own: Xvfb on a free display number, started for one test and
// stopped with it, with $DISPLAY pointing at it meanwhile.
//
//   TXvfbServer server(640, 480, 16);            // a 16-bit screen
//   if (!server.IsRunning()) GTEST_SKIP() << server.Failure();
//
// Tests skip only when no Xvfb can be started (CI installs it).

#include "tests/base/EnvironmentSupport.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

extern char** environ;

class TXvfbServer {
public:
  // The extensions listed are switched off on the server ("MIT-SHM").
  TXvfbServer(int width, int height, int depth, std::vector<std::string> disabledExtensions = {}) {
    int fds[2];
    if (::pipe(fds) != 0) {
      mFailure = "no pipe";
      return;
    }
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(depth);
    std::vector<std::string> arguments = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen,
                                          "-nolisten", "tcp", "-noreset"};
    for (const std::string& extension : disabledExtensions) {
      arguments.push_back("-extension");
      arguments.push_back(extension);
    }
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
      argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    // The server keeps no output of ours open (a reader of our output would wait for it).
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawnp(&mPid, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0) {
      ::close(fds[0]);
      mPid = -1;
      mFailure = "Xvfb is not installed";
      return;
    }
    // Xvfb writes the display number once it accepts connections.
    std::string number;
    pollfd wait{fds[0], POLLIN, 0};
    while (::poll(&wait, 1, 10000) > 0) {
      char c = 0;
      if (::read(fds[0], &c, 1) != 1 || c == '\n') {
        break;
      }
      number += c;
    }
    ::close(fds[0]);
    if (number.empty()) {
      mFailure = "Xvfb did not start";
      Stop();
      return;
    }
    mDisplayName = ":" + number;
    mDisplayVariable = std::make_unique<TScopedVariable>("DISPLAY", mDisplayName);
  }

  ~TXvfbServer() {
    mDisplayVariable.reset();
    Stop();
  }

  bool IsRunning() const { return !mDisplayName.empty(); }
  const std::string& Failure() const { return mFailure; }
  const std::string& DisplayName() const { return mDisplayName; }

private:
  void Stop() {
    if (mPid > 0) {
      ::kill(mPid, SIGTERM);
      int status = 0;
      ::waitpid(mPid, &status, 0);
      mPid = -1;
    }
  }

  pid_t mPid = -1;
  std::string mDisplayName;
  std::string mFailure;
  std::unique_ptr<TScopedVariable> mDisplayVariable;
};
