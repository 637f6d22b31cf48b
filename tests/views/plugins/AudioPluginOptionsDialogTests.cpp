// The plug-in options: the dialog's sections and title, the names and switches written into the
// host's cache row (read back from the database file), the names applied to every device of the
// plug-in in track and sample chains, empty names refused, the static buffer switch that
// bypasses a running device around the change and keeps a bypassed one bypassed, the
// auto-scale message once per process.

#include "views/plugins/AudioPluginOptionsDialog.h"

#include "base/desktop/MessageBoxes.h"
#include "base/folders/KnownFolders.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentList.h"
#include "document/Observer.h"
#include "gui/widgets/text/TextField.h"
#include "gui/widgets/values/SwitchButton.h"
#include "hosting/cache/AudioPluginCache.h"
#include "hosting/host/AudioPluginHost.h"
#include "hosting/host/AudioPluginHostImpl.h"
#include "hosting/host/AudioPluginHostPrefs.h"
#include "model/devices/AudioPluginDevice.h"
#include "model/devices/AudioPluginPlayerDevice.h"
#include "model/devices/FilterDeviceFactory.h"
#include "model/devices/FilterDeviceIsActiveParameter.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/SampleFilterDeviceChain.h"
#include "model/prefs/PlayerPrefs.h"
#include "model/song/KorvaneSong.h"
#include "model/tracks/SequencerTrack.h"
#include "model/tracks/TrackFilterDeviceChain.h"
#include "tests/base/EnvironmentSupport.h"
#include "tests/gui/support/DialogTestSupport.h"
#include "tests/model/SongTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Tests the plug-in options against a real host and cache file in a temporary folder, with fakes
// only for the backend, the plug-in and its player. The fixture stores one cache row, and the
// view's description names that row, so the view edits it. An edit goes from a field, switch or
// setter into the row, and from there through the view's callback to the matching devices of the
// song. The tests read the row back with a second cache reader and look at the devices, the
// plug-ins and the calls recorded by the players. The setup order matters: the configuration
// folder is redirected before the singletons are created, and the backend is registered before the
// host.
std::string OptionsUtf8(const TString& text) { return text.ToStdString(TString::kEncodingUtf8); }

// A backend that finds and creates nothing, which leaves the row inserted by the fixture as the
// only entry to work with.
class TOptionsTestBackend : public TAudioPluginHostImpl {
public:
  TOptionsTestBackend() : TAudioPluginHostImpl(TAudioPlugin::kVST) {}
  TString PluginNameFromPath(const TString& path, TAudioPluginCache*) override { return path; }
  bool NeedsBridge(const TString&, TAudioPluginCache*, std::vector<TString>*) override { return false; }
  bool PluginExists(const TString&) override { return false; }
  // No instance ever comes from here; tests that need one attach a TOptionsTestPlugin to the
  // device themselves.
  TPtr<TAudioPlugin> CreateLocalPlugin() override { return TPtr<TAudioPlugin>(); }
  bool IsEnabled() const override { return true; }
  bool ScanPlugins() override { return false; }
};

// A plug-in instance that only keeps its options.
class TOptionsTestPlugin : public TAudioPlugin {
protected:
  // Empty because these tests look at the options the base class keeps and never at audio.
  void Process(float* const*, float* const*, int) override {}
};

// Records the Audio role's calls, and whether the document device was bypassed meanwhile.
class TOptionsTestPlayer : public TAudioPluginPlayerDevice {
public:
  void WakeUpFromDocument() override {}
  void ChangeAutoSuspend(bool on) override { mCalls.push_back(std::string("autosuspend") + (on ? "+" : "-")); }
  // Notes the new setting together with the device's state at the moment of the call, as in
  // "static+ active". The other two calls note only the setting, as in "multi-".
  void ChangeStaticProcessing(bool on) override {
    // Reads the document's value, so mDevice must be set before the first static buffer change
    // arrives.
    const bool active = mDevice->IsActiveParameter()->mValue.Value() > 0.5f;
    mCalls.push_back(std::string("static") + (on ? "+" : "-") + (active ? " active" : " bypassed"));
  }
  void ChangeMultiProcessor(bool on) override { mCalls.push_back(std::string("multi") + (on ? "+" : "-")); }
  void ConnectInputBus(int, bool) override {}
  void ConnectOutputBus(int, bool) override {}
  bool IsInstrumentDevice() const override { return false; }
  TAudioPluginDevice* mDevice = nullptr;
  // In order of arrival, so that back() is the latest call.
  std::vector<std::string> mCalls;
};

// Counts only notifications with code 3 and ignores the others, so a count of 1 means one such
// change.
class TKindChanges : public TObserver {
public:
  TKindChanges() : TObserver(kThreadRoleGui) {}
  void OnChanged(TObservable*, int code) { mCount += code == 3 ? 1 : 0; }
  int mCount = 0;
};

class AudioPluginOptionsTest : public DialogTest {
protected:
  // Builds the whole environment for each test afresh: folders, singletons, one cache row and a
  // small song.
  void SetUp() override {
    DialogTest::SetUp();
    // The options view contains switches, so both of their icons have to exist before one is
    // built.
    for (const char* name : {"SwitchOn", "SwitchOff"}) {
      WriteGreyBmp(std::string("Skin/Icons/") + name + ".bmp", 8, 8, [](int x, int y) { return x == y ? 255 : 0; });
    }
    // mkdtemp writes the final name into this array, so it must be a writable buffer and not a
    // pointer to a literal. The slash is added because file and folder names are appended
    // directly.
    char pattern[] = "/tmp/lumbo-plugin-options-XXXXXX";
    mFolder = std::string(::mkdtemp(pattern)) + "/";
    // Must come before the singletons below, or the host could put its cache file into the user's
    // own configuration folder. Cached folder paths are forgotten right after, since they may stem
    // from the old value.
    mConfigHome = std::make_unique<TScopedVariable>("XDG_CONFIG_HOME", mFolder + "config");
    ForgetKnownFolderCaches();
    // Answers each message box with OK at once and keeps its text, so a test neither waits for a
    // user nor misses a box.
    SetMessageBoxHandler([this](TString& result, int, const TString& text, const TString& caption,
                                const std::vector<TString>&, const TString&) {
      mBoxes.push_back(OptionsUtf8(caption) + ": " + OptionsUtf8(text));
      result = TString(u"OK");
    });
    TPlayerPrefs::CreateInstance()->OnCreated();
    RegisterSongTestClasses();
    TFilterDeviceFactory::CreateInstance()->OnCreated();
    TAudioPluginHostPrefs::CreateInstance()->OnCreated();
    SetPluginHostingEnabled(true);
    // The host is created right after this and needs to find the backend already registered.
    RegisterAudioPluginHostBackend(TAudioPlugin::kVST,
                                   [] { return TPtr<TAudioPluginHostImpl>(new TOptionsTestBackend()); });
    TAudioPluginHost::CreateInstance()->OnCreated();
    TAudioPluginInfo row;
    row.mFileName = TString(u"Comp.so");
    row.mDocumentIdentifier = TString(u"Acme Comp");
    row.mLocalFilePath = TString(u"/plugins/Comp.so");
    row.mDisplayName = TString(u"Acme: Comp");
    row.mShortDisplayName = TString(u"Comp");
    // The row's identifier is also the description's device name, and that is how the view finds
    // its entry.
    Host().PluginCache(TAudioPlugin::kVST)->Insert(row);
    mDescription.mDevicePath = EffectDevicePath(TAudioPlugin::kVST);
    mDescription.mDeviceName = row.mDocumentIdentifier;

    mSong = new TKorvaneSong(4);
    // One track and one instrument with a sample chain give the two kinds of chain in which
    // devices of the plug-in are looked for.
    mSong->InsertTrack(0);
    mSong->InsertInstrument(0);
    SampleGenerator().InsertDeviceChain(0);
    mSong->ClearUndoHistory();
  }
  void TearDown() override {
    // A test that fails early may leave its dialog open, so the window is closed here and the GUI
    // role's queued work is run before the song and the singletons go.
    if (TAudioPluginOptionsDialog* dialog = TAudioPluginOptionsDialog::Instance()) {
      dialog->DestroyNativeWindow();
    }
    PumpRole(kThreadRoleGui);
    // The song holds the devices, so it is released while the host, the factory and the model
    // classes still exist.
    mSong = nullptr;
    TAudioPluginHost::DestroyInstance();
    RegisterAudioPluginHostBackend(TAudioPlugin::kVST, nullptr);
    TAudioPluginHostPrefs::DestroyInstance();
    TFilterDeviceFactory::DestroyInstance();
    ReleaseSongModelClasses();
    TPlayerPrefs::DestroyInstance();
    // The handler captures this fixture and must not outlive it.
    SetMessageBoxHandler({});
    mConfigHome.reset();
    // Forgotten a second time, so the next test doesn't get paths into the folder that is about to
    // be deleted.
    ForgetKnownFolderCaches();
    std::filesystem::remove_all(mFolder);
    DialogTest::TearDown();
  }

  // Valid only between SetUp and TearDown, as it dereferences the instance without a check.
  static TAudioPluginHost& Host() { return *TAudioPluginHost::Instance(); }
  TInstrumentSampleGenerator& SampleGenerator() const { return mSong->Instruments().At(0)->SampleGenerator(); }
  // Only the identifier varies. Display and short name are the same for each device, so whether a
  // rename reaches a device can depend only on its identifier.
  TAudioPluginDevice& AddDevice(TFilterDeviceContainer& chain, const char16_t* identifier) {
    const TPtr<TAudioPluginDevice> device(new TAudioPluginDevice(TAudioPlugin::kVST, TString(identifier),
                                                                 TString(u"Acme: Comp"), TString(u"Comp"), false));
    chain.InsertDevice(device.Get(), chain.DeviceCount(), true);
    mSong->ClearUndoHistory();
    return *device;
  }
  // The row as a new reader of the database file sees it.
  TAudioPluginInfo StoredRow() const {
    // Opens the file with a reader of its own; a change that was kept only in the host's memory
    // would not show up here.
    TAudioPluginCache reader(Host().CacheFilePath(TAudioPlugin::kVST), true);
    TAudioPluginInfo row;
    // A missing row fails the test without ending it, and the caller then gets a default row.
    EXPECT_TRUE(reader.FindByDocumentIdentifier(TString(u"Acme Comp"), row));
    return row;
  }
  // Makes the view without a dialog and without an owning device view. Its callback does the real
  // work on the song and counts how often it is called.
  TPtr<TAudioPluginOptionsView> NewView() {
    return new TAudioPluginOptionsView(
        mDescription, nullptr,
        [this](TFilterDeviceView*, const TAudioPluginInfo& oldEntry, const TAudioPluginInfo& newEntry) {
          // Counted so that a refused edit can be told from one that was applied without visible
          // effect.
          ++mApplied;
          ApplyPluginOptionsToSong(mSong.Get(), oldEntry, newEntry);
        });
  }
  // A field edited as the user does: the edit begins, takes the text and ends.
  static void Edit(TTextField& field, const char16_t* text) {
    field.BeginEditing();
    field.SetText(TString(text));
    field.EndEditing();
  }
  // Presses and releases at the centre of the view, in the coordinates of the dialog's frame.
  static void Click(TDialog& dialog, const TView& view) {
    TMouseDriver mouse(*dialog.Frame());
    const TRectT<int> rect = view.AbsoluteRect();
    mouse.Press(rect.mX + rect.mWidth / 2, rect.mY + rect.mHeight / 2);
    mouse.Release(rect.mX + rect.mWidth / 2, rect.mY + rect.mHeight / 2);
  }

  std::string mFolder;
  std::unique_ptr<TScopedVariable> mConfigHome;
  // One entry for each box, in the form "caption: text".
  std::vector<std::string> mBoxes;
  TDeviceDescription mDescription;
  TPtr<TKorvaneSong> mSong;
  int mApplied = 0;
};

// Walks through the real dialog: first the stored values, then clicks that must be written, then
// its replacement by a second dialog.
TEST_F(AudioPluginOptionsTest, TheDialogShowsTheEntryWithoutTheWindowsOnlySectionAndIsTheCurrentOne) {
  auto* dialog = new TAudioPluginOptionsDialog(mDescription, nullptr);
  ASSERT_EQ(TAudioPluginOptionsDialog::Instance(), dialog);
  EXPECT_EQ(OptionsUtf8(dialog->Title().Value()), "Plugin Options");
  TAudioPluginOptionsView& view = *dialog->OptionsView();
  // Fatal, because the fields and switches read next are filled from the entry.
  ASSERT_TRUE(view.HasEntry());
  EXPECT_EQ(OptionsUtf8(view.DisplayNameField()->Text()), "Acme: Comp");
  EXPECT_EQ(OptionsUtf8(view.ShortNameField()->Text()), "Comp");
  EXPECT_TRUE(view.VisibleSwitch()->IsOn());
  EXPECT_FALSE(view.StaticBuffersSwitch()->IsOn());
  EXPECT_TRUE(view.AutoSuspendSwitch()->IsOn());
  EXPECT_TRUE(view.MultiProcessorSwitch()->IsOn());
  EXPECT_EQ(view.AutoScaleSwitch(), nullptr) << "the editor scaling section is a Windows host's";
  EXPECT_GE(view.Width(), TAudioPluginOptionsView::kTextWidth);

  // The switches answer clicks, and each click is written at once.
  Click(*dialog, *view.MultiProcessorSwitch());
  EXPECT_FALSE(view.MultiProcessorSwitch()->IsOn());
  // Read from the file while the dialog is still open, so the write can't be waiting for it to
  // close.
  EXPECT_FALSE(StoredRow().mSupportsMultiProcessors);
  Click(*dialog, *view.AutoSuspendSwitch());
  EXPECT_FALSE(StoredRow().mEnableAutoSuspending);

  // A second one closes the first.
  TAudioPluginOptionsDialog* second = TAudioPluginOptionsDialog::ShowFor(mDescription, nullptr);
  // The first dialog object is still read here although its window is gone; this has to stay
  // before the GUI role is pumped at the end.
  EXPECT_FALSE(dialog->HasNativeWindow());
  EXPECT_EQ(TAudioPluginOptionsDialog::Instance(), second);
  second->DestroyNativeWindow();
  PumpRole(kThreadRoleGui);
}

// Each of the three accepted edits should write the row and send one change of the device lists;
// refused ones should do neither.
TEST_F(AudioPluginOptionsTest, NamesAndVisibilityAreStoredLiterallyAndTheListsFollow) {
  TKindChanges changes;
  // The observer is a local object, so the test has to remove it again on its last line.
  Host().EffectsChangedObservable(TAudioPlugin::kVST).AddNotifier(&changes, &TKindChanges::OnChanged);
  TAudioPluginDevice& device = AddDevice(mSong->Tracks().At(0)->FilterDevices(), u"Acme Comp");
  const TPtr<TAudioPluginOptionsView> view = NewView();

  view->SetVisible(false);
  EXPECT_EQ(changes.mCount, 1) << "the device lists follow";
  // Hiding concerns the lists of available plug-ins only; the device already in the song keeps its
  // name, and no undo step appears.
  EXPECT_FALSE(StoredRow().mIsVisible);
  EXPECT_EQ(OptionsUtf8(device.DisplayName()), "Acme: Comp") << "no song device changes";
  EXPECT_FALSE(mSong->CanUndo());

  // Quotes and what SQL text would treat as syntax are stored as typed.
  Edit(*view->DisplayNameField(), u"Bob's \"Comp\"; DROP TABLE CachedPlugins;--");
  // The short name has a quote of its own, so both name columns are tested for literal storage.
  Edit(*view->ShortNameField(), u"B'C");
  const TAudioPluginInfo row = StoredRow();
  EXPECT_EQ(OptionsUtf8(row.mDisplayName), "Bob's \"Comp\"; DROP TABLE CachedPlugins;--");
  EXPECT_EQ(OptionsUtf8(row.mShortDisplayName), "B'C");
  // Storing a name must leave the row's other values as they are, here the visibility switched off
  // earlier.
  EXPECT_FALSE(row.mIsVisible);
  // One for the visibility and one for each of the two names: 1 + 1 + 1 = 3.
  EXPECT_EQ(changes.mCount, 3);

  // An empty name is refused without a word.
  const int applied = mApplied;
  Edit(*view->DisplayNameField(), u"");
  // The same refusal by way of the setter, so the rule doesn't hang on the text field alone.
  view->SetShortName(TString());
  EXPECT_EQ(mApplied, applied);
  EXPECT_EQ(OptionsUtf8(StoredRow().mDisplayName), "Bob's \"Comp\"; DROP TABLE CachedPlugins;--");
  EXPECT_TRUE(mBoxes.empty());
  Host().EffectsChangedObservable(TAudioPlugin::kVST).RemoveNotifier(&changes, &TKindChanges::OnChanged);
}

// Sets up three devices that should follow a rename and one that should not, spread over a track
// chain and a sample chain.
TEST_F(AudioPluginOptionsTest, ARenameReachesEveryDeviceOfThePluginAndCustomNamesStay) {
  TAudioPluginDevice& track = AddDevice(mSong->Tracks().At(0)->FilterDevices(), u"Acme Comp");
  // An identifier with the "VST: " prefix names the same plug-in and has to be matched as well.
  TAudioPluginDevice& custom = AddDevice(mSong->Tracks().At(0)->FilterDevices(), u"VST: Acme Comp");
  custom.mCustomDeviceName = TString(u"Glue");
  TAudioPluginDevice& sample = AddDevice(*SampleGenerator().DeviceChains().At(0), u"Acme Comp");
  // Another plug-in with the same display names as the rest. It shows that devices are matched by
  // identifier and not by what they are called.
  TAudioPluginDevice& other = AddDevice(mSong->Tracks().At(0)->FilterDevices(), u"Acme Gate");
  const TPtr<TAudioPluginOptionsView> view = NewView();

  Edit(*view->DisplayNameField(), u"Squeeze");
  Edit(*view->ShortNameField(), u"Sqz");
  for (TAudioPluginDevice* device : {&track, &custom, &sample}) {
    EXPECT_EQ(OptionsUtf8(device->DisplayName()), "Squeeze");
    // Checks the stored document value besides the getter, because the document is what keeps the
    // new name.
    EXPECT_EQ(OptionsUtf8(device->mPluginDisplayName.Value()), "Squeeze");
    EXPECT_EQ(OptionsUtf8(device->mPluginShortDisplayName.Value()), "Sqz");
  }
  // GetDisplayName prefers the custom name, while DisplayName, checked in the loop, gives the
  // plug-in's.
  EXPECT_EQ(OptionsUtf8(custom.GetDisplayName()), "Glue") << "a custom name stays what is shown";
  EXPECT_EQ(OptionsUtf8(other.DisplayName()), "Acme: Comp");
}

// Places one running and one bypassed device side by side, each with a plug-in and a recording
// player, and changes the options of both through one view.
TEST_F(AudioPluginOptionsTest, StaticBuffersBypassARunningDeviceAroundTheChangeAndKeepABypassedOneBypassed) {
  // No thread serves the Audio role (a host that stopped calling the audio callback): the
  // flush runs the commands itself. The fake clock stands still, so the grace time is none.
  TThreadCommunicator::Instance()->SetWaitTimes(0.0f, 10000.0f);
  TAudioPluginDevice& running = AddDevice(mSong->Tracks().At(0)->FilterDevices(), u"Acme Comp");
  TAudioPluginDevice& bypassed = AddDevice(*SampleGenerator().DeviceChains().At(0), u"Acme Comp");
  // Zero means bypassed. It has to be set before the change, since the point is that this value
  // survives it.
  bypassed.IsActiveParameter()->mValue = 0.0f;
  const TPtr<TAudioPlugin> plugins[] = {TPtr<TAudioPlugin>(new TOptionsTestPlugin()),
                                        TPtr<TAudioPlugin>(new TOptionsTestPlugin())};
  TOptionsTestPlayer players[2];
  TAudioPluginDevice* devices[] = {&running, &bypassed};
  for (int i = 0; i < 2; ++i) {
    devices[i]->SetPluginInstance(plugins[i].Get());
    // Set before the player is attached to the device, because the player reads the device's state
    // through this pointer.
    players[i].mDevice = devices[i];
    devices[i]->SetPlayerDevice(&players[i]);
  }
  // Removes what the preparation may have recorded, such as the change of the active parameter.
  mSong->ClearUndoHistory();
  const TPtr<TAudioPluginOptionsView> view = NewView();

  view->SetStaticBuffers(true);
  // Runs the commands still waiting for the Audio role, so the players' records are complete when
  // they are read.
  TThreadCommunicator::Instance()->FlushCommands(kThreadRoleAudio);
  EXPECT_TRUE(StoredRow().mNeedsStaticProcessingBuffer);
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(plugins[i]->UsesStaticBuffers());
    // Fatal, as back() on an empty list would be undefined.
    ASSERT_FALSE(players[i].mCalls.empty());
  }
  // Only the last call is compared, so earlier calls, for instance from attaching the player,
  // don't matter.
  EXPECT_EQ(players[0].mCalls.back(), "static+ active") << "back on after the change";
  EXPECT_EQ(running.IsActiveParameter()->mValue.Value(), 1.0f);
  EXPECT_EQ(bypassed.IsActiveParameter()->mValue.Value(), 0.0f) << "a bypassed device stays bypassed";
  EXPECT_EQ(players[1].mCalls.back(), "static+ bypassed");

  // Auto-suspend and multi-processing reach the player devices through the Audio role.
  view->SetAutoSuspend(false);
  // Called after the auto-suspend change, so "multi-" has to be the last entry once the queue has
  // been run in order.
  view->SetMultiProcessor(false);
  TThreadCommunicator::Instance()->FlushCommands(kThreadRoleAudio);
  EXPECT_EQ(players[1].mCalls.back(), "multi-");
  EXPECT_FALSE(running.AutoSuspendSetting());

  // Players and plug-ins are local to the test while the devices live on in the song until
  // TearDown, so the devices must let go of them here.
  for (int i = 0; i < 2; ++i) {
    devices[i]->SetPlayerDevice(nullptr);
    devices[i]->SetPluginInstance(nullptr);
  }
}

// The same options with an instance but no player device. Nothing is flushed, so the plug-in must
// have the new value as soon as the setter returns.
TEST_F(AudioPluginOptionsTest, WithoutPlayerDevicesTheOptionsGoToThePluginsDirectly) {
  TAudioPluginDevice& device = AddDevice(mSong->Tracks().At(0)->FilterDevices(), u"Acme Comp");
  const TPtr<TAudioPlugin> plugin(new TOptionsTestPlugin());
  device.SetPluginInstance(plugin.Get());
  const TPtr<TAudioPluginOptionsView> view = NewView();
  view->SetStaticBuffers(true);
  EXPECT_TRUE(plugin->UsesStaticBuffers());
  // The device has to be active after the change here too, although there is no player to bypass
  // it for.
  EXPECT_EQ(device.IsActiveParameter()->mValue.Value(), 1.0f);
  view->SetMultiProcessor(false);
  EXPECT_FALSE(plugin->SupportsMultiProcessing());
  device.SetPluginInstance(nullptr);
}

// The message belongs to the process and not to a view, which is why two views are used.
TEST_F(AudioPluginOptionsTest, TheAutoScaleMessageIsShownOncePerProcess) {
  // An earlier test in the same process may already have caused the message; without the reset the
  // result would depend on the order of the tests.
  TAudioPluginOptionsView::ResetAutoScaleMessageForTesting();
  const TPtr<TAudioPluginOptionsView> first = NewView();
  const TPtr<TAudioPluginOptionsView> second = NewView();
  first->SetAutoScale(true);
  EXPECT_FALSE(StoredRow().mIsDpiAware) << "stored as the negation";
  // A second change from another view, with the opposite value, must not bring up another box.
  second->SetAutoScale(false);
  // Fatal, because the text of the first box is read next.
  ASSERT_EQ(mBoxes.size(), 1u);
  EXPECT_EQ(mBoxes[0],
            "Apply auto-scale option: In order to apply changes to the auto-scale option, please unload the plugin "
            "and load it again.");
  EXPECT_TRUE(TAudioPluginOptionsView::AutoScaleMessageShown());
}

}  // namespace
