// The plug-in type decorations in front of names: the prefixes and their removal.

#include "model/instrument/AudioPluginTypePrefixes.h"
#include "tests/support/StringPrinting.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The type number is the index into the table, so the order of the entries fixes the numbering
// from 0 to 4.
TEST(AudioPluginTypePrefixesTest, PrefixesNameTheTypes) {
  const char* expected[] = {"AU: ", "VST: ", "VST3: ", "LADSPA: ", "DSSI: "};
  for (int type = 0; type < 5; ++type) {
    EXPECT_EQ(Utf8(AudioPluginTypePrefix(type)), expected[type]);
  }
  // One step past either end of the range gives empty text instead of a failure.
  EXPECT_EQ(Utf8(AudioPluginTypePrefix(5)), "");
  EXPECT_EQ(Utf8(AudioPluginTypePrefix(-1)), "");
}

TEST(AudioPluginTypePrefixesTest, OneLeadingDecorationIsCutWithoutCase) {
  struct TStripCase {
    const char* mName;
    const char* mStripped;
  };
  // A decoration counts at the start of the name, and a space must follow its colon or underscore:
  // "AU:Foo" stays whole. White space before it is skipped, trailing space is kept, and of "VST:
  // VST: Foo" just the first part goes.
  const TStripCase cases[] = {
      {"VST: Foo", "Foo"},
      {"  vst3 alias_ Foo", "Foo"},
      {"AU FX alias: Foo", "Foo"},
      {"Foo", "Foo"},
      {"  ", ""},
      {"VST3: Foo", "Foo"},
      {"\tLADSPA_  Bar Baz ", "Bar Baz "},
      {"dssi fx alias_ X", "X"},
      {"VST: VST: Foo", "VST: Foo"},
      {"VSTi: Foo", "VSTi: Foo"},
      {"My VST: Foo", "My VST: Foo"},
      {"AU:Foo", "AU:Foo"},
      {"VST: ", ""},
  };
  for (const TStripCase& c : cases) {
    SCOPED_TRACE(c.mName);
    EXPECT_EQ(Utf8(StripAudioPluginTypePrefix(TString(c.mName))), c.mStripped);
  }
}

}  // namespace
