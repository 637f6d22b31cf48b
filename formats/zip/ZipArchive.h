#pragma once

// TZipArchive: reads and writes zip archives on a file. Every document file of the program is
// one: the document XML and its sample data are entries of an archive.
//
// Writing is one pass: each entry's local header and data are appended (the header's CRC and
// sizes patched once the data is complete), and Close writes the central directory and the
// end record. Reading goes through the central directory; entry data is inflated or copied
// through a 16384-byte buffer with a running CRC-32, so an entry is never held in memory
// whole (stored data asked for in pieces of at least that size is read straight into the
// caller's buffer). Deflate is raw (no zlib header, window bits -15). Zip64, multi-disk archives and
// encryption are not supported; sizes and offsets are 32-bit.
//
// Entry names use '/' at the interfaces and in the file; a '\' read from an archive becomes
// '/'. Names and comments are UTF-8 when general purpose bit 11 is set, else the system code
// page (UTF-8 here too); names of new entries get bit 11 unless they are plain ASCII.
//
// Failures are TReadableExceptions with a text for the user; the archive stays usable for
// Close. An entry whose writing failed is taken out of the archive again (its bytes cut off
// the file), so a failed write never leaves an empty or half-written entry behind.
//
// Extraction stays inside its destination folder: an entry whose name is absolute or climbs
// out with ".." is refused. The external attributes of entries are never turned into file
// modes: extracted files get the modes the system gives new files.
//
// One archive belongs to one thread at a time.

#include "base/files/File.h"
#include "base/text/String.h"
#include "formats/zip/ZipEntryTimes.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// The fields of one central directory header, with its variable parts as stored bytes.
struct TZipEntryRecord {
  static constexpr uint32_t kSignature = 0x02014B50;

  uint32_t mSignature = kSignature;
  uint16_t mVersionMadeBy = 20;
  uint16_t mVersionNeeded = 20;
  uint16_t mFlags = 0;
  uint16_t mMethod = 8;
  uint16_t mTime = 0;  // DOS time: hour * 2048 + minute * 32 + second / 2
  uint16_t mDate = 0;  // DOS date: (year - 1980) * 512 + month * 32 + day
  uint32_t mCrc32 = 0;
  uint32_t mCompressedSize = 0;
  uint32_t mUncompressedSize = 0;
  uint16_t mDiskNumberStart = 0;
  uint16_t mInternalAttributes = 0;
  uint32_t mExternalAttributes = 0;
  uint32_t mLocalHeaderOffset = 0;
  std::vector<uint8_t> mExtraField;
  std::vector<uint8_t> mName;
  std::vector<uint8_t> mComment;

  // Stores the name's bytes, setting flag bit 11 (UTF-8) unless the name is plain ASCII.
  void SetName(const TString& name);
  void SetComment(const TString& comment);
  // The stored bytes decoded by flag bit 11.
  TString Name() const;
  TString Comment() const;
};

// What callers learn about an entry.
struct TZipEntryInfo {
  bool mIsDirectory = false;
  int mYear = 0;
  int mMonth = 0;
  int mDay = 0;
  int mHour = 0;
  int mMinute = 0;
  int mSecond = 0;
  uint32_t mCompressedSize = 0;
  uint32_t mUncompressedSize = 0;
  TString mName;
  TString mComment;
  std::vector<uint8_t> mExtraField;
};

class TZipArchive {
public:
  enum EMode : int {
    kModeRead = 0,
    kModeCreate = 1,
  };

  // Results of CloseEntry.
  enum ECloseEntryResult : int {
    kCloseEntryNotReading = 0,
    kCloseEntryComplete = 1,
    kCloseEntryIncomplete = 255,
    kCloseEntryTargetFailed = -2,
  };

  static constexpr std::size_t kBufferSize = 16384;
  // The most stored data read straight into a caller's buffer at once.
  static constexpr std::size_t kDirectReadPiece = 262144;
  static constexpr std::size_t kTransferBlockSize = 65535;
  static constexpr std::size_t kMaximumEntryCount = 65535;

  // Nothing is opened yet.
  explicit TZipArchive(const TString& path);
  // Frees the streams and closes the file without writing anything: a written archive needs
  // Close first.
  ~TZipArchive();
  TZipArchive(const TZipArchive&) = delete;
  TZipArchive& operator=(const TZipArchive&) = delete;

  const TString& Path() const { return mFile.Path(); }
  bool IsOpen() const { return mFile.IsOpen(); }
  // Before Open: the archive is read from or written into `bytes` instead of the file
  // (TFile::SetMemory); the path only names it then.
  void SetMemory(std::vector<uint8_t>* bytes) { mFile.SetMemory(bytes); }
  // From the next Open on, the archive is these bytes, read in place (kModeRead only).
  void SetReadOnlyMemory(std::span<const uint8_t> bytes) { mFile.SetReadOnlyMemory(bytes); }
  // For an open archive read in place (SetReadOnlyMemory): the bytes of a stored (not
  // compressed) entry where they lie in the archive, their CRC checked ("CRC error!" throws as
  // a read to the end does). Empty for every other entry and archive, and for an entry whose
  // local header does not match its directory record: those are read with OpenEntry.
  std::span<const uint8_t> StoredEntryInPlace(int index);

  // kModeRead opens an existing archive and reads its central directory (errors there
  // throw); kModeCreate creates a new, empty archive, replacing an existing file. False when
  // already open or when the file cannot be opened.
  bool Open(EMode mode);
  // Completes an entry being written or closes one being read, writes the central directory
  // and the end record when the archive is new or got entries, flushes the file to disk and
  // closes it. Without `quiet` the first failure throws at once (the destructor closes the
  // file then); with it failures are swallowed, closing goes on, and the result is false
  // when anything failed, the file's own close included.
  bool Close(bool quiet = false);

  int EntryCount() const { return static_cast<int>(mEntries.size()); }
  // Index of the entry with exactly this name, or -1 (also when no archive is open).
  int FindEntry(const TString& name) const;
  int FindEntryNoCase(const TString& name) const;
  // An all-empty record for a bad index or a closed archive.
  TZipEntryInfo EntryInfo(int index) const;
  // A copy of the entry's record; false for a bad index.
  bool GetEntryRecord(TZipEntryRecord& record, int index) const;
  bool IsDirectoryEntry(int index) const;

  // ---- reading entries; one entry at a time
  // False for a bad index or when an entry is open; a damaged header throws.
  bool OpenEntry(int index);
  // Up to `length` bytes of the open entry's data; 0 at its end.
  std::size_t ReadEntry(void* buffer, std::size_t length);
  // kCloseEntryComplete when every byte was read (the CRC checked: "CRC error!" otherwise),
  // kCloseEntryIncomplete when not (no CRC check), kCloseEntryNotReading without an open
  // entry. With a target path, the extracted file must exist: kCloseEntryTargetFailed when it
  // does not, the entry staying open until AbortEntryRead or Close.
  ECloseEntryResult CloseEntry(const TString& targetPath);
  void AbortEntryRead();
  // Reads the whole entry and checks its CRC; throws on any failure.
  void TestEntry(int index);
  // Extracts into the folder, under the entry's whole name or only its last part. A missing
  // folder is made with its parents (false when that fails). True when the entry was
  // written whole with a correct CRC.
  bool ExtractEntry(int index, const TString& destinationFolder, bool keepInnerPath);

  // ---- writing entries
  // Adds a file (or a folder, as a directory entry) under the name, or under the source's
  // file name when the name is empty. Level 0 stores; 1 to 9 deflate (-1: zlib's default).
  // False when the source cannot be found or opened; nothing is left of the entry then.
  bool AddFile(const TString& sourcePath, const TString& entryName, int level);
  // Adds bytes as a file entry under the name, dated as SetEntryTimes says. False when no
  // archive is open or an entry is being read or written.
  bool AddBytes(const void* bytes, std::size_t count, const TString& entryName, int level);
  // The steps of AddFile. BeginEntry is false when no archive is open, an entry is being
  // read or written, or the source path is given and names nothing. With a source path the
  // entry's time is now (local time) or the fixed time, as SetEntryTimes says.
  bool BeginEntry(const TZipEntryRecord& record, int level, const TString& sourcePath);
  // Adds data to the entry being written (false when none is). A failure throws and takes
  // the entry out of the archive.
  bool WriteEntryData(const void* data, std::size_t count);
  bool EndEntry();
  // How entries added from source files from now on are dated (kNow until set).
  void SetEntryTimes(EZipEntryTimes times) { mEntryTimes = times; }

private:
  struct TStream;

  // A new entry's time: now (local time) or the fixed time, as SetEntryTimes says.
  void DateNewEntry(TZipEntryRecord& record) const;
  void ReadCentralDirectory();
  int64_t LocateEndRecord();
  void ReadDataBlock(uint32_t count);
  void WriteOutputBuffer();
  void WriteLocalHeader(const TZipEntryRecord& record, const std::vector<uint8_t>& extraField);
  void WriteCentralDirectory();
  void CompleteEntryWrite();
  // Takes the entry being written out of the archive again.
  void DropEntryBeingWritten();
  void EndStream();
  void ReadDataDescriptor(const TZipEntryRecord& record);
  void SeekOrThrow(int64_t position, const char16_t* failureText);
  void ExtractFileEntry(int index, const TString& targetPath);

  TFile mFile;
  // 0 idle, 1 an entry is being written, -1 one is being read.
  int mState = 0;

  // The end record and the entries.
  uint16_t mDiskNumber = 0;
  uint16_t mCentralDirectoryDisk = 0;
  uint16_t mEntriesOnDisk = 0;
  uint16_t mTotalEntries = 0;
  uint32_t mCentralDirectorySize = 0;
  uint32_t mCentralDirectoryOffset = 0;
  std::vector<uint8_t> mArchiveComment;
  int64_t mEndRecordPosition = 0;
  // Non-zero when bytes precede the archive (a self-extractor's stub, for example).
  int64_t mArchiveStart = 0;
  // Set while the directory on disk matches the entries: Close then writes nothing.
  bool mDirectoryRead = false;
  std::vector<TZipEntryRecord> mEntries;
  int mCurrentEntry = -1;
  std::vector<uint8_t> mLocalExtraField;
  EZipEntryTimes mEntryTimes = EZipEntryTimes::kNow;

  std::unique_ptr<TStream> mStream;
};

// True when the file begins with the local header signature 0x04034B50.
bool IsZipFile(const TString& path);
// True when the name ends with '/' or '\', else by the directory bit of the host system that
// made the entry (the high byte of `versionMadeBy`).
bool IsZipDirectoryEntry(uint16_t versionMadeBy, uint32_t externalAttributes, const TString& name);
// Throws "GZip error: %s" with the decimal code for every zlib result other than 0 (ok) and
// 2 (a dictionary is needed).
void CheckZlibResult(int code);
