/*
 * Keeps a module's pattern cells as raw bytes and later turns them into the song's pattern lines.
 * Patterns are sized with SetLines and filled through the writable Cell, FitTo then narrows the
 * buffer to what the song has, and commands from SetEffectColumn go into a separate list.
 * StoreConvertedLines merges cells and inserted commands row by row through RawLine, converts them
 * and writes them to the slots. FirstEvent needs FitTo to have run: until then a pattern's song
 * length is 0 and no line is searched.
 */
#include "formats/documents/import/LegacyCellBuffer.h"

#include "formats/documents/legacy/LegacySongFixups.h"
#include "model/pattern/Pattern.h"
#include "model/pattern/PatternLine.h"
#include "model/pattern/PatternPool.h"
#include "model/pattern/PatternTrack.h"
#include "model/song/KorvaneSong.h"

#include <algorithm>
#include <iterator>
#include <map>

namespace {

// An empty cell is not all zeros: just its two effect bytes are. New rows are filled from this,
// and RawLine compares against it.
constexpr uint8_t kEmptyCell[TLegacyCellBuffer::kCellSize] = {
    TLegacyCellBuffer::kEmptyNote, TLegacyCellBuffer::kEmptyInstrument, TLegacyCellBuffer::kEmptyVolume,
    TLegacyCellBuffer::kEmptyPanning, 0, 0};
constexpr uint8_t kCellTempo = 0xF0;
constexpr uint8_t kCellSpeed = 0xF1;
// "F0" values below this are the old speed commands.
constexpr uint8_t kCellLastSpeedValue = 31;

TCharacterPair CellCode(uint8_t byte) { return HexByteCharacterPair(byte); }

// Number 0 with a nonzero value still counts as an effect.
bool IsCellEffectEmpty(const uint8_t* cell) { return cell[4] == 0 && cell[5] == 0; }

}  // namespace

// mTracks stays the width of a stored row for the buffer's whole life, while mKeptTracks may
// shrink in FitTo.
TLegacyCellBuffer::TLegacyCellBuffer(int patterns, int tracks)
    : mTracks(std::max(tracks, 0)), mKeptTracks(mTracks), mPatterns(static_cast<std::size_t>(std::max(patterns, 0))) {}

TLegacyCellBuffer::~TLegacyCellBuffer() = default;

void TLegacyCellBuffer::SetLines(int pattern, int lines) {
  if (pattern < 0 || pattern >= Patterns()) {
    return;
  }
  TPatternCells& cells = mPatterns[static_cast<std::size_t>(pattern)];
  // Replaces the whole record, so a second call for a pattern discards its cells and the song
  // length FitTo gave it.
  cells = TPatternCells();
  cells.mLines = std::clamp(lines, 0, TPattern::kMaxNumberOfLines);
}

int TLegacyCellBuffer::Lines(int pattern) const {
  return pattern >= 0 && pattern < Patterns() ? mPatterns[static_cast<std::size_t>(pattern)].mLines : 0;
}

// The returned pointer holds until another row of the same pattern is made or SetLines is called
// for it, since adding a row can move the bytes.
uint8_t* TLegacyCellBuffer::Cell(int pattern, int line, int track) {
  if (pattern < 0 || pattern >= Patterns() || line < 0 || line >= Lines(pattern) || track < 0 ||
      track >= mKeptTracks) {
    return nullptr;
  }
  TPatternCells& cells = mPatterns[static_cast<std::size_t>(pattern)];
  if (cells.mLineAt.empty()) {
    cells.mLineAt.assign(static_cast<std::size_t>(cells.mLines), -1);
  }
  int32_t& at = cells.mLineAt[static_cast<std::size_t>(line)];
  // The range check above lets no track through when mTracks is 0, so the division below has a
  // nonzero divisor.
  const std::size_t lineBytes = static_cast<std::size_t>(mTracks) * kCellSize;
  if (at < 0) {
    at = static_cast<int32_t>(cells.mBytes.size() / lineBytes);
    for (int t = 0; t < mTracks; ++t) {
      cells.mBytes.insert(cells.mBytes.end(), std::begin(kEmptyCell), std::end(kEmptyCell));
    }
  }
  return cells.mBytes.data() + static_cast<std::size_t>(at) * lineBytes + static_cast<std::size_t>(track) * kCellSize;
}

const uint8_t* TLegacyCellBuffer::Cell(int pattern, int line, int track) const {
  if (pattern < 0 || pattern >= Patterns() || line < 0 || line >= Lines(pattern) || track < 0 ||
      track >= mKeptTracks) {
    return nullptr;
  }
  const TPatternCells& cells = mPatterns[static_cast<std::size_t>(pattern)];
  const int32_t at = cells.mLineAt.empty() ? -1 : cells.mLineAt[static_cast<std::size_t>(line)];
  if (at < 0) {
    return nullptr;
  }
  return cells.mBytes.data() + (static_cast<std::size_t>(at) * static_cast<std::size_t>(mTracks) +
                                static_cast<std::size_t>(track)) *
                                   kCellSize;
}

void TLegacyCellBuffer::FitTo(const TKorvaneSong& song) {
  const TPatternPool& pool = song.PatternPool();
  // Only the limit for lookups changes. The bytes of dropped tracks stay where they are, because
  // offsets are still counted in rows of mTracks cells.
  mKeptTracks = std::min(mTracks, song.GetSequencerTrackCount());
  if (Patterns() > pool.NumberOfPatterns()) {
    mPatterns.resize(static_cast<std::size_t>(std::max(pool.NumberOfPatterns(), 0)));
  }
  for (int p = 0; p < Patterns(); ++p) {
    mPatterns[static_cast<std::size_t>(p)].mSongLines = pool.NumberOfLinesInPattern(p);
  }
}

// F0 with value 6 becomes F1 with 6, while F0 with 0 or 32 stays as it is. FirstEvent compares the
// stored numbers, so it finds these cells under F1 only once this has run.
void TLegacyCellBuffer::ConvertOldSpeeds() {
  ForEachCell([](uint8_t* cell) {
    if (cell[4] == kCellTempo && cell[5] >= 1 && cell[5] <= kCellLastSpeedValue) {
      cell[4] = kCellSpeed;
    }
  });
}

// ---- the insertion of the initial commands

TPatternTrackAutomationCache::TEffectEvent TLegacyCellBuffer::FirstEvent(int pattern, int track, int columns,
                                                                         TCharacterPair number) const {
  // A cell holds effect column 0 only; the inserted commands are no earlier uses.
  TPatternTrackAutomationCache::TEffectEvent event;
  // The untouched default event is the answer for "no use found", here and when the search below
  // ends without a match.
  if (columns < 1 || pattern < 0 || pattern >= Patterns()) {
    return event;
  }
  const TPatternCells& cells = mPatterns[static_cast<std::size_t>(pattern)];
  if (track < 0 || track >= mKeptTracks || cells.mLineAt.empty()) {
    return event;
  }
  // Straight through the pattern's lines of cells: each song's first-use search asks every
  // slot of every pattern for each of its commands.
  const int lines = std::min(cells.mLines, cells.mSongLines);
  const std::size_t trackOffset = static_cast<std::size_t>(track) * kCellSize;
  const std::size_t lineBytes = static_cast<std::size_t>(mTracks) * kCellSize;
  for (int line = 0; line < lines; ++line) {
    const int32_t at = cells.mLineAt[static_cast<std::size_t>(line)];
    if (at < 0) {
      continue;
    }
    const uint8_t* cell = cells.mBytes.data() + static_cast<std::size_t>(at) * lineBytes + trackOffset;
    // Without the emptiness test, an empty cell would match a search for the code of byte 0.
    if (!IsCellEffectEmpty(cell) && CellCode(cell[4]) == number) {
      event.mLine = static_cast<int16_t>(line);
      event.mValue = cell[5];
      break;
    }
  }
  return event;
}

bool TLegacyCellBuffer::IsEffectColumnEmpty(int pattern, int track, int line, int column) const {
  // Inserted commands are asked first because they alone can occupy columns other than 0. A place
  // outside the cells with no command inserted there counts as empty.
  for (const TInsertedCommand& command : mInserted) {
    if (command.mPattern == pattern && command.mTrack == track && command.mLine == line && command.mColumn == column) {
      return false;
    }
  }
  const uint8_t* cell = column == 0 ? Cell(pattern, line, track) : nullptr;
  return !cell || IsCellEffectEmpty(cell);
}

void TLegacyCellBuffer::SetEffectColumn(int pattern, int track, int line, int column,
                                        const TPatternLineEffectColumn& value) {
  // Nothing is merged here: of two commands for the same column, RawLine applies the later one
  // last.
  mInserted.push_back({pattern, track, line, column, value});
}

// ---- the lines

namespace {

// The note and effect column of a cleared line, from the cell's bytes.
void FillLineFromCell(const uint8_t* cell, TPatternLine& line) {
  TPatternLineNoteColumn note;
  // Note bytes above the empty note are pulled down to it, so an odd code yields no note.
  note.mNote = std::min(cell[0], TPatternLineNoteColumn::kEmptyNote);
  note.mInstrument = cell[1];
  note.mVolume = CellCode(cell[2]);
  note.mPanning = CellCode(cell[3]);
  line.SetNoteColumn(0, note, false);
  line.SetEffectColumn(0, TPatternLineEffectColumn{CellCode(cell[4]), cell[5]}, false);
}

// Whether a cell that holds nothing makes an empty line: asked once, of the conversion itself.
bool EmptyCellMakesNoLine() {
  // A function-local static is computed on the first call and kept. If the conversion ever made a
  // non-empty line of an empty cell, RawLine would stop taking its shortcut instead of losing that
  // line.
  static const bool empty = [] {
    TPatternLine line;
    FillLineFromCell(kEmptyCell, line);
    return line.IsEmpty();
  }();
  return empty;
}

}  // namespace

// Callers reuse one line object across rows, so after a false result its contents may belong to an
// earlier row and must not be used.
bool TLegacyCellBuffer::RawLine(int pattern, int track, int row, TPatternLine& line) const {
  const uint8_t* cell = Cell(pattern, row, track);
  const auto insertedHere = [&](const TInsertedCommand& command) {
    return command.mPattern == pattern && command.mTrack == track && command.mLine == row;
  };
  const bool inserted = std::any_of(mInserted.begin(), mInserted.end(), insertedHere);
  // A row without cells or with an empty cell (every other row of most modules), where no
  // command was inserted, makes no line: answered before a line is cleared and asked.
  if (!inserted && (!cell || (std::equal(cell, cell + kCellSize, kEmptyCell) && EmptyCellMakesNoLine()))) {
    return false;
  }
  line.Clear();
  if (cell) {
    FillLineFromCell(cell, line);
  }
  if (inserted) {
    // Applied after the cell, so a command inserted into column 0 takes the place of the cell's
    // own effect.
    for (const TInsertedCommand& command : mInserted) {
      if (insertedHere(command)) {
        line.SetEffectColumn(command.mColumn, command.mValue, false);
      }
    }
  }
  return !line.IsEmpty();
}

void TLegacyCellBuffer::StoreConvertedLines(TKorvaneSong& song) const {
  const TLegacyLineConversion conversion(song);
  // Goes by the song's patterns, not the buffer's: a pattern the buffer lacks has no cells but may
  // still have inserted commands.
  for (int p = 0; p < song.PatternPool().NumberOfPatterns(); ++p) {
    StoreConvertedPattern(song, conversion, p);
  }
}

// The master track is converted first and stored last. Its own commands thus hold their columns
// before other tracks pass commands on to it, and each of its rows is written once with both in
// place.
void TLegacyCellBuffer::StoreConvertedPattern(TKorvaneSong& song, const TLegacyLineConversion& conversion,
                                              int pattern) const {
  TPatternPool& pool = song.PatternPool();
  const int master = song.GetSequencerTrackCount();
  const int tracks = song.Tracks().Count();
  // The rows of a track: those of its cells, and those of commands inserted beside them.
  const auto rowsOf = [&](int track) {
    std::vector<int> rows;
    // A track beyond the kept ones has no cell rows, which leaves just its inserted commands.
    const int cellRows = track < mKeptTracks ? Lines(pattern) : 0;
    for (int row = 0; row < cellRows; ++row) {
      rows.push_back(row);
    }
    // Rows below cellRows are listed already. With 64 cell rows and commands at rows 10 and 70,
    // only 70 is added, and once even if several commands share it.
    for (const TInsertedCommand& command : mInserted) {
      if (command.mPattern == pattern && command.mTrack == track && command.mLine >= cellRows &&
          command.mLine < TPattern::kMaxNumberOfLines &&
          std::find(rows.begin(), rows.end(), command.mLine) == rows.end()) {
        rows.push_back(command.mLine);
      }
    }
    return rows;
  };
  // The master's converted lines by row, which the "FC" of the other tracks reach after them.
  TPatternTrack* masterSlot = master < tracks ? pool.PatternTrackAt(pattern, master) : nullptr;
  std::map<int, TPatternLine> masterLines;
  TPatternLine line;
  if (masterSlot) {
    // Once FitTo has run, the master's index lies beyond the kept tracks, so its rows come from
    // inserted commands alone.
    for (const int row : rowsOf(master)) {
      if (RawLine(pattern, master, row, line)) {
        conversion.ConvertValues(master, line);
        // The master has no further track to hand a command to, so the callback answers -1, as it
        // does below when the pattern has no master slot.
        conversion.ConvertCommands(master, line, [](const TPatternLineEffectColumn&) { return -1; });
        masterLines[row] = line;
      }
    }
  }
  for (int t = 0; t < tracks; ++t) {
    TPatternTrack* slot = t == master ? nullptr : pool.PatternTrackAt(pattern, t);
    if (!slot) {
      continue;
    }
    for (const int row : rowsOf(t)) {
      if (!RawLine(pattern, t, row, line)) {
        continue;
      }
      conversion.ConvertValues(t, line);
      conversion.ConvertCommands(t, line, [&](const TPatternLineEffectColumn& command) {
        // The map's index operator makes an empty line for a row the master did not have yet, so a
        // passed-on command can open a new master row.
        return masterSlot ? PutIntoFirstEmptyEffectColumn(masterLines[row], command) : -1;
      });
      // Asked again after the conversion, which may have left nothing in the line.
      if (!line.IsEmpty()) {
        slot->SetLine(row, line, false);
      }
    }
  }
  // Entries are added only when masterSlot is set, so the pointer is not null inside this loop.
  // Rows that were opened but stayed empty are skipped.
  for (const auto& [row, converted] : masterLines) {
    if (!converted.IsEmpty()) {
      masterSlot->SetLine(row, converted, false);
    }
  }
}
