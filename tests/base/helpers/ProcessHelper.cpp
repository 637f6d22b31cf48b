// The other process of the child-process, pipe, shell and dialog tests. The first argument
// names what it does; started under the name of a desktop program ("zenity", "kdialog",
// "xdg-open", "dbus-send", "fake-browser", through a link), it stands in for that program
// instead.
//
//   sleep                       waits until it is killed
//   print-arguments ARG...      writes "<byte count>:<bytes>\n" for each argument
//   print-descriptors           writes the number of each open descriptor, one per line
//   print-signal-state          writes its "SigBlk:" and "SigIgn:" lines of /proc/self/status
//   write-and-exit TEXT         writes the text (no line feed) and ends
//   flood                       writes "x" without end and without a line feed, reads nothing
//   exit-with CODE [TEXT]       writes the text with a line feed and ends with the code
//   launch-and-wait PROGRAM ARG...
//                               starts the program with LaunchChildProcess, writes its process
//                               id with a line feed and waits until it is killed
//   pipe-peer PATH TRIGGER WAIT MESSAGES
//                               opens the process pipe of those names and answers every
//                               message of the test with the next one (see ProcessPipeTests),
//                               then writes "ok" or "failed: <why>" with a line feed
//
// As a desktop program it appends a record of its arguments to $LUMBO_FAKE_RECORD (a line
// with the argument count, then one "<byte count>:<bytes>\n" per argument), writes the n-th
// field of $LUMBO_FAKE_OUTPUT (fields separated by '\x1e', n counting the records before
// its own) and ends with the n-th number of $LUMBO_FAKE_STATUS (comma separated; 0 when
// missing).

#include "base/process/ChildProcess.h"
#include "base/process/ProcessPipe.h"
#include "base/startup/LoadInitialisers.h"
#include "tests/base/ProcessPipeMessages.h"

#include <dirent.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

void WriteAll(const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t written = ::write(1, text.data() + done, text.size() - done);
    if (written <= 0) {
      return;
    }
    done += static_cast<std::size_t>(written);
  }
}

std::string Field(const char* variable, char separator, std::size_t index) {
  const char* value = std::getenv(variable);
  if (!value) {
    return std::string();
  }
  std::stringstream fields(value);
  std::string field;
  for (std::size_t i = 0; std::getline(fields, field, separator); ++i) {
    if (i == index) {
      return field;
    }
  }
  return std::string();
}

std::string Record(int argc, char** argv) {
  std::string record = std::to_string(argc - 1) + "\n";
  for (int i = 1; i < argc; ++i) {
    record += std::to_string(std::strlen(argv[i])) + ":" + argv[i] + "\n";
  }
  return record;
}

// The records that earlier runs left in the record file.
std::size_t CountRecords(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::size_t records = 0;
  std::string countLine;
  while (std::getline(in, countLine)) {
    ++records;
    for (int left = std::atoi(countLine.c_str()); left > 0; --left) {
      std::string length;
      std::getline(in, length, ':');
      in.ignore(static_cast<std::streamsize>(std::strtoul(length.c_str(), nullptr, 10)) + 1);
    }
  }
  return records;
}

int StandInForDesktopProgram(int argc, char** argv) {
  const char* recordPath = std::getenv("LUMBO_FAKE_RECORD");
  std::size_t earlier = 0;
  if (recordPath) {
    earlier = CountRecords(recordPath);
    std::ofstream out(recordPath, std::ios::binary | std::ios::app);
    out << Record(argc, argv);
  }
  WriteAll(Field("LUMBO_FAKE_OUTPUT", '\x1e', earlier));
  return std::atoi(Field("LUMBO_FAKE_STATUS", ',', earlier).c_str());
}

int PrintDescriptors() {
  DIR* folder = ::opendir("/proc/self/fd");
  if (!folder) {
    return 1;
  }
  const int own = ::dirfd(folder);
  std::string text;
  while (const dirent* entry = ::readdir(folder)) {
    if (entry->d_name[0] != '.' && std::atoi(entry->d_name) != own) {
      text += std::string(entry->d_name) + "\n";
    }
  }
  ::closedir(folder);
  WriteAll(text);
  return 0;
}

int PrintSignalState() {
  std::ifstream status("/proc/self/status");
  std::string line;
  std::string text;
  while (std::getline(status, line)) {
    if (line.rfind("SigBlk:", 0) == 0 || line.rfind("SigIgn:", 0) == 0) {
      text += line + "\n";
    }
  }
  WriteAll(text);
  return 0;
}

int LaunchAndWait(int argc, char** argv) {
  TStringDeque arguments;
  for (int i = 3; i < argc; ++i) {
    arguments.push_back(TString(argv[i], TString::kEncodingUtf8));
  }
  const uint32_t child = LaunchChildProcess(TString(argv[2], TString::kEncodingUtf8), arguments);
  WriteAll(std::to_string(child) + "\n");
  for (;;) {
    ::pause();
  }
}

std::string AnswerMessages(const char* path, const char* trigger, const char* wait, int messages) {
  TProcessPipe pipe;
  if (!pipe.Open(TString(path, TString::kEncodingUtf8), TString(trigger, TString::kEncodingUtf8),
                 TString(wait, TString::kEncodingUtf8))) {
    return "failed: the pipe did not open";
  }
  auto* block = static_cast<uint8_t*>(pipe.View());
  const std::size_t size = static_cast<std::size_t>(pipe.Size());
  // The test sends the even messages, this end the odd ones.
  for (int number = 0; number < messages; number += 2) {
    if (!pipe.WaitEvent().Wait(ProcessPipeMessages::kWaitMilliseconds)) {
      return "failed: no message " + std::to_string(number);
    }
    if (!ProcessPipeMessages::Holds(block, size, number)) {
      return "failed: message " + std::to_string(number) + " is wrong";
    }
    ProcessPipeMessages::Write(block, size, number + 1);
    pipe.TriggerEvent().Signal();
  }
  return "ok";
}

int Run(int argc, char** argv) {
  const char* slash = std::strrchr(argv[0], '/');
  const std::string programName = slash ? slash + 1 : argv[0];
  if (programName == "zenity" || programName == "kdialog" || programName == "xdg-open" ||
      programName == "dbus-send" || programName == "fake-browser") {
    return StandInForDesktopProgram(argc, argv);
  }
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "sleep") {
    for (;;) {
      ::pause();
    }
  }
  if (mode == "flood") {
    // Ends with the pipe: once its reader is gone, the write fails (or raises SIGPIPE).
    const std::string block(65536, 'x');
    while (::write(1, block.data(), block.size()) > 0) {
    }
    return 0;
  }
  if (mode == "print-arguments") {
    std::string text;
    for (int i = 2; i < argc; ++i) {
      text += std::to_string(std::strlen(argv[i])) + ":" + argv[i] + "\n";
    }
    WriteAll(text);
    return 0;
  }
  if (mode == "print-descriptors") {
    return PrintDescriptors();
  }
  if (mode == "print-signal-state") {
    return PrintSignalState();
  }
  if (mode == "write-and-exit" && argc > 2) {
    WriteAll(argv[2]);
    return 0;
  }
  if (mode == "exit-with" && argc > 2) {
    if (argc > 3) {
      WriteAll(std::string(argv[3]) + "\n");
    }
    return std::atoi(argv[2]);
  }
  if (mode == "launch-and-wait" && argc > 2) {
    return LaunchAndWait(argc, argv);
  }
  if (mode == "pipe-peer" && argc > 5) {
    WriteAll(AnswerMessages(argv[2], argv[3], argv[4], std::atoi(argv[5])) + "\n");
    return 0;
  }
  std::fprintf(stderr, "process helper: unknown mode '%s'\n", mode.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  RunLoadInitialisers();
  const int result = Run(argc, argv);
  RunUnloadInitialisers();
  return result;
}
