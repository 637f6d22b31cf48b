// The instrument editor's preset choosers: which node each works on, what a load prepares when
// the page has nothing selected, when loading and storing are allowed, and the instrument's
// big chooser with its description and its content-library load.

#include "base/files/Path.h"
#include "document/DocumentClassRegistry.h"
#include "gui/widgets/buttons/Button.h"
#include "model/devices/FilterDeviceFactory.h"
#include "model/instrument/InstrumentGlobalProperties.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/instrument/SampleFilterDeviceChain.h"
#include "model/instrument/SampleSplitMap.h"
#include "model/phrase/InstrumentPhrase.h"
#include "model/phrase/InstrumentPhraseGenerator.h"
#include "model/phrase/InstrumentPhraseScriptDevice.h"
#include "model/modulation/SampleModulationSet.h"
#include "model/prefs/PlayerPrefs.h"
#include "model/song/KorvaneSong.h"
#include "model/song/SongModelClasses.h"
#include "tests/gui/support/ValueWidgetTestSupport.h"
#include "views/instrument/presets/InstrumentPresetChooserViews.h"
#include "views/presets/PresetChooserView.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// The fixture provides a song with one selected instrument that has no samples, effect chains or
// modulation sets. Each test creates the chooser it needs directly, without placing it in a frame,
// and inspects the node and the two permission flags of the inner chooser.
class InstrumentPresetChooserViewsTest : public ValueWidgetTest {
protected:
  void SetUp() override {
    ValueWidgetTest::SetUp();
    mRole = std::make_unique<TScopedThreadRole>(kThreadRoleGui);
    for (const char* name : {"Library", "ArrowDown", "ArrowUp", "Info", "Load", "Save"}) {
      WriteGreyBmp(std::string("Skin/Icons/") + name + ".bmp", 9, 9, [](int x, int y) { return x == y ? 255 : 0; });
    }
    TPlayerPrefs::CreateInstance()->OnCreated();
    RegisterSongModelClasses();
    TFilterDeviceFactory::CreateInstance()->OnCreated();
    mSong = new TKorvaneSong(4);
    const TPtr<TKorvaneInstrument> instrument(new TKorvaneInstrument());
    mSong->Instruments().AppendNode(instrument.Get());
    mSong->SetSelectedInstrumentIndex(0);
    // Whatever a new instrument brings along is removed, so that the tests can count what a load
    // creates from zero.
    Generator().RemoveAllSamples();
    Generator().DeviceChains().Clear();
    Generator().ModulationSets().Clear();
  }
  void TearDown() override {
    // The song is released before the factory, the class registrations and the preferences it was
    // built on, and the pump lets pending GUI work finish in between.
    mSong = nullptr;
    PumpRole(kThreadRoleGui);
    TFilterDeviceFactory::DestroyInstance();
    ReleaseSongModelClasses();
    TPlayerPrefs::DestroyInstance();
    mRole.reset();
    ValueWidgetTest::TearDown();
  }

  TKorvaneInstrument& Instrument() const { return *mSong->SelectedInstrument(); }
  TInstrumentSampleGenerator& Generator() const { return Instrument().SampleGenerator(); }
  // What the chooser runs before it loads a preset.
  static void PrepareLoad(TInstrumentPresetChooserBaseView& view) {
    // A failed assertion here leaves only this helper and not the calling test, so callers check
    // the outcome themselves. No preset is actually loaded: only the preparation runs.
    ASSERT_TRUE(view.Chooser()->mBeforeAction);
    view.Chooser()->mBeforeAction(0, 0, 0);
  }

  std::unique_ptr<TScopedThreadRole> mRole;
  TPtr<TKorvaneSong> mSong;
};

TEST_F(InstrumentPresetChooserViewsTest, ASamplePresetIntoAnEmptyListFirstMakesAndSelectsSampleZero) {
  const TPtr<TSamplePresetChooserView> view = new TSamplePresetChooserView(mSong.Get());
  TPresetDocumentNode* detached = view->Chooser()->PresetNode();
  ASSERT_NE(detached, nullptr);
  EXPECT_EQ(detached->Parent(), nullptr) << "a node of no document lists the kind's presets";
  // Loading is allowed although there is no sample yet, because the preparation will create one.
  // Storing is not, as it needs an existing sample.
  EXPECT_TRUE(view->Chooser()->mSelectionEnabled);
  EXPECT_FALSE(view->Chooser()->mManagementEnabled) << "nothing to store";

  PrepareLoad(*view);
  ASSERT_EQ(Generator().Samples().Count(), 1);
  EXPECT_EQ(mSong->GetSelectedSample(), Generator().Samples().At(0));
  // The chooser must point to the new sample before the load begins, or the preset would go into
  // the detached node and be lost.
  EXPECT_EQ(view->Chooser()->PresetNode(), Generator().Samples().At(0)) << "re-targeted before the load";
  EXPECT_TRUE(view->Chooser()->mManagementEnabled);

  // With samples but none selected, the last one is selected and receives the preset.
  Generator().InsertSample(1);
  // Index -1 clears the selection while both samples stay, so the preparation must choose one and
  // not insert a third.
  Generator().SelectSample(-1);
  PrepareLoad(*view);
  EXPECT_EQ(Generator().Samples().Count(), 2);
  EXPECT_EQ(view->Chooser()->PresetNode(), Generator().Samples().At(1));
}

TEST_F(InstrumentPresetChooserViewsTest, AnAliasSampleRefusesLoadsButStoresItsPreset) {
  Generator().InsertSample(0);
  Generator().SelectSample(0);
  const TPtr<TSamplePresetChooserView> view = new TSamplePresetChooserView(mSong.Get());
  Generator().Samples().At(0)->mIsAlias = true;
  // The flag is set after the chooser was created, so the permissions are worked out again here.
  view->Update();
  EXPECT_FALSE(view->Chooser()->mSelectionEnabled);
  EXPECT_TRUE(view->Chooser()->mManagementEnabled);
}

TEST_F(InstrumentPresetChooserViewsTest, TheFirstChainOrSetMadeByALoadServesEverySample) {
  for (int i = 0; i < 3; ++i) {
    Generator().InsertSample(i);
    // An index of -1 means that the sample uses no chain, and likewise no modulation set on the
    // next line. The samples are detached on purpose so that the later 0 can only come from the
    // preparation.
    Generator().Samples().At(i)->mDeviceChainIndex = -1;
    Generator().Samples().At(i)->mModulationSetIndex = -1;
  }
  const TPtr<TSampleEffectsPresetChooserView> effects = new TSampleEffectsPresetChooserView(mSong.Get());
  const TPtr<TSampleModulationPresetChooserView> modulation = new TSampleModulationPresetChooserView(mSong.Get());
  // With no chain present, the preparation adds the first one and assigns it to all three samples,
  // not just to the selected one. The modulation chooser does the same for its set.
  PrepareLoad(*effects);
  PrepareLoad(*modulation);
  ASSERT_EQ(Generator().DeviceChains().Count(), 1);
  ASSERT_EQ(Generator().ModulationSets().Count(), 1);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Generator().Samples().At(i)->mDeviceChainIndex.Value(), 0) << i;
    EXPECT_EQ(Generator().Samples().At(i)->mModulationSetIndex.Value(), 0) << i;
  }
  EXPECT_EQ(effects->Chooser()->PresetNode(), Generator().DeviceChains().At(0));
  EXPECT_EQ(modulation->Chooser()->PresetNode(), Generator().ModulationSets().At(0));
  EXPECT_TRUE(effects->Chooser()->mManagementEnabled);

  // Chains present and none selected: the chooser hides.
  Generator().SelectDeviceChain(-1);
  Generator().SelectModulationSet(-1);
  effects->Update();
  modulation->Update();
  // It is the view around the inner chooser that gets hidden, so the test asks the parent.
  EXPECT_FALSE(effects->Chooser()->Parent()->IsVisible());
  EXPECT_FALSE(modulation->Chooser()->Parent()->IsVisible());
}

TEST_F(InstrumentPresetChooserViewsTest, APhraseInScriptModeTargetsItsScriptDevice) {
  const TPtr<TInstrumentPhrasePresetChooserView> view = new TInstrumentPhrasePresetChooserView(mSong.Get());
  TInstrumentPhraseGenerator& phrases = Instrument().PhraseGenerator();
  // The phrases are removed one by one from the front, so that the load has to create and select
  // the first one.
  while (phrases.Phrases().Count() > 0) {
    phrases.Phrases().RemoveAt(0);
  }
  view->Update();
  EXPECT_FALSE(view->Chooser()->mManagementEnabled);
  PrepareLoad(*view);
  ASSERT_EQ(phrases.Phrases().Count(), 1);
  TInstrumentPhrase* phrase = phrases.GetSelectedPhrase();
  ASSERT_NE(phrase, nullptr);
  EXPECT_EQ(view->Chooser()->PresetNode(), phrase);
  phrase->mPlaybackMode.SetValue(1);
  // The target changes with the playback mode alone, without a call to Update, and returns to the
  // phrase when the mode is set back to 0.
  EXPECT_EQ(view->Chooser()->PresetNode(), &phrase->ScriptDevice());
  phrase->mPlaybackMode.SetValue(0);
  EXPECT_EQ(view->Chooser()->PresetNode(), phrase);
}

TEST_F(InstrumentPresetChooserViewsTest, TheSplitMapChooserFollowsTheInstrument) {
  const TPtr<TSampleSplitMapPresetChooserView> view = new TSampleSplitMapPresetChooserView(mSong.Get());
  // The split map is part of the sample generator and exists even without samples, so loading and
  // storing are both possible with no preparation.
  EXPECT_EQ(view->Chooser()->PresetNode(), &Generator().SplitMap());
  EXPECT_TRUE(view->Chooser()->mSelectionEnabled);
  EXPECT_TRUE(view->Chooser()->mManagementEnabled);
}

TEST_F(InstrumentPresetChooserViewsTest, TheBigChooserDescribesThePresetAndHandsLibrariesToTheApplication) {
  const TPtr<TBigInstrumentPresetChooserView> big = new TBigInstrumentPresetChooserView(mSong.Get());
  // An instrument never loaded from a preset and not changed since.
  Instrument().ClearPresetModified();
  EXPECT_EQ(big->Chooser()->PresetNode(), &Instrument());
  EXPECT_EQ(big->DescriptionText().ToStdString(TString::kEncodingUtf8), "No preset selected");
  Instrument().MarkPresetModified();
  // Once the instrument counts as modified, the text no longer speaks of a missing preset but of a
  // missing description. Comments then take its place, with the spaces around them trimmed.
  EXPECT_EQ(big->DescriptionText().ToStdString(TString::kEncodingUtf8), "No description available");
  Instrument().GlobalProperties().mComments.Append(TString(u"  A warm pad  "));
  EXPECT_EQ(big->DescriptionText().ToStdString(TString::kEncodingUtf8), "A warm pad");
  EXPECT_EQ(big->TooltipText().ToStdString(TString::kEncodingUtf8), "A warm pad");

  // A content library never loads into the instrument, whatever it holds.
  const std::string path =
      std::filesystem::temp_directory_path() / ("lumbo-chooser-test-" + std::to_string(getpid()) + ".xkvl");
  // The temporary stream is closed at the end of this statement, so the file is complete before it
  // is handed over. Its content is not a valid archive, which would show up if the instrument
  // tried to read it.
  std::ofstream(path) << "not an archive";
  // Clearing the flag first lets the test see whether the load touches it. The description then
  // returns to "No preset selected" although the comment line is still there, so the preset state
  // is considered before the comments.
  Instrument().ClearPresetModified();
  big->LoadFile(TString(path.c_str()));
  PumpRole(kThreadRoleGui);
  EXPECT_FALSE(Instrument().IsPresetModified());
  EXPECT_EQ(Instrument().GlobalProperties().CommentLines().size(), 1u);
  EXPECT_EQ(big->DescriptionText().ToStdString(TString::kEncodingUtf8), "No preset selected");
  std::filesystem::remove(path);
}

}  // namespace
