#include "app/graphics/port/ColorDialog.h"
#include "base/text/String.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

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
    ASSERT_EQ(colour.has_value(), c.mParses);
    if (c.mParses) {
      EXPECT_EQ(*colour, c.mColour);
    }
  }
}

TEST(ColorDialogTest, WithoutADisplayTheStartColourComesBack) {
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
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
