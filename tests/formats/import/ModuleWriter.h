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
//   TExtendedModule xm;                        // FastTracker 2: packed patterns, instruments
//   xm.mPatterns.push_back({64, {{{0, 0}, {49, 1}}}});
//   xm.mInstruments.push_back({"Bass"});
//   xm.mInstruments[0].mSamples.push_back({"Saw", {0, 1000, 2000}});
//   const std::vector<uint8_t> xmBytes = ExtendedModuleBytes(xm);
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

// ---- FastTracker 2 XM and XI (little-endian)

// A cell's fields; -1 leaves a field out of a packed cell (an unpacked cell writes it as 0).
struct TExtendedModuleCell {
  int mNote = -1;  // as stored: 1..96 notes, 97 key off
  int mInstrument = -1;
  int mVolume = -1;
  int mEffect = -1;
  int mParameter = -1;
  bool mPacked = true;
};

struct TExtendedModulePattern {
  int mLines = 64;  // 256 is stored as 0
  std::map<std::pair<int, int>, TExtendedModuleCell> mCells;  // by (line, channel)
  // When not empty, the packed data as it is (for damaged data).
  std::vector<uint8_t> mPackedData;
};

// Sample values as they play (the writer delta-codes them): 8-bit values -128..127 or 16-bit
// ones; stereo data holds the left values, then as many right ones.
struct TExtendedModuleSample {
  std::string mName;
  std::vector<int> mValues;
  bool m16Bit = false;
  bool mStereo = false;
  uint32_t mLoopStart = 0;  // bytes
  uint32_t mLoopLength = 0;
  uint8_t mLoopType = 0;
  uint8_t mVolume = 64;
  int8_t mFinetune = 0;
  uint8_t mPanning = 128;
  int8_t mRelativeNote = 0;
  // The stored length in bytes; -1 gives the data's.
  int64_t mLength = -1;
};

struct TExtendedEnvelope {
  std::vector<std::pair<uint16_t, uint16_t>> mPoints;  // at most 12 are stored
  int mCount = -1;  // -1 gives the points'
  uint8_t mSustain = 0;
  uint8_t mLoopStart = 0;
  uint8_t mLoopEnd = 0;
  uint8_t mType = 0;
};

struct TExtendedInstrumentFields {
  std::array<uint8_t, 96> mKeyMap{};
  TExtendedEnvelope mVolume;
  TExtendedEnvelope mPanning;
  uint8_t mVibratoType = 0;
  uint8_t mVibratoSweep = 0;
  uint8_t mVibratoDepth = 0;
  uint8_t mVibratoRate = 0;
  uint16_t mFadeOut = 0;
};

struct TExtendedModuleInstrument {
  std::string mName;
  std::vector<TExtendedModuleSample> mSamples;
  TExtendedInstrumentFields mFields;
  // 0 stands for the default 29 or 263 (without / with samples).
  uint32_t mHeaderSize = 0;
  uint32_t mSampleHeaderSize = 40;
};

struct TExtendedModule {
  std::string mName;  // 20 bytes
  uint16_t mVersion = 0x0104;
  int mSongLength = -1;  // -1 gives the order count
  int mRestart = 0;
  int mChannels = 4;
  int mPatternCount = -1;  // -1 gives the patterns'
  int mSpeed = 6;
  int mTempo = 125;
  std::vector<uint8_t> mOrders;
  std::vector<TExtendedModulePattern> mPatterns;
  std::vector<TExtendedModuleInstrument> mInstruments;
  // The instrument count of the header; -1 gives the instruments'.
  int mInstrumentCount = -1;
  // The sample data written: every instrument's when -1, else the file cut after this many
  // bytes of it in all.
  int64_t mCutAfter = -1;
};

namespace module_writer {

inline void EnvelopePoints(TLegacyWriter& writer, const TExtendedEnvelope& envelope) {
  for (std::size_t i = 0; i < 12; ++i) {
    const auto point = i < envelope.mPoints.size() ? envelope.mPoints[i] : std::pair<uint16_t, uint16_t>{0, 0};
    writer.UInt16(point.first).UInt16(point.second);
  }
}

inline int EnvelopeCount(const TExtendedEnvelope& envelope) {
  return envelope.mCount >= 0 ? envelope.mCount : static_cast<int>(envelope.mPoints.size());
}

// Key map, envelopes, the 14 bytes of counts, types and vibrato, the fade-out.
inline void InstrumentFields(TLegacyWriter& writer, const TExtendedInstrumentFields& fields) {
  for (const uint8_t key : fields.mKeyMap) {
    writer.Byte(key);
  }
  EnvelopePoints(writer, fields.mVolume);
  EnvelopePoints(writer, fields.mPanning);
  writer.Byte(static_cast<uint8_t>(EnvelopeCount(fields.mVolume))).Byte(static_cast<uint8_t>(EnvelopeCount(fields.mPanning)));
  writer.Byte(fields.mVolume.mSustain).Byte(fields.mVolume.mLoopStart).Byte(fields.mVolume.mLoopEnd);
  writer.Byte(fields.mPanning.mSustain).Byte(fields.mPanning.mLoopStart).Byte(fields.mPanning.mLoopEnd);
  writer.Byte(fields.mVolume.mType).Byte(fields.mPanning.mType);
  writer.Byte(fields.mVibratoType).Byte(fields.mVibratoSweep).Byte(fields.mVibratoDepth).Byte(fields.mVibratoRate);
  writer.UInt16(fields.mFadeOut);
}

// The delta-coded bytes of the values, one running difference over all of them.
inline std::vector<uint8_t> SampleData(const TExtendedModuleSample& sample) {
  TLegacyWriter writer;
  int previous = 0;
  for (const int value : sample.mValues) {
    const int delta = value - previous;
    previous = value;
    if (sample.m16Bit) {
      writer.UInt16(static_cast<uint16_t>(delta & 0xFFFF));
    } else {
      writer.Byte(static_cast<uint8_t>(delta & 0xFF));
    }
  }
  return writer.Data();
}

inline void SampleHeader(TLegacyWriter& writer, const TExtendedModuleSample& sample) {
  const int64_t length = sample.mLength >= 0 ? sample.mLength : static_cast<int64_t>(SampleData(sample).size());
  writer.UInt32(static_cast<uint32_t>(length)).UInt32(sample.mLoopStart).UInt32(sample.mLoopLength);
  writer.Byte(sample.mVolume).Byte(static_cast<uint8_t>(sample.mFinetune));
  writer.Byte(static_cast<uint8_t>(sample.mLoopType | (sample.m16Bit ? 0x10 : 0) | (sample.mStereo ? 0x20 : 0)));
  writer.Byte(sample.mPanning).Byte(static_cast<uint8_t>(sample.mRelativeNote)).Byte(0).Text(22, sample.mName);
}

inline std::vector<uint8_t> PackedPattern(const TExtendedModulePattern& pattern, int channels) {
  if (!pattern.mPackedData.empty()) {
    return pattern.mPackedData;
  }
  TLegacyWriter writer;
  for (int line = 0; line < pattern.mLines; ++line) {
    for (int channel = 0; channel < channels; ++channel) {
      const auto found = pattern.mCells.find({line, channel});
      if (found == pattern.mCells.end()) {
        writer.Byte(0x80);
        continue;
      }
      const TExtendedModuleCell& cell = found->second;
      const int fields[5] = {cell.mNote, cell.mInstrument, cell.mVolume, cell.mEffect, cell.mParameter};
      if (!cell.mPacked) {
        for (const int field : fields) {
          writer.Byte(static_cast<uint8_t>(field < 0 ? 0 : field));
        }
        continue;
      }
      uint8_t mask = 0x80;
      for (int i = 0; i < 5; ++i) {
        mask = static_cast<uint8_t>(mask | (fields[i] >= 0 ? 1 << i : 0));
      }
      writer.Byte(mask);
      for (const int field : fields) {
        if (field >= 0) {
          writer.Byte(static_cast<uint8_t>(field));
        }
      }
    }
  }
  return writer.Data();
}

}  // namespace module_writer

inline std::vector<uint8_t> ExtendedModuleBytes(const TExtendedModule& module) {
  TLegacyWriter writer;
  constexpr uint32_t kHeaderSize = 276;
  writer.Text(17, "Extended Module: ").Text(20, module.mName).Byte(0x1A).Text(20, "Module Writer");
  writer.UInt16(module.mVersion).UInt32(kHeaderSize);
  writer.UInt16(static_cast<uint16_t>(module.mSongLength >= 0 ? module.mSongLength : static_cast<int>(module.mOrders.size())));
  writer.UInt16(static_cast<uint16_t>(module.mRestart)).UInt16(static_cast<uint16_t>(module.mChannels));
  writer.Int16(static_cast<int16_t>(module.mPatternCount >= 0 || module.mPatternCount < -1
                                        ? module.mPatternCount
                                        : static_cast<int>(module.mPatterns.size())));
  writer.UInt16(static_cast<uint16_t>(module.mInstrumentCount >= 0 ? module.mInstrumentCount
                                                                   : static_cast<int>(module.mInstruments.size())))
      .UInt16(1);
  writer.UInt16(static_cast<uint16_t>(module.mSpeed)).UInt16(static_cast<uint16_t>(module.mTempo));
  for (std::size_t i = 0; i < 256; ++i) {
    writer.Byte(i < module.mOrders.size() ? module.mOrders[i] : 0);
  }
  for (const TExtendedModulePattern& pattern : module.mPatterns) {
    const std::vector<uint8_t> packed = module_writer::PackedPattern(pattern, module.mChannels);
    writer.UInt32(9).Byte(0).Byte(static_cast<uint8_t>(pattern.mLines & 0xFF)).Byte(static_cast<uint8_t>(pattern.mLines >> 8));
    writer.UInt16(static_cast<uint16_t>(packed.size())).Bytes(packed);
  }
  std::size_t dataStart = 0;
  for (const TExtendedModuleInstrument& instrument : module.mInstruments) {
    const std::size_t start = writer.Size();
    const bool samples = !instrument.mSamples.empty();
    const uint32_t headerSize = instrument.mHeaderSize ? instrument.mHeaderSize : (samples ? 263u : 29u);
    writer.UInt32(headerSize).Text(22, instrument.mName).Byte(0).UInt16(static_cast<uint16_t>(instrument.mSamples.size()));
    if (samples) {
      writer.UInt32(instrument.mSampleHeaderSize);
      module_writer::InstrumentFields(writer, instrument.mFields);
    }
    if (writer.Size() < start + headerSize) {
      writer.Fill(start + headerSize - writer.Size(), 0);
    }
    for (const TExtendedModuleSample& sample : instrument.mSamples) {
      const std::size_t at = writer.Size();
      module_writer::SampleHeader(writer, sample);
      if (writer.Size() < at + instrument.mSampleHeaderSize) {
        writer.Fill(at + instrument.mSampleHeaderSize - writer.Size(), 0);
      }
    }
    for (const TExtendedModuleSample& sample : instrument.mSamples) {
      const std::vector<uint8_t> data = module_writer::SampleData(sample);
      if (dataStart == 0) {
        dataStart = writer.Size();
      }
      writer.Bytes(data);
    }
  }
  std::vector<uint8_t> bytes = writer.Data();
  if (module.mCutAfter >= 0 && dataStart > 0 && dataStart + static_cast<std::size_t>(module.mCutAfter) < bytes.size()) {
    bytes.resize(dataStart + static_cast<std::size_t>(module.mCutAfter));
  }
  return bytes;
}

struct TExtendedInstrumentFile {
  std::string mName;
  uint16_t mVersion = 0x0102;
  TExtendedInstrumentFields mFields;
  std::vector<TExtendedModuleSample> mSamples;  // mono
  int mSampleCount = -1;  // -1 gives the samples'
};

inline std::vector<uint8_t> ExtendedInstrumentBytes(const TExtendedInstrumentFile& file) {
  TLegacyWriter writer;
  writer.Text(21, "Extended Instrument: ").Text(22, file.mName).Byte(0x1A).Text(20, "Module Writer").UInt16(file.mVersion);
  module_writer::InstrumentFields(writer, file.mFields);
  writer.Fill(22, 0).UInt16(static_cast<uint16_t>(file.mSampleCount >= 0 ? file.mSampleCount : static_cast<int>(file.mSamples.size())));
  for (const TExtendedModuleSample& sample : file.mSamples) {
    module_writer::SampleHeader(writer, sample);
  }
  for (const TExtendedModuleSample& sample : file.mSamples) {
    writer.Bytes(module_writer::SampleData(sample));
  }
  return writer.Data();
}

// ---- Impulse Tracker IT (little-endian)

// The bits of IT sample compression, lowest bit of the lowest byte first, in blocks of a u16
// byte length and the bytes.
class TImpulseBitWriter {
public:
  TImpulseBitWriter& Bits(uint32_t value, int count) {
    for (int i = 0; i < count; ++i) {
      if (mBit % 8 == 0) {
        mBytes.push_back(0);
      }
      if ((value >> i) & 1u) {
        mBytes.back() = static_cast<uint8_t>(mBytes.back() | (1u << (mBit % 8)));
      }
      ++mBit;
    }
    return *this;
  }
  // The block's bytes behind their length (`length` -1: the bytes').
  std::vector<uint8_t> Block(int length = -1) const {
    TLegacyWriter writer;
    writer.UInt16(static_cast<uint16_t>(length >= 0 ? length : static_cast<int>(mBytes.size()))).Bytes(mBytes);
    return writer.Data();
  }

private:
  std::vector<uint8_t> mBytes;
  std::size_t mBit = 0;
};

// The values as compressed blocks at the widest width (9 bits for 8-bit values, 17 for 16-bit
// ones, the width-change bit clear), so that they decode to the values once integrated (the
// sums restart with every block).
inline std::vector<uint8_t> ImpulseCompressedBytes(const std::vector<int>& values, bool wide) {
  const std::size_t blockValues = wide ? 0x4000 : 0x8000;
  const int width = wide ? 17 : 9;
  const uint32_t mask = wide ? 0xFFFF : 0xFF;
  std::vector<uint8_t> bytes;
  for (std::size_t start = 0; start < values.size(); start += blockValues) {
    TImpulseBitWriter block;
    int previous = 0;
    for (std::size_t i = start; i < values.size() && i < start + blockValues; ++i) {
      block.Bits(static_cast<uint32_t>(values[i] - previous) & mask, width);
      previous = values[i];
    }
    const std::vector<uint8_t> written = block.Block();
    bytes.insert(bytes.end(), written.begin(), written.end());
  }
  return bytes;
}

// A channel entry; -1 leaves a field out. `mMask` >= 0 writes that mask (its bits 0..3 name the
// fields written, its bits 4..7 repeat the channel's last ones); `mKeepMask` writes no mask
// byte, so that the channel's last one applies.
struct TImpulseModuleCell {
  int mNote = -1;  // 0..119, 254 cut, 255 off
  int mInstrument = -1;
  int mVolume = -1;
  int mCommand = -1;  // 1 = A .. 26 = Z
  int mParameter = 0;
  int mMask = -1;
  bool mKeepMask = false;
};

struct TImpulseModulePattern {
  int mLines = 64;
  std::map<std::pair<int, int>, TImpulseModuleCell> mCells;  // by (line, channel 0..63)
  // Written with offset 0.
  bool mAbsent = false;
};

struct TImpulseModuleEnvelope {
  uint8_t mFlags = 0;
  std::vector<std::pair<int8_t, uint16_t>> mNodes;  // value, tick; at most 25
  int mCount = -1;  // -1 gives the nodes'
  uint8_t mLoopBegin = 0;
  uint8_t mLoopEnd = 0;
  uint8_t mSustainBegin = 0;
  uint8_t mSustainEnd = 0;
};

struct TImpulseModuleInstrument {
  std::string mName;
  uint8_t mNewNoteAction = 0;
  uint16_t mFadeOut = 0;
  // Per key: the note (each key's own at first) and the 1-based sample (none at first).
  std::array<uint8_t, 120> mNotes = [] {
    std::array<uint8_t, 120> notes{};
    for (std::size_t key = 0; key < notes.size(); ++key) {
      notes[key] = static_cast<uint8_t>(key);
    }
    return notes;
  }();
  std::array<uint8_t, 120> mSamples{};
  std::array<TImpulseModuleEnvelope, 3> mEnvelopes;  // volume, panning, pitch
};

// Values as they play: 8-bit -128..127 or 16-bit; stereo holds the left values, then as many
// right ones. `mCompressed` stores them compressed (ImpulseCompressedBytes, each channel on
// its own); `mData`, when not empty, is stored as the data instead.
struct TImpulseModuleSample {
  std::string mName;
  std::vector<int> mValues;
  bool m16Bit = false;
  bool mStereo = false;
  bool mCompressed = false;
  uint8_t mLoopFlags = 0;  // bits 4 loop, 5 sustain loop, 6 ping-pong loop, 7 ping-pong sustain loop
  uint8_t mVolume = 64;
  uint32_t mLoopBegin = 0;
  uint32_t mLoopEnd = 0;
  uint32_t mSustainBegin = 0;
  uint32_t mSustainEnd = 0;
  uint32_t mRate = 8363;
  bool mPresent = true;
  int64_t mLength = -1;  // frames; -1 gives the values'
  std::vector<uint8_t> mData;
};

struct TImpulseModule {
  std::string mName;
  uint16_t mRowHighlight = 0x1004;
  std::vector<uint8_t> mOrders;
  uint16_t mCompatibleVersion = 0x0214;
  bool mUsesInstruments = false;
  uint8_t mSpeed = 6;
  uint8_t mTempo = 125;
  std::array<uint8_t, 64> mChannelPanning = [] {
    std::array<uint8_t, 64> panning{};
    panning.fill(32);
    return panning;
  }();
  std::array<uint8_t, 64> mChannelVolume = [] {
    std::array<uint8_t, 64> volume{};
    volume.fill(64);
    return volume;
  }();
  std::vector<TImpulseModulePattern> mPatterns;
  std::vector<TImpulseModuleInstrument> mInstruments;
  std::vector<TImpulseModuleSample> mSamples;
  std::string mIdentifier = "IMPM";
  // Patched over the tables' offsets when set: (table 0 instruments, 1 samples, 2 patterns;
  // index) to the offset.
  std::map<std::pair<int, int>, uint32_t> mOffsetPatches;
};

namespace module_writer {

inline std::vector<uint8_t> ImpulsePackedPattern(const TImpulseModulePattern& pattern) {
  TLegacyWriter writer;
  for (int line = 0; line < pattern.mLines; ++line) {
    for (const auto& [at, cell] : pattern.mCells) {
      if (at.first != line) {
        continue;
      }
      const int fields[] = {cell.mNote, cell.mInstrument, cell.mVolume, cell.mCommand};
      int mask = cell.mMask;
      if (mask < 0) {
        mask = 0;
        for (int i = 0; i < 4; ++i) {
          mask |= fields[i] >= 0 ? 1 << i : 0;
        }
      }
      writer.Byte(static_cast<uint8_t>(((at.second + 1) & 0x7F) | (cell.mKeepMask ? 0 : 0x80)));
      if (!cell.mKeepMask) {
        writer.Byte(static_cast<uint8_t>(mask));
      }
      for (int i = 0; i < 4; ++i) {
        if (mask & (1 << i)) {
          writer.Byte(static_cast<uint8_t>(fields[i] < 0 ? 0 : fields[i]));
        }
      }
      if (mask & 8) {
        writer.Byte(static_cast<uint8_t>(cell.mParameter));
      }
    }
    writer.Byte(0);
  }
  return writer.Data();
}

inline std::vector<uint8_t> ImpulseSampleData(const TImpulseModuleSample& sample) {
  if (!sample.mData.empty()) {
    return sample.mData;
  }
  const std::size_t channels = sample.mStereo ? 2 : 1;
  const std::size_t frames = sample.mValues.size() / channels;
  std::vector<uint8_t> bytes;
  for (std::size_t c = 0; c < channels; ++c) {
    const std::vector<int> channel(sample.mValues.begin() + static_cast<std::ptrdiff_t>(c * frames),
                                   sample.mValues.begin() + static_cast<std::ptrdiff_t>((c + 1) * frames));
    if (sample.mCompressed) {
      const std::vector<uint8_t> packed = ImpulseCompressedBytes(channel, sample.m16Bit);
      bytes.insert(bytes.end(), packed.begin(), packed.end());
      continue;
    }
    TLegacyWriter writer;
    for (const int value : channel) {
      if (sample.m16Bit) {
        writer.UInt16(static_cast<uint16_t>(value & 0xFFFF));
      } else {
        writer.Byte(static_cast<uint8_t>(value & 0xFF));
      }
    }
    bytes.insert(bytes.end(), writer.Data().begin(), writer.Data().end());
  }
  return bytes;
}

inline void ImpulseEnvelope(TLegacyWriter& writer, const TImpulseModuleEnvelope& envelope) {
  const int count = envelope.mCount >= 0 ? envelope.mCount : static_cast<int>(envelope.mNodes.size());
  writer.Byte(envelope.mFlags).Byte(static_cast<uint8_t>(count)).Byte(envelope.mLoopBegin).Byte(envelope.mLoopEnd);
  writer.Byte(envelope.mSustainBegin).Byte(envelope.mSustainEnd);
  for (std::size_t i = 0; i < 25; ++i) {
    const auto node = i < envelope.mNodes.size() ? envelope.mNodes[i] : std::pair<int8_t, uint16_t>{0, 0};
    writer.Byte(static_cast<uint8_t>(node.first)).UInt16(node.second);
  }
  writer.Byte(0);
}

}  // namespace module_writer

inline std::vector<uint8_t> ImpulseModuleBytes(const TImpulseModule& module) {
  TLegacyWriter writer;
  writer.Text(4, module.mIdentifier).Text(26, module.mName).UInt16(module.mRowHighlight);
  writer.UInt16(static_cast<uint16_t>(module.mOrders.size())).UInt16(static_cast<uint16_t>(module.mInstruments.size()));
  writer.UInt16(static_cast<uint16_t>(module.mSamples.size())).UInt16(static_cast<uint16_t>(module.mPatterns.size()));
  writer.UInt16(0x0214).UInt16(module.mCompatibleVersion).UInt16(static_cast<uint16_t>(1 | (module.mUsesInstruments ? 4 : 0)));
  writer.UInt16(0).Byte(128).Byte(48).Byte(module.mSpeed).Byte(module.mTempo).Byte(128).Byte(0);
  writer.UInt16(0).UInt32(0).UInt32(0);
  for (const uint8_t panning : module.mChannelPanning) {
    writer.Byte(panning);
  }
  for (const uint8_t volume : module.mChannelVolume) {
    writer.Byte(volume);
  }
  for (const uint8_t order : module.mOrders) {
    writer.Byte(order);
  }
  const std::size_t tables = writer.Size();
  writer.Fill(4 * (module.mInstruments.size() + module.mSamples.size() + module.mPatterns.size()), 0);
  const auto tableEntry = [&](int table, std::size_t index) {
    const std::size_t before = table == 0 ? 0 : table == 1 ? module.mInstruments.size()
                                                           : module.mInstruments.size() + module.mSamples.size();
    return tables + 4 * (before + index);
  };
  for (std::size_t i = 0; i < module.mInstruments.size(); ++i) {
    const TImpulseModuleInstrument& instrument = module.mInstruments[i];
    writer.PatchUInt32(tableEntry(0, i), static_cast<uint32_t>(writer.Size()));
    writer.Text(4, "IMPI").Text(13, "").Byte(instrument.mNewNoteAction).Byte(0).Byte(0).UInt16(instrument.mFadeOut);
    writer.Byte(0).Byte(60).Byte(128).Byte(32).Byte(0).Byte(0).UInt16(0x0214).Byte(0).Byte(0);
    writer.Text(26, instrument.mName).Byte(0).Byte(0).Byte(0).Byte(0).UInt16(0);
    for (std::size_t key = 0; key < 120; ++key) {
      writer.Byte(instrument.mNotes[key]).Byte(instrument.mSamples[key]);
    }
    for (const TImpulseModuleEnvelope& envelope : instrument.mEnvelopes) {
      module_writer::ImpulseEnvelope(writer, envelope);
    }
    writer.Fill(4, 0);
  }
  std::vector<std::size_t> dataOffsetFields;
  for (std::size_t i = 0; i < module.mSamples.size(); ++i) {
    const TImpulseModuleSample& sample = module.mSamples[i];
    writer.PatchUInt32(tableEntry(1, i), static_cast<uint32_t>(writer.Size()));
    const uint8_t flags = static_cast<uint8_t>((sample.mPresent ? 1 : 0) | (sample.m16Bit ? 2 : 0) |
                                               (sample.mStereo ? 4 : 0) | (sample.mCompressed ? 8 : 0) | sample.mLoopFlags);
    const int64_t frames = sample.mLength >= 0 ? sample.mLength
                                               : static_cast<int64_t>(sample.mValues.size() / (sample.mStereo ? 2 : 1));
    writer.Text(4, "IMPS").Text(13, "").Byte(64).Byte(flags).Byte(sample.mVolume).Text(26, sample.mName).Byte(1).Byte(32);
    writer.UInt32(static_cast<uint32_t>(frames)).UInt32(sample.mLoopBegin).UInt32(sample.mLoopEnd).UInt32(sample.mRate);
    writer.UInt32(sample.mSustainBegin).UInt32(sample.mSustainEnd);
    dataOffsetFields.push_back(writer.Size());
    writer.UInt32(0).Byte(0).Byte(0).Byte(0).Byte(0);
  }
  for (std::size_t i = 0; i < module.mPatterns.size(); ++i) {
    const TImpulseModulePattern& pattern = module.mPatterns[i];
    if (pattern.mAbsent) {
      continue;
    }
    writer.PatchUInt32(tableEntry(2, i), static_cast<uint32_t>(writer.Size()));
    const std::vector<uint8_t> packed = module_writer::ImpulsePackedPattern(pattern);
    writer.UInt16(static_cast<uint16_t>(packed.size())).UInt16(static_cast<uint16_t>(pattern.mLines)).UInt32(0).Bytes(packed);
  }
  for (std::size_t i = 0; i < module.mSamples.size(); ++i) {
    writer.PatchUInt32(dataOffsetFields[i], static_cast<uint32_t>(writer.Size()));
    writer.Bytes(module_writer::ImpulseSampleData(module.mSamples[i]));
  }
  for (const auto& [at, offset] : module.mOffsetPatches) {
    writer.PatchUInt32(tableEntry(at.first, static_cast<std::size_t>(at.second)), offset);
  }
  return writer.Data();
}
