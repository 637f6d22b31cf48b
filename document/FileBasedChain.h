#pragma once

// TFileBasedChain: where an undo chain keeps its maneuvers. Every stored maneuver is one block
// (Maneuver.h) of one temporary file of the chain's own; memory holds only one entry per
// maneuver: where its block lies, its name and the auxiliary files that belong to it. A block
// is read back only when its maneuver is undone or redone.
//
// Nothing touches the disk until the first maneuver is stored or a state asks for a path: then
// the chain makes its own folder "..._TmpPath-<high>-<low>/" inside the instance's temporary
// folder and opens "..._TmpFile-<high>-<low>.tmp" in it (update mode). The paths are chosen
// once; later uses only retry the opening. When the folder or the file cannot be had, the
// error status message "Failed to create or access the system's temporary directory!
// Undo/Redo is disabled." is shown once per chain and maneuvers are not stored.
//
// Entries lie end to end from offset 0. Dropped entries leave their bytes behind; the file is
// never shortened, later blocks overwrite them. The destructor closes the file and removes the
// folder with everything in it.
//
// Some states reach what they restore by a key rather than through their own bytes (a sample's
// data that no file holds, shared by reference): the chain keeps such objects in memory beside
// the entry of the maneuver whose states name them, and lets them go with that entry.
//
// Every block is flushed to the file as it is written. A failed write shows "There was an error
// while writing an undo action to disk! (%s)", a failed read "There was an error while reading
// an undo action from disk. Undo/redo failed! (%s)" (errors, with the exception's text). GUI
// thread only.

#include "base/core/Ptr.h"
#include "base/core/ReferenceCountable.h"
#include "base/files/Directory.h"
#include "base/text/String.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

class TFile;
class TManeuver;

class TFileBasedChain : public TReferenceCountable {
public:
  struct TEntry {
    int64_t mOffset = 0;
    int64_t mSize = 0;
    std::deque<TString> mAuxiliaryPaths;
    TString mName;
    // The keys of the objects kept for the maneuver's states (KeepObject).
    std::vector<uint64_t> mKeptKeys;
  };

  TFileBasedChain();
  ~TFileBasedChain() override;
  TFileBasedChain(const TFileBasedChain&) = delete;
  TFileBasedChain& operator=(const TFileBasedChain&) = delete;

  // Chooses and makes the folder on first use, and opens the file when it is not open.
  void EnsureFile();

  // Writes the maneuver after the last entry and adds an entry for it, which takes the pending
  // auxiliary paths. False when there is no file or writing fails; a failed write deletes the
  // pending auxiliary files and leaves the entries as they were.
  bool AppendManeuver(const TManeuver& maneuver);
  // Writes the maneuver over the last entry's block; the entry keeps its offset and takes the
  // new size, the pending auxiliary paths (its former ones are forgotten, not deleted) and the
  // maneuver's name. False without an entry, without a file, or when writing fails.
  bool ReplaceLastManeuver(const TManeuver& maneuver);
  // Drops the entries after the index, deleting their auxiliary files.
  void TruncateAfter(int index);
  // A new maneuver read from the entry's block, without a name; null for an index outside the
  // entries, without a file, on a read failure, or when the block read takes another number of
  // bytes than was written.
  TPtr<TManeuver> ReadManeuver(int index);
  // Deletes every auxiliary file, drops all entries, closes and deletes the file. The folder
  // and the pending paths stay; the next use opens a new empty file under the same path.
  void Clear();

  // A fresh file path in the chain's folder with the suffix (".tmp" when empty), handed to the
  // maneuver written next; empty when the chain has no folder.
  TString NewTemporaryFilePath(const TString& suffix);

  // Keeps the object for the maneuver written next, as an auxiliary path is (appended, or
  // rewritten over the last entry, which then keeps its earlier objects too): it lives until
  // that entry is dropped or the chain cleared, and goes at once when the maneuver cannot be
  // written. The key (never 0) names it to FindKeptObject, which answers null for a key whose
  // object is gone.
  uint64_t KeepObject(TReferenceCountable* object);
  TReferenceCountable* FindKeptObject(uint64_t key) const;
  int KeptObjectCount() const { return static_cast<int>(mKeptObjects.size()); }

  int Count() const { return static_cast<int>(mEntries.size()); }
  const TEntry& EntryAt(int index) const { return mEntries[static_cast<std::size_t>(index)]; }
  const std::deque<TString>& PendingAuxiliaryPaths() const { return mPendingAuxiliaryPaths; }
  // Empty until first use.
  const TDirectory& Folder() const { return mFolder; }
  TString FilePath() const;
  bool IsFileOpen() const;

private:
  // Writes at the position; the bytes written, or -1 after a failure (reported, pending
  // auxiliary files deleted).
  int64_t WriteBlockAt(int64_t position, const TManeuver& maneuver);
  void DeletePendingAuxiliaryFiles();
  // The pending auxiliary paths and kept objects of a maneuver that was not written.
  void ForgetPending();
  void ReleaseKeptObjects(const std::vector<uint64_t>& keys);
  void WarnOnce();

  std::deque<TEntry> mEntries;
  std::deque<TString> mPendingAuxiliaryPaths;
  std::unordered_map<uint64_t, TPtr<TReferenceCountable>> mKeptObjects;
  std::vector<uint64_t> mPendingKeptKeys;
  uint64_t mLastKeptKey = 0;
  std::unique_ptr<TFile> mFile;
  bool mWarned = false;
  TDirectory mFolder;
};
