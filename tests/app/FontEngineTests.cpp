/*
 * Runs the font engine against a small font set-up of its own and checks where the role fonts come
 * from, when they are rebuilt and how custom sizes are cached. The fixture points fontconfig and
 * the resource folder at a test directory, installs a graph port without a display and collects
 * status messages. It leaves no engine behind, so a test first writes the configuration it wants
 * and then calls InitFontEngine, which reads it. Later tests make fonts from descriptions and
 * files, measure and draw text on a memory surface, and clone the settings nodes.
 */
#include "app/graphics/fonts/FontEngine.h"
#include "app/graphics/fonts/FontResolution.h"
#include "app/graphics/fonts/FontSettings.h"
#include "app/graphics/fonts/FreetypeFont.h"
#include "app/graphics/port/GraphPortPrefs.h"
#include "base/desktop/StatusMessages.h"
#include "base/folders/KnownFolders.h"
#include "base/text/ReadableException.h"
#include "document/DocumentClassRegistry.h"
#include "document/ForwardingObserver.h"

#include "tests/app/AppTestSupport.h"
#include "tests/app/FakeGraphPort.h"
#include "tests/app/SurfaceTestSupport.h"
#include "tests/base/EnvironmentSupport.h"
#include "tests/base/ThreadSystemFixture.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// The DejaVu fonts have to be installed here: SetUp copies DejaVuSans.ttf from this folder, and
// copy_file throws when it is missing.
const std::string kEngineDejaVuFolder = "/usr/share/fonts/truetype/dejavu/";

std::string EngineUtf8(const TString& text) { return text.ToStdString(TString::kEncodingUtf8); }

class FontEngineTest : public AppFrameworkTest {
protected:
  void SetUp() override {
    AppFrameworkTest::SetUp();
    StartWindowing();
    mFolder = SettingsFolder() + "engine/";
    mResources = mFolder + "resources/";
    std::filesystem::create_directories(mFolder + "cache");
    std::filesystem::create_directories(mResources + "Skin/Fonts");
    // Gives the skin a font file of its own. Font file names in the tests, such as
    // Fonts/DejaVuSans.ttf, are relative to the Skin folder.
    std::filesystem::copy_file(kEngineDejaVuFolder + "DejaVuSans.ttf", mResources + "Skin/Fonts/DejaVuSans.ttf");
    // Names the DejaVu folder as the one font directory, so the fonts found do not depend on what
    // else is installed on the machine. The cache goes to the test's folder too.
    WriteTextFile(mFolder + "fonts.conf", "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                                          "<fontconfig><dir>" + kEngineDejaVuFolder + "</dir><cachedir>" + mFolder +
                                              "cache</cachedir></fontconfig>\n");
    // The environment variables stay changed as long as these two objects live, which is until
    // TearDown resets them.
    mConfigFile = std::make_unique<TScopedVariable>("FONTCONFIG_FILE", mFolder + "fonts.conf");
    mResourceFolder = std::make_unique<TScopedVariable>(kResourceDirectoryVariable, mResources);
    ForgetFontConfiguration();
    // The handler gets this fixture as its context, so TearDown has to remove it before the
    // fixture is gone.
    SetStatusHandler(&RecordStatus, this);
    // Each test makes its engine itself, after its own font configuration.
    TSingleton<TFontEngine>::DestroyInstance();
    TFakeGraphPort::Create();
  }
  void TearDown() override {
    // The engine goes first, while the graph port, the status handler and the test's environment
    // are still in place.
    TSingleton<TFontEngine>::DestroyInstance();
    TGraphPort::DestroyInstance();
    SetStatusHandler(nullptr, nullptr);
    ForgetFontConfiguration();
    mResourceFolder.reset();
    mConfigFile.reset();
    AppFrameworkTest::TearDown();
  }

  static void RecordStatus(void* context, const TString& text, int severity) {
    // Stores severity and text as one string, so a test can compare both at once, as in "2 The
    // font file ...".
    static_cast<FontEngineTest*>(context)->mStatus.push_back(std::to_string(severity) + " " + EngineUtf8(text));
  }
  // To be called between InitFontEngine and DestroyInstance; a reference kept beyond that dangles.
  TFontEngine& Engine() { return *TSingleton<TFontEngine>::Instance(); }
  // The cast relies on each role's font being a TFreetypeFont, which gives the tests its face and
  // file path.
  TFreetypeFont& RoleFont(int role) { return static_cast<TFreetypeFont&>(*Engine().Font(role)); }
  std::string UserConfig() const { return SettingsFolder() + "Fonts/Config.xml"; }
  std::string SkinConfig() const { return mResources + "Skin/Fonts/Config.xml"; }

  // A configuration written by an engine of its own, with the role sizes given.
  void WriteConfiguration(const std::string& path, const std::vector<TPointT<int>>& sizes,
                          const char16_t* brokenRoleFile = nullptr) {
    // Letting an engine save its own settings keeps the file in the format that the engine reads,
    // with no XML spelled out here.
    InitFontEngine();
    for (int role = 0; role < kFontRoleCount; ++role) {
      // The sizes repeat over the roles: with three sizes, roles 0 and 3 take the first and role 1
      // the second. A single size therefore serves all the roles.
      Engine().RoleSettings(role).mSize.SetValue(sizes[size_t(role) % sizes.size()]);
    }
    if (brokenRoleFile) {
      Engine().RoleSettings(kFontRoleItalic).mFileName.SetValue(TString(brokenRoleFile));
    }
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    Engine().SaveToXmlFile(TString(path.c_str(), TString::kEncodingUtf8), 0);
    // The writing engine has to go, or the test would go on with it instead of one that loads the
    // file. Its status messages are dropped as well, so that mStatus holds only what the test
    // itself causes.
    TSingleton<TFontEngine>::DestroyInstance();
    mStatus.clear();
  }

  // The folder paths end in a slash, since names are simply appended to them.
  std::string mFolder;
  std::string mResources;
  std::vector<std::string> mStatus;
  std::unique_ptr<TScopedVariable> mConfigFile;
  std::unique_ptr<TScopedVariable> mResourceFolder;
};

TEST_F(FontEngineTest, WithoutAConfigurationTheRolesAreTheSystemsDefaultFonts) {
  // Has to exist before the engine is made, because the message looked for below is logged while
  // the engine starts.
  const TLogRecorder log;
  InitFontEngine();
  EXPECT_FALSE(Engine().IsConfigurationLoaded());
  for (int role = 0; role < kFontRoleCount; ++role) {
    SCOPED_TRACE(EngineUtf8(TString(TFontEngine::RoleName(role))));
    EXPECT_EQ(RoleFont(role).Width(), role == kFontRoleStandardBig ? 12.0f : 11.0f);
    EXPECT_EQ(RoleFont(role).IsBold(), role == kFontRoleBold);
    EXPECT_FALSE(RoleFont(role).IsItalic());
    EXPECT_TRUE(RoleFont(role).MainFace() != nullptr);
  }
  // Other entries may be logged as well, so the whole record is searched for the one text.
  bool named = false;
  for (const auto& [category, text] : log.Recorded()) {
    named = named || EngineUtf8(TString(text.c_str())) == "The font config file '" + SkinConfig() +
                                                              "' does not exist. Using system default fonts...";
  }
  EXPECT_TRUE(named) << "the log names the skin's path that was tried";
  EXPECT_EQ(TGraphPort::Instance()->Font(9), Engine().Font(0)) << "a role out of range is role 0";
  EXPECT_EQ(TGraphPort::Instance()->Font(kFontRoleBold), Engine().Font(kFontRoleBold));
}

TEST_F(FontEngineTest, TheUsersConfigurationWinsOverTheSkinsEvenWhenBroken) {
  WriteConfiguration(SkinConfig(), {{13, 13}});
  InitFontEngine();
  EXPECT_TRUE(Engine().IsConfigurationLoaded());
  EXPECT_EQ(RoleFont(kFontRoleCode).Width(), 13.0f);
  EXPECT_EQ(EngineUtf8(RoleFont(kFontRoleCode).FontFilePath()), "Fonts/DejaVuSans.ttf");
  // Without this the second InitFontEngine would not start from a fresh engine that looks for the
  // user's file.
  TSingleton<TFontEngine>::DestroyInstance();

  std::filesystem::create_directories(SettingsFolder() + "Fonts");
  // The XML breaks off inside an element, so it cannot be parsed. The skin's valid file with size
  // 13 is still there, so the width of 11 at the end shows that the engine goes to the system
  // defaults and not on to the skin.
  WriteTextFile(UserConfig(), "<?xml version=\"1.0\"?>\n<FontEngine><Standard><Size>");
  InitFontEngine();
  EXPECT_FALSE(Engine().IsConfigurationLoaded());
  ASSERT_EQ(mStatus.size(), 1u);
  // Searching backwards from position 0 can match only at the start, so this tests a prefix and
  // leaves the rest of the message open.
  EXPECT_EQ(mStatus[0].rfind("2 Failed to load the font preferences file. Maybe the config file '" + UserConfig() +
                                 "' is broken.",
                             0),
            0u)
      << mStatus[0];
  EXPECT_EQ(RoleFont(kFontRoleCode).Width(), 11.0f) << "the system defaults";
}

TEST_F(FontEngineTest, SomeUiScalesShrinkTheConfiguredSizes) {
  WriteConfiguration(SkinConfig(), {{10, 10}, {12, 12}, {14, 14}});
  InitFontEngine();
  struct TCase {
    int mFactor;
    std::vector<float> mWidths;
  };
  // The sizes 10, 12 and 14 belong to roles 0 to 2. At 125, 175 and 225 they become 10, 11 and 13,
  // so the smallest stays as it is; at 100, 150 and 200 all three are kept.
  for (const TCase& testCase : std::vector<TCase>{{TGraphPort::kScale125, {10, 11, 13}},
                                                  {TGraphPort::kScale175, {10, 11, 13}},
                                                  {TGraphPort::kScale225, {10, 11, 13}},
                                                  {TGraphPort::kScale100, {10, 12, 14}},
                                                  {TGraphPort::kScale150, {10, 12, 14}},
                                                  {TGraphPort::kScale200, {10, 12, 14}}}) {
    SCOPED_TRACE(testCase.mFactor);
    // Holding the old font keeps it alive, so a new font cannot turn up at the same address and
    // pass for the old one.
    const TPtr<TFont> before = Engine().Font(kFontRoleStandard);
    // Puts one sized font into the cache; otherwise the count of zero below would prove nothing.
    Engine().FontWithSize(kFontRoleStandard, {20, 20});
    TGraphPortPrefs::Instance()->mUIScaleFactor.SetValue(testCase.mFactor);
    EXPECT_NE(Engine().Font(kFontRoleStandard), before) << "a new UI scale makes new fonts";
    EXPECT_EQ(Engine().CachedSizeCount(kFontRoleStandard), 0u) << "and forgets the sized ones";
    for (int role = 0; role < 3; ++role) {
      EXPECT_EQ(RoleFont(role).Width(), testCase.mWidths[size_t(role)]) << "role " << role;
    }
  }
}

// Stands for a window's fonts-changed slot: what it measures with when told.
struct TFontsBuiltWatcher {
  // Asks the engine for the font during the call itself. An engine that told its observers before
  // replacing the fonts would hand out the old one here, and the test would see it.
  static void Seen(TFontsBuiltWatcher* watcher, TObservable*, int code) {
    if (code == TObservable::kDidChange) {
      watcher->mFonts.push_back(TSingleton<TFontEngine>::Instance()->Font(kFontRoleStandard));
    }
  }
  std::vector<TPtr<TFont>> mFonts;
};

TEST_F(FontEngineTest, ObserversOfTheBuildsMeasureWithTheNewFonts) {
  InitFontEngine();
  EXPECT_EQ(Engine().FontsBuilt().Value(), 1) << "built once at construction";
  TFontsBuiltWatcher watcher;
  TPtr<TForwardingObserver<TFontsBuiltWatcher>> observer(
      new TForwardingObserver<TFontsBuiltWatcher>(&watcher, &TFontsBuiltWatcher::Seen));
  observer->Observe(Engine().FontsBuilt());
  watcher.mFonts.clear();  // the attach call

  const TPtr<TFont> before = Engine().Font(kFontRoleStandard);
  TGraphPortPrefs::Instance()->mUIScaleFactor.SetValue(TGraphPort::kScale150);
  // One change of the scale gives one notification, not one for each role.
  ASSERT_EQ(watcher.mFonts.size(), 1u);
  EXPECT_NE(watcher.mFonts[0], before) << "told only once the fonts are new";
  EXPECT_EQ(watcher.mFonts[0], Engine().Font(kFontRoleStandard));
  EXPECT_EQ(Engine().FontsBuilt().Value(), 2);
  // Both halves of a change are sent, but the watcher records only at kDidChange, so the pair adds
  // one font.
  TGraphPortPrefs::Instance()->mSystemDpiChanged.Notify(TObservable::kWillChange);
  TGraphPortPrefs::Instance()->mSystemDpiChanged.Notify(TObservable::kDidChange);
  EXPECT_EQ(watcher.mFonts.size(), 2u) << "a DPI change rebuilds too";
  // The engine lives on until TearDown while the watcher is a local, so the observing has to end
  // before the watcher goes.
  observer->StopObserving(Engine().FontsBuilt());
}

TEST_F(FontEngineTest, ThreeSizesAreCachedPerRoleAndTheOneUsedLongestAgoGoes) {
  InitFontEngine();
  // Sizes 8, 9 and 10 fill the cache. The second request for 8 makes 9 the one used longest ago,
  // so 30 pushes out 9 and leaves 8, 10 and 30.
  const TPtr<TFont> small = Engine().FontWithSize(kFontRoleBold, {8, 8});
  const TPtr<TFont> medium = Engine().FontWithSize(kFontRoleBold, {9, 9});
  const TPtr<TFont> large = Engine().FontWithSize(kFontRoleBold, {10, 10});
  EXPECT_EQ(small->Width(), 8.0f);
  EXPECT_EQ(Engine().FontWithSize(kFontRoleBold, {8, 8}), small) << "a hit";
  const TPtr<TFont> huge = Engine().FontWithSize(kFontRoleBold, {30, 30});
  EXPECT_EQ(Engine().CachedSizeCount(kFontRoleBold), 3u);
  EXPECT_EQ(Engine().FontWithSize(kFontRoleBold, {8, 8}), small) << "used lately: kept";
  EXPECT_EQ(Engine().FontWithSize(kFontRoleBold, {10, 10}), large);
  // Comes after the checks of 8 and 10 because a miss adds a font and so drops another one; asked
  // earlier, it would have pushed out a font still to be checked.
  EXPECT_NE(Engine().FontWithSize(kFontRoleBold, {9, 9}), medium) << "used longest ago: dropped and made anew";
  EXPECT_EQ(Engine().CachedSizeCount(kFontRoleStandard), 0u) << "each role has its own cache";
}

TEST_F(FontEngineTest, ARoleWhoseFontFailsTakesRoleZerosFont) {
  WriteConfiguration(SkinConfig(), {{12, 12}}, u"Fonts/Missing.ttf");
  InitFontEngine();
  EXPECT_TRUE(Engine().IsConfigurationLoaded());
  // Comparing the whole list shows that the failure is reported once and that the other roles
  // report nothing.
  EXPECT_EQ(mStatus, std::vector<std::string>{"2 The font file '" + mResources +
                                              "Skin/Fonts/Missing.ttf' does not exist."});
  // The role shares the very font object of role 0, not an equal copy.
  EXPECT_EQ(Engine().Font(kFontRoleItalic), Engine().Font(kFontRoleStandard));
  EXPECT_NE(Engine().Font(kFontRoleBold), Engine().Font(kFontRoleStandard)) << "the others have their own";

  // A custom size of a role whose font is role 0's is made from role 0's file.
  EXPECT_EQ(Engine().FontWithSize(kFontRoleItalic, {7, 7})->Width(), 7.0f);
}

TEST_F(FontEngineTest, DescriptionsAndFilesMakeFontsOnDemand) {
  InitFontEngine();
  TFontDescription description;
  description.mFamilyName = TString(u"DejaVu Sans Mono");
  description.mWidth = description.mHeight = 9.0f;
  description.mItalic = true;
  const TPtr<TFont> described = TGraphPort::Instance()->CreateFontFromDescription(description, false);
  // The family name is read from the loaded face, so it shows which font was really found and not
  // just what the description asked for.
  EXPECT_STREQ(static_cast<TFreetypeFont&>(*described).MainFace()->family_name, "DejaVu Sans Mono");
  EXPECT_TRUE(described->IsItalic());
  const TPtr<TFont> file = TGraphPort::Instance()->CreateFontFromFile(TString(u"Fonts/DejaVuSans.ttf"), {15, 15},
                                                                      true, false);
  EXPECT_EQ(file->Height(), 15.0f);
  // A file asked for directly has no fallback: the failure is thrown to the caller, unlike that of
  // a role, which takes role 0's font.
  EXPECT_THROW(TGraphPort::Instance()->CreateFontFromFile(TString(u"Fonts/None.ttf"), {15, 15}, true, false),
               TReadableException);
}

TEST_F(FontEngineTest, SurfacesMeasureAndDrawInTheRoleFontsOfTheGraphPort) {
  const TPtr<TMemoryTestSurface> surface = TMemoryTestSurface::Make(120, 30);
  surface->Fill(TColor(255, 255, 255));
  const TString text(u"Role text");
  EXPECT_EQ(surface->TextWidth(text, kFontRoleBold), 0) << "no engine, no font";
  InitFontEngine();
  // An uneven ratio, so that the surface and the font are compared under scaling and not just at
  // one to one.
  surface->SetScaleRatio({12, 8});
  EXPECT_EQ(surface->TextWidth(text, kFontRoleBold), Engine().Font(kFontRoleBold)->TextWidth(*surface, text));
  EXPECT_GT(surface->TextWidth(text, kFontRoleBold), surface->TextWidth(text, kFontRoleStandard)) << "bold is wider";
  EXPECT_EQ(surface->FontHeight(kFontRoleStandard), Engine().Font(0)->LineHeight(*surface));
  // A line break counts as a new line of full height, so two lines measure twice the font height;
  // the break itself has no width.
  EXPECT_EQ(surface->TextHeight(TString(u"a\nb"), kFontRoleStandard), 2 * surface->FontHeight(kFontRoleStandard));
  EXPECT_EQ(surface->CharWidth(u'\n', kFontRoleStandard), 0);

  surface->SetScaleRatio({1, 1});
  // With alignment 2 the given x is where the text ends, so the ink has to lie to the left of 100.
  surface->DrawAlignedText({100, 5}, text, TColor(0, 0, 0), 2, kFontRoleStandard);
  // Both start values lie outside the 120 columns, so the first inked pixel replaces them. The
  // scan then widens the range to the leftmost and rightmost pixel that differ from the white
  // ground.
  int right = -1;
  int left = 1000;
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 120; ++x) {
      if (surface->GetPixelAt({x, y}) != TColor(255, 255, 255)) {
        right = std::max(right, x);
        left = std::min(left, x);
      }
    }
  }
  EXPECT_LT(right, 100) << "the text ends at the position";
  // Allows one pixel beyond the measured width on the left.
  EXPECT_GE(left, 100 - surface->TextWidth(text, kFontRoleStandard) - 1);
}

}  // namespace

TEST_F(FontEngineTest, TheFontNodesCloneOnceRegistered) {
  TFontFileSettings file;
  file.mFileName.SetValue(TString(u"Fonts/Other.ttf"));
  // Width and height differ, so a clone that mixed them up would be noticed.
  file.mSize.SetValue({13, 14});
  TFontSettings family;
  family.mFamilyName.SetValue(TString(u"DejaVu Sans"));
  family.mBold.SetValue(true);
  // The windowing start-up registered them.
  EXPECT_TRUE(IsDocumentClassRegistered(TString(u"TFontFileSettings")));
  EXPECT_TRUE(IsDocumentClassRegistered(TString(u"TFontSettings")));
  const TPtr<TDocumentNode> fileCopy = file.Clone();
  // Clone returns the base node type; the cast shows that the copy has the class of the original.
  // The assertion after it ends the test before a null pointer could be used.
  const auto* clonedFile = dynamic_cast<const TFontFileSettings*>(fileCopy.Get());
  ASSERT_NE(clonedFile, nullptr);
  EXPECT_EQ(clonedFile->mFileName.Value(), TString(u"Fonts/Other.ttf"));
  EXPECT_EQ(clonedFile->mSize.Value(), TPointT<int>(13, 14));
  const TPtr<TDocumentNode> familyCopy = family.Clone();
  const auto* clonedFamily = dynamic_cast<const TFontSettings*>(familyCopy.Get());
  ASSERT_NE(clonedFamily, nullptr);
  EXPECT_EQ(clonedFamily->mFamilyName.Value(), TString(u"DejaVu Sans"));
  EXPECT_TRUE(clonedFamily->mBold.Value());
}
