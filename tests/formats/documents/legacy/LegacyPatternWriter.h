#pragma once

// The test side's writer of the old songs' pattern and track automation sections (the bytes
// after the section marker), from the layout tables of the three versions, and of the six-byte
// cell buffers of the module importers.
//
//   TLegacyPatternSection section;
//   section.mTracks = {{"Drums", 1, 1}};
//   section.mPatterns = {{"", 16, {TLegacyPatternBlock{}.Note(0, 3, {48, 1, 0x40, 0xFF})}}};
//   const TLegacyWriter bytes = LegacyPatternSectionBytes(section, 2);

#include "tests/formats/legacy/LegacyWriter.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct TLegacyNoteCell {
  uint8_t mNote = 121;
  uint8_t mInstrument = 0xFF;
  uint8_t mVolume = 0xFF;
  uint8_t mPanning = 0xFF;
};

struct TLegacyEffectCell {
  uint8_t mNumber = 0;
  uint8_t mValue = 0;
};

// One track's cells in one pattern, by (column, line); the cells not given are empty.
struct TLegacyPatternBlock {
  bool mEmpty = false;  // V02: the track stores nothing in the pattern
  std::map<std::pair<int, int>, TLegacyNoteCell> mNotes;
  std::map<std::pair<int, int>, TLegacyEffectCell> mEffects;

  TLegacyPatternBlock& Note(int column, int line, TLegacyNoteCell cell) {
    mNotes[{column, line}] = cell;
    return *this;
  }
  TLegacyPatternBlock& Effect(int column, int line, TLegacyEffectCell cell) {
    mEffects[{column, line}] = cell;
    return *this;
  }
  TLegacyNoteCell NoteAt(int column, int line) const {
    const auto found = mNotes.find({column, line});
    return found == mNotes.end() ? TLegacyNoteCell{} : found->second;
  }
  TLegacyEffectCell EffectAt(int column, int line) const {
    const auto found = mEffects.find({column, line});
    return found == mEffects.end() ? TLegacyEffectCell{} : found->second;
  }
};

struct TLegacySectionTrack {
  std::string mName;
  int mNoteColumns = 1;
  int mEffectColumns = 1;
  bool mPanningVisible = false;
  bool mVolumeVisible = true;
};

struct TLegacySectionPattern {
  std::string mName;
  int mLines = 64;
  // The sequencer tracks' blocks, then the master's and the sends' (V01, V02).
  std::vector<TLegacyPatternBlock> mBlocks;
};

struct TLegacyPatternSection {
  std::vector<TLegacySectionTrack> mTracks;
  // The master's and the sends' visible effect columns (V01, V02).
  std::vector<int> mOtherEffectColumns = {1};
  std::vector<TLegacySectionPattern> mPatterns;
  bool mWithNames = false;  // V02: "PatternPool01"
};

namespace legacy_pattern_writer {

inline void EffectColumns(TLegacyWriter& writer, const TLegacyPatternBlock& block, int columns, int lines) {
  for (int e = 0; e < columns; ++e) {
    for (int l = 0; l < lines; ++l) {
      writer.Byte(block.EffectAt(e, l).mValue);
    }
    for (int l = 0; l < lines; ++l) {
      writer.Byte(block.EffectAt(e, l).mNumber);
    }
  }
}

inline void V01Block(TLegacyWriter& writer, const TLegacyPatternBlock& block, int noteColumns, int effectColumns,
                     int lines) {
  for (int c = 0; c < noteColumns; ++c) {
    for (int l = 0; l < lines; ++l) {
      const TLegacyNoteCell cell = block.NoteAt(c, l);
      writer.Byte(cell.mNote).Byte(cell.mInstrument).Byte(cell.mVolume).Byte(cell.mPanning);
    }
  }
  EffectColumns(writer, block, effectColumns, lines);
}

inline void V00Block(TLegacyWriter& writer, const TLegacyPatternBlock& block, int noteColumns, int effectColumns,
                     int lines) {
  for (int c = 0; c < noteColumns; ++c) {
    for (int l = 0; l < lines; ++l) {
      writer.Byte(block.NoteAt(c, l).mNote);
    }
  }
  for (int l = 0; l < lines; ++l) {
    writer.Byte(block.NoteAt(0, l).mInstrument);
  }
  for (int l = 0; l < lines; ++l) {
    writer.Byte(block.NoteAt(0, l).mPanning);
  }
  for (int l = 0; l < lines; ++l) {
    writer.Byte(block.NoteAt(0, l).mVolume);
  }
  EffectColumns(writer, block, effectColumns, lines);
}

inline TLegacyPatternBlock BlockOf(const TLegacySectionPattern& pattern, std::size_t track) {
  return track < pattern.mBlocks.size() ? pattern.mBlocks[track] : TLegacyPatternBlock{};
}

}  // namespace legacy_pattern_writer

// "PatternEditor V0<version>" after its marker.
inline TLegacyWriter LegacyPatternSectionBytes(const TLegacyPatternSection& section, int version) {
  namespace w = legacy_pattern_writer;
  TLegacyWriter writer;
  const auto tracks = static_cast<int32_t>(section.mTracks.size());
  const auto others = static_cast<int32_t>(section.mOtherEffectColumns.size());
  const auto patterns = static_cast<int32_t>(section.mPatterns.size());
  if (version < 2) {
    if (version == 0) {
      writer.Byte(static_cast<uint8_t>(tracks)).Byte(static_cast<uint8_t>(patterns));
    } else {
      writer.Int32(tracks).Int32(others).Int32(patterns);
    }
    for (const TLegacySectionTrack& track : section.mTracks) {
      writer.Text(50, track.mName);
    }
    for (const TLegacySectionPattern& pattern : section.mPatterns) {
      writer.Int16(static_cast<int16_t>(pattern.mLines));
    }
    for (const TLegacySectionTrack& track : section.mTracks) {
      writer.Byte(static_cast<uint8_t>(track.mNoteColumns));
    }
    for (const TLegacySectionTrack& track : section.mTracks) {
      writer.Byte(static_cast<uint8_t>(track.mEffectColumns));
    }
    if (version == 1) {
      for (const int columns : section.mOtherEffectColumns) {
        writer.Byte(static_cast<uint8_t>(columns));
      }
      for (const TLegacySectionTrack& track : section.mTracks) {
        writer.Bool(track.mPanningVisible);
      }
      for (const TLegacySectionTrack& track : section.mTracks) {
        writer.Bool(track.mVolumeVisible);
      }
    }
    for (const TLegacySectionPattern& pattern : section.mPatterns) {
      for (std::size_t t = 0; t < section.mTracks.size(); ++t) {
        const TLegacySectionTrack& track = section.mTracks[t];
        const TLegacyPatternBlock block = w::BlockOf(pattern, t);
        if (version == 0) {
          w::V00Block(writer, block, track.mNoteColumns, track.mEffectColumns, pattern.mLines);
        } else {
          w::V01Block(writer, block, track.mNoteColumns, track.mEffectColumns, pattern.mLines);
        }
      }
      for (std::size_t o = 0; version == 1 && o < section.mOtherEffectColumns.size(); ++o) {
        w::V01Block(writer, w::BlockOf(pattern, section.mTracks.size() + o), 0, section.mOtherEffectColumns[o],
                    pattern.mLines);
      }
    }
    return writer;
  }
  if (section.mWithNames) {
    writer.ChunkName("PatternPool01");
  }
  writer.Int32(tracks).Int32(others).Int32(0);
  for (const TLegacySectionTrack& track : section.mTracks) {
    writer.AnsiString(track.mName).Byte(static_cast<uint8_t>(track.mNoteColumns));
    writer.Byte(static_cast<uint8_t>(track.mEffectColumns)).Bool(track.mPanningVisible).Bool(track.mVolumeVisible);
  }
  for (const int columns : section.mOtherEffectColumns) {
    writer.Byte(static_cast<uint8_t>(columns));
  }
  writer.Int32(patterns);
  for (const TLegacySectionPattern& pattern : section.mPatterns) {
    if (section.mWithNames) {
      writer.AnsiString(pattern.mName);
    }
    writer.Int32(pattern.mLines);
    for (std::size_t t = 0; t < section.mTracks.size() + section.mOtherEffectColumns.size(); ++t) {
      const TLegacyPatternBlock block = w::BlockOf(pattern, t);
      writer.Bool(block.mEmpty);
      if (block.mEmpty) {
        continue;
      }
      const bool sequencer = t < section.mTracks.size();
      w::V01Block(writer, block, sequencer ? section.mTracks[t].mNoteColumns : 0,
                  sequencer ? section.mTracks[t].mEffectColumns : section.mOtherEffectColumns[t - section.mTracks.size()],
                  pattern.mLines);
    }
  }
  return writer;
}

// A case of a song's counts: a section of that many sequencer tracks (one note and one effect
// column each), sends (and the master) and patterns, in a layout version; and the refusal's
// text when the reader must refuse it.
struct TLegacyCountsCase {
  const char* mName;
  int mVersion;
  int mTracks;
  int mSends;
  int mPatterns;
  const char* mRefusal;  // null: read
};

// The section of the case's counts, patterns of `lines` lines whose blocks are all empty (V02)
// or of empty lines.
inline TLegacyPatternSection LegacyCountsSection(const TLegacyCountsCase& counts, int lines) {
  TLegacyPatternSection section;
  section.mTracks.assign(static_cast<std::size_t>(counts.mTracks), {"T", 1, 1});
  section.mOtherEffectColumns.assign(static_cast<std::size_t>(counts.mSends) + 1, 1);
  TLegacyPatternBlock empty;
  empty.mEmpty = counts.mVersion == 2;
  const std::size_t blocks = section.mTracks.size() + section.mOtherEffectColumns.size();
  section.mPatterns.assign(static_cast<std::size_t>(counts.mPatterns),
                           {"", lines, std::vector<TLegacyPatternBlock>(blocks, empty)});
  return section;
}

// One automation record in the "TrackEnvelope02" form: the values, one byte a line step.
struct TLegacyAutomationRecord {
  int32_t mDevice = 0;
  int32_t mParameter = 0;
  std::vector<uint8_t> mValues;
};

// "TrackEnvelopes V0<version>" after its marker: per pattern and track (the sequencer tracks
// for V00, all for the others), the records given for (pattern, track).
inline TLegacyWriter LegacyTrackEnvelopesBytes(
    int patterns, int tracks, const std::map<std::pair<int, int>, std::vector<TLegacyAutomationRecord>>& records) {
  TLegacyWriter writer;
  for (int p = 0; p < patterns; ++p) {
    for (int t = 0; t < tracks; ++t) {
      const auto found = records.find({p, t});
      const std::vector<TLegacyAutomationRecord> none;
      const std::vector<TLegacyAutomationRecord>& list = found == records.end() ? none : found->second;
      writer.Int32(0).Int32(static_cast<int32_t>(list.size()));
      for (const TLegacyAutomationRecord& record : list) {
        writer.ChunkName("TrackEnvelope02").Int32(static_cast<int32_t>(record.mValues.size())).Byte(0);
        writer.Int32(record.mDevice).Int32(record.mParameter).Bytes(record.mValues);
      }
    }
  }
  return writer;
}

// A cell of a module importer's buffer.
inline void AppendLegacyCell(std::vector<uint8_t>& buffer, TLegacyNoteCell note, TLegacyEffectCell effect) {
  buffer.insert(buffer.end(), {note.mNote, note.mInstrument, note.mVolume, note.mPanning, effect.mNumber, effect.mValue});
}
