#pragma once

// The six-byte cells of the old binary song format (note, instrument, volume, panning, effect
// number, effect value) for a whole song, as the tracker module importers fill them before
// WriteLegacyPatternCells stores them into the song's patterns: patterns × lines × 32 tracks,
// laid out pattern after pattern, line after line, track after track, every cell empty at
// first.
//
//   TLegacyCellBuffer cells(128, 128);
//   if (uint8_t* cell = cells.Cell(pattern, line, channel)) { cell[0] = note; ... }
//   cells.WriteTo(song);   // lines 0 .. 127 of every pattern the song has
//
// A cell outside the buffer (a pattern, line or track beyond its size) is null, so an importer
// that decodes more than the buffer holds drops it instead of writing past the end.

#include "formats/documents/legacy/LegacyPatterns.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class TKorvaneSong;

class TLegacyCellBuffer {
public:
  // The values of an empty cell.
  static constexpr uint8_t kEmptyNote = 121;
  static constexpr uint8_t kNoteOff = 120;
  static constexpr uint8_t kEmptyInstrument = 255;
  static constexpr uint8_t kEmptyVolume = 255;
  static constexpr uint8_t kEmptyPanning = 255;

  // Throws std::bad_alloc when the memory cannot be had.
  TLegacyCellBuffer(int patterns, int lines);

  int Patterns() const { return mPatterns; }
  int Lines() const { return mLines; }
  // The cell's six bytes; null outside the buffer.
  uint8_t* Cell(int pattern, int line, int track);
  const uint8_t* Cell(int pattern, int line, int track) const;

  // WriteLegacyPatternCells with the buffer's last line, for the patterns the song has.
  void WriteTo(TKorvaneSong& song) const;

private:
  int mPatterns;
  int mLines;
  std::vector<uint8_t> mBytes;
};
