#pragma once

// TCodecFileSource: the file under the callbacks of a decoding or encoding library (libFLAC,
// vorbisfile, FFmpeg). Those libraries are C code: nothing may be thrown through them, and
// their read callbacks ask for "up to" a byte count and expect the rest of the file at its
// end. So this never throws: reads answer what they got (0 at the end or on a failure),
// writes and seeks answer whether they worked, and every operation fails once the source is
// detached (its audio file was closed while a stream still holds the codec).
//
// The size is taken once when a file opened for reading is attached: those files do not
// change under us, and the reads are bounded by it so that the end of the file is reached
// without a failing read. 64-bit offsets throughout: files of 2 GiB and more are reachable.
//
// Belongs to the one thread that drives its codec, like the file.

#include <cstddef>
#include <cstdint>

class TFile;

class TCodecFileSource {
public:
  TCodecFileSource() = default;
  explicit TCodecFileSource(TFile& file) { Attach(file); }

  void Attach(TFile& file);
  void Detach() { mFile = nullptr; }
  // True while attached to an open file.
  bool IsOpen() const;

  // Up to `count` bytes; 0 at the end of the file, on a failure or while detached.
  std::size_t Read(void* buffer, std::size_t count);
  // All of the bytes or false.
  bool Write(const void* buffer, std::size_t count);
  bool Seek(int64_t position);
  // -1 while detached.
  int64_t Position() const;
  // The size taken when the file was attached, or its current size when it is being written;
  // -1 while detached.
  int64_t Size() const;

  // The same with the unsigned offsets of the libraries' callbacks: false while detached, on
  // a failure, or for an offset beyond what a file offset can hold.
  bool SeekUnsigned(uint64_t position);
  bool PositionUnsigned(uint64_t& position) const;
  bool SizeUnsigned(uint64_t& size) const;

private:
  TFile* mFile = nullptr;
  int64_t mReadSize = 0;
};
