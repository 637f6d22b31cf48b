/*
 * Saves and loads the whole song as a zip archive, replaces the current song with a loaded one and
 * keeps numbered backups. Saving lists the samples of the instruments and hands them with the song
 * to the shared archive writer. Loading reads the document while the old song still stands; then
 * CreateSongForLoading shuts the old song down, the XML and the samples fill the new one, and
 * ActivateLoadedSong installs it. CheckSongBackup decides when a backup is due, and SaveSongBackup
 * writes it through SaveSongFile, with TSongBackupState carrying the timer and the deferral
 * between calls.
 */
#include "formats/documents/SongFiles.h"

#include "base/desktop/MessageBoxes.h"
#include "base/desktop/StatusMessages.h"
#include "base/files/File.h"
#include "base/files/FileOperations.h"
#include "base/files/Path.h"
#include "base/folders/KnownFolders.h"
#include "base/folders/UserSettings.h"
#include "base/text/Formatting.h"
#include "base/text/NumberFormatting.h"
#include "base/text/ReadableException.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "document/XmlDocument.h"
#include "formats/documents/DocumentArchiveReader.h"
#include "formats/documents/DocumentArchiveWriter.h"
#include "formats/documents/DocumentFileErrors.h"
#include "formats/documents/DocumentFileNames.h"
#include "formats/zip/ZipArchive.h"
#include "model/hooks/AudioAndMidiDevicesHook.h"
#include "model/hooks/BusyCursorHook.h"
#include "model/hooks/EditorFrameHook.h"
#include "model/hooks/FileHandlerHook.h"
#include "model/hooks/PlayerEngineHook.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/pattern/PatternSequence.h"
#include "model/song/GlobalSongData.h"
#include "model/song/LumboSong.h"
#include "model/song/RecordManager.h"

#include <algorithm>
#include <atomic>

namespace {

const TDocumentArchiveTexts kSongArchiveTexts = {
    u"Saving Song '%s' (Document)...",
    u"Saving Song '%s' (Samples)...",
    u"Saving Song '%s' (flushing the zip archive)...",
    u"Failed to add a file into the zip archive!\nPlease make sure there is enough disk space available...",
    u"The song was successfully saved, but could not be moved to its final destination:\n'%s' -> '%s'.\n\n"
    u"Please make sure there is enough free space on the disk.",
    u"Song was successfully saved.",
};

const TDocumentMemberTexts kSongMemberTexts = {
    u"Failed to open the Korvane song zip archive!",
    u"The specified file does not contain a document!",
    nullptr,
};

constexpr const char16_t* kSongDocumentMember = u"Song.xml";
// Untitled songs keep at most this many numbered backups.
constexpr int kMaximumUntitledBackups = 8;
// While a backup waits for playback to stop, the check runs every 10 seconds.
constexpr float kDeferredBackupIntervalMinutes = 1.0f / 6.0f;

// Default-constructed preferences stand in when there is no editor frame, so callers need no null
// check.
TEditorFrameHook::TBackupPreferences SongBackupPreferences() {
  const TEditorFrameHook* frame = TEditorFrameHook::Instance();
  return frame ? frame->BackupPreferences() : TEditorFrameHook::TBackupPreferences();
}

// Without an editor frame this is false, which keeps the automatic backups off altogether.
bool HasApplicationStarted() {
  const TEditorFrameHook* frame = TEditorFrameHook::Instance();
  return frame && frame->HasFinishedStartUp();
}

// Does nothing when the layer is already open, so the success and the failure path of a load can
// both call it. The engine rereads its devices only after a fresh open.
void ReopenMidiLayer() {
  TAudioAndMidiDevicesHook* devices = TAudioAndMidiDevicesHook::Instance();
  if (devices && !devices->IsMidiLayerOpen()) {
    devices->OpenMidiLayer();
    if (TPlayerEngineHook* engine = TPlayerEngineHook::Instance()) {
      engine->RereadMidiDevices();
    }
  }
}

TString SongBackupName(const TString& songName, int index) {
  TString name = songName;
  name += u"_";
  name += IntToString(index);
  name += u".xkvs";
  return name;
}


// Moves the numbered backups one place older and the new one in as the newest.
void RotateSongBackups(const TDirectory& folder, const TString& songName, int keepCount) {
  std::vector<bool> exists(static_cast<std::size_t>(keepCount));
  for (int i = 0; i < keepCount; ++i) {
    exists[static_cast<std::size_t>(i)] = FileExists(JoinedDocumentPath(folder, SongBackupName(songName, i)));
  }
  // Runs from the oldest slot to the newest, so a target is vacated before the next file moves
  // into it. With keepCount 3 and _0, _1 and _2 present, _2 is deleted, _1 becomes _2 and _0
  // becomes _1. With only _0 and _2 present, _0 becomes _1 and _2 stays.
  for (int i = keepCount - 2; i >= 0; --i) {
    if (exists[static_cast<std::size_t>(i)]) {
      const TString older = JoinedDocumentPath(folder, SongBackupName(songName, i + 1));
      TFile(older).Delete();
      MoveFileOrFolder(JoinedDocumentPath(folder, SongBackupName(songName, i)), older);
      exists[static_cast<std::size_t>(i)] = FileExists(JoinedDocumentPath(folder, SongBackupName(songName, i)));
    }
  }
  const TString newest = JoinedDocumentPath(folder, SongBackupName(songName, 0));
  // The newest is still there when keepCount is 1, as the loop then never runs, or when its move
  // failed. It is deleted to free the name for the temporary file.
  if (FileExists(newest)) {
    TFile(newest).Delete();
  }
  MoveFileOrFolder(JoinedDocumentPath(folder, TString(u"BackupTemp.xkvs")), newest);
}

}  // namespace

bool SaveSongFile(const TDirectory& folder, const TString& fileName, TSongBackupState* backupState) {
  TKorvaneSong* song = TKorvaneSong::Instance();
  if (!song) {
    return false;
  }
  TDirectory crashBackups = UserSettingsDirectory();
  crashBackups.Append(TString(u"CrashBackups"));
  TDocumentArchive archive{TFileHandlerHook::kFileKindSong, TString(kSongDocumentMember), {},
                           ValidateDocumentsOnSave() && folder != crashBackups, {}};
  if (backupState) {
    // Restarting the stopwatch puts the next automatic backup a whole interval away, and clearing
    // mDeferred drops one that was waiting for playback to stop.
    archive.mOnSaveBegun = [backupState] {
      backupState->mStopwatch.Restart();
      backupState->mDeferred = false;
    };
  }
  TDocumentList<TKorvaneInstrument>& instruments = song->Instruments();
  for (int i = 0; i < instruments.Count(); ++i) {
    TKorvaneInstrument& instrument = *instruments.At(i);
    // The list positions of instrument and sample go into the member name. LoadSongFile looks the
    // sample up by these indices, so they must match the order in which the document stores both
    // lists.
    TString folderMember(u"SampleData/");
    folderMember += DocumentMemberName(u"Instrument", i, instrument.mName.Value());
    folderMember += u"/";
    TDocumentList<TSample>& samples = instrument.SampleGenerator().Samples();
    for (int j = 0; j < samples.Count(); ++j) {
      TString member = folderMember;
      member += DocumentMemberName(u"Sample", j, samples.At(j)->mName.Value());
      archive.mSamples.push_back({samples.At(j), member});
    }
  }
  return SaveDocumentArchive(*song, folder, fileName, archive, kSongArchiveTexts);
}

namespace {

// Off until SetCreatesProductSongs is called. The release store pairs with the acquire load, so a
// thread that reads the new value also sees what the setter wrote before it.
std::atomic<bool> gSongFilesCreateProductSongs{false};

}  // namespace

void SetCreatesProductSongs(bool on) { gSongFilesCreateProductSongs.store(on, std::memory_order_release); }

bool CreatesProductSongs() { return gSongFilesCreateProductSongs.load(std::memory_order_acquire); }

TPtr<TKorvaneSong> NewSongDocument() {
  if (CreatesProductSongs()) {
    return TPtr<TKorvaneSong>(new TLumboSong(4));
  }
  return TPtr<TKorvaneSong>(new TKorvaneSong(127));
}

// Leaves the MIDI layer closed. The caller must end in ActivateLoadedSong, with the song or with a
// null one after a failure, since that is where the layer is opened again.
TPtr<TKorvaneSong> CreateSongForLoading() {
  // A take of the old song ends with it (its file deleted) and its recorder closes.
  if (TKorvaneSong* current = TKorvaneSong::Instance()) {
    current->RecordManager().SetRecorderOpen(false);
  }
  if (TPlayerEngineHook* engine = TPlayerEngineHook::Instance()) {
    engine->StopPlayback();
    // No command of the old song may still be pending once it goes.
    if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
      communicator->FlushCommands(kThreadRoleAudio);
      communicator->ProcessCommands();
    }
  }
  TAudioAndMidiDevicesHook* devices = TAudioAndMidiDevicesHook::Instance();
  if (devices && devices->IsMidiLayerOpen()) {
    devices->CloseMidiLayer();
  }
  if (TEditorFrameHook* frame = TEditorFrameHook::Instance()) {
    frame->CloseSongDialogs();
  }
  // The product-song switch is not asked here: a song about to be loaded starts as a TLumboSong
  // with flags 4 either way.
  return TPtr<TKorvaneSong>(new TLumboSong(4));
}

void ActivateLoadedSong(const TPtr<TKorvaneSong>& song, const TDirectory& folder, const TString& fileName,
                        bool isDocumentLoad) {
  // The failure path. A load that failed before CreateSongForLoading never closed the layer, and
  // the reopening then has no effect.
  if (!song) {
    ReopenMidiLayer();
    return;
  }
  if (TFileHandlerHook* files = TFileHandlerHook::Instance()) {
    files->LoadMetronomeSample(TDirectory(ResourceBaseDirectory()).Append(TString(u"Skin")), TString(u"Metronome.wav"));
  }
  song->XmlBinding().FilePath() = JoinedDocumentPath(folder, fileName);
  // Filling the song may have left undo steps and change flags. They go before the frame receives
  // the song, so a fresh load does not count as edited and SaveSongBackup finds nothing to write
  // until the first change.
  song->ClearUndoHistory();
  song->ClearModified();
  song->ClearBackupModified();
  TEditorFrameHook* frame = TEditorFrameHook::Instance();
  if (frame) {
    frame->SetCurrentDocument(*song);
  }
  ReopenMidiLayer();
  // The program changes go out over the MIDI layer, hence after its reopening.
  song->SendMidiGeneratorProgramChanges(false);
  // The extension is cut before the comparison, so "TemplateSong.xkvs" matches. A template gets no
  // automatic playback, no comments window and no plugin report.
  if (!isDocumentLoad || RemoveFileExtension(fileName) == TString(u"TemplateSong")) {
    return;
  }
  TPlayerEngineHook* engine = TPlayerEngineHook::Instance();
  if (engine && SongBackupPreferences().mAutoPlaySongsAfterLoading) {
    // The position is set first, so that playback begins at the top of the sequence.
    song->PatternSequence().mCurrentPosition = 0;
    engine->StartPlayback();
  }
  if (frame && frame->HasFinishedStartUp() && song->GlobalSongData().mShowSongCommentsAfterLoading.Value()) {
    frame->ShowSongComments(*song);
  }
  // Like the comments, the report waits for a finished start-up; automatic playback above does
  // not. Only the text decides whether the message box appears, not the two counts.
  if (frame && frame->HasFinishedStartUp()) {
    int missing = 0;
    int loaded = 0;
    const TString report = song->ReportMissingPlugins(missing, loaded);
    if (!report.IsEmpty()) {
      ShowInfoMessage(report, TString(u"Missing plugins"));
    }
  }
}

bool LoadSongFile(const TDirectory& folder, const TString& fileName) {
  const TBusyCursorScope busy;
  const TString archivePath = JoinedDocumentPath(folder, fileName);
  try {
    // Nothing has been closed yet, so a refusal returns without ActivateLoadedSong and the current
    // song carries on.
    if (!ConfirmDocumentFileForLoading(folder, fileName)) {
      return false;
    }
    TZipArchive archive(archivePath);
    // The document is read in full before CreateSongForLoading, so an archive that does not open
    // or lacks "Song.xml" throws while the old song is still untouched.
    const std::vector<uint8_t> document =
        ReadDocumentMember(archive, archivePath, fileName, TString(kSongDocumentMember), kSongMemberTexts);
    ShowStatusMessage(TString(u"Checking the song XML file..."), 0);
    ShowStatusMessage(TString(u"Prepare Loading..."), 0);
    const TPtr<TKorvaneSong> song = CreateSongForLoading();
    // The flag stays on until the document and the samples are both in, and goes off before the
    // legacy layers are converted.
    song->SetLoadingFromFile(true);
    ShowStatusMessage(FormatWithString(TString(u"Loading Song '%s' (Document)..."), fileName), 0);
    song->LoadFromXmlMemory(document.data(), document.size(),
                            DocumentMemberNameInMessages(archivePath, TString(kSongDocumentMember)));
    song->XmlBinding().FilePath() = archivePath;
    ShowStatusMessage(FormatWithString(TString(u"Loading Song '%s' (Samples)..."), fileName), 0);
    TDocumentList<TKorvaneInstrument>& instruments = song->Instruments();
    ReadSampleMembers(
        archive,
        {{u"Instrument", u"Invalid instrument reference. Instrument index is out of bounds!"},
         {u"Sample", u"Invalid sample reference. Sample index is out of bounds!"}},
        [&instruments](const std::vector<int>& indices, int& failedLevel) -> TSample* {
          TKorvaneInstrument* instrument = instruments.At(indices[0]);
          if (!instrument) {
            failedLevel = 0;
            return nullptr;
          }
          // Set before the lookup, whose result is returned directly: a null from the sample list
          // then goes with the second message above, the one about the sample index. A missing
          // instrument has already returned with level 0 and the first message.
          failedLevel = 1;
          return instrument->SampleGenerator().Samples().At(indices[1]);
        },
        [](TSample& sample, const TString&) {
          // The data lives in the song from now on unless the sample's own file still holds it.
          if (!sample.IsFileReferenceUnchanged()) {
            sample.ClearFileReference();
          }
        });
    // The archive is closed before activation, which may start playback or stop at a message box.
    archive.Close(true);
    song->SetLoadingFromFile(false);
    song->ConvertLegacyLayers();
    ShowStatusMessage(TString(u"Activating the new song..."), 0);
    ActivateLoadedSong(song, folder, fileName, true);
  } catch (const TReadableException& exception) {
    ShowDocumentFileFailure(u"Loading failed with the error:\n%s.", exception.Message(), archivePath);
    // The failure may have come after CreateSongForLoading closed the MIDI layer; the call with a
    // null song brings it back.
    ActivateLoadedSong(TPtr<TKorvaneSong>(), folder, fileName, false);
    return false;
  }
  return true;
}

TDirectory SongBackupDirectory(const TKorvaneSong& song, const TString& songName, int& keepCount) {
  const TEditorFrameHook::TBackupPreferences prefs = SongBackupPreferences();
  const TString path = song.XmlFilePath();
  // A preference of 0 or less still keeps one backup. A negative count would otherwise become a
  // huge vector size in RotateSongBackups.
  keepCount = std::max(1, prefs.mAutosaveKeepNoOfBackups);
  TString backups = songName;
  backups += u"_Backups";
  if (!prefs.mAutoBackupPath.IsEmpty() && prefs.mAutoBackupPath.Exists()) {
    return TDirectory(prefs.mAutoBackupPath).Append(backups);
  }
  if (!path.IsEmpty() && !ExtractDirectory(path).IsEmpty()) {
    return ExtractDirectory(path).Append(backups);
  }
  // Only this shared fallback folder is capped: a preference of 20 keeps 8 backups here, but 20 in
  // either folder above.
  keepCount = std::min(keepCount, kMaximumUntitledBackups);
  return UserSettingsDirectory().Append(TString(u"UntitledBackups"));
}

void SaveSongBackup(TSongBackupState& state) {
  TKorvaneSong* song = TKorvaneSong::Instance();
  const TEditorFrameHook::TBackupPreferences prefs = SongBackupPreferences();
  TPlayerEngineHook* engine = TPlayerEngineHook::Instance();
  // The backup flag is separate from the song's own modified flag, so a song unchanged since its
  // last backup is not written again even while it is unsaved.
  if (!song || !HasApplicationStarted() || (engine && engine->BlocksBackups()) || !prefs.mAutosaveBackups ||
      !song->IsBackupModified()) {
    return;
  }
  if (!prefs.mSaveBackupsWhilePlaying && engine && engine->IsPlaying()) {
    // Makes CheckSongBackup use the ten-second interval until playback has stopped.
    state.mDeferred = true;
    return;
  }
  state.mDeferred = false;
  const TString songPath = song->XmlFilePath();
  const bool untitled = songPath.IsEmpty();
  const TString songName = untitled ? TString(u"Untitled") : ExtractFileBaseName(songPath);
  int keepCount = 1;
  const TDirectory folder = SongBackupDirectory(*song, songName, keepCount);
  // This return and the next one leave the backup flag set, so the following due check tries
  // again.
  if (!folder.Exists() && !folder.Create(true)) {
    ShowStatusMessage(TString(u"Failed to create a directory for the backup!"), 2);
    return;
  }
  if (folder.IsSameOrSubDirectoryOf(ModuleDirectory())) {
    return;
  }
  ShowStatusMessage(TString(u"Saving backup Song..."), 0);
  // The name is passed without its extension; the finished file is "BackupTemp.xkvs", which
  // RotateSongBackups moves into place.
  if (SaveSongFile(folder, TString(u"BackupTemp"), &state)) {
    RotateSongBackups(folder, songName, keepCount);
    ShowStatusMessage(TString(u"A backup of the current song was successfully saved."), 0);
  } else {
    // Only the partial backup goes: a file of the song's own name there may be the user's.
    TFile(JoinedDocumentPath(folder, TString(u"BackupTemp.xkvs"))).Delete();
    TFile(JoinedDocumentPath(folder, TString(u"BackupTemp.xkvs.tmp"))).Delete();
    ShowStatusMessage(TString(u"Failed to save a backup of the current song!"), 2);
  }
  // The user is still asked to save the song; only the backup is up to date.
  song->SetModified();
  // Comes after SetModified, so that a backup flag raised by that call does not survive it.
  song->ClearBackupModified();
  // Saving the backup must not leave the song pointing at the temporary file, or the next save
  // would go there. An untitled song gets its empty path back, by which the next backup knows it
  // as untitled. A song imported from "Demo.mod" continues as "Demo.xkvs" in the same folder.
  song->XmlBinding().FilePath() = untitled ? TString() : JoinedDocumentPath(ExtractDirectory(songPath), songName + u".xkvs");
}

void CheckSongBackup(TSongBackupState& state) {
  // The nesting count turns away a check that arrives while an earlier one is still saving.
  if (state.mNesting != 0 || !HasApplicationStarted()) {
    return;
  }
  ++state.mNesting;
  const float interval = state.mDeferred ? kDeferredBackupIntervalMinutes
                                         : static_cast<float>(SongBackupPreferences().mAutosaveBackupInterval);
  // Milliseconds are compared as minutes: a deferred backup runs once more than 10000 ms have
  // passed, a preference of 5 once more than 300000 ms have.
  if (state.mStopwatch.ElapsedMilliseconds() / 60000.0f > interval) {
    SaveSongBackup(state);
    // Restarted whether or not a backup was written, so an unchanged song is looked at again only
    // after another interval.
    state.mStopwatch.Restart();
  }
  --state.mNesting;
}
