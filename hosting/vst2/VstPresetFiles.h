#pragma once

// The VST 2 program (".fxp") and bank (".fxb") files: "CcnK" containers with big-endian
// 32-bit fields. A program file is a 56-byte header (chunkMagic, byteSize, fxMagic "FxCk" for
// parameter values or "FPCh" for a state chunk, version, fxID, fxVersion, numParams, a
// 28-byte zero-filled name) followed by the values or by a chunk size and the chunk. A bank
// file is a 156-byte header (as above up to numPrograms, then 128 zero bytes; fxMagic "FxBk"
// or "FBCh") followed by numPrograms program records or a chunk size and the chunk.
//
// The files are outside input: the readers take the whole file as bytes and read it through
// the bounded reader (base/files/BoundedReading.h), which checks every size and count against
// the bytes held before anything that large is allocated or read. They throw
// TReadableException with the texts users see; the writers make the whole file in memory.

#include "base/text/String.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct TVstPresetProgram {
  int32_t mFxId = 0;
  int32_t mFxVersion = 0;
  // The header's numParams; a value program carries that many values.
  int32_t mNumParams = 0;
  // 8-bit text, as stored (up to the first zero; the writer keeps 27 bytes).
  std::string mName;
  bool mIsChunk = false;
  std::vector<float> mValues;
  std::vector<uint8_t> mChunk;
};

struct TVstPresetBank {
  int32_t mFxId = 0;
  int32_t mFxVersion = 0;
  int32_t mNumPrograms = 0;
  bool mIsChunk = false;
  std::vector<uint8_t> mChunk;
  // Each a value program ("FxCk").
  std::vector<TVstPresetProgram> mPrograms;
};

namespace VstPresetFiles {

inline constexpr std::size_t kProgramHeaderSize = 56;
inline constexpr std::size_t kBankHeaderSize = 156;
inline constexpr std::size_t kNameSize = 28;

// A program file. Refuses anything but "FxCk" and "FPCh" as fxMagic; chunkMagic, version,
// fxID and byteSize are not checked.
TVstPresetProgram ReadPreset(const uint8_t* bytes, std::size_t size);
// A bank file for the plug-in with this unique identifier, program count and display name
// (named in the refusal of another plug-in's bank or of one with too many programs).
TVstPresetBank ReadBank(const uint8_t* bytes, std::size_t size, int32_t uniqueId, int programCount,
                        const TString& displayName);

std::vector<uint8_t> WritePreset(const TVstPresetProgram& program);
std::vector<uint8_t> WriteBank(const TVstPresetBank& bank);

// The name as stored: at most 27 bytes of its 8-bit text, never a part of a character.
std::string StoredName(const std::string& name);

}  // namespace VstPresetFiles
