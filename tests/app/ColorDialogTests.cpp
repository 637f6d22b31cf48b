/*
 * Checks how a colour is chosen through an external dialog program: the arguments it is started
 * with, how its printed answer is parsed, and what the caller gets when no dialog can open or one
 * is already open. The last test runs a small shell script as the program and steers it through
 * two marker files.
 */
#include "app/graphics/port/ColorDialog.h"
#include "base/text/String.h"
#include "tests/base/EnvironmentSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

// Zenity takes the colour in decimal and kdialog in hexadecimal: 200 is c8, 100 is 64 and 0 is 00,
// hence #c86400.
TEST(ColorDialogTest, ProgramsGetTheStartColour) {
  const TStringDeque zenity = ColorDialogProgramArguments(EDialogProgram::kZenity, TColor(200, 100, 0));
  ASSERT_EQ(zenity.size(), 2u);
  EXPECT_EQ(zenity[0], TString(u"--color-selection"));
  EXPECT_EQ(zenity[1], TString(u"--color=rgb(200,100,0)"));
  const TStringDeque kdialog = ColorDialogProgramArguments(EDialogProgram::kKdialog, TColor(200, 100, 0));
  ASSERT_EQ(kdialog.size(), 3u);
  EXPECT_EQ(kdialog[0], TString(u"--getcolor"));
  EXPECT_EQ(kdialog[1], TString(u"--default"));
  EXPECT_EQ(kdialog[2], TString(u"#c86400"));
}

TEST(ColorDialogTest, AnswersParseOnlyWhenWellFormed) {
  struct TCase {
    const char* mAnswer;
    bool mParses;
    TColor mColour;
  };
  // Surrounding white space, upper or lower case digits and an alpha part are accepted, and the
  // alpha is dropped. A channel above 255 is refused rather than clamped.
  const TCase cases[] = {
      {"rgb(200,100,0)\n", true, {200, 100, 0}},
      {"rgba(1,2,3,0.5)", true, {1, 2, 3}},
      {"#C86400\n", true, {200, 100, 0}},
      {"  #0a0b0c  ", true, {10, 11, 12}},
      {"rgb(300,0,0)", false, {}},
      {"rgb(1,2,3) trailing", false, {}},
      {"#12345", false, {}},
      {"#12345g", false, {}},
      {"", false, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.mAnswer);
    const std::optional<TColor> colour = ColorFromDialogAnswer(c.mAnswer);
    // Has to stop the test on a mismatch, since reading an empty optional below would be
    // undefined.
    ASSERT_EQ(colour.has_value(), c.mParses);
    if (c.mParses) {
      EXPECT_EQ(*colour, c.mColour);
    }
  }
}

TEST(ColorDialogTest, WithoutADisplayTheStartColourComesBack) {
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // Copied before unsetenv(), which may invalidate the pointers. The pointers themselves are later
  // only tested for null, so a variable that was not set stays unset.
  const std::string savedDisplay = display ? display : "";
  const std::string savedWayland = wayland ? wayland : "";
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  EXPECT_EQ(ChooseColorWithDialog(TColor(1, 2, 3)), TColor(1, 2, 3));
  if (display) {
    setenv("DISPLAY", savedDisplay.c_str(), 1);
  }
  if (wayland) {
    setenv("WAYLAND_DISPLAY", savedWayland.c_str(), 1);
  }
}

// A stand-in zenity on a PATH of its own: it notes each start, waits until the test lets it
// answer and then answers a colour.
TEST(ColorDialogTest, AnOpenDialogAnswersASecondCallerWithItsStartColour) {
  const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "color-dialog-program";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::filesystem::path started = folder / "started";
  const std::filesystem::path release = folder / "release";
  {
    // The block closes the script before it is run: Linux refuses to execute a file that is still
    // open for writing.
    std::ofstream script(folder / "zenity");
    // The script sets its own PATH because the one it inherits holds no sleep. Its wait ends after
    // 200 rounds of 0.05 seconds, about 10 seconds, even if it is not released.
    script << "#!/bin/sh\n"
           << "PATH=/usr/bin:/bin\n"
           << "echo x >> '" << started.string() << "'\n"
           << "n=0\n"
           << "while [ ! -e '" << release.string() << "' ] && [ $n -lt 200 ]; do sleep 0.05; n=$((n+1)); done\n"
           << "echo 'rgb(10,20,30)'\n";
  }
  std::filesystem::permissions(folder / "zenity", std::filesystem::perms::owner_all);

  const TScopedVariable path("PATH", folder.string());
  const TScopedVariable display("DISPLAY", ":97");
  const TScopedVariable desktop("XDG_CURRENT_DESKTOP", "GNOME");
  TColor chosen;
  std::thread first([&chosen] { chosen = ChooseColorWithDialog(TColor(200, 100, 0)); });
  // Waits up to 400 times 25 ms, so 10 seconds, for the proof that the first dialog is open.
  for (int i = 0; i < 400 && !std::filesystem::exists(started); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  ASSERT_TRUE(std::filesystem::exists(started)) << "the dialog program did not start";
  EXPECT_EQ(ChooseColorWithDialog(TColor(1, 2, 3)), TColor(1, 2, 3)) << "answered at once while open";
  // The file stays in place, so the dialog opened at the end of the test answers without waiting.
  std::ofstream(release).put('x');
  // Only after the join may chosen be read, as the other thread writes it.
  first.join();
  EXPECT_EQ(chosen, TColor(10, 20, 30));

  // Read before the last call, which starts the script again and adds another line.
  std::ifstream starts(started);
  const std::string lines((std::istreambuf_iterator<char>(starts)), std::istreambuf_iterator<char>());
  EXPECT_EQ(lines, "x\n") << "the second call opened no dialog";
  EXPECT_EQ(ChooseColorWithDialog(TColor(4, 5, 6)), TColor(10, 20, 30)) << "closed again: a new dialog opens";
  std::filesystem::remove_all(folder);
}
