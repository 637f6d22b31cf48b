#pragma once

// xmllint as the outside judge of written files: a file the program writes must be one that
// another XML reader accepts.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

// Runs "xmllint <arguments...>" and gives its exit status, -1 when it could not be run. Its
// standard output goes to `output` when one is given, else it is dropped with the errors.
inline int RunXmllint(const std::vector<std::string>& arguments, std::string* output) {
  int pipeEnds[2] = {-1, -1};
  if (output && ::pipe(pipeEnds) != 0) {
    return -1;
  }
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>("xmllint"));
  for (const std::string& argument : arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (output) {
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, "xmllint", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (output) {
    ::close(pipeEnds[1]);
    char buffer[4096];
    for (ssize_t count; (count = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
      output->append(buffer, static_cast<std::size_t>(count));
    }
    ::close(pipeEnds[0]);
  }
  int status = 0;
  if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
    return -1;
  }
  return WEXITSTATUS(status);
}

// The exit status of "xmllint <arguments...>" with its output dropped; -1 when it could not be
// run.
inline int XmllintExitStatus(const std::vector<std::string>& arguments) {
  return RunXmllint(arguments, nullptr);
}

// The standard output of "xmllint <arguments...>"; empty when it could not be run.
inline std::string XmllintOutput(const std::vector<std::string>& arguments) {
  std::string output;
  RunXmllint(arguments, &output);
  return output;
}

// "xmllint --noout" accepts the file.
inline void ExpectXmllintAccepts(const std::string& path) {
  EXPECT_EQ(XmllintExitStatus({"--noout", path}), 0) << "xmllint refuses " << path;
}
