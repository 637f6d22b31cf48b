/*
 * Checks the path, name and key helpers of device descriptions, then the factory that stores
 * descriptions, creates devices from them and tells observers of changes. The usual creator here
 * copies the factory's creation context into the label of a spy device, so the label shows what a
 * creator could read at that moment. Registering, renaming, visibility and favourites work on the
 * stored descriptions, which tests read back with GetDevices. The factory is a singleton that the
 * fixture creates in SetUp and destroys in TearDown, so the plain description tests do without it.
 */
#include "base/text/ReadableException.h"
#include "model/devices/DeviceDescription.h"
#include "model/devices/FilterDeviceFactory.h"
#include "tests/model/DeviceChainTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What a creator saw of the creation context, written into the device's label.
std::string FactoryContextLabel(const TDeviceCreationContext& context) {
  // The four fields are joined with bars, so a context with nothing in it reads "|||".
  return PresetUtf8(context.mPath) + "|" + PresetUtf8(context.mName) + "|" +
         PresetUtf8(context.mDisplayName) + "|" + PresetUtf8(context.mShortDisplayName);
}

TPtr<TFilterDevice> CreateLabelledByContext() {
  TPtr<TSpyDevice> device(new TSpyDevice());
  // The context has to be read here, inside the creator. Once CreateDevice has returned it is
  // blank again.
  device->mLabel = FactoryContextLabel(TFilterDeviceFactory::Instance()->GetCreationContext());
  return TPtr<TFilterDevice>(device.Get());
}

// Builds a description whose names follow from one word: "Reverb" gets "Reverb Display" and
// "Reverb Short". Tests also pass such a fresh description to ChangeName and its relatives, where
// path and name are enough to find the stored kind.
TDeviceDescription FactoryKind(const char* path, const char* name, const char* typeName = "TSpyDevice",
                               TDeviceDescription::TCreator creator = &CreateLabelledByContext) {
  TDeviceDescription description;
  description.mDevicePath = PresetText(path);
  description.mDeviceName = PresetText(name);
  description.mDisplayName = PresetText(std::string(name) + " Display");
  description.mShortDisplayName = PresetText(std::string(name) + " Short");
  description.mTypeName = PresetText(typeName);
  description.mCreator = std::move(creator);
  return description;
}

// Gives "path:name" for each kind and keeps the order of the list, so comparisons also check the
// order in which the factory stores kinds.
std::vector<std::string> FactoryNames(const std::vector<TDeviceDescription>& descriptions) {
  std::vector<std::string> names;
  for (const TDeviceDescription& description : descriptions) {
    names.push_back(PresetUtf8(description.mDevicePath) + ":" + PresetUtf8(description.mDeviceName));
  }
  return names;
}

// An observer of one path that writes what it hears into a shared journal.
struct TFactoryObserverProbe {
  std::string mName;
  // Not owned. Several probes write to the same journal, which has to outlive them.
  std::vector<std::string>* mJournal;

  // The callback is a plain function with a context pointer, so the probe comes back through a
  // cast. It must be registered with a probe of this type as its context.
  static void OnList(void* context, const std::vector<TDeviceDescription>& devices) {
    auto* probe = static_cast<TFactoryObserverProbe*>(context);
    probe->mJournal->push_back(probe->mName + " list " + std::to_string(devices.size()));
  }
  static void OnDescription(void* context, const TDeviceDescription& description) {
    auto* probe = static_cast<TFactoryObserverProbe*>(context);
    probe->mJournal->push_back(probe->mName + " kind " + PresetUtf8(description.mDeviceName) + " '" +
                               PresetUtf8(description.mDisplayName) + "'");
  }
  // Holds the probe's address, so the probe must not move or go away while the factory may still
  // call it. Each call gives an equal pair of function and context, which is how RemoveObserver
  // can be handed a newly made one.
  TDeviceListCallback ListCallback() { return {&OnList, this}; }
  TDeviceDescriptionCallback DescriptionCallback() { return {&OnDescription, this}; }
};

class FilterDeviceFactoryTest : public DeviceChainTest {
protected:
  void SetUp() override {
    DeviceChainTest::SetUp();
    // The instance has to exist and have had OnCreated before a test calls Factory(), which
    // dereferences it without a check.
    TFilterDeviceFactory::CreateInstance()->OnCreated();
  }
  void TearDown() override {
    // The factory goes before the base fixture is taken down, the reverse of SetUp.
    TFilterDeviceFactory::DestroyInstance();
    DeviceChainTest::TearDown();
  }
  static TFilterDeviceFactory& Factory() { return *TFilterDeviceFactory::Instance(); }

  // Native effects, VST and VST3 effects and a VST generator.
  static void RegisterCatalogue() {
    // Six kinds in all: two native effects, two VST effects, one VST3 effect and one generator,
    // and the counts expected by the observer tests come from these. Each registration replaces
    // what is stored under its path, so calling this again brings back the same six and doesn't
    // double them.
    Factory().RegisterDevices({FactoryKind("Audio/Effects/Native", "Filter 2"),
                               FactoryKind("Audio/Effects/Native", "Chorus", "TChorusSpyDevice")},
                              TString(u"Audio/Effects/Native"));
    Factory().RegisterDevices({FactoryKind("Audio/Effects/VST", "Reverb", "TAudioPluginDevice"),
                               FactoryKind("Audio/Effects/VST", "Delay", "TAudioPluginDevice")},
                              TString(u"Audio/Effects/VST"));
    Factory().RegisterDevices({FactoryKind("Audio/Effects/VST3", "Shaper", "TAudioPluginDevice")},
                              TString(u"Audio/Effects/VST3"));
    Factory().RegisterDevices({FactoryKind("Audio/Generators/VST", "Synth", "TAudioPluginDevice")},
                              TString(u"Audio/Generators/VST"));
  }

  // A member of the fixture, so it outlives the probes that a test body declares.
  std::vector<std::string> mJournal;
};

TEST(DeviceDescriptionTest, PathsMatchAtAndBelowThemselves) {
  struct TPathCase {
    const char* mPath;
    const char* mDescriptionPath;
    bool mMatches;
  };
  // The first path must be the second one or a parent of it. Case counts, a longer path does not
  // match its parent, and an empty one matches everything. "Audio/Effectz" has the same length as
  // "Audio/Effects" and differs in the last letter alone, so the comparison has to go right to the
  // end.
  const std::vector<TPathCase> cases{{"Audio/Effects", "Audio/Effects/Native", true},
                                     {"Audio/Effects", "Audio/Effects/VST", true},
                                     {"Audio/Effects", "Audio/Generators/VST", false},
                                     {"Audio/Effects/Native", "Audio/Effects/Native", true},
                                     {"Audio/Effects/Native", "Audio/Effects/VST", false},
                                     {"Audio/Effects/Native", "Audio/Effects", false},
                                     {"Audio/Effects", "audio/effects/Native", false},
                                     {"", "Audio/Effects/Native", true},
                                     {"Audio/Effects", "Audio/Effects", true},
                                     {"Audio/Effects", "Audio/Effectz", false}};
  for (const TPathCase& testCase : cases) {
    EXPECT_EQ(PathMatches(PresetText(testCase.mPath), PresetText(testCase.mDescriptionPath)),
              testCase.mMatches)
        << testCase.mPath << " / " << testCase.mDescriptionPath;
  }
}

TEST(DeviceDescriptionTest, NamesAfterTheLastColonAreTrimmed) {
  struct TColonCase {
    const char* mText;
    const char* mName;
  };
  // In "A: B:\tC " the last colon is the one before the tab, and what follows is trimmed on both
  // sides to "C". Text without a colon comes back untouched, with its trailing space. When nothing
  // follows the colon the whole text is returned, not an empty name.
  const std::vector<TColonCase> cases{{"VST: Synth 1", "Synth 1"},
                                      {"A: B:\tC ", "C"},
                                      {"No colon ", "No colon "},
                                      {"Ends with colon:", "Ends with colon:"},
                                      {"", ""},
                                      {":x", "x"}};
  for (const TColonCase& testCase : cases) {
    EXPECT_EQ(PresetUtf8(NameAfterLastColon(PresetText(testCase.mText))), testCase.mName) << testCase.mText;
  }
}

TEST(DeviceDescriptionTest, KeysOrderByPathThenNameAndFavouritesCountPresets) {
  const TDeviceKey a{TString(u"Audio/Effects/Native"), TString(u"Filter")};
  const TDeviceKey b{TString(u"Audio/Effects/Native"), TString(u"delay")};
  const TDeviceKey c{TString(u"Audio/Effects/VST"), TString(u"A")};
  EXPECT_TRUE(DescriptionKeyLess(a, b));  // 'F' below 'd' by code unit
  EXPECT_FALSE(DescriptionKeyLess(b, a));
  // The path decides before the name: "Native" sorts before "VST", although "delay" would sort
  // after "A".
  EXPECT_TRUE(DescriptionKeyLess(b, c));
  // A key is not less than itself, as sorting and ordered containers demand of a comparison.
  EXPECT_FALSE(DescriptionKeyLess(a, a));

  TDeviceDescription description = FactoryKind("Audio/Effects/Native", "Filter");
  // Path and name alone make up the key, so the display names and the type name of the description
  // play no part.
  EXPECT_TRUE(SameKey(description, a));
  EXPECT_TRUE(DifferentKey(description, b));
  const TDeviceKey preset{TString(u"Bundled"), TString(u"Warm")};
  EXPECT_FALSE(IsFavorite(description, preset));
  description.mFavoritePresets.push_back(preset);
  EXPECT_TRUE(IsFavorite(description, preset));
  // Preset names are compared with their case, so "warm" is not the stored "Warm".
  EXPECT_FALSE(IsFavorite(description, TDeviceKey{TString(u"Bundled"), TString(u"warm")}));
  description.mFavoritePresets.clear();
  // The list is empty by now, so the flag alone makes the preset count: a favourite kind carries
  // all its presets with it.
  description.mIsFavorite = true;
  EXPECT_TRUE(IsFavorite(description, preset));
}

TEST_F(FilterDeviceFactoryTest, DevicesAreCreatedByExactAndCaseFoldedNamesAndPaths) {
  RegisterCatalogue();
  // The fallback is tied to this path and marks its devices with a prefix, so a label tells which
  // creator ran.
  Factory().SetFallbackCreator(TString(u"Audio/Effects/VST"), [] {
    TPtr<TSpyDevice> device(new TSpyDevice());
    device->mLabel =
        "fallback " + FactoryContextLabel(TFilterDeviceFactory::Instance()->GetCreationContext());
    return TPtr<TFilterDevice>(device.Get());
  });
  struct TCreateCase {
    const char* mPath;
    const char* mName;
    bool mUseFallback;
    const char* mLabel;  // null: no device
  };
  // Names and paths are found regardless of case, and a parent path reaches the kinds below it:
  // "AUDIO" with "synth" gives the Synth. The context carries path and name as the caller wrote
  // them, but the display names come from the stored kind. In the fallback case no kind was found,
  // so these two are blank. The fallback has to be asked for, and its path must match in case:
  // "audio/effects/vst" gives no device.
  const std::vector<TCreateCase> cases{
      {"Audio/Effects/Native", "Filter 2", false,
       "Audio/Effects/Native|Filter 2|Filter 2 Display|Filter 2 Short"},
      {"Audio/Effects", "Filter 2", false, "Audio/Effects|Filter 2|Filter 2 Display|Filter 2 Short"},
      {"Audio/Effects/Native", "FILTER 2", false,
       "Audio/Effects/Native|FILTER 2|Filter 2 Display|Filter 2 Short"},
      {"audio/EFFECTS/native", "filter 2", false,
       "audio/EFFECTS/native|filter 2|Filter 2 Display|Filter 2 Short"},
      {"AUDIO", "synth", false, "AUDIO|synth|Synth Display|Synth Short"},
      {"Audio/Effects", "Synth", false, nullptr},
      {"Audio/Generators/VST3", "Synth", false, nullptr},
      {"Audio/Effects/Native", "Missing", true, nullptr},
      {"Audio/Effects/VST", "Missing", false, nullptr},
      {"Audio/Effects/VST", "Missing", true, "fallback Audio/Effects/VST|Missing||"},
      {"audio/effects/vst", "Missing", true, nullptr},
  };
  for (const TCreateCase& testCase : cases) {
    const TPtr<TFilterDevice> device =
        Factory().CreateDevice(PresetText(testCase.mPath), PresetText(testCase.mName), testCase.mUseFallback);
    if (!testCase.mLabel) {
      EXPECT_FALSE(device) << testCase.mPath << " " << testCase.mName;
    } else {
      // Stops the test on null, since the next line looks into the device.
      ASSERT_TRUE(device) << testCase.mPath << " " << testCase.mName;
      EXPECT_EQ(static_cast<TSpyDevice*>(device.Get())->mLabel, testCase.mLabel);
    }
    // The context is blank again after every call, whether a device was made or not, so nothing of
    // one creation shows up in the next.
    EXPECT_EQ(FactoryContextLabel(Factory().GetCreationContext()), "|||");
  }
  // An unknown name is no error: the caller gets null and no status message is sent.
  EXPECT_TRUE(TakeStatusMessages().empty());
}

TEST_F(FilterDeviceFactoryTest, AFailingCreatorGivesAnErrorStatusAndNullOrTheFallback) {
  // Two ways to fail: "Broken" throws and "Empty" returns null. The throwing lambda spells out its
  // return type, because without a return statement it would be deduced as void.
  Factory().RegisterDevices(
      {FactoryKind(
           "Audio/Effects/VST", "Broken", "TAudioPluginDevice",
           []() -> TPtr<TFilterDevice> { throw TReadableException(TString(u"Plug-in 'Broken' is gone.")); }),
       FactoryKind("Audio/Effects/VST", "Empty", "TAudioPluginDevice", [] { return TPtr<TFilterDevice>(); })},
      TString(u"Audio/Effects/VST"));
  int fallbacks = 0;
  Factory().SetFallbackCreator(TString(u"Audio/Effects/VST"), [&fallbacks] {
    ++fallbacks;
    return TPtr<TFilterDevice>(new TSpyDevice());
  });

  // The exception does not leave CreateDevice. It becomes a status message with the exception's
  // own text, and the caller gets null. Although the fallback was asked for, it does not run after
  // an exception, as the count of 0 shows.
  EXPECT_FALSE(Factory().CreateDevice(TString(u"Audio/Effects/VST"), TString(u"Broken"), true));
  EXPECT_EQ(TakeStatusMessages(), (std::vector<TRecordedStatus>{{"Plug-in 'Broken' is gone.", 2}}));
  EXPECT_EQ(FactoryContextLabel(Factory().GetCreationContext()), "|||");
  EXPECT_EQ(fallbacks, 0);

  // A creator that returns null without throwing counts as a miss, so here the last argument
  // decides between null and the fallback.
  EXPECT_FALSE(Factory().CreateDevice(TString(u"Audio/Effects/VST"), TString(u"Empty"), false));
  EXPECT_TRUE(Factory().CreateDevice(TString(u"Audio/Effects/VST"), TString(u"Empty"), true));
  EXPECT_EQ(fallbacks, 1);
}

TEST_F(FilterDeviceFactoryTest, RegisteringAPathReplacesOnlyTheKindsBelowIt) {
  struct TRegisterCase {
    const char* mPath;
    std::vector<TDeviceDescription> mKinds;
    std::vector<std::string> mAfterwards;
  };
  // Kinds that stay keep their order and new ones go to the end, so Echo comes after Synth. Paths
  // are compared by whole parts: registering under "Audio/Effects/VST" leaves the VST3 Shaper
  // alone. An empty list just removes, so "Audio/Effects" with no kinds leaves only the Synth.
  const std::vector<TRegisterCase> cases{
      {"Audio/Effects/VST",
       {FactoryKind("Audio/Effects/VST", "Echo", "TAudioPluginDevice")},
       {"Audio/Effects/Native:Filter 2", "Audio/Effects/Native:Chorus", "Audio/Effects/VST3:Shaper",
        "Audio/Generators/VST:Synth", "Audio/Effects/VST:Echo"}},
      {"Audio/Effects", {}, {"Audio/Generators/VST:Synth"}},
      {"Audio/Generators/VST",
       {FactoryKind("Audio/Generators/VST", "Pad"), FactoryKind("Audio/Generators/VST", "Lead")},
       {"Audio/Effects/Native:Filter 2", "Audio/Effects/Native:Chorus", "Audio/Effects/VST:Reverb",
        "Audio/Effects/VST:Delay", "Audio/Effects/VST3:Shaper", "Audio/Generators/VST:Pad",
        "Audio/Generators/VST:Lead"}},
  };
  for (const TRegisterCase& testCase : cases) {
    // Empties the factory, as a blank path covers all kinds, and the catalogue is then registered
    // anew for each case.
    Factory().RegisterDevices({}, TString());
    RegisterCatalogue();
    Factory().RegisterDevices(testCase.mKinds, PresetText(testCase.mPath));
    EXPECT_EQ(FactoryNames(Factory().GetDevices(TString())), testCase.mAfterwards) << testCase.mPath;
  }
  const std::vector<std::string> native{"Audio/Effects/Native:Filter 2", "Audio/Effects/Native:Chorus"};
  // The last case touched just the generators, so the native kinds are still there for these
  // checks.
  EXPECT_EQ(FactoryNames(Factory().GetDevices(TString(u"Audio/Effects/Native"))), native);
  EXPECT_TRUE(Factory().CreateDevice(TString(u"Audio/Effects"), TString(u"Chorus"), false));
  Factory().RegisterDevices({}, TString(u"Audio/Effects"));
  // The same request gave a device two lines earlier. With the kind unregistered it must give
  // null, so an earlier success must not linger in the lookup.
  EXPECT_FALSE(Factory().CreateDevice(TString(u"Audio/Effects"), TString(u"Chorus"), false));
}

TEST_F(FilterDeviceFactoryTest, ObserversHearAtOnceAndOfChangesAtAndBelowTheirPath) {
  TFactoryObserverProbe audio{"audio", &mJournal};
  TFactoryObserverProbe effects{"effects", &mJournal};
  TFactoryObserverProbe vst{"vst", &mJournal};
  TFactoryObserverProbe generators{"generators", &mJournal};
  Factory().AddObserver(audio.ListCallback(), audio.DescriptionCallback(), TString(u"Audio"));
  // Adding an observer calls its list callback at once, even when the factory holds nothing.
  EXPECT_EQ(mJournal, (std::vector<std::string>{"audio list 0"}));
  RegisterCatalogue();
  // The audio observer was told of each registration in the catalogue, and those lines are not of
  // interest here.
  mJournal.clear();
  Factory().AddObserver(effects.ListCallback(), effects.DescriptionCallback(), TString(u"Audio/Effects"));
  Factory().AddObserver(vst.ListCallback(), vst.DescriptionCallback(), TString(u"Audio/Effects/VST"));
  Factory().AddObserver(generators.ListCallback(), generators.DescriptionCallback(),
                        TString(u"Audio/Generators"));
  // Each observer gets the kinds at and below its own path: 2 native, 2 VST and 1 VST3 make 5
  // effects.
  EXPECT_EQ(mJournal, (std::vector<std::string>{"effects list 5", "vst list 2", "generators list 1"}));

  mJournal.clear();
  Factory().RegisterDevices({FactoryKind("Audio/Effects/VST", "Echo", "TAudioPluginDevice")},
                            TString(u"Audio/Effects/VST"));
  std::sort(mJournal.begin(), mJournal.end());  // the map's order is free
  // One kind takes the place of two, so audio goes from 6 to 5, effects from 5 to 4 and vst from 2
  // to 1. The generators observer hears nothing, as its kinds did not change.
  EXPECT_EQ(mJournal, (std::vector<std::string>{"audio list 5", "effects list 4", "vst list 1"}));

  mJournal.clear();
  // ChangeName needs a handler for the kind's path that agrees, so this one accepts everything.
  Factory().SetNameHandler(TString(u"Audio/Effects/VST"),
                           [](TDeviceDescription, int, const TString&) { return true; });
  ASSERT_TRUE(Factory().ChangeName(FactoryKind("Audio/Effects/VST", "Echo"), 0, TString(u"Big Echo")));
  std::sort(mJournal.begin(), mJournal.end());
  // A new name goes out through the description callback, with the new text already stored, and no
  // list is sent.
  EXPECT_EQ(mJournal, (std::vector<std::string>{"audio kind Echo 'Big Echo'", "effects kind Echo 'Big Echo'",
                                                "vst kind Echo 'Big Echo'"}));

  mJournal.clear();
  // These callbacks were added for "Audio", so this call finds no match and must leave the
  // observer that does listen at "Audio/Effects" in place. The next call names the right path and
  // takes audio off.
  Factory().RemoveObserver(audio.ListCallback(), audio.DescriptionCallback(), TString(u"Audio/Effects"));
  Factory().RemoveObserver(audio.ListCallback(), audio.DescriptionCallback(), TString(u"Audio"));
  Factory().RegisterDevices({}, TString(u"Audio/Effects/VST3"));
  std::sort(mJournal.begin(), mJournal.end());
  // With the VST3 kind gone, two native effects and Echo remain. The vst observer is silent, since
  // "Audio/Effects/VST3" is not below "Audio/Effects/VST".
  EXPECT_EQ(mJournal, (std::vector<std::string>{"effects list 3"}));
}

// An observer that removes itself and registers kinds while it is told.
struct TFactorySelfRemovingProbe {
  int mCalls = 0;
  // The first call comes from AddObserver itself, so the second is the first real change, and the
  // work is done then. The count goes up before the comparison, so the nested registration can't
  // enter this branch again for the same probe.
  static void OnList(void* context, const std::vector<TDeviceDescription>&) {
    auto* probe = static_cast<TFactorySelfRemovingProbe*>(context);
    if (++probe->mCalls == 2) {
      // Removal comes before the registration, which would otherwise tell this probe again. The
      // arguments have to equal those given to AddObserver, null description callback included.
      TFilterDeviceFactory::Instance()->RemoveObserver({&OnList, context}, {nullptr, nullptr},
                                                       TString(u"Audio"));
      TFilterDeviceFactory::Instance()->RegisterDevices({FactoryKind("Audio/Effects/Native", "Late")},
                                                        TString(u"Audio/Effects/Native"));
    }
  }
};

TEST_F(FilterDeviceFactoryTest, AnObserverMayRemoveItselfAndRegisterKindsWhileItIsTold) {
  TFactorySelfRemovingProbe probe;
  // Shares its callback function with the first probe and differs in the context pointer alone, so
  // removing one must not remove the other.
  TFactorySelfRemovingProbe other;
  Factory().AddObserver({&TFactorySelfRemovingProbe::OnList, &probe}, {nullptr, nullptr}, TString(u"Audio"));
  Factory().AddObserver({&TFactorySelfRemovingProbe::OnList, &other}, {nullptr, nullptr}, TString(u"Audio"));
  RegisterCatalogue();
  // One call on adding and one on the first registration. After it took itself off, the probe
  // hears of neither its own nested registration nor the rest of the catalogue.
  EXPECT_EQ(probe.mCalls, 2);
  // This one also removes itself at its second call, so any further call comes from a round of
  // notices that had already begun. Such a round has to survive changes to the set of observers.
  EXPECT_GT(other.mCalls, 2);
  // The nested registration replaced Filter 2 and Chorus while the factory was still telling of
  // them, and the outer call must not put them back.
  EXPECT_EQ(FactoryNames(Factory().GetDevices(TString(u"Audio/Effects/Native"))),
            (std::vector<std::string>{"Audio/Effects/Native:Late"}));
}

TEST_F(FilterDeviceFactoryTest, NameChangesGoThroughTheOwnersHandler) {
  RegisterCatalogue();
  struct TNameCase {
    // Which text to change: 0 is the display name, 1 the short one and 2 the favourite one. With 3
    // no stored text changes, yet the call succeeds and observers are told.
    int mWhich;
    bool mHandlerAccepts;
    bool mResult;
    const char* mDisplay;
    const char* mShort;
    const char* mFavorite;
  };
  const std::vector<TNameCase> cases{{0, true, true, "New", "Reverb Short", ""},
                                     {1, true, true, "Reverb Display", "New", ""},
                                     {2, true, true, "Reverb Display", "Reverb Short", "New"},
                                     {3, true, true, "Reverb Display", "Reverb Short", ""},
                                     {0, false, false, "Reverb Display", "Reverb Short", ""}};
  TFactoryObserverProbe vst{"vst", &mJournal};
  Factory().AddObserver(vst.ListCallback(), vst.DescriptionCallback(), TString(u"Audio/Effects/VST"));
  std::vector<std::string> handled;
  // Captured by reference, so the one handler set below can agree or refuse case by case.
  bool accepts = true;
  Factory().SetNameHandler(
      TString(u"Audio/Effects/VST"),
      [&handled, &accepts](TDeviceDescription description, int which, const TString& text) {
        handled.push_back(PresetUtf8(description.mDeviceName) + " " + std::to_string(which) + " " +
                          PresetUtf8(text));
        return accepts;
      });
  for (const TNameCase& testCase : cases) {
    // Puts the catalogue's names back after the previous case. The handler stays set through this.
    RegisterCatalogue();
    // Registering told the observer as well, so the journal is emptied after it and before the
    // change.
    mJournal.clear();
    handled.clear();
    accepts = testCase.mHandlerAccepts;
    EXPECT_EQ(
        Factory().ChangeName(FactoryKind("Audio/Effects/VST", "Reverb"), testCase.mWhich, TString(u"New")),
        testCase.mResult);
    // The handler is asked exactly once with the new text, also when it goes on to refuse.
    EXPECT_EQ(handled, (std::vector<std::string>{"Reverb " + std::to_string(testCase.mWhich) + " New"}));
    // Reverb was registered first under this path, so it is at index 0.
    const TDeviceDescription stored = Factory().GetDevices(TString(u"Audio/Effects/VST"))[0];
    EXPECT_EQ(PresetUtf8(stored.mDisplayName), testCase.mDisplay) << testCase.mWhich;
    EXPECT_EQ(PresetUtf8(stored.mShortDisplayName), testCase.mShort) << testCase.mWhich;
    EXPECT_EQ(PresetUtf8(stored.mFavoriteDisplayName), testCase.mFavorite) << testCase.mWhich;
    // An accepted change gives one line with the display name as it now stands: "New" for 0 and
    // still "Reverb Display" for 1, 2 and 3. A refused one gives no line.
    EXPECT_EQ(mJournal, testCase.mResult ? std::vector<std::string>{"vst kind Reverb '" +
                                                                    std::string(testCase.mDisplay) + "'"}
                                         : std::vector<std::string>{})
        << testCase.mWhich;
  }

  // Without a handler, or for a kind no longer registered, nothing changes.
  EXPECT_FALSE(Factory().ChangeName(FactoryKind("Audio/Effects/Native", "Chorus"), 0, TString(u"X")));
  // The handler belongs to the path it was set for and does not answer for the parent path.
  EXPECT_FALSE(Factory().HasNameHandler(TString(u"Audio/Effects")));
  EXPECT_TRUE(Factory().HasNameHandler(TString(u"Audio/Effects/VST")));
  EXPECT_FALSE(Factory().ChangeName(FactoryKind("Audio/Effects/VST", "Gone"), 0, TString(u"X")));
  // The probe is a local of this test and the factory lives on until TearDown.
  Factory().RemoveObserver(vst.ListCallback(), vst.DescriptionCallback(), TString(u"Audio/Effects/VST"));
}

TEST_F(FilterDeviceFactoryTest, VisibilityAndFavouritesChangeTheStoredKind) {
  RegisterCatalogue();
  const TString path(u"Audio/Effects/VST");
  // No handler is set yet, so the change is turned down.
  EXPECT_FALSE(Factory().ChangeVisibility(FactoryKind("Audio/Effects/VST", "Reverb"), 1));
  Factory().SetVisibilityHandler(path, [](TDeviceDescription, int) { return true; });
  // Takes the flag, a text and a preset key. Agreeing to everything leaves the outcome to what the
  // factory stores.
  Factory().SetFavoriteHandler(
      path, [](TDeviceDescription, bool, const TString&, const TDeviceKey&) { return true; });
  EXPECT_TRUE(Factory().HasVisibilityHandler(path));
  EXPECT_TRUE(Factory().HasFavoriteHandler(path));
  EXPECT_TRUE(Factory().ChangeVisibility(FactoryKind("Audio/Effects/VST", "Reverb"), 1));
  EXPECT_EQ(Factory().GetDevices(path)[0].mVisibility, 1);

  const TDeviceKey warm{TString(u"Bundled"), TString(u"Warm")};
  const TDeviceKey dark{TString(u"Bundled"), TString(u"Dark")};
  struct TFavoriteCase {
    bool mFlag;
    const char* mText;
    // A default key means the kind itself, and any other key names one of its presets.
    TDeviceKey mKey;
    bool mIsFavorite;
    const char* mFavoriteName;
    std::vector<std::string> mPresets;
  };
  // The rows build on each other, as the same stored Reverb is changed throughout. The text counts
  // just for the kind itself, so "ignored" never replaces "Fav". Adding Warm twice stores it once,
  // and removing it twice is no error. The last row clears the kind's flag and name but leaves
  // Dark, so kind and presets are kept apart.
  const std::vector<TFavoriteCase> cases{
      {true, "Fav", TDeviceKey(), true, "Fav", {}},   {true, "ignored", warm, true, "Fav", {"Warm"}},
      {true, "ignored", warm, true, "Fav", {"Warm"}}, {true, "", dark, true, "Fav", {"Warm", "Dark"}},
      {false, "", warm, true, "Fav", {"Dark"}},       {false, "", warm, true, "Fav", {"Dark"}},
      {false, "", TDeviceKey(), false, "", {"Dark"}},
  };
  for (const TFavoriteCase& testCase : cases) {
    EXPECT_TRUE(Factory().ChangeFavorite(FactoryKind("Audio/Effects/VST", "Reverb"), testCase.mFlag,
                                         PresetText(testCase.mText), testCase.mKey));
    const TDeviceDescription stored = Factory().GetDevices(path)[0];
    EXPECT_EQ(stored.mIsFavorite, testCase.mIsFavorite);
    EXPECT_EQ(PresetUtf8(stored.mFavoriteDisplayName), testCase.mFavoriteName);
    std::vector<std::string> presets;
    for (const TDeviceKey& key : stored.mFavoritePresets) {
      // The second part of the key is the preset's name. Both presets share "Bundled" as the first
      // part.
      presets.push_back(PresetUtf8(key.mSecond));
    }
    EXPECT_EQ(presets, testCase.mPresets) << testCase.mFlag << " " << PresetUtf8(testCase.mKey.mSecond);
  }
}

TEST_F(FilterDeviceFactoryTest, TypeNamesAreListedOnceAndChainsAskByTypeOrName) {
  RegisterCatalogue();
  std::vector<std::string> typeNames;
  for (const TString& name : Factory().GetDeviceTypeNames(TString(u"Audio/Effects"))) {
    typeNames.push_back(PresetUtf8(name));
  }
  // Reverb, Delay and Shaper share a type, which is listed once, and the order is that of first
  // registration.
  EXPECT_EQ(typeNames, (std::vector<std::string>{"TSpyDevice", "TChorusSpyDevice", "TAudioPluginDevice"}));
  EXPECT_EQ(Factory().GetDeviceTypeNames(TString(u"Audio/Generators/VST")).size(), 1u);
  EXPECT_TRUE(Factory().GetDeviceTypeNames(TString(u"Audio/Meta")).empty());

  struct THasCase {
    const char* mName;
    const char* mTypeName;
    const char* mPath;
    bool mHas;
  };
  // A type name decides alone when there is one: "Anything" passes with a known type, and Chorus
  // fails with an unknown one. Without a type the name has to match, here with its case, so
  // "chorus" is not found although CreateDevice would accept it.
  const std::vector<THasCase> cases{{"Anything", "TAudioPluginDevice", "Audio/Effects", true},
                                    {"Anything", "TAudioPluginDevice", "Audio/Effects/Native", false},
                                    {"Chorus", "", "Audio/Effects", true},
                                    {"Chorus", "", "Audio/Generators", false},
                                    {"Chorus", "TUnknownDevice", "Audio/Effects", false},
                                    {"chorus", "", "Audio/Effects", false}};
  for (const THasCase& testCase : cases) {
    // Just the name and type are filled in, as the path to look under is passed separately.
    TDeviceDescription description;
    description.mDeviceName = PresetText(testCase.mName);
    description.mTypeName = PresetText(testCase.mTypeName);
    EXPECT_EQ(Factory().HasDevice(description, PresetText(testCase.mPath)), testCase.mHas)
        << testCase.mName << " " << testCase.mTypeName << " " << testCase.mPath;
  }
}

}  // namespace
