/*
 * Exercises modulation sets through a fixture that supplies a song, an instrument and a set,
 * `mpSet`, which starts with its Mixer alone at index 0. The tests build device lists at chosen
 * targets, then check placement, moves, navigation, macro mappings, filter upgrades, resets,
 * pasting and presets, mostly by comparing the order of names that `Layout` returns. A target's
 * devices need not be adjacent, so several tests build a split run on purpose. Edits made inside a
 * `TManeuverScope` are also checked as undo steps. The preset test swaps in a file handler that
 * records calls in place of touching files.
 */
#include "base/text/Placeholders.h"
#include "document/DocumentRoot.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/MidiMapping.h"
#include "model/hooks/DocumentFilesHook.h"
#include "model/hooks/FileHandlerHook.h"
#include "model/song/MidiMapper.h"
#include "tests/model/ClipboardTestSupport.h"
#include "tests/model/ModulationTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using TModulationSetTest = ModulationTest;

// A file handler that records which instrument and set were selected when it was asked.
class TModulationSetFileHandler : public TFileHandlerHook, public TDocumentFilesHook {
public:
  // Registers the one object for both hooks, since loading arrives through one interface and
  // saving through the other. The song is held by reference and must outlive the handler.
  explicit TModulationSetFileHandler(TKorvaneSong& song) : mSong(song) {
    TFileHandlerHook::Register(this);
    TDocumentFilesHook::Register(this);
  }
  // Takes the registrations back in reverse order, so neither hook keeps a pointer to a handler
  // that has gone out of scope.
  ~TModulationSetFileHandler() override {
    TDocumentFilesHook::Unregister(this);
    TFileHandlerHook::Unregister(this);
  }

  // Records the call and answers with `mAnswer`; the options and flags are ignored. Folder path
  // and file name are joined without a separator, so the path has to end in a slash to give
  // "/presets/Pad.xkvo".
  bool LoadFile(const TDirectory& folder, const TString& fileName, int kind, int optionsMode, bool asynchronous,
                bool intoTrackChain) override {
    Record("load " + SongUtf8(folder.Path()) + SongUtf8(fileName) + " kind " + std::to_string(kind));
    return mAnswer;
  }
  // Only the modulation set kind gets a pattern. A query made with another kind gets an empty
  // list, which the comparison in the preset test would catch.
  TStringDeque FileExtensions(int kind) const override {
    return kind == kFileKindModulationSet ? TStringDeque{TString(u"*.xkvo")} : TStringDeque{};
  }
  // Fails and records nothing, so a set preset routed here by mistake would be missing from
  // `mCalls`.
  bool WriteInstrumentFile(const TDirectory& folder, const TString& fileName) override { return false; }
  bool WriteModulationSetFile(const TDirectory& folder, const TString& fileName) override {
    Record("save " + SongUtf8(folder.Path()) + SongUtf8(fileName));
    return mAnswer;
  }

  // Reads the selection at the moment of the call, because the preset code changes it only for the
  // duration of that call. A later look at the song would show the restored values. Without a
  // selected instrument the set is written as -9, which no real index can be.
  void Record(const std::string& what) {
    const TKorvaneInstrument* instrument = mSong.SelectedInstrument();
    mCalls.push_back(what + " at instrument " + std::to_string(mSong.mSelectedInstrumentIndex.Value()) + " set " +
                     std::to_string(instrument ? instrument->SampleGenerator().mSelectedModulationSetIndex.Value()
                                               : -9));
  }

  TKorvaneSong& mSong;
  // The result of both loading and saving; a test sets it to false to see the failure passed back
  // to the caller.
  bool mAnswer = true;
  std::vector<std::string> mCalls;
};

}  // namespace

// ---- placement rules

TEST_F(TModulationSetTest, CanInsertDeviceRefusesWithTheExactReasons) {
  // Fills Drive exactly to its limit, so the next device there is the thirteenth. The Mixer does
  // not use up a place, as its own target is -1.
  for (int i = 0; i < 12; ++i) {
    ASSERT_NE(AddAt(*mpSet, u"Operand", kDrive, "d"), nullptr);
  }
  // Takes the single Follower place at Cutoff, which the Cutoff and Resonance rows below depend
  // on.
  ASSERT_NE(AddAt(*mpSet, u"Follower", kCutoff, "f"), nullptr);
  struct TInsertCase {
    const char16_t* mTypeName;
    int mTarget;
    bool mAccepted;
    // The exact reason expected, or an empty string for an accepted device.
    const char* mText;
  };
  // The set stays unchanged while the rows run, so their order does not matter. Two rows show that
  // limits are held per target: Operand is refused at the full Drive but accepted at Volume, and
  // the Follower at Cutoff does not keep another out of Resonance.
  const std::vector<TInsertCase> cases{
      {u"Modulation", kPitch, false, "Can not mix old compatibility devices with new ones."},
      {u"Operand", kDrive, false, "Can only have 12 devices per target."},
      // The count comes before the kind.
      {u"Follower", kDrive, false, "Can only have 12 devices per target."},
      {u"Operand", kVolume, true, ""},
      {u"Follower", kVolume, false, "Follower devices can only be assigned to filter cutoff or resonance."},
      {u"Follower", kPanning, false, "Follower devices can only be assigned to filter cutoff or resonance."},
      {u"Follower", kPitch, false, "Follower devices can only be assigned to filter cutoff or resonance."},
      {u"Follower", kCutoff, false, "Can only have one follower device per filter cutoff or resonance."},
      {u"Follower", kResonance, true, ""},
      // Outside the six targets the follower rules do not apply.
      {u"Follower", 9, true, ""},
  };
  for (const TInsertCase& testCase : cases) {
    SCOPED_TRACE(SongUtf8(TString(testCase.mTypeName)) + " at " + std::to_string(testCase.mTarget));
    // Starts with leftover text so that the accepted rows, which expect an empty string, prove
    // that the call clears it.
    TString text(u"stale");
    EXPECT_EQ(mpSet->CanInsertDevice(TString(testCase.mTypeName), testCase.mTarget, &text), testCase.mAccepted);
    EXPECT_EQ(SongUtf8(text), testCase.mText);
    // The reason is optional; leaving it out must not change the verdict.
    EXPECT_EQ(mpSet->CanInsertDevice(TString(testCase.mTypeName), testCase.mTarget), testCase.mAccepted);
  }
  // In a set with room, Drive refuses the Follower for its kind.
  const TSampleModulationSet* roomy = AppendSet(*mpInstrument);
  TString text;
  EXPECT_FALSE(roomy->CanInsertDevice(TString(u"Follower"), kDrive, &text));
  EXPECT_EQ(SongUtf8(text), "Follower devices can only be assigned to filter cutoff or resonance.");
}

TEST_F(TModulationSetTest, CompatibilityDevicesAndNewKindsNeverShareASet) {
  TString text;
  // The set holds nothing but its Mixer here, and that is already enough to refuse the old kind.
  EXPECT_FALSE(mpSet->CanInsertDevice(TString(u"Modulation"), kVolume, &text));
  EXPECT_EQ(SongUtf8(text), "Can not mix old compatibility devices with new ones.");

  // A set read with a compatibility device refuses every new kind and takes more old ones.
  TSampleModulationSet* old = AppendSet(*mpInstrument);
  // `InsertDevice` places the device at the given index without the refusal that `CanInsertDevice`
  // gives a set holding only a Mixer. That is how an old set can be built here at all.
  old->InsertDevice(new TSampleCompatibilityModulationDevice(), 1, true);
  EXPECT_TRUE(old->HasCompatibilityDevices());
  EXPECT_FALSE(old->CanInsertDevice(TString(u"AHDSR"), kVolume, &text));
  EXPECT_EQ(SongUtf8(text), "Can not mix old compatibility devices with new ones.");
  // `text` still holds the refusal from the call before, so the empty string checked next has to
  // come from this call.
  EXPECT_TRUE(old->CanInsertDevice(TString(u"Modulation"), kVolume, &text));
  EXPECT_EQ(SongUtf8(text), "");
}

TEST_F(TModulationSetTest, InsertingAtATargetAppendsBehindThatTargetsRun) {
  AddAt(*mpSet, u"Operand", kVolume, "Vol A");
  AddAt(*mpSet, u"Operand", kVolume, "Vol B");
  AddAt(*mpSet, u"Operand", kPitch, "Pitch C");
  ASSERT_EQ(Layout(*mpSet), (std::vector<std::string>{"Mixer", "Vol A", "Vol B", "Pitch C"}));

  // The Volume run ends at index 2, so the new device takes index 3 and pushes Pitch C from 3 to
  // 4.
  TSampleModulationDevice* added = AddAt(*mpSet, u"AHDSR", kVolume, "new");
  EXPECT_EQ(Layout(*mpSet), (std::vector<std::string>{"Mixer", "Vol A", "Vol B", "new", "Pitch C"}));
  EXPECT_EQ(added->mTarget.Value(), kVolume);
  // The display name is made of the target and the kind. The custom name "new" appears only in the
  // layout.
  EXPECT_EQ(SongUtf8(added->DisplayName()), "Volume AHDSR");
  // The set's shown target is back where it was.
  EXPECT_EQ(mpSet->mCurrentTarget, -1);

  // Cutoff has no run yet, so its first device goes to the end of the list.
  AddAt(*mpSet, u"LFO", kCutoff, "cut");
  EXPECT_EQ(Layout(*mpSet), (std::vector<std::string>{"Mixer", "Vol A", "Vol B", "new", "Pitch C", "cut"}));
  // The Mixer keeps no target.
  EXPECT_EQ(mpSet->GetMixerDevice()->mTarget.Value(), -1);
  // Counting target -1 finds the Mixer, which is why callers that mean real devices must not pass
  // -1.
  EXPECT_EQ(mpSet->CountDevicesOfTarget(-1), 1);
  EXPECT_EQ(mpSet->CountDevicesOfTarget(kVolume), 3);
  // The position is zero-based within the target: 0 is Vol A, 1 is Vol B, 2 is "new", and 3 lies
  // past the end and gives null.
  EXPECT_EQ(SongUtf8(mpSet->NthDeviceOfTarget(2, kVolume)->mCustomDeviceName.Value()), "new");
  EXPECT_EQ(mpSet->NthDeviceOfTarget(3, kVolume), nullptr);
  EXPECT_EQ(mpSet->FindDevice(TString(u"AHDSR"), kVolume), added);
  // The kind is compared with its case, and the target has to match as well, as the next line
  // shows.
  EXPECT_EQ(mpSet->FindDevice(TString(u"ahdsr"), kVolume), nullptr);
  EXPECT_EQ(mpSet->FindDevice(TString(u"AHDSR"), kPitch), nullptr);
}

TEST_F(TModulationSetTest, TargetDefaultsAreAppliedBeforeTheDeviceJoins) {
  // The defaults follow the target: Pitch and Drive get the add operator and a bipolar range,
  // Volume gets multiply and a unipolar one. The LFO at Drive shows that this is not special to
  // the Operand.
  const TSampleModulationDevice* pitch = AddAt(*mpSet, u"Operand", kPitch, "p");
  EXPECT_EQ(pitch->mOperator.Value(), TInstrumentTypes::kModulationOperatorAdd);
  EXPECT_TRUE(pitch->mBipolar.Value());
  const TSampleModulationDevice* volume = AddAt(*mpSet, u"Operand", kVolume, "v");
  EXPECT_EQ(volume->mOperator.Value(), TInstrumentTypes::kModulationOperatorMultiply);
  EXPECT_FALSE(volume->mBipolar.Value());
  const TSampleModulationDevice* lfo = AddAt(*mpSet, u"LFO", kDrive, "l");
  EXPECT_EQ(lfo->mOperator.Value(), TInstrumentTypes::kModulationOperatorAdd);
  EXPECT_TRUE(lfo->mBipolar.Value());
}

TEST_F(TModulationSetTest, AnUnknownKindIsNeitherCreatedNorInserted) {
  // The count of 1 that follows is the Mixer, so the failed creation left nothing behind in the
  // list.
  EXPECT_EQ(mpSet->CreateAndInsertDevice(TString(u"Theremin"), kVolume), nullptr);
  EXPECT_EQ(mpSet->DeviceCount(), 1);
}

// ---- moving and navigating

TEST_F(TModulationSetTest, MovesStayInsideTheTargetAndNeverEnterTheMixersPlace) {
  TSampleModulationDevice* volumeA = AddAt(*mpSet, u"Operand", kVolume, "Vol A");
  AddAt(*mpSet, u"Operand", kPitch, "Pitch C");
  // Created at Drive so that it lands at the very end. Created at Volume it would have joined Vol
  // A's run at index 2, in front of Pitch C.
  TSampleModulationDevice* volumeB = mpSet->CreateAndInsertDevice(TString(u"Operand"), kDrive);
  // Put Vol B behind Pitch C with Volume as its target, as a read set may hold it.
  volumeB->mCustomDeviceName = TString(u"Vol B");
  // Changing the target afterwards does not move the device, so the Volume run is now split around
  // Pitch C, as the layout check confirms.
  volumeB->mTarget.SetValue(kVolume);
  ASSERT_EQ(Layout(*mpSet), (std::vector<std::string>{"Mixer", "Vol A", "Pitch C", "Vol B"}));

  // Vol A is the first of its target; only the Mixer stands before it, and that is not a place to
  // move to.
  EXPECT_FALSE(mpSet->CanMoveDeviceUp(volumeA));
  // Vol B may move although its direct neighbour is a Pitch device, because the rule looks for an
  // earlier device of the same target.
  EXPECT_TRUE(mpSet->CanMoveDeviceUp(volumeB));
  EXPECT_FALSE(mpSet->CanMoveDeviceUp(mpSet->GetMixerDevice()));
  EXPECT_FALSE(mpSet->CanMoveDeviceDown(mpSet->GetMixerDevice()));
  {
    const TManeuverScope step(mpSong.Get());
    // The device goes to the place of the previous Volume device, not just one step up: Vol B
    // moves from index 3 to 1, and Vol A and Pitch C each shift back by one.
    mpSet->MoveDeviceUp(volumeB);
  }
  EXPECT_EQ(Layout(*mpSet), (std::vector<std::string>{"Mixer", "Vol B", "Vol A", "Pitch C"}));
  EXPECT_FALSE(mpSet->CanMoveDeviceUp(volumeB));
  EXPECT_TRUE(mpSet->CanMoveDeviceDown(volumeB));
  // Vol A is now the last Volume device. Pitch C behind it has another target and does not count.
  EXPECT_FALSE(mpSet->CanMoveDeviceDown(volumeA));

  // Trades places with Vol A, from index 1 to 2. The Volume run is now in one piece, so Pitch C
  // stays last.
  mpSet->MoveDeviceDown(volumeB);
  EXPECT_EQ(Layout(*mpSet), (std::vector<std::string>{"Mixer", "Vol A", "Vol B", "Pitch C"}));
  // Moving up from index 1 enters nothing.
  mpSet->MoveDeviceUp(volumeA);
  EXPECT_EQ(Layout(*mpSet), (std::vector<std::string>{"Mixer", "Vol A", "Vol B", "Pitch C"}));
}

TEST_F(TModulationSetTest, NavigationStaysInsideTheShownTarget) {
  TSampleModulationDevice* volumeA = AddAt(*mpSet, u"Operand", kVolume, "Vol A");
  TSampleModulationDevice* pitch = AddAt(*mpSet, u"Operand", kPitch, "Pitch");
  // Builds the same split run as the move test: Vol A at 1, Pitch at 2, Vol B at 3.
  TSampleModulationDevice* volumeB = mpSet->CreateAndInsertDevice(TString(u"Operand"), kDrive);
  volumeB->mTarget.SetValue(kVolume);
  // Navigation considers only devices of this target, so every step below has to skip Pitch.
  mpSet->mCurrentTarget = kVolume;

  // Without a selection: previous selects the target's last, next its first.
  mpSet->SelectPreviousDevice();
  EXPECT_EQ(mpSet->GetSelectedDevice(), volumeB);
  mpSet->SelectPreviousDevice();
  EXPECT_EQ(mpSet->GetSelectedDevice(), volumeA);
  // Nothing before it but the Mixer: the selection stays.
  mpSet->SelectPreviousDevice();
  EXPECT_EQ(mpSet->GetSelectedDevice(), volumeA);
  mpSet->SelectNextDevice();
  EXPECT_EQ(mpSet->GetSelectedDevice(), volumeB);
  // There is no wrapping: at the target's last device, next keeps the selection.
  mpSet->SelectNextDevice();
  EXPECT_EQ(mpSet->GetSelectedDevice(), volumeB);

  // A selection at another target jumps into the shown one.
  mpSet->SelectDevice(pitch);
  // From another target, next takes the first device of the shown one, not the nearest behind.
  // Pitch is at index 2, yet the selection goes back to Vol A at 1; previous likewise goes to the
  // last, Vol B at 3.
  mpSet->SelectNextDevice();
  EXPECT_EQ(mpSet->GetSelectedDevice(), volumeA);
  mpSet->SelectDevice(pitch);
  mpSet->SelectPreviousDevice();
  EXPECT_EQ(mpSet->GetSelectedDevice(), volumeB);

  // A target without devices selects nothing new; the Mixer is never selected, even when the
  // shown target is the Mixer's own -1.
  mpSet->SelectDevice(nullptr);
  mpSet->mCurrentTarget = kCutoff;
  mpSet->SelectFirstDevice();
  mpSet->SelectLastDevice();
  EXPECT_EQ(mpSet->GetSelectedDevice(), nullptr);
  mpSet->mCurrentTarget = -1;
  mpSet->SelectFirstDevice();
  mpSet->SelectNextDevice();
  EXPECT_EQ(mpSet->GetSelectedDevice(), nullptr);
}

// ---- macro mappings

TEST_F(TModulationSetTest, ModulationSetMacroMappingsFollowInsertsRemovalsAndSwaps) {
  // The fixture's own set is set 0, so this one is set 1, the chain index used by the mappings
  // below.
  TSampleModulationSet* second = AppendSet(*mpInstrument);
  TSampleModulationDevice* volume = AddAt(*second, u"Operand", kVolume, "Vol");
  TSampleModulationDevice* pitch = AddAt(*second, u"Operand", kPitch, "Pitch");
  AddAt(*second, u"Operand", kDrive, "Drive");
  // Mappings of macro 0 to devices 1, 2 and 3 of set 1, one to device 2 of set 0, one of the
  // sample effect chains' type with the same numbers, and one on the pitch-bend macro.
  struct TMappingCase {
    int mMacro;
    // 0 stands for modulation sets and 1 for sample effect chains. Both use the same chain and
    // device numbers, so the type has to be compared too.
    int mType;
    int mChain;
    int mDevice;
  };
  const std::vector<TMappingCase> mapped{{0, 0, 1, 1}, {0, 0, 1, 2}, {0, 0, 1, 3},
                                         {0, 0, 0, 2}, {0, 1, 1, 2}, {-1, 0, 1, 2}};
  std::vector<TPtr<TInstrumentParameterMapping>> mappings;
  for (const TMappingCase& testCase : mapped) {
    const TPtr<TInstrumentParameterMapping> mapping(new TInstrumentParameterMapping());
    mapping->mDestChainType.SetValue(testCase.mType);
    mapping->mDestChainIndex = testCase.mChain;
    mapping->mDestDeviceIndex = testCase.mDevice;
    mpInstrument->GlobalProperties().GetMacro(testCase.mMacro)->AddMapping(mapping.Get());
    // Keeps a reference, so a mapping dropped from its macro can still be asked for its parent
    // later.
    mappings.push_back(mapping);
  }
  // Lists the device index of each mapping in the order of `mapped`. A mapping without a parent
  // node has been removed from its macro and shows as -9.
  const auto devices = [&mappings] {
    std::vector<int> indices;
    for (const TPtr<TInstrumentParameterMapping>& mapping : mappings) {
      indices.push_back(mapping->GetParentNode() ? mapping->mDestDeviceIndex.Value() : -9);
    }
    return indices;
  };

  // Inserting at Volume goes to index 2, in front of Pitch and Drive.
  AddAt(*second, u"AHDSR", kVolume, "Vol 2");
  // From {1, 2, 3, 2, 2, 2}: indices of 2 and above in set 1 go up by one, also on the pitch-bend
  // macro. The fourth entry belongs to set 0 and the fifth to an effect chain, so both keep their
  // 2.
  EXPECT_EQ(devices(), (std::vector<int>{1, 3, 4, 2, 2, 3}));
  // An append shifts nothing.
  AddAt(*second, u"AHDSR", kResonance, "Res");
  EXPECT_EQ(devices(), (std::vector<int>{1, 3, 4, 2, 2, 3}));
  // A swap exchanges the two devices' mappings.
  second->SwapDevices(volume, pitch);
  EXPECT_EQ(devices(), (std::vector<int>{3, 1, 4, 2, 2, 1}));
  // A removal drops the removed device's mappings of this set and lowers those behind it.
  second->RemoveDevice(volume, true);
  EXPECT_EQ(devices(), (std::vector<int>{-9, 1, 3, 2, 2, 1}));
  // Five of the six mappings were added to macro 0, and the removal took one.
  EXPECT_EQ(mpInstrument->GlobalProperties().GetMacro(0)->GetMappings().size(), 4u);
}

// ---- filters

TEST_F(TModulationSetTest, UpgradeFiltersMapsEveryOldTypeIntoBankThree) {
  // {old type, version 2 result}
  const std::vector<std::pair<int, int>> table{
      {0, 0},  {1, 2},  {2, 2},  {3, 1},  {4, 3},  {5, 2},  {6, 6},  {7, 6},  {8, 7},  {9, 12}, {10, 11},
      {11, 8}, {12, 8}, {13, 8}, {14, 8}, {15, 8}, {16, 15}, {17, 15}, {18, 15}, {19, 15}, {20, 18}, {21, 0}, {-3, 0}};
  for (const auto& [old, upgraded] : table) {
    SCOPED_TRACE(old);
    // Has to be set again on each pass, because the upgrade leaves the version at 3 and a set at 3
    // is not converted. Types outside the old range, such as 21 and -3, end at 0.
    mpSet->mFilterBankVersion = 2;
    mpSet->mFilterType = old;
    mpSet->UpgradeFilters();
    EXPECT_EQ(mpSet->mFilterType.Value(), upgraded);
    EXPECT_EQ(mpSet->mFilterBankVersion.Value(), 3);
  }
}

TEST_F(TModulationSetTest, UpgradeFiltersDropsTypesBankOneNeverHadAndIsOneStep) {
  mpSet->mFilterBankVersion = 1;
  mpSet->mFilterType = 25;
  const int stepsBefore = UndoStepCount(*mpSong);
  {
    const TManeuverScope step(mpSong.Get());
    mpSet->UpgradeFilters();
  }
  EXPECT_EQ(mpSet->mFilterType.Value(), 0);
  EXPECT_EQ(mpSet->mFilterBankVersion.Value(), 3);
  // The upgrade changes both the type and the version, yet inside one scope this adds a single
  // undo step.
  EXPECT_EQ(UndoStepCount(*mpSong), stepsBefore + 1);
  EXPECT_EQ(SongUtf8(mpSong->UndoChain().UndoName()), "Upgrade modulation filters");

  // A type that bank one did have is converted as in bank two: 9 becomes 12 in both.
  mpSet->mFilterBankVersion = 1;
  mpSet->mFilterType = 9;
  mpSet->UpgradeFilters();
  EXPECT_EQ(mpSet->mFilterType.Value(), 12);

  // The version is already 3 here, so 9 is a type of the current bank and must not be converted a
  // second time. A scope in which nothing changes adds no undo step either.
  mpSet->mFilterType = 9;
  const int stepsAtThree = UndoStepCount(*mpSong);
  {
    const TManeuverScope step(mpSong.Get());
    mpSet->UpgradeFilters();
  }
  EXPECT_EQ(mpSet->mFilterType.Value(), 9);
  EXPECT_EQ(UndoStepCount(*mpSong), stepsAtThree);
}

TEST_F(TModulationSetTest, FilterTargetNamesFollowTheBankAndRenameTheFilterDevices) {
  // The filter devices exist before the bank and type change, so the names checked below must be
  // renewed on devices already in the set. The Volume device is the control that must keep its
  // name.
  TSampleModulationDevice* cutoff = AddAt(*mpSet, u"LFO", kCutoff, "c");
  TSampleModulationDevice* resonance = AddAt(*mpSet, u"AHDSR", kResonance, "r");
  TSampleModulationDevice* volume = AddAt(*mpSet, u"AHDSR", kVolume, "v");
  struct TFilterNameCase {
    int mVersion;
    int mType;
    const char* mCutoff;
    const char* mResonance;
  };
  // The bank matters as well as the type: type 9 is named Cutoff and Resonance in bank 1 but
  // Frequency and Bandwidth in bank 2.
  const std::vector<TFilterNameCase> cases{
      {1, 9, "Cutoff", "Resonance"},
      {2, 9, "Frequency", "Bandwidth"},
      {3, 11, "Frequency", "Bandwidth"},
      {3, 14, "Note", "Feedback"},
      {3, 0, "Cutoff", "Resonance"},
      // An unknown bank takes the third bank's names; unknown types are named like type 0.
      {7, 16, "Tone", "Amount"},
      {3, 99, "Cutoff", "Resonance"},
      {3, -1, "Cutoff", "Resonance"},
      {2, 99, "Cutoff", "Resonance"},
      {2, -4, "Cutoff", "Resonance"},
  };
  for (const TFilterNameCase& testCase : cases) {
    SCOPED_TRACE(std::to_string(testCase.mVersion) + "/" + std::to_string(testCase.mType));
    mpSet->mFilterBankVersion = testCase.mVersion;
    mpSet->mFilterType = testCase.mType;
    const auto names = mpSet->FilterTargetNames();
    EXPECT_EQ(SongUtf8(names.first), testCase.mCutoff);
    EXPECT_EQ(SongUtf8(names.second), testCase.mResonance);
    EXPECT_EQ(SongUtf8(cutoff->DisplayName()), std::string(testCase.mCutoff) + " LFO");
    EXPECT_EQ(SongUtf8(resonance->DisplayName()), std::string(testCase.mResonance) + " AHDSR");
    // The Mixer's own two filter parameters carry the same names as the devices' targets.
    EXPECT_EQ(SongUtf8(mpSet->GetMixerDevice()->Cutoff().DisplayName().Value()), testCase.mCutoff);
    EXPECT_EQ(SongUtf8(mpSet->GetMixerDevice()->Resonance().DisplayName().Value()), testCase.mResonance);
    EXPECT_EQ(SongUtf8(volume->DisplayName()), "Volume AHDSR");
  }
}

// ---- neutral sets and resets

TEST_F(TModulationSetTest, IsNeutralLooksAtTheDevicesTheFilterAndThreeMixerValues) {
  TSampleMixerModulationDevice* mixer = mpSet->GetMixerDevice();
  EXPECT_TRUE(mpSet->IsNeutral());
  // Cutoff and Drive may hold other values without ending neutrality.
  mixer->Cutoff().mValue = 10.0f;
  mixer->Drive().mValue = 10.0f;
  EXPECT_TRUE(mpSet->IsNeutral());
  mixer->Volume().mValue = 0.99f;
  EXPECT_FALSE(mpSet->IsNeutral());
  // Each value goes back to its default before the next is changed, so every refusal has exactly
  // one cause.
  mixer->Volume().mValue = 1.0f;
  mixer->Pitch().mValue = 0.01f;
  EXPECT_FALSE(mpSet->IsNeutral());
  mixer->Pitch().mValue = 0.0f;
  mpSet->mFilterType = 3;
  EXPECT_FALSE(mpSet->IsNeutral());
  mpSet->mFilterType = 0;
  AddAt(*mpSet, u"Operand", kVolume, "v");
  EXPECT_FALSE(mpSet->IsNeutral());
}

TEST_F(TModulationSetTest, ASetWithoutItsMixerIsNeverNeutralAndItsResetKeepsIndexZero) {
  // A set created directly has no Mixer, unlike the fixture's.
  const TPtr<TSampleModulationSet> headless(new TSampleModulationSet());
  mpInstrument->SampleGenerator().ModulationSets().AppendNode(headless.Get());
  EXPECT_FALSE(headless->IsNeutral());
  headless->mCurrentTarget = kVolume;
  // Puts an ordinary Operand at index 0, where the Mixer would normally be.
  headless->InsertDevice(new TSampleOperandModulationDevice(), 0, true);
  headless->InsertDevice(new TSampleOperandModulationDevice(), 1, true);
  EXPECT_FALSE(headless->IsNeutral());
  // The reset removes everything behind index 0 and leaves that place alone, so two devices become
  // one. It does not create a Mixer either, which the null check shows.
  headless->ResetToDefaults();
  EXPECT_EQ(headless->DeviceCount(), 1);
  EXPECT_EQ(headless->GetMixerDevice(), nullptr);
  // Navigation never selects index 0.
  headless->SelectFirstDevice();
  headless->SelectLastDevice();
  EXPECT_EQ(headless->GetSelectedDevice(), nullptr);
}

TEST_F(TModulationSetTest, ResetReturnsToTheMixerAloneAsOneNamedStep) {
  AddAt(*mpSet, u"Operand", kVolume, "v");
  AddAt(*mpSet, u"LFO", kPitch, "p");
  mpSet->GetMixerDevice()->Volume().mValue = 0.5f;
  mpSet->GetMixerDevice()->mPitchModulationRange = 24.0f;
  mpSet->mFilterType = 4;
  mpSet->mFilterBankVersion = 2;
  // The name is the one changed property here that the reset must leave as it is.
  mpSet->mName = TString(u"Set 01");
  {
    const TManeuverScope step(mpSong.Get());
    mpSet->ResetToDefaults();
  }
  EXPECT_EQ(Layout(*mpSet), std::vector<std::string>{"Mixer"});
  EXPECT_EQ(mpSet->GetMixerDevice()->Volume().AudioValue().Value(), 1.0f);
  EXPECT_EQ(mpSet->GetMixerDevice()->mPitchModulationRange.Value(), 12.0f);
  EXPECT_EQ(mpSet->mFilterType.Value(), 0);
  // The reset goes to the current bank 3, not to the 2 the set had before.
  EXPECT_EQ(mpSet->mFilterBankVersion.Value(), 3);
  EXPECT_EQ(SongUtf8(mpSet->mName.Value()), "Set 01");
  EXPECT_EQ(SongUtf8(mpSong->UndoChain().UndoName()), "Initialize modulation devices");
  EXPECT_TRUE(mpSet->IsNeutral());
}

// ---- pasting

TEST_F(TModulationSetTest, PastingASetCopiesTheFilterAndMixerAndKeepsEachDevicesTarget) {
  TSampleModulationSet* source = AppendSet(*mpInstrument);
  AddAt(*source, u"Operand", kPitch, "src pitch");
  AddAt(*source, u"LFO", kVolume, "src volume");
  source->mFilterBankVersion = 2;
  source->mFilterType = 9;
  source->GetMixerDevice()->Volume().mValue = 0.25f;
  source->GetMixerDevice()->mPitchModulationRange = 2.0f;
  AddAt(*mpSet, u"Operand", kVolume, "old");
  // A shown target that none of the copied devices has, so a copy that wrongly took it would be
  // noticed.
  mpSet->mCurrentTarget = kDrive;

  // Replaces "old" but leaves a single Mixer, which takes over the source's values. The filter is
  // copied as it stands: bank 2 with type 9 is not upgraded on the way.
  mpSet->ReplaceDevicesWith(source);
  EXPECT_EQ(Layout(*mpSet), (std::vector<std::string>{"Mixer", "src pitch", "src volume"}));
  EXPECT_EQ(mpSet->GetDevice(1)->DisplayName(), TString(u"Pitch Operand"));
  EXPECT_EQ(static_cast<TSampleModulationDevice*>(mpSet->GetDevice(1))->mTarget.Value(), kPitch);
  EXPECT_EQ(static_cast<TSampleModulationDevice*>(mpSet->GetDevice(2))->mTarget.Value(), kVolume);
  EXPECT_EQ(mpSet->mFilterBankVersion.Value(), 2);
  EXPECT_EQ(mpSet->mFilterType.Value(), 9);
  EXPECT_EQ(mpSet->GetMixerDevice()->Volume().mValue.Value(), 0.25f);
  EXPECT_EQ(mpSet->GetMixerDevice()->mPitchModulationRange.Value(), 2.0f);
  EXPECT_EQ(mpSet->mCurrentTarget, kDrive);
}

// The limits are checked at the target a copy joins: a full Volume run in the editor's view
// does not keep a Cutoff device out, and a Follower copy lands at its own Cutoff.
TEST_F(TModulationSetTest, AppendedCopiesAreCheckedAtTheirOwnTargets) {
  // Brings Volume to its limit of 12, so the source's Volume device is refused while its Cutoff
  // device still fits.
  for (int i = 0; i < 12; ++i) {
    AddAt(*mpSet, u"Operand", kVolume, "v");
  }
  TSampleModulationSet* source = AppendSet(*mpInstrument);
  AddAt(*source, u"Follower", kCutoff, "follow");
  AddAt(*source, u"Operand", kVolume, "thirteenth");
  mpSet->mCurrentTarget = kVolume;
  mpSet->AppendDevicesFrom(source);
  // One Mixer, the twelve Operands and the Follower make 14, so the Follower is at index 13. The
  // refused device is left out without stopping the rest.
  EXPECT_EQ(mpSet->DeviceCount(), 14);
  EXPECT_EQ(SongUtf8(mpSet->GetDevice(13)->mCustomDeviceName.Value()), "follow");
  EXPECT_EQ(static_cast<TSampleModulationDevice*>(mpSet->GetDevice(13))->mTarget.Value(), kCutoff);
  EXPECT_EQ(mpSet->CountDevicesOfTarget(kVolume), 12);
  EXPECT_EQ(mpSet->mCurrentTarget, kVolume);
}

TEST_F(TModulationSetTest, ADevicePastedWhilePitchIsShownGetsPitch) {
  // Has to stay alive from the copy to the paste, as it holds the clipboard between the two.
  const TMemoryClipboardHook clipboards;
  RegisterClipboardType(TString(u"SampleModulationDeviceClipboard"));
  TSampleModulationDevice* volume = AddAt(*mpSet, u"Fader", kVolume, "fader");
  mpSet->CopyDeviceToClipboard(volume);
  // A single pasted device takes the shown target, here Pitch instead of the Volume it was copied
  // with. Copies of a whole set keep their own targets.
  mpSet->mCurrentTarget = kPitch;
  mpSet->PasteNewDevice(mpSet->DeviceCount());
  ASSERT_EQ(mpSet->DeviceCount(), 3);
  const auto* pasted = static_cast<TSampleModulationDevice*>(mpSet->GetDevice(2));
  EXPECT_EQ(pasted->mTarget.Value(), kPitch);
  EXPECT_EQ(SongUtf8(pasted->DisplayName()), "Pitch Fader");
  // The set refuses an effect device's kind on its own clipboard type.
  EXPECT_EQ(SongUtf8(mpSet->DeviceClipboardTypeName()), "TSampleModulationDeviceClipboard");
  EXPECT_EQ(SongUtf8(mpSet->ChainClipboardTypeName()), "TSampleModulationSetClipboard");
}

TEST_F(TModulationSetTest, AMidiMappingTheSongAlreadyHasIsDroppedFromAJoiningDevice) {
  const TPtr<TMidiMapping> known(new TMidiMapping());
  known->mMappingMode.SetEnumValue(TMidiMapping::kControllers);
  known->mChannel = 1;
  known->mCCNumberOrNote = 7;
  mpSong->MidiMapper().RegisterParameterMapping(known.Get());

  const TPtr<TSampleOperandModulationDevice> incoming(new TSampleOperandModulationDevice());
  // A plain pointer is enough, because `incoming` keeps the device alive to the end of the test,
  // whatever the set does with it.
  TFilterDeviceParameter* onOff = incoming->ParameterAt(0);
  // Added while the device is still outside the song, so the clash with the registered mapping
  // (channel 1, controller 7) is met only when the device joins.
  onOff->AddMidiMapping(TMidiMapping::kControllers, 1, 7);
  const TPtr<TSampleOperandModulationDevice> other(new TSampleOperandModulationDevice());
  other->ParameterAt(0)->AddMidiMapping(TMidiMapping::kControllers, 1, 8);

  // Only the mapping is dropped; the device itself still joins. The second device uses controller
  // 8 on the same channel, which the song does not have yet, and keeps its mapping.
  mpSet->InsertDeviceAtTarget(incoming.Get(), kVolume);
  mpSet->InsertDeviceAtTarget(other.Get(), kVolume);
  EXPECT_EQ(onOff->GetMidiMapping(), nullptr);
  ASSERT_NE(other->ParameterAt(0)->GetMidiMapping(), nullptr);
  EXPECT_EQ(other->ParameterAt(0)->GetMidiMapping()->mCCNumberOrNote.Value(), 8);
}

// ---- presets

TEST_F(TModulationSetTest, SetPresetsAreModulationSetFilesLoadedWithTheSetSelected) {
  EXPECT_EQ(SongUtf8(mpSet->PresetTypeName()), "Modulation Set");
  EXPECT_EQ(SongUtf8(mpSet->PresetFileFilter()), "*.xkvo");
  ASSERT_EQ(mpSet->PresetFolderNames().size(), 1u);
  EXPECT_TRUE(mpSet->PresetFolderNames()[0].folder.Path().EndsWith(TString(u"/Modulation Sets/")));
  EXPECT_EQ(SongUtf8(mpSet->PresetFolderNames()[0].library), "Bundled Content");
  EXPECT_TRUE(mpSet->PresetFolderName().Path().EndsWith(TString(u"User Library/Modulation Sets/")));

  TKorvaneInstrument* other = AppendInstrument(*mpSong, u"Other");
  TSampleModulationSet* second = AppendSet(*mpInstrument);
  // Selects the other instrument and the other set, so the calls below can reach `second` only if
  // the preset code changes the selection itself.
  mpSong->SetSelectedInstrumentIndex(1);
  mpInstrument->SampleGenerator().mSelectedModulationSetIndex = 0;

  // Registered from here to the end of the test, so the extension query and both preset calls are
  // answered by it.
  TModulationSetFileHandler handler(*mpSong);
  EXPECT_EQ(second->PresetFileExtensions(), TStringDeque{TString(u"*.xkvo")});
  EXPECT_TRUE(second->LoadPreset(TString(u"/presets/Pad.xkvo")));
  handler.mAnswer = false;
  // The handler's refusal comes back to the caller, and the checks that follow show the old
  // selection restored even after a failed call.
  EXPECT_FALSE(second->SavePreset(TString(u"/presets/Lead.xkvo")));
  EXPECT_EQ(handler.mCalls, (std::vector<std::string>{"load /presets/Pad.xkvo kind 6 at instrument 0 set 1",
                                                      "save /presets/Lead.xkvo at instrument 0 set 1"}));
  EXPECT_EQ(mpSong->mSelectedInstrumentIndex.Value(), 1);
  EXPECT_EQ(mpInstrument->SampleGenerator().mSelectedModulationSetIndex.Value(), 0);
  (void)other;

  // Outside a song nothing is loaded.
  const TPtr<TSampleModulationSet> loose(new TSampleModulationSet());
  EXPECT_FALSE(loose->LoadPreset(TString(u"/presets/Pad.xkvo")));
  EXPECT_FALSE(loose->SavePreset(TString(u"/presets/Pad.xkvo")));
  // The handler still answers false at this point, so the two results above do not show whether it
  // was asked. The unchanged count of calls does.
  EXPECT_EQ(handler.mCalls.size(), 2u);
}

TEST_F(TModulationSetTest, TheSetAdmitsTheRegisteredKindsSortedAndTheWarningIsFixed) {
  const std::vector<TString>& allowed = mpSet->Devices().AllowedClasses();
  ASSERT_EQ(allowed.size(), 11u);
  // The list is sorted by class name, so checking its size and both ends would notice a kind added
  // or lost.
  EXPECT_EQ(SongUtf8(allowed.front()), "TSampleAhdsrModulationDevice");
  EXPECT_EQ(SongUtf8(allowed.back()), "TSampleVelocityTrackingModulationDevice");
  EXPECT_TRUE(UpgradeWarningText().StartsWith(TString(u"Upgrading will convert an instrument's deprecated")));
  EXPECT_TRUE(UpgradeWarningText().EndsWith(TString(u"tweak them manually if necessary.")));
}

TEST_F(TModulationSetTest, AReadSetRenamesItsFilterDevicesAndMixer) {
  AddAt(*mpSet, u"LFO", kCutoff, "c");
  // Type 14 in bank 3 names the cutoff "Note", which differs from the default "Cutoff". Names left
  // over from before the read would therefore fail the checks.
  mpSet->mFilterBankVersion = 3;
  mpSet->mFilterType = 14;
  const std::string text = SavedText(*mpSet, 0);
  const TPtr<TSampleModulationSet> read(new TSampleModulationSet());
  mpInstrument->SampleGenerator().ModulationSets().AppendNode(read.Get());
  LoadText(*read, text);
  // A newly created set has no Mixer of its own, so both devices, Mixer and LFO, come from the
  // text.
  ASSERT_EQ(read->DeviceCount(), 2);
  EXPECT_EQ(SongUtf8(read->GetDevice(1)->DisplayName()), "Note LFO");
  EXPECT_EQ(SongUtf8(read->GetMixerDevice()->Cutoff().DisplayName().Value()), "Note");
}
