#include "formats/documents/DocumentArchiveReader.h"

#include "base/desktop/MessageBoxes.h"
#include "base/desktop/StatusMessages.h"
#include "base/files/File.h"
#include "base/files/FileOperations.h"
#include "base/files/Path.h"
#include "base/folders/TemporaryFolders.h"
#include "base/text/Formatting.h"
#include "base/text/NumberFormatting.h"
#include "base/text/ReadableException.h"
#include "base/threads/ProcessorCounts.h"
#include "formats/audio/AudioFile.h"
#include "formats/audio/AudioFileReaders.h"
#include "formats/documents/DocumentValidation.h"
#include "formats/zip/ZipArchive.h"
#include "model/hooks/EditorFrameHook.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <span>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// A complete read checks the CRC: "CRC error!" passes on as this member's failure, with the
// entry closed, so that the members after it are still read.
bool CloseArchiveMemberEntry(TZipArchive& archive) {
  try {
    return archive.CloseEntry(TString()) == TZipArchive::kCloseEntryComplete;
  } catch (const TReadableException&) {
    archive.AbortEntryRead();
    throw;
  }
}


// The sample data of a member under a fresh unique name of the temporary folder, ending in the
// member's extension so that the audio readers recognise it. Held in memory when every reader
// of that name reads memory: then the same readers see the same bytes, no file is written and
// read back, and the name only names it in their texts. A stored member of an archive read in
// place (a state chunk) is not even copied: the readers read it where it lies. Otherwise in a
// file of that name, deleted when the scope ends.
class TExtractedSampleMember {
public:
  // `spare` is memory of an earlier member that may hold this one's bytes (its pages are
  // already the process's, and nothing has to be cleared up to its length).
  TExtractedSampleMember(TZipArchive& archive, int index, const TString& fileName, std::vector<uint8_t> spare = {})
      : mBytes(std::move(spare)) {
    TString suffix;
    const TString extension = ReplaceInvalidFileNameChars(ExtractFileExtension(fileName), false);
    if (!extension.IsEmpty()) {
      suffix = TString(u".");
      suffix += extension;
    }
    mPath = UniqueTempFilePath(TemporaryDirectory(), suffix);
    const uint32_t size = archive.EntryInfo(index).mUncompressedSize;
    const bool readsMemory = AudioFileReadsFromMemory(ExtractFileName(mPath));
    if (readsMemory) {
      mInPlace = archive.StoredEntryInPlace(index);
      mIsInPlace = !mInPlace.empty();
    }
    mInMemory = mIsInPlace || (size <= kMostArchiveSampleMemberBytesInMemory && readsMemory);
    if (!mIsInPlace && !(mInMemory ? ReadArchiveEntryIntoMemory(archive, index, mBytes) : Extract(archive, index))) {
      throw TReadableException(TString(u"Failed to extract a sample!\n"
                                       u"Please make sure there is enough disk space available on your system "
                                       u"drive."));
    }
  }
  ~TExtractedSampleMember() {
    if (!mInMemory) {
      TFile(mPath).Delete();
    }
  }
  TExtractedSampleMember(const TExtractedSampleMember&) = delete;
  TExtractedSampleMember& operator=(const TExtractedSampleMember&) = delete;

  // Bytes held in memory (0 for a file).
  std::size_t MemoryBytes() const { return mBytes.capacity(); }
  // The memory, for a later member, once the data is decoded.
  std::vector<uint8_t> TakeMemory() { return std::move(mBytes); }
  // Decodes the data into a buffer of its own (any thread, one at a time).
  TSample::TDecodedFile Decode() {
    if (mIsInPlace) {
      return TSample::DecodeFile(mPath, mInPlace);
    }
    return mInMemory ? TSample::DecodeFile(mPath, mBytes) : TSample::DecodeFile(mPath);
  }

private:
  bool Extract(TZipArchive& archive, int index) {
    TFile target(mPath);
    if (!archive.OpenEntry(index) || !target.Open(TFile::kModeWrite)) {
      archive.AbortEntryRead();
      return false;
    }
    std::vector<uint8_t> buffer(TZipArchive::kBufferSize);
    try {
      for (;;) {
        const std::size_t count = archive.ReadEntry(buffer.data(), buffer.size());
        if (count == 0) {
          break;
        }
        target.WriteExactly(buffer.data(), count);
      }
      target.Flush();
    } catch (const TReadableException&) {
      archive.AbortEntryRead();
      target.Close();
      return false;
    }
    const bool closed = target.Close() == 0;
    return CloseArchiveMemberEntry(archive) && closed;
  }

  TString mPath;
  bool mInMemory = false;
  // A stored member read where it lies in the archive's bytes.
  bool mIsInPlace = false;
  std::span<const uint8_t> mInPlace;
  std::vector<uint8_t> mBytes;
};

}  // namespace

bool ReadArchiveEntryIntoMemory(TZipArchive& archive, int index, std::vector<uint8_t>& bytes) {
  if (!archive.OpenEntry(index)) {
    archive.AbortEntryRead();
    return false;
  }
  try {
    bytes.resize(archive.EntryInfo(index).mUncompressedSize);
    std::size_t done = 0;
    // One read past the stated size, as a file's extraction ends: it drains what is left
    // of compressed data (and fails on it as that does).
    uint8_t past = 0;
    for (;;) {
      const bool full = done >= bytes.size();
      const std::size_t count = archive.ReadEntry(full ? &past : bytes.data() + done, full ? 1 : bytes.size() - done);
      if (count == 0) {
        break;
      }
      done += count;
    }
    bytes.resize(done);
  } catch (const std::bad_alloc&) {
    archive.AbortEntryRead();
    throw TOutOfMemoryException();
  } catch (const TReadableException&) {
    archive.AbortEntryRead();
    return false;
  }
  return CloseArchiveMemberEntry(archive);
}

bool ConfirmDocumentFileForLoading(const TDirectory& folder, const TString& fileName) {
  if (!ValidateDocumentsOnLoad()) {
    return true;
  }
  TString path = folder.Path();
  path += fileName;
  if (ValidateDocumentFile(path)) {
    return true;
  }
  return AskYesNo(FormatWithString(TString(u"Failed to validate the document '%s'.\n"
                                           u"Do you want to try to import the file anyway?"),
                                   path),
                  TString(u"Document validation failed.")) == 1;
}

std::vector<uint8_t> ReadDocumentMember(TZipArchive& archive, const TString& archivePath, const TString& fileName,
                                        const TString& memberName, const TDocumentMemberTexts& texts) {
  ShowStatusMessage(TString(u"Opening the zip archive..."), 0);
  if (!archive.Open(TZipArchive::kModeRead)) {
    throw TReadableException(FormatWithString(TString(texts.mOpenFailure), archivePath));
  }
  const int member = archive.FindEntryNoCase(memberName);
  // A folder of the document's name is no document.
  if (member < 0 || archive.IsDirectoryEntry(member)) {
    throw TReadableException(ExpandProductPlaceholders(TString(texts.mMissingMember)));
  }
  if (texts.mLoadingProgress) {
    ShowStatusMessage(FormatWithString(TString(texts.mLoadingProgress), fileName), 0);
  }
  // Read into memory: neither a full disk nor an unwritable temporary folder keeps a document
  // from loading. The stated size comes from the file: beyond what any document holds it is
  // refused before anything is allocated.
  std::vector<uint8_t> bytes;
  if (archive.EntryInfo(member).mUncompressedSize > kMostArchiveSampleMemberBytesInMemory ||
      !ReadArchiveEntryIntoMemory(archive, member, bytes)) {
    throw TReadableException(TString(u"There was an error while extracting the document!\n"
                                     u"Please make sure there is enough disk space available on your system "
                                     u"drive."));
  }
  return bytes;
}

TString DocumentMemberNameInMessages(const TString& archivePath, const TString& memberName) {
  TString name = archivePath;
  name += u"/";
  name += memberName;
  return name;
}

bool ReadSampleMemberIndex(const TString& part, const char16_t* word, int& index) {
  TString rest = part;
  rest.RemoveFirstNoCase(TString(word));
  int32_t value = 0;
  if (!StringToInt(value, rest, TString(u"%d"))) {
    return false;
  }
  index = value;
  return true;
}

namespace {

constexpr int kMostSampleDecodeThreads = 4;
// Bytes of extracted members held in memory at most while they wait for a decoding thread,
// beyond the one member just extracted: the archive is read faster than it is decoded.
constexpr std::size_t kMostWaitingArchiveSampleBytes = 16u << 20;
std::atomic<int> gSampleDecodeThreadLimit{0};  // 0: by the processor cores

// A sample member on its way: addressed, extracted, decoded, then handed to its sample.
struct TSampleMemberLoad {
  TString mName;
  TSample* mSample = nullptr;
  std::unique_ptr<TExtractedSampleMember> mFile;
  TSample::TDecodedFile mDecoded;
  std::exception_ptr mFailure;
};

// The decoding threads of a walk: they decode the members in stored order as the calling
// thread extracts them, so that decoding starts with the first member instead of after the
// last, while the calling thread only reads the archive. Members up to the published count are
// extracted (or failed); the threads end once the last one is taken, or at once when the walk
// is abandoned (the destructor, also on an exception of the extraction).
class TSampleMemberDecoders {
public:
  TSampleMemberDecoders(std::vector<TSampleMemberLoad>& loads, int threads) : mLoads(loads) {
    const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(std::max(threads, 1)), loads.size());
    mSpareLimit = count + 1;
    try {
      for (std::size_t i = 0; i < count; ++i) {
        mThreads.emplace_back([this] { DecodeUntilDone(); });
      }
    } catch (const std::system_error&) {
      // No further thread: the ones made so far decode, or the calling thread once it extracted.
    }
  }
  ~TSampleMemberDecoders() {
    {
      const std::lock_guard<std::mutex> lock(mLock);
      mAbandoned = true;
    }
    mChanged.notify_all();
    Join();
  }
  TSampleMemberDecoders(const TSampleMemberDecoders&) = delete;
  TSampleMemberDecoders& operator=(const TSampleMemberDecoders&) = delete;

  // The members before `count` are ready for decoding. Then, while decoding threads run and
  // the members that wait for them hold too much memory, waits for them to take some.
  void Publish(std::size_t count) {
    std::unique_lock<std::mutex> lock(mLock);
    for (std::size_t i = mReady; i < count; ++i) {
      mWaitingBytes += mLoads[i].mFile ? mLoads[i].mFile->MemoryBytes() : 0;
    }
    mReady = count;
    lock.unlock();
    mChanged.notify_one();
    if (!mThreads.empty()) {
      lock.lock();
      mTaken.wait(lock, [this] { return mWaitingBytes <= kMostWaitingArchiveSampleBytes || mNext >= mReady; });
    }
  }
  // Memory that a decoded member left, or none.
  std::vector<uint8_t> SpareMemory() {
    const std::lock_guard<std::mutex> lock(mLock);
    if (mSpareMemory.empty()) {
      return {};
    }
    std::vector<uint8_t> memory = std::move(mSpareMemory.back());
    mSpareMemory.pop_back();
    return memory;
  }
  // Every member is ready: returns once each is decoded (on the calling thread when no thread
  // of its own could be made).
  void Finish() {
    Publish(mLoads.size());
    mChanged.notify_all();
    if (mThreads.empty()) {
      DecodeUntilDone();
    }
    Join();
  }

private:
  void DecodeUntilDone() {
    for (;;) {
      std::size_t index = 0;
      {
        std::unique_lock<std::mutex> lock(mLock);
        mChanged.wait(lock, [this] { return mAbandoned || mNext < mReady || mNext >= mLoads.size(); });
        if (mAbandoned || mNext >= mLoads.size()) {
          return;
        }
        index = mNext++;
      }
      mTaken.notify_one();
      TSampleMemberLoad& load = mLoads[index];
      if (load.mFailure || !load.mFile) {
        continue;
      }
      try {
        load.mDecoded = load.mFile->Decode();
      } catch (...) {
        load.mFailure = std::current_exception();
      }
      // The member's bytes are done with and serve a later member (a file stays until the
      // calling thread deletes it, as the folder's change is announced there).
      const std::size_t bytes = load.mFile->MemoryBytes();
      std::vector<uint8_t> memory = load.mFile->TakeMemory();
      {
        const std::lock_guard<std::mutex> lock(mLock);
        mWaitingBytes -= bytes;
        if (memory.capacity() > 0 && mSpareMemory.size() < mSpareLimit) {
          mSpareMemory.push_back(std::move(memory));
        }
      }
      mTaken.notify_one();
    }
  }
  void Join() {
    for (std::thread& thread : mThreads) {
      if (thread.joinable()) {
        thread.join();
      }
    }
  }

  std::vector<TSampleMemberLoad>& mLoads;
  std::mutex mLock;
  std::condition_variable mChanged;
  // The extracting thread waits on this for room in memory.
  std::condition_variable mTaken;
  std::size_t mWaitingBytes = 0;
  std::size_t mReady = 0;
  std::size_t mNext = 0;
  bool mAbandoned = false;
  std::vector<std::thread> mThreads;
  // Memory of decoded members, for the next ones.
  std::vector<std::vector<uint8_t>> mSpareMemory;
  std::size_t mSpareLimit = 1;
};

// The sample editor's view of a sample (display, zoom, channel, selection) and the
// instrument's generator tab are part of the document: installing the member's data resets
// them for a fresh load, so the values the document held are put back, kept inside the data.
class TDocumentViewStateKeeper {
public:
  explicit TDocumentViewStateKeeper(TSample& sample)
      : mSample(sample),
        mDisplayStart(sample.mDisplayStart.Value()),
        mDisplayLength(sample.mDisplayLength.Value()),
        mSelectionStart(sample.mSelectionRangeStart.Value()),
        mSelectionEnd(sample.mSelectionRangeEnd.Value()),
        mSelectedChannel(sample.mSelectedChannel.Value()),
        mVZoomFactor(sample.mVZoomFactor.Value()),
        mInstrument(sample.GetInstrument()),
        mGeneratorTab(mInstrument ? mInstrument->mActiveGeneratorTab.Value() : 0) {}
  void Restore() {
    mSample.mDisplayStart = mDisplayStart;
    mSample.mDisplayLength = mDisplayLength;
    mSample.mSelectionRangeStart = mSelectionStart;
    mSample.mSelectionRangeEnd = mSelectionEnd;
    mSample.mSelectedChannel.SetValue(mSelectedChannel);
    mSample.mVZoomFactor = mVZoomFactor;
    mSample.ClampDisplayAndSelection();
    if (mInstrument) {
      mInstrument->mActiveGeneratorTab.SetValue(mGeneratorTab);
    }
  }

private:
  TSample& mSample;
  int mDisplayStart;
  int mDisplayLength;
  int mSelectionStart;
  int mSelectionEnd;
  int mSelectedChannel;
  float mVZoomFactor;
  TKorvaneInstrument* mInstrument;
  int mGeneratorTab;
};

}  // namespace

int SampleDecodeThreadLimit() {
  const int limit = gSampleDecodeThreadLimit.load(std::memory_order_relaxed);
  if (limit > 0) {
    return limit;
  }
  return std::clamp(static_cast<int>(ProcessorCounts().mCores), 1, kMostSampleDecodeThreads);
}

void SetSampleDecodeThreadLimit(int limit) { gSampleDecodeThreadLimit.store(std::max(limit, 0), std::memory_order_relaxed); }

void ReadSampleMembers(TZipArchive& archive, const std::vector<TSampleMemberLevel>& levels,
                       const TSampleMemberResolver& resolve, const TSampleMemberLoaded& loaded) {
  const std::size_t partCount = levels.size() + 1;
  // The members and their samples first (names only), so that the list stays in place while
  // the decoding threads work on it.
  std::vector<TSampleMemberLoad> loads;
  std::vector<int> entries;
  std::vector<TString> fileNames;
  for (int entry = 0; entry < archive.EntryCount(); ++entry) {
    const TString name = archive.EntryInfo(entry).mName;
    const TStringDeque parts = name.SplitAtChar(u'/');
    if (parts.size() != partCount || parts.front() != TString(u"SampleData") || parts.back().IsEmpty()) {
      continue;
    }
    TSampleMemberLoad& load = loads.emplace_back();
    entries.push_back(entry);
    fileNames.push_back(parts.back());
    load.mName = name;
    try {
      std::vector<int> indices(levels.size(), -1);
      int failedLevel = -1;
      for (std::size_t level = 0; level < levels.size() && failedLevel < 0; ++level) {
        if (!ReadSampleMemberIndex(parts[level + 1], levels[level].mWord, indices[level])) {
          failedLevel = static_cast<int>(level);
        }
      }
      load.mSample = failedLevel < 0 ? resolve(indices, failedLevel) : nullptr;
      if (!load.mSample) {
        const int level = failedLevel < 0 ? static_cast<int>(levels.size()) - 1 : failedLevel;
        throw TReadableException(ExpandProductPlaceholders(TString(levels[static_cast<std::size_t>(level)].mOutOfBoundsText)));
      }
    } catch (const TOutOfMemoryException&) {
      throw;
    } catch (const TReadableException&) {
      load.mFailure = std::current_exception();
    }
  }
  {
    TSampleMemberDecoders decoders(loads, SampleDecodeThreadLimit());
    for (std::size_t i = 0; i < loads.size(); ++i) {
      TSampleMemberLoad& load = loads[i];
      if (!load.mFailure) {
        try {
          load.mFile = std::make_unique<TExtractedSampleMember>(archive, entries[i], fileNames[i], decoders.SpareMemory());
        } catch (const TOutOfMemoryException&) {
          throw;
        } catch (const TReadableException&) {
          load.mFailure = std::current_exception();
        }
      }
      decoders.Publish(i + 1);
    }
    decoders.Finish();
  }
  for (TSampleMemberLoad& load : loads) {
    try {
      if (load.mFailure) {
        std::rethrow_exception(load.mFailure);
      }
      load.mFile.reset();
      TDocumentViewStateKeeper view(*load.mSample);
      load.mSample->TakeDecodedFile(std::move(load.mDecoded), false);
      view.Restore();
      loaded(*load.mSample, load.mName);
    } catch (const TOutOfMemoryException&) {
      throw;
    } catch (const TReadableException& exception) {
      ShowStatusMessage(FormatWithStrings2(TString(u"Loading of sample '%s' failed with the error:\n\n%s."),
                                           load.mName, exception.Message()),
                        2);
    }
  }
}
