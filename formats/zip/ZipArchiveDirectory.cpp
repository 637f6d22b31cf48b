// The zip archive's central directory and end record, read and written, the entries' records
// and what callers learn of them.

#include "formats/zip/ZipArchive.h"
#include "formats/zip/ZipArchiveFields.h"

#include "base/text/NumberFormatting.h"
#include "base/text/TextOrdering.h"

#include <zlib.h>

#include <algorithm>

using namespace zip_fields;

namespace {

constexpr uint32_t kEndRecordSignature = 0x06054B50;

// The fixed parts, signature included: the last field of a central header starts at byte 42 and
// takes four bytes, that of the end record starts at byte 20 and takes two. The variable parts
// follow with lengths stored in these fields.
constexpr std::size_t kCentralHeaderSize = 46;
constexpr std::size_t kEndRecordSize = 22;
// The end record search: a comment of at most 65535 bytes plus the record itself, in blocks
// that overlap by three bytes so that a signature across a block border is still seen.
constexpr uint64_t kEndRecordSearchLength = 65535 + kEndRecordSize;
constexpr uint64_t kEndRecordSearchBlock = 32768;
constexpr uint64_t kEndRecordSearchOverlap = 3;

constexpr uint32_t kDosDirectoryBit = 0x10;
constexpr uint32_t kUnixDirectoryBit = 0x40000000;  // S_IFDIR in the high half

constexpr const char16_t* kEndRecordSeekText =
    u"Invalid position in zip central dir record (probably the file got corrupted)";
constexpr const char16_t* kEndRecordMissingText =
    u"Failed to locate zip central dir record (probably the file got corrupted)";
constexpr const char16_t* kEntryCountText = u"Invalid zip file entry count (probably the file got corrupted)";
constexpr const char16_t* kHeadersSeekText = u"Failed to locate zip headers (probably the file got corrupted)";
constexpr const char16_t* kHeadersReadText = u"Failed to read zip headers (probably the file got corrupted)";
constexpr const char16_t* kZlibErrorText = u"GZip error: %s";

TString DecodedBytes(const std::vector<uint8_t>& bytes, uint16_t flags) {
  TString text;
  text.AssignBytes(bytes.data(), static_cast<int>(bytes.size()),
                   (flags & kFlagUtf8) ? TString::kEncodingUtf8 : TString::kEncodingSystem);
  return text;
}

}  // namespace

// ---- entry records

void TZipEntryRecord::SetName(const TString& name) {
  // The bytes are UTF-8 whether or not the flag gets set, since plain ASCII text has the same
  // bytes in UTF-8. The flag is only ever set here, not cleared, because the comment shares it: a
  // non-ASCII comment may need it even when the name does not.
  mName = name.ToBytes(TString::kEncodingUtf8);
  if (!name.IsAscii()) {
    mFlags |= kFlagUtf8;
  }
}

void TZipEntryRecord::SetComment(const TString& comment) {
  mComment = comment.ToBytes(TString::kEncodingUtf8);
  if (!comment.IsAscii()) {
    mFlags |= kFlagUtf8;
  }
}

TString TZipEntryRecord::Name() const { return DecodedBytes(mName, mFlags); }
TString TZipEntryRecord::Comment() const { return DecodedBytes(mComment, mFlags); }

// ---- free functions

bool IsZipFile(const TString& path) {
  TFile file(path);
  if (!file.Open(TFile::kModeRead)) {
    return false;
  }
  uint8_t bytes[4];
  try {
    // A file of fewer than four bytes makes this read throw, which counts as "not a zip file" and
    // not as an error.
    file.ReadExactly(bytes, sizeof bytes);
  } catch (const TReadableException&) {
    return false;
  }
  // Only the first bytes count, so an archive without entries, which begins with its end record,
  // gives false, as does one with other bytes in front.
  return Get32(bytes) == kLocalHeaderSignature;
}

bool IsZipDirectoryEntry(uint16_t versionMadeBy, uint32_t externalAttributes, const TString& name) {
  if (name.EndsWithChar(u'/') || name.EndsWithChar(u'\\')) {
    return true;
  }
  // The high byte names the host whose attribute layout applies. Example: 0x0314 gives 3, so the
  // Unix bit is tested, and a folder's mode 0x41ED in the high half (0x41ED0000) has it set. The
  // default 20 of new records gives 0 and falls to the DOS bit.
  switch (versionMadeBy >> 8) {
    case 1: case 2: case 3: case 4: case 5: case 6:
    case 8: case 9: case 10:
    case 12: case 13:
    case 15: case 16: case 17: case 18: case 19:
    case 30:
      return (externalAttributes & kUnixDirectoryBit) != 0;
    default:
      return (externalAttributes & kDosDirectoryBit) != 0;
  }
}

void CheckZlibResult(int code) {
  // Z_STREAM_END (1) throws here as well, so a caller that expects the end of a stream has to
  // handle that result before calling.
  if (code != Z_OK && code != Z_NEED_DICT) {
    FailZipArchive(kZlibErrorText, IntToString(code));
  }
}

// ---- the central directory

int64_t TZipArchive::LocateEndRecord() {
  const uint64_t size = mFile.Size();
  // The subtraction cannot wrap below zero: for a file shorter than the search length the whole
  // file is searched.
  const uint64_t lowest = size - std::min(size, kEndRecordSearchLength);
  std::vector<uint8_t> block(kEndRecordSearchBlock);
  uint64_t blockEnd = size;
  // Walks from the end of the file towards its start. Example for 100000 bytes: lowest is 34443,
  // and the blocks are 67232 to 100000, 34467 to 67235 and 34443 to 34470. A signature starting at
  // 67231 is cut by the first block but lies whole in the second.
  while (blockEnd > lowest) {
    const uint64_t blockStart = blockEnd - lowest > kEndRecordSearchBlock ? blockEnd - kEndRecordSearchBlock : lowest;
    const std::size_t count = static_cast<std::size_t>(blockEnd - blockStart);
    if (!mFile.Seek(static_cast<int64_t>(blockStart))) {
      FailZipArchive(kEndRecordSeekText);
    }
    mFile.ReadExactly(block.data(), count);
    // Scans backwards, so the last signature in the file is the one returned. Four bytes must fit
    // behind i: with count 4 only i = 0 is tried, and with fewer the loop does not run, which ends
    // in the "Failed to locate" text for a tiny file.
    for (std::size_t i = count >= 4 ? count - 4 + 1 : 0; i-- > 0;) {
      if (Get32(&block[i]) == kEndRecordSignature) {
        return static_cast<int64_t>(blockStart + i);
      }
    }
    // Without this exit the overlap would put blockEnd above lowest again, and the loop would
    // never end when nothing is found.
    if (blockStart == lowest) {
      break;
    }
    blockEnd = blockStart + kEndRecordSearchOverlap;
  }
  FailZipArchive(kEndRecordMissingText);
}

void TZipArchive::ReadCentralDirectory() {
  mEndRecordPosition = LocateEndRecord();
  if (!mFile.Seek(mEndRecordPosition)) {
    FailZipArchive(kEndRecordSeekText);
  }
  uint8_t record[kEndRecordSize];
  mFile.ReadExactly(record, sizeof record);
  mDiskNumber = Get16(record + 4);
  mCentralDirectoryDisk = Get16(record + 6);
  mEntriesOnDisk = Get16(record + 8);
  mTotalEntries = Get16(record + 10);
  mCentralDirectorySize = Get32(record + 12);
  mCentralDirectoryOffset = Get32(record + 16);
  mArchiveComment.resize(Get16(record + 20));
  mFile.ReadExactly(mArchiveComment.data(), mArchiveComment.size());

  // The directory is taken to end where the end record begins, so whatever its size and offset do
  // not account for lies in front of the archive. Example: end record at 1600, size 100 and offset
  // 500 give a start of 1000, and the directory is then read from 1500.
  mArchiveStart = mEndRecordPosition - static_cast<int64_t>(mCentralDirectorySize) -
                  static_cast<int64_t>(mCentralDirectoryOffset);
  // An archive without entries has an empty directory; if just one of the two is zero, the end
  // record contradicts itself.
  if ((mCentralDirectorySize == 0) != (mTotalEntries == 0)) {
    FailZipArchive(kEntryCountText);
  }
  // Set before the headers are parsed, so it stays set if one of them throws below.
  mDirectoryRead = true;
  if (mCentralDirectorySize == 0) {
    return;
  }
  if (!mFile.Seek(mArchiveStart + mCentralDirectoryOffset)) {
    FailZipArchive(kHeadersSeekText);
  }
  mEntries.clear();
  mEntries.reserve(mTotalEntries);
  for (unsigned i = 0; i < mTotalEntries; ++i) {
    uint8_t header[kCentralHeaderSize];
    // The signature is checked before the rest is read, so a wrong count or offset is reported as
    // damaged headers at the first mismatch.
    mFile.ReadExactly(header, 4);
    if (Get32(header) != TZipEntryRecord::kSignature) {
      FailZipArchive(kHeadersReadText);
    }
    mFile.ReadExactly(header + 4, sizeof header - 4);
    TZipEntryRecord entry;
    entry.mVersionMadeBy = Get16(header + 4);
    entry.mVersionNeeded = Get16(header + 6);
    entry.mFlags = Get16(header + 8);
    entry.mMethod = Get16(header + 10);
    entry.mTime = Get16(header + 12);
    entry.mDate = Get16(header + 14);
    entry.mCrc32 = Get32(header + 16);
    entry.mCompressedSize = Get32(header + 20);
    entry.mUncompressedSize = Get32(header + 24);
    // The three lengths are stored together ahead of the data, so the vectors are sized here and
    // filled below in file order: name, extra field, comment. Each length has 16 bits, which
    // limits each part to 65535 bytes.
    entry.mName.resize(Get16(header + 28));
    entry.mExtraField.resize(Get16(header + 30));
    entry.mComment.resize(Get16(header + 32));
    entry.mDiskNumberStart = Get16(header + 34);
    entry.mInternalAttributes = Get16(header + 36);
    entry.mExternalAttributes = Get32(header + 38);
    entry.mLocalHeaderOffset = Get32(header + 42);
    mFile.ReadExactly(entry.mName.data(), entry.mName.size());
    mFile.ReadExactly(entry.mExtraField.data(), entry.mExtraField.size());
    mFile.ReadExactly(entry.mComment.data(), entry.mComment.size());
    // Control characters never reach a file name; '\' separators of old Windows tools
    // become '/'.
    for (uint8_t& byte : entry.mName) {
      // Working on undecoded bytes cannot split a UTF-8 character, since the bytes of its
      // multi-byte sequences are all 128 or more.
      if (byte >= 1 && byte <= 31) {
        byte = ' ';
      }
    }
    UseSlashSeparators(entry.mName);
    mEntries.push_back(std::move(entry));
  }
}

void TZipArchive::WriteCentralDirectory() {
  mFile.Flush();
  // The directory goes behind everything the file holds so far, so the data of the entries must be
  // complete before this is called.
  if (!mFile.Seek(static_cast<int64_t>(mFile.Size()))) {
    throw TReadableException(FileWriteFailedText());
  }
  mDiskNumber = 0;
  mCentralDirectoryDisk = 0;
  mEntriesOnDisk = 0;
  mTotalEntries = static_cast<uint16_t>(mEntries.size());
  mCentralDirectorySize = 0;
  // Stored relative to the archive's start, not the file's, so that ReadCentralDirectory computes
  // the same mArchiveStart again when bytes precede the archive.
  mCentralDirectoryOffset = static_cast<uint32_t>(mFile.Position() - mArchiveStart);
  std::vector<uint8_t> header;
  for (TZipEntryRecord& entry : mEntries) {
    UseSlashSeparators(entry.mName);
    // Cuts the buffer back to the fixed part, dropping the previous entry's name, extra field and
    // comment.
    header.resize(kCentralHeaderSize);
    // The Put calls move this pointer along, so their order is the file layout. It must not be
    // used after the inserts below, which may reallocate the vector.
    uint8_t* out = header.data();
    Put32(out, entry.mSignature);
    Put16(out, entry.mVersionMadeBy);
    Put16(out, entry.mVersionNeeded);
    Put16(out, entry.mFlags);
    Put16(out, entry.mMethod);
    Put16(out, entry.mTime);
    Put16(out, entry.mDate);
    Put32(out, entry.mCrc32);
    Put32(out, entry.mCompressedSize);
    Put32(out, entry.mUncompressedSize);
    Put16(out, static_cast<uint16_t>(entry.mName.size()));
    Put16(out, static_cast<uint16_t>(entry.mExtraField.size()));
    Put16(out, static_cast<uint16_t>(entry.mComment.size()));
    Put16(out, entry.mDiskNumberStart);
    Put16(out, entry.mInternalAttributes);
    Put32(out, entry.mExternalAttributes);
    Put32(out, entry.mLocalHeaderOffset);
    header.insert(header.end(), entry.mName.begin(), entry.mName.end());
    header.insert(header.end(), entry.mExtraField.begin(), entry.mExtraField.end());
    header.insert(header.end(), entry.mComment.begin(), entry.mComment.end());
    mFile.WriteExactly(header.data(), header.size());
    // Counts the variable parts too; the end record needs the full size, which is why it is
    // written after the loop.
    mCentralDirectorySize += static_cast<uint32_t>(header.size());
    ++mEntriesOnDisk;
  }
  uint8_t record[kEndRecordSize];
  uint8_t* out = record;
  Put32(out, kEndRecordSignature);
  Put16(out, mDiskNumber);
  Put16(out, mCentralDirectoryDisk);
  Put16(out, mEntriesOnDisk);
  Put16(out, mTotalEntries);
  Put32(out, mCentralDirectorySize);
  Put32(out, mCentralDirectoryOffset);
  Put16(out, static_cast<uint16_t>(mArchiveComment.size()));
  mFile.WriteExactly(record, sizeof record);
  mFile.WriteExactly(mArchiveComment.data(), mArchiveComment.size());
  // Reached only when every write went through; a throw above leaves the flag as it was.
  mDirectoryRead = true;
}

// ---- queries

int TZipArchive::FindEntry(const TString& name) const {
  if (!mFile.IsOpen()) {
    return -1;
  }
  // Names are decoded and compared in directory order, so the first of several entries with the
  // same name is found. Each call walks the list, which matters when looking up many names.
  for (std::size_t i = 0; i < mEntries.size(); ++i) {
    if (mEntries[i].Name() == name) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

int TZipArchive::FindEntryNoCase(const TString& name) const {
  if (!mFile.IsOpen()) {
    return -1;
  }
  for (std::size_t i = 0; i < mEntries.size(); ++i) {
    if (CompareStringsNoCase(mEntries[i].Name(), name) == 0) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

TZipEntryInfo TZipArchive::EntryInfo(int index) const {
  TZipEntryInfo info;
  if (!mFile.IsOpen() || index < 0 || index >= EntryCount()) {
    // The date fields are zero here, whereas a real entry has at least month 1 and day 1.
    return info;
  }
  const TZipEntryRecord& entry = mEntries[static_cast<std::size_t>(index)];
  info.mName = entry.Name();
  info.mComment = entry.Comment();
  info.mExtraField = entry.mExtraField;
  info.mIsDirectory = IsZipDirectoryEntry(entry.mVersionMadeBy, entry.mExternalAttributes, info.mName);
  info.mCompressedSize = entry.mCompressedSize;
  info.mUncompressedSize = entry.mUncompressedSize;
  const unsigned date = entry.mDate;
  const unsigned time = entry.mTime;
  // The packed fields can hold values no calendar or clock has, so each is brought into range.
  // Example: date 22817 is 44 * 512 + 9 * 32 + 1, which gives 2024-09-01; a date of 0 gives
  // 1980-01-01.
  info.mYear = std::min(1980 + static_cast<int>(date >> 9), 3000);
  info.mMonth = std::clamp(static_cast<int>((date >> 5) & 0xF), 1, 12);
  info.mDay = std::max(static_cast<int>(date & 0x1F), 1);
  info.mHour = std::min(static_cast<int>(time >> 11), 23);
  info.mMinute = std::min(static_cast<int>((time >> 5) & 0x3F), 59);
  // Seconds are stored halved, so odd ones are lost; the five bits reach 31, which would give 62
  // without the limit.
  info.mSecond = std::min(static_cast<int>(2 * (time & 0x1F)), 59);
  return info;
}

bool TZipArchive::GetEntryRecord(TZipEntryRecord& record, int index) const {
  // Unlike EntryInfo this does not ask whether the file is open. The caller's record is left
  // untouched for a bad index.
  if (index < 0 || index >= EntryCount()) {
    return false;
  }
  record = mEntries[static_cast<std::size_t>(index)];
  UseSlashSeparators(record.mName);
  return true;
}

bool TZipArchive::IsDirectoryEntry(int index) const {
  if (index < 0 || index >= EntryCount()) {
    return false;
  }
  const TZipEntryRecord& entry = mEntries[static_cast<std::size_t>(index)];
  return IsZipDirectoryEntry(entry.mVersionMadeBy, entry.mExternalAttributes, entry.Name());
}
