/*
 * Tests the behaviour that modulation devices share, along with the mixer that every set carries.
 * The fixture supplies a song and a modulation set; some tests use free devices, others insert
 * them into the set, because a device's name and undo steps depend on where it lives. A counting
 * device replaces the virtual hooks with records, which shows when the base class calls them and
 * with what. Other tests go through saved XML, to see what a device reads back and what it leaves
 * out.
 */
#include "document/DocumentRoot.h"
#include "model/devices/FilterDeviceParameter.h"
#include "tests/model/ModulationTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using TModulationDeviceTest = ModulationTest;

// A kind that counts its tempo-sync conversions; its type name holds characters that no
// folder name may carry.
class TCountingModulationDevice : public TSampleModulationDevice {
public:
  // The flag is set only after the base constructor has run, and a virtual call made there would
  // not reach this class anyway, so HasTempoSync() answers properly only once construction is
  // over.
  explicit TCountingModulationDevice(const char16_t* typeName = u"Counter", bool hasTempoSync = true)
      : TSampleModulationDevice(TString(typeName), TString(u"Cnt")), mHasTempoSync(hasTempoSync) {
    InitTypeName();
  }
  bool HasTempoSync() const override { return mHasTempoSync; }
  // Counts the call and converts nothing, so a test can tell a real change from a repeated one.
  void OnTempoSyncChanged() override { ++mConversions; }
  // Keeps each target passed in, so a test sees both how often the defaults were applied and for
  // which target.
  void ApplyTargetDefaults(int target) override { mDefaultsAppliedAt.push_back(target); }

  bool mHasTempoSync;
  int mConversions = 0;
  std::vector<int> mDefaultsAppliedAt;
};

}  // namespace

TEST_F(TModulationDeviceTest, ANewDeviceHasNoTargetAndIsNamedAfterItsKind) {
  const TPtr<TSampleLfoModulationDevice> lfo(new TSampleLfoModulationDevice());
  EXPECT_EQ(lfo->mTarget.Value(), -1);
  EXPECT_EQ(lfo->mOperator.Value(), TInstrumentTypes::kModulationOperatorMultiply);
  EXPECT_FALSE(lfo->mBipolar.Value());
  EXPECT_FALSE(lfo->mTempoSynced.Value());
  EXPECT_EQ(SongUtf8(lfo->DisplayName()), "LFO");
  EXPECT_EQ(SongUtf8(lfo->ShortName()), "LFO");
  // Without a target the name stays.
  lfo->UpdateDisplayName();
  EXPECT_EQ(SongUtf8(lfo->DisplayName()), "LFO");
  // Outside a set the plain target names apply.
  lfo->mTarget.SetValue(TInstrumentTypes::kModulationTargetResonance);
  lfo->UpdateDisplayName();
  EXPECT_EQ(SongUtf8(lfo->DisplayName()), "Resonance LFO");

  // The set's filter decides what the cutoff target is called. Bank version and type are set
  // before the insertion, and later the change of the version alone renames the device, without a
  // call to UpdateDisplayName.
  mpSet->mFilterBankVersion = 1;
  mpSet->mFilterType = 9;
  // Takes away the resonance target left from above, so that the name below can only come from the
  // insertion at the cutoff target.
  lfo->mTarget.SetValue(-1);
  mpSet->InsertDeviceAtTarget(lfo.Get(), kCutoff);
  EXPECT_EQ(SongUtf8(lfo->DisplayName()), "Cutoff LFO");
  mpSet->mFilterBankVersion = 2;
  EXPECT_EQ(SongUtf8(lfo->DisplayName()), "Frequency LFO");
}

// Nothing here calls UpdateDisplayName on the device that was read: loading has to bring its name
// in line with the stored target.
TEST_F(TModulationDeviceTest, AReadDeviceNamesItselfAfterItsTarget) {
  const TPtr<TSampleAhdsrModulationDevice> source(new TSampleAhdsrModulationDevice());
  source->mTarget.SetValue(kPanning);
  const TPtr<TSampleAhdsrModulationDevice> read(new TSampleAhdsrModulationDevice());
  LoadText(*read, SavedText(*source, 0));
  EXPECT_EQ(read->mTarget.Value(), kPanning);
  EXPECT_EQ(SongUtf8(read->DisplayName()), "Panning AHDSR");
}

TEST_F(TModulationDeviceTest, TempoSyncConvertsOnlyOnARealChange) {
  const TPtr<TCountingModulationDevice> device(new TCountingModulationDevice());
  // The device starts without sync, so setting false is no change and the count stays 0. The first
  // true raises it to 1, and the second leaves it there.
  device->SetTempoSynced(false);
  EXPECT_EQ(device->mConversions, 0);
  device->SetTempoSynced(true);
  EXPECT_EQ(device->mConversions, 1);
  device->SetTempoSynced(true);
  EXPECT_EQ(device->mConversions, 1);
  EXPECT_TRUE(device->mTempoSynced.Value());
}

TEST_F(TModulationDeviceTest, ResetPropertiesClearsTempoSyncOnlyWhereTheKindOffersIt) {
  for (const bool offersSync : {true, false}) {
    SCOPED_TRACE(offersSync);
    const TPtr<TCountingModulationDevice> device(new TCountingModulationDevice(u"Counter", offersSync));
    device->mTarget.SetValue(kDrive);
    device->mOperator.SetEnumValue(TInstrumentTypes::kModulationOperatorDivide);
    device->mBipolar = true;
    // Assigned directly and not through SetTempoSynced, so the count is still 0 when the reset
    // starts. A kind with sync then ends at false and one conversion; a kind without it keeps true
    // and has none.
    device->mTempoSynced = true;
    device->ResetPropertiesToDefaults();
    EXPECT_EQ(device->mOperator.Value(), TInstrumentTypes::kModulationOperatorMultiply);
    EXPECT_FALSE(device->mBipolar.Value());
    EXPECT_EQ(device->mTempoSynced.Value(), !offersSync);
    EXPECT_EQ(device->mConversions, offersSync ? 1 : 0);
    // The defaults are applied once, for the drive target, so the reset leaves the target itself
    // in place.
    EXPECT_EQ(device->mDefaultsAppliedAt, std::vector<int>{kDrive});
  }
}

TEST_F(TModulationDeviceTest, PresetsLiveInAFolderPerKind) {
  const TPtr<TCountingModulationDevice> odd(new TCountingModulationDevice(u"A/B:C#"));
  EXPECT_EQ(SongUtf8(odd->PresetSubFolderName()), "ABC");
  // Holds control characters at both ends and the punctuation to be removed between them, leaving
  // "xy". A hex escape takes in every hex digit that follows, so a letter from a to f directly
  // after \x01 would become part of that character.
  const TPtr<TCountingModulationDevice> banned(new TCountingModulationDevice(u"\x01x\"*<>?|\\y\x1f"));
  EXPECT_EQ(SongUtf8(banned->PresetSubFolderName()), "xy");

  const TPtr<TSampleAhdsrModulationDevice> ahdsr(new TSampleAhdsrModulationDevice());
  EXPECT_EQ(SongUtf8(ahdsr->PresetTypeName()), "Modulation Device");
  EXPECT_EQ(SongUtf8(ahdsr->PresetFileFilter()), "*.xkdp");
  EXPECT_EQ(ahdsr->PresetFileExtensions(), TStringDeque{TString(u"*.xkdp")});
  ASSERT_EQ(ahdsr->PresetFolderNames().size(), 1u);
  // Only the end of the path is compared, so the test does not depend on where the content folders
  // are placed.
  EXPECT_TRUE(ahdsr->PresetFolderNames()[0].folder.Path().EndsWith(TString(u"/Modulation Presets/AHDSR/")));
  EXPECT_EQ(SongUtf8(ahdsr->PresetFolderNames()[0].library), "Bundled Content");
  EXPECT_TRUE(ahdsr->PresetFolderName().Path().EndsWith(TString(u"User Library/Modulation Presets/AHDSR/")));
}

TEST_F(TModulationDeviceTest, TimesConvertAtTheSongTempo) {
  // 256 units make one beat. Here that beat lasts 500 ms, which is 120 beats per minute; at the 60
  // set below it lasts 1000 ms, so 128 units are 500 ms and 2000 ms are 512 units. The functions
  // take no song as an argument, yet follow its tempo.
  EXPECT_FLOAT_EQ(TSampleModulationDevice::BeatUnitsToMs(256.0f), 500.0f);
  EXPECT_FLOAT_EQ(TSampleModulationDevice::MsToBeatUnits(500.0f), 256.0f);
  mpSong->GlobalSongData().mBeatsPerMin = 60.0f;
  EXPECT_FLOAT_EQ(TSampleModulationDevice::BeatUnitsToMs(128.0f), 500.0f);
  EXPECT_FLOAT_EQ(TSampleModulationDevice::MsToBeatUnits(2000.0f), 512.0f);
}

TEST_F(TModulationDeviceTest, TheTargetIsNoPresetEditButTheOtherSettingsAre) {
  const TPtr<TSampleAhdsrModulationDevice> device(new TSampleAhdsrModulationDevice());
  device->ClearPresetModified();
  // The target has to be tested before the bipolar setting, because the modified flag stays set
  // once an edit has raised it.
  device->mTarget.SetValue(kPitch);
  EXPECT_FALSE(device->IsPresetModified());
  device->mBipolar = true;
  EXPECT_TRUE(device->IsPresetModified());
}

TEST_F(TModulationDeviceTest, CopyingADeviceCopiesItsSettingsAsOneStep) {
  TSampleModulationDevice* target = AddAt(*mpSet, u"Fader", kVolume, "dest");
  const TPtr<TSampleFaderModulationDevice> source(new TSampleFaderModulationDevice());
  source->mBipolar = true;
  source->mOperator.SetEnumValue(TInstrumentTypes::kModulationOperatorSubtract);
  source->mTarget.SetValue(kVolume);
  const int before = UndoStepCount(*mpSong);
  {
    // The scope joins the copied settings into one undo step. It is closed by the inner block, so
    // the step is finished before the steps are counted.
    const TManeuverScope step(mpSong.Get());
    CopyModulationDevice(target, source.Get());
  }
  EXPECT_TRUE(target->mBipolar.Value());
  EXPECT_EQ(target->mOperator.Value(), TInstrumentTypes::kModulationOperatorSubtract);
  EXPECT_EQ(UndoStepCount(*mpSong), before + 1);
  EXPECT_EQ(SongUtf8(mpSong->UndoChain().UndoName()), "Copy modulation device");

  {
    const TManeuverScope step(mpSong.Get());
    // Copying a device onto itself must be a silent no-op: the step count stays where it was and
    // no message appears.
    CopyModulationDevice(target, target);
  }
  EXPECT_EQ(UndoStepCount(*mpSong), before + 1);
  EXPECT_TRUE(TakeStatusMessages().empty());
}

TEST_F(TModulationDeviceTest, AFailingCopyIsReportedAndKeepsTheDestination) {
  TSampleModulationDevice* target = AddAt(*mpSet, u"Fader", kVolume, "dest");
  // Another kind's document cannot be read into a Fader.
  const TPtr<TSampleMixerModulationDevice> mixer(new TSampleMixerModulationDevice());
  // Empties the messages collected so far, so that the single one expected below can only come
  // from the failed copy.
  TakeStatusMessages();
  CopyModulationDevice(target, mixer.Get());
  const std::vector<TRecordedStatus> messages = TakeStatusMessages();
  ASSERT_EQ(messages.size(), 1u);
  // rfind with position 0 tests whether the text starts with the prefix. The reason in the
  // parentheses is left open, since only the start and the closing full stop are fixed.
  EXPECT_EQ(messages[0].mText.rfind("Failed to copy a modulation device (", 0), 0u) << messages[0].mText;
  EXPECT_EQ(messages[0].mText.back(), '.');
  EXPECT_EQ(messages[0].mSeverity, 2);
  EXPECT_EQ(target->mTarget.Value(), kVolume);
}

TEST_F(TModulationDeviceTest, TheMixerStoresNeitherTargetNorSelectionNorPresets) {
  TSampleMixerModulationDevice* mixer = mpSet->GetMixerDevice();
  EXPECT_EQ(mixer->ParameterCount(), 7);
  EXPECT_EQ(mixer->GetParameterForTarget(kPanning), &mixer->Panning());
  EXPECT_EQ(mixer->GetParameterForTarget(kDrive), &mixer->Drive());
  // A target the mixer does not know, below or above the valid ones, falls back to the volume
  // parameter and not to null.
  EXPECT_EQ(mixer->GetParameterForTarget(-1), &mixer->Volume());
  EXPECT_EQ(mixer->GetParameterForTarget(17), &mixer->Volume());
  EXPECT_EQ(mixer->Cutoff().Flags(), TFilterDeviceParameter::kAllFlags);
  EXPECT_EQ(SongUtf8(mixer->Cutoff().AudioValueString()), "0.500");

  const std::string path = WrittenFile("mixer.xml", SavedText(*mixer, 0));
  for (const char* element : {"Target", "Operator", "Bipolar", "TempoSynced", "CustomDeviceName",
                              "SelectedPresetName", "SelectedPresetLibrary", "SelectedPresetIsModified",
                              "IsSelected", "IsMaximized", "RunTimePresetA"}) {
    SCOPED_TRACE(element);
    // The double slash searches at every depth, so these elements may not appear inside a
    // parameter's element either.
    EXPECT_EQ(XmllintValue(path, "count(//" + std::string(element) + ")"), "0");
  }
  for (const char* element : {"IsActive", "Volume", "Panning", "Pitch", "PitchModulationRange", "Cutoff",
                              "Resonance", "Drive"}) {
    SCOPED_TRACE(element);
    // Here the path allows only direct children of the root, whatever its name, and each must
    // occur exactly once.
    EXPECT_EQ(XmllintValue(path, "count(/*/" + std::string(element) + ")"), "1");
  }
}
