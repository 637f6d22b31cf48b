// The plug-in and song mixer device factories: what they register with the view and document
// factories (the audio devices come from the player's factory, made as the start-up makes it), a kind's descriptions republished from the host's cache when the
// host reports a change, devices of plug-ins that are not installed (named by kind and
// identifier, passing the signal through unchanged, shown as not found), paths that differ
// from a plug-in path only in case, and the mixer devices' pre and post views.

#include "tests/views/devices/EffectDeviceViewTestSupport.h"

#include "base/folders/KnownFolders.h"
#include "dsp/audio/MeterScales.h"
#include "hosting/cache/AudioPluginCache.h"
#include "hosting/host/AudioPluginHost.h"
#include "hosting/host/AudioPluginHostImpl.h"
#include "hosting/host/AudioPluginHostPrefs.h"
#include "model/devices/AudioPluginDevice.h"
#include "model/devices/SampleMixerDevice.h"
#include "model/modulation/SampleMixerModulationDevice.h"
#include "player/chains/PlayerDspDeviceFactory.h"
#include "player/engine/PlayerModule.h"
#include "player/plugins/AudioPluginPlaceholderDspDevice.h"
#include "tests/base/EnvironmentSupport.h"
#include "tests/player/DspDeviceTestSupport.h"
#include "views/devices/mixer/MixerDeviceViews.h"
#include "views/devices/registry/KorvaneSongMixerDeviceFactory.h"
#include "views/plugins/AudioPluginDeviceFactory.h"
#include "views/plugins/AudioPluginDeviceView.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// A VST backend that finds no plug-in and opens none. What the host knows about VST plug-ins then
// comes from the row the fixture writes into the cache.
class TFactoryTestBackend : public TAudioPluginHostImpl {
public:
  TFactoryTestBackend() : TAudioPluginHostImpl(TAudioPlugin::kVST) {}
  TString PluginNameFromPath(const TString& path, TAudioPluginCache*) override { return path; }
  bool NeedsBridge(const TString&, TAudioPluginCache*, std::vector<TString>*) override { return false; }
  bool PluginExists(const TString&) override { return false; }
  // The empty pointer is what makes opening a plug-in fail, even for the one that the cache
  // describes.
  TPtr<TAudioPlugin> CreateLocalPlugin() override { return TPtr<TAudioPlugin>(); }
  bool IsEnabled() const override { return true; }
  bool ScanPlugins() override { return false; }
};

// Counts the lists the device factory hands its observers under a path.
struct TFactoryTestListLog {
  // The factory's callbacks are plain functions with a context pointer, so the log passes itself
  // as the context.
  static void OnList(void* context, const std::vector<TDeviceDescription>&) {
    ++static_cast<TFactoryTestListLog*>(context)->mLists;
  }
  // An observer is registered with two callbacks; this one has nothing to count.
  static void OnDescription(void*, const TDeviceDescription&) {}
  int mLists = 0;
};

// Builds the chain of factories a plug-in device passes through, from the document's description
// to the audio device and the view. Tests create the plug-in or mixer factory themselves, so they
// can compare the state before and after.
class AudioPluginDeviceFactoryTest : public EffectDeviceViewTest {
protected:
  void SetUp() override {
    EffectDeviceViewTest::SetUp();
    WriteGreyBmp("Skin/Icons/Options.bmp", 9, 9, [](int x, int y) { return (x + y) % 2 ? 255 : 0; });
    char pattern[] = "/tmp/lumbo-plugin-factory-XXXXXX";
    // mkdtemp writes the unique ending into its argument, which is why the pattern is a writable
    // array and not a string literal.
    mFolder = std::string(::mkdtemp(pattern)) + "/";
    // Keeps configuration files looked up through this variable inside the temporary folder, away
    // from those of the user.
    mConfigHome = std::make_unique<TScopedVariable>("XDG_CONFIG_HOME", (mFolder + "config").c_str());
    // Folder paths found earlier may be cached, so they are forgotten once the variable has
    // changed.
    ForgetKnownFolderCaches();
    TFilterDeviceViewFactory::CreateInstance()->OnCreated();
    CreatePlayerDspDeviceFactory();
    TAudioPluginHostPrefs::CreateInstance()->OnCreated();
    SetPluginHostingEnabled(true);
    // The backend is registered before the host is created, so the host finds it when it sets up
    // the VST kind.
    RegisterAudioPluginHostBackend(TAudioPlugin::kVST, [] { return TPtr<TAudioPluginHostImpl>(new TFactoryTestBackend()); });
    TAudioPluginHost::CreateInstance()->OnCreated();
    mRow.mFileName = TString(u"Comp.so");
    mRow.mDocumentIdentifier = TString(u"Acme Comp");
    mRow.mLocalFilePath = TString(u"/plugins/Comp.so");
    // The blanks at both ends are deliberate: they show whether a name is passed on as it is or
    // trimmed.
    mRow.mDisplayName = TString(u"  Acme: Comp ");
    mRow.mShortDisplayName = TString(u"Comp");
    mRow.mFavoriteDisplayName = TString(u"My Comp");
    mRow.mIsFavorite = true;
    mRow.mIsBridged = true;
    // Written straight into the cache, which publishes no description. That happens when
    // UpdateCachedPlugin changes the row and the host reports it.
    TAudioPluginHost::Instance()->PluginCache(TAudioPlugin::kVST)->Insert(mRow);
  }
  void TearDown() override {
    // Views leave their parents before the factories and the host they were made with are
    // destroyed. A view may already have been removed by its test.
    for (const TPtr<TView>& view : mPlaced) {
      if (view->Parent()) {
        view->Parent()->RemoveChild(view.Get());
      }
    }
    mPlaced.clear();
    // Not every test creates the mixer or the plug-in factory, so these calls also run without an
    // instance.
    TKorvaneSongMixerDeviceFactory::DestroyInstance();
    // The mixer strips choose the meter scale of the instance.
    TMixerMeterScaleChoice::DestroyInstance();
    // The plug-in factory listens to the host and therefore goes first; the host in turn goes
    // before its backend and its preferences.
    TAudioPluginDeviceFactory::DestroyInstance();
    TAudioPluginHost::DestroyInstance();
    RegisterAudioPluginHostBackend(TAudioPlugin::kVST, nullptr);
    TAudioPluginHostPrefs::DestroyInstance();
    TPlayerDspDeviceFactory::DestroyInstance();
    TFilterDeviceViewFactory::DestroyInstance();
    // The variable is put back before the caches are forgotten, so the next lookup finds the
    // former folders and not the one deleted below.
    mConfigHome.reset();
    ForgetKnownFolderCaches();
    std::filesystem::remove_all(mFolder);
    EffectDeviceViewTest::TearDown();
  }

  static void CreatePluginFactory() { TAudioPluginDeviceFactory::CreateInstance()->OnCreated(); }
  static TFilterDeviceFactory& Documents() { return *TFilterDeviceFactory::Instance(); }
  static TFilterDeviceViewFactory& Views() { return *TFilterDeviceViewFactory::Instance(); }
  static TPlayerDspDeviceFactory& Audio() { return *TPlayerDspDeviceFactory::Instance(); }
  // The class names in the order of registration. Comparing two such lists shows whether a factory
  // added an audio device.
  static std::vector<std::string> AudioCreatorNames() {
    std::vector<std::string> names;
    for (const TDspDeviceCreatorEntry& entry : Audio().CreatorEntries()) {
      names.push_back(Text(entry.mClassName));
    }
    return names;
  }
  // The user hides the plug-in in its options: the host writes its row and reports the kind.
  void HidePlugin() {
    // Works on a copy, so mRow stays the visible row and can be written back later.
    TAudioPluginInfo hidden = mRow;
    hidden.mIsVisible = false;
    // The row is found by its document identifier, not by its file name. A failed ASSERT leaves
    // this helper only, and the calling test goes on.
    ASSERT_TRUE(TAudioPluginHost::Instance()->UpdateCachedPlugin(EffectDevicePath(TAudioPlugin::kVST),
                                                                 mRow.mDocumentIdentifier, hidden));
  }

  std::string mFolder;
  std::unique_ptr<TScopedVariable> mConfigHome;
  TAudioPluginInfo mRow;
};

TEST_F(AudioPluginDeviceFactoryTest, TheConstructorRegistersTheCreatorsAndPublishesNothing) {
  TFactoryTestListLog log;
  const TDeviceListCallback list{&TFactoryTestListLog::OnList, &log};
  const TDeviceDescriptionCallback description{&TFactoryTestListLog::OnDescription, &log};
  Documents().AddObserver(list, description, TString(u"Audio"));
  // Adding the observer may itself deliver lists, so the count starts after it.
  log.mLists = 0;
  CreatePluginFactory();
  EXPECT_EQ(log.mLists, 0);
  // The cache already holds a row, yet creating the factory publishes nothing from it.
  EXPECT_TRUE(Documents().GetDevices(TString(u"Audio/Effects/VST")).empty());
  ASSERT_FALSE(Views().NamedCreators().empty());
  // The creator registered last is at the back, so this is the one the new factory added.
  EXPECT_EQ(Text(Views().NamedCreators().back().mClassName), "TAudioPluginDevice");
  EXPECT_EQ(Views().FallbackCreatorCount(), 1u);
  // The log is a local variable, so the observer has to go before the test ends.
  Documents().RemoveObserver(list, description, TString(u"Audio"));

  // The view factory's fallback answers none for other devices, a plug-in view for plug-ins.
  EXPECT_EQ(TAudioPluginDeviceFactory::CreatePluginDeviceView(&Device(1)).Get(), nullptr);
  // The audio factory declines a device that is no plug-in with a null pointer as well.
  EXPECT_EQ(Audio().CreateDevice(&Device(1), 0).Get(), nullptr);
}

TEST_F(AudioPluginDeviceFactoryTest, AHostChangeReplacesTheKindsDescriptionsAsAWhole) {
  CreatePluginFactory();
  // The first report from the host after the factory exists, and so the first time the row is
  // published.
  HidePlugin();
  const std::vector<TDeviceDescription> vst = Documents().GetDevices(TString(u"Audio/Effects/VST"));
  ASSERT_EQ(vst.size(), 1u);
  const TDeviceDescription& entry = vst[0];
  EXPECT_EQ(Text(entry.mDevicePath), "Audio/Effects/VST");
  // The device name is the row's document identifier, and the display name below keeps its blanks.
  EXPECT_EQ(Text(entry.mDeviceName), "Acme Comp");
  EXPECT_EQ(Text(entry.mDisplayName), "  Acme: Comp ");
  EXPECT_EQ(Text(entry.mShortDisplayName), "Comp");
  EXPECT_EQ(Text(entry.mFavoriteDisplayName), "My Comp");
  // A hidden plug-in stays in the list and is only marked as hidden.
  EXPECT_EQ(entry.mVisibility, TDeviceDescription::kHidden);
  EXPECT_TRUE(entry.mIsFavorite);
  EXPECT_EQ(entry.mBridged, 1u);
  EXPECT_EQ(Text(entry.mTypeName), "TAudioPluginDevice");
  // The report concerned VST effects, so the lists of the other kind and of the generators stay
  // empty.
  EXPECT_TRUE(Documents().GetDevices(TString(u"Audio/Effects/VST3")).empty());
  EXPECT_TRUE(Documents().GetDevices(TString(u"Audio/Generators/VST")).empty());

  // Shown again: the one description is replaced, not added.
  TAudioPluginInfo shown = mRow;
  ASSERT_TRUE(TAudioPluginHost::Instance()->UpdateCachedPlugin(EffectDevicePath(TAudioPlugin::kVST),
                                                               mRow.mDocumentIdentifier, shown));
  const std::vector<TDeviceDescription> again = Documents().GetDevices(TString(u"Audio/Effects/VST"));
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].mVisibility, TDeviceDescription::kVisible);

  // Only code 3 republishes.
  Documents().RegisterDevices({}, TString(u"Audio/Effects/VST"));
  TAudioPluginHost::Instance()->EffectsChangedObservable(TAudioPlugin::kVST).Notify(2);
  EXPECT_TRUE(Documents().GetDevices(TString(u"Audio/Effects/VST")).empty());
}

TEST_F(AudioPluginDeviceFactoryTest, AMissingPluginIsNamedByKindAndIdPassesTheSignalAndShowsNotFound) {
  CreatePluginFactory();
  // With true as the last argument a device is made although its plug-in cannot be opened. The
  // last call of the next test passes false and gets a null pointer.
  const TPtr<TFilterDevice> made = Documents().CreateDevice(TString(u"Audio/Effects/VST"), TString(u"Gone Verb"), true);
  auto* device = dynamic_cast<TAudioPluginDevice*>(made.Get());
  ASSERT_NE(device, nullptr);
  // No description exists for this identifier, so the name is put together from the kind and the
  // identifier.
  EXPECT_EQ(Text(device->GetDisplayName()), "VST: Gone Verb");
  EXPECT_EQ(Text(device->mPluginShortDisplayName.Value()), "Gone Verb");
  EXPECT_EQ(device->mPluginType.Value(), TAudioPlugin::kVST);
  EXPECT_EQ(Text(device->mPluginIdentifier.Value()), "Gone Verb");
  EXPECT_FALSE(device->HasPluginInstance());

  {
    // The placeholder is made, run and released within this block, all of it in the Audio role.
    const TScopedThreadRole audio(kThreadRoleAudio);
    const TPtr<TDspDevice> placeholder = Audio().CreateDevice(device, 0);
    ASSERT_NE(dynamic_cast<TAudioPluginPlaceholderDspDevice*>(placeholder.Get()), nullptr);
    placeholder->ChangeMaxBlockSize(64);
    TDspDeviceTestBlock block(64);
    for (int i = 0; i < 64; ++i) {
      block.mLeft[static_cast<size_t>(i)] = std::sin(0.3f * static_cast<float>(i)) * 0.7f;
      block.mRight[static_cast<size_t>(i)] = 1.0e-30f * static_cast<float>(i) - 0.25f;
    }
    // The device works in place on the block, so the input is copied before the step.
    const TDspDeviceTestBlock input = block;
    RunDspDeviceChainStep(*placeholder, true, block.mLeft.data(), block.mRight.data(), 64);
    // The vectors are compared for equality, without a tolerance, so even a gain very close to 1
    // would fail.
    EXPECT_EQ(block.mLeft, input.mLeft) << "bit-exact";
    EXPECT_EQ(block.mRight, input.mRight);
  }

  // Added at the end of the chain, so it can be found as the last device of the loaded song.
  Chain().InsertDevice(device, Chain().DeviceCount(), true);
  // The song keeps the device over a save and a load, still without its plug-in.
  std::vector<uint8_t> bytes;
  mSong->SaveToXmlMemory(bytes, 0);
  const TPtr<TKorvaneSong> loaded(new TKorvaneSong(4));
  loaded->LoadFromXmlMemory(bytes.data(), bytes.size());
  TFilterDeviceContainer& loadedChain = loaded->Tracks().At(0)->FilterDevices();
  // The count shows that loading did not drop the device, and it makes the index below valid.
  ASSERT_EQ(loadedChain.DeviceCount(), Chain().DeviceCount());
  auto* reloaded = dynamic_cast<TAudioPluginDevice*>(loadedChain.GetDevice(loadedChain.DeviceCount() - 1));
  ASSERT_NE(reloaded, nullptr);
  EXPECT_EQ(Text(reloaded->GetDisplayName()), "VST: Gone Verb");
  EXPECT_EQ(Text(reloaded->mPluginIdentifier.Value()), "Gone Verb");
  EXPECT_FALSE(reloaded->HasPluginInstance());

  // The view is made for the reloaded device, so the message also holds for a song opened without
  // its plug-in.
  const TPtr<TFilterDeviceView> view = Views().CreateView(reloaded);
  auto* pluginView = dynamic_cast<TAudioPluginDeviceView*>(view.Get());
  ASSERT_NE(pluginView, nullptr);
  ASSERT_NE(pluginView->NotFoundText(), nullptr);
  EXPECT_EQ(Text(pluginView->NotFoundText()->Text()), "Plugin was not found");
  EXPECT_EQ(Text(pluginView->OptionsTooltip()),
            "Change and view compatibility settings for the plugin.\n\nNo plugin loaded.");
}

TEST_F(AudioPluginDeviceFactoryTest, APathThatDiffersOnlyInCaseGivesADeviceOfNoKind) {
  CreatePluginFactory();
  // Publishes the description that the device factory is to find below in spite of the different
  // case.
  HidePlugin();
  // The device factory finds the description ignoring case; the kind search does not.
  const TPtr<TFilterDevice> made = Documents().CreateDevice(TString(u"audio/effects/vst"), TString(u"Acme Comp"), true);
  auto* device = dynamic_cast<TAudioPluginDevice*>(made.Get());
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->mPluginType.Value(), TAudioPlugin::kPluginTypeNone);
  // The bare identifier: without a kind there is no "VST: " in front, and the cached display name
  // is not used either.
  EXPECT_EQ(Text(device->GetDisplayName()), "Acme Comp");
  EXPECT_FALSE(device->HasPluginInstance());
  // The search compares case exactly, and -1 means that no kind has this path. Generator paths
  // lead to a kind as well as effect paths.
  EXPECT_EQ(TAudioPluginDeviceFactory::PluginKindOfPath(TString(u"Audio/Effects/vst")), -1);
  EXPECT_EQ(TAudioPluginDeviceFactory::PluginKindOfPath(TString(u"Audio/Generators/DSSI")), 4);

  const TPtr<TFilterDeviceView> view = Views().CreateView(device);
  auto* pluginView = dynamic_cast<TAudioPluginDeviceView*>(view.Get());
  ASSERT_NE(pluginView, nullptr);
  // Even a device of no kind gets the plug-in view, titled with its display name.
  EXPECT_EQ(Text(pluginView->HeaderTitle()), "Acme Comp");

  // A known kind trims the cached names; the host cannot open the plug-in here, so the
  // document factory reports the failure and makes nothing.
  EXPECT_EQ(Documents().CreateDevice(TString(u"Audio/Effects/VST"), TString(u"Acme Comp"), false).Get(), nullptr);
}

TEST_F(AudioPluginDeviceFactoryTest, TheMixerFactoryRegistersThePreAndPostViewsAndNoAudioDevice) {
  // Taken before the mixer factory exists, so the comparison shows that it registers no audio
  // device.
  const std::vector<std::string> audio = AudioCreatorNames();
  TKorvaneSongMixerDeviceFactory::CreateInstance()->OnCreated();
  EXPECT_EQ(AudioCreatorNames(), audio);
  // The first device of a track's chain is its mixer.
  TFilterDevice* trackMixer = Chain().GetDevice(0);

  // Fatal when no creator is set, because the next line calls it.
  ASSERT_TRUE(Views().PostDeviceViewCreator());
  const TPtr<TView> post = Views().PostDeviceViewCreator()(trackMixer);
  EXPECT_NE(dynamic_cast<TTrackMixerPostDeviceView*>(post.Get()), nullptr);
  const TPtr<TSampleMixerModulationDevice> modulationMixer(new TSampleMixerModulationDevice());
  // A modulation mixer and an ordinary effect both get no post view; the creator answers them with
  // a null pointer.
  EXPECT_EQ(Views().PostDeviceViewCreator()(modulationMixer.Get()).Get(), nullptr);
  EXPECT_EQ(Views().PostDeviceViewCreator()(&Device(1)).Get(), nullptr);
  // The view that CreateView makes for the same mixer is of another class than its post view, so
  // one device has two views.
  EXPECT_NE(dynamic_cast<TTrackMixerDeviceView*>(Views().CreateView(trackMixer).Get()), nullptr);
}

}  // namespace
