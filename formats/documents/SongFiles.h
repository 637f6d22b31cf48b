#pragma once

// Song files (".xkvs"): the whole song with the sample data of all its instruments, as a zip
// archive of "Song.xml" followed by "SampleData/Instrument<ii> (<name>)/Sample<ss> (<name>)"
// members, and the automatic backups of the current song.
//
//   SaveSongFile(TDirectory(u"/home/me/Songs/"), TString(u"Demo"), &backupState);  // Demo.xkvs
//   LoadSongFile(TDirectory(u"/home/me/Songs/"), TString(u"Demo.xkvs"));
//
// Backups: a song named N (its file's base name, "Untitled" before it was saved) is backed up
// as N_0.xkvs (the newest) .. N_<K-1>.xkvs in a backup folder: "<N>_Backups" in the backup
// preference's folder when that exists, else beside the song file, else "UntitledBackups" in
// the user settings folder. A backup is written as "BackupTemp.xkvs" and rotated in only once
// complete. The file handler owns the backup state and drives the check from its application
// events.
//
// Everything runs on the GUI thread.

#include "base/core/Ptr.h"
#include "base/files/Directory.h"
#include "base/system/Clock.h"
#include "base/text/String.h"

class TKorvaneSong;

// The file handler's backup bookkeeping: the time since the last backup or song save, whether
// a due backup waits for playback to stop, and the nesting guard of the check.
struct TSongBackupState {
  TStopwatch mStopwatch;
  bool mDeferred = false;
  int mNesting = 0;
};

// Saves the current song; the backup state (when given) counts the save as a backup. No
// validation after saving into the "CrashBackups" folder of the user settings.
bool SaveSongFile(const TDirectory& folder, const TString& fileName, TSongBackupState* backupState);

// Loads the file into a new song and makes it the current one; after a failure only the MIDI
// layer is reopened.
bool LoadSongFile(const TDirectory& folder, const TString& fileName);

// The product-song switch (process-wide, set by the plug-in's API start-up): on, a new song is
// the product's song (TLumboSong, creation flags 4) and song files are not offered for opening;
// off, a full song (TKorvaneSong, flags 127).
void SetCreatesProductSongs(bool on);
bool CreatesProductSongs();
// A new empty song of the kind the switch selects.
TPtr<TKorvaneSong> NewSongDocument();

// Stops a recording and playback, flushes the commands of the old song, closes the MIDI layer
// and the song's dialogs, and answers a new empty song (which is the instance's current song).
TPtr<TKorvaneSong> CreateSongForLoading();

// Makes a loaded song the current one (with its path, without undo history or change flags),
// reopens the MIDI layer and, for a document load of any file but "TemplateSong", starts
// playback when the preference asks and opens the song comments. Without a song only the MIDI
// layer is reopened.
void ActivateLoadedSong(const TPtr<TKorvaneSong>& song, const TDirectory& folder, const TString& fileName,
                        bool isDocumentLoad);

// Writes one backup of the current song when the preferences and the song's state ask for it.
void SaveSongBackup(TSongBackupState& state);

// The file handler's check at the start of a frame or when idle: a backup is due after the
// preference's interval, or after 10 seconds while one waits for playback to stop.
void CheckSongBackup(TSongBackupState& state);

// The backup folder of the current song, and the number of numbered backups it keeps.
TDirectory SongBackupDirectory(const TKorvaneSong& song, const TString& songName, int& keepCount);
