/*
 * Checks a filter device inside a chain: its names, its parameter slots, its reset, and how it is
 * stored to presets and recalled from them. A preset holds a device of its own in a slot, and a
 * recall copies settings from that device only if it is of the same kind. A device can also carry
 * two compare presets, A and B, which stay with it through a recall but are kept out of preset
 * files. Failures return false or nullptr and leave one status message, which the tests collect
 * with TakeStatusMessages.
 */
#include "document/UndoChain.h"
#include "model/devices/FilterDevice.h"
#include "model/devices/FilterDeviceContainer.h"
#include "model/devices/FilterDevicePreset.h"
#include "tests/document/XmllintSupport.h"
#include "tests/model/DeviceChainTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A device whose class the registry does not know: it cannot be copied.
class TUnregisteredSpyDevice : public TSpyDevice {
public:
  // Called again at this level because, while the base constructor runs, the object still has the
  // base class as its dynamic type.
  TUnregisteredSpyDevice() { InitTypeName(); }
};

// Many automatable parameters after the on/off one.
class TManyParameterSpyDevice : public TSpyDevice {
public:
  // The names are P0, P1 and so on. They follow the parameters that TSpyDevice has already added,
  // so P0 has index 2.
  explicit TManyParameterSpyDevice(int extra) {
    for (int i = 0; i < extra; ++i) {
      mExtra.emplace_back(new TFilterDeviceParameter(PresetText("P" + std::to_string(i)), TRange<float>(0, 1), 0,
                                                     TFilterDeviceParameter::kRamped, TFilterDeviceParameter::kUnipolar,
                                                     TFilterDeviceParameter::kDeviceOnly));
      // The pointer stays valid when the vector grows, because growing moves the TPtr objects and
      // not the parameters they refer to.
      AddParameter(mExtra.back().Get());
    }
    InitTypeName();
  }
  // Holds a reference to each extra parameter, so one that is removed from the device still exists
  // until the device goes.
  std::vector<TPtr<TFilterDeviceParameter>> mExtra;
};

// Gives each test a root with a chain and one spy device named D at position 0.
class FilterDeviceTest : public DeviceChainTest {
protected:
  void SetUp() override {
    DeviceChainTest::SetUp();
    // Makes a readable name known for the class without registering it, so cloning still fails but
    // the message can name the class.
    DeclareClassName(typeid(TUnregisteredSpyDevice), TString(u"TUnregisteredSpyDevice"));
    mRoot = new TChainTestRoot();
    mDevice = Spy("D");
    mRoot->mpChain->InsertDevice(mDevice.Get(), 0, false);
  }
  void TearDown() override {
    // The device and the root are released before the base class tears down the surroundings they
    // were made in.
    mDevice = nullptr;
    mRoot = nullptr;
    DeviceChainTest::TearDown();
  }
  TPtr<TChainTestRoot> mRoot;
  TPtr<TSpyDevice> mDevice;
};

// The display name falls back to the device name. The short name falls back to the display name
// first and to the device name after that, so Echo without a short name is shown as Echo and not
// as Delay.
TEST_F(FilterDeviceTest, EmptyNamesFallBackToTheOtherNames) {
  struct TNameCase {
    const char* mDisplay;
    const char* mShort;
    const char* mShownDisplay;
    const char* mShownShort;
  };
  const std::vector<TNameCase> cases{
      {"", "", "Delay", "Delay"}, {"Echo", "", "Echo", "Echo"}, {"Echo", "E", "Echo", "E"}, {"", "E", "Delay", "E"}};
  for (const TNameCase& testCase : cases) {
    const TPtr<TSpyDevice> device(new TSpyDevice(TString(u"Delay"), PresetText(testCase.mDisplay), PresetText(testCase.mShort)));
    EXPECT_EQ(PresetUtf8(device->GetDisplayName()), testCase.mShownDisplay) << testCase.mDisplay << "|" << testCase.mShort;
    EXPECT_EQ(PresetUtf8(device->GetViewTitle()), testCase.mShownShort) << testCase.mDisplay << "|" << testCase.mShort;
  }
}

TEST_F(FilterDeviceTest, RenamingKeepsTheNumberAndAnEmptyLinkTargetRestoresTheDisplayNames) {
  const TPtr<TSpyDevice> device = Spy("X");
  TPresetBangCounter nameChanged;
  device->NameChangedObservable().AddNotifier(&nameChanged, &TPresetBangCounter::OnBang);
  // Stands in for a numbering given by the chain; the rename below has to replace the text and
  // keep the (2).
  device->NumberedDisplayName() = TString(u"Delay (2)");
  device->SetDisplayName(TString(u"Echo"));
  EXPECT_EQ(PresetUtf8(device->NumberedDisplayName().Value()), "Echo (2)");
  EXPECT_EQ(PresetUtf8(device->DisplayName()), "Echo");
  device->SetLinkTargetName(TString(u"#SC>Bass"));
  EXPECT_EQ(PresetUtf8(device->GetViewTitle()), "#SC>Bass");
  // An empty target ends the link: the short name returns to the display name, and the title shows
  // the numbered form again.
  device->SetLinkTargetName(TString());
  EXPECT_EQ(PresetUtf8(device->ShortName()), "Echo");
  EXPECT_EQ(PresetUtf8(device->GetViewTitle()), "Echo (2)");
  // Four calls above changed a name and the observer was called four times, although
  // SetDisplayName alters both the plain and the numbered name.
  EXPECT_EQ(nameChanged.mCount, 4);
  device->NameChangedObservable().RemoveNotifier(&nameChanged, &TPresetBangCounter::OnBang);
}

// There are 36 slots, and the on/off and Time parameters use the first two of them. That leaves
// slots 2 to 35 for P0 to P33, while P34 to P39 get -1 and can't be automated.
TEST_F(FilterDeviceTest, TheFirstThirtySixAutomatableParametersGetSlots) {
  const TPtr<TManyParameterSpyDevice> device(new TManyParameterSpyDevice(40));
  // On/off, Time, then 40 more.
  ASSERT_EQ(device->ParameterCount(), 42);
  EXPECT_EQ(device->ParameterAt(0), device->IsActiveParameter());
  std::vector<int> slots;
  for (int i = 0; i < device->ParameterCount(); ++i) {
    slots.push_back(device->ParameterAt(i)->AutomationSlot());
    // Until something is removed, index and slot agree; past the last slot the index goes on
    // counting.
    EXPECT_EQ(device->ParameterAt(i)->IndexInDevice(), i);
  }
  for (int i = 0; i < 42; ++i) {
    EXPECT_EQ(slots[static_cast<std::size_t>(i)], i <= 35 ? i : -1) << i;
  }
  EXPECT_EQ(device->GetParameterBySlot(7), device->ParameterAt(7));
  // Positions move, slots stay: the search finds the parameter by its slot.
  device->RemoveParameter(device->ParameterAt(3));
  EXPECT_EQ(device->GetParameterBySlot(7)->AutomationSlot(), 7);
  // The parameter with slot 7 has moved to position 6, so a slot must not be used as an index. The
  // slot of the removed parameter stays empty and is not given to a neighbour.
  EXPECT_EQ(device->GetParameterBySlot(7), device->ParameterAt(6));
  EXPECT_EQ(device->GetParameterBySlot(3), nullptr);
  EXPECT_EQ(device->FindParameterByName(TString(u"Time")), device->mpTime.Get());
  // The search by name distinguishes upper and lower case.
  EXPECT_EQ(device->FindParameterByName(TString(u"time")), nullptr);
}

// The on/off parameter is left out of the reset as a whole, both its value and its mapping, so
// resetting a device that is switched off does not make it sound.
TEST_F(FilterDeviceTest, ResettingKeepsTheOnOffStateAndDropsEveryOtherMapping) {
  mDevice->SetActiveAudioValue(false);
  mDevice->IsActiveParameter()->AddMidiMapping(TMidiMapping::kControllers, 0, 1);
  mDevice->mpTime->AddMidiMapping(TMidiMapping::kControllers, 0, 2);
  mDevice->mpTime->mValue = 0.9f;
  // Discards what the preparation has written, so that the journal checked below belongs to the
  // reset alone.
  TakeDeviceSpyJournal();
  mDevice->ResetToDefaults();
  EXPECT_FALSE(mDevice->IsActive());
  EXPECT_NE(mDevice->IsActiveParameter()->GetMidiMapping(), nullptr);
  EXPECT_EQ(mDevice->mpTime->GetMidiMapping(), nullptr);
  EXPECT_EQ(mDevice->mpTime->mValue.Value(), 0.25f);
  EXPECT_EQ(TakeDeviceSpyJournal(), (std::vector<std::string>{"D ResetProperties"}));
}

// A refused recall changes nothing, as the Time value of 0.25 shows. The two refusals have
// different messages: one for a device of another kind and one for a preset without a device.
TEST_F(FilterDeviceTest, PresetDataIsTakenOnlyFromTheSameKind) {
  const TPtr<TChorusSpyDevice> chorus(new TChorusSpyDevice());
  chorus->mpTime->mValue = 0.8f;
  const TPtr<TFilterDevicePreset> preset(new TFilterDevicePreset());
  ASSERT_TRUE(chorus->StoreToPreset(preset.Get(), TFilterDevice::kStripForCompare));
  EXPECT_FALSE(mDevice->RecallFromPreset(preset.Get()));
  EXPECT_EQ(TakeStatusMessages(),
            (std::vector<TRecordedStatus>{{"Can not load device settings from a 'Chorus' into a 'Delay'.", 1}}));
  EXPECT_EQ(mDevice->mpTime->mValue.Value(), 0.25f);

  const TPtr<TFilterDevicePreset> empty(new TFilterDevicePreset());
  EXPECT_FALSE(mDevice->RecallFromPreset(empty.Get()));
  EXPECT_EQ(TakeStatusMessages(),
            (std::vector<TRecordedStatus>{{"Failed to recall a preset (the preset's \"DeviceSlot\" holds no device)", 2}}));
}

// The recalled preset belongs to the device that is being overwritten, so the recall must neither
// drop it nor drop its counterpart B.
TEST_F(FilterDeviceTest, RecallingAComparePresetKeepsBothAndEmptiesTheSelection) {
  mDevice->mpTime->mValue = 0.6f;
  GiveComparePresetA(*mDevice);
  const TPtr<TFilterDevicePreset> presetB(new TFilterDevicePreset());
  mDevice->mpTime->mValue = 0.7f;
  ASSERT_TRUE(mDevice->StoreToPreset(presetB.Get(), TFilterDevice::kStripForCompare));
  mDevice->RunTimePresetB().SetNode(presetB.Get());
  mDevice->SetSelectedPreset(TString(u"Chosen"), TString(u"User Library"));
  // Differs from both 0.6 in A and 0.7 in B, so each recall has to make a visible change.
  mDevice->mpTime->mValue = 0.1f;
  mDevice->mCustomDeviceName = TString(u"Mine");

  ASSERT_TRUE(mDevice->RecallFromPreset(mDevice->RunTimePresetA().Node()));
  EXPECT_EQ(mDevice->mpTime->mValue.Value(), 0.6f);
  EXPECT_TRUE(mDevice->HasRunTimePresetA());
  EXPECT_TRUE(mDevice->HasRunTimePresetB());
  EXPECT_EQ(PresetUtf8(mDevice->SelectedPresetNameMember().Value()), "");
  EXPECT_EQ(PresetUtf8(mDevice->mCustomDeviceName.Value()), "Mine");
  // B can still be recalled after A, which shows that the first recall left its contents alone.
  ASSERT_TRUE(mDevice->RecallFromPreset(mDevice->RunTimePresetB().Node()));
  EXPECT_EQ(mDevice->mpTime->mValue.Value(), 0.7f);
  // The type name depends on the content: with a TSpyDevice inside it is TSpyDevicePreset, while
  // an empty preset reports the plain class name.
  EXPECT_EQ(PresetUtf8(mDevice->RunTimePresetA().Node()->CppTypeName()), "TSpyDevicePreset");
  EXPECT_EQ(PresetUtf8(TPtr<TFilterDevicePreset>(new TFilterDevicePreset())->CppTypeName()), "TFilterDevicePreset");
  // A device in a compare preset belongs to the chain of the device holding it.
  TFilterDevice* inPreset = mDevice->RunTimePresetA().Node()->Device();
  // The search for the owner climbs out of the preset to the device that holds it and on to the
  // chain, so the inner device and mDevice give the same container.
  EXPECT_TRUE(inPreset->IsInsidePreset());
  EXPECT_EQ(TFilterDevice::GetOwningDeviceContainer(inPreset), mRoot->mpChain.Get());
  EXPECT_EQ(TFilterDevice::GetOwningDeviceContainer(mDevice.Get()), mRoot->mpChain.Get());
  EXPECT_EQ(TFilterDeviceParameter::GetOwningFilterDevice(mDevice->mpTime.Get()), mDevice.Get());
}

// Whatever belongs to this one use of the device, such as its mappings, its own name or its on/off
// state, stays out of the file, so loading can't overwrite it elsewhere.
TEST_F(FilterDeviceTest, APresetFileHoldsTheSoundOnly) {
  mDevice->mpTime->mValue = 0.375f;
  // The mapping, the custom name and the compare preset are set here so that their absence from
  // the file means something.
  mDevice->mpTime->AddMidiMapping(TMidiMapping::kControllers, 0, 2);
  mDevice->mIsMaximized = false;
  mDevice->mCustomDeviceName = TString(u"Mine");
  GiveComparePresetA(*mDevice);
  const std::string path = SandboxPath("Delay.xkdp");
  ASSERT_TRUE(mDevice->SavePreset(PresetText(path)));
  ExpectXmllintAccepts(path);
  for (const char* present : {"/FilterDevicePreset/DeviceSlot[@type='SpyDevice']", "//DeviceSlot/IsMaximized",
                              "//DeviceSlot/Time/Value"}) {
    // xmllint returns 0 if the path finds a node and another status if it finds none, which is
    // what the loop over the absent elements relies on.
    EXPECT_EQ(XmllintExitStatus({"--xpath", present, path}), 0) << present << "\n" << ReadFile("Delay.xkdp");
  }
  for (const char* absent : {"//SelectedPresetName", "//SelectedPresetLibrary", "//SelectedPresetIsModified",
                             "//CustomDeviceName", "//IsSelected", "//IsActive", "//RunTimePresetA",
                             "//RunTimePresetB", "//Visualization", "//MidiMappings"}) {
    EXPECT_NE(XmllintExitStatus({"--xpath", absent, path}), 0) << absent << "\n" << ReadFile("Delay.xkdp");
  }
  // The device itself still writes everything.
  EXPECT_TRUE(mDevice->HasObservableMember(mDevice->mCustomDeviceName));

  const TPtr<TSpyDevice> other = Spy("O");
  // Switched off before loading: the file holds no on/off state, so the device has to stay off.
  other->SetActiveAudioValue(false);
  ASSERT_TRUE(other->LoadPreset(PresetText(path)));
  EXPECT_EQ(other->mpTime->mValue.Value(), 0.375f);
  EXPECT_FALSE(other->mIsMaximized.Value());
  EXPECT_FALSE(other->IsActive());
  EXPECT_EQ(other->mpTime->GetMidiMapping(), nullptr);
}

// The file can be read, but its slot is empty. LoadPreset reports this and returns before it
// touches the device, so Time keeps 0.5.
TEST_F(FilterDeviceTest, APresetFileWithoutADeviceFailsLikeAnUnreadableOne) {
  const TPtr<TFilterDevicePreset> empty(new TFilterDevicePreset());
  const std::string path = SandboxPath("Empty.xkdp");
  empty->SaveToXmlFile(PresetText(path), 0);
  mDevice->mpTime->mValue = 0.5f;
  EXPECT_FALSE(mDevice->LoadPreset(PresetText(path)));
  EXPECT_EQ(TakeStatusMessages(),
            (std::vector<TRecordedStatus>{{"Failed to load a preset (the preset's \"DeviceSlot\" holds no device)", 2}}));
  EXPECT_EQ(mDevice->mpTime->mValue.Value(), 0.5f);
}

// Stripping happens when a document is written and not when it is read, and it acts on the node in
// memory: IsStripped turns from false to true through the second save.
TEST_F(FilterDeviceTest, AComparePresetReadFromAFileIsStrippedWhenWrittenAgain) {
  GiveComparePresetA(*mDevice);
  const std::string first = SandboxPath("First.xml");
  mRoot->SaveToXmlFile(PresetText(first), 0);
  const TPtr<TChainTestRoot> loaded(new TChainTestRoot());
  loaded->LoadFromXmlFile(PresetText(first));
  TFilterDevice* device = loaded->mpChain->GetDevice(0);
  ASSERT_NE(device, nullptr);
  ASSERT_TRUE(device->HasRunTimePresetA());
  EXPECT_FALSE(device->RunTimePresetA().Node()->Device()->IsStripped());
  const std::string second = SandboxPath("Second.xml");
  loaded->SaveToXmlFile(PresetText(second), 0);
  EXPECT_TRUE(device->RunTimePresetA().Node()->Device()->IsStripped());
  EXPECT_EQ(XmllintExitStatus({"--xpath", "//RunTimePresetA//Time/Value", second}), 0);
  EXPECT_NE(XmllintExitStatus({"--xpath", "//RunTimePresetA//IsActive", second}), 0) << ReadFile("Second.xml");
  EXPECT_NE(XmllintExitStatus({"--xpath", "//RunTimePresetA//SelectedPresetName", second}), 0);
  // This path matches devices directly in the chain and not those inside presets, so it shows that
  // the outer device keeps its on/off state.
  EXPECT_EQ(XmllintExitStatus({"--xpath", "/ChainTestRoot/Chain/Devices/*/IsActive", second}), 0);
}

// Clone returns nullptr for a class the registry can't create, so callers have to check the result
// before they use it.
TEST_F(FilterDeviceTest, AFailedCloneIsReportedAndGivesNothing) {
  const TPtr<TSpyDevice> unregistered(new TUnregisteredSpyDevice());
  EXPECT_EQ(unregistered->Clone(), nullptr);
  EXPECT_EQ(TakeStatusMessages(),
            (std::vector<TRecordedStatus>{{"Failed to clone an object of type 'TUnregisteredSpyDevice' (the class "
                                           "'TUnregisteredSpyDevice' is not registered).",
                                           2}}));
  // The same call on a registered class gives a copy that includes the current parameter value.
  mDevice->mpTime->mValue = 0.4f;
  const TPtr<TDocumentNode> clone = mDevice->Clone();
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(static_cast<TSpyDevice*>(clone.Get())->mpTime->mValue.Value(), 0.4f);
}

// A change counts as a user edit when it is made to the document value on the GUI side. Values
// arriving from playback and switching the device on or off leave the preset unmodified.
TEST_F(FilterDeviceTest, OnlyUserEditsOnTheGuiMarkThePresetModified) {
  TPresetBangCounter edits;
  mDevice->UserEditObservable().AddNotifier(&edits, &TPresetBangCounter::OnBang);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    mDevice->mpTime->AudioValue().SetValue(0.9f);
  }
  // Brings the audio change into the document first; otherwise the count of 0 would merely mean
  // that nothing had arrived yet.
  PumpUntilIdle();
  EXPECT_EQ(mDevice->mpTime->mValue.Value(), 0.9f);
  EXPECT_EQ(edits.mCount, 0);
  EXPECT_FALSE(mDevice->IsPresetModified());
  mDevice->SetActiveAudioValue(false);
  EXPECT_EQ(edits.mCount, 0);

  mDevice->mpTime->mValue = 0.3f;
  EXPECT_EQ(edits.mCount, 1);
  EXPECT_TRUE(mDevice->IsPresetModified());

  TObservableBaseType<int> setting(0);
  // Other observable settings can be included as well. The flag is cleared before the edit, so
  // that it is this setting that raises it again.
  mDevice->WatchForPresetChange(setting);
  mDevice->ClearPresetModified();
  setting = 4;
  EXPECT_EQ(edits.mCount, 2);
  EXPECT_TRUE(mDevice->IsPresetModified());

  // Removes the steps that earlier edits may have left, so that CanUndo speaks about the selection
  // alone.
  mRoot->ClearUndoHistory();
  {
    const TManeuverScope step(mRoot.Get());
    mDevice->mIsSelected = true;
  }
  EXPECT_FALSE(mRoot->CanUndo());
  // The counter is local while the device lives on until TearDown, so it has to be removed before
  // the test returns.
  mDevice->UserEditObservable().RemoveNotifier(&edits, &TPresetBangCounter::OnBang);
}

}  // namespace
