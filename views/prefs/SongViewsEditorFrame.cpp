/*
 * Answers the document files' questions from the song views preferences and manages who holds the
 * editor frame slot. The plain constructor takes the slot if it is free; the TTakeSlotOver one
 * replaces the holder, and its destructor gives the slot back to the preferences' own frame.
 */
#include "views/prefs/SongViewsEditorFrame.h"

#include "views/prefs/KorvaneSongViewsPrefs.h"

// The two export mode lists name the same formats in the same order.
static_assert(static_cast<int>(TKorvaneSongViewsPrefs::kSampleExportWav) == TEditorFrameHook::kSampleExportWav);
static_assert(static_cast<int>(TKorvaneSongViewsPrefs::kSampleExportWavGzipped) ==
              TEditorFrameHook::kSampleExportWavGzipped);
static_assert(static_cast<int>(TKorvaneSongViewsPrefs::kSampleExportFlac) == TEditorFrameHook::kSampleExportFlac);

TSongViewsEditorFrame::TSongViewsEditorFrame(const TKorvaneSongViewsPrefs& prefs) : mPrefs(prefs) {
  if (!Instance()) {
    Register(this);
  }
}

TSongViewsEditorFrame::TSongViewsEditorFrame(const TKorvaneSongViewsPrefs& prefs, TTakeSlotOver)
    : mPrefs(prefs), mTookSlotOver(true) {
  Register(this);
}

TSongViewsEditorFrame::~TSongViewsEditorFrame() {
  // Another frame has taken the slot since, or this one never got it; unregistering here would
  // throw out the wrong frame.
  if (Instance() != this) {
    return;
  }
  Unregister(this);
  // The preferences' frame lives exactly as long as the preferences: asked for again here, it
  // is never one that is gone.
  const TKorvaneSongViewsPrefs* prefs = TKorvaneSongViewsPrefs::Instance();
  TSongViewsEditorFrame* own = prefs ? prefs->EditorFrame() : nullptr;
  // Without mTookSlotOver a frame that merely found the slot free would put another one in its
  // place when it dies.
  if (mTookSlotOver && own && own != this) {
    Register(own);
  }
}

bool TSongViewsEditorFrame::ValidateDocumentsOnLoad() const { return mPrefs.mValidateDocumentsOnLoad.Value(); }

bool TSongViewsEditorFrame::ValidateDocumentsOnSave() const { return mPrefs.mValidateDocumentsOnSave.Value(); }

TEditorFrameHook::TSampleExportMode TSongViewsEditorFrame::SampleExportMode() const {
  // The plain cast between the two enums holds because of the assertions above; a format added to
  // one list needs its twin and an assertion.
  return static_cast<TSampleExportMode>(mPrefs.mSampleExportMode.EnumValue());
}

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
