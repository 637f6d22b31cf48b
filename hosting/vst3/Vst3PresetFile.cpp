/*
 * Parses and builds the preset container in memory. Read checks the header, the chunk list and
 * each chunk's range in turn, keeping positions and the caller's pointer instead of copying chunk
 * data; ChunkData later turns a position into an address. The writer appends chunks behind a
 * header while noting their positions, then Finish patches the list offset and appends the list.
 */
#include "hosting/vst3/Vst3PresetFile.h"

#include "base/files/BoundedReading.h"

#include <cstring>

namespace {

constexpr size_t kVst3PresetListEntrySize = 4 + 8 + 8;

// Lowest byte first, whatever the machine's byte order: 0x0130 with a count of 4 gives 30 01 00
// 00.
void Vst3PresetWrite(std::vector<uint8_t>& bytes, uint64_t value, int count) {
  for (int i = 0; i < count; ++i) {
    bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
  }
}

void Vst3PresetWriteId(std::vector<uint8_t>& bytes, const std::string& id, size_t width) {
  for (size_t i = 0; i < width; ++i) {
    bytes.push_back(i < id.size() ? static_cast<uint8_t>(id[i]) : 0);
  }
}

}  // namespace

bool TVst3PresetFile::Read(const uint8_t* bytes, size_t size) {
  mBytes = nullptr;
  mClassId.clear();
  mChunks.clear();
  if (bytes == nullptr) {
    return false;
  }
  TBoundedByteReader reader(bytes, size);
  const uint8_t* magic = reader.TryTake(4);
  uint32_t version = 0;
  // The signed comparison refuses version 0 and values from 0x80000000 up; versions above 1 pass.
  if (!magic || std::memcmp(magic, "VST3", 4) != 0 || !reader.TryLittleUInt32(version) ||
      static_cast<int32_t>(version) < kFormatVersion) {
    return false;
  }
  const uint8_t* classId = reader.TryTake(32);
  uint64_t listOffset = 0;
  if (!classId || !reader.TryLittleUInt64(listOffset) || listOffset < kHeaderSize ||
      !reader.TrySeek(listOffset)) {
    return false;
  }
  const uint8_t* listMagic = reader.TryTake(4);
  uint32_t count = 0;
  if (!listMagic || std::memcmp(listMagic, "List", 4) != 0 || !reader.TryLittleUInt32(count) ||
      !reader.FitsItems(static_cast<int32_t>(count), kVst3PresetListEntrySize)) {
    return false;
  }
  // Gathered locally, so a failure in a later entry leaves the members as cleared above.
  std::vector<TVst3PresetChunk> chunks;
  chunks.reserve(count);
  for (uint32_t index = 0; index < count; ++index) {
    TVst3PresetChunk chunk;
    const uint8_t* id = reader.TryTake(4);
    if (!id || !reader.TryLittleUInt64(chunk.mOffset) || !reader.TryLittleUInt64(chunk.mSize)) {
      return false;
    }
    chunk.mId.assign(reinterpret_cast<const char*>(id), 4);
    // A chunk lies between the header and the list.
    if (chunk.mOffset < kHeaderSize || chunk.mOffset > listOffset || chunk.mSize > listOffset - chunk.mOffset) {
      return false;
    }
    chunks.push_back(std::move(chunk));
  }
  // An id of the full 32 characters has no terminator, hence the bounded length.
  mClassId.assign(reinterpret_cast<const char*>(classId),
                  strnlen(reinterpret_cast<const char*>(classId), 32));
  mChunks = std::move(chunks);
  mBytes = bytes;
  return true;
}

const uint8_t* TVst3PresetFile::ChunkData(const char* id, size_t& size) const {
  for (const TVst3PresetChunk& chunk : mChunks) {
    if (chunk.mId == id) {
      size = static_cast<size_t>(chunk.mSize);
      // An empty chunk gives a non-null pointer with size 0, so null alone means absent.
      return mBytes + chunk.mOffset;
    }
  }
  size = 0;
  return nullptr;
}

TVst3PresetFileWriter::TVst3PresetFileWriter(const std::string& classId) {
  mBytes.reserve(TVst3PresetFile::kHeaderSize + 256);
  mBytes.insert(mBytes.end(), {'V', 'S', 'T', '3'});
  Vst3PresetWrite(mBytes, TVst3PresetFile::kFormatVersion, 4);
  Vst3PresetWriteId(mBytes, classId, 32);
  Vst3PresetWrite(mBytes, 0, 8);  // the chunk list's offset, filled by Finish
}

void TVst3PresetFileWriter::AddChunk(const char* id, const uint8_t* data, size_t size) {
  TVst3PresetChunk chunk;
  chunk.mId.assign(id, 4);
  // Taken before the append, while the buffer's size is still the chunk's start.
  chunk.mOffset = mBytes.size();
  chunk.mSize = size;
  if (size > 0) {
    mBytes.insert(mBytes.end(), data, data + size);
  }
  mChunks.push_back(std::move(chunk));
}

std::vector<uint8_t> TVst3PresetFileWriter::Finish() {
  const uint64_t listOffset = mBytes.size();
  for (int i = 0; i < 8; ++i) {
    // The offset field starts at 40, after 4 bytes of magic, 4 of version and 32 of class id.
    mBytes[40 + static_cast<size_t>(i)] = static_cast<uint8_t>(listOffset >> (8 * i));
  }
  mBytes.insert(mBytes.end(), {'L', 'i', 's', 't'});
  Vst3PresetWrite(mBytes, mChunks.size(), 4);
  for (const TVst3PresetChunk& chunk : mChunks) {
    Vst3PresetWriteId(mBytes, chunk.mId, 4);
    Vst3PresetWrite(mBytes, chunk.mOffset, 8);
    Vst3PresetWrite(mBytes, chunk.mSize, 8);
  }
  // The buffer is moved out, header included, so this ends the writer's use.
  return std::move(mBytes);
}
