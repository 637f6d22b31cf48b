#include "document/FileBasedChain.h"

#include "base/desktop/StatusMessages.h"
#include "base/files/File.h"
#include "base/files/FileOperations.h"
#include "base/folders/TemporaryFolders.h"
#include "base/text/Formatting.h"
#include "base/text/ReadableException.h"
#include "document/Maneuver.h"

namespace {

constexpr int kErrorSeverity = 2;

void DeleteFiles(const std::deque<TString>& paths) {
  for (const TString& path : paths) {
    TFile(path).Delete();
  }
}

}  // namespace

TFileBasedChain::TFileBasedChain() = default;

TFileBasedChain::~TFileBasedChain() {
  if (mFile) {
    mFile->Close();
  }
  if (!mFolder.IsEmpty()) {
    mFolder.Remove();
  }
}

void TFileBasedChain::WarnOnce() {
  if (mWarned) {
    return;
  }
  mWarned = true;
  ShowStatusMessage(
      TString(u"Failed to create or access the system's temporary directory! Undo/Redo is disabled."),
      kErrorSeverity);
}

void TFileBasedChain::EnsureFile() {
  if (mFolder.IsEmpty()) {
    mFolder = CreateUniqueTempDirectory(TemporaryDirectory());
    mFile = std::make_unique<TFile>(UniqueTempFilePath(mFolder, TString(u".tmp")));
    if (!mFolder.Create(true)) {
      WarnOnce();
    }
  }
  if (!mFile->IsOpen() && !mFile->Open(TFile::kModeUpdate)) {
    WarnOnce();
  }
}

TString TFileBasedChain::FilePath() const { return mFile ? mFile->Path() : TString(); }

bool TFileBasedChain::IsFileOpen() const { return mFile && mFile->IsOpen(); }

void TFileBasedChain::DeletePendingAuxiliaryFiles() {
  DeleteFiles(mPendingAuxiliaryPaths);
  mPendingAuxiliaryPaths.clear();
}

int64_t TFileBasedChain::WriteBlockAt(int64_t position, const TManeuver& maneuver) {
  if (!mFile->Seek(position)) {
    return -1;
  }
  try {
    maneuver.WriteTo(*mFile);
    // A full disk shows now, not when the block is read back.
    mFile->Flush();
  } catch (const TReadableException& exception) {
    ShowStatusMessage(FormatWithString(TString(u"There was an error while writing an undo action to disk! (%s)"),
                                       exception.Message()),
                      kErrorSeverity);
    DeletePendingAuxiliaryFiles();
    ReleaseKeptObjects(mPendingKeptKeys);
    mPendingKeptKeys.clear();
    return -1;
  }
  const int64_t written = mFile->Position() - position;
  return written > 0 ? written : -1;
}

void TFileBasedChain::ForgetPending() {
  mPendingAuxiliaryPaths.clear();
  ReleaseKeptObjects(mPendingKeptKeys);
  mPendingKeptKeys.clear();
}

void TFileBasedChain::ReleaseKeptObjects(const std::vector<uint64_t>& keys) {
  for (const uint64_t key : keys) {
    mKeptObjects.erase(key);
  }
}

bool TFileBasedChain::AppendManeuver(const TManeuver& maneuver) {
  EnsureFile();
  if (!IsFileOpen()) {
    ForgetPending();
    return false;
  }
  const int64_t position = mEntries.empty() ? 0 : mEntries.back().mOffset + mEntries.back().mSize;
  const int64_t written = WriteBlockAt(position, maneuver);
  if (written < 0) {
    return false;
  }
  mEntries.push_back({position, written, std::move(mPendingAuxiliaryPaths), maneuver.Name(),
                      std::move(mPendingKeptKeys)});
  mPendingAuxiliaryPaths.clear();
  mPendingKeptKeys.clear();
  return true;
}

bool TFileBasedChain::ReplaceLastManeuver(const TManeuver& maneuver) {
  EnsureFile();
  if (!IsFileOpen()) {
    ForgetPending();
    return false;
  }
  if (mEntries.empty()) {
    return false;
  }
  TEntry& last = mEntries.back();
  const int64_t written = WriteBlockAt(last.mOffset, maneuver);
  if (written < 0) {
    return false;
  }
  last.mSize = written;
  last.mAuxiliaryPaths = std::move(mPendingAuxiliaryPaths);
  mPendingAuxiliaryPaths.clear();
  // The rewritten maneuver holds the earlier one's states as well.
  last.mKeptKeys.insert(last.mKeptKeys.end(), mPendingKeptKeys.begin(), mPendingKeptKeys.end());
  mPendingKeptKeys.clear();
  last.mName = maneuver.Name();
  return true;
}

void TFileBasedChain::TruncateAfter(int index) {
  while (Count() - 1 > index) {
    DeleteFiles(mEntries.back().mAuxiliaryPaths);
    ReleaseKeptObjects(mEntries.back().mKeptKeys);
    mEntries.pop_back();
  }
}

TPtr<TManeuver> TFileBasedChain::ReadManeuver(int index) {
  EnsureFile();
  if (!IsFileOpen() || index < 0 || index >= Count()) {
    return TPtr<TManeuver>();
  }
  const TEntry& entry = EntryAt(index);
  if (!mFile->Seek(entry.mOffset)) {
    return TPtr<TManeuver>();
  }
  const TPtr<TManeuver> maneuver(new TManeuver());
  try {
    maneuver->ReadFrom(*mFile);
  } catch (const TReadableException& exception) {
    ShowStatusMessage(
        FormatWithString(TString(u"There was an error while reading an undo action from disk. Undo/redo failed! (%s)"),
                         exception.Message()),
        kErrorSeverity);
    return TPtr<TManeuver>();
  }
  if (mFile->Position() - entry.mOffset != entry.mSize) {
    return TPtr<TManeuver>();
  }
  return maneuver;
}

void TFileBasedChain::Clear() {
  for (const TEntry& entry : mEntries) {
    DeleteFiles(entry.mAuxiliaryPaths);
    ReleaseKeptObjects(entry.mKeptKeys);
  }
  mEntries.clear();
  if (mFile) {
    mFile->Close();
    if (mFile->Exists()) {
      mFile->Delete();
    }
  }
}

TString TFileBasedChain::NewTemporaryFilePath(const TString& suffix) {
  EnsureFile();
  if (mFolder.IsEmpty()) {
    return TString();
  }
  const TString path = UniqueTempFilePath(mFolder, suffix.IsEmpty() ? TString(u".tmp") : suffix);
  mPendingAuxiliaryPaths.push_back(path);
  return path;
}

uint64_t TFileBasedChain::KeepObject(TReferenceCountable* object) {
  const uint64_t key = ++mLastKeptKey;
  mKeptObjects.emplace(key, TPtr<TReferenceCountable>(object));
  mPendingKeptKeys.push_back(key);
  return key;
}

TReferenceCountable* TFileBasedChain::FindKeptObject(uint64_t key) const {
  const auto found = mKeptObjects.find(key);
  return found != mKeptObjects.end() ? found->second.Get() : nullptr;
}
