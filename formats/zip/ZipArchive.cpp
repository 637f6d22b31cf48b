/*
 * Reads and writes zip archives one entry at a time through a single file and a single zlib
 * stream. mState holds the phase: 0 is idle, -1 means an entry is being read, 1 means one is being
 * written, and the entry calls refuse to work in the wrong phase. Reading goes OpenEntry,
 * ReadEntry until it runs short, CloseEntry; writing goes BeginEntry, WriteEntryData, EndEntry.
 * TestEntry, ExtractEntry, AddBytes and AddFile wrap these sequences and bring the state back to
 * idle when a step throws. Close finishes an open entry and writes the central directory behind
 * the entries.
 */
#include "formats/zip/ZipArchive.h"
#include "formats/zip/ZipArchiveFields.h"

#include "base/core/Memory.h"
#include "base/files/Directory.h"
#include "base/files/Path.h"
#include "base/text/NumberFormatting.h"
#include "base/values/Date.h"
#include "formats/zip/ZipCrc32.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <ctime>

using namespace zip_fields;

namespace {

constexpr uint32_t kDataDescriptorSignature = 0x08074B50;

// The fixed part only; the name and the extra field follow it, with their lengths at offsets 26
// and 28.
constexpr std::size_t kLocalHeaderSize = 30;

// Set when the CRC and the sizes follow the entry's data, so that the local header need not hold
// them.
constexpr uint16_t kFlagDataDescriptor = 0x0008;
constexpr uint16_t kMethodStored = 0;
constexpr uint16_t kMethodDeflated = 8;
constexpr uint32_t kAttributeArchive = 0x20;

constexpr const char16_t* kUnexpectedEndOfArchiveText = u"Unexpected end of archive!";
constexpr const char16_t* kCrcErrorText = u"CRC error!";
constexpr const char16_t* kEntrySeekText = u"Failed to locate zip entry #%s (probably the file got corrupted)";
constexpr const char16_t* kEntryHeaderText =
    u"Invalid attributes or CRC for zip entry #%s (probably the file got corrupted)";
constexpr const char16_t* kUnknownMethodText = u"Unknown compression method!";
constexpr const char16_t* kDescriptorText =
    u"Invalid attributes or CRC for a zip entry (probably the file got corrupted)";
constexpr const char16_t* kDescriptorSeekText = u"Failed to locate a zip entry (probably the file got corrupted)";
constexpr const char16_t* kOpenEntryFailedText = u"Failed to open a Zip archive entry.";
constexpr const char16_t* kInvalidDirectoryEntryText = u"Invalid directory entry in Zip archive.";
constexpr const char16_t* kCreateFolderFailedText = u"Failed to create the destination directory '%s'";
constexpr const char16_t* kOpenTargetFailedText = u"Failed to open the destination file for writing:\n'%s'";
constexpr const char16_t* kUnsafeEntryNameText =
    u"Refused to extract the Zip archive entry '%s': its path leads outside of the destination folder.";
constexpr const char16_t* kTooManyEntriesText = u"Maximum file count inside the Zip archive reached!";
constexpr const char16_t* kAddEntrySeekText = u"Failed to add a new zip file entry (probably the file got corrupted)";
constexpr const char16_t* kPrepareText = u"Error while preparing the Zip data!";
constexpr const char16_t* kFinalizeSeekText =
    u"Failed to finalize a new zip file entry (probably the file got corrupted)";

bool EndsWithSeparator(const std::vector<uint8_t>& name) {
  return !name.empty() && (name.back() == '/' || name.back() == '\\');
}

// The general purpose bits 1 and 2 that tell unzip tools how hard the data was deflated.
uint16_t LevelFlags(int level) {
  // The results are masks: 2 is bit 1, 4 is bit 2, 6 is both. Every other level leaves both bits
  // clear.
  switch (level) {
    case 1:
      return 6;
    case 2:
      return 4;
    case 8:
    case 9:
      return 2;
    default:
      return 0;
  }
}

// Packs the time as 5 bits of hours, 6 of minutes and 5 of seconds halved, so odd seconds are
// lost: 13:45:30 gives 13 * 2048 + 45 * 32 + 15 = 28079. The date counts years from 1980, and
// earlier years are stored as 1980.
void DosTimeAndDate(std::time_t now, uint16_t& time, uint16_t& date) {
  const TDate day(now);
  const TDayTime clock(now);
  time = static_cast<uint16_t>(clock.Hours() * 2048 + clock.Minutes() * 32 + clock.Seconds() / 2);
  const int years = day.Year() > 1980 ? day.Year() - 1980 : 0;
  date = static_cast<uint16_t>(years * 512 + day.Month() * 32 + day.Day());
}

// The relative path under which an entry is extracted may neither start at the root nor climb
// out of the destination with "..": the archive comes from outside.
bool LeavesDestination(const TString& relativePath) {
  if (IsAbsolutePath(relativePath)) {
    return true;
  }
  // Compares whole path elements, so a name such as "..a" passes, while "a/../b" is refused even
  // though it would end up inside the destination.
  for (const TString& element : relativePath.SplitAtChar(kPathSeparatorChar)) {
    if (element == u"..") {
      return true;
    }
  }
  return false;
}

// Whether an entry's local header agrees with its directory record: the signature, the flags, the
// method and a name, and without a data descriptor the CRC and the sizes too.
bool ZipLocalHeaderMatches(const uint8_t* header, const TZipEntryRecord& entry) {
  const uint16_t flags = Get16(header + 6);
  bool matches = Get32(header) == kLocalHeaderSignature && flags == entry.mFlags &&
                 Get16(header + 8) == entry.mMethod && Get16(header + 26) != 0;
  // With the descriptor flag set, the header's CRC and size fields are not compared; CloseEntry
  // checks the values behind the data instead, through ReadDataDescriptor.
  if (matches && (flags & kFlagDataDescriptor) == 0) {
    matches = Get32(header + 14) == entry.mCrc32 && Get32(header + 18) == entry.mCompressedSize &&
              Get32(header + 22) == entry.mUncompressedSize;
  }
  return matches;
}

// zlib allocates through the framework allocator; an exhausted allocator answers null, which
// zlib reports as its memory error.
voidpf ZlibAllocate(voidpf, uInt items, uInt size) {
  // zlib is C code that an exception must not pass through, so the failure is turned into a null
  // result here.
  try {
    return AllocateMemory(static_cast<std::size_t>(items) * size);
  } catch (...) {
    return Z_NULL;
  }
}

void ZlibFree(voidpf, voidpf address) { FreeMemory(address); }

}  // namespace

// The data path of the entry being read or written.
struct TZipArchive::TStream {
  // Stored entries use the next and avail fields as well, as plain buffer cursors without any zlib
  // call.
  z_stream mZlib{};
  // This flag and mDeflating tell whether zlib holds state that EndStream has to free. They are
  // set only after the matching init call has succeeded.
  bool mInflating = false;
  bool mDeflating = false;
  // Compressed input while reading, output waiting for the file while writing.
  std::vector<uint8_t> mBuffer = std::vector<uint8_t>(kBufferSize);
  // Compressed bytes not yet read from the file; what is already loaded into mBuffer no longer
  // counts.
  uint32_t mRemainingCompressed = 0;
  uint32_t mRemainingUncompressed = 0;
  uint32_t mCrc = 0;
  // Stored entries: bytes taken so far.
  uint64_t mStoredCount = 0;
  // Where the entry's data begins in the file (behind the local header).
  int64_t mDataStart = 0;
  // The file position of the local header of the entry being written, once known.
  int64_t mEntryStart = -1;
  // Set by BeginEntry; AddFile then copies no data.
  bool mIsDirectory = false;

  TStream() {
    mZlib.zalloc = ZlibAllocate;
    mZlib.zfree = ZlibFree;
    mZlib.opaque = Z_NULL;
  }

  void ResetOutput() {
    mZlib.next_out = mBuffer.data();
    mZlib.avail_out = static_cast<uInt>(kBufferSize);
  }
  // The buffer is filled from the front, so the bytes waiting are its size less the room left.
  std::size_t PendingOutput() const { return kBufferSize - mZlib.avail_out; }
};

// ---- the archive

TZipArchive::TZipArchive(const TString& path) : mFile(path), mStream(std::make_unique<TStream>()) {
  mFile.SetByteOrder(TFile::kNativeByteOrder);
}

// Releases zlib's state only. Writing the central directory can fail and throw, so it belongs to
// Close, which has to be called for an archive being written.
TZipArchive::~TZipArchive() { EndStream(); }

// Returns false when a file is already open, the mode is unknown or the file cannot be opened. An
// unreadable directory throws instead, after the file has been closed again.
bool TZipArchive::Open(EMode mode) {
  if (mFile.IsOpen() || (mode != kModeRead && mode != kModeCreate)) {
    return false;
  }
  if (!mFile.Open(mode == kModeRead ? TFile::kModeRead : TFile::kModeWrite)) {
    return false;
  }
  mFile.SetByteOrder(TFile::kNativeByteOrder);
  mState = 0;
  mEntries.clear();
  mCurrentEntry = -1;
  mArchiveComment.clear();
  mArchiveStart = 0;
  mDirectoryRead = false;
  if (mode == kModeRead) {
    try {
      ReadCentralDirectory();
    } catch (...) {
      // A directory that cannot be read leaves nothing to work with.
      mEntries.clear();
      mFile.Close();
      throw;
    }
  }
  return true;
}

// The order matters: the open entry is finished first, since the directory records its sizes and
// CRC, then the directory is written, flushed and the file closed. With quiet set, a
// TReadableException turns into the result false and the remaining steps still run; otherwise it
// goes to the caller.
bool TZipArchive::Close(bool quiet) {
  if (!mFile.IsOpen()) {
    return true;
  }
  bool succeeded = true;
  auto attempt = [&](auto&& step) {
    try {
      step();
    } catch (const TReadableException&) {
      if (!quiet) {
        throw;
      }
      succeeded = false;
    }
  };
  if (mState == 1) {
    // When this fails, EndEntry has already dropped the entry, so in quiet mode the directory
    // lists just the completed ones.
    attempt([&] { EndEntry(); });
  }
  if (mState == -1) {
    attempt([&] { CloseEntry(TString()); });
    // Does nothing after a successful CloseEntry. After a swallowed failure it frees the zlib
    // state and leaves the reading phase.
    AbortEntryRead();
  }
  const bool writing = mFile.Mode() == TFile::kModeWrite;
  // Open and BeginEntry clear mDirectoryRead, so a newly created archive gets its directory here
  // even when it has no entries.
  if (writing && !mDirectoryRead) {
    attempt([&] { WriteCentralDirectory(); });
  }
  mEntries.clear();
  mCurrentEntry = -1;
  if (writing) {
    attempt([&] { mFile.FlushToDisk(); });
  }
  if (mFile.Close() != 0) {
    if (!quiet) {
      throw TReadableException(FileWriteFailedText());
    }
    succeeded = false;
  }
  return succeeded;
}

// ---- reading entries

void TZipArchive::SeekOrThrow(int64_t position, const char16_t* failureText) {
  if (!mFile.Seek(position)) {
    FailZipArchive(failureText);
  }
}

// Gives a view into the file's own memory without copying, valid only as long as that memory is.
// An empty span means that the entry cannot be served this way, or that it holds no bytes; a wrong
// CRC throws. The phase stays idle, so no CloseEntry is needed.
std::span<const uint8_t> TZipArchive::StoredEntryInPlace(int index) {
  const std::span<const uint8_t> archive = mFile.ReadOnlyMemory();
  if (!mFile.IsOpen() || archive.empty() || mState != 0 || index < 0 || index >= EntryCount()) {
    return {};
  }
  const TZipEntryRecord& entry = mEntries[static_cast<std::size_t>(index)];
  if (entry.mMethod != kMethodStored || entry.mCompressedSize != entry.mUncompressedSize) {
    return {};
  }
  // The sums are 64 bits wide, so that a 32-bit offset near its limit cannot wrap around and pass
  // the range checks.
  const uint64_t header = static_cast<uint64_t>(mArchiveStart) + entry.mLocalHeaderOffset;
  if (mArchiveStart < 0 || header + kLocalHeaderSize > archive.size()) {
    return {};
  }
  const uint8_t* local = archive.data() + header;
  // The lengths come from the local header, whose extra field may differ in size from the
  // directory's. A header at 1000 with an 8-byte name and 4 extra bytes puts the data at 1000 + 30
  // + 8 + 4 = 1042.
  const uint64_t start = header + kLocalHeaderSize + Get16(local + 26) + Get16(local + 28);
  if (!ZipLocalHeaderMatches(local, entry) || start + entry.mCompressedSize > archive.size()) {
    return {};
  }
  const std::span<const uint8_t> bytes = archive.subspan(static_cast<std::size_t>(start), entry.mCompressedSize);
  if (ZipCrc32(0, bytes.data(), bytes.size()) != entry.mCrc32) {
    FailZipArchive(kCrcErrorText);
  }
  return bytes;
}

// Returns false for a wrong phase or index and throws when the archive's content does not fit. The
// phase and mCurrentEntry change only at the end, so a throw leaves the archive idle.
bool TZipArchive::OpenEntry(int index) {
  if (!mFile.IsOpen() || mState != 0 || index < 0 || index >= EntryCount()) {
    return false;
  }
  const TZipEntryRecord& entry = mEntries[static_cast<std::size_t>(index)];
  if (!mFile.Seek(mArchiveStart + entry.mLocalHeaderOffset)) {
    FailZipArchive(kEntrySeekText, IntToString(index));
  }
  uint8_t header[kLocalHeaderSize];
  mFile.ReadExactly(header, sizeof header);
  const uint16_t method = Get16(header + 8);
  const uint16_t nameLength = Get16(header + 26);
  const uint16_t extraLength = Get16(header + 28);
  if (!ZipLocalHeaderMatches(header, entry)) {
    FailZipArchive(kEntryHeaderText, IntToString(index));
  }
  // The name in the local header is passed over; the entry goes by the name in its directory
  // record.
  if (!mFile.Skip(nameLength)) {
    FailZipArchive(kEntrySeekText, IntToString(index));
  }
  mLocalExtraField.resize(extraLength);
  mFile.ReadExactly(mLocalExtraField.data(), mLocalExtraField.size());
  if (method != kMethodStored && method != kMethodDeflated) {
    FailZipArchive(kUnknownMethodText);
  }
  TStream& stream = *mStream;
  stream.mZlib.next_in = stream.mBuffer.data();
  // No input is loaded yet, which makes the first ReadEntry fetch a block.
  stream.mZlib.avail_in = 0;
  stream.mZlib.total_in = 0;
  stream.mZlib.total_out = 0;
  if (method == kMethodDeflated) {
    // The negative window size selects raw deflate data, as zip stores it, without zlib's own
    // header and checksum.
    CheckZlibResult(inflateInit2(&stream.mZlib, -MAX_WBITS));
    stream.mInflating = true;
  }
  // Kept because the file position runs ahead of the data in blocks; ReadDataDescriptor computes
  // its place from here.
  stream.mDataStart = mFile.Position();
  stream.mRemainingCompressed = entry.mCompressedSize;
  stream.mRemainingUncompressed = entry.mUncompressedSize;
  stream.mCrc = 0;
  mCurrentEntry = index;
  mState = -1;
  return true;
}

// The count may exceed neither the buffer nor mRemainingCompressed. The block overwrites the
// buffer from its start, so all earlier input must have been consumed.
void TZipArchive::ReadDataBlock(uint32_t count) {
  TStream& stream = *mStream;
  mFile.ReadExactly(stream.mBuffer.data(), count);
  stream.mRemainingCompressed -= count;
  stream.mZlib.next_in = stream.mBuffer.data();
  stream.mZlib.avail_in = count;
}

// Fills the caller's buffer with up to length bytes and returns how many were delivered. Fewer
// than length means that the entry's data has ended; 0 also stands for a wrong phase or an empty
// buffer. The CRC is carried along over the delivered bytes, for CloseEntry to compare.
std::size_t TZipArchive::ReadEntry(void* buffer, std::size_t length) {
  if (mState != -1 || !buffer || length == 0) {
    return 0;
  }
  TStream& stream = *mStream;
  z_stream& zlib = stream.mZlib;
  const bool deflated = mEntries[static_cast<std::size_t>(mCurrentEntry)].mMethod == kMethodDeflated;
  // Never asks for more than the directory record promises: with 100 bytes left and a length of
  // 64, the calls get windows of 64 and then 36.
  const uint32_t window = static_cast<uint32_t>(std::min<std::size_t>(stream.mRemainingUncompressed, length));
  uint8_t* const output = static_cast<uint8_t*>(buffer);
  zlib.next_out = output;
  zlib.avail_out = window;
  std::size_t delivered = 0;
  for (;;) {
    // An empty window from the start still drains what is left of the compressed data, so
    // that the stream's end is reached.
    if (zlib.avail_out == 0 && !(window == 0 && stream.mRemainingCompressed > 0)) {
      return delivered;
    }
    // Allowed only with no buffered input left, because those bytes come earlier in the entry and
    // must be delivered first.
    if (!deflated && zlib.avail_in == 0 && zlib.avail_out >= kBufferSize && stream.mRemainingCompressed > 0) {
      // Stored data for a large read goes straight into the caller's buffer, not through ours,
      // in pieces that the CRC finds still in the cache.
      const uint32_t count =
          std::min({zlib.avail_out, stream.mRemainingCompressed, static_cast<uint32_t>(kDirectReadPiece)});
      mFile.ReadExactly(zlib.next_out, count);
      stream.mRemainingCompressed -= count;
      stream.mCrc = ZipCrc32(stream.mCrc, zlib.next_out, count);
      zlib.next_out += count;
      zlib.avail_out -= count;
      stream.mRemainingUncompressed -= count;
      delivered += count;
      continue;
    }
    if (zlib.avail_in == 0 && stream.mRemainingCompressed > 0) {
      ReadDataBlock(std::min<uint32_t>(stream.mRemainingCompressed, static_cast<uint32_t>(kBufferSize)));
    }
    if (deflated) {
      const uint8_t* produceStart = zlib.next_out;
      // zlib advances next_out itself, so the bytes produced are the distance from where it stood
      // before the call.
      const int result = inflate(&zlib, Z_SYNC_FLUSH);
      const uint32_t produced = static_cast<uint32_t>(zlib.next_out - produceStart);
      stream.mCrc = ZipCrc32(stream.mCrc, produceStart, produced);
      stream.mRemainingUncompressed -= std::min(produced, stream.mRemainingUncompressed);
      delivered += produced;
      // The stream may end before the promised size is reached. mRemainingUncompressed then stays
      // above 0 and CloseEntry reports the entry as incomplete.
      if (result == Z_STREAM_END) {
        return delivered;
      }
      CheckZlibResult(result);
    } else {
      const uint32_t count = std::min(zlib.avail_in, zlib.avail_out);
      // Nothing to copy means that the input has run out or that the window was empty from the
      // start. It is an error only when the caller asked for bytes that the entry still owes.
      if (count == 0) {
        if (stream.mRemainingUncompressed > 0 && window > 0) {
          FailZipArchive(kUnexpectedEndOfArchiveText);
        }
        return delivered;
      }
      std::memcpy(zlib.next_out, zlib.next_in, count);
      stream.mCrc = ZipCrc32(stream.mCrc, zlib.next_out, count);
      zlib.next_out += count;
      zlib.avail_out -= count;
      zlib.next_in += count;
      zlib.avail_in -= count;
      stream.mRemainingUncompressed -= count;
      delivered += count;
    }
  }
}

// The flags make a repeated call harmless, so the destructor and the error paths can call it in
// any phase.
void TZipArchive::EndStream() {
  TStream& stream = *mStream;
  if (stream.mInflating) {
    inflateEnd(&stream.mZlib);
    stream.mInflating = false;
  }
  if (stream.mDeflating) {
    deflateEnd(&stream.mZlib);
    stream.mDeflating = false;
  }
}

// Ends the reading of an entry. The CRC can be judged only when all the data was read; stopping
// early is allowed and gives kCloseEntryIncomplete. A throw leaves the reading phase in place,
// which is why callers follow it with AbortEntryRead.
TZipArchive::ECloseEntryResult TZipArchive::CloseEntry(const TString& targetPath) {
  if (mState != -1) {
    return kCloseEntryNotReading;
  }
  const TZipEntryRecord& entry = mEntries[static_cast<std::size_t>(mCurrentEntry)];
  ECloseEntryResult result = kCloseEntryIncomplete;
  if (mStream->mRemainingUncompressed == 0) {
    if (mStream->mCrc != entry.mCrc32) {
      FailZipArchive(kCrcErrorText);
    }
    result = kCloseEntryComplete;
  }
  EndStream();
  // Attribute bits of the archive are never applied as file modes; what remains of that
  // step is that the target must be there.
  if (!targetPath.IsEmpty() && !FileExists(targetPath) && !TDirectory(targetPath).Exists()) {
    return kCloseEntryTargetFailed;
  }
  if (entry.mFlags & kFlagDataDescriptor) {
    ReadDataDescriptor(entry);
  }
  mStream->mZlib.avail_in = 0;
  mCurrentEntry = -1;
  mState = 0;
  return result;
}

// The descriptor's signature is optional: when the first word is not the signature, it is already
// the CRC. The explicit seek is needed because a partly read entry leaves the file somewhere
// inside the data.
void TZipArchive::ReadDataDescriptor(const TZipEntryRecord& entry) {
  SeekOrThrow(mStream->mDataStart + entry.mCompressedSize, kDescriptorSeekText);
  uint32_t first = 0;
  mFile.ReadUInt32(first);
  uint32_t crc = first;
  if (first == kDataDescriptorSignature) {
    mFile.ReadUInt32(crc);
  }
  uint32_t compressedSize = 0;
  uint32_t uncompressedSize = 0;
  mFile.ReadUInt32(compressedSize);
  mFile.ReadUInt32(uncompressedSize);
  if (crc != entry.mCrc32 || compressedSize != entry.mCompressedSize || uncompressedSize != entry.mUncompressedSize) {
    FailZipArchive(kDescriptorText);
  }
}

// Leaves the reading phase without any check of CRC or descriptor, so that it can run while an
// exception is being handled.
void TZipArchive::AbortEntryRead() {
  if (mState != -1) {
    return;
  }
  EndStream();
  mStream->mZlib.avail_in = 0;
  mCurrentEntry = -1;
  mState = 0;
}

void TZipArchive::TestEntry(int index) {
  if (IsDirectoryEntry(index)) {
    const TZipEntryRecord& entry = mEntries[static_cast<std::size_t>(index)];
    // 12 bytes are what an encrypted empty file takes: a directory cannot hold them.
    if (entry.mCompressedSize == 12 && entry.mUncompressedSize == 0) {
      FailZipArchive(kInvalidDirectoryEntryText);
    }
    return;
  }
  if (!OpenEntry(index)) {
    FailZipArchive(kOpenEntryFailedText);
  }
  try {
    std::vector<uint8_t> block(kTransferBlockSize);
    // The data is dropped; reading it is what builds up the CRC that CloseEntry compares. An entry
    // of exactly one block takes a second call, which returns 0 and ends the loop.
    while (ReadEntry(block.data(), block.size()) == block.size()) {
    }
    CloseEntry(TString());
  } catch (...) {
    AbortEntryRead();
    throw;
  }
}

// Returns false for a bad index, a folder that cannot be created or an entry that stays
// incomplete; a refused name, damaged data and a failed write throw. The name is checked before
// anything is created on disk.
bool TZipArchive::ExtractEntry(int index, const TString& destinationFolder, bool keepInnerPath) {
  if (!mFile.IsOpen() || index < 0 || index >= EntryCount()) {
    return false;
  }
  const bool isDirectory = IsDirectoryEntry(index);
  TString name = mEntries[static_cast<std::size_t>(index)].Name();
  if (!keepInnerPath) {
    // Without its trailing separator, a directory entry "a/b/" yields the file name "b"; with it,
    // no name would be left behind the last separator.
    if (name.EndsWithChar(kPathSeparatorChar)) {
      name = name.SubString(0, name.Length() - 1);
    }
    name = ExtractFileName(name);
  }
  // Runs on the shortened name too, as a last element of ".." would still climb out.
  if (LeavesDestination(name)) {
    FailZipArchive(kUnsafeEntryNameText, mEntries[static_cast<std::size_t>(index)].Name());
  }
  const TDirectory destination(destinationFolder);
  if (!destination.Create(true)) {
    return false;
  }
  const TString targetPath = destination.Path() + name;
  if (isDirectory) {
    return TDirectory(targetPath).Create(true);
  }
  if (!OpenEntry(index)) {
    return false;
  }
  TFile target(targetPath);
  try {
    // The entry's name may contain folders that have no directory entry of their own, or one that
    // comes later in the archive.
    const TDirectory targetFolder = ExtractDirectory(target.Path());
    if (!targetFolder.Create(true)) {
      FailZipArchive(kCreateFolderFailedText, targetFolder.Path());
    }
    if (!target.Open(TFile::kModeWrite)) {
      FailZipArchive(kOpenTargetFailedText, target.Path());
    }
    std::vector<uint8_t> block(kTransferBlockSize);
    // Runs until a read gives 0. That last call has an empty window and so consumes any compressed
    // data still left.
    for (std::size_t count; (count = ReadEntry(block.data(), block.size())) > 0;) {
      target.WriteExactly(block.data(), count);
    }
    // Closed before CloseEntry, so that a write failure showing up only on closing is reported
    // instead of counting as success.
    if (target.Close() != 0) {
      throw TReadableException(FileWriteFailedText());
    }
    return CloseEntry(target.Path()) == kCloseEntryComplete;
  } catch (...) {
    target.Close();
    AbortEntryRead();
    throw;
  }
}

// ---- writing entries

void TZipArchive::WriteLocalHeader(const TZipEntryRecord& record, const std::vector<uint8_t>& extraField) {
  // The fields add up to the 30 bytes of the fixed part. The name and the extra field are appended
  // only after the last Put16, since growing the vector may move its storage and leave out
  // pointing at the old one.
  std::vector<uint8_t> header(kLocalHeaderSize);
  uint8_t* out = header.data();
  Put32(out, kLocalHeaderSignature);
  Put16(out, record.mVersionNeeded);
  Put16(out, record.mFlags);
  Put16(out, record.mMethod);
  Put16(out, record.mTime);
  Put16(out, record.mDate);
  Put32(out, 0);  // CRC-32 and the sizes are patched once the data is complete
  Put32(out, 0);
  Put32(out, 0);
  Put16(out, static_cast<uint16_t>(record.mName.size()));
  Put16(out, static_cast<uint16_t>(extraField.size()));
  header.insert(header.end(), record.mName.begin(), record.mName.end());
  header.insert(header.end(), extraField.begin(), extraField.end());
  mFile.WriteExactly(header.data(), header.size());
}

// Adds the record to the directory list and writes its local header, after which the data can
// follow. Returns false when no file is open, another entry is active or the source does not
// exist; later failures take the entry out again and throw. Level 0 stores the data, and a method
// other than stored or deflated becomes deflated.
bool TZipArchive::BeginEntry(const TZipEntryRecord& record, int level, const TString& sourcePath) {
  if (!mFile.IsOpen() || mState != 0) {
    return false;
  }
  bool sourceIsFolder = false;
  if (!sourcePath.IsEmpty()) {
    sourceIsFolder = TDirectory(sourcePath).Exists();
    if (!sourceIsFolder && !FileExists(sourcePath)) {
      return false;
    }
  }
  if (mEntries.size() >= kMaximumEntryCount) {
    FailZipArchive(kTooManyEntriesText);
  }
  TZipEntryRecord entry = record;
  // Without a source path the caller's time and date stay, which is why AddBytes sets them
  // beforehand.
  if (!sourcePath.IsEmpty()) {
    DateNewEntry(entry);
  }
  TStream& stream = *mStream;
  // Until the header's position is known, -1 tells DropEntryBeingWritten that there are no bytes
  // to cut off.
  stream.mEntryStart = -1;
  mEntries.push_back(std::move(entry));
  mCurrentEntry = EntryCount() - 1;
  mDirectoryRead = false;
  // Set before the steps that can fail, because DropEntryBeingWritten acts only in this phase.
  mState = 1;
  try {
    TZipEntryRecord& current = mEntries.back();
    if (!mFile.Seek(static_cast<int64_t>(mFile.Size()))) {
      FailZipArchive(kAddEntrySeekText);
    }
    if (current.mName.empty()) {
      // The count already includes the new entry, so an unnamed first entry is called "file1".
      current.SetName(TString(u"file") + IntToString(EntryCount()));
    }
    UseSlashSeparators(current.mName);
    // A folder added under a name without a trailing '/' would read back as an empty file.
    if (sourceIsFolder && !EndsWithSeparator(current.mName)) {
      current.mName.push_back('/');
    }
    current.mSignature = TZipEntryRecord::kSignature;
    current.mVersionMadeBy = 20;
    current.mVersionNeeded = 20;
    current.mInternalAttributes = 0;
    current.mExternalAttributes = kAttributeArchive;
    current.mCrc32 = 0;
    current.mCompressedSize = 0;
    current.mUncompressedSize = 0;
    current.mDiskNumberStart = 0;
    if (current.mMethod != kMethodStored && current.mMethod != kMethodDeflated) {
      current.mMethod = kMethodDeflated;
    }
    // The level bits come before the directory test: a directory added at level 1, 2, 8 or
    // 9 keeps them although it is stored.
    uint16_t flags = current.mFlags & kFlagUtf8;
    if (current.mMethod == kMethodDeflated && level != 0) {
      flags |= LevelFlags(level);
    }
    // Of the caller's flags only kFlagUtf8 survives. The descriptor flag in particular must go,
    // because the CRC and the sizes are patched into the local header.
    current.mFlags = flags;
    stream.mIsDirectory = EndsWithSeparator(current.mName) || sourceIsFolder;
    if (level == 0 || stream.mIsDirectory) {
      current.mMethod = kMethodStored;
    }
    // The header holds these lengths in 16 bits; a longer field would be cut by the casts in
    // WriteLocalHeader.
    if (current.mName.size() > 0xFFFF || current.mExtraField.size() > 0xFFFF || current.mComment.size() > 0xFFFF) {
      FailZipArchive(kPrepareText);
    }
    // The extra field goes into the local header only; new entries carry neither extra
    // field nor comment in the central directory.
    mLocalExtraField = std::move(current.mExtraField);
    current.mExtraField.clear();
    current.mComment.clear();
    stream.mEntryStart = mFile.Position();
    // Provisional: CompleteEntryWrite replaces it with the offset relative to mArchiveStart.
    current.mLocalHeaderOffset = static_cast<uint32_t>(stream.mEntryStart);
    WriteLocalHeader(current, mLocalExtraField);

    stream.ResetOutput();
    stream.mZlib.next_in = Z_NULL;
    stream.mZlib.avail_in = 0;
    stream.mZlib.total_in = 0;
    stream.mZlib.total_out = 0;
    stream.mStoredCount = 0;
    stream.mCrc = 0;
    if (current.mMethod == kMethodDeflated) {
      // Raw deflate again, matching the inflateInit2 call in OpenEntry.
      CheckZlibResult(deflateInit2(&stream.mZlib, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY));
      stream.mDeflating = true;
    }
  } catch (...) {
    DropEntryBeingWritten();
    throw;
  }
  return true;
}

void TZipArchive::WriteOutputBuffer() {
  TStream& stream = *mStream;
  mFile.WriteExactly(stream.mBuffer.data(), stream.PendingOutput());
  stream.ResetOutput();
}

// May be called repeatedly, and the pieces join into one data stream. A failure removes the whole
// entry before it throws, so later calls return false. With a count of 0 the data pointer is not
// touched.
bool TZipArchive::WriteEntryData(const void* data, std::size_t count) {
  if (mState != 1) {
    return false;
  }
  TStream& stream = *mStream;
  z_stream& zlib = stream.mZlib;
  try {
    const uint8_t* input = static_cast<const uint8_t*>(data);
    while (count > 0) {
      // Pieces keep the count within zlib's uInt, whatever the size of the caller's data.
      const uInt chunk = static_cast<uInt>(std::min<std::size_t>(count, kTransferBlockSize));
      stream.mCrc = ZipCrc32(stream.mCrc, input, chunk);
      if (stream.mDeflating) {
        zlib.next_in = const_cast<Bytef*>(input);
        zlib.avail_in = chunk;
        // A single deflate call may stop with input left because the output buffer is full; the
        // buffer is then written out and the call repeated. Compressed bytes can also stay inside
        // zlib until Z_FINISH.
        while (zlib.avail_in > 0) {
          if (zlib.avail_out == 0) {
            WriteOutputBuffer();
          }
          CheckZlibResult(deflate(&zlib, Z_NO_FLUSH));
        }
      } else {
        for (uInt done = 0; done < chunk;) {
          if (zlib.avail_out == 0) {
            WriteOutputBuffer();
          }
          const uInt part = std::min(chunk - done, zlib.avail_out);
          std::memcpy(zlib.next_out, input + done, part);
          zlib.next_out += part;
          zlib.avail_out -= part;
          done += part;
        }
        stream.mStoredCount += chunk;
      }
      input += chunk;
      count -= chunk;
    }
  } catch (...) {
    DropEntryBeingWritten();
    throw;
  }
  return true;
}

// Completes the data first and the header last, because the CRC and the sizes are known only then.
// EndEntry calls it and drops the entry if it throws.
void TZipArchive::CompleteEntryWrite() {
  TStream& stream = *mStream;
  z_stream& zlib = stream.mZlib;
  TZipEntryRecord& entry = mEntries[static_cast<std::size_t>(mCurrentEntry)];
  if (stream.mDeflating) {
    int result;
    // Z_OK from Z_FINISH means that more output is waiting for room, so the buffer is emptied and
    // the call repeated until Z_STREAM_END.
    do {
      if (zlib.avail_out == 0) {
        WriteOutputBuffer();
      }
      result = deflate(&zlib, Z_FINISH);
    } while (result == Z_OK);
    CheckZlibResult(result == Z_STREAM_END ? Z_OK : result);
    WriteOutputBuffer();
    entry.mCompressedSize = static_cast<uint32_t>(zlib.total_out);
    entry.mUncompressedSize = static_cast<uint32_t>(zlib.total_in);
    // Cleared before deflateEnd, so that a throw on this line's successor does not make
    // DropEntryBeingWritten end the stream a second time.
    stream.mDeflating = false;
    CheckZlibResult(deflateEnd(&zlib));
  } else {
    // The rest of the data has to reach the file before the seek below moves the position back
    // into the header.
    WriteOutputBuffer();
    entry.mCompressedSize = static_cast<uint32_t>(stream.mStoredCount);
    entry.mUncompressedSize = static_cast<uint32_t>(stream.mStoredCount);
  }
  entry.mCrc32 = stream.mCrc;
  // The CRC lies behind the 4-byte signature and five 16-bit fields: 4 + 5 * 2 = 14. The two sizes
  // follow it directly. The file position then stays inside the header, and BeginEntry seeks to
  // the end again for the next entry.
  SeekOrThrow(stream.mEntryStart + 14, kFinalizeSeekText);
  mFile.WriteInt32(static_cast<int32_t>(entry.mCrc32));
  mFile.WriteInt32(static_cast<int32_t>(entry.mCompressedSize));
  mFile.WriteInt32(static_cast<int32_t>(entry.mUncompressedSize));
  mFile.Flush();
  entry.mLocalHeaderOffset = static_cast<uint32_t>(stream.mEntryStart - mArchiveStart);
}

bool TZipArchive::EndEntry() {
  if (mState != 1) {
    return false;
  }
  try {
    CompleteEntryWrite();
  } catch (...) {
    DropEntryBeingWritten();
    throw;
  }
  mStream->mEntryStart = -1;
  mCurrentEntry = -1;
  mState = 0;
  return true;
}

// Takes back everything BeginEntry and WriteEntryData did for the unfinished entry, which is the
// last one in the list. Outside the writing phase it does nothing, so nested error handlers may
// each call it.
void TZipArchive::DropEntryBeingWritten() {
  if (mState != 1) {
    return;
  }
  TStream& stream = *mStream;
  EndStream();
  mEntries.pop_back();
  mCurrentEntry = -1;
  mState = 0;
  // Cut the entry's bytes off again, so that the next entry or the directory follows the
  // last complete entry. When the file refuses, the bytes stay as unreferenced space.
  if (stream.mEntryStart >= 0) {
    mFile.Truncate(static_cast<uint64_t>(stream.mEntryStart));
    mFile.Seek(stream.mEntryStart);
  }
  stream.mEntryStart = -1;
}

void TZipArchive::DateNewEntry(TZipEntryRecord& record) const {
  // Fixed times keep the clock out of the archive, so the same content does not differ by the
  // moment it was added.
  if (mEntryTimes == EZipEntryTimes::kFixed) {
    record.mTime = kZipFixedEntryDosTime;
    record.mDate = kZipFixedEntryDosDate;
  } else {
    DosTimeAndDate(std::time(nullptr), record.mTime, record.mDate);
  }
}

bool TZipArchive::AddBytes(const void* bytes, std::size_t count, const TString& entryName, int level) {
  TZipEntryRecord record;
  record.mFlags = 0;
  record.mMethod = kMethodDeflated;
  record.SetName(entryName);
  DateNewEntry(record);
  // The empty source path skips the check for a file on disk, as the bytes come from memory.
  if (!BeginEntry(record, level, TString())) {
    return false;
  }
  // A failed write takes the entry out again and throws.
  WriteEntryData(bytes, count);
  return EndEntry();
}

// An empty entryName takes the file name of the source. Returns false when the source is missing
// or cannot be opened, and throws when reading or writing fails.
bool TZipArchive::AddFile(const TString& sourcePath, const TString& entryName, int level) {
  TZipEntryRecord record;
  record.mFlags = 0;
  record.mMethod = kMethodDeflated;
  record.SetName(entryName.IsEmpty() ? ExtractFileName(sourcePath) : entryName);
  if (!BeginEntry(record, level, sourcePath)) {
    return false;
  }
  // A directory consists of its header alone. This also holds for an entry name that ends with a
  // separator, whatever the source is.
  if (!mStream->mIsDirectory) {
    TFile source(sourcePath);
    if (!source.Open(TFile::kModeRead)) {
      // No exception is raised on this path, so the entry already begun has to be removed by hand.
      DropEntryBeingWritten();
      return false;
    }
    try {
      std::vector<uint8_t> block(kTransferBlockSize);
      // The size is taken once, so bytes appended to the source during the copy are left out.
      for (uint64_t remaining = source.Size(); remaining > 0;) {
        const std::size_t count = static_cast<std::size_t>(std::min<uint64_t>(remaining, block.size()));
        source.ReadExactly(block.data(), count);
        WriteEntryData(block.data(), count);
        remaining -= count;
      }
    } catch (...) {
      // Needed for a failed read; after a failed write, WriteEntryData has already dropped the
      // entry and this call does nothing.
      DropEntryBeingWritten();
      throw;
    }
  }
  return EndEntry();
}
