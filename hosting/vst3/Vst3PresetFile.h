#pragma once

// The VST3 preset file (".vstpreset"), which is also the state chunk documents keep of a hosted
// VST3 plug-in: a 48-byte header ("VST3", version 1, the 32-character class-id text, the
// offset of the chunk list), the chunks' bytes, then the chunk list ("List", a count, and per
// chunk its four-character id, offset and size). Numbers are little-endian; offsets and
// sizes 64-bit. Chunks: "Comp" (component state), "Cont" (controller state), "Prog" (program
// data: the unit or program list id, then the plug-in's bytes).
//
// The reader takes bytes from outside (files, documents) and reads them through the bounded
// reader (base/files/BoundedReading.h): every offset and size is checked against the bytes
// held before anything is taken.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr char kVst3PresetComponentChunk[] = "Comp";
inline constexpr char kVst3PresetControllerChunk[] = "Cont";
inline constexpr char kVst3PresetProgramChunk[] = "Prog";

struct TVst3PresetChunk {
  std::string mId;  // four characters
  uint64_t mOffset = 0;
  uint64_t mSize = 0;
};

class TVst3PresetFile {
public:
  static constexpr size_t kHeaderSize = 48;
  static constexpr int32_t kFormatVersion = 1;

  // False when the bytes are no preset file or a chunk lies outside them; the contents are
  // then empty. The bytes must outlive the chunks' data pointers.
  bool Read(const uint8_t* bytes, size_t size);

  const std::string& ClassId() const { return mClassId; }
  const std::vector<TVst3PresetChunk>& Chunks() const { return mChunks; }
  // The first chunk of the id: its bytes and size; null when the file has none.
  const uint8_t* ChunkData(const char* id, size_t& size) const;

private:
  const uint8_t* mBytes = nullptr;
  std::string mClassId;
  std::vector<TVst3PresetChunk> mChunks;
};

// Builds a preset file in memory: the header at construction, chunks in the order added,
// the chunk list at Finish.
class TVst3PresetFileWriter {
public:
  // The class id text is written as 32 characters (cut or padded with zeros).
  explicit TVst3PresetFileWriter(const std::string& classId);

  void AddChunk(const char* id, const uint8_t* data, size_t size);
  // Header, chunks and chunk list.
  std::vector<uint8_t> Finish();

private:
  std::vector<uint8_t> mBytes;
  std::vector<TVst3PresetChunk> mChunks;
};
