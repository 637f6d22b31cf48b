/*
 * Starts the GUI toolkit through InitializeGuiToolkit() and checks what exists afterwards:
 * preferences, theme colours, skin, tooltip presenter, grey table and the types that stored
 * presets need. Two factories take a product's place: one makes a skin that notes in gToolkitSeen
 * which singletons it finds, the other makes one whose constructor throws. SetSkinFactory() has to
 * come before the start, because the skin is made during it. The fixture clears the notes before
 * each test and takes the factory and the preferences away after it.
 */
#include "gui/windows/ToolkitStartup.h"

#include "base/globals/GlobalStorage.h"
#include "base/text/ReadableException.h"
#include "document/ClassNames.h"
#include "document/DocumentClassRegistry.h"
#include "document/DocumentList.h"
#include "gui/core/BaseViewsPrefs.h"
#include "gui/core/windows/TooltipPresenter.h"
#include "gui/skin/Skin.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/NodeListPreset.h"
#include "tests/gui/support/SkinColorsTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

namespace {

// The singletons that existed when the test skin was made, in this instance.
struct TToolkitSeen {
  bool mPrefs = false;
  bool mColours = false;
  int mSkins = 0;
};
TToolkitSeen gToolkitSeen;

class TTestProductSkin : public TSkin {
public:
  // Runs in the middle of the start, so the flags show the order of creation, which a look at the
  // singletons after the start could not.
  TTestProductSkin() {
    gToolkitSeen.mPrefs = TBaseViewsPrefs::Instance() != nullptr;
    gToolkitSeen.mColours = TSkinColors::Instance() != nullptr;
    ++gToolkitSeen.mSkins;
  }
};
TSkin* ToolkitCreateTestSkin() { return new TTestProductSkin(); }

class TBrokenSkin : public TSkin {
public:
  // Throws before the object is complete, so the factory has no pointer to return and there is
  // nothing to install.
  TBrokenSkin() { throw TReadableException(TString(u"The skin's textures are gone.")); }
};
TSkin* ToolkitCreateBrokenSkin() { return new TBrokenSkin(); }

// A document that keeps tree states, as the browsers' preferences do.
class TToolkitPresetHolder : public TDocumentNode {
public:
  TToolkitPresetHolder() {
    // mpPresets is already built by its member initialiser when this body runs. Read and write
    // access lets the round trip below both save the list and fill it again.
    AddNodeMember(mpPresets.Get(), TString(u"Presets"), kXmlReadWrite);
    InitTypeName();
  }
  TPtr<TDocumentList<TNodeListPreset>> mpPresets{new TDocumentList<TNodeListPreset>()};
};

class ToolkitStartupTest : public SkinColorsTest {
protected:
  void SetUp() override {
    SkinColorsTest::SetUp();
    gToolkitSeen = {};
  }
  void TearDown() override {
    // The factory holds across instances and would otherwise reach the next test, where the start
    // is expected to find none.
    SetSkinFactory(nullptr);
    TBaseViewsPrefs::DestroyInstance();
    SkinColorsTest::TearDown();
  }
};

TEST_F(ToolkitStartupTest, WithoutAFactoryTheSkinIsAPlainSkinAfterThePreferencesAndTheTheme) {
  ASSERT_EQ(SkinFactory(), nullptr);
  EXPECT_EQ(TSkin::Current(), nullptr);
  InitializeGuiToolkit();
  ASSERT_NE(TSkin::Current(), nullptr);
  // typeid compares the exact dynamic type, so a derived skin would fail here, while a
  // dynamic_cast to TSkin would let it through.
  EXPECT_EQ(typeid(*TSkin::Current()), typeid(TSkin));
  ASSERT_NE(TBaseViewsPrefs::Instance(), nullptr);
  EXPECT_EQ(TBaseViewsPrefs::Instance()->mColorPickerUserColors.Count(), 32);
  EXPECT_NE(TSkinColors::Instance(), nullptr);
  EXPECT_NE(InstalledTooltipPresenter(), nullptr) << "the mouse routing reaches the tooltip windows";
  InstallTooltipPresenter(nullptr);
}

TEST_F(ToolkitStartupTest, AFactorysSkinIsTheSkinOfThisAndOfLaterInstances) {
  SetSkinFactory(&ToolkitCreateTestSkin);
  InitializeGuiToolkit();
  TSkin* here = TSkin::Current();
  ASSERT_NE(dynamic_cast<TTestProductSkin*>(here), nullptr);
  EXPECT_TRUE(gToolkitSeen.mPrefs);
  EXPECT_TRUE(gToolkitSeen.mColours);
  EXPECT_EQ(gToolkitSeen.mSkins, 1);

  // A second storage acts as another instance. The factory carries over, but skin and preferences
  // are made anew there without a further InitializeGuiToolkit() call, so the skin count goes from
  // 1 to 2.
  const int32_t other = CreateGlobalStorage();
  {
    const TGlobalStorageScope inOther(other);
    TSkin* there = TSkin::Current();
    EXPECT_NE(dynamic_cast<TTestProductSkin*>(there), nullptr);
    EXPECT_NE(there, here);
    EXPECT_NE(TBaseViewsPrefs::Instance(), nullptr);
    EXPECT_EQ(gToolkitSeen.mSkins, 2);
  }
  // Comes after the scope has closed, so the storage is no longer the current one when it goes.
  DestroyGlobalStorage(other);
  EXPECT_EQ(TSkin::Current(), here);
}

TEST_F(ToolkitStartupTest, ASkinThatCannotBeMadeAbortsTheStartAndLeavesNoSkin) {
  SetSkinFactory(&ToolkitCreateBrokenSkin);
  try {
    InitializeGuiToolkit();
    ADD_FAILURE() << "no exception";
  } catch (const TReadableException& exception) {
    EXPECT_EQ(exception.Message(), TString(u"The skin's textures are gone."));
  }
  EXPECT_EQ(TSkin::Current(), nullptr);
  // What came before the skin stays.
  EXPECT_NE(TBaseViewsPrefs::Instance(), nullptr);
  EXPECT_NE(TSkinColors::Instance(), nullptr);
}

TEST_F(ToolkitStartupTest, TheGreyTableIsOneConstantRampOfSixteenGreys) {
  InitializeGuiToolkit();
  const auto& greys = GreyTable();
  // Entry i holds i * 17 in each channel: 7 * 17 = 119 and 15 * 17 = 255, so the ramp ends exactly
  // at white.
  EXPECT_EQ(greys[0].Value(), TColor(0, 0, 0));
  EXPECT_EQ(greys[1].Value(), TColor(17, 17, 17));
  EXPECT_EQ(greys[7].Value(), TColor(119, 119, 119));
  EXPECT_EQ(greys[15].Value(), TColor(255, 255, 255));
  InitializeGuiToolkit();
  EXPECT_EQ(&GreyTable(), &greys);
  EXPECT_EQ(greys[1].Value(), TColor(17, 17, 17));
}

TEST_F(ToolkitStartupTest, StoredNodeListPresetsReadBackByTheirTypeNames) {
  InitializeGuiToolkit();
  const TPtr<TDocumentNode> made = CreateDocumentNodeOfType(TString(u"TNodeListPreset"));
  EXPECT_NE(dynamic_cast<TNodeListPreset*>(made.Get()), nullptr);
  EXPECT_NE(dynamic_cast<TDocumentList<TNodeListPreset>*>(
                CreateDocumentNodeOfType(TString(u"TDocumentList<TNodeListPreset>")).Get()),
            nullptr);

  // The holder belongs to this test, so its name is declared here, before the first constructor
  // runs InitTypeName().
  DeclareClassName(typeid(TToolkitPresetHolder), TString(u"TToolkitPresetHolder"));
  TPtr<TToolkitPresetHolder> holder(new TToolkitPresetHolder());
  holder->mpPresets->AppendNode(new TNodeListPreset(nullptr, TString(u"Drums")));
  std::vector<uint8_t> bytes;
  holder->SaveToXmlMemory(bytes, 0);
  // A second, empty holder reads the bytes, so the preset it ends up with can only come from them.
  TPtr<TToolkitPresetHolder> loaded(new TToolkitPresetHolder());
  loaded->LoadFromXmlMemory(bytes.data(), bytes.size());
  ASSERT_EQ(loaded->mpPresets->Count(), 1);
  EXPECT_EQ(loaded->mpPresets->At(0)->mSelectedNodeName.Value(), TString(u"Drums"));
}

TEST_F(ToolkitStartupTest, ThePluginFlagIsOffUntilTheProductSetsIt) {
  EXPECT_FALSE(RunsAsPlugin());
  SetRunsAsPlugin(true);
  EXPECT_TRUE(RunsAsPlugin());
  SetRunsAsPlugin(false);
}

}  // namespace
