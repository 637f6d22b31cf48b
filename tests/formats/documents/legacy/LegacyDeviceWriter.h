#pragma once

// The test side's writer of the old devices: device records (marked, with parameter records
// and MIDI mappings, or a device's own chunk), chains in the four layouts, the old DSP chain
// files, and the instrument envelopes.
//
//   TLegacyStoredDevice lfo{"*LfoDevice", LegacyDeviceRecord(false, {LegacyValueParameter("DestEffect", 1.0f)})};
//   const TLegacyWriter chain = LegacyChainBytes(3, {LegacyMixerDevice(), lfo});
//
// Header-only and free of GoogleTest, so that the fuzz targets write their seeds with it.

#include "tests/formats/legacy/LegacyWriter.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct TLegacyStoredMapping {
  int32_t mMode = 0;
  int32_t mNumber = 0;
  int32_t mChannel = 0;
  float mMinimum = 0.0f;
  float mMaximum = 1.0f;
  bool mInverse = false;
};

inline void AppendLegacyMapping(TLegacyWriter& writer, const TLegacyStoredMapping& mapping) {
  writer.Int32(mapping.mMode).Int32(mapping.mNumber).Int32(mapping.mChannel);
  writer.Float(mapping.mMinimum).Float(mapping.mMaximum).Bool(mapping.mInverse);
}

// One parameter record: the name and the value record of the parameter's class.
struct TLegacyStoredParameter {
  enum TKind { kValue, kStepped, kPluginV0, kPluginV1, kPluginOtherVersion };
  std::string mName;
  TKind mKind = kValue;
  float mValue = 0.0f;
  std::optional<TLegacyStoredMapping> mMapping;
};

inline TLegacyStoredParameter LegacyValueParameter(std::string name, float value,
                                                   std::optional<TLegacyStoredMapping> mapping = std::nullopt) {
  return {std::move(name), TLegacyStoredParameter::kValue, value, mapping};
}

inline void AppendLegacyParameter(TLegacyWriter& writer, const TLegacyStoredParameter& parameter) {
  writer.AnsiString(parameter.mName);
  switch (parameter.mKind) {
    case TLegacyStoredParameter::kValue:
      writer.Int32(0).Float(parameter.mValue);
      break;
    case TLegacyStoredParameter::kStepped:
      writer.Int32(0);
      break;
    case TLegacyStoredParameter::kPluginV0:
      writer.Int32(0).Int32(0);
      break;
    case TLegacyStoredParameter::kPluginV1:
      writer.Int32(1);
      break;
    case TLegacyStoredParameter::kPluginOtherVersion:
      writer.Int32(2);
      break;
  }
  writer.Bool(parameter.mMapping.has_value());
  if (parameter.mMapping) {
    AppendLegacyMapping(writer, *parameter.mMapping);
  }
}

// A marked record: "DspDevice00", the bypassed byte, the parameter records, the extras.
inline TLegacyWriter LegacyDeviceRecord(bool bypassed, const std::vector<TLegacyStoredParameter>& parameters,
                                        const TLegacyWriter& extras = TLegacyWriter()) {
  TLegacyWriter writer;
  writer.ChunkName("DspDevice00").Bool(bypassed).Int32(static_cast<int32_t>(parameters.size()));
  for (const TLegacyStoredParameter& parameter : parameters) {
    AppendLegacyParameter(writer, parameter);
  }
  return writer.Append(extras);
}

// One stored device of a chain: its (old) name and its record.
struct TLegacyStoredDevice {
  std::string mName;
  TLegacyWriter mRecord;
  // V02/V03: the byte count differs from the record's size by this much.
  int32_t mSizeError = 0;
};

// The first device of every stored chain: the mixer, whose record the track mixer reads as
// its own old chunk (none here: an empty marked record).
inline TLegacyStoredDevice LegacyMixerDevice() { return {"Mixer", LegacyDeviceRecord(false, {})}; }

// A chain in the layout (0 to 3). V00/V01 write a device that the reader cannot create with
// `uncreatable` set as a u32 byte count before its record; V02 appends an empty MIDI mapping
// chunk ("MIDIMapping01", no entries) to every device.
inline TLegacyWriter LegacyChainBytes(int layout, const std::vector<TLegacyStoredDevice>& devices,
                                      const std::vector<bool>& uncreatable = {}) {
  TLegacyWriter writer;
  writer.Int32(static_cast<int32_t>(devices.size()));
  for (std::size_t i = 0; i < devices.size(); ++i) {
    const TLegacyStoredDevice& device = devices[i];
    writer.AnsiString(device.mName);
    TLegacyWriter body;
    body.Append(device.mRecord);
    if (layout == 2) {
      body.ChunkName("MIDIMapping01").Int32(1).Bool(false);
    }
    if (layout >= 2) {
      writer.UInt32(static_cast<uint32_t>(static_cast<int32_t>(body.Size()) + device.mSizeError));
    } else if (i < uncreatable.size() && uncreatable[i]) {
      writer.UInt32(static_cast<uint32_t>(body.Size()));
    }
    writer.Append(body);
  }
  return writer;
}

// An old DSP chain file: the magic and a chain of layout V03.
inline TLegacyWriter LegacyDspChainFileBytes(const std::vector<TLegacyStoredDevice>& devices,
                                             const char* magic = "KVNTRFX0") {
  TLegacyWriter writer;
  writer.Text(9, magic).Append(LegacyChainBytes(3, devices));
  return writer;
}

// ---- envelopes
struct TLegacyStoredEnvelope {
  bool mActive = false;
  bool mCurves = false;
  // Marked records with a point list: (time, value) pairs, the list's mode; else one byte per
  // position.
  bool mPointList = false;
  int32_t mPointListMode = 0;
  std::vector<std::pair<int32_t, float>> mPoints;
  std::vector<uint8_t> mBytes = {0, 100};
  int32_t mLoopStart = 0;
  int32_t mLoopEnd = 1;
  int32_t mLoopMode = 0;
  bool mSustain = false;
  int32_t mSustainPosition = 0;
  int32_t mDecay = 0;
  int32_t mLfo1Mode = 0;
  int32_t mLfo2Mode = 0;
  bool mFollower = false;
  // Stored lengths other than the positions written (damaged records): before the positions, and
  // a point list's own.
  std::optional<int32_t> mStoredLength;
  std::optional<int32_t> mStoredListLength;
};

// A record of the volume, panning and pitch form (`filter` false) or of the cutoff and
// resonance form, marked or unmarked.
inline void AppendLegacyEnvelope(TLegacyWriter& writer, const TLegacyStoredEnvelope& envelope, bool marked,
                                 bool filter) {
  const int32_t length = envelope.mPointList ? 8 : static_cast<int32_t>(envelope.mBytes.size());
  if (marked && envelope.mPointList) {
    writer.ChunkName("Instr.Envelope01");
  }
  writer.Bool(envelope.mActive);
  if (marked) {
    writer.Int32(envelope.mCurves ? 1 : 0);
  }
  writer.Int32(envelope.mStoredLength.value_or(length));
  if (marked && envelope.mPointList) {
    writer.Int32(envelope.mStoredListLength.value_or(length)).Int32(envelope.mPointListMode).Int32(static_cast<int32_t>(envelope.mPoints.size()));
    for (const auto& [time, value] : envelope.mPoints) {
      writer.Int32(time).Float(value);
    }
  } else {
    writer.Bytes(envelope.mBytes);
  }
  writer.Int32(envelope.mLoopStart).Int32(envelope.mLoopEnd).Int32(envelope.mLoopMode);
  writer.Bool(envelope.mSustain).Int32(envelope.mSustainPosition).Int32(envelope.mDecay);
  if (filter) {
    writer.Bool(envelope.mFollower).Int32(10).Int32(20).Int32(30);
    writer.Int32(envelope.mLfo1Mode).Int32(4).Int32(5).Int32(6);
  } else {
    writer.Int32(envelope.mLfo1Mode).Int32(envelope.mLfo2Mode);
    for (int32_t value = 1; value <= 6; ++value) {
      writer.Int32(value);
    }
  }
}

// The five records of one instrument (volume, panning, pitch, filter type, cutoff, resonance);
// `spareByte` puts the byte of the "InstrumentEnv01" chunk between the third record and the
// filter type.
inline TLegacyWriter LegacyInstrumentEnvelopesBytes(const std::vector<TLegacyStoredEnvelope>& five, int32_t filterType,
                                                    bool marked, bool spareByte = false) {
  TLegacyWriter writer;
  for (std::size_t target = 0; target < 3; ++target) {
    AppendLegacyEnvelope(writer, five[target], marked, false);
  }
  if (spareByte) {
    writer.Byte(0);
  }
  writer.Int32(filterType);
  for (std::size_t target = 3; target < 5; ++target) {
    AppendLegacyEnvelope(writer, five[target], marked, true);
  }
  return writer;
}
