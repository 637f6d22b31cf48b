#include "base/files/File.h"

#include "base/core/LogEntry.h"
#include "base/files/Directory.h"
#include "base/files/FolderChanges.h"
#include "base/files/Path.h"
#include "base/platform/NativePath.h"
#include "base/text/Formatting.h"
#include "base/text/NumberFormatting.h"
#include "base/text/ReadableException.h"
#include "base/text/StringEncoding.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <type_traits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// "e": close-on-exec, so that child processes never inherit the program's files.
const char* OpenModeText(int mode) {
  switch (mode) {
    case TFile::kModeRead:
      return "rbe";
    case TFile::kModeWrite:
      return "wbe";
    case TFile::kModeUpdate:
      return "wb+e";
    case TFile::kModeAppend:
      return "abe";
    default:
      return nullptr;
  }
}

// The open(2) flags of an open mode; -1 for none.
int OpenModeFlags(int mode) {
  switch (mode) {
    case TFile::kModeRead:
      return O_RDONLY;
    case TFile::kModeWrite:
      return O_WRONLY | O_CREAT | O_TRUNC;
    case TFile::kModeUpdate:
      return O_RDWR | O_CREAT | O_TRUNC;
    case TFile::kModeAppend:
      return O_WRONLY | O_CREAT | O_APPEND;
    default:
      return -1;
  }
}

// A stream on the path when it names a regular file (links followed, unless the flags say
// otherwise). Opened without blocking and checked on the open descriptor before anything is
// read or written: a FIFO, a device or a socket named like a user's file would otherwise hold
// the opening thread for ever (a FIFO without a writer) or answer data of no file. Null with
// errno set when the system refuses, with `special` raised when the path is no regular file.
std::FILE* OpenRegularFile(const std::string& path, int openFlags, const char* modeText, bool& special) {
  special = false;
  const int descriptor = ::open(path.c_str(), openFlags | O_NONBLOCK | O_CLOEXEC, 0666);
  if (descriptor < 0) {
    // A FIFO opened for writing without a reader.
    special = errno == ENXIO;
    return nullptr;
  }
  struct stat status {};
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    special = !S_ISDIR(status.st_mode);
    ::close(descriptor);
    errno = EINVAL;
    return nullptr;
  }
  // Reads and writes of a regular file block as the stream expects.
  const int flags = ::fcntl(descriptor, F_GETFL);
  if (flags < 0 || ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    ::close(descriptor);
    return nullptr;
  }
  std::FILE* stream = ::fdopen(descriptor, modeText);
  if (!stream) {
    ::close(descriptor);
  }
  return stream;
}

template <class T>
T ByteReversed(T value) {
  static_assert(std::is_trivially_copyable_v<T>);
  uint8_t bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  std::reverse(bytes, bytes + sizeof(T));
  std::memcpy(&value, bytes, sizeof(T));
  return value;
}

// "%d" of a log template filled with a number, after the "%s" markers took the strings.
TString WithNumber(TString text, int number) {
  text.ReplaceFirst(TString(u"%d"), IntToString(number));
  return text;
}

void LogSizeQueryFailure(const char* category, const TString& path, int error) {
  WriteLogEntry(
      TString(category),
      WithNumber(FormatWithArguments(
                     TString(u"Fseek of file '%s' failed, while querying filesize with error: %d"), path),
                 error));
}

// The byte-order mark at the start of a text file: recognised only when at least one byte
// follows it. Sets the encoding name and answers the mark's length (0 for none).
int DetectByteOrderMark(const uint8_t* bytes, std::size_t count, TString& encoding) {
  auto startsWith = [&](std::initializer_list<uint8_t> mark) {
    return count > mark.size() && std::equal(mark.begin(), mark.end(), bytes);
  };
  if (startsWith({0xEF, 0xBB, 0xBF})) {
    encoding = u"UTF-8";
    return 3;
  }
  if (startsWith({0x00, 0x00, 0xFE, 0xFF})) {
    encoding = u"UTF-32BE";
    return 4;
  }
  if (startsWith({0xFF, 0xFE, 0x00, 0x00})) {
    encoding = u"UTF-32LE";
    return 4;
  }
  if (startsWith({0xFE, 0xFF})) {
    encoding = u"UTF-16BE";
    return 2;
  }
  if (startsWith({0xFF, 0xFE})) {
    encoding = u"UTF-16LE";
    return 2;
  }
  return 0;
}

// "auto" without a mark: UTF-8 when the first byte above 127 leads a UTF-8 sequence
// (110xxxxx up to 1111110x), else the system code page (the empty name). Only that first
// high byte is looked at.
TString DetectEncoding(const uint8_t* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const uint8_t byte = bytes[i];
    if (byte & 0x80) {
      return (byte >= 0xC0 && byte <= 0xFD) ? TString(u"UTF-8") : TString();
    }
  }
  return TString();
}

// A string's bytes in the named set; the system code page for the empty name.
std::vector<uint8_t> EncodedBytes(const TString& text, const TString& encoding) {
  return encoding.IsEmpty() ? text.ToBytes(TString::kEncodingSystem) : text.ToEncodedBytes(encoding);
}

// A stream over a byte vector (fopencookie): the vector is the file's content, the cookie
// keeps the position. Over read-only bytes the vector is null and the cookie holds the bytes.
struct TMemoryFileCookie {
  std::vector<uint8_t>* mBytes;
  std::size_t mPosition;
  std::span<const uint8_t> mReadOnly;

  const uint8_t* Data() const { return mBytes ? mBytes->data() : mReadOnly.data(); }
  std::size_t Size() const { return mBytes ? mBytes->size() : mReadOnly.size(); }
};

ssize_t MemoryFileRead(void* cookie, char* buffer, size_t size) {
  auto& file = *static_cast<TMemoryFileCookie*>(cookie);
  const std::size_t available = file.mPosition < file.Size() ? file.Size() - file.mPosition : 0;
  const std::size_t count = std::min(size, available);
  // An empty vector may have no storage at all: nothing to copy then.
  if (count > 0) {
    std::memcpy(buffer, file.Data() + file.mPosition, count);
  }
  file.mPosition += count;
  return static_cast<ssize_t>(count);
}

ssize_t MemoryFileWrite(void* cookie, const char* buffer, size_t size) {
  auto& file = *static_cast<TMemoryFileCookie*>(cookie);
  if (!file.mBytes) {
    errno = EBADF;
    return -1;
  }
  try {
    if (file.mBytes->size() < file.mPosition + size) {
      file.mBytes->resize(file.mPosition + size);
    }
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;
    return -1;
  }
  std::memcpy(file.mBytes->data() + file.mPosition, buffer, size);
  file.mPosition += size;
  return static_cast<ssize_t>(size);
}

int MemoryFileSeek(void* cookie, off64_t* offset, int whence) {
  auto& file = *static_cast<TMemoryFileCookie*>(cookie);
  const off64_t base = whence == SEEK_SET   ? 0
                       : whence == SEEK_CUR ? static_cast<off64_t>(file.mPosition)
                                            : static_cast<off64_t>(file.Size());
  if (*offset < -base) {
    errno = EINVAL;
    return -1;
  }
  file.mPosition = static_cast<std::size_t>(base + *offset);
  *offset = static_cast<off64_t>(file.mPosition);
  return 0;
}

int MemoryFileClose(void* cookie) {
  delete static_cast<TMemoryFileCookie*>(cookie);
  return 0;
}

std::FILE* OpenMemoryCookie(TMemoryFileCookie* cookie, const char* modeText) {
  std::FILE* stream =
      ::fopencookie(cookie, modeText, {&MemoryFileRead, &MemoryFileWrite, &MemoryFileSeek, &MemoryFileClose});
  if (!stream) {
    delete cookie;
  }
  return stream;
}

std::FILE* OpenMemoryFile(std::vector<uint8_t>& bytes, int mode, const char* modeText) {
  if (mode == TFile::kModeWrite || mode == TFile::kModeUpdate) {
    bytes.clear();
  }
  return OpenMemoryCookie(new TMemoryFileCookie{&bytes, mode == TFile::kModeAppend ? bytes.size() : 0, {}}, modeText);
}

std::FILE* OpenReadOnlyMemoryFile(std::span<const uint8_t> bytes, int mode, const char* modeText) {
  if (mode != TFile::kModeRead) {
    return nullptr;
  }
  return OpenMemoryCookie(new TMemoryFileCookie{nullptr, 0, bytes}, modeText);
}

}  // namespace

TString UnexpectedEndOfFileText() { return ExpandProductPlaceholders(TString(u"Unexpected end of file!")); }

TString FileWriteFailedText() {
  return ExpandProductPlaceholders(
      TString(u"File I/O error: Please make sure that there is enough space available on the device!"));
}

TString FileFlushFailedText() {
  return ExpandProductPlaceholders(TString(u"Failed to flush the file to disk. Probably the disk is full."));
}

bool FileExists(const TString& path) { return TFile(path).Exists(); }

bool IsSpecialFile(const TString& path) {
  struct stat status {};
  return !path.IsEmpty() && ::stat(NativePath(LongPathForm(path)).c_str(), &status) == 0 && !S_ISREG(status.st_mode) &&
         !S_ISDIR(status.st_mode);
}

TString NoRegularFileText(const TString& path) {
  return FormatWithString(TString(u"'%s' is no regular file (a pipe, a device or a socket) and is not opened."), path);
}

TFile::TFile(const TString& path) { SetPath(path); }

TFile::~TFile() { Close(); }

void TFile::SetPath(const TString& path) {
  const TString normalised = TDirectory(path).Path();
  // The root "/" stays as it is: cutting its separator would leave no path at all.
  mPath = normalised.Length() > 1 ? normalised.SubString(0, normalised.Length() - 1) : normalised;
}

bool TFile::Open(int mode) {
  if (mPath.IsEmpty() && !IsInMemory()) {
    return false;
  }
  Close();
  mMode = mode;
  const char* modeText = OpenModeText(mode);
  if (!modeText) {
    return false;
  }
  if (mMemory) {
    mStream = OpenMemoryFile(*mMemory, mode, modeText);
    return mStream != nullptr;
  }
  if (mInReadOnlyMemory) {
    mStream = OpenReadOnlyMemoryFile(mReadOnlyMemory, mode, modeText);
    return mStream != nullptr;
  }
  bool special = false;
  mStream = OpenRegularFile(NativePath(LongPathForm(mPath)), OpenModeFlags(mode), modeText, special);
  if (special) {
    WriteLogEntry(TString("File"), NoRegularFileText(mPath));
  }
  return mStream != nullptr;
}

bool TFile::CreateNew() {
  if (IsInMemory()) {
    return Open(kModeWrite);
  }
  if (mPath.IsEmpty()) {
    return false;
  }
  Close();
  mMode = kModeWrite;
  bool special = false;
  mStream = OpenRegularFile(NativePath(LongPathForm(mPath)), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW,
                            OpenModeText(kModeWrite), special);
  return mStream != nullptr;
}

int TFile::Close() {
  if (!mStream) {
    return 0;
  }
  if (!IsInMemory() && (mMode == kModeWrite || mMode == kModeUpdate || mMode == kModeAppend)) {
    NotifyFolderChanged(ExtractDirectory(mPath));
  }
  const int result = std::fclose(mStream);
  mStream = nullptr;
  return result;
}

bool TFile::Exists() const {
  if (IsInMemory()) {
    return true;
  }
  if (mPath.IsEmpty()) {
    return false;
  }
  struct stat status;
  return ::stat(NativePath(LongPathForm(mPath)).c_str(), &status) == 0 && !S_ISDIR(status.st_mode);
}

bool TFile::Delete() {
  // unlink, not remove: remove would also take an empty folder of that name.
  if (IsInMemory() || mPath.IsEmpty() || ::unlink(NativePath(LongPathForm(mPath)).c_str()) != 0) {
    return false;
  }
  NotifyFolderChanged(ExtractDirectory(mPath));
  return true;
}

int64_t TFile::ModificationTime() const {
  struct stat status;
  if (mPath.IsEmpty() || ::stat(NativePath(LongPathForm(mPath)).c_str(), &status) != 0) {
    return 0;
  }
  return static_cast<int64_t>(status.st_mtime);
}

uint64_t TFile::Size() {
  if (mStream && mMode == kModeRead) {
    // A stream that only reads sees the file as it is on disk: its status gives the size
    // without a seek, which would drop what the stream has buffered.
    struct stat status {};
    if (::fstat(::fileno(mStream), &status) == 0 && S_ISREG(status.st_mode)) {
      return static_cast<uint64_t>(status.st_size);
    }
  }
  if (mStream) {
    const off_t position = ::ftello(mStream);
    if (position < 0 || ::fseeko(mStream, 0, SEEK_END) != 0) {
      LogSizeQueryFailure("File", mPath, LastSystemError());
      return 0;
    }
    const off_t size = ::ftello(mStream);
    if (size < 0 || ::fseeko(mStream, position, SEEK_SET) != 0) {
      LogSizeQueryFailure("System", mPath, LastSystemError());
      return 0;
    }
    return static_cast<uint64_t>(size);
  }
  TFile other(mPath);
  if (!other.Open(kModeRead)) {
    return 0;
  }
  if (::fseeko(other.mStream, 0, SEEK_END) != 0) {
    LogSizeQueryFailure("System", mPath, LastSystemError());
    return 0;
  }
  const off_t size = ::ftello(other.mStream);
  return size < 0 ? 0 : static_cast<uint64_t>(size);
}

int64_t TFile::Position() {
  if (!mStream) {
    return 0;
  }
  const off_t position = ::ftello(mStream);
  return position < 0 ? 0 : static_cast<int64_t>(position);
}

bool TFile::Skip(int64_t count) {
  if (!mStream) {
    return false;
  }
  const off_t position = ::ftello(mStream);
  return position >= 0 && ::fseeko(mStream, position + static_cast<off_t>(count), SEEK_SET) == 0;
}

bool TFile::Seek(int64_t position) {
  return mStream && position >= 0 && ::fseeko(mStream, static_cast<off_t>(position), SEEK_SET) == 0;
}

bool TFile::Truncate(uint64_t size) {
  if (!mStream || std::fflush(mStream) != 0) {
    return false;
  }
  if (mMemory) {
    mMemory->resize(std::min<std::size_t>(mMemory->size(), static_cast<std::size_t>(size)));
    return true;
  }
  if (mInReadOnlyMemory) {
    return false;
  }
  return ::ftruncate(::fileno(mStream), static_cast<off_t>(size)) == 0;
}

void TFile::Flush() {
  if (mStream && std::fflush(mStream) != 0) {
    throw TReadableException(FileFlushFailedText());
  }
}

void TFile::FlushToDisk() {
  if (!mStream) {
    return;
  }
  Flush();
  if (IsInMemory()) {
    return;
  }
  if (::fsync(::fileno(mStream)) != 0) {
    const int error = LastSystemError();
    WriteLogEntry(
        TString(u"System"),
        WithNumber(FormatWithArguments(TString(u"Failed to flush file '%s', error: %d"), mPath), error));
  }
}

// ---- binary transfers

void TFile::Read(void* buffer, std::size_t count) {
  if (count == 0) {
    return;
  }
  if (!mStream || std::fread(buffer, 1, count, mStream) != count) {
    throw TReadableException(UnexpectedEndOfFileText());
  }
}

void TFile::Write(const void* buffer, std::size_t count) {
  if (count == 0) {
    return;
  }
  if (!mStream || std::fwrite(buffer, 1, count, mStream) != count) {
    throw TReadableException(FileWriteFailedText());
  }
}

template <class T>
void TFile::ReadValue(T& value) {
  Read(&value, sizeof(T));
  if (SwapsBytes()) {
    value = ByteReversed(value);
  }
}

template <class T>
void TFile::WriteValue(T value) {
  if (SwapsBytes()) {
    value = ByteReversed(value);
  }
  Write(&value, sizeof(T));
}

template <class T>
void TFile::ReadArray(T* values, std::size_t count) {
  Read(values, count * sizeof(T));
  if (SwapsBytes()) {
    std::transform(values, values + count, values, [](T value) { return ByteReversed(value); });
  }
}

// The native order writes the caller's array in one call; the other order writes a reversed
// copy, so the caller's data never changes.
template <class T>
void TFile::WriteArray(const T* values, std::size_t count) {
  if (!SwapsBytes()) {
    Write(values, count * sizeof(T));
    return;
  }
  std::vector<T> reversed(values, values + count);
  std::transform(reversed.begin(), reversed.end(), reversed.begin(),
                 [](T value) { return ByteReversed(value); });
  Write(reversed.data(), count * sizeof(T));
}

void TFile::ReadExactly(void* buffer, std::size_t count) { Read(buffer, count); }
void TFile::ReadByte(uint8_t& value) { Read(&value, 1); }
void TFile::ReadInt16(int16_t& value) { ReadValue(value); }
void TFile::ReadUInt16(uint16_t& value) { ReadValue(value); }
void TFile::ReadInt32(int32_t& value) { ReadValue(value); }
void TFile::ReadUInt32(uint32_t& value) { ReadValue(value); }
void TFile::ReadFloat(float& value) { ReadValue(value); }
void TFile::ReadInt16Array(int16_t* values, std::size_t count) { ReadArray(values, count); }
void TFile::ReadInt32Array(int32_t* values, std::size_t count) { ReadArray(values, count); }
void TFile::ReadInt64Array(int64_t* values, std::size_t count) { ReadArray(values, count); }

void TFile::ReadInt24Array(uint8_t* bytes, std::size_t count) {
  Read(bytes, count * 3);
  if (SwapsBytes()) {
    for (std::size_t i = 0; i < count; ++i) {
      std::swap(bytes[3 * i], bytes[3 * i + 2]);
    }
  }
}

void TFile::WriteExactly(const void* buffer, std::size_t count) { Write(buffer, count); }
void TFile::WriteByte(uint8_t value) { Write(&value, 1); }
void TFile::WriteInt16(int16_t value) { WriteValue(value); }
void TFile::WriteInt32(int32_t value) { WriteValue(value); }
void TFile::WriteInt16Array(const int16_t* values, std::size_t count) { WriteArray(values, count); }
void TFile::WriteInt32Array(const int32_t* values, std::size_t count) { WriteArray(values, count); }
void TFile::WriteInt64Array(const int64_t* values, std::size_t count) { WriteArray(values, count); }

void TFile::WriteInt24Array(const uint8_t* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    uint8_t value[3] = {bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]};
    if (SwapsBytes()) {
      std::swap(value[0], value[2]);
    }
    Write(value, 3);
  }
}

void TFile::ReadBlock(std::vector<uint8_t>& bytes) {
  int32_t count = 0;
  ReadInt32(count);
  // A damaged count must not size the buffer: it can never be more than the file still holds.
  const int64_t position = Position();
  const uint64_t size = Size();
  if (count < 0 || static_cast<uint64_t>(position) > size ||
      static_cast<uint64_t>(count) > size - static_cast<uint64_t>(position)) {
    throw TReadableException(UnexpectedEndOfFileText());
  }
  bytes.resize(static_cast<std::size_t>(count));
  Read(bytes.data(), bytes.size());
}

void TFile::WriteBlock(const void* bytes, std::size_t count) {
  if (count > static_cast<std::size_t>(INT32_MAX)) {
    throw TReadableException(FileWriteFailedText());
  }
  WriteInt32(static_cast<int32_t>(count));
  Write(bytes, count);
}

void TFile::ReadText(TString& text, TString::TEncoding encoding) {
  std::vector<uint8_t> bytes;
  ReadBlock(bytes);
  text.AssignBytes(bytes.data(), static_cast<int>(bytes.size()), encoding);
}

void TFile::WriteUtf8String(const TString& text) { WriteBlock(text.ToBytes(TString::kEncodingUtf8)); }

// ---- text files

void TFile::ReadLines(TStringDeque& lines, const TString& encoding) {
  lines.clear();
  // Text files are read whole, with 32-bit counts: a larger file cannot be one.
  const uint64_t size = Size();
  if (size > static_cast<uint64_t>(INT32_MAX)) {
    throw TReadableException(UnexpectedEndOfFileText());
  }
  std::vector<uint8_t> bytes(static_cast<std::size_t>(size));
  Read(bytes.data(), bytes.size());

  TString name = encoding;
  const int markLength = DetectByteOrderMark(bytes.data(), bytes.size(), name);
  if (markLength == 0 && name == u"auto") {
    name = DetectEncoding(bytes.data(), bytes.size());
  }
  // The system code page and UTF-8 decode lines directly; every other set is converted to
  // UTF-8 first.
  TString::TEncoding lineEncoding = TString::kEncodingUtf8;
  std::size_t begin = static_cast<std::size_t>(markLength);
  if (name.IsEmpty()) {
    lineEncoding = TString::kEncodingSystem;
  } else if (!(name == u"UTF-8")) {
    bytes = ConvertCharsetToUtf8(bytes.data() + begin, bytes.size() - begin, name);
    begin = 0;
  }

  const std::size_t end = bytes.size();
  auto addLine = [&](std::size_t from, std::size_t to) {
    TString line;
    line.AssignBytes(bytes.data() + from, static_cast<int>(to - from), lineEncoding);
    lines.push_back(std::move(line));
  };
  std::size_t lineStart = begin;
  for (std::size_t i = begin; i < end; ++i) {
    if (bytes[i] == '\r' || bytes[i] == '\n') {
      addLine(lineStart, i);
      if (bytes[i] == '\r' && i + 1 < end && bytes[i + 1] == '\n') {
        ++i;
      }
      lineStart = i + 1;
    }
  }
  if (lineStart < end) {
    addLine(lineStart, end);
  }
}

void TFile::WriteLines(const TStringDeque& lines, const TString& encoding, const TString& lineEnd) {
  // The line end is 7-bit text, written in the file's set like the lines, so that a UTF-16
  // or UTF-32 file gets line ends that read back as such.
  const std::vector<uint8_t> asciiBytes = lineEnd.ToBytes(TString::kEncodingAscii);
  TString asciiLineEnd;
  asciiLineEnd.AssignBytes(asciiBytes.data(), static_cast<int>(asciiBytes.size()), TString::kEncodingAscii);
  const std::vector<uint8_t> lineEndBytes = EncodedBytes(asciiLineEnd, encoding);
  for (const TString& line : lines) {
    const std::vector<uint8_t> bytes = EncodedBytes(line, encoding);
    Write(bytes.data(), bytes.size());
    Write(lineEndBytes.data(), lineEndBytes.size());
  }
}
