/*
 * Checks the player preferences as text and as saved XML: the defaults, the group titles written
 * as comments, the members left out of the document, and the corrections made after loading. Most
 * tests save the preferences to a string, change something and load the string back into the same
 * object. xmllint reads the saved files independently of the program's own parser. A few
 * expectations depend on the machine, because the audio thread count follows its number of
 * processors.
 */
#include "base/threads/ProcessorCounts.h"
#include "model/prefs/PlayerPrefs.h"
#include "tests/model/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

// The text form of a value, which lets the defaults of switches, numbers, enumerations and folders
// be compared in one table.
std::string PrefsText(const TSerializable& value) { return value.ToString().ToStdString(TString::kEncodingUtf8); }

// The group titles in saving order, each with its first element.
const std::pair<const char*, const char*> kPlayerPrefsGroups[] = {
    {"Auto-Panic", "AutoPanicIsOn"},
    {"PDC", "PluginDelayCompensationIsOn"},
    {"CPU Options", "NumberOfConcurrentAudioThreads"},
    {"Sample Prehearing", "PrehearSampleFiles"},
    {"Metronome", "MetronomePrecountIsOn"},
    {"MIDI Recording", "Ft2SpaceMode"},
    {"Audio Recording", "RecordSyncMode"},
    {"Osc Server", "OscServerEnabled"},
    {"Transport Sync", "ClockSource"},
    {"Pattern Follow", "FollowPlayer"},
    {"Solo Mute", "DefaultTrackMuteMode"},
    {"Auto Solo/Capture", "AutoCaptureInstrument"},
    {"DrumKit Mapping", "GenerateDrumKitStartNote"},
    {"Render To Disk", "RenderToDiskDefaultPath"},
};

}  // namespace

using PlayerPrefsTest = ModelTest;

TEST_F(PlayerPrefsTest, EveryMemberStartsAtItsDefault) {
  TPlayerPrefs& prefs = Prefs();
  // A slave for each processor besides the audio thread's.
  const std::string processors = std::to_string(std::max(ProcessorCounts().mLogicalProcessors - 1, 1));
  // Pairs of a member and the text its default must give. The thread count is computed, since it
  // differs between machines: 8 logical processors give 7, and a single one still gives 1.
  const std::pair<const TSerializable*, std::string> defaults[] = {
      {&prefs.mAutoPanicIsOn, "true"},
      {&prefs.mAutoPanicCpuThreshold, "90"},
      {&prefs.mAutoPanicTimeThreshold, "500"},
      {&prefs.mPluginDelayCompensationIsOn, "true"},
      {&prefs.mNumberOfConcurrentAudioThreads, processors},
      {&prefs.mPrehearSampleFiles, "true"},
      {&prefs.mPrehearSampleFilesOnMaster, "true"},
      {&prefs.mPrehearSampleVolume, "1"},
      {&prefs.mSampleEditorPrehearSampleFilesOnMaster, "true"},
      {&prefs.mSampleEditorPrehearSampleSelections, "false"},
      {&prefs.mMetronomeIsOn, "false"},
      {&prefs.mMetronomePrecountIsOn, "false"},
      {&prefs.mMetronomePrecountBars, "1"},
      {&prefs.mFt2SpaceMode, "false"},
      {&prefs.mRecordQuantizationEnabled, "false"},
      {&prefs.mRecordQuantizationAmount, "1"},
      {&prefs.mRecordMidiMappedParameters, "true"},
      {&prefs.mRecordBatchManeuverTimeout, "500"},
      {&prefs.mMidiKeyboardOctaveEnabled, "true"},
      {&prefs.mComputerKeyboardVelocityEnabled, "false"},
      {&prefs.mComputerKeyboardVelocity, "127"},
      {&prefs.mRecordSyncMode, "None"},
      {&prefs.mRecordCreateNewInstrument, "true"},
      {&prefs.mRecordPrehear, "false"},
      {&prefs.mRecordDry, "false"},
      {&prefs.mRecordInputChannel, "0"},
      {&prefs.mRecordInputChannelMode, "L+R"},
      {&prefs.mRecordExtraInputLatency, "0"},
      {&prefs.mRecordCompensateLatency, "true"},
      {&prefs.mOscServerEnabled, "false"},
      {&prefs.mOscServerPort, "8000"},
      {&prefs.mOscServerProtocol, "Udp"},
      {&prefs.mClockSource, "Internal Clock"},
      {&prefs.mAbletonLinkStartStopEnabled, "false"},
      {&prefs.mCompensateLatenciesAsTransportSlave, "false"},
      {&prefs.mStopNotesOnSongPosChanges, "true"},
      {&prefs.mFollowPlayer, "true"},
      {&prefs.mDetachSequencerWithPatternFollow, "true"},
      {&prefs.mDefaultTrackMuteMode, "Off"},
      {&prefs.mRealSoloEnabled, "false"},
      {&prefs.mAutoCaptureInstrument, "false"},
      {&prefs.mAutoSoloSelectedTrack, "false"},
      {&prefs.mGenerateDrumKitStartNote, "36"},
      {&prefs.mGenerateDrumKitFirstOctaveTranspose, "false"},
      {&prefs.mGenerateDrumKitWhiteKeysOnly, "false"},
      {&prefs.mRenderToDiskDefaultPath, ""},
      {&prefs.mRenderInRealtimeDefault, "false"},
      {&prefs.mRenderToDiskDefaultPriority, "Low (render in background)"},
      {&prefs.mRenderToDiskDefaultSampleFormatMode, "16 Bit"},
      {&prefs.mRenderToDiskDefaultQualityMode, "Default (as played)"},
      {&prefs.mRenderToDiskDefaultTracksIndividually, "false"},
      {&prefs.mRenderToDiskDefaultPatternsIndividually, "false"},
      {&prefs.mRenderToDiskDefaultUseAutomaticNaming, "false"},
      {&prefs.mRenderToDiskDefaultAutomaticNamingFilename, "%FILE_NAME% (%SONG_BPM% BPM)"},
      {&prefs.mRenderToDiskDefaultOpenDestFolder, "false"},
  };
  // Guards the table against a row lost or added unnoticed. A new preference needs a row and a
  // higher count here, and the saved element count in the next test must move with it if the
  // preference is saved.
  EXPECT_EQ(std::size(defaults), 55u);
  for (const auto& [member, text] : defaults) {
    EXPECT_EQ(PrefsText(*member), text);
  }
}

TEST_F(PlayerPrefsTest, ASavedDocumentCarriesTheGroupTitlesAheadOfTheirGroupsInTableOrder) {
  // Written whole, so that the empty render folder makes an element too.
  const std::string path = WrittenFile("PlayerPrefs.xml", SavedText(Prefs(), TDocumentNode::kSaveAllMembers));
  ExpectXmllintAccepts(path);
  // The shorter form, saved with flags 0, must be well-formed as well, though the values are
  // checked only in the full one.
  ExpectXmllintAccepts(WrittenFile("PlayerPrefsOmitting.xml", SavedText(Prefs(), 0)));
  // One comment for each row of kPlayerPrefsGroups; the loop below then checks them one by one.
  EXPECT_EQ(XmllintValue(path, "count(//comment())"), "14");
  // XPath counts positions from 1, not 0.
  int index = 1;
  for (const auto& [title, firstElement] : kPlayerPrefsGroups) {
    // In XPath this position counts among the comments of one parent. It works as a running number
    // because the titles are all siblings directly below the root.
    const std::string comment = "//comment()[" + std::to_string(index) + "]";
    EXPECT_EQ(XmllintValue(path, "string(" + comment + ")"), title);
    // Takes the nearest element behind the comment, so a title that slid into the middle of its
    // group is found. For "Metronome" that element is MetronomePrecountIsOn, because MetronomeIsOn
    // is not saved.
    EXPECT_EQ(XmllintValue(path, "name(" + comment + "/following-sibling::*[1])"), firstElement) << title;
    ++index;
  }
  // 55 members, two of them not saved.
  EXPECT_EQ(XmllintValue(path, "count(/*/*)"), "53");
  // Names the two members that make the difference between 55 and 53.
  EXPECT_EQ(XmllintValue(path, "count(//MetronomeIsOn | //AutoSoloSelectedTrack)"), "0");
}

TEST_F(PlayerPrefsTest, TheUnsavedMembersAreNotReadEither) {
  // The port is saved as 9000 and then set back to 8000. Finding 9000 again at the end proves that
  // the text was really loaded, so the two switches are not false merely because loading failed.
  Prefs().mOscServerPort = 9000;
  std::string text = SavedText(Prefs(), 0);
  Prefs().mOscServerPort = 8000;
  const std::string extra = "<MetronomeIsOn>true</MetronomeIsOn><AutoSoloSelectedTrack>true</AutoSoloSelectedTrack>";
  // Puts the two elements ahead of the first saved member, where a reader that knew them would
  // pick them up. The search has to succeed: insert throws when given npos as the position.
  text.insert(text.find("<AutoPanicIsOn>"), extra);
  LoadText(Prefs(), text);
  EXPECT_FALSE(Prefs().mMetronomeIsOn.Value());
  EXPECT_FALSE(Prefs().mAutoSoloSelectedTrack.Value());
  EXPECT_EQ(Prefs().mOscServerPort.Value(), 9000);
}

TEST_F(PlayerPrefsTest, LoadingBringsTheThreadCountIntoOneToTheProcessorsAndNotifiesOnlyAChange) {
  const int processors = ProcessorCounts().mLogicalProcessors;
  // Pairs of the saved count and the count after loading. Zero and negative counts rise to 1,
  // counts above the processors drop to their number, and the limits themselves pass unchanged.
  const std::pair<int, int> cases[] = {{0, 1}, {-3, 1}, {processors + 5, processors}, {processors, processors}, {1, 1}};
  for (const auto& [stored, loaded] : cases) {
    // Set silently only to get the out-of-range number into the saved text.
    Prefs().mNumberOfConcurrentAudioThreads.SetValueSilently(stored);
    const std::string text = SavedText(Prefs(), 0);
    // The member already holds the expected result before loading. Any notification that follows
    // therefore comes from loading the saved count and correcting it, not from a difference set up
    // by the test.
    Prefs().mNumberOfConcurrentAudioThreads.SetValueSilently(loaded);
    const TPtr<TRecordingObserver> observer(new TRecordingObserver(kThreadRoleGui));
    Prefs().mNumberOfConcurrentAudioThreads.AddNotifier(observer.Get(), &TRecordingObserver::OnNotify);
    // Drops whatever was recorded while the notifier was added, so that only the loading is
    // counted.
    observer->Clear();
    // Loading stores the saved count first and corrects it afterwards.
    LoadText(Prefs(), text);
    EXPECT_EQ(Prefs().mNumberOfConcurrentAudioThreads.Value(), loaded) << stored;
    // For a saved 0 the value goes from 1 to 0 and back to 1. Those are two changes, and the
    // observer records two codes for each, which gives 4. Where saved and loaded counts agree,
    // nothing changes and nothing is recorded.
    const bool changedTwice = stored != loaded;
    EXPECT_EQ(observer->Codes().size(), changedTwice ? 4u : 0u) << stored;
  }
}

TEST_F(PlayerPrefsTest, ARenderFolderThatDoesNotExistIsClearedAfterLoading) {
  const std::string existing = TemporaryFolder();
  // The expected text of the existing folder goes through TDirectory as well, because the saved
  // path does too and may come out written differently from the plain string.
  const std::pair<std::string, std::string> cases[] = {
      {existing, TDirectory(TString(existing.c_str(), TString::kEncodingUtf8)).Path().ToStdString(TString::kEncodingUtf8)},
      {existing + "gone/", ""},
      {"", ""},
  };
  for (const auto& [stored, loaded] : cases) {
    // Setting the value accepts a folder that does not exist; the clearing belongs to loading. The
    // preference still holds the missing folder when the load begins, so an empty result shows
    // that loading removed it.
    Prefs().mRenderToDiskDefaultPath.SetValue(TDirectory(TString(stored.c_str(), TString::kEncodingUtf8)));
    const std::string text = SavedText(Prefs(), 0);
    LoadText(Prefs(), text);
    EXPECT_EQ(PrefsText(Prefs().mRenderToDiskDefaultPath), loaded) << stored;
  }
}

TEST_F(PlayerPrefsTest, TheEnumerationsNameTheirValuesInOrder) {
  // A name's place in the list is the number of its enumeration value, so both the spelling and
  // the order are fixed here. The names belong to the type, which is why a default-made object is
  // enough to ask for them.
  const std::pair<std::vector<TString>, std::vector<const char*>> cases[] = {
      {TObservableEnum<TAudioTypes::TClockSource>().GetValueNames(),
       {"Internal Clock", "MIDI Clock", "Ableton Link", "Jack Transport"}},
      {TObservableEnum<TSocketProtocol>().GetValueNames(), {"Udp", "Tcp"}},
      {TObservableEnum<TRenderToDiskOptions::TRenderPriority>().GetValueNames(),
       {"Low (render in background)", "High (as fast as possible)"}},
      {TObservableEnum<TRenderToDiskOptions::TFormat>().GetValueNames(), {"16 Bit", "24 Bit", "32 Bit"}},
      {TObservableEnum<TRenderToInstrumentOptions::TBitDepthMode>().GetValueNames(), {"16 Bit", "24 Bit", "32 Bit"}},
      {TObservableEnum<TRenderToDiskOptions::TQualityMode>().GetValueNames(),
       {"Default (as played)", "Precise (HQ, but slow)"}},
      {TObservableEnum<TRecordQuantization::TQuantizationMode>().GetValueNames(), {"None", "Pattern"}},
      {TObservableEnum<TSequencerTrackTypes::TTrackState>().GetValueNames(), {"Active", "Off", "Mute"}},
      {TObservableEnum<TAudioTypes::TChannelMixMode>().GetValueNames(), {"L", "R", "L+R"}},
  };
  for (const auto& [names, expected] : cases) {
    // Stops the test on a length mismatch, because the loop below reads both lists with the same
    // index.
    ASSERT_EQ(names.size(), expected.size());
    for (std::size_t value = 0; value < names.size(); ++value) {
      EXPECT_EQ(names[value], TString(expected[value])) << expected[value];
    }
  }
}
