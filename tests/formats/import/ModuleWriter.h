#pragma once

// The test side's writer of tracker modules, which the product only imports: fixtures and fuzz
// seeds are built field by field from the formats' tables. One description struct and one
// `<Format>Bytes` function per format; a new format adds its own beside them.
//
//   TAmigaModule module;                       // 4 channels, "M.K."
//   module.mSamples[0] = {"Kick", {0, 40, 80, -40}};
//   module.mOrders = {0};
//   module.mPatterns.resize(1);
//   module.mPatterns[0].Set(0, 0, {1, 428, 0xC, 0x20});
//   const std::vector<uint8_t> bytes = AmigaModuleBytes(module);
//
// Header-only and free of GoogleTest, so that the fuzz targets write their seeds with it.

#include "tests/formats/legacy/LegacyWriter.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

// The Amiga module's values are big-endian.
class TModuleWriter : public TLegacyWriter {
public:
  TModuleWriter& BigUInt16(uint16_t value) {
    Byte(static_cast<uint8_t>(value >> 8));
    Byte(static_cast<uint8_t>(value & 0xFF));
    return *this;
  }
};

// ---- Amiga MOD

struct TAmigaModuleCell {
  uint8_t mSample = 0;
  uint16_t mPeriod = 0;  // 12 bits
  uint8_t mCommand = 0;  // 4 bits
  uint8_t mParameter = 0;
};

struct TAmigaModuleSample {
  std::string mName;
  std::vector<int8_t> mData;
  // The stored length in words; -1 gives the data's.
  int mLengthWords = -1;
  uint8_t mFinetune = 0;
  uint8_t mVolume = 64;
  uint16_t mLoopStart = 0;   // words
  uint16_t mLoopLength = 1;  // words
};

// 64 lines of `channels` cells; the cells not set are empty.
struct TAmigaModulePattern {
  std::map<std::pair<int, int>, TAmigaModuleCell> mCells;  // by (line, channel)

  TAmigaModulePattern& Set(int line, int channel, TAmigaModuleCell cell) {
    mCells[{line, channel}] = cell;
    return *this;
  }
};

struct TAmigaModule {
  std::string mTitle;
  std::array<TAmigaModuleSample, 31> mSamples;
  // The song length byte; -1 gives the order count.
  int mSongLength = -1;
  std::vector<uint8_t> mOrders;  // at most 128, the rest written as 0
  std::string mTag = "M.K.";
  // The channels of the stored cells (the tag is what the reader counts).
  int mChannels = 4;
  // Stored in order: a valid module stores one more than its highest used pattern number.
  std::vector<TAmigaModulePattern> mPatterns;
  // The sample data written: every sample's when -1, else this many bytes of all of it.
  int mSampleDataBytes = -1;
};

inline std::vector<uint8_t> AmigaModuleBytes(const TAmigaModule& module) {
  TModuleWriter writer;
  writer.Text(20, module.mTitle);
  for (const TAmigaModuleSample& sample : module.mSamples) {
    const int words = sample.mLengthWords >= 0 ? sample.mLengthWords : static_cast<int>(sample.mData.size() / 2);
    writer.Text(22, sample.mName);
    writer.BigUInt16(static_cast<uint16_t>(words)).Byte(sample.mFinetune).Byte(sample.mVolume);
    writer.BigUInt16(sample.mLoopStart).BigUInt16(sample.mLoopLength);
  }
  writer.Byte(static_cast<uint8_t>(module.mSongLength >= 0 ? module.mSongLength : static_cast<int>(module.mOrders.size())));
  writer.Byte(127);
  for (std::size_t i = 0; i < 128; ++i) {
    writer.Byte(i < module.mOrders.size() ? module.mOrders[i] : 0);
  }
  writer.Text(4, module.mTag);
  for (const TAmigaModulePattern& pattern : module.mPatterns) {
    for (int line = 0; line < 64; ++line) {
      for (int channel = 0; channel < module.mChannels; ++channel) {
        const auto found = pattern.mCells.find({line, channel});
        const TAmigaModuleCell cell = found == pattern.mCells.end() ? TAmigaModuleCell{} : found->second;
        writer.Byte(static_cast<uint8_t>((cell.mSample & 0xF0) | ((cell.mPeriod >> 8) & 0x0F)))
            .Byte(static_cast<uint8_t>(cell.mPeriod & 0xFF))
            .Byte(static_cast<uint8_t>(((cell.mSample & 0x0F) << 4) | (cell.mCommand & 0x0F)))
            .Byte(cell.mParameter);
      }
    }
  }
  std::vector<uint8_t> data;
  for (const TAmigaModuleSample& sample : module.mSamples) {
    for (const int8_t value : sample.mData) {
      data.push_back(static_cast<uint8_t>(value));
    }
  }
  if (module.mSampleDataBytes >= 0 && static_cast<std::size_t>(module.mSampleDataBytes) < data.size()) {
    data.resize(static_cast<std::size_t>(module.mSampleDataBytes));
  }
  writer.Bytes(data);
  return writer.Data();
}
