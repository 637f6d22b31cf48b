/*
 * Registers the preference values as document members, keeps two fixed-size lists at their
 * required length, and answers the editor frame hook from those values. Construction registers the
 * members first, then fills the lists, then creates the frame that the preferences own. Loading
 * can change the list lengths and the backup path, so the same normalising runs again afterwards.
 * A frame reaches its callers through a single slot, which the frame constructors and the
 * destructor hand from one frame to another.
 */
#include "views/prefs/KorvaneSongViewsPrefs.h"

#include "base/threads/ThreadManager.h"
#include "document/NamingRules.h"
#include "formats/documents/DeviceChainImportPrefs.h"
#include "formats/documents/MidiImportPrefs.h"
#include "formats/documents/RawSampleImportPrefs.h"
#include "formats/documents/WavImportPrefs.h"
#include "model/devices/Envelope.h"
#include "views/prefs/PreferenceMembers.h"
#include "views/prefs/SongViewsEditorFrame.h"

namespace {

// A saved member: its element is the member name without "m" or "mp".
TString SongViewsElement(const char16_t* member) { return MemberNameToElementName(TString(member)); }

// The default value of template `index`: index / 10 * 100 in single precision, truncated.
int DefaultShuffleAmount(int index) {
  // The cast to float comes before the division, so index 3 gives 0.3 and then 30. Dividing as
  // integers would give 0 for every index from 0 to 9.
  return static_cast<int>(static_cast<float>(index) / 10.0f * 100.0f);
}

}  // namespace

// The child nodes are created in the initialiser list because the body passes their raw pointers
// to AddNodeMember.
TKorvaneSongViewsPrefs::TKorvaneSongViewsPrefs()
    : mpWavImportPrefs(new TWavImportPrefs()),
      mpRawImportPrefs(new TRawSampleImportPrefs()),
      mpDeviceChainImportPrefs(new TDeviceChainImportPrefs()),
      mpMidiImportPrefs(new TMidiImportPrefs()),
      mpTrackEnvelopePresets(new TDocumentList<TEnvelope>()) {
  AddXmlComment(TString(u"GUI"));
  // The string, not the C++ variable, decides the element name: "mDspDeviceListWidth" is saved as
  // "DspDeviceListWidth". Changing the string in any of these registrations therefore changes the
  // saved format.
  AddObservableMember(mDspDeviceListWidth, SongViewsElement(u"mDspDeviceListWidth"), kXmlReadWrite);
  AddObservableMember(mAutomationListWidth, SongViewsElement(u"mAutomationListWidth"), kXmlReadWrite);
  AddObservableMember(mModulationListWidth, SongViewsElement(u"mModulationListWidth"), kXmlReadWrite);
  AddObservableMember(mSampleEffectsListWidth, SongViewsElement(u"mSampleEffectsListWidth"), kXmlReadWrite);
  AddXmlComment(TString(u"Dialogs"));
  AddObservableMember(mMidiMappingDialogPosition, SongViewsElement(u"mMidiMappingDialogPosition"), kXmlReadWrite);
  AddObservableMember(mSubChainMacroMappingDialogMaximized, SongViewsElement(u"mSubChainMacroMappingDialogMaximized"),
                      kXmlReadWrite);
  AddObservableMember(mSubChainMacroMappingDialogPosition, SongViewsElement(u"mSubChainMacroMappingDialogPosition"),
                      kXmlReadWrite);
  AddObservableMember(mSubChainMacroMappingDialogSize, SongViewsElement(u"mSubChainMacroMappingDialogSize"),
                      kXmlReadWrite);
  AddXmlComment(TString(u"Autosave/Autoplay"));
  AddObservableMember(mAutosaveBackups, SongViewsElement(u"mAutosaveBackups"), kXmlReadWrite);
  AddObservableMember(mSaveBackupsWhilePlaying, SongViewsElement(u"mSaveBackupsWhilePlaying"), kXmlReadWrite);
  AddObservableMember(mAutosaveBackupInterval, SongViewsElement(u"mAutosaveBackupInterval"), kXmlReadWrite);
  AddObservableMember(mAutosaveKeepNoOfBackups, SongViewsElement(u"mAutosaveKeepNoOfBackups"), kXmlReadWrite);
  AddObservableMember(mAutoBackupPath, SongViewsElement(u"mAutoBackupPath"), kXmlReadWrite);
  AddObservableMember(mAutoPlaySongsAfterLoading, SongViewsElement(u"mAutoPlaySongsAfterLoading"), kXmlReadWrite);
  AddXmlComment(TString(u"Scopes/Meters"));
  AddObservableMember(mMasterMeterMode, SongViewsElement(u"mMasterMeterMode"), kXmlReadWrite);
  AddObservableMember(mShowTrackNamesInScopes, SongViewsElement(u"mShowTrackNamesInScopes"), kXmlReadWrite);
  AddObservableMember(mMasterScopeWidthInSamples, SongViewsElement(u"mMasterScopeWidthInSamples"), kXmlReadWrite);
  AddObservableMember(mMasterScopeSnapToZero, SongViewsElement(u"mMasterScopeSnapToZero"), kXmlReadWrite);
  AddObservableMember(mTrackScopeWidthInSamples, SongViewsElement(u"mTrackScopeWidthInSamples"), kXmlReadWrite);
  AddObservableMember(mTrackScopeSnapToZero, SongViewsElement(u"mTrackScopeSnapToZero"), kXmlReadWrite);
  AddObservableMember(mShowTrackColorsInScopes, SongViewsElement(u"mShowTrackColorsInScopes"), kXmlReadWrite);
  AddXmlComment(TString(u"Spectrum"));
  AddObservableMember(mSpectrumWindowSize, SongViewsElement(u"mSpectrumWindowSize"), kXmlReadWrite);
  AddObservableMember(mSpectrumMode, SongViewsElement(u"mSpectrumMode"), kXmlReadWrite);
  AddObservableMember(mSpectrumScale, SongViewsElement(u"mSpectrumScale"), kXmlReadWrite);
  AddObservableMember(mSpectrumSumming, SongViewsElement(u"mSpectrumSumming"), kXmlReadWrite);
  AddObservableMember(mSpectrogramPalette, SongViewsElement(u"mSpectrogramPalette"), kXmlReadWrite);
  AddObservableMember(mSpectrumPeakReleaseSeconds, SongViewsElement(u"mSpectrumPeakReleaseSeconds"), kXmlReadWrite);
  AddObservableMember(mSpectrogramScrollingPixels, SongViewsElement(u"mSpectrogramScrollingPixels"), kXmlReadWrite);
  AddObservableMember(mSpectrumSlopeDb, SongViewsElement(u"mSpectrumSlopeDb"), kXmlReadWrite);
  AddObservableMember(mShowSpectrumScopesView, SongViewsElement(u"mShowSpectrumScopesView"), kXmlReadWrite);
  AddObservableMember(mShowSpectrumPhaseView, SongViewsElement(u"mShowSpectrumPhaseView"), kXmlReadWrite);
  AddXmlComment(TString(u"Songtimer"));
  AddObservableMember(mShowRemainingSongTime, SongViewsElement(u"mShowRemainingSongTime"), kXmlReadWrite);
  AddXmlComment(TString(u"File Import"));
  // The registration is given the node that the pointer holds now. Loading has to fill this same
  // node, so the pointer must not be set to a different one later without registering that one as
  // well.
  AddNodeMember(mpWavImportPrefs.Get(), SongViewsElement(u"mpWavImportPrefs"), kXmlReadWrite);
  AddNodeMember(mpRawImportPrefs.Get(), SongViewsElement(u"mpRawImportPrefs"), kXmlReadWrite);
  AddNodeMember(mpDeviceChainImportPrefs.Get(), SongViewsElement(u"mpDeviceChainImportPrefs"), kXmlReadWrite);
  AddNodeMember(mpMidiImportPrefs.Get(), SongViewsElement(u"mpMidiImportPrefs"), kXmlReadWrite);
  AddObservableMember(mSampleExportMode, SongViewsElement(u"mSampleExportMode"), kXmlReadWrite);
  AddObservableMember(mValidateDocumentsOnLoad, SongViewsElement(u"mValidateDocumentsOnLoad"), kXmlReadWrite);
  AddObservableMember(mValidateDocumentsOnSave, SongViewsElement(u"mValidateDocumentsOnSave"), kXmlReadWrite);
  AddXmlComment(TString(u"Shuffle"));
  AddObservableListMember(mUserShuffles, SongViewsElement(u"mUserShuffles"), kXmlReadWrite);
  AddXmlComment(TString(u"Track Envelope Presets"));
  AddNodeMember(mpTrackEnvelopePresets.Get(), SongViewsElement(u"mpTrackEnvelopePresets"), kXmlReadWrite);
  AddObservableMember(mEnvelopeEditorDrawToolEnabled, SongViewsElement(u"mEnvelopeEditorDrawToolEnabled"),
                      kXmlReadWrite);
  AddObservableMember(mEnvelopeEditorLineToolEnabled, SongViewsElement(u"mEnvelopeEditorLineToolEnabled"),
                      kXmlReadWrite);
  AddObservableMember(mSnapTrackEnvelopes, SongViewsElement(u"mSnapTrackEnvelopes"), kXmlReadWrite);
  AddObservableMember(mTrackEnvelopeSnapMode, SongViewsElement(u"mTrackEnvelopeSnapMode"), kXmlReadWrite);
  AddObservableMember(mTrackEnvelopeZoomLocked, SongViewsElement(u"mTrackEnvelopeZoomLocked"), kXmlReadWrite);
  AddXmlComment(TString(u"Mixer"));
  AddObservableMember(mMixerMeterMode, SongViewsElement(u"mMixerMeterMode"), kXmlReadWrite);
  AddXmlComment(TString(u"Macros"));
  // Lives only for the instance: every new instance starts without macro learning.
  AddObservableMember(mMidiToMacroLearnMode, SongViewsElement(u"mMidiToMacroLearnMode"), 0);
  AddXmlComment(TString(u"Scales"));
  AddObservableMember(mLastUsedScalaTuningPath, SongViewsElement(u"mLastUsedScalaTuningPath"), kXmlReadWrite);
  // Registered with 0 in place of kXmlReadWrite, like the macro learn mode above, so the pending
  // notice isn't carried from one instance to the next.
  AddObservableMember(mMtsEspMasterNoticePending, SongViewsElement(u"mMtsEspMasterNoticePending"), 0);
  InitTypeName();
  // A new instance has empty lists until here. Filling them now gives it the full number of
  // presets and shuffles even when no file is ever loaded.
  NormaliseEnvelopePresets();
  NormaliseUserShuffles();
  // Created last because its constructor may put it in the shared slot, and from then on callers
  // can read the values through it. By this point the members are registered and the lists have
  // their full length.
  mpEditorFrame = std::make_unique<TSongViewsEditorFrame>(*this);
}

// Runs on the GUI thread. The repairs below don't depend on the succeeded flag, so a load that
// failed part way also ends with lists of the right length.
void TKorvaneSongViewsPrefs::OnAfterLoading(bool succeeded) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TDocumentNode::OnAfterLoading(succeeded);
  // A backup folder that no longer exists is replaced by a default-constructed TDirectory, and the
  // earlier path isn't kept.
  if (mAutoBackupPath.Value().IsEmpty() || !mAutoBackupPath.Value().Exists()) {
    mAutoBackupPath.SetValue(TDirectory());
  }
  ForgetPositionOutsideWorkArea(mMidiMappingDialogPosition);
  NormaliseEnvelopePresets();
  NormaliseUserShuffles();
}

// Afterwards the list holds exactly kTrackEnvelopePresetCount envelopes. Extra ones are dropped
// from the end and missing ones are appended, so the presets that stay keep their index. A list of
// the right length is left untouched.
void TKorvaneSongViewsPrefs::NormaliseEnvelopePresets() {
  TDocumentList<TEnvelope>& presets = *mpTrackEnvelopePresets;
  while (presets.Count() > kTrackEnvelopePresetCount) {
    presets.RemoveAt(presets.Count() - 1);
  }
  while (presets.Count() < kTrackEnvelopePresetCount) {
    // The temporary TPtr owns the new envelope until the end of this statement, which covers the
    // call that adds it to the list.
    presets.AppendNode(TPtr<TEnvelope>(new TEnvelope()).Get());
  }
}

// Works on two levels: first the number of templates, then the number of amounts in each. The
// outer loops must come first, because the last loop accesses every index below kUserShuffleCount.
void TKorvaneSongViewsPrefs::NormaliseUserShuffles() {
  while (mUserShuffles.Count() > kUserShuffleCount) {
    mUserShuffles.RemoveAt(mUserShuffles.Count() - 1);
  }
  while (mUserShuffles.Count() < kUserShuffleCount) {
    mUserShuffles.AppendNewElement();
  }
  for (int i = 0; i < kUserShuffleCount; ++i) {
    TObservableList<TObservableBaseType<int>>& amounts = *mUserShuffles.At(i);
    while (amounts.Count() > kUserShuffleValueCount) {
      amounts.RemoveAt(amounts.Count() - 1);
    }
    while (amounts.Count() < kUserShuffleValueCount) {
      // Just the missing amounts are filled in, each with the default of its template; amounts
      // already present stay. Template 2 with no amounts gets 20 in every place, and template 0
      // gets 0.
      amounts.Append(DefaultShuffleAmount(i));
    }
  }
}

// ---- the editor frame that the preferences own (SongViewsEditorFrame.h)

// The two export mode lists name the same formats in the same order.
static_assert(static_cast<int>(TKorvaneSongViewsPrefs::kSampleExportWav) == TEditorFrameHook::kSampleExportWav);
// SampleExportMode casts between the two enums by number, so a mismatch has to stop the build
// here. A format added to both lists needs its own assertion.
static_assert(static_cast<int>(TKorvaneSongViewsPrefs::kSampleExportWavGzipped) ==
              TEditorFrameHook::kSampleExportWavGzipped);
static_assert(static_cast<int>(TKorvaneSongViewsPrefs::kSampleExportFlac) == TEditorFrameHook::kSampleExportFlac);

// Takes the slot only when it is free, so a frame created this way never displaces one already
// registered.
TSongViewsEditorFrame::TSongViewsEditorFrame(const TKorvaneSongViewsPrefs& prefs) : mPrefs(prefs) {
  if (!Instance()) {
    Register(this);
  }
}

// The tag argument selects this overload, which registers even when another frame holds the slot.
// mTookSlotOver records that, so the destructor knows to give the slot back.
TSongViewsEditorFrame::TSongViewsEditorFrame(const TKorvaneSongViewsPrefs& prefs, TTakeSlotOver)
    : mPrefs(prefs), mTookSlotOver(true) {
  Register(this);
}

TSongViewsEditorFrame::~TSongViewsEditorFrame() {
  // A frame that never got the slot, or has since lost it to another, must leave the current
  // holder alone.
  if (Instance() != this) {
    return;
  }
  Unregister(this);
  // The preferences' frame lives exactly as long as the preferences: asked for again here, it
  // is never one that is gone.
  const TKorvaneSongViewsPrefs* prefs = TKorvaneSongViewsPrefs::Instance();
  TSongViewsEditorFrame* own = prefs ? prefs->EditorFrame() : nullptr;
  // Only a frame that took the slot over hands it back to the preferences' own frame. The
  // comparison with this keeps a frame that is being destroyed from registering itself again. With
  // no preferences or no frame of theirs, the slot stays empty.
  if (mTookSlotOver && own && own != this) {
    Register(own);
  }
}

bool TSongViewsEditorFrame::ValidateDocumentsOnLoad() const { return mPrefs.mValidateDocumentsOnLoad.Value(); }

bool TSongViewsEditorFrame::ValidateDocumentsOnSave() const { return mPrefs.mValidateDocumentsOnSave.Value(); }

TEditorFrameHook::TSampleExportMode TSongViewsEditorFrame::SampleExportMode() const {
  // Valid because the assertions above tie the numbers of both enums together.
  return static_cast<TSampleExportMode>(mPrefs.mSampleExportMode.EnumValue());
}

// Returns a copy filled at the time of the call, so a caller that wants later changes must ask
// again. The path can be the default directory that OnAfterLoading puts in place of a missing one.
TEditorFrameHook::TBackupPreferences TSongViewsEditorFrame::BackupPreferences() const {
  TBackupPreferences backups;
  backups.mAutosaveBackups = mPrefs.mAutosaveBackups.Value();
  backups.mSaveBackupsWhilePlaying = mPrefs.mSaveBackupsWhilePlaying.Value();
  backups.mAutosaveBackupInterval = mPrefs.mAutosaveBackupInterval.Value();
  backups.mAutosaveKeepNoOfBackups = mPrefs.mAutosaveKeepNoOfBackups.Value();
  backups.mAutoBackupPath = mPrefs.mAutoBackupPath.Value();
  backups.mAutoPlaySongsAfterLoading = mPrefs.mAutoPlaySongsAfterLoading.Value();
  return backups;
}
