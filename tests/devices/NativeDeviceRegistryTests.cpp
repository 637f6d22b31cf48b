/*
 * Checks how native device kinds get from their bindings into the rest of the program: the device
 * factory's descriptions, the DSP creator entries, the view creators handed to a hook and the
 * document class registry. A test first binds creators by kind number, then calls
 * RegisterNativeDevices, then reads what arrived at those places. Kinds are numbered from 1 to 63
 * when binding, while rows and bindings are indexed from 0, so kind 19 is row 18. Further tests
 * cover repeated runs, presets, preferences and visibility. Bindings, factories and hook counters
 * are shared state outside the test objects.
 */
#include "base/folders/KnownFolders.h"
#include "base/text/ReadableException.h"
#include "document/DocumentClassRegistry.h"
#include "tests/devices/NativeDeviceTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

const char* const kNativeRegistryLogLine = "DspDevices: Registering native DSP effects...";

// Returns the text before the first colon: "Effects: Multitap Delay" gives "Effects". Without a
// colon, find returns npos and the whole name comes back.
std::string GroupOfListName(const TString& listName) {
  const std::string text = PresetUtf8(listName);
  return text.substr(0, text.find(':'));
}

// Counts the list notifications the device factory sends for the native path.
struct TNativeListProbe {
  int mLists = 0;
  std::vector<std::string> mLastNames;

  // A plain function so that it fits the observer pair; the probe itself travels as the context
  // pointer. The names are those of the latest list, while the counter runs on.
  static void OnList(void* context, const std::vector<TDeviceDescription>& devices) {
    auto* probe = static_cast<TNativeListProbe*>(context);
    ++probe->mLists;
    probe->mLastNames.clear();
    for (const TDeviceDescription& description : devices) {
      probe->mLastNames.push_back(PresetUtf8(description.mDeviceName));
    }
  }
  static void OnDescription(void*, const TDeviceDescription&) {}
  void Attach() {
    TFilterDeviceFactory::Instance()->AddObserver({&OnList, this}, {&OnDescription, this},
                                                  TString(u"Audio/Effects/Native"));
    // Reset after subscribing, so a list delivered during AddObserver does not count and the probe
    // starts from zero.
    mLists = 0;
  }
  // Has to pass the same function and context pairs as Attach. The factory is given the probe's
  // address, so call this before the probe goes out of scope.
  void Detach() {
    TFilterDeviceFactory::Instance()->RemoveObserver({&OnList, this}, {&OnDescription, this},
                                                     TString(u"Audio/Effects/Native"));
  }
};

class NativeDeviceRegistryTest : public NativeDeviceTest {};

TEST_F(NativeDeviceRegistryTest, EveryBoundKindIsDescribedInTableOrder) {
  BindEveryKind();
  Registry().RegisterNativeDevices();

  const std::vector<TDeviceDescription> descriptions = NativeDescriptions();
  // Asserted rather than expected, because the loop below indexes the descriptions by row and
  // would read past the end of a shorter list.
  ASSERT_EQ(descriptions.size(), 63u);
  const int developmentVisibility = IsDevelopmentEnvironment() ? 2 : 0;
  std::map<std::string, int> groups;
  for (int i = 0; i < kNativeDeviceKindCount; ++i) {
    const TNativeDeviceRow& row = NativeDeviceRows()[i];
    const TDeviceDescription& description = descriptions[i];
    SCOPED_TRACE(PresetUtf8(TString(row.mClassName)));
    EXPECT_EQ(PresetUtf8(description.mDevicePath), "Audio/Effects/Native");
    EXPECT_EQ(PresetUtf8(description.mDeviceName), PresetUtf8(TString(row.mDeviceName)));
    EXPECT_EQ(PresetUtf8(description.mDisplayName),
              PresetUtf8(TString(row.mGroup)) + ": " + PresetUtf8(TString(row.mDisplayName)));
    EXPECT_EQ(PresetUtf8(description.mShortDisplayName), PresetUtf8(TString(row.mDisplayName)));
    EXPECT_EQ(PresetUtf8(description.mFavoriteDisplayName), PresetUtf8(TString(row.mDisplayName)));
    EXPECT_EQ(PresetUtf8(description.mTypeName), PresetUtf8(TString(row.mClassName)));
    EXPECT_FALSE(description.mIsFavorite);
    EXPECT_TRUE(description.mFavoritePresets.empty());
    const std::string group = GroupOfListName(description.mDisplayName);
    ++groups[group];
    // Three cases: the Compatibility group is at 0 in every environment, TPdcTestDelayDevice is at
    // 2 or 0 depending on the environment, and all other kinds are at 2.
    const int expectedVisibility =
        group == "Compatibility" ? 0 : (row.mClassName == std::u16string(u"TPdcTestDelayDevice") ? developmentVisibility : 2);
    EXPECT_EQ(description.mVisibility, expectedVisibility);
  }
  EXPECT_EQ(PresetUtf8(descriptions[18].mDisplayName), "Effects: Multitap Delay");
  EXPECT_EQ(PresetUtf8(descriptions[1].mDisplayName), "Compatibility: Filter");
  // The counts add up to the 63 kinds: 17 + 27 + 1 + 1 + 4 + 11 + 1 + 1. Moving a kind to another
  // group changes two of them.
  const std::map<std::string, int> expectedGroups{{"Compatibility", 17}, {"Effects", 27}, {"Rodudis", 1},
                                                  {"Splitters", 1},      {"Routing", 4},  {"Meta", 11},
                                                  {"Utilities", 1},      {"Testing", 1}};
  EXPECT_EQ(groups, expectedGroups);
  EXPECT_EQ(LogCount(kNativeRegistryLogLine), 1);
  EXPECT_TRUE(Registry().DevicesRegistered());
}

TEST_F(NativeDeviceRegistryTest, TheAudioAndViewFactoriesGetOneEntryPerKindInTableOrder) {
  BindEveryKind();
  Registry().RegisterNativeDevices();

  const std::vector<TDspDeviceCreatorEntry>& dspEntries = TPlayerDspDeviceFactory::Instance()->CreatorEntries();
  const std::vector<TNativeDeviceViewCreatorEntry>& viewEntries = HandedNativeViewCreators();
  ASSERT_EQ(dspEntries.size(), 63u);
  ASSERT_EQ(viewEntries.size(), 63u);
  EXPECT_EQ(NativeViewHookCalls(), 1);
  // The Shaper's own creator is the reference value. Five other kinds are handed this same
  // function instead of one of their own.
  const TNativeDeviceViewCreator shaperView = NativeDeviceBinding(ShaperNativeDeviceRowIndex())->mCreateView;
  const std::vector<std::string> sharedViewKinds{"TCombDevice", "TGateDevice", "TReverb3Device", "TComb2Device",
                                                 "TPdcTestDelayDevice"};
  int sharing = 0;
  for (int i = 0; i < kNativeDeviceKindCount; ++i) {
    const std::string className = PresetUtf8(TString(NativeDeviceRows()[i].mClassName));
    SCOPED_TRACE(className);
    EXPECT_EQ(PresetUtf8(dspEntries[i].mClassName), className);
    EXPECT_EQ(PresetUtf8(viewEntries[i].mClassName), className);
    const bool shares = std::find(sharedViewKinds.begin(), sharedViewKinds.end(), className) != sharedViewKinds.end();
    // Works in both directions: the five kinds and the Shaper must have this creator, and every
    // other kind must have a different one.
    EXPECT_EQ(viewEntries[i].mCreator == shaperView, shares || className == "TShaperDevice");
    sharing += shares ? 1 : 0;

    // Each creator builds its own kind's object around a device of the kind.
    const TPtr<TFilterDevice> device =
        TFilterDeviceFactory::Instance()->CreateDevice(TString(u"Audio/Effects/Native"),
                                                       TString(NativeDeviceRows()[i].mDeviceName), false);
    ASSERT_TRUE(device);
    EXPECT_EQ(PresetUtf8(device->CppTypeName()), className);
    const TPtr<TDspDevice> dsp(dspEntries[i].mCreator(device.Get(), 0));
    EXPECT_EQ(static_cast<TNativeTestDspBase*>(dsp.Get())->mKind, i + 1);
    EXPECT_EQ(static_cast<TNativeTestDspBase*>(dsp.Get())->mpDocument.Get(), device.Get());
    const TPtr<TReferenceCountable> view(viewEntries[i].mCreator(device.Get()));
    // The loop index is a row, so the kind number is i + 1. A kind that shares the view gets the
    // Shaper's, which reports kind 5.
    EXPECT_EQ(static_cast<TNativeTestViewBase*>(view.Get())->mKind, shares ? 5 : i + 1);
  }
  // Shows that each of the five names listed above matched a row. A misspelt name would otherwise
  // go unnoticed here and leave the count at 4.
  EXPECT_EQ(sharing, 5);
}

// Binds 50, 2, 19 and 7 in that order and expects 2, 7, 19, 50, so the order of binding has no
// influence on the lists.
TEST_F(NativeDeviceRegistryTest, OnlyBoundKindsTakePartAndTheirOrderIsTheTables) {
  ASSERT_TRUE(BindNativeDevice(50, NativeTestCreators<50>()));
  ASSERT_TRUE(BindNativeDevice(2, NativeTestCreators<2>()));
  ASSERT_TRUE(BindNativeDevice(19, NativeTestCreators<19>()));
  // A kind that shares the Shaper's view while the Shaper is unbound has no view entry.
  ASSERT_TRUE(BindNativeDevice(7, NativeTestCreators<7>()));
  Registry().RegisterNativeDevices();

  std::vector<std::string> names;
  for (const TDeviceDescription& description : NativeDescriptions()) {
    names.push_back(PresetUtf8(description.mDeviceName));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Filter 2", "Comb Filter", "Multitap", "#Sidechain"}));
  // Four DSP entries but three view entries: kind 7, the Comb Filter, takes part in everything
  // except the view list.
  EXPECT_EQ(TPlayerDspDeviceFactory::Instance()->CreatorEntries().size(), 4u);
  std::vector<std::string> viewNames;
  for (const TNativeDeviceViewCreatorEntry& entry : HandedNativeViewCreators()) {
    viewNames.push_back(PresetUtf8(entry.mClassName));
  }
  EXPECT_EQ(viewNames, (std::vector<std::string>{"TFilter2Device", "TMultitapDevice", "TSideChainDevice"}));
}

TEST_F(NativeDeviceRegistryTest, BindingRefusesCreatorsThatNameAnotherClassOrLackACallback) {
  // The creators name TFilter1Device, which is not the class of kind 2. The next two calls try the
  // numbers just outside the valid range of 1 to 63.
  EXPECT_FALSE(BindNativeDevice(2, NativeTestCreators<1>()));
  EXPECT_FALSE(BindNativeDevice(0, NativeTestCreators<1>()));
  EXPECT_FALSE(BindNativeDevice(64, NativeTestCreators<1>()));
  TNativeDeviceCreators withoutDsp = NativeTestCreators<1>();
  withoutDsp.mCreateDspDevice = nullptr;
  EXPECT_FALSE(BindNativeDevice(1, withoutDsp));
  // Index 0 is the row of kind 1. It is still empty, so the refused attempt with the missing DSP
  // creator left nothing behind.
  EXPECT_EQ(NativeDeviceBinding(0), nullptr);
  // The kinds that share the Shaper's view need none of their own.
  EXPECT_TRUE(BindNativeDevice(7, NativeDeviceCreatorsOf<TNativeTestDevice<7>, TNativeTestDspDevice<7>>()));
  EXPECT_NE(NativeDeviceBinding(6), nullptr);
  // One past the last row, which is 62; the lookup answers null instead of reading beyond the
  // table.
  EXPECT_EQ(NativeDeviceBinding(63), nullptr);
}

// Passes the environment in as an argument, so both outcomes are tested whatever environment the
// test runs in. The table also shows that the flag leaves other kinds alone: TFilter2Device stays
// at 0 with it and TDelayDevice at 2 without it.
TEST_F(NativeDeviceRegistryTest, TheDevelopmentKindIsListedOnlyInTheDevelopmentEnvironment) {
  struct TVisibilityCase {
    const char16_t* mClassName;
    bool mInDevelopment;
    int mVisibility;
  };
  const TVisibilityCase cases[] = {
      {u"TPdcTestDelayDevice", true, 2}, {u"TPdcTestDelayDevice", false, 0}, {u"TFilter2Device", true, 0},
      {u"TRewireInDevice", false, 0},    {u"TDelayDevice", false, 2},        {u"TNotePadDevice", true, 2},
  };
  for (const TVisibilityCase& visibilityCase : cases) {
    const int index = NativeDeviceRowIndexOf(TString(visibilityCase.mClassName));
    // A negative index means the class was not found, and using it would read in front of the
    // table.
    ASSERT_GE(index, 0);
    EXPECT_EQ(NativeDeviceVisibility(NativeDeviceRows()[index], visibilityCase.mInDevelopment),
              visibilityCase.mVisibility)
        << PresetUtf8(TString(visibilityCase.mClassName)) << " " << visibilityCase.mInDevelopment;
  }
}

TEST_F(NativeDeviceRegistryTest, LaterRunsRefreshTheDescriptionsOnly) {
  BindEveryKind();
  // A class the registry already knows keeps its entry.
  RegisterDocumentClass(TString(u"TFilter1Device"), []() -> TPtr<TDocumentNode> {
    return TPtr<TDocumentNode>(new TNativeTestDevice<2>());
  });
  Registry().RegisterNativeDevices();
  TNativeListProbe probe;
  // Attached after the first run, so the counter holds just the lists caused by the notices below.
  probe.Attach();

  struct TNoticeCase {
    const char16_t* mClassName;
    bool mRuns;
  };
  const TNoticeCase cases[] = {{u"TSplitterDevice", true}, {u"", true}, {u"TRodudiDevice", true},
                               {u"TDelayDevice", false}, {u"TSpyDevice", false}};
  int runs = 0;
  for (const TNoticeCase& noticeCase : cases) {
    SCOPED_TRACE(PresetUtf8(TString(noticeCase.mClassName)));
    PresetListChangedBroadcast()->SetValueAlways(TString(noticeCase.mClassName));
    PumpUntilIdle();
    runs += noticeCase.mRuns ? 1 : 0;
    // The count is cumulative over the cases: 1, 2, 3, 3, 3. A notice for the Delay or TSpyDevice
    // must not cause another list.
    EXPECT_EQ(probe.mLists, runs);
    EXPECT_EQ(NativeDescriptions().size(), 63u);
  }
  // The loop above uses EXPECT checks alone. An ASSERT there could leave the test early, skip this
  // call and leave the factory with a pointer to a dead probe.
  probe.Detach();
  EXPECT_EQ(LogCount(kNativeRegistryLogLine), 1);
  EXPECT_EQ(TPlayerDspDeviceFactory::Instance()->CreatorEntries().size(), 63u);
  EXPECT_EQ(HandedNativeViewCreators().size(), 63u);
  EXPECT_EQ(NativeViewHookCalls(), 1);
  const TPtr<TDocumentNode> loaded = CreateDocumentNodeOfType(TString(u"TFilter1Device"));
  ASSERT_TRUE(loaded);
  // "Filter 2" under the name TFilter1Device proves that the earlier entry won over the one from
  // the run.
  EXPECT_EQ(PresetUtf8(static_cast<TFilterDevice*>(loaded.Get())->DeviceName()), "Filter 2");
  // The other classes were registered by the first run.
  const TPtr<TDocumentNode> delay = CreateDocumentNodeOfType(TString(u"TDelayDevice"));
  ASSERT_TRUE(delay);
  EXPECT_EQ(PresetUtf8(static_cast<TFilterDevice*>(delay.Get())->DeviceName()), "Delay");
}

TEST_F(NativeDeviceRegistryTest, TheRodudiAndSplitterListTheirPresetsBesideThemselves) {
  BindEveryKind();
  WriteFileQuietly("User/Effect Presets/Rodudi/Warm.xkdp");
  WriteFileQuietly("User/Effect Presets/Splitter/Wide.xkdp");
  // The counterexample: the Delay has a preset file too, yet its description must list none.
  WriteFileQuietly("User/Effect Presets/Delay/Echo.xkdp");
  Registry().RegisterNativeDevices();

  auto presetNames = [](const char* deviceName) {
    std::vector<std::string> names;
    // An owner key holds the preset name first and the library second. The helper turns them
    // round, giving for example "User Library:Warm".
    for (const TDeviceKey& key : NativeDescription(deviceName).mOwnerKeys) {
      names.push_back(PresetUtf8(key.mSecond) + ":" + PresetUtf8(key.mFirst));
    }
    return names;
  };
  EXPECT_EQ(presetNames("Rodudi"), (std::vector<std::string>{"Bundled Content:Init", "User Library:Warm"}));
  EXPECT_EQ(presetNames("Splitter"), (std::vector<std::string>{"Bundled Content:Init", "User Library:Wide"}));
  EXPECT_TRUE(presetNames("Delay").empty());

  // A user preset saved through a Rodudi reaches the descriptions through the notice.
  const TPtr<TNativeTestDevice<45>> rodudi(new TNativeTestDevice<45>());
  // RegisterNativeDevices is not called again after saving; pumping the pending notices has to be
  // enough to refresh the list. The new preset is expected in front of "Warm", not appended at the
  // end.
  ASSERT_TRUE(rodudi->SaveUserPresetAs(TString(u"Deep"), false));
  PumpUntilIdle();
  EXPECT_EQ(presetNames("Rodudi"),
            (std::vector<std::string>{"Bundled Content:Init", "User Library:Deep", "User Library:Warm"}));
}

// The preferences are filled before the run, and each row of the table then checks one device. Two
// entries for the same device, as for the Delay, leave the later name in force.
TEST_F(NativeDeviceRegistryTest, ThePreferencesMakeFavouritesAndFavouritePresets) {
  BindEveryKind();
  AddPrefsEntry("Filter 2", true, "My Filter");
  AddPrefsEntry("Delay", true, "First Echo");
  AddPrefsEntry("Delay", true, "Second Echo");
  // An entry that is no favourite but names a preset yields a favourite preset and nothing else:
  // the Reverb keeps its own name and "Ignored" has no effect. The Chorus entry names no preset
  // and changes nothing.
  AddPrefsEntry("Reverb", false, "Ignored", "Hall", "Bundled Content");
  AddPrefsEntry("Chorus", false, "Nothing");
  AddPrefsEntry("Gainer", true, "");
  // No native kind has this name. The two entries must not add a description, which the final
  // count of 63 confirms.
  AddPrefsEntry("Some Plugin", true, "Elsewhere");
  AddPrefsEntry("Some Plugin", false, "", "Pad", "User Library");
  Registry().RegisterNativeDevices();

  struct TFavoriteCase {
    const char* mDeviceName;
    bool mIsFavorite;
    const char* mFavoriteName;
    std::vector<std::string> mPresets;
  };
  const TFavoriteCase cases[] = {
      {"Filter 2", true, "My Filter", {}},  {"Filter", false, "Filter", {}},      {"Filter 3", false, "Filter", {}},
      {"Delay", true, "Second Echo", {}},   {"Reverb", false, "Reverb", {"Bundled Content:Hall"}},
      {"Chorus", false, "Chorus", {}},      {"Gainer", true, "", {}},             {"Multitap", false, "Multitap Delay", {}},
  };
  for (const TFavoriteCase& favoriteCase : cases) {
    SCOPED_TRACE(favoriteCase.mDeviceName);
    const TDeviceDescription found = NativeDescription(favoriteCase.mDeviceName);
    ASSERT_FALSE(found.mDevicePath.IsEmpty());
    const TDeviceDescription* description = &found;
    EXPECT_EQ(description->mIsFavorite, favoriteCase.mIsFavorite);
    EXPECT_EQ(PresetUtf8(description->mFavoriteDisplayName), favoriteCase.mFavoriteName);
    std::vector<std::string> presets;
    for (const TDeviceKey& key : description->mFavoritePresets) {
      presets.push_back(PresetUtf8(key.mSecond) + ":" + PresetUtf8(key.mFirst));
    }
    EXPECT_EQ(presets, favoriteCase.mPresets);
  }
  EXPECT_EQ(NativeDescriptions().size(), 63u);
}

TEST_F(NativeDeviceRegistryTest, RenamingAndFavouritesGoThroughThePreferences) {
  BindEveryKind();
  Registry().RegisterNativeDevices();
  TFilterDeviceFactory& factory = *TFilterDeviceFactory::Instance();
  // A reference to the live list, so the counts below follow every change the factory makes.
  TDocumentList<TKorvaneTrackDevicePrefs>& entries = Prefs().NativeDevicePrefs();

  // No favourite entry of its own: the name stays.
  EXPECT_FALSE(factory.ChangeName(NativeDescription("Filter 2"), 2, TString(u"Renamed")));
  EXPECT_EQ(PresetUtf8(NativeDescription("Filter 2").mFavoriteDisplayName), "Filter");

  // A default preset key means the device itself is the favourite. With a filled key, as used for
  // the Delay below, the same call adds or removes a favourite preset.
  EXPECT_TRUE(factory.ChangeFavorite(NativeDescription("Filter 2"), true, TString(u"My Filter"), TDeviceKey{}));
  ASSERT_EQ(entries.Count(), 1);
  EXPECT_EQ(PresetUtf8(entries.At(0)->mIdentifier.Value()), "Filter 2");
  EXPECT_TRUE(entries.At(0)->mIsFavorite.Value());
  EXPECT_EQ(PresetUtf8(entries.At(0)->mFavoriteDisplayName.Value()), "My Filter");
  EXPECT_TRUE(NativeDescription("Filter 2").mIsFavorite);
  // Filter and Filter 2 share a display name, yet the change must reach just the one asked for.
  EXPECT_FALSE(NativeDescription("Filter").mIsFavorite);
  // Adding it twice is refused.
  EXPECT_FALSE(factory.ChangeFavorite(NativeDescription("Filter 2"), true, TString(u"Again"), TDeviceKey{}));
  EXPECT_EQ(entries.Count(), 1);

  // Whichever name is asked for, the favourite name changes.
  EXPECT_TRUE(factory.ChangeName(NativeDescription("Filter 2"), 0, TString(u"Renamed")));
  EXPECT_EQ(PresetUtf8(entries.At(0)->mFavoriteDisplayName.Value()), "Renamed");

  // A preset entry with an empty library matches every library.
  AddPrefsEntry("Delay", false, "", "Soft", "");
  EXPECT_FALSE(factory.ChangeFavorite(NativeDescription("Delay"), true, TString(u"x"),
                                      TDeviceKey{TString(u"Soft"), TString(u"Bundled Content")}));
  EXPECT_TRUE(factory.ChangeFavorite(NativeDescription("Delay"), true, TString(u"x"),
                                     TDeviceKey{TString(u"Hard"), TString(u"User Library")}));
  // One entry for Filter 2, the "Soft" entry added by hand and the new "Hard" entry, which is last
  // and therefore at index 2.
  ASSERT_EQ(entries.Count(), 3);
  EXPECT_EQ(PresetUtf8(entries.At(2)->mPresetLibrary.Value()), "User Library");
  // The one listed preset is "Hard". After its removal below the Delay lists none, although the
  // "Soft" entry is still in the preferences.
  ASSERT_EQ(NativeDescription("Delay").mFavoritePresets.size(), 1u);

  // Removing: an absent entry fails, a present one goes.
  EXPECT_FALSE(factory.ChangeFavorite(NativeDescription("Delay"), false, TString(),
                                      TDeviceKey{TString(u"Missing"), TString(u"User Library")}));
  EXPECT_TRUE(factory.ChangeFavorite(NativeDescription("Delay"), false, TString(),
                                     TDeviceKey{TString(u"Hard"), TString(u"User Library")}));
  EXPECT_EQ(entries.Count(), 2);
  EXPECT_TRUE(NativeDescription("Delay").mFavoritePresets.empty());
  EXPECT_TRUE(factory.ChangeFavorite(NativeDescription("Filter 2"), false, TString(), TDeviceKey{}));
  // What remains is the "Soft" entry; removing the two favourites did not touch it.
  EXPECT_EQ(entries.Count(), 1);
  EXPECT_FALSE(NativeDescription("Filter 2").mIsFavorite);
  // A rename of a kind whose entry went fails again.
  EXPECT_FALSE(factory.ChangeName(NativeDescription("Filter 2"), 2, TString(u"Other")));
  // Native kinds have no visibility handler.
  EXPECT_FALSE(factory.ChangeVisibility(NativeDescription("Filter 2"), 2));
}

TEST_F(NativeDeviceRegistryTest, AViewBoundLaterReachesTheViewLayerOnTheNextRunOnly) {
  // A kind with a view of its own binds without its view creator and is listed.
  TNativeDeviceCreators withoutView = NativeTestCreators<18>();
  withoutView.mCreateView = nullptr;
  ASSERT_TRUE(BindNativeDevice(18, withoutView));
  ASSERT_TRUE(BindNativeDevice(2, NativeTestCreators<2>()));
  // Kind 19 has not been bound, and a view can be added just to a bound kind. A null creator is
  // refused even for kind 18, which is bound.
  EXPECT_FALSE(BindNativeDeviceView(19, &TNativeTestView<19>::Create));
  EXPECT_FALSE(BindNativeDeviceView(18, nullptr));
  Registry().RegisterNativeDevices();
  EXPECT_FALSE(NativeDescription("Delay").mDevicePath.IsEmpty());
  // Reads and empties the handed list in one go, so each call shows what has arrived since the
  // call before.
  auto handedNames = [] {
    std::vector<std::string> names;
    for (const TNativeDeviceViewCreatorEntry& entry : HandedNativeViewCreators()) {
      names.push_back(PresetUtf8(entry.mClassName));
    }
    HandedNativeViewCreators().clear();
    return names;
  };
  // The Delay is missing here although it is described and has its DSP entry, because it has no
  // view creator yet.
  EXPECT_EQ(handedNames(), (std::vector<std::string>{"TFilter2Device"}));
  EXPECT_EQ(TPlayerDspDeviceFactory::Instance()->CreatorEntries().size(), 2u);

  ASSERT_TRUE(BindNativeDeviceView(18, &TNativeTestView<18>::Create));
  Registry().RegisterNativeDevices();
  // The second run hands over the newly bound view alone; TFilter2Device, handed by the first run,
  // does not come again.
  EXPECT_EQ(handedNames(), (std::vector<std::string>{"TDelayDevice"}));
  EXPECT_EQ(NativeViewHookCalls(), 2);
  // Handed once: a further run hands nothing and does not call the hook.
  Registry().RegisterNativeDevices();
  EXPECT_TRUE(handedNames().empty());
  EXPECT_EQ(NativeViewHookCalls(), 2);
  // Still two after three runs: repeating a run does not add DSP entries a second time.
  EXPECT_EQ(TPlayerDspDeviceFactory::Instance()->CreatorEntries().size(), 2u);
}

TEST_F(NativeDeviceRegistryTest, KindsListedAtLevelZeroAreStillCreatedByName) {
  // Kind 63 is bound without a view class, which is allowed because it shares the Shaper's view.
  ASSERT_TRUE(BindNativeDevice(63, NativeDeviceCreatorsOf<TNativeTestDevice<63>, TNativeTestDspDevice<63>>()));
  ASSERT_TRUE(BindNativeDevice(1, NativeTestCreators<1>()));
  Registry().RegisterNativeDevices();
  struct TLevelCase {
    const char* mDeviceName;
    int mVisibility;
  };
  const TLevelCase cases[] = {{"PDC Test Delay", IsDevelopmentEnvironment() ? 2 : 0}, {"Filter", 0}};
  for (const TLevelCase& c : cases) {
    SCOPED_TRACE(c.mDeviceName);
    EXPECT_EQ(NativeDescription(c.mDeviceName).mVisibility, c.mVisibility);
    // Level 0 affects the listing but not creation: the factory still builds the device when asked
    // for it by name.
    const TPtr<TFilterDevice> device = TFilterDeviceFactory::Instance()->CreateDevice(
        TString(u"Audio/Effects/Native"), PresetText(c.mDeviceName), false);
    ASSERT_TRUE(device);
    EXPECT_EQ(PresetUtf8(device->DeviceName()), c.mDeviceName);
  }
  // Outside the development environment the row is one of level 0.
  const int row = NativeDeviceRowIndexOf(TString(u"TPdcTestDelayDevice"));
  EXPECT_EQ(NativeDeviceVisibility(NativeDeviceRows()[row], false), 0);
}

}  // namespace
