/*
 * Loads themes written for versions 0 to 12 and checks the colours and bevel amounts that the
 * upgrade leaves behind. Each table row pairs a file's version and elements with the expected
 * results; one parameterised test loads the row and looks up its colours by their current names.
 * The steps are cumulative, so a row's expected values include whatever the later steps do to
 * them. A separate test loads a version 13 theme and expects a refusal.
 */
#include "base/text/ReadableException.h"
#include "document/xml/DocumentTranslator.h"
#include "tests/gui/support/SkinColorsTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Walks the groups and their entries and returns the value of the first one whose name equals the
// given text. The names are the current ones, so a row expects Slider even where its file wrote
// Fader.
TColor ColorNamed(TSkinColors& colours, const std::string& element) {
  for (int group = 0; group < TSkinColors::kGroupCount; ++group) {
    for (int index = 0; index < TSkinColors::GroupSize(group); ++index) {
      // Converting to std::string makes this a comparison of text rather than of pointers.
      if (TString(TSkinColors::ColorName(group, index, 0)).ToStdString(TString::kEncodingUtf8) == element) {
        return colours.ColorAt(group, index).Value();
      }
    }
  }
  // ADD_FAILURE also works in a function that returns a value, which the fatal ASSERT macros do
  // not. It lets a misspelt name in a row fail the test rather than slip through.
  ADD_FAILURE() << "no colour " << element;
  // This only lets the caller carry on: the test has already failed, whatever the comparison with
  // a default colour gives.
  return {};
}

// A version 0 theme: every value a property, most of them inside group properties inside one
// property of the whole theme.
const char* const kPropertyLayoutTheme =
    "<Property name=\"mpSkinColors\">"
    "<Property name=\"mMain\">"
    "<Property name=\"MainBack\">10,20,30</Property>"
    "<Property name=\"Slider\">1,2,3</Property>"
    "<Property name=\"ToolTipText\">11,12,13</Property>"
    "</Property>"
    "<Property name=\"mVuMeter\">"
    "<Property name=\"Peak\">9,9,9</Property>"
    "<Property name=\"Back clipped\">5,5,5</Property>"
    "</Property>"
    "<Property name=\"mPatternSmall\"><Property name=\"center bar back\">77,77,77</Property></Property>"
    "<Property name=\"mEnvelope\"><Property name=\"LoopMarker\">3,4,5</Property></Property>"
    "<Property name=\"mButtonBevalAmount\">1.5</Property>"
    "</Property>";

// The rows fill this by position, so a new field belongs at the end with a default value; anywhere
// else it would shift the rows' values.
struct TUpgradeCase {
  // Ends up in the test's name, so it must be unique and consist of ASCII letters, digits and
  // underscores, as GoogleTest demands.
  const char* mName;
  int mVersion;
  // Elements left out keep their starting value, which can still feed a step: Step3 gives no
  // Main_Back, so 162 is used and Alternate_Main_Back becomes (162 · 251) >> 8 = 158.
  std::string mElements;
  // Only the colours listed here are checked; a row says nothing about the others.
  std::vector<std::pair<std::string, TColor>> mColours;
  // The default suits rows from version 4 on, where the bevels stay at 1.25. Rows from version 2
  // or below have theirs converted to 10^(x − 1), at most 2, and must give both: Step3 turns 2
  // into 10, held to 2, and leaves 1 at 10^0 = 1.
  float mButtonBevel = 1.25f;
  float mBodyBevel = 1.25f;
};

class SkinColorsUpgradeTest : public SkinColorsTest, public ::testing::WithParamInterface<TUpgradeCase> {};

// Loading runs the upgrade as well, so the checks see finished colours. In Step2 the fonts 60 and
// 30 give a factor of 0.5, trunc(255 · 0.5) = 127, and the volume colour's red goes from 189 to
// (189 · 127) >> 8 = 93.
TEST_P(SkinColorsUpgradeTest, OlderThemesRunTheRemainingSteps) {
  const TUpgradeCase& c = GetParam();
  TSkinColors& colours = MakeColors();
  // Ties the table to the current version: a new step fails this line in each row, a reminder to
  // extend the expected values and to raise the version 13 used in the refusal test.
  EXPECT_EQ(CurrentDocumentVersion(TString(u"SkinColors")), 12);
  LoadXml(colours, ThemeXml(c.mVersion, c.mElements));
  for (const auto& [element, colour] : c.mColours) {
    // The checks share one line in a loop, so the element's name is needed to tell which colour
    // failed.
    EXPECT_EQ(ColorNamed(colours, element), colour) << element;
  }
  // Powers such as 10^0.25 are rounded, so the comparison allows the few units in the last place
  // that EXPECT_FLOAT_EQ grants.
  EXPECT_FLOAT_EQ(colours.mButtonBevalAmount.Value(), c.mButtonBevel);
  EXPECT_FLOAT_EQ(colours.mBodyBevalAmount.Value(), c.mBodyBevel);
}

// A file of version v runs the steps after v (a version 0 file all twelve); each case is named
// for the first step it runs. Expected values in the colours' 8-bit fixed point: × f is (channel · trunc(255 f)) >> 8,
// / f the same with 1 / f, Blend(x, y, a) (trunc(256 a) · x + (256 − trunc(256 a)) · y) >> 8.
const TUpgradeCase kUpgradeCases[] = {
    {"PropertyLayout", 0, kPropertyLayoutTheme,
     {{"Main_Back", {10, 20, 30}},
      {"Slider", {1, 2, 3}},
      {"ToolTip_Font", {11, 12, 13}},
      {"Automation_Marker_Pair", {3, 4, 5}},
      {"VuMeter_Back_Clipped", {5, 5, 5}},
      {"VuMeter_Peak", {200, 40, 40}},
      // Blend(Selection_Back (255, 239, 89), Main_Back, 0.5) replaces the file's value.
      {"Pattern_CenterBar_Back", {132, 129, 59}},
      // Main_Back × 0.985 (251).
      {"Alternate_Main_Back", {9, 19, 29}}},
     // 10^(1.5 − 1) is above 2; the default 1.25 becomes 10^0.25.
     2.0f, 1.7782794f},
    {"Step1", 0,
     "<Selected_Button_Font>1,2,3</Selected_Button_Font><Button_Back>100,100,100</Button_Back>"
     "<Selection_Back>200,0,0</Selection_Back><Main_Back>0,0,200</Main_Back><Selection_Font>9,8,7</Selection_Font>",
     {{"Selected_Button_Back", {1, 2, 3}},
      {"Selected_Button_Font", {100, 100, 100}},
      {"Scrollbar", {114, 114, 114}},
      {"Pattern_CenterBar_Back", {100, 0, 100}},
      {"Pattern_CenterBar_Font", {9, 8, 7}},
      {"VuMeter_Peak", {200, 40, 40}}},
     1.7782794f, 1.7782794f},
    {"Step2", 1, "<Pattern_Default_Font>60,60,60</Pattern_Default_Font><Pattern_Highlighted_Font>30,30,30</Pattern_Highlighted_Font>",
     {{"Pattern_Default_Font_Volume", {189, 255, 199}},
      {"Pattern_Highlighted_Font_Volume", {93, 126, 98}},
      {"Pattern_Highlighted_Font_Panning", {116, 116, 74}}},
     1.7782794f, 1.7782794f},
    // Two black fonts are equally bright: the highlighted colours are the default ones / 1.
    {"Step2BlackFonts", 1, "<Pattern_Highlighted_Font>0,0,0</Pattern_Highlighted_Font>",
     {{"Pattern_Highlighted_Font_Volume", {188, 254, 198}}},
     1.7782794f, 1.7782794f},
    {"Step3", 2, "<ButtonBevalAmount>2</ButtonBevalAmount><BodyBevalAmount>1</BodyBevalAmount>",
     {{"Alternate_Main_Back", {158, 158, 158}}},
     2.0f, 1.0f},
    {"Step5LightFont", 4, "<Body_Font>200,200,200</Body_Font><Body_Back>0,0,0</Body_Back>",
     {{"Strong_Body_Font", {248, 248, 248}}, {"Body_Font", {150, 150, 150}}, {"ValueBox_Font_Icons", {57, 57, 57}}}},
    {"Step5DarkFont", 4, "<Body_Font>40,40,40</Body_Font><Body_Back>200,200,200</Body_Back>",
     {{"Strong_Body_Font", {31, 31, 31}}, {"Body_Font", {80, 80, 80}}}},
    // The icons would vanish in the value box's back: they follow its font instead.
    {"Step6IconsLikeTheBack", 5,
     "<Button_Font>228,228,228</Button_Font><ValueBox_Font>100,100,100</ValueBox_Font>",
     {{"ValueBox_Font_Icons", {132, 132, 132}}}},
    {"Step7", 6,
     "<Midi_Mapping_Back>1,1,1</Midi_Mapping_Back><ValueBox_Font>50,60,70</ValueBox_Font>"
     "<Button_Back>100,100,100</Button_Back>",
     {{"Midi_Mapping_Back", {255, 0, 0}},
      {"Button_Highlight_Font", {24, 29, 34}},
      {"Pattern_Mute_State", {50, 60, 70}}}},
    {"Step8LighterFont", 7, "<ValueBox_Font>200,200,200</ValueBox_Font><Button_Back>150,150,150</Button_Back>",
     {{"Button_Highlight_Font", {255, 255, 255}}}},
    {"Step8FarFromTheBack", 7, "<ValueBox_Font>50,60,70</ValueBox_Font>",
     {{"Button_Highlight_Font", {50, 60, 70}}}},
    {"Step9", 8, "<ValueBox_Font>50,60,70</ValueBox_Font><Mute_State>1,1,1</Mute_State>",
     {{"Pattern_Mute_State", {50, 60, 70}},
      {"Automation_Marker_Diamond", {50, 60, 70}},
      {"Pattern_Default_Font_Unused", {81, 81, 81}}}},
    {"Step10", 9,
     "<Pattern_Default_Font>10,20,30</Pattern_Default_Font><Pattern_Highlighted_Font>40,50,60</Pattern_Highlighted_Font>"
     "<Main_Back>100,100,100</Main_Back>",
     {{"Pattern_Default_Font_Other", {10, 20, 30}},
      {"Pattern_Default_Font_DspFx", {10, 20, 30}},
      {"Pattern_Highlighted_Font_Other", {40, 50, 60}},
      {"Pattern_Highlighted_Font_Unused", {55, 60, 65}},
      {"Alternate_Main_Back", {84, 84, 84}},
      {"Alternate_Main_Font", {0, 0, 0}}}},
    {"Step11", 10,
     "<Main_Back>50,50,50</Main_Back><Alternate_Main_Back>200,200,200</Alternate_Main_Back>"
     "<Main_Font>5,6,7</Main_Font><Fader>1,2,3</Fader><Mute_State>4,5,6</Mute_State>"
     "<SliderBar_Back>7,8,9</SliderBar_Back>",
     {{"Alternate_Main_Back", {76, 76, 76}},
      {"Alternate_Main_Font", {5, 6, 7}},
      {"Slider", {1, 2, 3}},
      {"Pattern_Mute_State", {4, 5, 6}},
      {"Scrollbar", {7, 8, 9}}}},
    {"Step12", 11,
     "<Main_Back>50,50,50</Main_Back><Alternate_Main_Back>200,200,200</Alternate_Main_Back>"
     "<Fader>1,2,3</Fader><Mute_State>4,5,6</Mute_State><SliderBar_Back>7,8,9</SliderBar_Back>",
     {{"Alternate_Main_Back", {200, 200, 200}},
      {"Slider", {1, 2, 3}},
      {"Pattern_Mute_State", {4, 5, 6}},
      {"Scrollbar", {7, 8, 9}}}},
    {"Current", 12,
     "<Main_Back>50,50,50</Main_Back><Alternate_Main_Back>200,200,200</Alternate_Main_Back>"
     "<Main_Font>5,6,7</Main_Font><Fader>1,2,3</Fader><Mute_State>4,5,6</Mute_State>",
     {{"Alternate_Main_Back", {200, 200, 200}},
      {"Alternate_Main_Font", {0, 0, 0}},
      {"Slider", {120, 235, 254}},
      {"Pattern_Mute_State", {0, 0, 0}}}},
};

// Naming the tests after their rows keeps them stable when rows are inserted; the default would be
// the row's index.
INSTANTIATE_TEST_SUITE_P(Versions, SkinColorsUpgradeTest, ::testing::ValuesIn(kUpgradeCases),
                         [](const ::testing::TestParamInfo<TUpgradeCase>& info) { return info.param.mName; });

// 13 is one above the current version, the smallest number that must be refused.
TEST_F(SkinColorsTest, AThemeFromANewerVersionIsRefused) {
  TSkinColors& colours = MakeColors();
  EXPECT_THROW(LoadXml(colours, ThemeXml(13, "<Main_Back>1,1,1</Main_Back>")), TReadableException);
  // The refused file sets this colour to 1,1,1, so finding 162 shows that the load threw before
  // applying its value.
  EXPECT_EQ(colours.mMain_Back.Value(), TColor(162, 162, 162));
}

}  // namespace
