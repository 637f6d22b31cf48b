/*
 * Runs an external colour chooser and turns its printed answer into a colour.
 * ChooseColorWithDialog claims the open flag, finds a program, builds its arguments, waits for the
 * child and parses its output. Without a usable answer it returns the start colour. Once claimed,
 * the flag has to be cleared on each way out, or later calls would return at once.
 */
#include "app/graphics/port/ColorDialog.h"

#include "base/process/ChildProcess.h"
#include "base/text/String.h"

#include <sys/wait.h>

#include <atomic>
#include <cstdio>

namespace {

// Set while a dialog runs; taken with an exchange so that a second caller never opens another.
std::atomic<bool> gColorDialogOpen{false};

std::string TrimmedAnswer(const std::string& answer) {
  const size_t first = answer.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) {
    return {};
  }
  const size_t last = answer.find_last_not_of(" \t\r\n");
  return answer.substr(first, last - first + 1);
}

bool IsChannel(int value) { return value >= 0 && value <= 255; }

}  // namespace

TStringDeque ColorDialogProgramArguments(EDialogProgram program, const TColor& colour) {
  char text[48];
  TStringDeque arguments;
  if (program == EDialogProgram::kKdialog) {
    // The mask keeps two hex digits per channel: 256 would print as 00, not as 100.
    std::snprintf(text, sizeof text, "#%02x%02x%02x", colour.mRed & 0xFF, colour.mGreen & 0xFF, colour.mBlue & 0xFF);
    arguments.push_back(TString(u"--getcolor"));
    arguments.push_back(TString(u"--default"));
  } else {
    std::snprintf(text, sizeof text, "--color=rgb(%d,%d,%d)", colour.mRed, colour.mGreen, colour.mBlue);
    arguments.push_back(TString(u"--color-selection"));
  }
  arguments.push_back(TString(text, TString::kEncodingUtf8));
  return arguments;
}

std::optional<TColor> ColorFromDialogAnswer(const std::string& answer) {
  const std::string text = TrimmedAnswer(answer);
  int red = -1;
  int green = -1;
  int blue = -1;
  int consumed = 0;
  if (text.size() == 7 && text[0] == '#') {
    // %n stores the characters read and does not count in sscanf's result. "#12345g" still
    // converts 12, 34 and 5, but consumed is 6, so it is refused.
    if (std::sscanf(text.c_str(), "#%2x%2x%2x%n", &red, &green, &blue, &consumed) == 3 && consumed == 7) {
      return TColor(red, green, blue);
    }
    return std::nullopt;
  }
  double alpha = 0.0;
  // consumed stays 0 when the closing bracket is missing: "rgb(1,2,3" converts three numbers but
  // never reaches %n, so the size comparison below refuses it. Text after the bracket fails there
  // too.
  const bool rgb = std::sscanf(text.c_str(), "rgb(%d,%d,%d)%n", &red, &green, &blue, &consumed) == 3;
  const bool rgba =
      !rgb && std::sscanf(text.c_str(), "rgba(%d,%d,%d,%lf)%n", &red, &green, &blue, &alpha, &consumed) == 4;
  if ((rgb || rgba) && consumed == int(text.size()) && IsChannel(red) && IsChannel(green) && IsChannel(blue)) {
    return TColor(red, green, blue);
  }
  return std::nullopt;
}

TColor ChooseColorWithDialog(const TColor& colour) {
  if (gColorDialogOpen.exchange(true)) {
    return colour;
  }
  const TDialogProgram program = FindDialogProgram();
  if (program.mKind == EDialogProgram::kNone) {
    gColorDialogOpen.store(false);
    return colour;
  }
  std::string output;
  const int status = RunChildProcess(program.mPath, ColorDialogProgramArguments(program.mKind, colour), output);
  gColorDialogOpen.store(false);
  // WEXITSTATUS has a meaning only after WIFEXITED, so the order of these tests matters.
  if (status < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return colour;
  }
  return ColorFromDialogAnswer(output).value_or(colour);
}
