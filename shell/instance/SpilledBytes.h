#pragma once

// TSpilledBytes: a copy of bytes that is read back rarely, kept in a file without a name in the
// instance's temporary folder instead of the process's memory. The instance's last state (what
// a failed save hands back to the host) is such a copy: as large as the instrument's data, and
// in memory it would cost as much again for as long as the instance lives. The file's pages sit
// in the system's file cache, which gives them up under pressure, and the file goes when the
// copy does (or the process ends). When no such file can be written (a full disk, a folder
// that cannot be made) the copy is held in memory, as before.
//
//   TSpilledBytes last;
//   last.Keep(bytes);                    // written out (or copied)
//   std::vector<uint8_t> back = last.Read();
//
// Not thread-safe: one owner's thread (the instance's GUI role).

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class TSpilledBytes {
public:
  TSpilledBytes() = default;
  ~TSpilledBytes();
  TSpilledBytes(const TSpilledBytes&) = delete;
  TSpilledBytes& operator=(const TSpilledBytes&) = delete;

  // Replaces the copy with these bytes.
  void Keep(std::span<const uint8_t> bytes);
  // The copy; empty when there is none (or, for a file, when it cannot be read back).
  std::vector<uint8_t> Read() const;
  void Clear();

  bool IsEmpty() const { return mSize == 0; }
  std::size_t Size() const { return mSize; }
  // Whether the copy is in a file rather than in memory.
  bool IsInFile() const { return mFile >= 0; }

private:
  // A file without a name in the temporary folder holding the bytes; -1 when none could be made
  // or written.
  static int WriteFile(std::span<const uint8_t> bytes);

  int mFile = -1;
  std::size_t mSize = 0;
  std::vector<uint8_t> mMemory;
};
