#pragma once

// TRiffFile: the chunk walker of the chunked sample formats that the program parses itself,
// RIFF (little-endian: WAV) and IFF (big-endian: AIFF). It opens the file in the right byte
// order, records every chunk header with the position of its data, and lets the format class
// look chunks up by their four-character id. The format class says which id is its form type
// (the four bytes behind the container header).

#include "base/core/Ptr.h"
#include "base/core/ReferenceCountable.h"
#include "base/files/File.h"

#include <cstdint>
#include <vector>

class TString;

// One chunk found in the file.
class TRiffChunkHeaderInfo : public TReferenceCountable {
public:
  uint8_t mId[4] = {0, 0, 0, 0};  // as read
  uint32_t mSize = 0;             // as read, in the file's byte order
  uint32_t mDataPosition = 0;     // just behind the 8-byte header

  // The id as text: its four bytes, ended early by a zero byte.
  TString IdText() const;
};

class TRiffFile {
public:
  // "RIFF" for WAV, "FORM" for AIFF.
  explicit TRiffFile(const TString& containerId);
  virtual ~TRiffFile();
  TRiffFile(const TRiffFile&) = delete;
  TRiffFile& operator=(const TRiffFile&) = delete;

  // True for the form type that follows the container header ("WAVE"; "AIFF" or "AIFC").
  virtual bool IsFormType(const TString& id) const = 0;

  // Sets the path and byte order, forgets the chunks and opens the file (TFile::kModeRead or
  // kModeWrite). Reading takes the container id and size from the file; writing writes the
  // container id and a size of 0. Throws "Failed to open the file '%s'." when it cannot be
  // opened.
  TFile& OpenChunkFile(const TString& path, int mode, int byteOrder);
  // Rebuilds the chunk list from the file. A header cut off by the end of the file ends the
  // walk; the chunks found before it stay.
  void ScanChunks();
  // The first chunk with exactly this id, or null.
  TRiffChunkHeaderInfo* FindChunk(const TString& id) const;
  // A file being written gets its container size (file size - 8) at offset 4. Throws the
  // file's write failure text when the file cannot be finished or closed.
  void CloseChunkFile();

  uint32_t ContainerId() const { return mContainerId; }
  uint32_t ContainerSize() const { return mContainerSize; }
  const std::vector<TPtr<TRiffChunkHeaderInfo>>& Chunks() const { return mChunks; }

protected:
  TFile mFile;

private:
  uint32_t mContainerId;
  uint32_t mContainerSize = 0;
  std::vector<TPtr<TRiffChunkHeaderInfo>> mChunks;
};
