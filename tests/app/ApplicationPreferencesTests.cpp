/*
 * Checks how the preferences are written to and read from Config.xml in the test's settings
 * folder. The values themselves live in the TGraphPortPrefs singleton, which has to exist before
 * TApplicationPreferences is created; the tests change or read that singleton while the
 * preferences object does the saving and loading. Results are checked in three places: the
 * singleton's members, the file through xmllint queries, and the recorded status messages.
 * Creating the preferences is left to each test, so that a test can put a file, or something else,
 * in place before the load.
 */
#include "app/application/ApplicationPreferences.h"

#include "app/graphics/port/GraphPortPrefs.h"
#include "base/text/ReadableException.h"
#include "tests/app/AppTestSupport.h"
#include "tests/document/XmllintSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

class ApplicationPreferencesTest : public AppFrameworkTest {
protected:
  void SetUp() override {
    AppFrameworkTest::SetUp();
    StartWindowing();
  }

  // Call this only once windowing has started: the constructor throws when there are no graph port
  // preferences. The singleton keeps the object, so the reference must not be used after the
  // instance is destroyed.
  static TApplicationPreferences& CreatePreferences() {
    return *TSingleton<TApplicationPreferences>::CreateInstance();
  }
  static TGraphPortPrefs& GraphPrefs() { return *TGraphPortPrefs::Instance(); }

  std::string ConfigPath() const { return SettingsFolder() + "Config.xml"; }
  // The query's answer without xmllint's line end.
  std::string XPath(const std::string& expression) const {
    std::string answer = XmllintOutput({"--xpath", expression, ConfigPath()});
    // Takes off one line end, turning "60\n" into "60". The check for empty comes first because
    // back() on an empty string is undefined.
    if (!answer.empty() && answer.back() == '\n') {
      answer.pop_back();
    }
    return answer;
  }
};

TEST_F(ApplicationPreferencesTest, WithoutAConfigFileTheConstructedValuesApplySilently) {
  TApplicationPreferences& preferences = CreatePreferences();
  EXPECT_EQ(preferences.GraphPortPrefs(), &GraphPrefs());
  // Ties the path the tests build for themselves to the one the application uses; the other tests
  // rely on both naming the same file.
  EXPECT_EQ(TString(ConfigFilePath()), TString(ConfigPath().c_str()));
  preferences.Load();
  EXPECT_EQ(TakeStatusMessages(), std::vector<TRecordedStatus>{});
  // True is the constructed value. A save writes false instead, which the later tests see in the
  // file and after a reload.
  EXPECT_TRUE(GraphPrefs().mApplicationStartsFirstTime.Value());
  EXPECT_FALSE(std::filesystem::exists(ConfigPath())) << "nothing is written before the save";
}

TEST_F(ApplicationPreferencesTest, TheSavedFileHoldsTheGraphPortPreferencesInTheirOrder) {
  TApplicationPreferences& preferences = CreatePreferences();
  // One entry in every list, so that no list is left out as empty.
  GraphPrefs().mRecentFiles.Append(TString(u"/songs/a.xml"));
  GraphPrefs().mRecentLoadedFiles.Append(TString(u"/songs/a.xml"));
  GraphPrefs().mRecentSavedFiles.Append(TString(u"/songs/b.xml"));
  GraphPrefs().mDisabledScriptingTools.Append(TString(u"com.example.Tool"));
  preferences.Save();
  EXPECT_EQ(TakeStatusMessages(), std::vector<TRecordedStatus>{});
  ExpectXmllintAccepts(ConfigPath());

  // The list is in file order, and the loop below compares it by position. A new preference has to
  // be added at its place here, and the count of 24 raised with it.
  const std::vector<std::string> members = {
      "EnableHiDPIDisplay",       "UIScaleFactor",
      "WindowedMode",             "WindowedModePosition",
      "WindowedModeSize",         "WindowedModeIsMaximized",
      "FullScreenMonitorMatchPos", "VisualEffects",
      "EnableExternEditorKeyboardAccess", "ApplyFrameRate",
      "MaxFrameRate",             "ForceUsingSystemWindowDecorations",
      "CompatibilityBlitMode",    "OverrideSystemShortcuts",
      "UseRightSideModifiersAsMappableKeys", "CapsLockKeyWorkaround",
      "ApplyMouseWheelAcceleration", "RecentFiles",
      "RecentLoadedFiles",        "RecentSavedFiles",
      "DisabledScriptingTools",   "WarnAboutUnsavedDocumentChanges",
      "QuitAndSaveBackupOnFatalError", "ApplicationStartsFirstTime",
  };
  // The loop looks only at positions 1 to 24, so an extra element at the end would show up in this
  // count alone. The asterisk matches elements and leaves the group comments out.
  EXPECT_EQ(XPath("count(/ApplicationPreferences/GraphPortPrefs/*)"), "24");
  EXPECT_EQ(XPath("count(/ApplicationPreferences/*)"), "1");
  for (std::size_t i = 0; i < members.size(); ++i) {
    // XPath positions start at 1, hence i + 1: members[0] is compared with the first element.
    EXPECT_EQ(XPath("name(/ApplicationPreferences/GraphPortPrefs/*[" + std::to_string(i + 1) + "])"), members[i]);
  }

  // Each group comment stands before its first member.
  struct TGroupCase {
    const char* mTitle;
    // Counts the member elements in front of the comment, not other comments. "Window Metrics" has
    // 2, which puts it after UIScaleFactor and before WindowedMode.
    int mMembersBefore;
  };
  for (const TGroupCase& group : std::vector<TGroupCase>{{"DPI scaling", 0},
                                                         {"Window Metrics", 2},
                                                         {"Window Performance", 7},
                                                         {"Keyboard Handling", 13},
                                                         {"Mouse Handling", 16},
                                                         {"Application Prefs", 17}}) {
    EXPECT_EQ(XPath(std::string("count(/ApplicationPreferences/GraphPortPrefs/comment()[.='") + group.mTitle +
                    "']/preceding-sibling::*)"),
              std::to_string(group.mMembersBefore))
        << group.mTitle;
  }
  // Also covers a missing "DPI scaling" comment: the query above would then count 0 siblings,
  // which is just what that group expects.
  EXPECT_EQ(XPath("count(/ApplicationPreferences/GraphPortPrefs/comment())"), "6");

  EXPECT_EQ(XPath("string(//GraphPortPrefs/ApplicationStartsFirstTime)"), "false") << "even on the first save";
  EXPECT_EQ(XPath("string(//GraphPortPrefs/UIScaleFactor)"), "Auto");
  EXPECT_EQ(XPath("string(//GraphPortPrefs/WindowedModePosition)"), "-1,-1");
  EXPECT_EQ(XPath("string(//GraphPortPrefs/WindowedModeSize)"), "1824,936");
  EXPECT_EQ(XPath("string(//GraphPortPrefs/MaxFrameRate)"), "60");
  EXPECT_EQ(XPath("string(//GraphPortPrefs/RecentSavedFiles/*[1])"), "/songs/b.xml");
}

TEST_F(ApplicationPreferencesTest, EmptyListsAreLeftOutOfTheFile) {
  CreatePreferences().Save();
  // The 24 members less the four lists, which are empty here: three of recent files and one of
  // disabled scripting tools.
  EXPECT_EQ(XPath("count(/ApplicationPreferences/GraphPortPrefs/*)"), "20");
  EXPECT_EQ(XPath("count(//RecentFiles)"), "0");
}

TEST_F(ApplicationPreferencesTest, SavedValuesComeBackAtTheNextStart) {
  CreatePreferences();
  // Scale, position and frame rate get values other than the constructed Auto, -1,-1 and 60, so a
  // load that did nothing would be noticed.
  GraphPrefs().mUIScaleFactor.SetEnumValue(TGraphPort::kScale137);
  GraphPrefs().mWindowedModePosition.SetValue(TPointT<int>(40, 50));
  GraphPrefs().mMaxFrameRate.SetValue(50);
  GraphPrefs().mApplyFrameRate.SetValue(false);
  // The umlaut and the space show that a path survives the way into the file's encoding and back.
  GraphPrefs().mRecentFiles.Append(TString(u"/songs/ä b.xml"));
  GraphPrefs().mRecentFiles.Append(TString(u"/songs/c.xml"));
  TApplicationPreferences::Instance()->Save();
  // Windowing is ended and started again between save and load, because the values checked below
  // have to come from the file and not from memory.
  ShutDownWindowingAndGraphics();

  StartWindowing();
  CreatePreferences().Load();
  EXPECT_EQ(TakeStatusMessages(), std::vector<TRecordedStatus>{});
  EXPECT_EQ(GraphPrefs().mUIScaleFactor.EnumValue(), TGraphPort::kScale137);
  EXPECT_EQ(GraphPrefs().mWindowedModePosition.Value(), TPointT<int>(40, 50));
  EXPECT_EQ(GraphPrefs().mMaxFrameRate.Value(), 50);
  EXPECT_FALSE(GraphPrefs().mApplyFrameRate.Value());
  // The test never sets this one: the save wrote false, and the load puts it over the constructed
  // true.
  EXPECT_FALSE(GraphPrefs().mApplicationStartsFirstTime.Value());
  // Stops the test here when the count is wrong, since At(0) and At(1) need two entries.
  ASSERT_EQ(GraphPrefs().mRecentFiles.Count(), 2);
  EXPECT_EQ(GraphPrefs().mRecentFiles.At(0)->Value(), TString(u"/songs/ä b.xml"));
  EXPECT_EQ(GraphPrefs().mRecentFiles.At(1)->Value(), TString(u"/songs/c.xml"));
}

// Bad texts in the file leave the values they would have replaced.
TEST_F(ApplicationPreferencesTest, UnreadableValuesKeepTheConstructedOnes) {
  // The XML is well-formed, so the parse succeeds and each text is judged by itself: "1,2,3" has a
  // number too many for a point, and "fast" is no number. VisualEffects comes last to show that
  // reading goes on after the bad values.
  WriteTextFile(ConfigPath(),
                "<?xml version=\"1.0\"?>\n<ApplicationPreferences doc_version=\"0\"><GraphPortPrefs>"
                "<UIScaleFactor>137%</UIScaleFactor><WindowedModePosition>1,2,3</WindowedModePosition>"
                "<WindowedModeSize>wide</WindowedModeSize><MaxFrameRate>fast</MaxFrameRate>"
                "<VisualEffects>false</VisualEffects></GraphPortPrefs></ApplicationPreferences>\n");
  CreatePreferences().Load();
  EXPECT_EQ(TakeStatusMessages(), std::vector<TRecordedStatus>{});
  EXPECT_EQ(GraphPrefs().mUIScaleFactor.EnumValue(), TGraphPort::kScaleAuto);
  EXPECT_EQ(GraphPrefs().mWindowedModePosition.Value(), TPointT<int>(-1, -1));
  EXPECT_EQ(GraphPrefs().mWindowedModeSize.Value(), TPointT<int>(1824, 936));
  EXPECT_EQ(GraphPrefs().mMaxFrameRate.Value(), 60);
  EXPECT_FALSE(GraphPrefs().mVisualEffects.Value()) << "the readable value was read";
}

TEST_F(ApplicationPreferencesTest, ADamagedFileIsAnErrorAndTheStartGoesOnWithConstructedValues) {
  // The text breaks off inside a closing tag, after a complete value of 30. The 60 expected below
  // shows that nothing is taken from a file that fails to parse.
  WriteTextFile(ConfigPath(), "<ApplicationPreferences><GraphPortPrefs><MaxFrameRate>30</MaxFr");
  CreatePreferences().Load();
  EXPECT_EQ(TakeStatusMessages(),
            (std::vector<TRecordedStatus>{{"Failed to parse the XML file '" + ConfigPath() + "' (Premature end of data in tag GraphPortPrefs line 1)!", 2}}));
  EXPECT_EQ(GraphPrefs().mMaxFrameRate.Value(), 60);
  TApplicationPreferences::Instance()->Save();
  EXPECT_EQ(XPath("string(//GraphPortPrefs/MaxFrameRate)"), "60") << "written anew";
}

TEST_F(ApplicationPreferencesTest, AFileThatCannotBeWrittenIsAWarning) {
  // A folder in the file's place: no process, whatever its rights, can write the file.
  std::filesystem::create_directory(ConfigPath());
  TApplicationPreferences& preferences = CreatePreferences();
  preferences.Load();
  EXPECT_EQ(TakeStatusMessages(), std::vector<TRecordedStatus>{}) << "a folder is no preferences file";
  preferences.Save();
  // The file layer reports the refused open itself; the preferences add the writer's failure as
  // a warning.
  const std::vector<TRecordedStatus> messages = TakeStatusMessages();
  // Guards back(), which must not be called on an empty vector.
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(), (TRecordedStatus{"Failed to write the XML file '" + ConfigPath() + "'!", 1}));
}

TEST_F(ApplicationPreferencesTest, ThePreferencesNeedTheGraphPortPreferences) {
  // Takes away what SetUp provided. The constructor must then throw, and the failed creation must
  // leave no instance behind in the singleton.
  TSingleton<TGraphPortPrefs>::DestroyInstance();
  EXPECT_THROW(CreatePreferences(), TReadableException);
  EXPECT_EQ(TApplicationPreferences::Instance(), nullptr);
}

}  // namespace
