#pragma once

// TFile: the one class through which the system reads and writes files.
//
// A path, an open C-library stream, an open mode and a byte order. Binary readers and
// writers read field after field without checking each result: every read that gets fewer
// bytes than asked throws TReadableException "Unexpected end of file!", every write that puts
// fewer throws "File I/O error: Please make sure that there is enough space available on the
// device!". After an exception the file stays open; its owner (the destructor) closes it.
//
// Multi-byte values are in the machine's order (little-endian) while the byte order is
// kNativeByteOrder; any other value (callers use kBigEndianByteOrder) reverses every
// multi-byte value on reading and writing. Writes never change the caller's data.
//
// Files are opened close-on-exec and shared with other readers and writers. Only regular files
// open (links are followed): a FIFO, a device or a socket is refused without blocking, before
// anything is read or written, and the refusal logged with NoRegularFileText. A TFile belongs
// to one thread at a time; nothing in it is locked.

#include "base/text/String.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

// Where a file's bytes are when they are not on disk (TFile::SetMemory, SetReadOnlyMemory): a
// vector the file reads and writes, or bytes it only reads. Neither: on disk.
struct TFileMemory {
  std::vector<uint8_t>* mBytes = nullptr;
  std::span<const uint8_t> mReadOnly;
  bool mIsReadOnly = false;
};

class TFile {
public:
  // Open modes.
  static constexpr int kModeRead = 0;    // "rb"
  static constexpr int kModeWrite = 1;   // "wb": creates or truncates
  static constexpr int kModeUpdate = 2;  // "wb+": creates or truncates, and reads back
  static constexpr int kModeAppend = 3;  // "ab"

  static constexpr int kNativeByteOrder = 1;
  static constexpr int kBigEndianByteOrder = 0;

  // A closed file for the path (normalised), mode kModeUpdate, native byte order.
  explicit TFile(const TString& path);
  ~TFile();
  TFile(const TFile&) = delete;
  TFile& operator=(const TFile&) = delete;

  // Normalises like TDirectory::SetPath, without the trailing separator.
  void SetPath(const TString& path);
  const TString& Path() const { return mPath; }

  // False for an empty path or a mode outside 0..3, for a path that names no regular file, or
  // when the system refuses. An open file is closed first.
  bool Open(int mode);
  // Creates the file and opens it for writing (as kModeWrite): false when anything exists at
  // the path, a link included, which is not followed, or when the system refuses. In memory,
  // Open(kModeWrite).
  bool CreateNew();
  // From the next Open on, the file lives in `bytes` instead of on disk (null: on disk again
  // at the path): kModeWrite and kModeUpdate empty the vector, kModeRead reads it, kModeAppend
  // adds to it; the stream reads, writes, seeks and truncates as a file's does, and nothing
  // reaches the file system or is announced. The vector outlives the open stream. What is
  // written is in the vector once the file is flushed or closed.
  void SetMemory(std::vector<uint8_t>* bytes) {
    mMemory = bytes;
    mReadOnlyMemory = {};
    mInReadOnlyMemory = false;
  }
  // From the next Open on, the file is these bytes, for reading only (kModeRead; the other
  // modes fail): nothing is copied, and the bytes outlive the open stream.
  void SetReadOnlyMemory(std::span<const uint8_t> bytes) {
    mMemory = nullptr;
    mReadOnlyMemory = bytes;
    mInReadOnlyMemory = true;
  }
  bool IsInMemory() const { return mMemory != nullptr || mInReadOnlyMemory; }
  void SetMemory(const TFileMemory& memory) {
    if (memory.mIsReadOnly) {
      SetReadOnlyMemory(memory.mReadOnly);
    } else {
      SetMemory(memory.mBytes);
    }
  }
  // The read-only bytes given (empty without).
  std::span<const uint8_t> ReadOnlyMemory() const { return mReadOnlyMemory; }
  // The C library's close result; 0 when the file was not open. Closing a file opened for
  // writing, updating or appending announces its folder as changed.
  int Close();
  bool IsOpen() const { return mStream != nullptr; }
  int Mode() const { return mMode; }
  int ByteOrder() const { return mByteOrder; }
  void SetByteOrder(int byteOrder) { mByteOrder = byteOrder; }

  // True when something that is not a folder exists at the path (always for a file in memory).
  bool Exists() const;
  // Deletes the file (never a folder) and announces its folder. The caller closes it first.
  // False for a file in memory.
  bool Delete();
  // Seconds since 1970-01-01 UTC of the last write; 0 when unknown.
  int64_t ModificationTime() const;
  // The byte count; 0 when unknown (a failed seek is logged). An open file keeps its position.
  uint64_t Size();
  // The current position (0 while closed).
  int64_t Position();
  // Moves the position by `count` bytes; true when the seek succeeded.
  bool Skip(int64_t count);
  // Moves to an absolute byte position; true when the seek succeeded.
  bool Seek(int64_t position);
  // Flushes what is buffered and cuts the file to `size` bytes (the position stays where it
  // was); false when the file is not open or the system refuses.
  bool Truncate(uint64_t size);
  // Throw "Failed to flush the file to disk. Probably the disk is full." when the stream
  // cannot be flushed. FlushToDisk also commits the system's buffers; a failed commit is only
  // logged.
  void Flush();
  void FlushToDisk();

  // ---- binary reading; each throws on a short read
  void ReadExactly(void* buffer, std::size_t count);
  void ReadByte(uint8_t& value);
  void ReadInt16(int16_t& value);
  void ReadUInt16(uint16_t& value);
  void ReadInt32(int32_t& value);
  void ReadUInt32(uint32_t& value);
  void ReadFloat(float& value);
  void ReadInt16Array(int16_t* values, std::size_t count);
  // count values of 3 bytes; in the non-native order the first and third byte of each are
  // exchanged.
  void ReadInt24Array(uint8_t* bytes, std::size_t count);
  void ReadInt32Array(int32_t* values, std::size_t count);
  void ReadInt64Array(int64_t* values, std::size_t count);

  // ---- binary writing; each throws on a short write
  void WriteExactly(const void* buffer, std::size_t count);
  void WriteByte(uint8_t value);
  void WriteInt16(int16_t value);
  void WriteInt32(int32_t value);
  void WriteInt16Array(const int16_t* values, std::size_t count);
  void WriteInt24Array(const uint8_t* bytes, std::size_t count);
  void WriteInt32Array(const int32_t* values, std::size_t count);
  void WriteInt64Array(const int64_t* values, std::size_t count);

  // ---- blocks: a signed 32-bit byte count (in the file's byte order), then the bytes
  // A count that is negative or larger than what the file still holds throws "Unexpected end
  // of file!" before anything is allocated.
  void ReadBlock(std::vector<uint8_t>& bytes);
  void WriteBlock(const void* bytes, std::size_t count);
  void WriteBlock(const std::vector<uint8_t>& bytes) { WriteBlock(bytes.data(), bytes.size()); }
  // A block decoded in the given 8-bit encoding.
  void ReadText(TString& text, TString::TEncoding encoding);
  // The string's UTF-8 bytes, without terminator, as a block.
  void WriteUtf8String(const TString& text);

  // ---- text files
  // Reads the whole file from the current position (callers call it right after opening
  // for reading) and replaces the list by its lines. The encoding is a character-set name
  // ("UTF-8", "UTF-16LE", "ISO-8859-1", ...), "auto" (UTF-8 when the first byte above 127
  // leads a UTF-8 sequence, else the system code page) or empty (the system code page). A
  // byte-order mark followed by at least one byte wins over the name. CR, LF and CR LF end
  // lines; a break at the very end adds no empty line. An unknown name throws the
  // converter's TReadableException.
  void ReadLines(TStringDeque& lines, const TString& encoding);
  // Writes every line followed by the line end, both in the named character set (empty: the
  // system code page); no byte-order mark. Characters above 126 in the line end become '?'.
  void WriteLines(const TStringDeque& lines, const TString& encoding, const TString& lineEnd);

private:
  void Read(void* buffer, std::size_t count);
  void Write(const void* buffer, std::size_t count);
  bool SwapsBytes() const { return mByteOrder != kNativeByteOrder; }
  template <class T>
  void ReadValue(T& value);
  template <class T>
  void WriteValue(T value);
  template <class T>
  void ReadArray(T* values, std::size_t count);
  template <class T>
  void WriteArray(const T* values, std::size_t count);

  std::FILE* mStream = nullptr;
  std::vector<uint8_t>* mMemory = nullptr;
  std::span<const uint8_t> mReadOnlyMemory;
  bool mInReadOnlyMemory = false;
  TString mPath;
  int32_t mMode = kModeUpdate;
  int32_t mByteOrder = kNativeByteOrder;
};

// Sets a file's byte order for the scope and restores the old one on every exit.
class TFileByteOrderScope {
public:
  TFileByteOrderScope(TFile& file, int byteOrder) : mFile(file), mPreviousByteOrder(file.ByteOrder()) {
    file.SetByteOrder(byteOrder);
  }
  ~TFileByteOrderScope() { mFile.SetByteOrder(mPreviousByteOrder); }
  TFileByteOrderScope(const TFileByteOrderScope&) = delete;
  TFileByteOrderScope& operator=(const TFileByteOrderScope&) = delete;

private:
  TFile& mFile;
  int mPreviousByteOrder;
};

// TFile::Exists of a file for the path.
bool FileExists(const TString& path);

// True when the path names something that is neither a regular file nor a folder (a FIFO, a
// device, a socket; links followed): what no reader of the user's files opens.
bool IsSpecialFile(const TString& path);
// The readable refusal of such a path: "'<path>' is no regular file (a pipe, a device or a
// socket) and is not opened."
TString NoRegularFileText(const TString& path);

// The readable texts of the file stream's failures (placeholders expanded).
TString UnexpectedEndOfFileText();
TString FileWriteFailedText();
TString FileFlushFailedText();
