/*
 * Wraps a file's calls so that its readable exceptions become plain results for a codec library.
 * Attach fixes the size that bounds reads, and each operation first checks that an open file is
 * attached. The unsigned variants build on the signed ones and turn -1 into false.
 */
#include "formats/audio/CodecFileSource.h"

#include "base/files/File.h"
#include "base/text/ReadableException.h"

#include <algorithm>
#include <limits>

namespace {

// A position or size as the libraries take it; false for the negative answer of a failure.
bool TakeUnsigned(int64_t value, uint64_t& result) {
  if (value < 0) {
    return false;
  }
  result = static_cast<uint64_t>(value);
  return true;
}

}  // namespace

// Keeps only a pointer, so the file must outlive the attachment. A file opened after this call
// keeps a read size of 0 until it is attached again.
void TCodecFileSource::Attach(TFile& file) {
  mFile = &file;
  mReadSize = file.IsOpen() && file.Mode() == TFile::kModeRead ? static_cast<int64_t>(file.Size()) : 0;
}

bool TCodecFileSource::IsOpen() const { return mFile && mFile->IsOpen(); }

std::size_t TCodecFileSource::Read(void* buffer, std::size_t count) {
  if (!IsOpen() || count == 0) {
    return 0;
  }
  const int64_t position = mFile->Position();
  // A position past the end would give a negative rest, which as an unsigned number would lift the
  // limit.
  const int64_t remaining = std::max<int64_t>(mReadSize - position, 0);
  // With 1000 bytes, position 900 and a request for 4096, this asks for 100.
  const std::size_t available = std::min<std::size_t>(count, static_cast<uint64_t>(remaining));
  try {
    mFile->ReadExactly(buffer, available);
  } catch (const TReadableException&) {
    // The file shrank or the device failed: nothing usable came in.
    return 0;
  }
  return available;
}

bool TCodecFileSource::Write(const void* buffer, std::size_t count) {
  if (!IsOpen()) {
    return false;
  }
  try {
    mFile->WriteExactly(buffer, count);
  } catch (const TReadableException&) {
    return false;
  }
  return true;
}

bool TCodecFileSource::Seek(int64_t position) { return IsOpen() && mFile->Seek(position); }

int64_t TCodecFileSource::Position() const { return IsOpen() ? mFile->Position() : -1; }

int64_t TCodecFileSource::Size() const {
  if (!IsOpen()) {
    return -1;
  }
  return mFile->Mode() == TFile::kModeRead ? mReadSize : static_cast<int64_t>(mFile->Size());
}

bool TCodecFileSource::SeekUnsigned(uint64_t position) {
  // Compared before the cast, which could otherwise make a large offset negative.
  return position <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) &&
         Seek(static_cast<int64_t>(position));
}

bool TCodecFileSource::PositionUnsigned(uint64_t& position) const { return TakeUnsigned(Position(), position); }

bool TCodecFileSource::SizeUnsigned(uint64_t& size) const { return TakeUnsigned(Size(), size); }
