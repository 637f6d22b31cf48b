#pragma once

// The cells of a tracker module's patterns in the six-byte codes of the old binary song format
// (note, instrument, volume, panning, effect number, effect value), as the importers decode them
// before the song holds any line of them: per pattern its own lines of `tracks` cells, every cell
// empty at first. TTrackerModuleSongBuild::Finish (TrackerModuleSongBuild.h) turns them into the
// song's lines in the current commands, each line stored once.
//
//   TLegacyCellBuffer cells(patterns, channels);
//   cells.SetLines(pattern, 64);
//   if (uint8_t* cell = cells.Cell(pattern, line, channel)) { cell[0] = note; ... }
//   build.Finish(cells);
//
// A cell outside the buffer (a pattern, line or track beyond its size) is null, so an importer
// that decodes more than the buffer holds drops it instead of writing past the end. A line takes
// memory when a cell of it is first asked for to be written, so that the memory follows what the
// file holds rather than the lines and channels it claims. The song's initial tempo, speed and
// volume commands (ConvertedSongFixups.h) are inserted into the cells' lines, beside the cells,
// before the lines are converted.

#include "formats/documents/ConvertedSongFixups.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class TKorvaneSong;
class TLegacyLineConversion;
class TPatternLine;

class TLegacyCellBuffer : public TInitialCommandLines {
public:
  // The values of an empty cell.
  static constexpr uint8_t kEmptyNote = 121;
  static constexpr uint8_t kNoteOff = 120;
  static constexpr uint8_t kEmptyInstrument = 255;
  static constexpr uint8_t kEmptyVolume = 255;
  static constexpr uint8_t kEmptyPanning = 255;
  static constexpr int kCellSize = 6;

  // Patterns without lines; negative counts are none.
  TLegacyCellBuffer(int patterns, int tracks);
  ~TLegacyCellBuffer() override;

  int Patterns() const { return static_cast<int>(mPatterns.size()); }
  int Tracks() const { return mTracks; }
  // The pattern's lines, all of them empty (at most the 512 a pattern holds).
  void SetLines(int pattern, int lines);
  int Lines(int pattern) const;
  // The cell's six bytes, its line made when it has none yet; null outside the buffer. Throws
  // std::bad_alloc when the memory cannot be had.
  uint8_t* Cell(int pattern, int line, int track);
  // The cell's six bytes; null outside the buffer and for a line that holds no cell yet (all of
  // its cells empty).
  const uint8_t* Cell(int pattern, int line, int track) const;
  // Every cell of the lines that hold cells.
  template <class TVisit>
  void ForEachCell(TVisit visit) {
    for (TPatternCells& pattern : mPatterns) {
      for (std::size_t at = 0; at < pattern.mBytes.size(); at += kCellSize) {
        visit(pattern.mBytes.data() + at);
      }
    }
  }

  // What the song stores of the cells from here on: the cells of tracks that are no sequencer
  // tracks of it and of patterns it lacks are dropped, and a pattern's first events lie within
  // its length, as the song's caches find them.
  void FitTo(const TKorvaneSong& song);
  // "F0" with the values 1..31 (the old speed commands) becomes "F1", as the old format's cells
  // are read.
  void ConvertOldSpeeds();

  // The cells' lines: effect column 0 of each, and the commands inserted beside them.
  TPatternTrackAutomationCache::TEffectEvent FirstEvent(int pattern, int track, int columns,
                                                        TCharacterPair number) const override;
  bool IsEffectColumnEmpty(int pattern, int track, int line, int column) const override;
  void SetEffectColumn(int pattern, int track, int line, int column, const TPatternLineEffectColumn& value) override;

  // Every line of the cells and of the inserted commands in the current commands
  // (TLegacyLineConversion) into the song's patterns, each stored once: a cell's note column 0
  // and effect column 0, a note above 121 none.
  void StoreConvertedLines(TKorvaneSong& song) const;

private:
  struct TPatternCells {
    int mLines = 0;
    // The pattern's length in the song.
    int mSongLines = 0;
    // Per line the place of its cells in the bytes (in lines of cells), -1 for none; empty
    // while no line holds cells.
    std::vector<int32_t> mLineAt;
    std::vector<uint8_t> mBytes;
  };
  struct TInsertedCommand {
    int mPattern;
    int mTrack;
    int mLine;
    int mColumn;
    TPatternLineEffectColumn mValue;
  };

  // The raw line of the track's row: its cell and the commands inserted there; false when it
  // is empty (the line is then left as it was when the row holds nothing).
  bool RawLine(int pattern, int track, int row, TPatternLine& line) const;
  void StoreConvertedPattern(TKorvaneSong& song, const TLegacyLineConversion& conversion, int pattern) const;

  int mTracks;
  // The tracks whose cells are kept.
  int mKeptTracks;
  std::vector<TPatternCells> mPatterns;
  std::vector<TInsertedCommand> mInserted;
};
