/*
 * Registers the player's preference members with the document node, so that they load and save as
 * XML, and corrects loaded values that may not fit the machine. The constructor sets the order of
 * members and group titles in the saved document; the defaults come from the header's member
 * initialisers and, for two members, from the constructor's initialiser list. After a load,
 * OnAfterLoading goes over the stored values once more, because a preference document may have
 * been written on a computer with other folders or another processor count.
 */
#include "model/prefs/PlayerPrefs.h"

#include "base/threads/ProcessorCounts.h"
#include "document/NamingRules.h"

#include <algorithm>

namespace {

// The placeholders between percent signs are stored as they stand and not expanded here. A pattern
// read from a saved document replaces this default.
constexpr const char16_t* kDefaultAutomaticNamingFilename = u"%FILE_NAME% (%SONG_BPM% BPM)";

}  // namespace

TPlayerPrefs::TPlayerPrefs()
    : mNumberOfConcurrentAudioThreads(DefaultConcurrentAudioThreads()),
      mRenderToDiskDefaultAutomaticNamingFilename(TString(kDefaultAutomaticNamingFilename)) {
  // Saved members, in this order, each group with its title ahead of its first element.
#define LUMBO_PLAYER_PREF(member) AddObservableMember(member, LUMBO_MEMBER_ELEMENT_NAME(member), kXmlReadWrite)
// Flag 0 still registers the member with the node, but without the read and write flags that would
// put it into the XML.
#define LUMBO_UNSAVED_PLAYER_PREF(member) AddObservableMember(member, LUMBO_MEMBER_ELEMENT_NAME(member), 0)
  AddXmlComment(TString(u"Auto-Panic"));
  LUMBO_PLAYER_PREF(mAutoPanicIsOn);
  LUMBO_PLAYER_PREF(mAutoPanicCpuThreshold);
  LUMBO_PLAYER_PREF(mAutoPanicTimeThreshold);
  AddXmlComment(TString(u"PDC"));
  LUMBO_PLAYER_PREF(mPluginDelayCompensationIsOn);
  AddXmlComment(TString(u"CPU Options"));
  LUMBO_PLAYER_PREF(mNumberOfConcurrentAudioThreads);
  AddXmlComment(TString(u"Sample Prehearing"));
  LUMBO_PLAYER_PREF(mPrehearSampleFiles);
  LUMBO_PLAYER_PREF(mPrehearSampleFilesOnMaster);
  LUMBO_PLAYER_PREF(mPrehearSampleVolume);
  LUMBO_PLAYER_PREF(mSampleEditorPrehearSampleFilesOnMaster);
  LUMBO_PLAYER_PREF(mSampleEditorPrehearSampleSelections);
  AddXmlComment(TString(u"Metronome"));
  // Starts as false in every new object whatever the last session used, since no load overwrites
  // it.
  LUMBO_UNSAVED_PLAYER_PREF(mMetronomeIsOn);
  LUMBO_PLAYER_PREF(mMetronomePrecountIsOn);
  LUMBO_PLAYER_PREF(mMetronomePrecountBars);
  AddXmlComment(TString(u"MIDI Recording"));
  LUMBO_PLAYER_PREF(mFt2SpaceMode);
  LUMBO_PLAYER_PREF(mRecordQuantizationEnabled);
  LUMBO_PLAYER_PREF(mRecordQuantizationAmount);
  LUMBO_PLAYER_PREF(mRecordMidiMappedParameters);
  LUMBO_PLAYER_PREF(mRecordBatchManeuverTimeout);
  LUMBO_PLAYER_PREF(mMidiKeyboardOctaveEnabled);
  LUMBO_PLAYER_PREF(mComputerKeyboardVelocityEnabled);
  LUMBO_PLAYER_PREF(mComputerKeyboardVelocity);
  AddXmlComment(TString(u"Audio Recording"));
  LUMBO_PLAYER_PREF(mRecordSyncMode);
  LUMBO_PLAYER_PREF(mRecordCreateNewInstrument);
  LUMBO_PLAYER_PREF(mRecordPrehear);
  LUMBO_PLAYER_PREF(mRecordDry);
  LUMBO_PLAYER_PREF(mRecordInputChannel);
  LUMBO_PLAYER_PREF(mRecordInputChannelMode);
  LUMBO_PLAYER_PREF(mRecordExtraInputLatency);
  LUMBO_PLAYER_PREF(mRecordCompensateLatency);
  AddXmlComment(TString(u"Osc Server"));
  LUMBO_PLAYER_PREF(mOscServerEnabled);
  LUMBO_PLAYER_PREF(mOscServerPort);
  LUMBO_PLAYER_PREF(mOscServerProtocol);
  AddXmlComment(TString(u"Transport Sync"));
  LUMBO_PLAYER_PREF(mClockSource);
  LUMBO_PLAYER_PREF(mAbletonLinkStartStopEnabled);
  LUMBO_PLAYER_PREF(mCompensateLatenciesAsTransportSlave);
  LUMBO_PLAYER_PREF(mStopNotesOnSongPosChanges);
  AddXmlComment(TString(u"Pattern Follow"));
  LUMBO_PLAYER_PREF(mFollowPlayer);
  LUMBO_PLAYER_PREF(mDetachSequencerWithPatternFollow);
  AddXmlComment(TString(u"Solo Mute"));
  LUMBO_PLAYER_PREF(mDefaultTrackMuteMode);
  LUMBO_PLAYER_PREF(mRealSoloEnabled);
  AddXmlComment(TString(u"Auto Solo/Capture"));
  LUMBO_PLAYER_PREF(mAutoCaptureInstrument);
  LUMBO_UNSAVED_PLAYER_PREF(mAutoSoloSelectedTrack);
  AddXmlComment(TString(u"DrumKit Mapping"));
  LUMBO_PLAYER_PREF(mGenerateDrumKitStartNote);
  LUMBO_PLAYER_PREF(mGenerateDrumKitFirstOctaveTranspose);
  LUMBO_PLAYER_PREF(mGenerateDrumKitWhiteKeysOnly);
  AddXmlComment(TString(u"Render To Disk"));
  LUMBO_PLAYER_PREF(mRenderToDiskDefaultPath);
  LUMBO_PLAYER_PREF(mRenderInRealtimeDefault);
  LUMBO_PLAYER_PREF(mRenderToDiskDefaultPriority);
  LUMBO_PLAYER_PREF(mRenderToDiskDefaultSampleFormatMode);
  LUMBO_PLAYER_PREF(mRenderToDiskDefaultQualityMode);
  LUMBO_PLAYER_PREF(mRenderToDiskDefaultTracksIndividually);
  LUMBO_PLAYER_PREF(mRenderToDiskDefaultPatternsIndividually);
  LUMBO_PLAYER_PREF(mRenderToDiskDefaultUseAutomaticNaming);
  LUMBO_PLAYER_PREF(mRenderToDiskDefaultAutomaticNamingFilename);
  LUMBO_PLAYER_PREF(mRenderToDiskDefaultOpenDestFolder);
#undef LUMBO_PLAYER_PREF
#undef LUMBO_UNSAVED_PLAYER_PREF
  InitTypeName();
}

// One processor is left to the audio thread: 8 logical processors give 7, while 1 processor would
// give 0 and is raised to 1.
int TPlayerPrefs::DefaultConcurrentAudioThreads() { return std::max(ProcessorCounts().mLogicalProcessors - 1, 1); }

// The corrections below do not look at the result of the load, so they also apply to the values
// left after a failed one.
void TPlayerPrefs::OnAfterLoading(bool succeeded) {
  TDocumentNode::OnAfterLoading(succeeded);
  // A folder that has been deleted or sits on a drive that is not connected is forgotten here, not
  // just ignored for the session: the empty directory becomes the preference's value.
  if (!mRenderToDiskDefaultPath.Value().Exists()) {
    mRenderToDiskDefaultPath.SetValue(TDirectory());
  }
  const int processors = ProcessorCounts().mLogicalProcessors;
  // The upper limit is the full processor count, one more than the default on a multi-processor
  // machine. With 8 processors a stored 16 becomes 8, 8 stays, and 0 or a negative number becomes
  // 1. The lower limit is applied last, so the result is at least 1 even if the processor count
  // were reported as 0.
  mNumberOfConcurrentAudioThreads.SetValue(std::max(std::min(mNumberOfConcurrentAudioThreads.Value(), processors), 1));
}
