/*
 * Opens a chunked file, lists its chunks and completes the container size on closing. Reading goes
 * in the order OpenChunkFile, ScanChunks, FindChunk, all on the one mFile, and the derived class
 * steers the walk by naming its form type. The list holds the entries, so a pointer from FindChunk
 * must not be relied on after the next open or scan clears it.
 */
#include "formats/audio/RiffFile.h"

#include "base/text/Formatting.h"
#include "base/text/ReadableException.h"
#include "formats/chunks/ChunkHeader.h"

TString TRiffChunkHeaderInfo::IdText() const {
  // The fifth unit stays zero and ends the string. Spaces are kept, so "fmt " is found only with
  // its trailing space.
  char16_t units[5] = {0, 0, 0, 0, 0};
  for (int i = 0; i < 4 && mId[i] != 0; ++i) {
    units[i] = mId[i];
  }
  return TString(units);
}

TRiffFile::TRiffFile(const TString& containerId) : mFile(TString()), mContainerId(FourCharCode(containerId)) {}

TRiffFile::~TRiffFile() = default;

TFile& TRiffFile::OpenChunkFile(const TString& path, int mode, int byteOrder) {
  mFile.SetPath(path);
  mFile.SetByteOrder(byteOrder);
  mChunks.clear();
  if (!mFile.Open(mode)) {
    throw TReadableException(FormatWithString(TString(u"Failed to open the file '%s'."), path));
  }
  TChunkHeader header;
  if (mode == TFile::kModeRead) {
    ReadChunkHeader(header, mFile);
    mContainerId = header.mId;
    mContainerSize = header.mSize;
  } else {
    header.mId = mContainerId;
    header.mSize = 0;
    WriteChunkHeader(header, mFile);
  }
  return mFile;
}

void TRiffFile::ScanChunks() {
  mChunks.clear();
  const int64_t fileSize = static_cast<int64_t>(mFile.Size());
  if (!mFile.Seek(8)) {
    return;
  }
  try {
    for (;;) {
      TChunkHeader header;
      ReadChunkHeader(header, mFile);
      TPtr<TRiffChunkHeaderInfo> chunk(new TRiffChunkHeaderInfo());
      for (int i = 0; i < 4; ++i) {
        chunk->mId[i] = static_cast<uint8_t>(header.mId >> (8 * i));
      }
      chunk->mSize = header.mSize;
      const int64_t dataPosition = mFile.Position();
      chunk->mDataPosition = static_cast<uint32_t>(dataPosition);
      mChunks.push_back(chunk);
      // The form type was read as if it were a chunk: in a WAV file "WAVE" becomes the id and the
      // "fmt " behind it the size. The entry lets FindChunk confirm the form type, but its mSize
      // means nothing.
      if (IsFormType(chunk->IdText())) {
        // The form type is only four bytes: the next chunk's header began behind them.
        if (!mFile.Seek(dataPosition - 4)) {
          return;
        }
        continue;
      }
      // Chunks are padded to an even length.
      const int64_t next = dataPosition + header.mSize + (header.mSize & 1);
      // An odd size of 5 with data at 20 leads to 26. A size of 0 ends the walk, as does a next
      // header that would reach the end of the file.
      if (dataPosition >= next || next + 8 >= fileSize || !mFile.Seek(next)) {
        return;
      }
    }
  } catch (const TReadableException&) {
    // A header cut off by the end of the file: what was found so far is the list.
  }
}

TRiffChunkHeaderInfo* TRiffFile::FindChunk(const TString& id) const {
  for (const TPtr<TRiffChunkHeaderInfo>& chunk : mChunks) {
    if (chunk->IdText() == id) {
      return chunk.Get();
    }
  }
  return nullptr;
}

void TRiffFile::CloseChunkFile() {
  if (!mFile.IsOpen()) {
    return;
  }
  if (mFile.Mode() == TFile::kModeWrite) {
    const uint64_t size = mFile.Size();
    if (!mFile.Seek(4)) {
      throw TReadableException(FileWriteFailedText());
    }
    // A file of 44 bytes gets 36 here.
    mFile.WriteInt32(static_cast<int32_t>(static_cast<uint32_t>(size - 8)));
    mFile.Flush();
  }
  if (mFile.Close() != 0) {
    throw TReadableException(FileWriteFailedText());
  }
}
