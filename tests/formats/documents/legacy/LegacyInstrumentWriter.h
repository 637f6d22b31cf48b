#pragma once

// The test side's writer of the old instruments: blocks in their three layouts, sample data
// (plain or delta-coded) and the old instrument files, and the loader case of those files.
//
//   TLegacyStoredInstrument stored;
//   stored.mSlots = {{"Kick", 2, 1, 60, 1.0f, {1, 1, -2}}};
//   const TLegacyWriter file = LegacyInstrumentFileBytes(4, stored);
//
// Header-only and free of GoogleTest, so that the fuzz targets write their seeds with it.

#include "formats/documents/legacy/LegacyInstrumentFile.h"
#include "tests/formats/documents/legacy/LegacyDeviceLoaders.h"
#include "tests/formats/documents/legacy/LegacyDeviceWriter.h"
#include "tests/formats/legacy/LegacyLoaderCase.h"
#include "tests/formats/legacy/LegacyWriter.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One used sample slot.
struct TLegacyStoredSlot {
  std::string mName;
  int32_t mFrames = 0;
  uint8_t mChannels = 1;
  uint8_t mBaseNote = 48;
  float mRate = 1.0f;
  // The values of every channel, one after the other (frames per channel).
  std::vector<int16_t> mValues;
  int mSlot = 0;
};

struct TLegacyStoredPlugin {
  const char* mMarker = "Vsti03";  // "" for none
  int32_t mAlias = -1;
  std::string mDevice = "VST: Synth";
  TLegacyWriter mRecord = LegacyDeviceRecord(false, {}, LegacyPluginChunkVst0x(true, true, 7, {0.5f}, 0));
  // The byte count differs from the part's size by this much.
  int32_t mSizeError = 0;
};

struct TLegacyStoredInstrument {
  std::string mName = "Old One";
  bool mInstrument01Marker = true;
  std::vector<int8_t> mNoteTable = std::vector<int8_t>(120, 0);
  int32_t mNewNoteAction = 2;
  std::vector<TLegacyStoredSlot> mSlots;
  // MIDI part: channel byte, device index, base note.
  std::optional<std::pair<uint8_t, int32_t>> mMidi;
  int32_t mMidiBaseNote = 48;
  std::optional<TLegacyStoredPlugin> mPlugin;
};

// A block of the layout: 0 oldest, 1 middle, 2 "Instrument01".
inline TLegacyWriter LegacyInstrumentBlockBytes(int layout, const TLegacyStoredInstrument& stored) {
  TLegacyWriter writer;
  const bool withPanning = layout == 2 && stored.mInstrument01Marker;
  if (withPanning) {
    writer.ChunkName("Instrument01");
  }
  if (layout == 2) {
    writer.AnsiString(stored.mName);
  } else {
    writer.Text(20, stored.mName);
  }
  if (layout == 0) {
    writer.Fill(4, 0);
  } else {
    for (const int8_t slot : stored.mNoteTable) {
      writer.Byte(static_cast<uint8_t>(slot));
    }
  }
  writer.Int32(stored.mNewNoteAction);
  std::vector<uint8_t> used(16, 0);
  for (const TLegacyStoredSlot& slot : stored.mSlots) {
    used[static_cast<std::size_t>(slot.mSlot)] = 1;
  }
  writer.Bytes(used);
  for (int index = 0; index < 16; ++index) {
    for (const TLegacyStoredSlot& slot : stored.mSlots) {
      if (slot.mSlot != index) {
        continue;
      }
      if (layout == 2) {
        writer.AnsiString(slot.mName).AnsiString("C:\\old.wav").Float(0.5f);
        if (withPanning) {
          writer.Float(0.25f);
        }
      } else {
        writer.Text(20, slot.mName).Text(256, "C:\\old.wav").Float(0.5f);
      }
      writer.Int32(slot.mFrames).Byte(slot.mChannels).Byte(3).Byte(slot.mBaseNote).Bool(true).UInt16(8);
      writer.Byte(1).UInt32(1).UInt32(2).Float(slot.mRate);
    }
  }
  writer.Bool(stored.mMidi.has_value());
  if (stored.mMidi) {
    writer.Byte(stored.mMidi->first).Int32(stored.mMidi->second).Int32(10).Int32(5).Int32(3);
    writer.Int32(stored.mMidiBaseNote).Int32(100);
  }
  writer.Bool(stored.mPlugin.has_value());
  if (stored.mPlugin) {
    const TLegacyStoredPlugin& plugin = *stored.mPlugin;
    const std::string marker = plugin.mMarker;
    if (!marker.empty()) {
      writer.ChunkName(plugin.mMarker);
    }
    TLegacyWriter part;
    part.Byte(2).Int32(60).Int32(0).Float(0.75f);
    if (marker == "Vsti02" || marker == "Vsti03") {
      part.Bool(false).Int32(3).Bool(false);
    }
    if (marker == "Vsti03") {
      part.Int32(plugin.mAlias);
    }
    if (!(layout == 2 && plugin.mAlias != -1)) {
      part.AnsiString(plugin.mDevice).Append(plugin.mRecord);
    }
    if (!marker.empty()) {
      writer.UInt32(static_cast<uint32_t>(static_cast<int32_t>(part.Size()) + plugin.mSizeError));
    }
    writer.Append(part);
  }
  return writer;
}

// The data of the used slots in slot order; deltas of a running 16-bit sum in songs.
inline TLegacyWriter LegacySampleDataBytes(const TLegacyStoredInstrument& stored, bool deltas) {
  TLegacyWriter writer;
  for (int index = 0; index < 16; ++index) {
    for (const TLegacyStoredSlot& slot : stored.mSlots) {
      if (slot.mSlot != index) {
        continue;
      }
      for (std::size_t channel = 0; channel < (slot.mChannels == 2 ? 2u : 1u); ++channel) {
        int16_t previous = 0;
        for (int32_t frame = 0; frame < slot.mFrames; ++frame) {
          const std::size_t at = channel * static_cast<std::size_t>(slot.mFrames) + static_cast<std::size_t>(frame);
          const int16_t value = at < slot.mValues.size() ? slot.mValues[at] : 0;
          writer.Int16(deltas ? static_cast<int16_t>(value - previous) : value);
          previous = value;
        }
      }
    }
  }
  return writer;
}

// An instrument file of the version (2, 3 or 4): magic, block, plain data, envelopes
// ("KVNINST3" and "KVNINST4" with the "InstrumentEnv01" chunk).
inline TLegacyWriter LegacyInstrumentFileBytes(int version, const TLegacyStoredInstrument& stored,
                                               const std::vector<TLegacyStoredEnvelope>& envelopes) {
  TLegacyWriter writer;
  writer.Text(9, "KVNINST" + std::to_string(version));
  writer.Append(LegacyInstrumentBlockBytes(version == 4 ? 2 : 1, stored));
  writer.Append(LegacySampleDataBytes(stored, false));
  if (version == 2) {
    writer.Append(LegacyInstrumentEnvelopesBytes(envelopes, 3, false));
  } else {
    writer.ChunkName("InstrumentEnv01").Append(LegacyInstrumentEnvelopesBytes(envelopes, 3, true, true));
  }
  return writer;
}

// Two slots (a mono one in slot 0, a stereo one in slot 3), a MIDI part and a plug-in.
inline TLegacyStoredInstrument LegacyLoaderInstrument(const char* pluginMarker) {
  TLegacyStoredInstrument stored;
  for (std::size_t note = 60; note < 120; ++note) {
    stored.mNoteTable[note] = 3;
  }
  stored.mSlots = {{"Low", 3, 1, 48, 1.0f, {1, 1, -2}, 0}, {"High", 2, 2, 60, 0.5f, {100, -100, 7, 8}, 3}};
  stored.mMidi = std::make_pair(uint8_t{0}, int32_t{0});
  stored.mPlugin = TLegacyStoredPlugin{};
  stored.mPlugin->mMarker = pluginMarker;
  return stored;
}

inline const TLegacyLoaderCase kLegacyInstrumentFileLoader{
    "LegacyInstrumentFile",
    [] {
      // One slot each (every load converts a whole instrument: small seeds keep the seed
      // test's two thousand loads short).
      TLegacyStoredInstrument middle = LegacyLoaderInstrument("Vsti01");
      middle.mSlots.pop_back();
      TLegacyStoredInstrument newest = LegacyLoaderInstrument("Vsti03");
      newest.mSlots.erase(newest.mSlots.begin());
      return std::vector<TLegacySeed>{
          {"kvninst2.jqi", LegacyInstrumentFileBytes(2, middle, LegacyLoaderEnvelopes(false)).Data()},
          {"kvninst4.jqi", LegacyInstrumentFileBytes(4, newest, LegacyLoaderEnvelopes(true)).Data()}};
    },
    [](TFile& file) {
      RegisterLegacyDeviceTestKinds();
      ReadLegacyInstrumentFile(file);
    }};
