#pragma once

// What a shell command prints on its standard output, without the trailing line break: the
// tests read the command-line audio tools' verdicts on the files the program writes.

#include <array>
#include <cstdio>
#include <string>

inline std::string CommandOutput(const std::string& command) {
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    std::array<char, 256> buffer{};
    while (fgets(buffer.data(), static_cast<int>(buffer.size()), pipe)) {
      output += buffer.data();
    }
    pclose(pipe);
  }
  while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) {
    output.pop_back();
  }
  return output;
}
